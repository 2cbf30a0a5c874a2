#pragma once
// The request texts of the log-watch tests run on a remote agent, and the 64-bit numbers their replies
// carry.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

constexpr char kAgentNtLogCommand[] = "TEST-NTLog";
constexpr char kAgentTextLogCommand[] = "TEST-TextLog";

struct TAgentNtLogQuery {
    std::string Computer, Log, Source;
    bool UseUser = false;
    std::string Username, Password;
    bool LastEvent = false;
    TDateTime BookmarkTime = 0.0;
    uint32_t BookmarkIndex = 0;
    int CheckComp = 0;
    std::string CompList;
    int CheckID = 0;
    std::string IDList;
    int CheckDescr = 0;
    std::string DescrList;
    int CheckType = 0;
    uint8_t TypeSet = 0;  // bit i: type index i (0 error .. 4 failure audit)
};

// "TEST-NTLog": computer, log, source, user name and password (two empty lines without the connect
// flag), "1" for LastEvent else "0", the bookmark time (DDMMYYYYHHNNSS) and index, then each list check
// with its list (CR and LF escaped), the type check and five "0"/"1" lines for the five types.
std::string AgentNtLogRequest(const TAgentNtLogQuery& q);

// "TEST-TextLog": the file, the text looked for (CR and LF escaped), the position, the last file size
// and the last file time, then "0"/"1" for expression, last event, match case and whole word.
std::string AgentTextLogRequest(const std::string& file, const std::string& lookFor, int64_t position,
                                int64_t size, int64_t stamp, bool expression, bool lastEvent, bool matchCase,
                                bool wholeWord);

}  // namespace nv
