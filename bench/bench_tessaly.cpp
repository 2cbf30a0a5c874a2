// tessaly's speed, each figure beside a baseline measured in the same run:
//  - loading a 1,000,000-line text log of 2,000 tests, and a 1,000,000-line HTML log, in MB/s beside
//    `wc -l` reading the same file (ratio_vs_wc = ours / wc; target 0.1 or more);
//  - the same logs loaded by the program itself, as a user runs it: `tessaly -script:` with the one
//    line "load <log>", less the same program on an empty script (start-up and exit), beside `wc -l`
//    on the file, the fastest of several runs of each (ratio_vs_wc = wc / (load - empty); target 0.1 or
//    more; NV_BENCH_CPU=<n> runs them all on core n),
//    and the program's peak resident memory beside the file's size (rss_vs_file; target 1.5 or less);
//  - a report with a detailed page per test for the text log beside loading that log (ratio_vs_load =
//    report time / load time; target 1 or less);
//  - `tessaly -script:` loading a log of 2,000,000 tests each logged once: its peak resident bytes per
//    test over those of an empty script, beside the file's bytes per test, and the store's own part;
//  - the window (offscreen) over a log of 2,000,000 tests each logged once: its peak resident bytes per
//    test beside the file's bytes per test and beside the per-line cost of a log of as many lines of
//    2,000 tests, the seconds until it is idle with the list filled, and from SIGTERM to its end;
//  - the test list of that log of 2,000,000 tests sorted by each column, both directions, beside the
//    load of the log into the store (ratio_vs_load = slowest sort / load; target: a sort within 1 s);
//  - the date filter of that list in the window (offscreen) switched on, to another day and off, each
//    change rebuilding the list, beside the load of the log into the store (ratio_vs_load = slowest change /
//    load; target: a filter change within 1.5 s);
//  - `tessaly -script:` loading a log of 65,536 tests whose names share one value of the library's unkeyed
//    string hash (std::hash), beside the same program loading as many random names of the same length
//    (ratio_vs_random = colliding / random; target about 1: names chosen to collide cost nothing extra);
//  - one 800x600 chart image (fill, paint, GIF) beside giflib coding the same pixels (ratio_vs_giflib =
//    ours / giflib; target 5 or less);
//  - `tessaly -script:` appending a log of 3,000 records 400 times, one "append" line each after a
//    filter line, beside the same program loading one file of the same 400 copies after the same filter
//    (ratio_vs_load = appends / load; target 3 or less: an append costs what it brings).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gif_lib.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analyzer/analyzer_session.h"
#include "analyzer/analyzer_settings.h"
#include "analyzer/chart_data.h"
#include "analyzer/gif_image.h"
#include "analyzer/log_storage.h"
#include "analyzer/report_generator.h"
#include "analyzer/test_list_model.h"
#include "analyzer/ui/log_form.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "engine/logging/log_html.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_text.h"

namespace {

using nv::tessaly::LogStorage;

constexpr int kLines = 1000000;
constexpr int kTests = 2000;

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        ::setenv("NORVANE_HOME", tmpl.c_str(), 1);
        return tmpl;
    }();
    return dir;
}

void Setup() {
    static bool done = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_tessaly";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        nv::TFormatSettings fs = *nv::FormatSettings();
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.DateSeparator = '/';
        fs.LongTimeFormat = "hh:nn:ss";
        fs.TimeSeparator = ':';
        nv::SetFormatSettings(fs);
        return true;
    }();
    (void)done;
}

// Record i of a monitor with 2,000 tests checked once a minute: about 33 records a second.
nv::TLogRecord Record(int i) {
    static const char* const kStatuses[] = {"Host is alive", "Ok", "No answer", "Ok", "Bad"};
    static const char* const kReplies[] = {"15 ms", "1234 Kb", "", "3 Mb", "Ok"};
    nv::TLogRecord r;
    r.Time = nv::EncodeDate(2026, 3, 1) + (i / 33) / 86400.0;
    const int t = i % kTests;
    r.TestName = "server-" + std::to_string(t);
    r.MethodText = t % 2 ? "Ping" : "HTTP";
    r.StatusName = kStatuses[i % 5];
    r.Reply = kReplies[(i / 7) % 5];
    return r;
}

