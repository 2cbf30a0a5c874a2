#pragma once
// The known monitoring agents, stored in agents.lst (mode 0600: it holds the agents' passwords). The
// agent manager edits the same file, so the list is loaded again when the file is newer than the load.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/datetime.h"
#include "core/lists/profile_list.h"

namespace nv {

enum TOxaInfoState : uint8_t { oisNotTested = 0, oisChecking = 1, oisOperable = 2, oisNoAnswer = 3, oisBadAnswer = 4 };
// "not tested", "checking..", "operable", "no answer", "bad answer".
extern const std::array<const char*, 5> AgentStateNames;

struct TOXARec {
    int32_t ID = 0;
    std::string Address;
    std::string Name;
    int32_t Port = 0;
    int32_t Timeout = 0;  // milliseconds
    std::string Password;
    std::string AgentName;
    std::string AgentPlatform;
    std::string AgentVersion;
    std::string AgentDeveloper;
    std::string Comment;
    std::string AvailableTests;  // one test keyword per line
    std::string EnabledTests;    // one '1' or '0' per available test
    std::array<std::string, 2> Reserved1;
    uint8_t InfoState = oisNotTested;
    TDateTime InfoTime = 0;  // 0 = never asked
    std::array<std::string, 3> Reserved2;
    std::array<uint8_t, 33> ReservedBytes{};
};

TListFileFormat AgentsFileFormat();

class TOxaList : public TProfileList<TOXARec> {
public:
    TOxaList() : TProfileList(AgentsFileFormat()) {}

    TDateTime LoadTime = 0;  // when the last load began

    // Sets LoadTime, then loads as every list does.
    void LoadFromFile(const std::string& fileName);
    // When the file exists and was modified after LoadTime, reads it into a fresh list that replaces
    // this one only when the whole file was read; a failure leaves the list as it was and passes the
    // error on. True when the list was replaced.
    bool ReloadIfChanged(const std::string& fileName);

protected:
    void ReadRecord(TFileStreamEx& s, TOXARec& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TOXARec& rec) const override;
};

// The keyword under which an agent announces the test method with that id; empty for other ids.
std::string AgentTestKeyword(int methodId);

extern TOxaList* AgentsList;

}  // namespace nv
