/*
 * Builds the agent request texts for the program, process, service and script tests, each an
 * ordered parameter list given to AgentRequestText with its command name. The order of the list is
 * the contract with the agent.
 */
#include "engine/agent/program_test_requests.h"

#include "engine/agent/agent_protocol.h"

namespace nv {

std::string AgentExternalProgramRequest(const std::string& commandLine, const std::string& folder, int windowMode,
                                        int killMs) {
    return AgentRequestText(kAgentExternalProgramCommand,
                            {commandLine, folder, std::to_string(windowMode), std::to_string(killMs)});
}

std::string AgentProcessRequest(const std::string& computer, const std::string& process, bool connect,
                                const std::string& user, const std::string& password) {
    // Both credential places are filled in either case, so the list has four entries whether or
    // not connect is set.
    return AgentRequestText(kAgentProcessCommand,
                            {computer, process, connect ? user : std::string(), connect ? password : std::string()});
}

std::string AgentServiceRequest(const std::string& computer, const std::string& service, bool connect,
                                const std::string& user, const std::string& password) {
    return AgentRequestText(kAgentServiceCommand,
                            {computer, service, connect ? user : std::string(), connect ? password : std::string()});
}

std::string AgentScriptRequest(const std::string& script, const std::string& language, int timeout) {
    // A script usually spans several lines; its line breaks are escaped so that it stays one
    // parameter ahead of the language and time-out.
    return AgentRequestText(kAgentScriptCommand, {AgentEscapeCrLf(script), language, std::to_string(timeout)});
}

}  // namespace nv