const std::string& TextLog() {
    static const std::string path = [] {
        Setup();
        std::string bytes;
        bytes.reserve(size_t{kLines} * 80);
        for (int i = 0; i < kLines; ++i) bytes += nv::TextLogRecord(Record(i));
        const std::string p = Folder() + "/big.txt";
        nv::WriteFileAtomic(p, bytes);
        return p;
    }();
    return path;
}

const std::string& HtmlLog() {
    static const std::string path = [] {
        Setup();
        const nv::TLogPalette palette;
        std::string bytes = nv::HtmlLogHeader(palette, false, nv::EncodeDate(2026, 3, 1));
        int lines = 0;
        for (int i = 0; lines < kLines; ++i) {
            const std::string rec = nv::HtmlLogRecord(Record(i), palette);
            if (const size_t end = bytes.rfind("</table>"); end != std::string::npos && end + 12 > bytes.size()) bytes.erase(end);
            bytes += rec;
            for (char c : rec) lines += c == '\n';
        }
        const std::string p = Folder() + "/big.htm";
        nv::WriteFileAtomic(p, bytes);
        return p;
    }();
    return path;
}

double WcSeconds(const std::string& path) {
    return SecondsOf([&] {
        FILE* p = ::popen(("wc -l '" + path + "' >/dev/null").c_str(), "r");
        if (!p || ::pclose(p) != 0) std::abort();
    });
}

