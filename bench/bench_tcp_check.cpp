// One TCP check end to end through the test-thread frame (the monitor starts it: clone, worker thread,
// connect to a loopback listener, result handed back to the main thread, a line in the common log),
// measured in CPU and wall time per check beside the same checks done by monitoring-plugins' check_tcp
// (CPU of the finished children) and beside a bare connect() and close() loop, all in this run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/cycle/alert_sink.h"
#include "engine/logging/logging_sink.h"
#include "engine/cycle/monitor.h"
#include "bench/one_test_rig.h"
#include "bench/quiet_host.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/synchronize.h"

extern char** environ;

using namespace nv;

namespace {

constexpr int kChecks = 200;
const char* const kCheckTcp = "/usr/lib/nagios/plugins/check_tcp";

int gPort = 0;
pid_t gListener = -1;

// A listener in a child process of its own, so its work counts neither as ours nor as a finished child's.
void StartListener() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    gPort = ntohs(sa.sin_port);
    listen(fd, 512);
    gListener = fork();
    if (gListener == 0) {
        for (;;) {
            const int c = accept(fd, nullptr, nullptr);
            if (c >= 0) close(c);
        }
    }
    close(fd);
}

using OneTestList = nvbench::OneTestList<TTCPTest>;

using nvbench::CpuSeconds;
using nvbench::NoServices;
using nvbench::WallSeconds;

// A monitor with one TCP test and the real log sink writing the common log in a temp folder.
struct Rig {
    std::filesystem::path dir;
    OneTestList list;
    nvbench::QuietHost host;
    NoServices services;
    TLoggingSink log;
    std::unique_ptr<TMonitor> monitor;

    Rig() {
        char tmpl[] = "/tmp/nv_bench_tcp_XXXXXX";
        dir = mkdtemp(tmpl);
        TSettings s = *Settings();
        s.Norvan.LogNameMethod = 0;
        s.Norvan.LogFileName = (dir / "common.txt").string();
        PublishSettings(s);
        list.Test = std::make_unique<TTCPTest>();
        TTCPTest& t = *list.Test;
        t.TestId = 1;
        t.AgentId = -1;
        t.Title = "loopback port";
        t.UseCommonLog = true;
        t.CommLogMode = 2;  // every result
        t.Rec.Host = "127.0.0.1";
        t.Rec.Port = static_cast<uint16_t>(gPort);
        t.Rec.Timeout = 2000;
        monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &list, nullptr, &services, &log, &services});
        t.OnChange = [this](TCustomTest& x) { monitor->TestChanged(x); };
    }
    ~Rig() {
        monitor.reset();
        std::filesystem::remove_all(dir);
    }
    // One check: started by the monitor, done when the worker has handed its result over (its thread
    // may still be ending; the batch waits for all of them before it is timed).
    void Check() {
        int started = 0;
        monitor->RunTest(*list.Test, started);
        while (list.Test->IsChecking()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (list.Test->Status != 1) std::abort();
    }
    void WaitForWorkers() {
        while (monitor->Workers().Running() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
};

void BM_TcpCheckThroughFrame(benchmark::State& state) {
    Rig rig;
    double frameCpu = 0, frameWall = 0, pluginCpu = 0, pluginWall = 0, connectCpu = 0, connectWall = 0;
    int64_t checks = 0;
    const std::string port = std::to_string(gPort);
    for (auto _ : state) {
        double c0 = CpuSeconds(RUSAGE_SELF), w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) rig.Check();
        rig.WaitForWorkers();
        frameCpu += CpuSeconds(RUSAGE_SELF) - c0;
        frameWall += WallSeconds() - w0;

        c0 = CpuSeconds(RUSAGE_CHILDREN);
        w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) {
            char* argv[] = {const_cast<char*>(kCheckTcp), const_cast<char*>("-H"), const_cast<char*>("127.0.0.1"),
                            const_cast<char*>("-p"), const_cast<char*>(port.c_str()), nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            pid_t pid;
            if (posix_spawn(&pid, kCheckTcp, &fa, nullptr, argv, environ) != 0) std::abort();
            posix_spawn_file_actions_destroy(&fa);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
        }
        pluginCpu += CpuSeconds(RUSAGE_CHILDREN) - c0;
        pluginWall += WallSeconds() - w0;

        c0 = CpuSeconds(RUSAGE_SELF);
        w0 = WallSeconds();
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<uint16_t>(gPort));
        for (int i = 0; i < kChecks; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
            close(fd);
        }
        connectCpu += CpuSeconds(RUSAGE_SELF) - c0;
        connectWall += WallSeconds() - w0;
        checks += kChecks;
    }
    const double n = static_cast<double>(checks);
    state.counters["frame_cpu_us"] = frameCpu / n * 1e6;
    state.counters["frame_wall_us"] = frameWall / n * 1e6;
    state.counters["check_tcp_cpu_us"] = pluginCpu / n * 1e6;
    state.counters["check_tcp_wall_us"] = pluginWall / n * 1e6;
    state.counters["connect_cpu_us"] = connectCpu / n * 1e6;
    state.counters["connect_wall_us"] = connectWall / n * 1e6;
    // The target is at most 1/50 of check_tcp's CPU per check: a ratio of 0.02 or less.
    state.counters["cpu_ratio_vs_check_tcp"] = frameCpu / pluginCpu;
    state.counters["cpu_ratio_vs_connect"] = frameCpu / connectCpu;
    state.counters["wall_ratio_vs_check_tcp"] = frameWall / pluginWall;
}
BENCHMARK(BM_TcpCheckThroughFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (access(kCheckTcp, X_OK) != 0) {
        std::fprintf(stderr, "bench_tcp_check: %s is not installed (scripts/deps); skipped\n", kCheckTcp);
        return 0;
    }
    StartListener();
    QCoreApplication app(argc, argv);
    InitMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(gListener, SIGKILL);
    waitpid(gListener, nullptr, 0);
    return 0;
}
