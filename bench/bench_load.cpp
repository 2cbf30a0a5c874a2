// The whole program under load: "norvan /service" on a temporary program folder with N TCP tests of a
// one-second interval against a loopback listener of this benchmark, MaxThreads as given, for a fixed
// time. Measured from outside, as a user would: checks per second (records in the common log), the
// program's CPU per check (from /proc) beside monitoring-plugins' check_tcp on the same listener in the
// same run (as a ratio), the most threads seen, the peak resident memory, and per test the largest gap
// between two of its runs (window edges included, so a test never run counts the whole window).
// In the same run, two yardsticks on the same listener: bench/load_asyncio.py, a plain asyncio loop doing
// the same N checks a second (as many open at once as MaxThreads) with one log line per result, and the
// floor, a C loop on the monitor's schedule (each second as many checks as one tick starts, all open at
// once: non-blocking connect, poll, close), both in CPU per check. The floor paced as the monitor is
// pays the same cost of waking from idle at a low rate, so the ratio to it shows a change that makes the
// low-rate path dearer rather than the load of the machine.
// Targets: gap at most Interval + ceil(N / MaxThreads) + 2 s; CPU per check at most 1/100 of
// check_tcp's, at most 90 us at MaxThreads 32 and 70 us at MaxThreads 1000 (on a quiet machine about 1.9
// and 2.7 times the floor); N 5000 with MaxThreads 1000 within 64 MiB and MaxThreads + 64 threads.
// Beside the load points, the idle monitor: an empty list and 5,000 disabled tests, its CPU a second
// (target 0.5 ms or less), so that a change that costs every tick shows in the same run.
// The measured window is twice the gap target plus a little (at least 20 s), so that a test left waiting
// longer than the target shows: at 5,000 tests with MaxThreads 32 that is 320 s. NV_LOAD_MAX_SECONDS
// caps it for a quicker look.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"

extern char** environ;

#ifndef NV_NORVAN_PROGRAM
#define NV_NORVAN_PROGRAM ""  // built without the program: the benchmark says so and skips
#endif
#ifndef NV_BENCH_SOURCE_DIR
#define NV_BENCH_SOURCE_DIR "bench"
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kCheckTcp = "/usr/lib/nagios/plugins/check_tcp";
constexpr int kPluginChecks = 400;

// A loopback listener that accepts and closes, in a thread of its own.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 4096) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) ::close(c);
            }
        });
    }
    ~Listener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// utime + stime of a process in seconds: from its CPU clock (nanoseconds), else from /proc (clock ticks,