void LoadBench(benchmark::State& state, const std::string& path) {
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    WcSeconds(path);  // the file in the page cache for both
    double ours = 0, wc = 0;
    for (auto _ : state) {
        wc += WcSeconds(path);
        LogStorage().Clear();
        ours += SecondsOf([&] { LogStorage().LoadLog(path); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = mb;
    state.counters["tests"] = LogStorage().Count() - 1;
    state.counters["ours_MB_per_s"] = mb * n / ours;
    state.counters["wc_MB_per_s"] = mb * n / wc;
    state.counters["ratio_vs_wc"] = wc / ours;
    LogStorage().Clear();
}

void BM_LoadTextLog(benchmark::State& state) { LoadBench(state, TextLog()); }
BENCHMARK(BM_LoadTextLog)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadHtmlLog(benchmark::State& state) { LoadBench(state, HtmlLog()); }
BENCHMARK(BM_LoadHtmlLog)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifndef NV_TESSALY_PROGRAM
#define NV_TESSALY_PROGRAM ""  // built without the program: the whole-process figures are skipped
#endif

extern "C" char** environ;

// One process as a user starts it, its standard output and error thrown away (with NV_BENCH_CPU=<n>
// pinned to that core, as `taskset -c <n>` would, so that it and its baseline run alike on a quiet
// core); its wall time and peak resident bytes. The process is started by a fresh copy of this program (Launch below): a process
// started straight from here would count this benchmark's own memory, which it shares until it runs
// the program, as its peak.
struct TProcessRun {
    double Seconds = 0;
    double PeakBytes = 0;
};

TProcessRun RunProcess(std::vector<std::string> args, const std::vector<std::string>& env) {
    const std::string report = Folder() + "/launch.txt";
    args.insert(args.begin(), {"/proc/self/exe", "--launch", report});
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            v.rfind("NORVANE_HOME=", 0) == 0)
            continue;
        envText.push_back(v);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    for (auto& v : envText) envp.push_back(v.data());
    envp.push_back(nullptr);
    cpu_set_t mine, one;
    CPU_ZERO(&one);
    const char* cpu = std::getenv("NV_BENCH_CPU");
    const bool pin = cpu && *cpu && ::sched_getaffinity(0, sizeof mine, &mine) == 0;
    if (pin) CPU_SET(std::atoi(cpu), &one);
    pid_t pid = -1;
    // The child takes the one core before it runs anything; the benchmark itself keeps all of its own.
    if (pin) ::sched_setaffinity(0, sizeof one, &one);
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data());
    if (pin) ::sched_setaffinity(0, sizeof mine, &mine);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    TProcessRun r;
    if (std::sscanf(nv::ReadWholeFile(report).c_str(), "%lf %lf", &r.Seconds, &r.PeakBytes) != 2) std::abort();
    return r;
}

// The launcher: "--launch <report file> <program> <args...>" runs the program with standard output
// and error thrown away and writes its wall seconds and peak resident bytes to the report file; the
// exit status is the program's.
int Launch(char** argv) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[3], argv + 3);
        ::_exit(127);
    }
    rusage used{};
    int status = 0;
    if (pid < 0 || ::wait4(pid, &status, 0, &used) != pid) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    nv::WriteFileAtomic(argv[2], std::to_string(seconds) + " " + std::to_string(static_cast<double>(used.ru_maxrss) * 1024) + "\n");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void WholeProcessBench(benchmark::State& state, const std::string& path) {
    if (std::string(NV_TESSALY_PROGRAM).empty()) {
        state.SkipWithError("built without the tessaly program");
        for (auto _ : state) {
        }
        return;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    const std::string empty = Folder() + "/empty.scr", load = Folder() + "/load.scr";
    nv::WriteFileAtomic(empty, "");
    nv::WriteFileAtomic(load, "load " + path + "\n");
    const std::vector<std::string> env = {"NORVANE_HOME=" + Folder()};
    auto tessaly = [&](const std::string& script) { return RunProcess({NV_TESSALY_PROGRAM, "-script:" + script}, env); };
    RunProcess({"wc", "-l", path}, {});  // the file in the page cache for all
    tessaly(load);
    // The fastest of the runs of each: what the work costs when nothing else gets in its way.
    double wc = 1e9, bare = 1e9, loaded = 1e9, peak = 0;
    for (auto _ : state) {
        wc = std::min(wc, RunProcess({"wc", "-l", path}, {}).Seconds);
        bare = std::min(bare, tessaly(empty).Seconds);
        const TProcessRun run = tessaly(load);
        loaded = std::min(loaded, run.Seconds);
        peak = std::max(peak, run.PeakBytes);
    }
    const double mb = bytes / 1e6, net = std::max(loaded - bare, 1e-6);
    state.counters["MB"] = mb;
    state.counters["empty_s"] = bare;
    state.counters["load_s"] = loaded;
    state.counters["wc_s"] = wc;
    state.counters["ours_MB_per_s"] = mb / net;
    state.counters["wc_MB_per_s"] = mb / wc;
    state.counters["ratio_vs_wc"] = wc / net;
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["rss_vs_file"] = peak / bytes;
}

void BM_WholeProcessTextLog(benchmark::State& state) { WholeProcessBench(state, TextLog()); }
BENCHMARK(BM_WholeProcessTextLog)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_WholeProcessHtmlLog(benchmark::State& state) { WholeProcessBench(state, HtmlLog()); }
BENCHMARK(BM_WholeProcessHtmlLog)->Unit(benchmark::kMillisecond)->Iterations(9);

// A log of 2,000,000 records written by the tests' Python script in the monitor's text format: of as
// many tests (each ran once, a monitor's log after one cycle of that many tests), or of 2,000 tests.
const std::string& PythonLog(int tests) {
    static std::map<int, std::string> paths;
    std::string& path = paths[tests];
    if (path.empty()) {
        path = Folder() + "/python-" + std::to_string(tests) + ".txt";
        const std::string cmd = "/usr/bin/python3 '" NV_BENCH_SOURCE_DIR "/../tests/analyzer/many_tests_log.py' '" + path +
                                "' 2000000 " + std::to_string(tests);
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return path;
}

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS"); -1 when gone.
long StatusKb(pid_t pid, const char* field) {
    const std::string text = nv::ReadSystemFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = text.find(std::string(field) + ":");
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(field) + 1);
}

// The processor time of a process in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string text = nv::ReadSystemFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    long utime = 0, stime = 0;
    // Fields after the name: state is the 3rd field; utime and stime the 14th and 15th.
    if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return -1;
    return utime + stime;
}

// tessaly's window (offscreen) with a log: the seconds until it is idle with the log loaded and listed
// (its processor time still for half a second), its peak resident bytes, and the seconds from SIGTERM
// to its end.
struct TWindowRun {
    double LoadSeconds = 0, PeakBytes = 0, StopSeconds = 0;
};

TWindowRun RunWindow(const std::string& log) {
    // A program folder of its own: no log of an earlier run is loaded again.
    static int runs = 0;
    const std::string home = Folder() + "/window-" + std::to_string(++runs);
    std::filesystem::create_directories(home);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("LC_ALL", "C", 1);  // the Python logs' dates
        ::setenv("NORVANE_HOME", home.c_str(), 1);
        if (log.empty())
            ::execl(NV_TESSALY_PROGRAM, "tessaly", static_cast<char*>(nullptr));
        else
            ::execl(NV_TESSALY_PROGRAM, "tessaly", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto t0 = std::chrono::steady_clock::now();
    long last = -1;
    auto still = t0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long ticks = CpuTicks(pid);
        const auto now = std::chrono::steady_clock::now();
        if (ticks != last) {
            last = ticks;
            still = now;
        } else if (now - still >= std::chrono::milliseconds(500)) {
            break;
        }
        if (now - t0 > std::chrono::minutes(10)) break;
    }
    TWindowRun r;
    r.LoadSeconds = std::chrono::duration<double>(still - t0).count();
    r.PeakBytes = static_cast<double>(StatusKb(pid, "VmHWM")) * 1024;
    const auto stop = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.StopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
    return r;
}

