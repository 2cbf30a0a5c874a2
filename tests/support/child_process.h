#pragma once
// Real programs from Debian's packages for the tests: a server started as a child on loopback and
// stopped by the destructor, and a one-shot run of a check program whose exit code is its verdict.
// Programs are started from argv, never through a shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace nvtest {

// A server process; stopped with SIGTERM (SIGKILL after a second) and reaped by the destructor, with
// every process it started: the server carries a mark in its environment that its children inherit, so
// helpers that left its process group or daemonised (Samba's samba-dcerpcd and its RPC workers) are
// found and ended too.
class ChildServer {
public:
    // Starts argv[0] with argv; its output goes to logFile (empty: /dev/null).
    explicit ChildServer(const std::vector<std::string>& argv, const std::string& logFile = "");
    ~ChildServer();
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    bool Running();
    pid_t Pid() const { return pid_; }
    // The environment entry ("NVTEST_FIXTURE=...") that marks this server and everything it started.
    const std::string& Mark() const { return mark_; }

private:
    pid_t pid_ = -1;
    std::string mark_;
};

// The running (not zombie) processes whose environment holds the entry mark.
std::vector<pid_t> ProcessesMarked(const std::string& mark);

// Ends every running process whose environment holds mark: SIGTERM, SIGKILL after about a second.
void EndProcessesMarked(const std::string& mark);

// Waits (up to about 5 seconds) until something listens on 127.0.0.1:port ("tcp" or "udp", read from
// /proc/net); false when nothing came.
bool WaitForLoopbackPort(const std::string& proto, int port);

// Waits (up to timeoutMs) until process pid catches signal sig (its handler is installed, read from
// /proc/<pid>/status); false when it did not in time or the process is gone. A program sent its stop
// signal before that would die of it instead of closing as it should.
bool WaitForSignalCaught(pid_t pid, int sig, int timeoutMs = 30000);

// Waits (up to timeoutMs) until a thread of process pid waits in the open of a FIFO for its other end
// (read from /proc/<pid>/task/*/wchan); false when none did in time or the process is gone.
bool WaitForFifoOpenHeld(pid_t pid, int timeoutMs = 30000);

// Starts this test program again as a child running only the test filter names, with this process's
// environment and the entries of extraEnv after it, its standard output to /dev/null and its standard
// input from stdinFd when one is given. The child's pid, -1 when it could not be started; the caller
// reaps it.
pid_t StartThisTestProgram(const std::string& filter, const std::vector<std::string>& extraEnv, int stdinFd = -1);

struct ProgramResult {
    int ExitCode = -1;   // -1 when it did not end normally
    std::string Output;  // standard output and error together
};

// Runs a program with argv and waits for it (stdin from /dev/null).
ProgramResult RunProgram(const std::vector<std::string>& argv);

// The path of a monitoring-plugins check program, empty when it is not installed.
std::string PluginPath(const std::string& name);

// Whether an executable exists at path.
bool HaveProgram(const std::string& path);

}  // namespace nvtest
