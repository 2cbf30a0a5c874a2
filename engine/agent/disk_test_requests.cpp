#include "engine/agent/disk_test_requests.h"

#include <charconv>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

int64_t AgentTextInt64(const std::string& text) {
    const std::string plain = Trim(text);
    const char* b = plain.data();
    const char* e = b + plain.size();
    if (b != e && *b == '+' && ++b != e && *b == '-') b = e;  // "+-1" is no number
    int64_t value = 0;
    const auto r = std::from_chars(b, e, value);
    if (b == e || r.ec != std::errc() || r.ptr != e) throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

std::string AgentDiskSpaceRequest(const std::string& drive) {
    // A letter travels alone; a mount path whole.
    return AgentRequestText(kAgentDiskSpaceCommand, {!drive.empty() && drive[0] == '/' ? drive : drive.substr(0, 1)});
}

std::string AgentUncRequest(const std::string& share, bool connect, const std::string& user,
                            const std::string& password) {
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
