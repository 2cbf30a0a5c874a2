#pragma once
// Running processes of this computer (/proc) or of another one (HOST-RESOURCES-MIB hrSWRunName over
// SNMP), for the process test and the process chooser, with a short cache shared by all test threads so a
// burst of process tests on one machine reads the process table once.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The names of the running processes of machine (empty: this computer), one per process, threads not
// counted. False when the list cannot be read. names may be null (only whether the list can be read).
bool GetProcessList(const std::string& machine, std::vector<std::string>* names, const std::string& user,
                    const std::string& password);

// How many listed processes of machine are named name, ignoring case; -1 when the list cannot be read. A
// process listed under a name over 15 characters also counts under its first 15, the kernel's name for it.
int CountProcesses(const std::string& machine, const std::string& name, const std::string& user,
                   const std::string& password);

// The cache of the last list (2 seconds, one machine) is off until the main form's start-up switches it on.
void SetProcessListCache(bool on);
bool ProcessListCacheOn();

// The name /proc gives one process: the command name of /proc/<pid>/stat, or, when that is cut at the
// kernel's 15 characters, the base name of the executable (exeName: the target of /proc/<pid>/exe, else
// argv[0]) that it begins. False for a stat text without a command name.
bool ProcessNameFromStat(std::string_view stat, std::string_view exeName, std::string& name);

// This computer's process names from /proc.
bool ReadLocalProcessList(std::vector<std::string>& names);

// Test seams: the reader behind GetProcessList and the clock of the cache; empty puts the real ones back.
using TProcessListReader = std::function<bool(const std::string& machine, const std::string& user,
                                              const std::string& password, std::vector<std::string>& names)>;
void SetProcessListReader(TProcessListReader reader);
void SetProcessListClock(std::function<std::chrono::steady_clock::time_point()> clock);

}  // namespace nv
