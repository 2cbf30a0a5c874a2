/*
 * Builds the ping, TCP and UDP test requests for an agent. Each function converts its values to
 * text in the fixed order the command expects, and AgentRequestText joins them into lines.
 */
#include "engine/agent/agent_test_requests.h"

#include "engine/agent/agent_protocol.h"

namespace nv {

std::string AgentPingRequest(const std::string& host, int timeoutMs, int packetSize, int count, int displayMode,
                             int maxLostRatio) {
    // With a limit of 100, one reply already settles the test, so further pings add nothing.
    const bool stopAtFirstReply = displayMode == 1 && maxLostRatio == 100;
    return AgentRequestText(kAgentPingCommand, {stopAtFirstReply ? "2" : "1", host,
                                                std::to_string(timeoutMs > 0 ? timeoutMs : 50),
                                                std::to_string(packetSize), std::to_string(count > 1 ? count : 1)});
}

std::string AgentTcpRequest(const std::string& host, int port, int timeoutMs, const std::string& dataToSend,
                            bool replyCheck) {
    // Escaping keeps the data on one line; a raw LF would end the parameter early and shift the
    // receive limit after it.
    return AgentRequestText(kAgentTcpCommand, {host, std::to_string(port), std::to_string(timeoutMs),
                                               AgentEscapeCrLf(dataToSend),
                                               std::to_string(replyCheck ? kAgentProbeReceiveLimit : 0)});
}

std::string AgentUdpRequest(const std::string& server, int port, int timeoutSec, int retries,
                            const std::string& dataToSend) {
    // The LL factor widens the product to 64 bits, so 3000000 s becomes 3000000000 ms without
    // overflowing int.
    return AgentRequestText(kAgentUdpCommand, {server, std::to_string(port), std::to_string(timeoutSec * 1000LL),
                                               std::to_string(retries), AgentEscapeCrLf(dataToSend),
                                               std::to_string(kAgentProbeReceiveLimit)});
}

}  // namespace nv
