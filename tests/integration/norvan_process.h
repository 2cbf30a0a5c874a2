#pragma once
// The monitor program run as a process on a temporary program folder (NORVANE_HOME of the caller), with
// its output in out.txt there and its system log in Logs/system.txt. Killed when the object goes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace nvtest {

class NorvanProcess {
public:
    explicit NorvanProcess(const TempHome& home) : home_(home) {}
    ~NorvanProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    NorvanProcess(const NorvanProcess&) = delete;
    NorvanProcess& operator=(const NorvanProcess&) = delete;

    // Starts the program with the given parameters; false when it could not be spawned.
    bool Start(const std::string& program, const std::vector<std::string>& args) {
        args_ = args;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, home_.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    std::string SystemLog() const {
        const std::string path = home_.File("Logs/system.txt");
        return nv::FileExists(path) ? nv::ReadWholeFile(path) : "";
    }
    std::string Output() const {
        const std::string path = home_.File("out.txt");
        return nv::FileExists(path) ? nv::ReadWholeFile(path) : "";
    }
    // How often text occurs in the system log.
    int LogCount(const std::string& text) const {
        const std::string log = SystemLog();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
        return n;
    }
    // Waits until text occurs at least count times in the system log; false after 30 s or when the
    // process ended while waiting (once it has ended, the log is watched for the whole time: another
    // instance may write to it).
    bool WaitForLog(const std::string& text, int count = 1) {
        using namespace std::chrono_literals;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (LogCount(text) >= count) return true;
            if (pid_ > 0 && Ended(0)) return LogCount(text) >= count;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // The successful logins of the remote control that the system log accounts for: each "RCI connection
    // established" line, and the logins of the count lines of those past one line a second ("RCI: <n> more
    // connection(s) established").
    long EstablishedLogins() const {
        const std::string log = SystemLog();
        long n = LogCount("RCI connection established. Operator: ");
        const std::string counted = " more connection(s) established";
        for (size_t at = log.find(counted); at != std::string::npos; at = log.find(counted, at + 1)) {
            const size_t line = log.rfind('\n', at);
            const size_t rci = log.find("RCI: ", line == std::string::npos ? 0 : line);
            if (rci < at) n += std::atol(log.c_str() + rci + 5);
        }
        return n;
    }
    // Waits until the log accounts for at least count logins (EstablishedLogins); false after 30 s or when the
    // process ended while waiting.
    bool WaitForEstablished(long count) {
        using namespace std::chrono_literals;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (EstablishedLogins() >= count) return true;
            if (pid_ > 0 && Ended(0)) return EstablishedLogins() >= count;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Whether the process has ended within timeoutMs; its exit code is then in ExitCode().
    bool Ended(int timeoutMs) {
        if (pid_ <= 0) return true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Sends SIGTERM and waits up to 30 s; the exit code, or -1 when it did not end.
    int Stop() {
        if (pid_ <= 0) return exitCode_;
        ::kill(pid_, SIGTERM);
        return Ended(30000) ? exitCode_ : -1;
    }
    int ExitCode() const { return exitCode_; }
    pid_t Pid() const { return pid_; }
    const std::vector<std::string>& Args() const { return args_; }

private:
    const TempHome& home_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// Kills every other process whose environment names home as NORVANE_HOME: a program that started
// itself again is no child of the test, and must not outlive it.
// The arguments (after the program's name) of each running process started on that program folder.
inline std::vector<std::vector<std::string>> ProgramArgsIn(const std::string& home) {
    const std::string mark = "NORVANE_HOME=" + home;
    std::vector<std::vector<std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (static_cast<pid_t>(std::stol(name)) == ::getpid()) continue;
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        bool ours = false;
        for (std::string var; !ours && std::getline(env, var, '\0');) ours = var == mark;
        if (!ours) continue;
        std::ifstream cmd(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string a; std::getline(cmd, a, '\0');) args.push_back(a);
        if (!args.empty()) args.erase(args.begin());
        found.push_back(args);
    }
    return found;
}

inline void KillProgramsIn(const std::string& home) {
    const std::string mark = "NORVANE_HOME=" + home;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        for (std::string var; std::getline(in, var, '\0');)
            if (var == mark) {
                ::kill(pid, SIGKILL);
                break;
            }
    }
}

}  // namespace nvtest
