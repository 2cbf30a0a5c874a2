/*
 * Builds the agent requests for disk space, share, folder and file tests. Each function picks a
 * command and its positional parameters, and AgentRequestText adds the line ends. The share and
 * compare requests vary in their number of lines, depending on the login or the kind of
 * comparison.
 */
#include "engine/agent/disk_test_requests.h"

#include <charconv>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

// "C:\" is sent as "C" and "/var" unchanged; an empty drive gives an empty parameter line.
std::string AgentDiskSpaceRequest(const std::string& drive) {
    // A letter travels alone; a mount path whole.
    return AgentRequestText(kAgentDiskSpaceCommand, {!drive.empty() && drive[0] == '/' ? drive : drive.substr(0, 1)});
}

std::string AgentUncRequest(const std::string& share, bool connect, const std::string& user,
                            const std::string& password) {
    // Without connect the login lines are left out entirely, not sent empty, so the request has a
    // single parameter.
    if (connect) return AgentRequestText(kAgentUncCommand, {share, user, password});
    return AgentRequestText(kAgentUncCommand, {share});
}

std::string AgentFolderSizeRequest(const std::string& path, bool subFolders) {
    return AgentRequestText(kAgentFolderSizeCommand, {path, AgentBoolText(subFolders)});
}

std::string AgentFileExistsRequest(const std::string& path) {
    return AgentRequestText(kAgentFileExistsCommand, {path});
}

std::string AgentFileCrcRequest(const std::string& file) { return AgentRequestText(kAgentFileCrcCommand, {file}); }

// The alert mode selects the comparison kind sent first, and that kind decides which flags follow:
// up to 1 sends "1" with time, size and content, 2 and 3 send "2" with the names alone, and
// anything higher sends "3" with the case and whole-word flags. Flags that do not belong to the
// chosen kind are ignored.
std::string AgentFileCompareRequest(int alertMode, const std::string& name1, const std::string& name2,
                                    bool checkTime, bool checkSize, bool checkContent, bool caseSensitive,
                                    bool wholeWords) {
    if (alertMode <= 1)
        return AgentRequestText(kAgentFileCompareCommand, {"1", name1, name2, AgentBoolText(checkTime),
                                                           AgentBoolText(checkSize), AgentBoolText(checkContent)});
    if (alertMode <= 3) return AgentRequestText(kAgentFileCompareCommand, {"2", name1, name2});
    return AgentRequestText(kAgentFileCompareCommand,
                            {"3", name1, name2, AgentBoolText(caseSensitive), AgentBoolText(wholeWords)});
}

std::string AgentCountFilesRequest(const std::string& folder, const std::string& mask, bool subFolders,
                                   int countMode, int64_t countValue) {
    return AgentRequestText(kAgentCountFilesCommand, {folder, mask, AgentBoolText(subFolders),
                                                      std::to_string(countMode), std::to_string(countValue)});
}

}  // namespace nv
