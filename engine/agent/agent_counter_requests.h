#pragma once
// The request texts of the CPU and performance-counter tests run on a remote agent.
#include <string>

namespace nv {

constexpr char kAgentCpuCommand[] = "TEST-CPU";
constexpr char kAgentPerfCounterCommand[] = "TEST-PerfCounter";

// "TEST-CPU": the computer, "Netware" or "WinNT", then the user and password when useUser is set, else two
// empty lines.
std::string AgentCpuRequest(const std::string& computer, bool netWare, bool useUser, const std::string& user,
                            const std::string& password);

// "TEST-PerfCounter": the counter path, then the user and password when useUser is set, else two empty lines.
std::string AgentPerfCounterRequest(const std::string& path, bool useUser, const std::string& user,
                                    const std::string& password);

}  // namespace nv
