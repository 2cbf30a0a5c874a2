#pragma once
// The Perl reference of the agent packets (oxa_golden.pl), for test programs: packets built and opened
// without our own cipher or framing code. Needs NV_SOURCE_DIR, which every test program defines.
#include <map>
#include <sstream>
#include <string>

#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"

namespace nvtest {

inline std::string OxaGoldenRun(const std::string& command, std::initializer_list<std::string> binaryArgs) {
    std::string cmd = std::string("perl '") + NV_SOURCE_DIR + "/tests/support/oxa_golden.pl' " + command;
    for (const auto& a : binaryArgs) cmd += " '" + ToHex(a) + "'";
    return RunTool(cmd);
}

inline std::string OxaGoldenHexLine(const std::string& out) {
    return FromHex(out.substr(0, out.find('\n')));
}

// The request packet for text under password with the given session key.
inline std::string OxaGoldenRequest(const std::string& password, const std::string& sessionKey,
                                    const std::string& text) {
    return OxaGoldenHexLine(OxaGoldenRun("request", {password, sessionKey, text}));
}

// The fields of a request packet opened with password: "kind", "digest", "key", "text" (raw bytes).
// Throws when the packet's lengths do not add up.
inline std::map<std::string, std::string> OxaGoldenOpen(const std::string& password, const std::string& packet) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(OxaGoldenRun("open", {password, packet}));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        fields[line.substr(0, eq)] = FromHex(line.substr(eq + 1));
    }
    return fields;
}

// The reply packet for text under the session key, and the text of a whole reply packet.
inline std::string OxaGoldenReply(const std::string& sessionKey, const std::string& text) {
    return OxaGoldenHexLine(OxaGoldenRun("reply", {sessionKey, text}));
}
inline std::string OxaGoldenUnreply(const std::string& sessionKey, const std::string& packet) {
    return OxaGoldenHexLine(OxaGoldenRun("unreply", {sessionKey, packet}));
}

}  // namespace nvtest
