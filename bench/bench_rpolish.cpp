// Evaluation of a typical dependency expression (already expanded) against copying the same text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/text/expressions.h"

namespace {

const std::string kExpression =
    "('Ok' == 'Ok' or 'Host is alive' == 'Unknown') and '250 ms' < '1 Kb' and 1843 div 1024 >= 1 "
    "and not 7 mod 2 == 0";

// Seconds per copy of the expression, measured once per run so every figure shares it.
double CopySeconds() {
    static const double seconds = [] {
        constexpr int kRounds = 2000000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::string copy = kExpression;
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        return d.count() / kRounds;
    }();
    return seconds;
}

void BM_CopyExpression(benchmark::State& state) {
    for (auto _ : state) {
        std::string copy = kExpression;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EvaluateExpression(benchmark::State& state) {
    const double copySeconds = CopySeconds();
    std::string error;
    bool result = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        result = nv::EvaluateExpandedExpression(kExpression, error);
        benchmark::DoNotOptimize(result);
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    if (!result || !error.empty()) state.SkipWithError("the expression did not hold");
    const double perEvaluation = d.count() / static_cast<double>(state.iterations());
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // How many copies of the same text cost as much as one evaluation.
    state.counters["ratio_vs_copy"] = perEvaluation / copySeconds;
}

}  // namespace

BENCHMARK(BM_CopyExpression);
BENCHMARK(BM_EvaluateExpression);
BENCHMARK_MAIN();
