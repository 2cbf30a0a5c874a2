#pragma once
// The actions that act on this system at once, in the calling (main) thread: starting a program and
// logging off, rebooting or shutting down this or another computer. Outcomes go to the system log only
// (success lines with [Logging] LogSuccessActions, failure lines with LogFailedActions).
#include <string>
#include <vector>

namespace nv {

// Starts a program without waiting. In service mode with a service logon, as that user. The working
// folder is tried as the path part of the whole command line, then the folder of the program, then
// none. Logs "Command \"<command line>\" executed" or "Error: cannot execute command ...". An empty
// command line does nothing. The show mode has no meaning here.
void LaunchProgram(const std::string& commandLine, int showMode);
// The same for a command line already split into its words (argv[0] the program); commandLine is the
// text the log lines show and the first working folder is taken from.
void LaunchProgramArgs(const std::vector<std::string>& argv, const std::string& commandLine, int showMode);

// Privileges belong to the platform this was designed for; here the login manager decides who may
// reboot, so enabling one always succeeds.
bool EnablePrivilege(const std::string& computer, const std::string& name, bool enable);

// method 0 log off, 1 reboot, 2 shut down, 3 power off; any other method does nothing. Logs
// "Rebooting local computer initiated" or "Error: Cannot reboot local computer. <reason>".
void RebootLocalComputer(int method, bool force);

// Shuts the computer (this one when it names this one) down with the message shown for the seconds
// given, restarting it when reboot is set. Logs "Rebooting computer <computer> initiated" or
// "Error: Cannot reboot computer <computer>. <reason>".
void RebootRemoteComputer(const std::string& computer, const std::string& message, int seconds, bool force,
                          bool reboot);

}  // namespace nv
