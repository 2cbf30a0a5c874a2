/*
 * Starts programs and passes log-off, reboot and shutdown requests to the login manager, with the
 * outcome of an attempt written by LogActionSuccess or LogActionFailure. LaunchProgram only splits
 * its text; LaunchProgramArgs does the starting and tries several working folders. Both reboot
 * routines enable a privilege, make the logind call inside a try block, log, and then drop the
 * privilege.
 */
#include "engine/actions/system_routines.h"

#include <cerrno>

#include "core/base/system_helpers.h"
#include "engine/actions/action_host.h"
#include "engine/cycle/service_logon.h"
#include "platform/logind_power.h"

namespace nv {

namespace {

// The folder part of a path: everything before its last "/" (the root stays "/"); empty without one.
std::string FolderOf(const std::string& path) {
    // "/opt/a/run" gives "/opt/a" and "/run" gives "/". In a whole command line the last "/" may
    // belong to an argument: "/opt/a/run /tmp/x" gives "/opt/a/run /tmp".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

void LaunchProgram(const std::string& commandLine, int showMode) {
    LaunchProgramArgs(SplitCommandLine(commandLine), commandLine, showMode);
}

void LaunchProgramArgs(const std::vector<std::string>& argv, const std::string& commandLine, int /*showMode*/) {
    if (argv.empty() || argv[0].empty()) return;
    const std::optional<UserToken> token = ServiceLogonToken();
    // Points into token, which therefore has to live until the loop is done; null means no other
    // user was given.
    const UserToken* user = token ? &*token : nullptr;
    // The whole command line's path part first (a program path with blanks written unquoted), then the
    // program's own folder, then none.
    const std::string folders[] = {FolderOf(commandLine), FolderOf(argv[0]), std::string()};
    int error = 0;
    for (const std::string& folder : folders) {
        if (StartProgramArgs(argv, folder, false, user)) {
            LogActionSuccess("Command \"" + commandLine + "\" executed");
            return;
        }
        // Read straight after the failed start, before another call can change errno. Only the
        // last attempt's error reaches the log line.
        error = errno;
    }
    LogActionFailure("Error: cannot execute command \"" + commandLine + "\". " + SystemErrorText(error));
}

bool EnablePrivilege(const std::string& /*computer*/, const std::string& /*name*/, bool /*enable*/) { return true; }

void RebootLocalComputer(int method, bool force) {
    static constexpr TPowerMethod kMethods[] = {TPowerMethod::LogOff, TPowerMethod::Reboot, TPowerMethod::Shutdown,
                                                TPowerMethod::PowerOff};
    // Also keeps the index into kMethods within its four entries.
    if (method < 0 || method > 3) return;  // the editor offers only 0 to 3
    EnablePrivilege("", "SeShutdownPrivilege", true);
    try {
        LogindPowerAction("", kMethods[method], force);
        LogActionSuccess("Rebooting local computer initiated");
    } catch (const std::exception& e) {
        LogActionFailure(std::string("Error: Cannot reboot local computer. ") + e.what());
    }
    // Stands after the try block, so it runs whether the request succeeded or threw a
    // std::exception.
    EnablePrivilege("", "SeShutdownPrivilege", false);
}

void RebootRemoteComputer(const std::string& computer, const std::string& message, int seconds, bool force,
                          bool reboot) {
    EnablePrivilege(computer, "SeRemoteShutdownPrivilege", true);
    try {
        LogindScheduleShutdown(computer, message, seconds, force, reboot);
        LogActionSuccess("Rebooting computer " + computer + " initiated");
    } catch (const std::exception& e) {
        LogActionFailure("Error: Cannot reboot computer " + computer + ". " + e.what());
    }
    EnablePrivilege(computer, "SeRemoteShutdownPrivilege", false);
}

}  // namespace nv
