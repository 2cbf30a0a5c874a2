// Loading and saving a test list of 100,000 tests of mixed methods in 500 folders, each against
// reading or writing the same bytes raw in the same run (the raw write syncs and renames like the
// list's own save, so both pay the same for durability), and the resident memory per loaded test.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/model/test_classes.h"
#include "core/files/test_list_file.h"

namespace {

constexpr int kTests = 100000;
constexpr int kFolders = 500;

// Runs fn exactly once and returns the elapsed seconds. The steady clock never steps backwards, so
// a change of the system time during the run cannot distort a result.
double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A fresh program folder for the run, removed at exit.
struct TBenchFolder {
    std::string path;
    TBenchFolder() {
        path = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside path's own buffer, so from here on path
        // holds the real folder name.
        if (!::mkdtemp(path.data())) std::abort();
        ::setenv("NORVANE_HOME", path.c_str(), 1);
    }
    ~TBenchFolder() {
        // With an error_code, remove_all reports failure without throwing a filesystem error,
        // which must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The static is built on the first call and destroyed at exit, so the benchmarks that call this
// share one folder and must use distinct file names or overwrite each other's.
const std::string& Folder() {
    static const TBenchFolder dir;
    return dir.path;
}

// Everything is derived from the loop index, with no random input, so each call builds the same
// content and runs stay comparable.
void Fill(nv::TFoldersList& folders, nv::TTestList& tests) {
    nv::NewTestList(folders, tests);
    for (int i = 1; i < kFolders; ++i) {
        nv::TFolderRec f{};
        f.Name = "Folder " + std::to_string(i);
        // Folders 1 to 19 get parent 0; later ones get a parent id from 1 to 19, for example 20
        // gives 1 + 1 = 2 and 38 gives 1 + 0 = 1.
        f.ParentId = i < 20 ? 0 : 1 + i % 19;
        f.InheritColumns = f.InheritColors = f.InheritReports = true;
        folders.AddCopy(f, false);
    }
    for (int i = 0; i < kTests; ++i) {
        auto t = nv::CreateTestByMethod(i % nv::kTestMethodsCount);
        t->Title = "Test number " + std::to_string(i);
        t->Comment = i % 4 == 0 ? "checked by the night shift\r\nsecond line" : "";
        t->FolderId = i % kFolders;
        t->Interval = 1.0 / 1440;
        // Cycles through 1 to 8: test 0 gets 1, test 7 gets 8, test 8 gets 1 again.
        t->Status = static_cast<uint8_t>(1 + i % 8);
        t->Reply = std::to_string(i % 500) + " ms";
        t->LastReply = t->Reply;
        t->TestsCount = i;
        t->HistoryCount = static_cast<uint8_t>(i % 4);
        // Only the first HistoryCount entries are filled, so every fourth test has no history and
        // the others have one to three.
        for (int h = 0; h < t->HistoryCount; ++h) t->History[h].Reply = "12 ms";
        nv::TRecordView p = t->Params();
        // The first parameter differs by method, so the host name is written only where that field
        // is a string.
        if (p.Field(0).Kind == nv::TFieldKind::String) p.SetText(0, "host-" + std::to_string(i) + ".example");
        // The move gives up t, so every field has to be set before this.
        tests.AddTest(std::move(t), false);
    }
}

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. If the file can't be read, the result is 0.
long ResidentBytes() {
    long size = 0, resident = 0;
    std::ifstream f("/proc/self/statm");
    f >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Returns an empty string when the file can't be opened; a short read trims the result to the
// bytes actually received.
std::string ReadRaw(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::fseek(f, 0, SEEK_END);
    out.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fclose(f);
    return out;
}

void WriteRaw(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".raw-tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    // write may accept only part of the buffer, so the loop continues from done until all bytes
    // are out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // The rename comes after the sync, so path never names a half-written file.
    std::rename(tmp.c_str(), path.c_str());
}

void BM_TestListSave(benchmark::State& state) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    Fill(folders, tests);
    const std::string path = Folder() + "/save.nvl";
    const std::string raw = Folder() + "/raw.bin";
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { nv::SaveTestListFile(path, folders, tests); });
        state.PauseTiming();
        // Read back after each save, so the raw write handles exactly the bytes the list just
        // produced.
        const std::string bytes = ReadRaw(path);
        baseline += SecondsOf([&] { WriteRaw(raw, bytes); });
        state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // Seconds per save, spread over the tests, in microseconds: 0.5 s per save gives 5.
    state.counters["us_per_test"] = ours / n / kTests * 1e6;
    state.counters["ratio_vs_raw_write"] = baseline > 0 ? ours / baseline : 0;  // target: at most 5
}
BENCHMARK(BM_TestListSave)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same save with both files on tmpfs, where syncing costs nothing: what is left is the list's own
// work against the raw write of its bytes (target: at most 3).
void BM_TestListSaveTmpfs(benchmark::State& state) {
    if (!std::filesystem::is_directory("/dev/shm")) {
        state.SkipWithError("no tmpfs at /dev/shm");
        // SkipWithError only marks the run as failed; the return is what keeps the code below from
        // running.
        return;
    }
    std::string dir = "/dev/shm/norvane-bench-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("cannot make a folder on /dev/shm");
        return;
    }
    nv::TFoldersList folders;
    nv::TTestList tests;
    Fill(folders, tests);
    const std::string path = dir + "/save.nvl";
    const std::string raw = dir + "/raw.bin";
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { nv::SaveTestListFile(path, folders, tests); });
        state.PauseTiming();
        const std::string bytes = ReadRaw(path);
        baseline += SecondsOf([&] { WriteRaw(raw, bytes); });
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_test"] = ours / n / kTests * 1e6;
    state.counters["ratio_vs_raw_write"] = baseline > 0 ? ours / baseline : 0;
    std::error_code ec;
    // This folder lies outside the shared one, so it has to be removed here.
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_TestListSaveTmpfs)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TestListLoad(benchmark::State& state) {
    const std::string path = Folder() + "/load.nvl";
    {
        // The inner scope destroys the source lists before the loop, so they don't take part in
        // the memory measurement.
        nv::TFoldersList folders;
        nv::TTestList tests;
        Fill(folders, tests);
        nv::SaveTestListFile(path, folders, tests);
    }
    double ours = 0, baseline = 0;
    double perTest = 0;
    for (auto _ : state) {
        nv::TFoldersList folders;
        nv::TTestList tests;
        ::malloc_trim(0);  // memory freed earlier goes back, so the growth is the loaded list's
        const long before = ResidentBytes();
        ours += SecondsOf([&] { nv::LoadTestListFile(path, folders, tests, false); });
        const long after = ResidentBytes();
        state.PauseTiming();
        if (tests.Count() != kTests) state.SkipWithError("tests missing after the load");
        // Overwritten on each pass, so the counter reports the last load only. A growth of 100 MB
        // would give 1000 bytes per test.
        perTest = static_cast<double>(after - before) / kTests;
        std::string bytes;
        baseline += SecondsOf([&] { bytes = ReadRaw(path); });
        benchmark::DoNotOptimize(bytes.data());
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_test"] = ours / n / kTests * 1e6;
    state.counters["ratio_vs_raw_read"] = baseline > 0 ? ours / baseline : 0;  // target: at most 5
    state.counters["resident_bytes_per_test"] = perTest;
}
BENCHMARK(BM_TestListLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
