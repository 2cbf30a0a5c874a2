// The monitoring cycle: one tick over 100,000 tests of which none is due, per test, against a plain loop
// over the same tests doing the same due check inline; the idle tick over 50,000 disabled tests in percent
// of one core (target: at most 1 %), the whole-list look a change or a minute brings included, against the
// same plain loop once a second; and the cost from a test becoming due to its result stored, per test,
// against starting and joining a bare thread per test.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/cycle/alert_sink.h"
#include "engine/logging/log_sink.h"
#include "engine/cycle/monitor.h"
#include "bench/quiet_host.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"

using namespace nv;

namespace {

class BenchList : public TMonitoredTests {
public:
    std::vector<std::unique_ptr<TCustomTest>> Items;
    int Count() const override { return static_cast<int>(Items.size()); }
    TCustomTest& GetTest(int i) const override { return *Items[static_cast<size_t>(i)]; }
    TCustomTest* FindById(int32_t id) const override {
        return id >= 1 && id <= Count() ? Items[static_cast<size_t>(id - 1)].get() : nullptr;
    }
    int IndexOfName(const std::string&, int) const override { return -1; }
};

class NullSinks : public TLogSink, public TAlertSink, public TMonitorServices {
public:
    void WriteLog(const std::string&, TCustomTest*) override {}
    void WritePrivateLog(const std::string&, TCustomTest*, const std::string&) override {}
    void SetOnNewCommonLog(TNewCommonLogHandler) override {}
    TNewCommonLogHandler OnNewCommonLog() const override { return {}; }
    void ExecuteTestActions(TCustomTest&) override {}
    void ExecuteScheduledActions(int32_t, int32_t) override {}
    bool IsScheduleActive(int32_t) const override { return true; }
    bool FindAgent(int32_t, TAgentRecord&) const override { return false; }
    void ReloadAgentsIfChanged() override {}
    void GenerateFolderReports(int32_t, int) override {}
    void SaveSettings() override {}
};

class InstantThread : public TCustomTestThread {
public:
    using TCustomTestThread::TCustomTestThread;

protected:
    void DoLocalTest() override {
        Status = 1;
        Reply = "1 ms";
    }
};

struct Rig {
    FixedClock clock{EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0)};
    BenchList list;
    nvbench::QuietHost host{true};
    NullSinks sinks;
    std::unique_ptr<TMonitor> monitor;

    explicit Rig(int count) {
        SetClock(&clock);
        for (int i = 0; i < count; ++i) {
            auto t = CreateTestByMethod(0);
            t->TestId = i + 1;
            t->AgentId = -1;
            t->Interval = 60.0 / kSecsPerDay;
            list.Items.push_back(std::move(t));
        }
        monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &list, nullptr, &sinks, &sinks, &sinks});
        monitor->SetThreadFactory([](TCustomTest& t) { return std::make_unique<InstantThread>(t); });
        for (auto& t : list.Items) {
            t->SetStatus(1, "1 ms", 0);
            t->OnChange = [this](TCustomTest& x) { monitor->TestChanged(x); };
        }
    }
    ~Rig() {
        monitor.reset();
        SetClock(nullptr);
    }
};

template <class F>
double SecondsOf(F&& f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void BM_TickNoneDue(benchmark::State& state) {
    const int n = 100000;
    Rig rig(n);
    double tickTime = 0.0, loopTime = 0.0;
    int64_t rounds = 0;
    for (auto _ : state) {
        tickTime += SecondsOf([&] { rig.monitor->NorvanTimerTimer(); });
        // The same walk done as plainly as possible: two passes, the same status and due checks inline.
        loopTime += SecondsOf([&] {
            int due = 0;
            const TDateTime now = Now();
            for (int pass = 0; pass < 2; ++pass)
                for (const auto& t : rig.list.Items)
                    due += (t->Status == 0) | (!t->Disabled && now >= t->LastRunTime + t->Interval);
            benchmark::DoNotOptimize(due);
        });
        ++rounds;
    }
    state.counters["ns_per_test"] = tickTime / rounds / n * 1e9;
    state.counters["plain_loop_ns_per_test"] = loopTime / rounds / n * 1e9;
    state.counters["ratio_vs_plain_loop"] = tickTime / loopTime;
}
BENCHMARK(BM_TickNoneDue)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IdleTickDisabledTests(benchmark::State& state) {
    const int n = 50000;
    Rig rig(n);
    for (auto& t : rig.list.Items) t->SetDisabled(true);
    rig.monitor->NorvanTimerTimer();  // the first tick reads the list whole
    // Two minutes of ticks, one a second: the whole-list look once a minute counts in.
    constexpr int kTicks = 120;
    double tickTime = 0.0, loopTime = 0.0;
    int64_t rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTicks; ++i) {
            rig.clock.Set(rig.clock.Now() + 1.0 / kSecsPerDay);
            tickTime += SecondsOf([&] { rig.monitor->NorvanTimerTimer(); });
            // The baseline: both passes of a walk over every test, the status checks inline.
            loopTime += SecondsOf([&] {
                int due = 0;
                const TDateTime now = Now();
                for (int pass = 0; pass < 2; ++pass)
                    for (const auto& t : rig.list.Items)
                        due += !t->Disabled && (t->Status == 0 || now >= t->LastRunTime + t->Interval);
                benchmark::DoNotOptimize(due);
            });
        }
        ++rounds;
    }
    const double perTick = tickTime / double(rounds * kTicks), perLoop = loopTime / double(rounds * kTicks);
    state.counters["tests"] = n;
    // One tick a second: the seconds of a tick are its share of one core.
    state.counters["idle_tick_pct_core"] = perTick * 100.0;
    state.counters["plain_walk_pct_core"] = perLoop * 100.0;
    state.counters["ratio_vs_plain_walk"] = perTick / perLoop;
    const double resync = SecondsOf([&] {
        nv::NoteTestsChanged();
        rig.monitor->NorvanTimerTimer();
    });
    state.counters["whole_list_look_ms"] = resync * 1e3;
}
BENCHMARK(BM_IdleTickDisabledTests)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DueToStored(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TSettings s = *Settings();
    s.Norvan.MaxThreads = n;
    PublishSettings(s);
    Rig rig(n);
    double runTime = 0.0, bareTime = 0.0;
    int64_t rounds = 0;
    for (auto _ : state) {
        rig.clock.Set(rig.clock.Now() + 61.0 / kSecsPerDay);  // every test due
        runTime += SecondsOf([&] {
            rig.monitor->NorvanTimerTimer();
            while (rig.monitor->Workers().Running() > 0) QCoreApplication::processEvents();
        });
        bareTime += SecondsOf([&] {
            std::vector<std::thread> threads;
            threads.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) threads.emplace_back([] {});
            for (auto& t : threads) t.join();
        });
        ++rounds;
    }
    state.counters["us_per_test"] = runTime / rounds / n * 1e6;
    state.counters["bare_thread_us"] = bareTime / rounds / n * 1e6;
    state.counters["ratio_vs_bare_thread"] = runTime / bareTime;
}
BENCHMARK(BM_DueToStored)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InitMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
