// CountProcesses on this computer without the cache (a whole read of /proc each call) measured in CPU time
// per count beside monitoring-plugins' check_procs -C counting the same name (CPU of the finished children:
// check_procs and the ps it runs), both in this run. The target is at most 1/20 of check_procs' CPU.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/probes/process_list.h"

extern char** environ;

namespace {

constexpr int kCounts = 50;
const char* const kCheckProcs = "/usr/lib/nagios/plugins/check_procs";

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool RunCheckProcs() {
    std::vector<std::string> args{kCheckProcs, "-C", "bash"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, kCheckProcs, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

void BM_CountProcessesBesideCheckProcs(benchmark::State& state) {
    nv::SetProcessListCache(false);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double c0 = CpuSeconds(RUSAGE_SELF);
        int total = 0;
        for (int i = 0; i < kCounts; ++i) total += nv::CountProcesses("", "bash", "", "");
        benchmark::DoNotOptimize(total);
        ours += CpuSeconds(RUSAGE_SELF) - c0;
        c0 = CpuSeconds(RUSAGE_CHILDREN);
        for (int i = 0; i < kCounts; ++i)
            if (!RunCheckProcs()) {
                state.SkipWithError("check_procs cannot run");
                return;
            }
        theirs += CpuSeconds(RUSAGE_CHILDREN) - c0;
    }
    const double n = static_cast<double>(state.iterations() * kCounts);
    state.counters["our_cpu_ms_per_count"] = ours / n * 1000;
    state.counters["check_procs_cpu_ms_per_count"] = theirs / n * 1000;
    state.counters["cpu_ratio_vs_check_procs"] = ours / theirs;  // target: 0.05 or less
}
BENCHMARK(BM_CountProcessesBesideCheckProcs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
