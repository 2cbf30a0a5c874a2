// One DNS test end to end through the test-thread frame (the monitor starts it: clone, worker thread, one
// query to a real name server (nsd) on loopback, the answer parsed, the result handed back to the main thread,
// a line in the common log), measured in CPU and wall time per check beside the same question asked by
// monitoring-plugins' check_dig (CPU of the finished children, dig included) and beside a bare send and
// receive loop of the same query on one socket, all in this run.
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
#include "engine/probes/dns.h"
#include "tests/support/nsd_server.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/synchronize.h"

extern char** environ;

using namespace nv;

namespace {

constexpr int kChecks = 200;
// check_dig starts dig for each check: far slower, so fewer of them (the figures are per check).
constexpr int kPluginChecks = 20;
const char* const kCheckDig = "/usr/lib/nagios/plugins/check_dig";

int gPort = 0;
pid_t gServer = -1;

// Ends the run on a failed step; the name server is stopped first, as no destructor runs after this.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_dns_check: %s\n", what);
    if (gServer > 0) {
        kill(gServer, SIGTERM);
        waitpid(gServer, nullptr, 0);
    }
    std::_Exit(1);
}

using OneTestList = nvbench::OneTestList<TDnsTest>;

using nvbench::CpuSeconds;
using nvbench::NoServices;
using nvbench::WallSeconds;

// A monitor with one DNS test and the real log sink writing the common log in a temp folder.
struct Rig {
    std::filesystem::path dir;
    OneTestList list;
    nvbench::QuietHost host;
    NoServices services;
    TLoggingSink log;
    std::unique_ptr<TMonitor> monitor;
    int checksDone = 0;

    Rig() {
        char tmpl[] = "/tmp/nv_bench_dns_XXXXXX";
        dir = mkdtemp(tmpl);
        TSettings s = *Settings();
        s.Norvan.LogNameMethod = 0;
        s.Norvan.LogFileName = (dir / "common.txt").string();
        PublishSettings(s);
        list.Test = std::make_unique<TDnsTest>();
        TDnsTest& t = *list.Test;
        t.TestId = 1;
        t.AgentId = -1;
        t.Title = "loopback name server";
        t.UseCommonLog = true;
        t.CommLogMode = 2;  // every result
        t.Rec.Server = "127.0.0.1";
        t.Rec.Port = gPort;
        t.Rec.Timeout = 2;
        t.Rec.UseUDP = true;
        t.Rec.QueryFlags = 1;
        t.Rec.QueryType = 1;
        t.Rec.Hostname = "www.example.test";
        t.Rec.CheckResult = 1;
        t.Rec.ExpectedResult = "192.0.2.10";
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
        ++checksDone;
        monitor->RunTest(*list.Test, started);
        while (list.Test->IsChecking()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (list.Test->Status != 1) {
            std::fprintf(stderr, "bench_dns_check: check %d gave %d \"%s\"\n", checksDone, list.Test->Status,
                         list.Test->Reply.c_str());
            Fail("a DNS test through the frame failed");
        }
    }
    void WaitForWorkers() {
        while (monitor->Workers().Running() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
};

void BM_DnsCheckThroughFrame(benchmark::State& state) {
    Rig rig;
    double frameCpu = 0, frameWall = 0, pluginCpu = 0, pluginWall = 0, bareCpu = 0, bareWall = 0;
    int64_t checks = 0, pluginChecks = 0;
    const std::string port = std::to_string(gPort);
    // The same question as bytes, for the bare loop.
    std::string query("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    query += EncodeDnsName("www.example.test");
    query += std::string("\x00\x01\x00\x01", 4);
    for (auto _ : state) {
        double c0 = CpuSeconds(RUSAGE_SELF), w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) rig.Check();
        rig.WaitForWorkers();
        frameCpu += CpuSeconds(RUSAGE_SELF) - c0;
        frameWall += WallSeconds() - w0;

        c0 = CpuSeconds(RUSAGE_CHILDREN);
        w0 = WallSeconds();
        for (int i = 0; i < kPluginChecks; ++i) {
            const char* args[] = {kCheckDig, "-H", "127.0.0.1", "-p", port.c_str(), "-l", "www.example.test",
                                  "-T", "A", "-a", "192.0.2.10", nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            pid_t pid;
            if (posix_spawn(&pid, kCheckDig, &fa, nullptr, const_cast<char**>(args), environ) != 0)
                Fail("check_dig did not start");
            posix_spawn_file_actions_destroy(&fa);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("check_dig did not answer OK");
        }
        pluginCpu += CpuSeconds(RUSAGE_CHILDREN) - c0;
        pluginWall += WallSeconds() - w0;

        c0 = CpuSeconds(RUSAGE_SELF);
        w0 = WallSeconds();
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<uint16_t>(gPort));
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) Fail("no socket for the bare loop");
        char buf[kDnsAnswerSize];
        for (int i = 0; i < kChecks; ++i) {
            if (send(fd, query.data(), query.size(), 0) != static_cast<ssize_t>(query.size())) Fail("send failed");
            if (recv(fd, buf, sizeof buf, 0) <= 0) Fail("receive failed");
        }
        close(fd);
        bareCpu += CpuSeconds(RUSAGE_SELF) - c0;
        bareWall += WallSeconds() - w0;
        checks += kChecks;
        pluginChecks += kPluginChecks;
    }
    const double n = static_cast<double>(checks);
    const double pn = static_cast<double>(pluginChecks);
    state.counters["frame_cpu_us"] = frameCpu / n * 1e6;
    state.counters["frame_wall_us"] = frameWall / n * 1e6;
    state.counters["check_dig_cpu_us"] = pluginCpu / pn * 1e6;
    state.counters["check_dig_wall_us"] = pluginWall / pn * 1e6;
    state.counters["bare_cpu_us"] = bareCpu / n * 1e6;
    state.counters["bare_wall_us"] = bareWall / n * 1e6;
    // The target is at most 1/50 of check_dig's CPU per check: a ratio of 0.02 or less.
    state.counters["cpu_ratio_vs_check_dig"] = (frameCpu / n) / (pluginCpu / pn);
    state.counters["cpu_ratio_vs_bare"] = frameCpu / bareCpu;
    state.counters["wall_ratio_vs_check_dig"] = (frameWall / n) / (pluginWall / pn);
}
BENCHMARK(BM_DnsCheckThroughFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (access(kCheckDig, X_OK) != 0 || !nvtest::NsdServer::Installed()) {
        std::fprintf(stderr, "bench_dns_check: check_dig and nsd are needed (scripts/deps); skipped\n");
        return 0;
    }
    nvtest::NsdServer nsd;
    if (!nsd.Ready()) {
        std::fprintf(stderr, "bench_dns_check: nsd did not start: %s\n", nsd.Log().c_str());
        return 1;
    }
    gPort = nsd.Port();
    gServer = nsd.Pid();
    QCoreApplication app(argc, argv);
    InitMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
