// What idle telnet connections cost the relay: the real velmora program (no window, its defaults: at
// most 4 connections of one address wait for a login, newcomers past them wait unserved for a place, a
// bounded number of them, and those past that are told the server is busy) is measured idle, then while
// this program holds 3,000 connections to it, opened one after another and then read for their first
// line (the "User name: " prompt, the busy line, or none yet for a newcomer waiting for a place). Threads, descriptors and resident memory of velmora come from /proc; each held figure is
// printed beside the idle process's, and as the ratio held / idle.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/recording_rci_server.h"

extern char** environ;

namespace {

constexpr int kConnections = 3000;

struct TProcessUse {
    long Threads = 0;
    long Descriptors = 0;
    long ResidentKb = 0;
};

TProcessUse UseOf(pid_t pid) {
    TProcessUse use;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "Threads:") in >> use.Threads;
        if (key == "VmRSS:") in >> use.ResidentKb;
    }
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++use.Descriptors;
        ::closedir(d);
    }
    return use;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first bytes the relay sends on a connection (empty when it sends none within timeoutMs).
std::string FirstLine(int fd, int timeoutMs = 10000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return "";
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// velmora without a window on a program folder of its own; ended by the destructor.
class VelmoraProcess {
public:
    explicit VelmoraProcess(int port) {
        char tmpl[] = "/tmp/velmora-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder");
        folder_ = tmpl;
        // On loopback, where the wait for the port looks for it.
        std::ofstream(folder_ + "/velmora.ini") << "[Telnet]\nPort=" << port << "\nAddress=127.0.0.1\nActive=1\n";
        std::vector<std::string> env{"NORVANE_HOME=" + folder_, "NORVANE_REGISTRY=" + folder_ + "/registry.ini",
                                     "HOME=" + folder_, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (folder_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        char* argv[] = {const_cast<char*>(NV_VELMORA_PROGRAM), nullptr};
        if (::posix_spawn(&pid_, NV_VELMORA_PROGRAM, &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~VelmoraProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    pid_t Pid() const { return pid_; }

private:
    std::string folder_;
    pid_t pid_ = -1;
};

void BM_VelmoraHolding3000Connections(benchmark::State& state) {
    // This side holds every connection: a descriptor each.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < kConnections + 100) {
        state.SkipWithError("the descriptor limit is below the connections");
        return;
    }
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    for (auto _ : state) {
        const int port = nvtest::FreeLoopbackTcpPort();
        VelmoraProcess velmora(port);
        const int probe = nvtest::WaitForLoopbackPort("tcp", port) ? Connect(port) : -1;
        if (probe < 0) {
            state.SkipWithError("velmora did not listen");
            return;
        }
        FirstLine(probe);
        ::close(probe);
        // Idle: the session of the probe connection has ended.
        TProcessUse idle;
        for (int i = 0; i < 200; ++i) {
            idle = UseOf(velmora.Pid());
            if (idle.Threads > 0 && idle.Descriptors > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const TProcessUse again = UseOf(velmora.Pid());
                if (again.Threads == idle.Threads && again.Descriptors == idle.Descriptors) break;
            }
        }

        std::vector<int> held;
        int greeted = 0, busy = 0, silent = 0;
        for (int i = 0; i < kConnections; ++i) {
            const int fd = Connect(port);
            if (fd >= 0) held.push_back(fd);
        }
        // Every connection has been taken or turned away by now.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (const int fd : held) {
            const std::string first = FirstLine(fd, 0);
            if (first.find("User name: ") != std::string::npos) ++greeted;
            else if (first.find("busy") != std::string::npos) ++busy;
            else ++silent;
        }
        const TProcessUse loaded = UseOf(velmora.Pid());
        for (const int fd : held) ::close(fd);

        state.counters["connections"] = static_cast<double>(held.size());
        state.counters["sessions"] = greeted;
        state.counters["turned_away"] = busy;
        state.counters["no_reply"] = silent;
        state.counters["threads_idle"] = static_cast<double>(idle.Threads);
        state.counters["threads_held"] = static_cast<double>(loaded.Threads);
        state.counters["threads_ratio_vs_idle"] = static_cast<double>(loaded.Threads) / static_cast<double>(idle.Threads);
        state.counters["fds_idle"] = static_cast<double>(idle.Descriptors);
        state.counters["fds_held"] = static_cast<double>(loaded.Descriptors);
        state.counters["fds_ratio_vs_idle"] =
            static_cast<double>(loaded.Descriptors) / static_cast<double>(idle.Descriptors);
        state.counters["rss_kb_idle"] = static_cast<double>(idle.ResidentKb);
        state.counters["rss_kb_held"] = static_cast<double>(loaded.ResidentKb);
        state.counters["rss_ratio_vs_idle"] = static_cast<double>(loaded.ResidentKb) / static_cast<double>(idle.ResidentKb);
    }
}
BENCHMARK(BM_VelmoraHolding3000Connections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
