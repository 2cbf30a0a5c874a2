// One event-log test run that finds one new entry, on journals of 10,000 and 200,000 entries, beside
// journalctl reading the entries after the same cursor from the same file. The run walks back from the
// newest entry to its bookmark, so its time must not grow with the journal: the 200,000 figure is
// printed as a ratio to the 10,000 one, and each beside journalctl's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/model/test_classes.h"
#include "engine/checks/nt_log_test_thread.h"
#include "platform/event_log_reader.h"

namespace {

constexpr int64_t kT0 = 1700000000000000;

// A journal of n entries, written by systemd-journal-remote from export text.
std::map<int, std::string> made;

std::string MakeJournal(int n) {
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    char dir[] = "/tmp/norvane-bench-journal-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    const std::string file = std::string(dir) + "/events.journal";
    const std::string cmd = "/lib/systemd/systemd-journal-remote --output=" + file + " - >/dev/null 2>&1";
    FILE* p = ::popen(cmd.c_str(), "w");
    if (!p) std::abort();
    for (int i = 0; i < n; ++i) {
        std::fprintf(p,
                     "__REALTIME_TIMESTAMP=%lld\n__MONOTONIC_TIMESTAMP=%d\n_BOOT_ID=0123456789abcdef0123456789abcdef\n"
                     "_HOSTNAME=alpha\nSYSLOG_IDENTIFIER=%s\nPRIORITY=%d\nMESSAGE=entry %d of the journal\n\n",
                     static_cast<long long>(kT0 + i * 1000LL), i + 1, i % 7 ? "app" : "cron", i % 8, i);
    }
    if (::pclose(p) != 0) std::abort();
    made[n] = file;
    return file;
}

// The cursor of the entry before the newest: the bookmark a run with one new entry starts from.
nv::EventLogEntry SecondNewest(const std::string& file) {
    auto log = nv::OpenJournalLog("", file);
    log->Newest();
    log->Older();
    return log->Entry();
}

class BenchRun : public nv::TNtLogTestThread {
public:
    using TNtLogTestThread::TNtLogTestThread;
    void Run() { DoLocalTest(); }
};

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::map<int, double> gRunSeconds;

void BM_EventLogRunOneNewEntry(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string file = MakeJournal(n);
    const nv::EventLogEntry mark = SecondNewest(file);
    nv::TNTLogTest test;
    test.Rec.Log = file;
    test.Rec.ReportMode = 1;
    test.Rec.Source = "app";
    const std::string journalctl =
        "journalctl --file " + file + " --after-cursor '" + mark.Cursor + "' -o json --no-pager >/dev/null 2>&1";
    double ours = 0, peer = 0;
    int status = 0;
    for (auto _ : state) {
        test.RunTime.Bookmark = {mark.Cursor, mark.SeqnumId, mark.Sequence, mark.RealtimeUsec,
                                 nv::TNtLogTestThread::EntryTime(mark)};
        BenchRun run(test);
        ours += SecondsOf([&] { run.Run(); });
        status = run.Status;
        state.PauseTiming();
        peer += SecondsOf([&] { benchmark::DoNotOptimize(std::system(journalctl.c_str())); });
        state.ResumeTiming();
    }
    if (status != 8) state.SkipWithError("the run did not report the new entry");
    const double perRun = ours / static_cast<double>(state.iterations());
    gRunSeconds[n] = perRun;
    state.counters["ratio_vs_journalctl"] = ours > 0 ? peer / ours : 0;  // above 1: faster than journalctl
    if (gRunSeconds.count(10000) && n != 10000)
        state.counters["ratio_vs_10000_entries"] = perRun / gRunSeconds[10000];  // at most 2 expected
}
BENCHMARK(BM_EventLogRunOneNewEntry)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [n, file] : made) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
    }
    return 0;
}
