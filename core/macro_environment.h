#pragma once
// What the macros need to know of the running program: the monitoring state, the folder tree, the
// test list and the agents list. Start-up installs the program's environment; until then (and in
// tools that have none) monitoring is stopped and no folder, test or agent is found.
#include <cstdint>
#include <memory>
#include <string>

namespace nv {

class TCustomTest;

// The folder values the folder macros insert.
struct TMacroFolder {
    int32_t Id = 0;
    std::string Name;
    std::string Comment;  // the folder's own comment, not an inherited one
};

class TMacroEnvironment {
public:
    virtual ~TMacroEnvironment() = default;
    virtual bool MonitoringActive() const { return false; }
    // The folder of that id in the program's folder list; false when it is missing.
    virtual bool FindFolder(int32_t /*id*/, TMacroFolder& /*folder*/) const { return false; }
    // The folder's path in the program's folder list; empty for an unknown id.
    virtual std::string FolderPath(int32_t /*id*/) const { return {}; }
    // The first test of the program's test list with that title (ignoring case); none when absent.
    virtual const TCustomTest* FindTestByTitle(const std::string& /*title*/) const { return nullptr; }
    // The agent's name; empty when the id names no agent.
    virtual std::string AgentName(int32_t /*agentId*/) const { return {}; }
};

// The installed environment (a default one that knows nothing when none is installed); any thread.
std::shared_ptr<const TMacroEnvironment> MacroEnvironment();
// Start-up and tests; nullptr restores the default.
void SetMacroEnvironment(std::shared_ptr<const TMacroEnvironment> environment);

}  // namespace nv
