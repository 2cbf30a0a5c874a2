#pragma once
// The settings of the agent stand-in (tests/support/fake_agent.h), kept in an oxa.ini as the agent and its
// configurator share it: [Basic] Port, Timeout (ms), Comment, the password in Data2 (encrypted and
// scrambled, Data1 random digits beside it); [IncomeFilter] FilterActive, FilterList, FilterMarks;
// [Logging] LogSuccess, LogFails, OkLogFile, BadLogFile; [RemoteManagment] AllowUpdates, AllowManage,
// UpdateAddr, ManageAddr; [EnabledTests] one flag per test kind.
#include <string>
#include <vector>

namespace nvtest {

// The test kinds in the order the agent lists them, with their oxa.ini keys and defaults.
struct FakeAgentTestKind {
    const char* Item;  // the name in "Available tests" and in the SetSettings lines
    const char* Key;   // the [EnabledTests] key
    bool Default;
};
const std::vector<FakeAgentTestKind>& FakeAgentTestKinds();

struct FakeAgentSettings {
    int Port = 1055;
    int Timeout = 10;  // milliseconds
    std::string Comment;
    std::string Password;
    bool FilterActive = false;
    std::string FilterList = "127.0.0.1";  // one address a line (CR LF)
    std::string FilterMarks = "1";
    bool LogSuccess = false;
    bool LogFails = true;
    std::string OkLogFile = "log.txt";
    std::string BadLogFile = "log.txt";
    bool AllowUpdates = false;
    bool AllowManage = false;
    std::string UpdateAddr = "127.0.0.1";
    std::string ManageAddr = "127.0.0.1";
    std::vector<bool> Enabled;  // per FakeAgentTestKinds(), defaults when empty
};

// The defaults above for every key the file lacks.
FakeAgentSettings LoadFakeAgentSettings(const std::string& iniPath);
void SaveFakeAgentSettings(const std::string& iniPath, const FakeAgentSettings& settings);

}  // namespace nvtest
