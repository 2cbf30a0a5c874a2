/*
 * Starts a program and waits for its exit, the kill time or the caller's stop, whichever comes
 * first. RunExternalProgram works in short slices: it checks the kill time, waits for the exit,
 * then asks stop. A started child has to be waited for or it stays a zombie, so each way out of
 * the loop collects it, directly, through Reap or through ReapInBackground.
 */
#include "engine/probes/external_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace nv {

namespace {

int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// The detached thread lets the caller return while the program runs on. If no thread can be
// started, the group is killed first, since Reap would otherwise block for as long as the program
// runs.
void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] { Reap(pid); }).detach();
    } catch (const std::system_error&) {
        ::kill(-pid, SIGKILL);
        Reap(pid);
    }
}

}  // namespace

ExternalProgramResult RunExternalProgram(const std::string& commandLine, const std::string& folder, int killMs,
                                         const UserToken* user, const std::function<bool()>& stop) {
    ExternalProgramResult result;
    const pid_t pid = SpawnProgram(SplitCommandLine(commandLine), folder, user, true);
    if (pid < 0) {
        result.errorText = SystemErrorText(errno);
        return result;
    }
    result.started = true;
    // A pidfd becomes readable when the process ends, so poll wakes at once instead of sleeping
    // out the slice.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(killMs);
    constexpr int kSliceMs = 100;  // how often stop is looked at
    for (;;) {
        int wait = kSliceMs;
        if (killMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                // Children of the program go too: they share its group.
                ::kill(-pid, SIGKILL);
                Reap(pid);
                result.killed = true;
                break;
            }
            // The last slice is cut to the time left: a killMs of 250 waits about 100, 100 and 50.
            if (left < wait) wait = static_cast<int>(left);
        }
        bool ended = false;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ended = ::poll(&p, 1, wait) > 0;
        } else {
            // No pidfd (old kernel): look without blocking, then sleep one slice.
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                result.finished = true;
                // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
                result.exitCode = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
                                                    : 128u + static_cast<uint32_t>(WTERMSIG(status));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        if (ended) {
            const int status = Reap(pid);
            result.finished = true;
            result.exitCode = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
                                                : 128u + static_cast<uint32_t>(WTERMSIG(status));
            break;
        }
        // Asked after the exit check, so a program seen to end in this slice still delivers its
        // exit code. Here finished and killed both stay false.
        if (stop && stop()) {
            if (killMs > 0) {
                ::kill(-pid, SIGKILL);
                Reap(pid);
            } else {
                ReapInBackground(pid);
            }
            break;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return result;
}

}  // namespace nv
