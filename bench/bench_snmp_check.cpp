// One SNMP test end to end through the test-thread frame (the monitor starts it: clone, worker thread,
// an SNMPv1 GET of snmpd's sysUpTime on loopback, the verdict handed back to the main thread, a line in the
// common log), measured in CPU and wall time per check beside the same GET done by monitoring-plugins'
// check_snmp (CPU of the finished children: check_snmp and the snmpget it runs) and beside a bare loop of
// SnmpMgrGet calls without the frame, all in this run. snmpd runs in a child of its own, uncounted.
#include <fcntl.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/one_test_rig.h"
#include "bench/quiet_host.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/cycle/alert_sink.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/synchronize.h"
#include "engine/logging/logging_sink.h"
#include "engine/probes/snmp_mgr.h"

extern char** environ;

using namespace nv;

namespace {

constexpr int kChecks = 100;
const char* const kCheckSnmp = "/usr/lib/nagios/plugins/check_snmp";
const char* const kSnmpd = "/usr/sbin/snmpd";
const char* const kOid = "1.3.6.1.2.1.1.3.0";  // sysUpTime: answered by snmpd itself

int gPort = 0;
std::string gAgent;
std::filesystem::path gDir;
pid_t gSnmpd = -1;

int FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

bool StartSnmpd() {
    char tmpl[] = "/tmp/nv_bench_snmpd_XXXXXX";
    gDir = mkdtemp(tmpl);
    std::filesystem::create_directories(gDir / "persist");
    std::ofstream(gDir / "snmpd.conf") << "rocommunity public 127.0.0.1\n[snmp] persistentDir " << (gDir / "persist").string()
                                       << "\n";
    gPort = FreeUdpPort();
    gAgent = "127.0.0.1:" + std::to_string(gPort);
    const std::string conf = (gDir / "snmpd.conf").string();
    const std::string mibs = (gDir / "nomibs").string();
    const std::string address = "udp:" + gAgent;
    std::vector<std::string> args{kSnmpd, "-f", "-Lf", "/dev/null", "-C", "-c", conf, "-M", mibs, "-m", "", address};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawn(&gSnmpd, kSnmpd, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return false;
    // Ready when it answers.
    for (int i = 0; i < 100; ++i) {
        TSnmpVarBind bind;
        if (SnmpMgrGet(gAgent, "public", 200, 0, kOid, bind) == 0) return true;
    }
    return false;
}

using OneTestList = nvbench::OneTestList<TSNMPTest>;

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
        char tmpl[] = "/tmp/nv_bench_snmp_XXXXXX";
        dir = mkdtemp(tmpl);
        TSettings s = *Settings();
        s.Norvan.LogNameMethod = 0;
        s.Norvan.LogFileName = (dir / "common.txt").string();
        PublishSettings(s);
        list.Test = std::make_unique<TSNMPTest>();
        TSNMPTest& t = *list.Test;
        t.TestId = 1;
        t.AgentId = -1;
        t.Title = "loopback agent";
        t.UseCommonLog = true;
        t.CommLogMode = 2;  // every result
        t.Rec.Agent = gAgent;
        t.Rec.Community = "public";
        t.Rec.Timeout = 5000;
        t.Rec.Retries = 1;
        t.Rec.OID = kOid;
        t.Rec.Condition = 1;  // MoreThan
        t.Rec.Value = "1000000000";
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
        if (list.Test->Status != 7) std::abort();
    }
    void WaitForWorkers() {
        while (monitor->Workers().Running() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
};

void BM_SnmpTestThroughFrame(benchmark::State& state) {
    Rig rig;
    double frameCpu = 0, frameWall = 0, pluginCpu = 0, pluginWall = 0, bareCpu = 0, bareWall = 0;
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
            char* argv[] = {const_cast<char*>(kCheckSnmp), const_cast<char*>("-H"), const_cast<char*>("127.0.0.1"),
                            const_cast<char*>("-p"), const_cast<char*>(port.c_str()), const_cast<char*>("-P"),
                            const_cast<char*>("1"), const_cast<char*>("-C"), const_cast<char*>("public"),
                            const_cast<char*>("-o"), const_cast<char*>(kOid), const_cast<char*>("-c"),
                            const_cast<char*>("~:1000000000"), nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            pid_t pid;
            if (posix_spawn(&pid, kCheckSnmp, &fa, nullptr, argv, environ) != 0) std::abort();
            posix_spawn_file_actions_destroy(&fa);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
        }
        pluginCpu += CpuSeconds(RUSAGE_CHILDREN) - c0;
        pluginWall += WallSeconds() - w0;

        c0 = CpuSeconds(RUSAGE_SELF);
        w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) {
            TSnmpVarBind bind;
            if (SnmpMgrGet(gAgent, "public", 5000, 1, kOid, bind) != 0) std::abort();
        }
        bareCpu += CpuSeconds(RUSAGE_SELF) - c0;
        bareWall += WallSeconds() - w0;
        checks += kChecks;
    }
    const double n = static_cast<double>(checks);
    state.counters["frame_cpu_us"] = frameCpu / n * 1e6;
    state.counters["frame_wall_us"] = frameWall / n * 1e6;
    state.counters["check_snmp_cpu_us"] = pluginCpu / n * 1e6;
    state.counters["check_snmp_wall_us"] = pluginWall / n * 1e6;
    state.counters["bare_get_cpu_us"] = bareCpu / n * 1e6;
    state.counters["bare_get_wall_us"] = bareWall / n * 1e6;
    // The target is at most 1/50 of check_snmp's CPU per check: a ratio of 0.02 or less.
    state.counters["cpu_ratio_vs_check_snmp"] = frameCpu / pluginCpu;
    state.counters["cpu_ratio_vs_bare_get"] = frameCpu / bareCpu;
    state.counters["wall_ratio_vs_check_snmp"] = frameWall / pluginWall;
}
BENCHMARK(BM_SnmpTestThroughFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (access(kCheckSnmp, X_OK) != 0 || access(kSnmpd, X_OK) != 0) {
        std::fprintf(stderr, "bench_snmp_check: check_snmp or snmpd is not installed (scripts/deps); skipped\n");
        return 0;
    }
    if (!LoadSnmpMgr() || !StartSnmpd()) {
        std::fprintf(stderr, "bench_snmp_check: snmpd did not answer on loopback\n");
        if (gSnmpd > 0) kill(gSnmpd, SIGKILL);
        return 1;
    }
    QCoreApplication app(argc, argv);
    InitMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(gSnmpd, SIGTERM);
    waitpid(gSnmpd, nullptr, 0);
    std::filesystem::remove_all(gDir);
    return 0;
}
