// Loading a test list of 20,000 folders each inside the previous one (every repair walk goes the whole
// depth) against the same 20,000 folders all directly under the root, loaded in the same run: the
// ratio shows whether the deep tree costs more than its bytes. The seconds are the load's own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/files/test_list_file.h"
#include "core/model/test_methods.h"
#include "engine/cycle/list_views.h"

namespace {

constexpr int kFolders = 20000;

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct TBenchFolder {
    std::string path;
    TBenchFolder() {
        path = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
        if (!::mkdtemp(path.data())) std::abort();
        ::setenv("NORVANE_HOME", path.c_str(), 1);
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string WriteList(const std::string& dir, bool nested) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    int32_t parent = folders.GetFolder(0)->Id;
    for (int i = 0; i < kFolders; ++i) {
        nv::TFolderRec f{};
        f.Name = "Folder " + std::to_string(i);
        f.ParentId = nested ? parent : 0;
        f.InheritColumns = f.InheritColors = f.InheritReports = f.InheritStatistics = f.InheritComment = true;
        const int32_t id = folders.GetFolder(folders.AddCopy(f, false))->Id;
        if (nested) parent = id;
    }
    for (int i = 0; i < 100; ++i) {
        auto t = nv::CreateTestByMethod(0);
        t->Title = "Test " + std::to_string(i);
        t->FolderId = nested ? parent : i + 1;
        tests.AddTest(std::move(t), false);
    }
    const std::string path = dir + (nested ? "/nested.nvl" : "/flat.nvl");
    nv::SaveTestListFile(path, folders, tests);
    return path;
}

void BM_NestedFoldersLoad(benchmark::State& state) {
    static const TBenchFolder dir;
    const std::string nested = WriteList(dir.path, true);
    const std::string flat = WriteList(dir.path, false);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        nv::TFoldersList folders;
        nv::TTestList tests;
        ours += SecondsOf([&] { nv::LoadTestListFile(nested, folders, tests, false); });
        state.PauseTiming();
        nv::TFoldersList flatFolders;
        nv::TTestList flatTests;
        baseline += SecondsOf([&] { nv::LoadTestListFile(flat, flatFolders, flatTests, false); });
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["nested_load_s"] = ours / n;
    state.counters["ratio_vs_flat"] = baseline > 0 ? ours / baseline : 0;  // linear repair: about 1
}
BENCHMARK(BM_NestedFoldersLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a tick's folder jobs read of every folder of the 20,000-deep tree (its id, its position by id and
// its inherited statistics rule), read as one walk, against the same folders each read alone, each
// going up its own chain to the root (as a tick once read them). The seconds are the walk's.
void BM_NestedFoldersTickWalk(benchmark::State& state) {
    static const TBenchFolder dir;
    const std::string nested = WriteList(dir.path, true);
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(nested, folders, tests, false);
    nv::TFoldersCycleView view(folders);
    const auto readAll = [&] {
        int due = 0;
        for (int i = 0; i < view.Count(); ++i) {
            const int at = view.IndexOfId(view.IdAt(i));
            due += view.Get(at).Reset.ResetMode;
        }
        benchmark::DoNotOptimize(due);
    };
    double walk = 0, alone = 0;
    for (auto _ : state) {
        walk += SecondsOf([&] {
            view.BeginWalk();
            readAll();
            view.EndWalk();
        });
        state.PauseTiming();
        alone += SecondsOf(readAll);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["walk_s"] = walk / n;
    state.counters["each_alone_s"] = alone / n;
    state.counters["ratio_alone_vs_walk"] = walk > 0 ? alone / walk : 0;
}
BENCHMARK(BM_NestedFoldersTickWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