// What a test costs the window: the peak resident bytes over those of the empty window, per test, beside
// the bytes per test of the file itself and beside the same cost per line of a log of as many lines of
// 2,000 tests (the baseline: lines of known tests).
void BM_WindowWithTwoMillionTests(benchmark::State& state) {
    if (std::string(NV_TESSALY_PROGRAM).empty()) {
        state.SkipWithError("built without the tessaly program");
        for (auto _ : state) {
        }
        return;
    }
    const std::string& many = PythonLog(2000000);
    const std::string& lines = PythonLog(kTests);
    const double tests = 2000000, fileBytes = static_cast<double>(std::filesystem::file_size(many));
    TWindowRun empty, run, base;
    for (auto _ : state) {
        empty = RunWindow("");
        run = RunWindow(many);
        base = RunWindow(lines);
    }
    const double perTest = (run.PeakBytes - empty.PeakBytes) / tests;
    const double perLine = (base.PeakBytes - empty.PeakBytes) / tests;
    state.counters["tests"] = tests;
    state.counters["load_s"] = run.LoadSeconds;
    state.counters["stop_s"] = run.StopSeconds;
    state.counters["peak_rss_MB"] = run.PeakBytes / 1e6;
    state.counters["empty_rss_MB"] = empty.PeakBytes / 1e6;
    state.counters["bytes_per_test"] = perTest;
    state.counters["file_bytes_per_test"] = fileBytes / tests;
    state.counters["ratio_vs_file"] = perTest / (fileBytes / tests);
    state.counters["bytes_per_line_2000_tests"] = perLine;
    state.counters["ratio_vs_known_test_line"] = perTest / perLine;
}
BENCHMARK(BM_WindowWithTwoMillionTests)->Unit(benchmark::kMillisecond)->Iterations(1);

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The test list of 2,000,000 tests, each logged once (the Python log): a click on each column's
// caption sorts the rows in both directions (the first click ascending, the second descending), each
// sort timed, beside the load of the same log into the store in the same run (ratio_vs_load = the
// slowest sort / the load; target: the slowest sort within a second).
void BM_SortTwoMillionTests(benchmark::State& state) {
    Setup();
    const std::string& log = PythonLog(2000000);
    // The Python log's dates are in the C locale's forms.
    const nv::TFormatSettings saved = *nv::FormatSettings();
    nv::TFormatSettings fs = saved;
    fs.ShortDateFormat = "mm/dd/yy";
    nv::SetFormatSettings(fs);
    double load = 0, slowest = 0, slowestCpu = 0, total = 0;
    int sorts = 0;
    std::map<int, double> byColumn;
    for (auto _ : state) {
        LogStorage().Clear();
        load = SecondsOf([&] { LogStorage().LoadLog(log); });
        nv::tessaly::TTestListModel list;
        list.RefreshTestList(LogStorage());
        if (list.Rows.size() != 2000001) std::abort();
        for (int column : {1, 2, 3, 4, 5, 6, 7, 0}) {
            for (int click = 0; click < 2; ++click) {
                const double cpu0 = ProcessCpuSeconds();
                const double s = SecondsOf([&] { list.SortByColumn(column); });
                slowestCpu = std::max(slowestCpu, ProcessCpuSeconds() - cpu0);
                slowest = std::max(slowest, s);
                byColumn[column] = std::max(byColumn[column], s);
                total += s;
                ++sorts;
            }
        }
    }
    state.counters["tests"] = static_cast<double>(LogStorage().Count() - 1);
    state.counters["load_s"] = load;
    for (const auto& [column, s] : byColumn) state.counters["sort_s_column" + std::to_string(column)] = s;
    state.counters["sort_s_mean"] = total / sorts;
    state.counters["sort_s_slowest"] = slowest;
    // The processor time of the slowest sort, all its threads together: what it costs on a machine that
    // other work keeps busy.
    state.counters["sort_cpu_s_slowest"] = slowestCpu;
    state.counters["ratio_vs_load"] = slowest / load;
    LogStorage().Clear();
    nv::SetFormatSettings(saved);
}
BENCHMARK(BM_SortTwoMillionTests)->Unit(benchmark::kMillisecond)->Iterations(1);

