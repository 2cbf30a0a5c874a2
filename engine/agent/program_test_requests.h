#pragma once
// The request texts of the program and system tests run on a remote agent.
#include <string>

namespace nv {

constexpr char kAgentExternalProgramCommand[] = "TEST-ExternalPrg";
constexpr char kAgentProcessCommand[] = "TEST-Process";
constexpr char kAgentServiceCommand[] = "TEST-Service";
constexpr char kAgentScriptCommand[] = "TEST-Script";

// "TEST-ExternalPrg": the command line, the working folder, the window mode and the kill time in ms
// (0: no kill).
std::string AgentExternalProgramRequest(const std::string& commandLine, const std::string& folder, int windowMode,
                                        int killMs);
// "TEST-Process": computer, process name, then user name and password with the connect flag, else two
// empty lines.
std::string AgentProcessRequest(const std::string& computer, const std::string& process, bool connect,
                                const std::string& user, const std::string& password);
// "TEST-Service": computer, service name, then user and password as for the process test.
std::string AgentServiceRequest(const std::string& computer, const std::string& service, bool connect,
                                const std::string& user, const std::string& password);
// "TEST-Script": the script text with CR and LF escaped, the language and the time-out.
std::string AgentScriptRequest(const std::string& script, const std::string& language, int timeout);

}  // namespace nv
