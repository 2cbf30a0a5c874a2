#pragma once
// What the macros need to know of the running program: the monitoring state, the folder tree and the
// test list. Start-up installs the program's environment (TListsMacroEnvironment over the program's
// lists); until then, and in tools that have none, monitoring is stopped and no folder or test is found.
// The lists change only in the main thread, so the expansions that look into them run there too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nv {

class TCustomTest;
class TFoldersList;
class TTestList;
struct TFolderRec;

class TMacroEnvironment {
public:
    virtual ~TMacroEnvironment() = default;
    virtual bool MonitoringActive() const { return false; }
    // The folder of that id in the program's folder list; none when it is missing.
    virtual const TFolderRec* FindFolder(int32_t /*id*/) const { return nullptr; }
    // The folder's path in the program's folder list; empty for an unknown id.
    virtual std::string FolderPath(int32_t /*id*/) const { return {}; }
    // The first test of the program's test list with that title (ignoring case); none when absent.
    virtual const TCustomTest* FindTestByTitle(const std::string& /*title*/) const { return nullptr; }
};

// The environment over the program's folder list and test list and its monitoring flag.
class TListsMacroEnvironment : public TMacroEnvironment {
public:
    TListsMacroEnvironment(const TFoldersList& folders, const TTestList& tests, std::function<bool()> monitoring)
        : folders_(folders), tests_(tests), monitoring_(std::move(monitoring)) {}
    bool MonitoringActive() const override { return monitoring_ && monitoring_(); }
    const TFolderRec* FindFolder(int32_t id) const override;
    std::string FolderPath(int32_t id) const override;
    const TCustomTest* FindTestByTitle(const std::string& title) const override;

private:
    const TFoldersList& folders_;
    const TTestList& tests_;
    std::function<bool()> monitoring_;
};

// The installed environment (a default one that knows nothing when none is installed); any thread.
std::shared_ptr<const TMacroEnvironment> MacroEnvironment();
// Start-up and tests; nullptr restores the default.
void SetMacroEnvironment(std::shared_ptr<const TMacroEnvironment> environment);

}  // namespace nv