// too coarse for a few hundred checks).
double ProcessCpuSeconds(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &t) == 0)
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream in(stat.substr(paren + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && in >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in its own unit (kB for memory), 0 when missing.
long StatusField(pid_t pid, const std::string& name) {
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

int SecondsOfDayNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

double Seconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per check of check_tcp against the listener: kPluginChecks runs, eight at a time.
double PluginCpuPerCheck() {
    const std::string list = (std::filesystem::temp_directory_path() / "norvane-bench-load-xargs").string() +
                             std::to_string(::getpid());
    {
        std::ofstream out(list);
        for (int i = 0; i < kPluginChecks; ++i) out << i << "\n";
    }
    const std::string port = std::to_string(TheListener().Port());
    std::vector<std::string> args = {"xargs", "-a", list, "-P8", "-I{}", kCheckTcp, "-H", "127.0.0.1", "-p", port};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "xargs", &fa, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    ::waitpid(pid, nullptr, 0);
    ::getrusage(RUSAGE_CHILDREN, &after);
    std::filesystem::remove(list);
    return (Seconds(after) - Seconds(before)) / kPluginChecks;
}

// CPU seconds per check of the asyncio script: n tests of a one-second interval for the seconds given,
// results counted as lines of its log.
double AsyncioCpuPerCheck(int n, int limit, int seconds) {
    const std::string log = (std::filesystem::temp_directory_path() / "norvane-bench-load-asyncio").string() +
                            std::to_string(::getpid());
    std::vector<std::string> args = {"python3", std::string(NV_BENCH_SOURCE_DIR) + "/load_asyncio.py",
                                     "127.0.0.1", std::to_string(TheListener().Port()), std::to_string(n),
                                     std::to_string(limit), std::to_string(seconds), log};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    rusage used{};
    int status = 0;
    ::wait4(pid, &status, 0, &used);
    const std::string text = ReadFile(log);
    std::filesystem::remove(log);
    const long lines = long(std::count(text.begin(), text.end(), '\n'));
    return lines ? Seconds(used) / double(lines) : 0;
}

// CPU seconds per check of the floor: for the seconds given, at the start of each second as many checks
// as a tick of the monitor starts (N, at most MaxThreads), all open at once on the listener: a
// non-blocking connect each, poll until every one has connected, close each as it does.
double PacedConnectFloorCpuPerCheck(int n, int maxThreads, int seconds) {
    const int perSecond = std::max(1, std::min(n, maxThreads));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(TheListener().Port()));
    double cpu = 0;
    long checks = 0;
    std::thread([&] {
        std::vector<pollfd> open;
        open.reserve(size_t(perSecond));
        timespec t0{}, t1{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        auto next = Clock::now();
        for (int s = 0; s < seconds; ++s) {
            std::this_thread::sleep_until(next);
            next += 1s;
            open.clear();
            for (int i = 0; i < perSecond; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (fd < 0) continue;
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno != EINPROGRESS) {
                    ::close(fd);
                    ++checks;
                    continue;
                }
                open.push_back(pollfd{fd, POLLOUT, 0});
            }
            while (!open.empty()) {
                if (::poll(open.data(), nfds_t(open.size()), 5000) <= 0) break;
                for (size_t i = 0; i < open.size();) {
                    if (open[i].revents == 0) {
                        ++i;
                        continue;
                    }
                    int error = 0;
                    socklen_t len = sizeof error;
                    ::getsockopt(open[i].fd, SOL_SOCKET, SO_ERROR, &error, &len);
                    ::close(open[i].fd);
                    ++checks;
                    open[i] = open.back();
                    open.pop_back();
                }
            }
            for (const pollfd& p : open) ::close(p.fd);
        }
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        cpu = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    }).join();
    return checks ? cpu / double(checks) : 0;
}

struct RunFigures {
    double ChecksPerSecond = 0;
    double CpuPerCheck = 0;  // seconds
    double PluginCpuPerCheck = 0;
    double AsyncioCpuPerCheck = 0;
    double FloorCpuPerCheck = 0;
    long Threads = 0;
    double PeakRssMiB = 0;
    int LargestGap = 0;  // seconds
    int NeverChecked = 0;
    int Window = 0;
};

// A temporary program folder with a list of n TCP tests of a one-second interval on the listener
// (disabled ones when asked), the common log recording every result, and "norvan /service" started on
// it with monitoring on at load; returns once the system log says monitoring started.
pid_t StartService(const std::string& home, int n, int maxThreads, bool disabled) {
    std::filesystem::create_directories(home + "/Logs");
    ::setenv("NORVANE_HOME", home.c_str(), 1);
    ::setenv("NORVANE_REGISTRY", (home + "/registry.ini").c_str(), 1);

    const std::string list = home + "/load.nvl";
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (int i = 0; i < n; ++i) {
            auto t = std::make_unique<nv::TTCPTest>();
            char title[16];
            std::snprintf(title, sizeof title, "t%05d", i);
            t->Title = title;
            t->Rec.Host = "127.0.0.1";
            t->Rec.Port = uint16_t(TheListener().Port());
            t->Rec.Timeout = 5000;
            t->Interval = 1.0 / 86400;
            t->UseCommonLog = true;
            t->CommLogMode = 2;  // a record for every result: the records count the checks
            t->Disabled = disabled;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home + "/norvan.ini");
        ini.WriteInteger("Environ", "FileLoadMode", 1);
        ini.WriteString("Environ", "LoadFileName", list);
        ini.WriteInteger("Environ", "StartStopMode", 0);
        ini.WriteInteger("Norvan", "MaxThreads", maxThreads);
        ini.WriteInteger("Logging", "SysLogSameFile", 0);
        ini.WriteString("Logging", "SysLogFileName", "system.txt");
        ini.WriteInteger("Service", "SaveMode", 0);
        ini.UpdateFile();
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (home + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    char* argv[] = {const_cast<char*>(NV_NORVAN_PROGRAM), const_cast<char*>("/service"), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, NV_NORVAN_PROGRAM, &fa, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);

    for (auto end = Clock::now() + 60s; Clock::now() < end;) {
        if (ReadFile(home + "/Logs/system.txt").find("\tSys\tMonitor started") != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    return pid;
}

void StopService(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (auto end = Clock::now() + 60s; Clock::now() < end && ::waitpid(pid, nullptr, WNOHANG) != pid;)
        std::this_thread::sleep_for(50ms);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, WNOHANG);
}

std::string NewHome() {
    std::string home = (std::filesystem::temp_directory_path() / "norvane-bench-load-XXXXXX").string();
    if (!::mkdtemp(home.data())) std::abort();
    return home;
}

RunFigures Run(int n, int maxThreads, int window) {
    RunFigures f;
    f.Window = window;
    const std::string home = NewHome();
    const pid_t pid = StartService(home, n, maxThreads, false);
    std::this_thread::sleep_for(10s);  // the first ticks and the threads they make

    // The window begins on a whole second, so that the log's second stamps fall on either side of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                     std::chrono::system_clock::now().time_since_epoch())
                                                                         .count() % 1000));
    const int from = SecondsOfDayNow();
    const double cpu0 = ProcessCpuSeconds(pid);
    // check_tcp runs beside the monitor, on the same listener, while the window runs.
    std::thread plugin([&] { f.PluginCpuPerCheck = PluginCpuPerCheck(); });
    for (auto end = Clock::now() + std::chrono::seconds(window); Clock::now() < end;) {
        f.Threads = std::max(f.Threads, StatusField(pid, "Threads"));
        std::this_thread::sleep_for(200ms);
    }
    const double cpu1 = ProcessCpuSeconds(pid);
    const int to = from + window;
    plugin.join();
    f.PeakRssMiB = double(StatusField(pid, "VmHWM")) / 1024.0;
    StopService(pid);

    // Test records: "[date time]" TAB three blanks TAB name TAB ...; the window counts by their seconds.
    std::map<std::string, std::vector<int>> runs;
    long checks = 0;
    {
        std::istringstream in(ReadFile(home + "/Logs/nvmonitor.txt"));
        static const std::regex record(R"(^\[[^\]]* (\d+):(\d+):(\d+)\]\t   \t(\S+)\s*\t)");
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, m, record)) continue;
            int at = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
            if (at < from - 43200) at += 86400;  // past midnight
            if (at < from || at >= to) continue;
            ++checks;
            runs[m[4]].push_back(at);
        }
    }
    f.ChecksPerSecond = double(checks) / window;
    f.CpuPerCheck = checks ? (cpu1 - cpu0) / double(checks) : 0;
    for (int i = 0; i < n; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "t%05d", i);
        const auto it = runs.find(title);
        if (it == runs.end()) {
            ++f.NeverChecked;
            f.LargestGap = std::max(f.LargestGap, window);
            continue;
        }
        int last = from;
        for (int at : it->second) {
            f.LargestGap = std::max(f.LargestGap, at - last);
            last = at;
        }
        f.LargestGap = std::max(f.LargestGap, to - last);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    // The yardsticks after the monitor has gone, each on its own: the floor, then the script.
    f.FloorCpuPerCheck = PacedConnectFloorCpuPerCheck(n, maxThreads, std::min(window, 20));
    f.AsyncioCpuPerCheck = AsyncioCpuPerCheck(n, maxThreads, std::min(window, 30));
    return f;
}

