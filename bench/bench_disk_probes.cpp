// The text-log scan over a 200 MB log beside grep -F -c on the same warm file, and the folder size over
// 100,000 files beside find -printf on the same tree; each prints its rate as a ratio to the tool's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/probes/folder_walk.h"
#include "engine/probes/text_log_search.h"

namespace {

// Times TextLogSearch and FolderSize against grep and find run through the shell. The log and the
// file tree are built on first use inside one temporary folder, before the timed loops, and kept
// for the rest of the run. Each benchmark first runs its tool once untimed, then alternates the
// two sides and adds up their seconds separately. main removes the folder after the last
// benchmark.
constexpr size_t kLogSize = 200u << 20;
constexpr int kFiles = 100000;

std::string TempFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, not a
    // literal.
    std::string path = "/tmp/norvane-bench-disk-XXXXXX";
    if (!::mkdtemp(path.data())) std::abort();
    return path;
}

const std::string& Folder() {
    static const std::string folder = TempFolder();
    return folder;
}

// Log lines of random words; one line in 5000 holds the searched text.
const std::string& LogFile() {
    // Written once and shared by both text-log benchmarks; the stream closes when the lambda
    // returns, so all lines are flushed before a scan opens the file.
    static const std::string name = [] {
        const std::string path = Folder() + "/app.log";
        std::ofstream out(path, std::ios::binary);
        std::mt19937 rng(5);
        const char* words[] = {"GET", "/index.html", "200", "user", "session", "timeout", "db", "query", "ok"};
        std::string line;
        size_t written = 0;
        for (int n = 0; written < kLogSize; ++n) {
            line = "2026-12-13 12:00:00 [" + std::to_string(n) + "]";
            for (int w = 0; w < 12; ++w) line += std::string(" ") + words[rng() % 9];
            if (n % 5000 == 0) line += " disk failure";
            line += "\n";
            out << line;
            written += line.size();
        }
        return path;
    }();
    return name;
}

const std::string& Tree() {
    static const std::string root = [] {
        const std::string r = Folder() + "/tree";
        for (int d = 0; d < 100; ++d) {
            const std::string dir = r + "/d" + std::to_string(d) + "/sub";
            std::filesystem::create_directories(dir);
            // 100 folders of 1000 files make up kFiles. Sizes cycle through 0 to 96 bytes: file 96
            // has 96 bytes, file 97 is empty. Each temporary stream closes at the end of its
            // statement, so descriptors do not pile up.
            for (int f = 0; f < kFiles / 100; ++f)
                std::ofstream(dir + "/" + std::to_string(f) + ".dat") << std::string(static_cast<size_t>(f % 97), 'x');
        }
        return r;
    }();
    return root;
}

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Quiet(const std::string& cmd) { return cmd + " > /dev/null 2>&1"; }

void BM_TextLogSearch(benchmark::State& state) {
    const std::string& log = LogFile();
    const std::string grep = Quiet("grep -F -c 'disk failure' '" + log + "'");
    (void)std::system(grep.c_str());  // warm the page cache
    double ours = 0, tool = 0;
    for (auto _ : state) {
        // Made anew each round, so nothing a scan leaves in it can shorten the next one.
        nv::TTextLogScanState s;
        s.Position = 0;
        s.SavedStamp = 1;  // not the first call: the whole log is read
        nv::TTextLogMatch m;
        int64_t r = 0;
        ours += SecondsOf([&] { r = nv::TextLogSearch(log, "disk failure", s, false, true, true, false, m); });
        benchmark::DoNotOptimize(r);
        // Keeps the tool out of the reported time and byte rate; its seconds come from SecondsOf's
        // own clock and include starting the shell and the process.
        state.PauseTiming();
        tool += SecondsOf([&] { (void)std::system(grep.c_str()); });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLogSize));
    state.counters["rate_vs_grep"] = ours > 0 ? tool / ours : 0;  // 1: as fast as grep -F -c
}
BENCHMARK(BM_TextLogSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextLogSearchNoCase(benchmark::State& state) {
    const std::string& log = LogFile();
    // The log holds the text in lower case only, so the upper-case pattern matches only when case
    // is ignored: -i for grep, the sixth argument false for TextLogSearch.
    const std::string grep = Quiet("grep -F -i -c 'DISK FAILURE' '" + log + "'");
    (void)std::system(grep.c_str());
    double ours = 0, tool = 0;
    for (auto _ : state) {
        nv::TTextLogScanState s;
        s.SavedStamp = 1;
        nv::TTextLogMatch m;
        int64_t r = 0;
        ours += SecondsOf([&] { r = nv::TextLogSearch(log, "DISK FAILURE", s, false, true, false, false, m); });
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        tool += SecondsOf([&] { (void)std::system(grep.c_str()); });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLogSize));
    state.counters["rate_vs_grep_i"] = ours > 0 ? tool / ours : 0;
}
BENCHMARK(BM_TextLogSearchNoCase)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FolderSize(benchmark::State& state) {
    const std::string& root = Tree();
    // The %s makes find look up each entry's size; the doubled backslash leaves \n for find itself
    // to interpret.
    const std::string find = Quiet("find '" + root + "' -printf '%s\\n'");
    (void)std::system(find.c_str());  // warm the inode cache
    double ours = 0, tool = 0;
    for (auto _ : state) {
        int64_t size = 0;
        ours += SecondsOf([&] { size = nv::FolderSize(root, true); });
        benchmark::DoNotOptimize(size);
        state.PauseTiming();
        tool += SecondsOf([&] { (void)std::system(find.c_str()); });
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
    // The inverse of the text-log ratio, so lower is better here: 0.1 s against find's 0.2 s gives
    // 0.5, where rate_vs_grep would give 2.
    state.counters["time_vs_find"] = tool > 0 ? ours / tool : 0;  // 1: as fast as find -printf
}
BENCHMARK(BM_FolderSize)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // With the error code a failed removal neither throws nor changes the exit status. If a filter
    // ran no benchmark, Folder() creates the folder here just before it is removed.
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