// A filter change over the test list of 2,000,000 tests, each logged once (the Python log), in the
// main window (offscreen) as the filter dialog's OK makes it: the filter switched on for the day of the
// records (every record passes), for another day (none passes) and off again, each change rebuilding the
// list under the status panel and showing the selected test again, timed, beside the load of the same
// log into the store in the same run (ratio_vs_load = the slowest change / the load; target: a filter
// change within 1.5 s).
void BM_FilterTwoMillionTests(benchmark::State& state) {
    Setup();
    const std::string& log = PythonLog(2000000);
    const nv::TFormatSettings saved = *nv::FormatSettings();
    nv::TFormatSettings fs = saved;
    fs.ShortDateFormat = "mm/dd/yy";
    nv::SetFormatSettings(fs);
    double load = 0, slowest = 0, slowestCpu = 0;
    std::map<std::string, double> byChange;
    for (auto _ : state) {
        LogStorage().Clear();
        load = SecondsOf([&] { LogStorage().LoadLog(log); });
        LogStorage().Clear();
        nv::tessaly::TAnalyzerSession session(LogStorage());
        nv::tessaly::TLogForm form(session);
        form.resize(1000, 600);
        form.show();
        form.LoadFile(log, true);
        if (session.TestList.Rows.size() != 2000001) std::abort();
        const struct {
            const char* name;
            bool range;
            nv::TDateTime day;
        } changes[] = {
            {"on", true, nv::EncodeDate(2026, 3, 2)},
            {"other_day", true, nv::EncodeDate(2026, 3, 3)},
            {"off", false, 0},
        };
        for (const auto& c : changes) {
            const double cpu0 = ProcessCpuSeconds();
            const double s = SecondsOf([&] { form.ApplyFilterChoice(c.range, c.day, c.day); });
            if (session.TestList.Rows.size() != 2000001 || nv::tessaly::FilterActive != c.range) std::abort();
            slowestCpu = std::max(slowestCpu, ProcessCpuSeconds() - cpu0);
            slowest = std::max(slowest, s);
            byChange[c.name] = s;
        }
        form.close();
    }
    state.counters["tests"] = static_cast<double>(LogStorage().Count() - 1);
    state.counters["load_s"] = load;
    for (const auto& [name, s] : byChange) state.counters["filter_s_" + name] = s;
    state.counters["filter_s_slowest"] = slowest;
    // The processor time of the slowest change, all its threads together.
    state.counters["filter_cpu_s_slowest"] = slowestCpu;
    state.counters["ratio_vs_load"] = slowest / load;
    LogStorage().Clear();
    nv::SetFormatSettings(saved);
}
BENCHMARK(BM_FilterTwoMillionTests)->Unit(benchmark::kMillisecond)->Iterations(1);

// "--store-load <log> <report file>": loads the log into the store, nothing else, and writes the
// resident bytes the load added (the peak after it less the resident size before it).
int StoreLoad(char** argv) {
    const long before = StatusKb(::getpid(), "VmRSS");
    LogStorage().LoadLog(argv[2]);
    const long peak = StatusKb(::getpid(), "VmHWM");
    nv::WriteFileAtomic(argv[3], std::to_string(static_cast<double>(peak - before) * 1024) + "\n");
    return 0;
}

