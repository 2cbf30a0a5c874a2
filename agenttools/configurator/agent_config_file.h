#pragma once
// The local agent's settings file oxa.ini as the configurator reads and writes it: [Basic] Port, Timeout
// (milliseconds), Data1 (random digits), Data2 (the password, encrypted under the key the agent shares,
// then scrambled), Comment; [IncomeFilter]; [Logging]; [RemoteManagment]; [EnabledTests]. The agent's own
// values ([Misc], the SNMP flag) are never changed here; [AgentInfo] is written by the agent on "/info".
#include <string>
#include <vector>

#include "agenttools/manager/agent_settings.h"

namespace nv::cfg {

// The window's test list: item, [EnabledTests] key, default.
struct TAgentTestKind {
    const char* Item;
    const char* Key;
    bool Default;
};
const std::vector<TAgentTestKind>& AgentTestKinds();

struct TAgentConfig {
    mgr::TAgentSettings Settings;  // what the window's controls hold (Tests in AgentTestKinds order)
    int TimeoutMs = 10;            // as read; the window shows it in whole seconds
    bool Snmp = true;              // not in the window: written back as read
};

// A settings file is a page of keys: one larger than this is no settings file, and reading it would cost
// the window seconds and memory for nothing.
inline constexpr long long kMaxAgentSettingsSize = 1024 * 1024;
// Raises EInOutError, saying so, when the file is larger than kMaxAgentSettingsSize.
void RefuseOversizedSettings(const std::string& iniPath);

// The settings of the file, the defaults for what it lacks (or for a file that cannot be read or is
// larger than kMaxAgentSettingsSize).
TAgentConfig LoadAgentSettings(const std::string& iniPath);
// Writes the settings in the agent's key order with mode 0600 (the password key is built in, so the
// file is only as private as its mode makes it). Raises EInOutError when the file cannot be written or
// is larger than kMaxAgentSettingsSize (it is then left as it is).
void SaveAgentSettings(const std::string& iniPath, const TAgentConfig& config);

struct TAgentInfo {
    std::string Name, Platform, Version, Developer;
};
// [AgentInfo] as the agent wrote it (a file that cannot be read gives empty values); raises EInOutError
// only when the file is larger than kMaxAgentSettingsSize.
TAgentInfo LoadAgentInfo(const std::string& iniPath);

// An address list as stored: every blank removed.
std::string WithoutBlanks(std::string s);

// The seconds the time-out spin shows for a stored time-out (1-300).
int TimeoutSeconds(int timeoutMs);

}  // namespace nv::cfg
