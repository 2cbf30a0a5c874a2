// The log viewer's rows of a 200,000-record text log against the bare work under them: splitting the
// same bytes into lines and TAB fields, measured in the same run, as a ratio (viewer time / baseline).
// Three figures: the rows of the bytes in memory, the file read in the loader's steps of 30 records,
// and the viewer window loading the file (offscreen, with its pauses for the window's events).
#include <benchmark/benchmark.h>

#include <QLineEdit>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/offscreen_app.h"
#include "front/log_view_rows.h"
#include "front/ui/log_view_model.h"
#include "front/ui/log_viewer.h"

namespace {

const std::string& Log() {
    static const std::string log = [] {
        const char* statuses[] = {"Host is alive", "No answer", "Bad contents", "Unknown host", "Ok"};
        std::string s;
        for (int i = 0; i < 200000; ++i)
            s += "[15/03/2026 14:05:" + std::to_string(10 + i % 50) + "]\t   \thost " + std::to_string(i % 977) +
                 "            \t" + statuses[i % 5] + "\t" + std::to_string(i % 300) + " ms\tping (timeout - 1000 ms)\r\n";
        return s;
    }();
    return log;
}

using nvbench::SecondsOf;

// The log as a file in a temporary program folder (made once, removed when the program ends).
const std::string& LogFile() {
    struct Home {
        std::string path = nvbench::StartOffscreenApp("bench_log_view_rows");
        ~Home() { std::filesystem::remove_all(path); }
    };
    static const Home home;
    static const std::string file = [] {
        const std::string name = home.path + "/common.txt";
        std::ofstream(name, std::ios::binary) << Log();
        return name;
    }();
    return file;
}

// Lines and fields as string views: no rows, no copies.
size_t SplitOnly(const std::string& text) {
    size_t fields = 0;
    std::string_view all(text);
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        for (size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1)) ++fields;
        ++fields;
    }
    return fields;
}

void BM_TextLogRows(benchmark::State& state) {
    const std::string& log = Log();
    static const auto shared = std::make_shared<const std::string>(log);
    double ours = 0, base = 0;
    for (auto _ : state) {
        std::vector<nv::TLogViewRow> rows;
        ours += SecondsOf([&] { rows = nv::TextLogRows(shared); });
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        size_t fields = 0;
        base += SecondsOf([&] { fields = SplitOnly(log); });
        benchmark::DoNotOptimize(fields);
        if (rows.size() != 200000) state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
    state.counters["ratio_vs_split"] = base > 0 ? ours / base : 0;  // the issue allows at most 10
}
BENCHMARK(BM_TextLogRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The file through the reader in the window's steps of 30 records.
void BM_ReaderSteps(benchmark::State& state) {
    const std::string& file = LogFile();
    const std::string& log = Log();
    double ours = 0, base = 0;
    for (auto _ : state) {
        std::vector<nv::TLogViewRow> rows;
        ours += SecondsOf([&] {
            nv::TLogRowReader reader;
            if (!reader.Open(file)) std::abort();
            while (reader.Read(rows, 30)) {
            }
        });
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        size_t fields = 0;
        base += SecondsOf([&] { fields = SplitOnly(log); });
        benchmark::DoNotOptimize(fields);
        if (rows.size() != 200000) state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
    state.counters["ratio_vs_split"] = base > 0 ? ours / base : 0;
}
BENCHMARK(BM_ReaderSteps)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The viewer window loading the file as Reload does, with its progress and pauses.
void BM_ViewerWindowLoad(benchmark::State& state) {
    const std::string& file = LogFile();
    const std::string& log = Log();
    nv::ui::TTxtLogViewer viewer;
    viewer.LogFileEdit()->setText(QString::fromStdString(file));
    double ours = 0, base = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { viewer.ReloadBtnClick(); });
        state.PauseTiming();
        size_t fields = 0;
        base += SecondsOf([&] { fields = SplitOnly(log); });
        benchmark::DoNotOptimize(fields);
        if (viewer.Model().rowCount() != 200000) state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
    state.counters["ratio_vs_split"] = base > 0 ? ours / base : 0;  // the issue allows at most 10
}
BENCHMARK(BM_ViewerWindowLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