// What a test costs tessaly in script mode, with the log of 2,000,000 tests each logged once: the peak
// resident bytes of `tessaly -script:` loading it, over those of the same program on an empty script,
// per test (bytes_per_test), beside the file's bytes per test (ratio_vs_file); and the store's part, the
// bytes a process holding nothing but the store adds when it loads the log (store_bytes_per_test).
void BM_ScriptWithTwoMillionTests(benchmark::State& state) {
    if (std::string(NV_TESSALY_PROGRAM).empty()) {
        state.SkipWithError("built without the tessaly program");
        for (auto _ : state) {
        }
        return;
    }
    const std::string& log = PythonLog(2000000);
    const double tests = 2000000, fileBytes = static_cast<double>(std::filesystem::file_size(log));
    const std::string empty = Folder() + "/empty.scr", load = Folder() + "/load-many.scr", report = Folder() + "/store.txt";
    nv::WriteFileAtomic(empty, "");
    nv::WriteFileAtomic(load, "load " + log + "\n");
    // The Python log's dates are in the C locale's forms.
    const std::vector<std::string> env = {"NORVANE_HOME=" + Folder(), "LC_ALL=C"};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    TProcessRun bare, run;
    double store = 0;
    for (auto _ : state) {
        bare = RunProcess({NV_TESSALY_PROGRAM, "-script:" + empty}, env);
        run = RunProcess({NV_TESSALY_PROGRAM, "-script:" + load}, env);
        RunProcess({self, "--store-load", log, report}, env);
        store = std::atof(nv::ReadWholeFile(report).c_str());
    }
    const double perTest = (run.PeakBytes - bare.PeakBytes) / tests;
    state.counters["tests"] = tests;
    state.counters["load_s"] = run.Seconds;
    state.counters["peak_rss_MB"] = run.PeakBytes / 1e6;
    state.counters["empty_rss_MB"] = bare.PeakBytes / 1e6;
    state.counters["bytes_per_test"] = perTest;
    state.counters["store_bytes_per_test"] = store / tests;
    state.counters["file_bytes_per_test"] = fileBytes / tests;
    state.counters["ratio_vs_file"] = perTest / (fileBytes / tests);
}
BENCHMARK(BM_ScriptWithTwoMillionTests)->Unit(benchmark::kMillisecond)->Iterations(1);

// Names of 24 printable bytes that all share one value of std::hash<std::string_view> (the library's
// string hash: 64-bit multiply, shift and xor steps with a fixed seed, each step invertible): each name's
// last eight bytes are solved for from its first sixteen and the value, and a name is kept when they are
// printable. Every name is checked against std::hash itself.
std::vector<std::string> CollidingNames(int count) {
    constexpr uint64_t kMul = 0xc6a4a7935bd1e995ULL, kSeed = 0xc70f6907ULL;
    uint64_t inverse = kMul;  // Newton's steps to the multiplicative inverse modulo 2^64
    for (int i = 0; i < 5; ++i) inverse *= 2 - kMul * inverse;
    const auto shiftMix = [](uint64_t v) { return v ^ (v >> 47); };  // its own inverse
    const uint64_t target = std::hash<std::string_view>{}("server-0000000000000000");
    // The state after the last block, from the value: the two finishing steps undone.
    const uint64_t afterBlocks = shiftMix(shiftMix(target) * inverse);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    std::string name(24, ' ');
    for (uint64_t attempt = 0; names.size() < static_cast<size_t>(count); ++attempt) {
        std::snprintf(name.data(), 17, "srv-%012llx", static_cast<unsigned long long>(attempt));
        uint64_t h = kSeed ^ (24 * kMul);
        for (int block = 0; block < 2; ++block) {
            uint64_t k;
            std::memcpy(&k, name.data() + 8 * block, 8);
            h = (h ^ shiftMix(k * kMul) * kMul) * kMul;
        }
        const uint64_t k = shiftMix((afterBlocks * inverse ^ h) * inverse) * inverse;
        bool printable = true;
        for (int i = 0; i < 8; ++i) {
            const unsigned char c = static_cast<unsigned char>(k >> (8 * i));
            printable = printable && c > ' ' && c < 0x7f;
        }
        if (!printable) continue;
        std::memcpy(name.data() + 16, &k, 8);
        if (std::hash<std::string_view>{}(name) != target) std::abort();  // the solving is wrong
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> RandomNames(int count) {
    std::mt19937_64 random(20260302);
    std::uniform_int_distribution<int> printable('!', '~');
    std::vector<std::string> names(static_cast<size_t>(count), std::string(24, ' '));
    for (std::string& name : names)
        for (char& c : name) c = static_cast<char>(printable(random));
    return names;
}

// A text log as the monitor writes it in the C locale, each of the names logged once.
std::string NamesLog(const std::string& file, const std::vector<std::string>& names) {
    std::string bytes;
    for (size_t i = 0; i < names.size(); ++i) {
        char stamp[32];
        const size_t seconds = i / 33;
        std::snprintf(stamp, sizeof stamp, "03/02/26 %02zu:%02zu:%02zu", 10 + seconds / 3600 % 14, seconds / 60 % 60, seconds % 60);
        bytes += std::string("[") + stamp + "]\t   \t" + names[i] + "\tOk\t15 ms\tPing\r\n";
    }
    const std::string path = Folder() + "/" + file;
    nv::WriteFileAtomic(path, bytes);
    return path;
}

// A log of names chosen to share one hash value loads as fast as random names: the index of the tests
// hashes under a key of the process's own. Both through the program itself, the fastest of the runs.
void BM_ScriptWithCollidingNames(benchmark::State& state) {
    if (std::string(NV_TESSALY_PROGRAM).empty()) {
        state.SkipWithError("built without the tessaly program");
        for (auto _ : state) {
        }
        return;
    }
    constexpr int kNames = 65536;
    const std::string colliding = NamesLog("colliding.txt", CollidingNames(kNames));
    const std::string random = NamesLog("random-names.txt", RandomNames(kNames));
    const std::string loadColliding = Folder() + "/load-colliding.scr", loadRandom = Folder() + "/load-random.scr";
    nv::WriteFileAtomic(loadColliding, "load " + colliding + "\n");
    nv::WriteFileAtomic(loadRandom, "load " + random + "\n");
    const std::vector<std::string> env = {"NORVANE_HOME=" + Folder(), "LC_ALL=C"};
    double ours = 1e9, base = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, RunProcess({NV_TESSALY_PROGRAM, "-script:" + loadColliding}, env).Seconds);
        base = std::min(base, RunProcess({NV_TESSALY_PROGRAM, "-script:" + loadRandom}, env).Seconds);
    }
    state.counters["tests"] = kNames;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(colliding)) / 1e6;
    state.counters["colliding_s"] = ours;
    state.counters["random_s"] = base;
    state.counters["ratio_vs_random"] = ours / base;
}
BENCHMARK(BM_ScriptWithCollidingNames)->Unit(benchmark::kMillisecond)->Iterations(3);

