// The one-second tick: how many tests one tick starts, schedules, weekly and monthly tests, and a stop
// requested while a tick runs.
#include "tests/engine/monitor_fixture.h"

using namespace nv;
using namespace nvtest;

namespace {

class CycleTest : public MonitorFixture {};

TEST_F(CycleTest, HundredNeverTestedTestsStartThirtyTwoPerTickInListOrder) {
    for (int i = 0; i < 100; ++i) tests.Add("t" + std::to_string(i));
    gate.Close();  // results stay out until every tick has run
    std::vector<size_t> perTick;
    for (int tick = 0; tick < 5; ++tick) {
        const size_t before = startedIds.size();
        Tick();
        perTick.push_back(startedIds.size() - before);
    }
    EXPECT_EQ(perTick, (std::vector<size_t>{32, 32, 32, 4, 0}));
    for (size_t i = 0; i < startedIds.size(); ++i) EXPECT_EQ(startedIds[i], static_cast<int32_t>(i + 1));
    for (const auto& t : tests.Items) EXPECT_EQ(t->GetStatus(), 5) << t->Title;
    EXPECT_EQ(host.Performed, TestsStarted());

    ASSERT_TRUE(Drain());
    for (const auto& t : tests.Items) {
        EXPECT_EQ(t->GetStatus(), 1) << t->Title;
        EXPECT_EQ(t->Reply, "10 ms");
    }
    // Fresh results are not due; the next tick starts nothing.
    Tick();
    EXPECT_EQ(startedIds.size(), 100u);
    EXPECT_TRUE(monitor->CycleTimerActive());
}

TEST_F(CycleTest, HundredTestsDueEverySecondEachRunWithinFiveTicksTickAfterTick) {
    // 100 tests of a one-second interval and 32 starts per tick: about 3.1 ticks of work for every second.
    // Every test must keep its turn, not only the head of the list that is due again first.
    for (int i = 0; i < 100; ++i) tests.Add("t" + std::to_string(i)).Interval = 1.0 / kSecsPerDay;
    constexpr int kTicks = 60;
    std::map<int32_t, std::vector<int>> startTicks;
    for (int tick = 0; tick < kTicks; ++tick) {
        const size_t before = startedIds.size();
        Tick();
        ASSERT_LE(startedIds.size() - before, 32u) << "tick " << tick;
        for (size_t k = before; k < startedIds.size(); ++k) startTicks[startedIds[k]].push_back(tick);
        ASSERT_TRUE(Drain());
        clock.AddSeconds(1.0);
    }
    ASSERT_EQ(startTicks.size(), 100u);
    for (const auto& [id, ticks] : startTicks) {
        EXPECT_LT(ticks.front(), 5) << "test " << id << " first ran at tick " << ticks.front();
        for (size_t k = 1; k < ticks.size(); ++k)
            EXPECT_LE(ticks[k] - ticks[k - 1], 5) << "test " << id << " waited from tick " << ticks[k - 1];
        EXPECT_GE(ticks.back(), kTicks - 5) << "test " << id << " last ran at tick " << ticks.back();
    }
}

TEST_F(CycleTest, TestRunsAtItsIntervalCountedFromTheStartOfItsRun) {
    // The result lands a little after the tick that started the run; the next tick, one interval after
    // that start, must find the test due, and a check longer than its interval runs again at once.
    struct Case {
        const char* name;
        double intervalS;
        double checkS;  // from the start to the result
        double tickS;   // from one tick to the next
        int runsIn10Ticks;
    };
    const Case cases[] = {
        {"1 s test, result after 5 ms", 1.0, 0.005, 1.0, 10},
        {"1 s test, result after 900 ms", 1.0, 0.9, 1.0, 10},
        {"1 s test, check of 2.5 s", 1.0, 2.5, 1.0, 4},  // each result comes during the third tick after
        {"3 s test, result after 5 ms", 3.0, 0.005, 1.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests.Items.clear();
        startedIds.clear();
        TCustomTest& t = tests.Add("t");
        t.Interval = c.intervalS / kSecsPerDay;
        const TDateTime begin = clock.Now();
        double pendingAt = -1.0;  // seconds from begin when the running check's result lands
        for (int tick = 0; tick < 10; ++tick) {
            const double tickAt = tick * c.tickS;
            if (pendingAt >= 0 && pendingAt <= tickAt) {
                clock.Set(begin + pendingAt / kSecsPerDay);
                ASSERT_TRUE(Drain());
                pendingAt = -1.0;
            }
            clock.Set(begin + tickAt / kSecsPerDay);
            gate.Close();
            const size_t before = startedIds.size();
            Tick();
            if (startedIds.size() > before) pendingAt = tickAt + c.checkS;
        }
        EXPECT_EQ(static_cast<int>(startedIds.size()), c.runsIn10Ticks);
        gate.Open();
        ASSERT_TRUE(Drain());
        clock.Set(begin + 100.0 / kSecsPerDay);
    }
}

TEST_F(CycleTest, RefreshRequestsTakeTurnsUnderTheCap) {
    SetSettings([](TSettings& s) { s.Norvan.MaxThreads = 3; });
    for (int i = 0; i < 5; ++i) tests.Add("t" + std::to_string(i));
    Tick();
    Tick();
    ASSERT_TRUE(Drain());
    startedIds.clear();
    // Every test asks for a refresh on every tick; with three starts a tick the two at the end of the list
    // are not left waiting behind the head.
    std::set<int32_t> seen;
    for (int tick = 0; tick < 2; ++tick) {
        for (const auto& t : tests.Items) t->RefreshNow = true;
        Tick();
        ASSERT_TRUE(Drain());
        seen.insert(startedIds.begin(), startedIds.end());
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(CycleTest, ForbiddingScheduleGivesOutOfScheduleOnceAndRunsWhenAllowed) {
    TCustomTest& t = tests.Add("scheduled");
    t.ScheduleId = 7;
    services.ForbiddenSchedules = {7};
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(t.GetStatus(), 12);
    EXPECT_TRUE(startedIds.empty());
    // The status is set once: one alert round for it, not one per tick.
    EXPECT_EQ(alerts.TestActions.size(), 1u);

    services.ForbiddenSchedules.clear();
    Tick();
    EXPECT_EQ(startedIds, (std::vector<int32_t>{t.TestId}));
    ASSERT_TRUE(Drain());
    EXPECT_EQ(t.GetStatus(), 1);
}

TEST_F(CycleTest, RefreshRequestOnDisabledTestStartsNothing) {
    TCustomTest& t = tests.Add("off");
    t.SetDisabled(true);
    t.RefreshNow = true;
    Tick();
    EXPECT_TRUE(startedIds.empty());
    EXPECT_EQ(t.GetStatus(), 9);
}

struct CalendarCase {
    const char* name;
    bool weekly;
    // Monday 2 March 2026 09:00 is the start; the test is due at its day and 10:00.
    int dueDay;  // weekly: day of the week 0 = Sunday; monthly: day of the month - 1
    TDateTime dueDate;
};

class CalendarTest : public CycleTest, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarTest, NeverTestedShowsOutOfScheduleUntilItsTimeThenRuns) {
    const CalendarCase& c = GetParam();
    TCustomTest& t = tests.Add(c.name);
    t.ScheduleMode = 1;
    t.WeeklyMode = c.weekly;
    t.MonthlyMode = !c.weekly;
    t.ScheduleDayWeek = c.dueDay;
    t.ScheduleDayMonth = c.dueDay;
    t.ScheduleTimeWeek = t.ScheduleTimeMonth = EncodeTime(10, 0, 0);

    Tick();
    Tick();
    EXPECT_EQ(t.GetStatus(), 12);
    EXPECT_EQ(alerts.TestActions.size(), 1u);
    EXPECT_TRUE(startedIds.empty());

    clock.Set(c.dueDate + EncodeTime(9, 59, 0));
    Tick();
    EXPECT_TRUE(startedIds.empty());
    clock.Set(c.dueDate + EncodeTime(10, 1, 0));
    Tick();
    ASSERT_EQ(startedIds.size(), 1u);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(t.GetStatus(), 1);
    // Once a day: later in the same window nothing starts again.
    clock.Set(c.dueDate + EncodeTime(10, 3, 0));
    Tick();
    EXPECT_EQ(startedIds.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CalendarTest,
    ::testing::Values(CalendarCase{"weekly", true, 4, EncodeDate(2026, 3, 5)},      // Thursday
                      CalendarCase{"monthly", false, 14, EncodeDate(2026, 3, 15)}),  // the 15th
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleTest, StopRequestedInsideTickSticks) {
    TCustomTest& t = tests.Add("stops");
    t.ScheduleId = 3;
    services.ForbiddenSchedules = {3};
    alerts.OnTestActions = [&](TCustomTest&) { host.StopMonitoring(); };
    monitor->StartCycle();
    Tick();
    EXPECT_FALSE(host.Monitoring);
    EXPECT_FALSE(monitor->CycleTimerActive());

    // The same tick without the stop keeps the timer going.
    alerts.OnTestActions = nullptr;
    host.StartMonitoring();
    Tick();
    EXPECT_TRUE(monitor->CycleTimerActive());
}

TEST_F(CycleTest, ExceptionInsideTickStillRearmsTimerAndReachesErrorHandler) {
    tests.Add("boom").ScheduleId = 4;
    services.ForbiddenSchedules = {4};
    alerts.OnTestActions = [](TCustomTest&) { throw Exception("action failed"); };
    std::string seen;
    monitor->SetErrorHandler([&](const std::exception& e) { seen = e.what(); });
    Tick();
    EXPECT_EQ(seen, "action failed");
    EXPECT_TRUE(monitor->CycleTimerActive());
}

TEST_F(CycleTest, TimerDrivenTicksRunUnderTheEventLoop) {
    TCustomTest& t = tests.Add("timer");
    monitor->StartCycle();
    ASSERT_TRUE(PumpUntil([&] { return t.GetStatus() == 1; }));
    host.StopMonitoring();
    EXPECT_FALSE(monitor->CycleTimerActive());
}

}  // namespace
