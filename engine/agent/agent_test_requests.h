#pragma once
// The request texts of the reachability tests run on a remote agent, built from the test's values as the
// test thread has resolved them (defaults from the settings already applied). A trace has no agent form.
#include <string>

namespace nv {

constexpr char kAgentPingCommand[] = "TEST-Ping";
constexpr char kAgentTcpCommand[] = "TEST-TCP";
constexpr char kAgentUdpCommand[] = "TEST-UDP";

// The largest reply the agent is asked to take from the probed service.
constexpr int kAgentProbeReceiveLimit = 8192;

// "TEST-Ping": the mode ("2" stops at the first reply: display mode 1 with a lost ratio of 100, else
// "1"), the host, the time-out in ms (50 when not positive), the packet size and the count (at least 1).
std::string AgentPingRequest(const std::string& host, int timeoutMs, int packetSize, int count, int displayMode,
                             int maxLostRatio);

// "TEST-TCP": host, port, time-out in ms, the data to send with CR and LF escaped (pass it empty when the
// test sends nothing) and the receive limit: 8192 with the reply check, else 0.
std::string AgentTcpRequest(const std::string& host, int port, int timeoutMs, const std::string& dataToSend,
                            bool replyCheck);

// "TEST-UDP": server, port, the time-out in ms (the test keeps seconds), retries, the data to send with CR
// and LF escaped, and the receive limit 8192.
std::string AgentUdpRequest(const std::string& server, int port, int timeoutSec, int retries,
                            const std::string& dataToSend);

}  // namespace nv
