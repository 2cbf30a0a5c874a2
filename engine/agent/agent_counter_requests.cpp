/*
 * Turns the settings of a CPU or performance-counter test into the line-based request text an
 * agent reads, leaving the layout to AgentRequestText.
 */
#include "engine/agent/agent_counter_requests.h"

#include "engine/agent/agent_protocol.h"

namespace nv {

std::string AgentCpuRequest(const std::string& computer, bool netWare, bool useUser, const std::string& user,
                            const std::string& password) {
    // Parameters are told apart by position, so an unused login is blanked, not dropped.
    return AgentRequestText(kAgentCpuCommand, {computer, netWare ? "Netware" : "WinNT", useUser ? user : "",
                                               useUser ? password : ""});
}

std::string AgentPerfCounterRequest(const std::string& path, bool useUser, const std::string& user,
                                    const std::string& password) {
    return AgentRequestText(kAgentPerfCounterCommand, {path, useUser ? user : "", useUser ? password : ""});
}

}  // namespace nv