// Time on a CPU of every thread of a process, from the scheduler (/proc/<pid>/task/*/schedstat), and
// the threads' context switches (each one a wake-up or a preemption).
struct TSchedFigures {
    double Seconds = 0;
    long Switches = 0;
};
TSchedFigures ProcessSched(pid_t pid) {
    TSchedFigures f;
    std::error_code ec;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(task, ec)) {
        std::istringstream in(ReadFile(t.path().string() + "/schedstat"));
        double ns = 0;
        if (in >> ns) f.Seconds += ns / 1e9;
        std::istringstream status(ReadFile(t.path().string() + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                f.Switches += std::atol(line.c_str() + line.find(':') + 1);
    }
    return f;
}

// The monitor with nothing to check: an empty list, or N tests all disabled, monitoring on. Its cost a
// second (CPU clock of the whole process and the scheduler's time of all its threads) and its threads'
// context switches a second, over a window after a warm-up (NV_IDLE_SECONDS, 30 s unless set).
void BM_IdleProgram(benchmark::State& state) {
    if (::access(NV_NORVAN_PROGRAM, X_OK) != 0) {
        state.SkipWithError("the norvan program was not built");
        return;
    }
    const int n = int(state.range(0));
    const char* secs = std::getenv("NV_IDLE_SECONDS");
    const int window = secs ? std::max(5, std::atoi(secs)) : 30;
    double cpu = 0, sched = 0, switches = 0;
    for (auto _ : state) {
        const std::string home = NewHome();
        const pid_t pid = StartService(home, n, 32, true);
        std::this_thread::sleep_for(10s);
        const double cpu0 = ProcessCpuSeconds(pid);
        const TSchedFigures s0 = ProcessSched(pid);
        std::this_thread::sleep_for(std::chrono::seconds(window));
        const double cpu1 = ProcessCpuSeconds(pid);
        const TSchedFigures s1 = ProcessSched(pid);
        StopService(pid);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        cpu = (cpu1 - cpu0) / window;
        sched = (s1.Seconds - s0.Seconds) / window;
        switches = double(s1.Switches - s0.Switches) / window;
    }
    state.counters["window_s"] = window;
    // Target: 0.5 ms a second or less, with the one-second tick kept.
    state.counters["idle_cpu_ms_per_s"] = cpu * 1e3;
    state.counters["idle_sched_ms_per_s"] = sched * 1e3;
    state.counters["switches_per_s"] = switches;
}
BENCHMARK(BM_IdleProgram)->ArgNames({"disabled_tests"})->Arg(0)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WholeProgramLoad(benchmark::State& state) {
    if (::access(NV_NORVAN_PROGRAM, X_OK) != 0) {
        state.SkipWithError("the norvan program was not built");
        return;
    }
    if (::access(kCheckTcp, X_OK) != 0) {
        state.SkipWithError("check_tcp (monitoring-plugins) is not installed");
        return;
    }
    const int n = int(state.range(0));
    const int maxThreads = int(state.range(1));
    const int perTick = (n + maxThreads - 1) / maxThreads;
    const char* cap = std::getenv("NV_LOAD_MAX_SECONDS");
    int window = std::max(20, 2 * (perTick + 3));
    if (cap) window = std::min(window, std::max(10, std::atoi(cap)));
    RunFigures f;
    for (auto _ : state) f = Run(n, maxThreads, window);
    state.counters["window_s"] = f.Window;
    state.counters["checks_per_s"] = f.ChecksPerSecond;
    state.counters["cpu_us_per_check"] = f.CpuPerCheck * 1e6;
    state.counters["check_tcp_cpu_us"] = f.PluginCpuPerCheck * 1e6;
    // Target: 0.01 or less.
    state.counters["cpu_ratio_vs_check_tcp"] = f.PluginCpuPerCheck > 0 ? f.CpuPerCheck / f.PluginCpuPerCheck : 0;
    state.counters["asyncio_cpu_us"] = f.AsyncioCpuPerCheck * 1e6;
    state.counters["connect_floor_cpu_us"] = f.FloorCpuPerCheck * 1e6;
    // Targets: about 1.9 at MaxThreads 32, 2.7 at MaxThreads 1000 (a path made dearer shows here first).
    state.counters["cpu_ratio_vs_floor"] = f.FloorCpuPerCheck > 0 ? f.CpuPerCheck / f.FloorCpuPerCheck : 0;
    state.counters["cpu_ratio_vs_asyncio"] = f.AsyncioCpuPerCheck > 0 ? f.CpuPerCheck / f.AsyncioCpuPerCheck : 0;
    state.counters["threads"] = double(f.Threads);
    state.counters["thread_target"] = maxThreads + 64;
    state.counters["peak_rss_MiB"] = f.PeakRssMiB;
    state.counters["largest_gap_s"] = f.LargestGap;
    state.counters["gap_target_s"] = 1 + perTick + 2;
    state.counters["never_checked"] = f.NeverChecked;
}
BENCHMARK(BM_WholeProgramLoad)
    ->ArgNames({"tests", "max_threads"})
    ->Args({1000, 1000})
    ->Args({1000, 32})
    ->Args({5000, 32})
    ->Args({5000, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
