/*
 * Starts programs with posix_spawn and follows them through /proc, so that tests can use real
 * servers and one-shot tools. ChildServer and RunProgram both start theirs through Spawn; the
 * first keeps the pid until its destructor stops the process, the second reads a pipe to its end
 * and then reaps. The waiting functions poll /proc in short steps up to a limit and report failure
 * as false. Processes that outlive or leave their server are found by one environment entry, which
 * the destructor searches for last.
 */
#include "tests/support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nvtest {

namespace {

// The result points into the strings of args, so args must outlive it unchanged; the null at the
// end marks where the arguments stop.
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> v;
    for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// The process's environment with extra entries.
std::vector<char*> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& x : extra) env.push_back(const_cast<char*>(x.c_str()));
    env.push_back(nullptr);
    return env;
}

bool IsZombieOrGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The program's name stands in parentheses and may itself hold blanks or parentheses, so the
    // last ')' counts and the state letter is two characters on: in "7 (my app) Z 1" the ')' is at
    // 9 and the Z at 11.
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

pid_t Spawn(const std::vector<std::string>& argv, int outFd, const std::vector<std::string>& extraEnv = {}) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        // The copies on 1 and 2 lose close-on-exec, so outFd itself may carry the flag. Both share
        // one file offset, so output and errors do not overwrite each other.
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
        posix_spawn_file_actions_adddup2(&fa, outFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    pid_t pid = -1;
    auto args = Argv(argv);
    auto env = EnvironmentWith(extraEnv);
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

ChildServer::ChildServer(const std::vector<std::string>& argv, const std::string& logFile) {
    static std::atomic<int> count{0};
    // Pid and counter keep servers of test programs running side by side apart: the second server
    // of process 4120 gets "NVTEST_FIXTURE=4120.2".
    mark_ = "NVTEST_FIXTURE=" + std::to_string(getpid()) + "." + std::to_string(++count);
    int fd = -1;
    // If the log cannot be opened, fd stays -1 and Spawn sends the output to /dev/null.
    if (!logFile.empty()) fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = Spawn(argv, fd, {mark_});
    if (fd >= 0) close(fd);
}

ChildServer::~ChildServer() {
    // Running sets pid_ to -1 once it has reaped the server, because the number may then belong to
    // another process; only the search by mark is left to do.
    if (pid_ > 0) {
        // A server that made a process group of its own (smbd does) is stopped with the workers it keeps
        // in it; never the test's own group.
        const bool leadsGroup = getpgid(pid_) == pid_ && pid_ != getpgrp();
        kill(leadsGroup ? -pid_ : pid_, SIGTERM);
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            // This also reaps the server. While it has not succeeded the pid cannot be reused, so
            // the SIGKILL after 100 rounds of 10 ms still meets the right process.
            ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            kill(leadsGroup ? -pid_ : pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Helpers that left the group: found by the mark they inherited.
    EndProcessesMarked(mark_);
}

std::vector<pid_t> ProcessesMarked(const std::string& mark) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Names that are not wholly a number are no processes, and the caller itself is left out
        // so that EndProcessesMarked cannot signal it.
        if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
        std::ifstream env(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
        bool marked = false;
        // Entries end in a zero byte and are compared whole, so a mark ending in "4120.2" does not
        // match one ending in "4120.20".
        for (std::string var; !marked && std::getline(env, var, '\0');) marked = var == mark;
        if (marked && !IsZombieOrGone(static_cast<pid_t>(pid))) found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

void EndProcessesMarked(const std::string& mark) {
    std::vector<pid_t> left = ProcessesMarked(mark);
    for (const pid_t p : left) kill(p, SIGTERM);
    for (int i = 0; i < 100 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Searching anew, instead of checking the old pids, also finds helpers started in the
        // meantime.
        left = ProcessesMarked(mark);
    }
    for (const pid_t p : left) kill(p, SIGKILL);
    // kill returns before the process is gone, and a marked process need not be a child of this
    // one, so its end is polled for instead of reaped.
    for (int i = 0; i < 100 && !ProcessesMarked(mark).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool ChildServer::Running() {
    if (pid_ <= 0) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool WaitForLoopbackPort(const std::string& proto, int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    for (int i = 0; i < 250; ++i) {
        std::ifstream in("/proc/net/" + proto);
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, addr, remote, state;
            f >> slot >> addr >> remote >> state;
            // TCP must be listening (0A); a bound UDP socket shows 07.
            if (addr == local && (proto == "udp" ? state == "07" : state == "0A")) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool WaitForSignalCaught(pid_t pid, int sig, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Signal n has bit n-1 in the mask: SIGTERM, 15, is 0x4000.
    const unsigned long long bit = 1ULL << (sig - 1);
    do {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        if (!status) return false;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & bit)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool WaitForFifoOpenHeld(pid_t pid, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // The first look is taken even with a time-out of 0.
    do {
        DIR* dir = opendir(tasks.c_str());
        if (!dir) return false;
        bool held = false;
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream wchan(tasks + "/" + e->d_name + "/wchan");
            std::string where;
            std::getline(wchan, where);
            // wchan names the kernel function a thread sleeps in; this is the one a FIFO's open
            // waits in.
            held = held || where == "wait_for_partner";
        }
        closedir(dir);
        if (held) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

pid_t StartThisTestProgram(const std::string& filter, const std::vector<std::string>& extraEnv, int stdinFd) {
    const std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter};
    std::vector<char*> argv = Argv(args), envp = EnvironmentWith(extraEnv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ProgramResult RunProgram(const std::vector<std::string>& argv) {
    int fds[2];
    // Close-on-exec keeps the write end out of other children; one that held it would delay the
    // end of the output.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = Spawn(argv, fds[1]);
    // As long as this process holds the write end too, read would never report the end.
    close(fds[1]);
    ProgramResult r;
    char buf[4096];
    // Read before waitpid: a child that has filled the pipe blocks until somebody reads, and
    // waiting for it first would hang both.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.Output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string PluginPath(const std::string& name) {
    const std::string path = "/usr/lib/nagios/plugins/" + name;
    return HaveProgram(path) ? path : std::string();
}

bool HaveProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace nvtest
