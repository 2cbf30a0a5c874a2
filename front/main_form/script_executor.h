#pragma once
// Script files (.nvs): plain text commands the monitor runs line by line in its main thread, from the
// menu's "Execute script..." and from the alert action "Execute NVS script". Every problem is written to
// the system log with its line number and the script goes on; only an exception ends a script.
#include <functional>
#include <string>
#include <vector>

namespace nv {

class TCustomTest;
class TMainForm;

// The command vocabulary, by index; 28 is an unknown word.
inline constexpr int kScriptCommandCount = 28;
extern const char* const ScriptCommandNames[kScriptCommandCount];

// The index of the line's command word (the first blank- or tab-separated word, any case;
// "...testlist" stands for "...hostlist"), kScriptCommandCount when unknown.
int ScriptCommandIndex(const std::string& line);

// Splits the first word (quoted words may hold blanks) off rest: word gets it without its quotes and
// rest the trimmed text after it. A quote opened and never closed sets error and changes nothing else.
void NextScriptArg(std::string& rest, std::string& error, std::string& word);

// How the wait for a started program ended.
enum class TScriptProgramEnd { Ended, TimedOut, Stopped, NotStarted };

// Starts argv (argv[0] looked up in PATH) in a process group of its own, as the service's logged-on user
// in service mode, and waits for it for at most timeoutMs (0: no limit). A time-out or a stop request
// (stopFd readable; -1: none) ends the whole group: SIGTERM, SIGKILL 2 s later.
TScriptProgramEnd RunScriptProgram(const std::vector<std::string>& argv, int timeoutMs, int stopFd);

// The descriptor that becomes readable when the program is asked to stop (its signal pipe); -1: none.
void SetScriptStopFd(int fd);
int ScriptStopFd();
// Sets it for its lifetime (the signal pipe's).
class TScriptStopFdScope {
public:
    explicit TScriptStopFdScope(int fd) { SetScriptStopFd(fd); }
    ~TScriptStopFdScope() { SetScriptStopFd(-1); }
    TScriptStopFdScope(const TScriptStopFdScope&) = delete;
    TScriptStopFdScope& operator=(const TScriptStopFdScope&) = delete;
};

// Builds a report of profile for the folder (with its subfolders) into file; false when it cannot.
// Installed by the part that builds reports; without it every createreport fails as an unknown report.
using TScriptReportGenerator =
    std::function<bool(int32_t folderId, bool withSubfolders, const std::string& profile, const std::string& file)>;
void SetScriptReportGenerator(TScriptReportGenerator generator);

// Runs the script file for test (or none) on the controller; used by TMainForm::ExecuteScript.
void RunScriptFile(TMainForm& form, const std::string& fileName, TCustomTest* test);

}  // namespace nv
