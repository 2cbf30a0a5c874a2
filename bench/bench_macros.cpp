// The message pipeline on a typical alert text, and a typical dependency expression evaluated through
// the macros, each against copying the same text in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/text/message_macros.h"
#include "core/model/test_classes.h"
#include "core/lists/user_variables_list.h"

namespace {

// Longer than a std::string's inline buffer, so each copy in the baseline includes a heap
// allocation and its release.
const std::string kAlert =
    "%DATETIME% %TESTNAME% (%HOSTADDR%) is %STATUS% after %RECURRENCES% tests: %REPLY%. "
    "Folder %FOLDER%, on call %udv_oncall%, %MONITORSTATE%, %ALERTSSTATE%. Alive %ALIVERATIO%, "
    "threshold %ALERTTHRESHOLD%. Sent %DD%.%MM%.%YYYY%";
// With the fixture's recurrences of 4 and udv_limit of 3 the middle clause reads 4 >= 3. All three
// clauses have to hold, or the benchmark reports an error.
const std::string kExpression = "'%STATUS%' == 'Bad' and %RECURRENCES% >= %udv_limit% and '%REPLY%' < '1 Kb'";

// The user variables go into the global nv::UDVList, not into this object, so both texts depend on
// a Fixture having been built first.
struct Fixture {
    std::unique_ptr<nv::TCustomTest> test = nv::CreateTestByMethod(0);
    Fixture() {
        test->Title = "Web front";
        test->Status = 8;
        test->Reply = "250 ms";
        test->Recurrences = 4;
        test->TestsCount = 40;
        test->PassedCount = 36;
        test->Params().SetText(0, "10.1.2.3");
        nv::UDVList.SetValue("oncall", "Alex +1 555 0100");
        nv::UDVList.SetValue("limit", "3");
    }
};

// Built on the first call, from inside a running benchmark, so the global UDVList is constructed
// before the fixture writes to it.
Fixture& Data() {
    static Fixture f;
    return f;
}

// The text is a template argument so that each one has its own static result: timed once, then
// reused when the library calls a benchmark again with more iterations.
template <const std::string* Text>
double CopySeconds() {
    static const double seconds = [] {
        constexpr int kRounds = 2000000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::string copy = *Text;
            benchmark::DoNotOptimize(copy.data());
            // With DoNotOptimize, keeps the compiler from dropping a copy nobody reads.
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        return d.count() / kRounds;
    }();
    return seconds;
}

// The copySeconds argument is worked out before the body starts, so the baseline's two million
// rounds stay outside the time taken here.
template <class F>
void Measure(benchmark::State& state, double copySeconds, F work) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) work();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // How many copies of the same text cost as much as one run.
    state.counters["ratio_vs_copy"] = d.count() / static_cast<double>(state.iterations()) / copySeconds;
}

// Measures the baseline by itself: a ratio far from 1 means the machine was too noisy to trust the
// others.
void BM_CopyAlertText(benchmark::State& state) {
    Measure(state, CopySeconds<&kAlert>(), [] {
        std::string copy = kAlert;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

void BM_ExpandMessageMacros(benchmark::State& state) {
    const nv::TCustomTest& test = *Data().test;
    const std::string once = nv::ExpandMessageMacros(kAlert, nullptr, &test);
    // Checked once, outside the timing, so that a quick run which left macros unexpanded is not
    // taken for a good result.
    if (once.find("%udv_") != std::string::npos || once.find("%REPLY%") != std::string::npos ||
        once.find("10.1.2.3") == std::string::npos)
        state.SkipWithError("a macro was left in the alert text");
    Measure(state, CopySeconds<&kAlert>(), [&] {
        std::string out = nv::ExpandMessageMacros(kAlert, nullptr, &test);
        benchmark::DoNotOptimize(out.data());
    });
}

// Same text and test as the plain run, so the gap between their ratios is the cost of Sql quoting.
void BM_ExpandMessageMacrosSql(benchmark::State& state) {
    const nv::TCustomTest& test = *Data().test;
    Measure(state, CopySeconds<&kAlert>(), [&] {
        std::string out = nv::ExpandMessageMacros(kAlert, nullptr, &test, nv::TMacroQuoting::Sql);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_CopyExpression(benchmark::State& state) {
    Measure(state, CopySeconds<&kExpression>(), [] {
        std::string copy = kExpression;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

void BM_EvaluateExpressionWithMacros(benchmark::State& state) {
    const nv::TCustomTest& test = *Data().test;
    std::string error;
    if (!nv::EvaluateExpression(kExpression, test, error)) state.SkipWithError("the expression did not hold");
    Measure(state, CopySeconds<&kExpression>(), [&] {
        bool result = nv::EvaluateExpression(kExpression, test, error);
        benchmark::DoNotOptimize(result);
    });
}

}  // namespace

BENCHMARK(BM_CopyAlertText);
BENCHMARK(BM_ExpandMessageMacros);
BENCHMARK(BM_ExpandMessageMacrosSql);
BENCHMARK(BM_CopyExpression);
BENCHMARK(BM_EvaluateExpressionWithMacros);
BENCHMARK_MAIN();