// A user's long history appended log by log: a log of 3,000 records (30 tests checked once a minute
// for 100 minutes, about 180 KB) appended 400 times by a script after a filter line, beside one load
// of a file holding the 400 copies after the same line; both through the program, the fastest of the
// runs of each.
void BM_ScriptAppends(benchmark::State& state) {
    if (std::string(NV_TESSALY_PROGRAM).empty()) {
        state.SkipWithError("built without the tessaly program");
        for (auto _ : state) {
        }
        return;
    }
    constexpr int kAppends = 400, kRecords = 3000, kChecked = 30;
    static const char* const kStatuses[] = {"Ok", "Host is alive", "No answer", "Ok", "Bad"};
    static const char* const kReplies[] = {"15 ms", "1234 Kb", "", "3 Mb", "Ok"};
    std::string day;
    for (int i = 0; i < kRecords; ++i) {
        char stamp[32], name[32];
        std::snprintf(stamp, sizeof stamp, "03/02/26 %02d:%02d:%02d", 10 + i / kChecked / 60, i / kChecked % 60, i % kChecked);
        std::snprintf(name, sizeof name, "%-20s", ("server-" + std::to_string(i % kChecked)).c_str());
        day += std::string("[") + stamp + "]\t   \t" + name + "\t" + kStatuses[i % 5] + "\t" + kReplies[i / 7 % 5] + "\t" +
               (i % 2 ? "Ping" : "HTTP") + "\r\n";
    }
    const std::string log = Folder() + "/day.txt", copies = Folder() + "/copies.txt";
    nv::WriteFileAtomic(log, day);
    std::string all;
    all.reserve(day.size() * kAppends);
    for (int i = 0; i < kAppends; ++i) all += day;
    nv::WriteFileAtomic(copies, all);
    const std::string filter = "filter 01012026 31122026\n";
    std::string appends = filter;
    for (int i = 0; i < kAppends; ++i) appends += "append " + log + "\n";
    const std::string appendScript = Folder() + "/appends.scr", loadScript = Folder() + "/load-copies.scr";
    nv::WriteFileAtomic(appendScript, appends);
    nv::WriteFileAtomic(loadScript, filter + "load " + copies + "\n");
    // The logs' dates are in the C locale's forms.
    const std::vector<std::string> env = {"NORVANE_HOME=" + Folder(), "LC_ALL=C"};
    RunProcess({NV_TESSALY_PROGRAM, "-script:" + loadScript}, env);  // the files in the page cache
    double appended = 1e9, loaded = 1e9;
    for (auto _ : state) {
        appended = std::min(appended, RunProcess({NV_TESSALY_PROGRAM, "-script:" + appendScript}, env).Seconds);
        loaded = std::min(loaded, RunProcess({NV_TESSALY_PROGRAM, "-script:" + loadScript}, env).Seconds);
    }
    state.counters["appends"] = kAppends;
    state.counters["log_KB"] = static_cast<double>(day.size()) / 1e3;
    state.counters["appends_s"] = appended;
    state.counters["load_s"] = loaded;
    state.counters["ratio_vs_load"] = appended / loaded;
}
BENCHMARK(BM_ScriptAppends)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportWithDetailedPages(benchmark::State& state) {
    const std::string& log = TextLog();
    const std::string tmpl = Folder() + "/row.htm";
    nv::WriteFileAtomic(tmpl, "<tr><td>%TestName%</td><td>%AverageReply%</td><td><a href=\"%DetailedLogFile%\">log</a></td></tr>");
    nv::tessaly::TReportProfile profile = nv::tessaly::TReportProfile::NewProfile("Daily");
    profile.TableTemplate = true;
    profile.TableFile = tmpl;
    profile.ParticularFile = true;
    profile.TargetFile = Folder() + "/report/daily.htm";
    double load = 0, report = 0;
    nv::tessaly::TReportProgress progress;
    for (auto _ : state) {
        LogStorage().Clear();
        load += SecondsOf([&] { LogStorage().LoadLog(log); });
        nv::tessaly::TTestListModel list;
        list.RefreshTestList(LogStorage());
        std::string file;
        report += SecondsOf([&] {
            if (!nv::tessaly::CreateReport(profile, {LogStorage(), list.Rows, true, nv::tessaly::AnalyzerSettings(), progress}, file))
                std::abort();
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_s"] = load / n;
    state.counters["report_s"] = report / n;
    state.counters["ratio_vs_load"] = report / load;
    LogStorage().Clear();
    std::filesystem::remove_all(Folder() + "/report");
}
BENCHMARK(BM_ReportWithDetailedPages)->Unit(benchmark::kMillisecond)->Iterations(2);

int WriteNothing(GifFileType*, const GifByteType*, int count) { return count; }

// giflib alone: the indexed pixels and colour table of the same chart coded into a GIF.
void GiflibEncode(const nv::tessaly::TGif& gif) {
    const auto& table = gif.Tables[0];
    std::vector<GifColorType> colors;
    for (const auto& c : table) colors.push_back({c.R, c.G, c.B});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    int err = 0;
    GifFileType* g = EGifOpen(nullptr, WriteNothing, &err);
    EGifPutScreenDesc(g, gif.Width, gif.Height, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, gif.Width, gif.Height, false, nullptr);
    const auto& px = gif.Images[0].Pixels;
    for (int y = 0; y < gif.Height; ++y) EGifPutLine(g, const_cast<GifPixelType*>(px.data() + size_t(y) * gif.Width), gif.Width);
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
}

void BM_ChartImage(benchmark::State& state) {
    Setup();
    LogStorage().Clear();
    // One test of 500 records over a day.
    std::string bytes;
    for (int i = 0; i < 500; ++i) {
        nv::TLogRecord r = Record(i * kTests);
        r.Time = nv::EncodeDate(2026, 3, 1) + i / 500.0;
        bytes += nv::TextLogRecord(r);
    }
    nv::WriteFileAtomic(Folder() + "/one.txt", bytes);
    LogStorage().LoadLog(Folder() + "/one.txt");
    nv::tessaly::TTestListModel list;
    list.RefreshTestList(LogStorage());
    double ours = 0, giflib = 0;
    size_t gifBytes = 0;
    for (auto _ : state) {
        nv::tessaly::TGif gif;
        ours += SecondsOf([&] {
            nv::tessaly::TChartData data;
            nv::tessaly::FillChart(LogStorage(), list.Rows[1], data);
            QImage image(800, 600, QImage::Format_RGB32);
            nv::tessaly::DrawChart(image, data, nv::tessaly::AnalyzerSettings(), true);
            gif.AddBitmap(nv::tessaly::ToRgbImage(image));
            gifBytes = gif.SaveToBytes().size();
        });
        giflib += SecondsOf([&] { GiflibEncode(gif); });
    }
    state.counters["gif_bytes"] = static_cast<double>(gifBytes);
    state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["giflib_ms"] = giflib * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_giflib"] = ours / giflib;
    LogStorage().Clear();
}
BENCHMARK(BM_ChartImage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--launch") return Launch(argv);
    if (argc > 3 && std::string(argv[1]) == "--store-load") return StoreLoad(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
