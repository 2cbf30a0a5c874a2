// The log viewer's rows of a 200,000-record text log against the bare work under them: splitting the
// same bytes into lines and TAB fields, measured in the same run, as a ratio (viewer time / baseline).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "front/log_view_rows.h"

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

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
    double ours = 0, base = 0;
    for (auto _ : state) {
        std::vector<nv::TLogViewRow> rows;
        ours += SecondsOf([&] { rows = nv::TextLogRows(log); });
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

}  // namespace

BENCHMARK_MAIN();
