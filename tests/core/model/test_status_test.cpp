// The status rules of a test with an injected clock: one row per sequence of results that matters
// (disabled tests, the first result, masters, reply values, elapsed time, periods, history), the
// due-time rule of regular, weekly and monthly tests, enabling and disabling, resetting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/model/test_classes.h"
#include "core/model/test_settings.h"

using namespace nv;

namespace {

// TDateTime counts in days, so a second is 1/86400 of a unit and 60 * kSec is one minute.
constexpr double kSec = 1.0 / 86400.0;
constexpr int kPerfMethod = 31;  // performance counter

// Holds the model's time still until Set moves it, so elapsed times become exact inputs. The
// destructor takes the clock out before the member dies, and it sets nullptr, not the earlier
// clock: a nested scope would leave the outer one without its clock.
class ClockScope {
public:
    explicit ClockScope(TDateTime t) : clock_(t) { SetClock(&clock_); }
    ~ClockScope() { SetClock(nullptr); }
    void Set(TDateTime t) { clock_.Set(t); }

private:
    FixedClock clock_;
};

// Swaps the model settings for one block. The initializer of saved runs before the constructor
// body, so it holds the old settings and not s; the destructor puts them back even when an ASSERT
// leaves the test early.
struct SettingsScope {
    TTestModelSettings saved = TestModelSettings();
    explicit SettingsScope(const TTestModelSettings& s) { SetTestModelSettings(s); }
    ~SettingsScope() { SetTestModelSettings(saved); }
};

// One call of SetStatus, made after the clock has moved to atSeconds. Steps run in the order
// listed; nothing sorts them by time.
struct Step {
    double atSeconds;  // after the start time
    uint8_t status;
    const char* reply;
    uint8_t master = 0;
};

// A row: a fresh test of the given method, changed by setup, fed with the steps, then examined by
// check. The events count covers the steps alone, since the counter is attached after setup has
// run.
struct Case {
    const char* name;
    int method;
    std::function<void(TCustomTest&)> setup;
    std::vector<Step> steps;
    std::function<void(const TCustomTest&, int events)> check;
};

const TDateTime kStart = EncodeDate(2024, 3, 4) + EncodeTime(9, 0, 0);  // a Monday

void Nothing(TCustomTest&) {}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"disabled test ignores results but notes StatusBefore", 0,
         [](TCustomTest& t) { t.SetDisabled(true); t.StatusBefore = 1; },
         {{10, 1, "12 ms"}, {20, 2, ""}},
         [](const TCustomTest& t, int events) {
             EXPECT_EQ(events, 0);
             EXPECT_EQ(t.GetStatus(), 9);
             // Setup planted 1 here; a dropped result still overwrites it with the current status,
             // 9.
             EXPECT_EQ(t.StatusBefore, 9);
             EXPECT_EQ(t.TestsCount, 0);
             EXPECT_EQ(t.Reply, "");
             EXPECT_EQ(t.LastRunTime, 0.0);
         }},
        {"first bad result after Not tested is a status change", 0, Nothing,
         {{10, 2, "timeout"}},
         [](const TCustomTest& t, int events) {
             EXPECT_EQ(events, 1);
             EXPECT_EQ(t.Recurrences, 1);
             EXPECT_EQ(t.StatusChanges, 1);
             EXPECT_DOUBLE_EQ(t.StatusChangedTime, kStart + 10 * kSec);
             EXPECT_DOUBLE_EQ(t.FirstTestTime, kStart + 10 * kSec);
             EXPECT_EQ(t.FailedCount, 1);
             EXPECT_EQ(t.BadRunMax, 1);
             EXPECT_EQ(t.HistoryCount, 1);
         }},
        {"first bad result with UnknownIsBad continues Not tested", 0,
         [](TCustomTest& t) { t.UnknownIsBad = true; },
         {{10, 2, ""}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.Recurrences, 1);
             // With UnknownIsBad the starting status 0 already belongs to the bad side, so going
             // from 0 to 2 is no change and the change time stays 0. The run of bad results still
             // begins at 1.
             EXPECT_EQ(t.StatusChanges, 0);
             EXPECT_EQ(t.StatusChangedTime, 0.0);
             EXPECT_EQ(t.BadRunMax, 1);
         }},
        {"unknown after bad continues with UnknownIsBad", 0,
         [](TCustomTest& t) { t.UnknownIsBad = true; },
         {{10, 2, ""}, {20, 3, ""}, {30, 4, ""}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.Recurrences, 3);
             EXPECT_EQ(t.BadRunMax, 3);
             EXPECT_EQ(t.UnknownCount, 2);
             EXPECT_EQ(t.FailedCount, 1);
         }},
        {"unknown after bad is a change without UnknownIsBad", 0, Nothing,
         {{10, 2, ""}, {20, 3, ""}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.Recurrences, 1);
             EXPECT_EQ(t.StatusChanges, 2);
             EXPECT_DOUBLE_EQ(t.PrevStatusChangedTime, kStart + 10 * kSec);
         }},
        {"good period ends with the first bad result", 0, Nothing,
         {{10, 2, ""}, {20, 1, "1 ms"}, {30, 7, "2 ms"}, {40, 8, ""}},
         [](const TCustomTest& t, int) {
             // The period closes when 8 arrives after a good run: one bad result (2), then two
             // good ones (1 and 7). The 8 itself belongs to the next period, so it is not in Bad.
             EXPECT_EQ(t.PeriodCount, 1);
             EXPECT_EQ(t.Periods[0].Bad, 1);
             EXPECT_EQ(t.Periods[0].Good, 2);
             EXPECT_EQ(t.GoodRun, 0);
             EXPECT_EQ(t.BadRunMax, 1);  // the new bad period
             EXPECT_EQ(t.Recurrences, 1);
             EXPECT_EQ(t.StatusChanges, 3);
         }},
        {"checking states keep the last completed result", 0, Nothing,
         {{10, 1, "5 ms"}, {20, 5, ""}, {21, 2, "lost"}},
         [](const TCustomTest& t, int events) {
             // All three calls notify, the checking state 5 included, but 5 is not counted as a
             // test and does not replace what LastStatus, LastReply and StatusBefore remember.
             // When the 2 arrives, these still describe the result 1 with "5 ms".
             EXPECT_EQ(events, 3);
             EXPECT_EQ(t.LastStatus, 1);
             EXPECT_EQ(t.LastReply, "5 ms");
             EXPECT_EQ(t.StatusBefore, 1);
             EXPECT_EQ(t.TestsCount, 2);
         }},
        {"waiting for a master counts nothing without SyncCounters", 0, Nothing,
         {{10, 1, "5 ms"}, {20, 11, "", 2}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.TestsCount, 1);
             EXPECT_EQ(t.FailedCount, 0);
             // The two times part here: the wait at 20 s moves LastRunTime, from which the
             // interval is reckoned, and leaves the time of the last counted result at 10 s.
             EXPECT_DOUBLE_EQ(t.LastTestTime, kStart + 10 * kSec);
             EXPECT_DOUBLE_EQ(t.LastRunTime, kStart + 20 * kSec);
             EXPECT_EQ(t.Recurrences, 1);
             EXPECT_EQ(t.GetStatus(), 11);
         }},
        {"waiting for a master counts the master's status with SyncCounters", 0,
         [](TCustomTest& t) { t.SyncCounters = true; t.Interval = 60 * kSec; },
         {{10, 1, "5 ms"}, {20, 11, "", 2}, {30, 11, "", 0}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.TestsCount, 2);  // the master status 0 adds nothing
             EXPECT_EQ(t.FailedCount, 1);
             EXPECT_EQ(t.PassedCount, 1);
             EXPECT_EQ(t.RepliesCount, 1);
             // The ten seconds up to the first wait are dead time because the master's status is
             // 2. The second wait passes master status 0, so its ten seconds are not added.
             EXPECT_NEAR(t.DeadTime, 10 * kSec, 1e-9);
             EXPECT_EQ(t.Recurrences, 1);
         }},
        {"out of schedule changes only status and reply", 0, Nothing,
         {{10, 1, "5 ms"}, {20, 12, ""}},
         [](const TCustomTest& t, int events) {
             EXPECT_EQ(events, 2);
             EXPECT_EQ(t.TestsCount, 1);
             EXPECT_DOUBLE_EQ(t.LastRunTime, kStart + 10 * kSec);
             EXPECT_EQ(t.HistoryCount, 1);
         }},
        {"integer replies of a ping test", 0, Nothing,
         {{10, 1, "12 ms"}, {20, 1, "\t30 ms"}, {30, 1, "3.6 ms"}, {40, 1, "  6"}, {50, 1, "n/a"}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.TestsCount, 5);
             EXPECT_EQ(t.RepliesCount, 2);  // a reply starting with a tab has an empty first word
             EXPECT_EQ(t.MinReply, 6);
             EXPECT_EQ(t.MaxReply, 12);
             // "12 ms" gives 12 and "  6" gives 6, so the mean is (12 + 6) / 2 = 9. "3.6 ms" is no
             // integer and is left out whole, not rounded, yet its result counts in TestsCount.
             EXPECT_DOUBLE_EQ(t.AverageReply, 9.0);
         }},
        {"performance counter reply 3.6 counts 4 and 3.6 in the mean", 31, Nothing,
         {{10, 7, "3.6"}},
         [](const TCustomTest& t, int) {
             // MinReply and MaxReply are integers, so 3.6 is rounded for them. The mean works on
             // the unrounded value; taken from the rounded one it would be 4.0.
             EXPECT_EQ(t.MinReply, 4);
             EXPECT_EQ(t.MaxReply, 4);
             EXPECT_DOUBLE_EQ(t.AverageReply, 3.6);
         }},
        {"SNMP replies are floats too", 18, Nothing,
         {{10, 7, "3.6 units"}, {20, 7, "-1.5"}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.MaxReply, 4);
             EXPECT_EQ(t.MinReply, -2);
             // (3.6 - 1.5) / 2 = 1.05, from the values before rounding; from 4 and -2 it would be
             // 1. The trailing word "units" is ignored.
             EXPECT_DOUBLE_EQ(t.AverageReply, 1.05);
         }},
        {"huge replies are clamped, never overflow", 31, Nothing,
         {{10, 7, "1e300"}, {20, 7, "-1e300"}, {30, 7, "inf"}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.RepliesCount, 2);
             // The limit of 9.2e18 lies a little below INT64_MAX, about 9.22e18, so the rounded
             // value fits into an int64. "inf" is not clamped but left out, hence two replies.
             EXPECT_EQ(t.MaxReply, 9200000000000000000LL);
             EXPECT_EQ(t.MinReply, -9200000000000000000LL);
             EXPECT_DOUBLE_EQ(t.AverageReply, 0.0);
         }},
        {"huge integer replies of other tests do not convert", 0, Nothing,
         {{10, 1, "1e300"}, {20, 1, "99999999999999999999 ms"}, {30, 1, "9223372036854775807"}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.TestsCount, 3);
             EXPECT_EQ(t.RepliesCount, 1);
             EXPECT_EQ(t.MaxReply, INT64_MAX);
         }},
        {"elapsed time is capped at the interval after a long pause", 0,
         [](TCustomTest& t) { t.Interval = 60 * kSec; },
         {{0, 1, ""}, {100, 1, ""}, {339, 2, ""}, {580, 3, ""}},
         [](const TCustomTest& t, int) {
             // 100 s (below 60 + 180), then 239 s (just below), then 241 s -> the interval.
             EXPECT_NEAR(t.TotalTime / kSec, 100 + 239 + 60, 1e-3);
             // Elapsed time goes to the group of the result that arrives, not the one before: the
             // 239 s up to the failed result are dead time though the test was good until then.
             EXPECT_NEAR(t.AliveTime / kSec, 100, 1e-3);
             EXPECT_NEAR(t.DeadTime / kSec, 239, 1e-3);
             EXPECT_NEAR(t.UnknownTime / kSec, 60, 1e-3);
         }},
        {"weekly and monthly tests add no time", 0,
         [](TCustomTest& t) { t.Interval = 60 * kSec; t.ScheduleMode = 1; t.WeeklyMode = true; },
         {{0, 1, ""}, {100, 1, ""}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.TotalTime, 0.0);
             EXPECT_EQ(t.TestsCount, 2);
         }},
        {"eleven history-worthy results keep the ten newest", 0, Nothing,
         {{1, 1, "a"}, {2, 2, "b"}, {3, 1, "c"}, {4, 2, "d"}, {5, 1, "e"}, {6, 2, "f"},
          {7, 1, "g"}, {8, 2, "h"}, {9, 1, "i"}, {10, 2, "j"}, {11, 1, "k"}},
         [](const TCustomTest& t, int) {
             // The newest entry sits at index 0. The alternating statuses make each result worth
             // an entry, so the eleventh pushes out "a" and index 9 holds "b".
             EXPECT_EQ(t.HistoryCount, 10);
             EXPECT_EQ(t.History[0].Reply, "k");
             EXPECT_EQ(t.History[0].Status, 1);
             EXPECT_DOUBLE_EQ(t.History[0].Time, kStart + 11 * kSec);
             EXPECT_EQ(t.History[9].Reply, "b");
         }},
        {"repeated results with brief logs add no history", 0,
         [](TCustomTest& t) { t.CommLogMode = 1; t.PrivLogMode = 0; },
         {{1, 1, "5 ms"}, {2, 1, "6 ms"}, {3, 1, "7 ms"}},
         [](const TCustomTest& t, int) { EXPECT_EQ(t.HistoryCount, 1); }},
        {"repeated results with full logs add history when the reply differs", 0,
         [](TCustomTest& t) { t.PrivLogMode = 2; },
         {{1, 1, "5 ms"}, {2, 1, "6 ms"}, {3, 1, "6 ms"}},
         [](const TCustomTest& t, int) {
             EXPECT_EQ(t.HistoryCount, 2);
             EXPECT_EQ(t.History[0].Reply, "6 ms");
         }},
        // The history shows the reply as the Reply column does; the statistics count the raw value.
        {"a counter with a display mode keeps its shown reply in the history", kPerfMethod,
         [](TCustomTest& t) { dynamic_cast<TPerfTest&>(t).Rec.DisplayMode = 3; },
         {{1, 7, "1536"}, {2, 8, "512 extra"}},
         [](const TCustomTest& t, int) {
             ASSERT_EQ(t.HistoryCount, 2);
             EXPECT_EQ(t.History[1].Reply, "1.50 Kb");
             EXPECT_EQ(t.History[0].Reply, "512 extra");  // not a number: as it came
             EXPECT_EQ(t.LastReply, "1536");
             EXPECT_EQ(t.MaxReply, 1536);
         }},
        {"a counter without a display mode keeps the raw reply", kPerfMethod, Nothing,
         {{1, 7, "1536"}},
         [](const TCustomTest& t, int) { EXPECT_EQ(t.History[0].Reply, "1536"); }},
    };
    return cases;
}

TEST(TestStatus, EventSequences) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ClockScope clock(kStart);
        auto t = CreateTestByMethod(c.method);
        c.setup(*t);
        int events = 0;
        t->OnChange = [&](TCustomTest&) { ++events; };
        for (const Step& s : c.steps) {
            clock.Set(kStart + s.atSeconds * kSec);
            t->SetStatus(s.status, s.reply, s.master);
        }
        c.check(*t, events);
    }
}

// Float replies are read with the separator in the global format settings: with a comma "3,6" is
// 3.6, rounded to 4 for MaxReply, and "2.5" leaves the statistics as they were.
TEST(TestStatus, DecimalSeparatorOfTheSystemReadsFloatReplies) {
    const TFormatSettings saved = *FormatSettings();
    TFormatSettings fs = saved;
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
    ClockScope clock(kStart);
    TPerfTest t;
    t.SetStatus(7, "3,6", 0);
    t.SetStatus(7, "2.5", 0);  // not a number with this separator
    // Put back before the checks: later tests share these settings, and the checks below read
    // numbers already stored.
    SetFormatSettings(saved);
    EXPECT_EQ(t.RepliesCount, 1);
    EXPECT_EQ(t.MaxReply, 4);
    EXPECT_DOUBLE_EQ(t.AverageReply, 3.6);
}

TEST(TestStatus, IsTimeToTest) {
    const TDateTime monday = EncodeDate(2024, 3, 4);  // day of week 1
    struct Row {
        const char* name;
        std::function<void(TCustomTest&)> setup;
        TDateTime now;
        bool due;
    };
    // The window opens just after 10:00 and closes before 10:05, so 10:00:01 and 10:04:59 are in
    // while both ends are out. A run inside the window uses it up for that day; a run at noon the
    // day before does not.
    const auto weekly = [](TCustomTest& t) {
        t.ScheduleMode = 1;
        t.WeeklyMode = true;
        t.ScheduleDayWeek = 1;
        t.ScheduleTimeWeek = EncodeTime(10, 0, 0);
    };
    // ScheduleDayMonth counts from 0, so 3 matches the 4th and the row with 10 means the 11th. In
    // that row the weekly time alone would make the test due; the monthly day blocks it.
    const auto monthly = [](TCustomTest& t) {
        t.ScheduleMode = 1;
        t.MonthlyMode = true;
        t.ScheduleDayMonth = 3;  // the 4th
        t.ScheduleTimeMonth = EncodeTime(10, 0, 0);
    };
    const std::vector<Row> rows = {
        {"disabled", [](TCustomTest& t) { t.SetDisabled(true); t.RefreshNow = true; }, monday, false},
        {"refresh requested", [&](TCustomTest& t) { t.RefreshNow = true; t.Interval = 1; t.LastRunTime = monday; }, monday, true},
        {"checking", [](TCustomTest& t) { t.Status = 5; }, monday, false},
        {"interval not yet over", [&](TCustomTest& t) { t.Interval = 60 * kSec; t.LastRunTime = monday; }, monday + 59 * kSec, false},
        {"interval over", [&](TCustomTest& t) { t.Interval = 60 * kSec; t.LastRunTime = monday; }, monday + 60 * kSec, true},
        {"weekly at exactly 10:00", weekly, monday + EncodeTime(10, 0, 0), false},
        {"weekly at 10:00:01", weekly, monday + EncodeTime(10, 0, 1), true},
        {"weekly at 10:04:59", weekly, monday + EncodeTime(10, 4, 59), true},
        {"weekly at 10:05", weekly, monday + EncodeTime(10, 5, 0), false},
        {"weekly on another day", weekly, monday + 1 + EncodeTime(10, 1, 0), false},
        {"weekly after a run today", [&](TCustomTest& t) { weekly(t); t.LastRunTime = monday + EncodeTime(10, 0, 30); },
         monday + EncodeTime(10, 2, 0), false},
        {"weekly run yesterday", [&](TCustomTest& t) { weekly(t); t.LastRunTime = monday - 0.5; },
         monday + EncodeTime(10, 2, 0), true},
        {"monthly on the 4th", monthly, monday + EncodeTime(10, 1, 0), true},
        {"monthly on the 5th", monthly, monday + 1 + EncodeTime(10, 1, 0), false},
        {"monthly decides when both are set",
         [&](TCustomTest& t) { weekly(t); monthly(t); t.ScheduleDayMonth = 10; }, monday + EncodeTime(10, 1, 0), false},
        {"neither weekly nor monthly", [](TCustomTest& t) { t.ScheduleMode = 1; }, monday + EncodeTime(10, 1, 0), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ClockScope clock(r.now);
        TPingTest t;
        r.setup(t);
        EXPECT_EQ(t.IsTimeToTest(), r.due);
    }
}

// Runs the same sequence under both values of DisableResetIterations. With the setting, disabling
// clears Recurrences and enabling goes back to status 0; without it, the count of 2 and the bad
// status survive.
TEST(TestStatus, SetDisabledFollowsDisableResetIterations) {
    ClockScope clock(kStart);
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset);
        TTestModelSettings s;
        s.DisableResetIterations = reset;
        SettingsScope scope(s);
        TPingTest t;
        int events = 0;
        t.OnChange = [&](TCustomTest&) { ++events; };
        t.SetStatus(2, "", 0);
        t.SetStatus(2, "", 0);
        t.SetDisabled(true);
        EXPECT_EQ(t.Status, 9);
        EXPECT_EQ(t.StatusBefore, 9);
        EXPECT_EQ(t.Recurrences, reset ? 0 : 2);
        t.SetDisabled(true);  // no change, no event
        // Two results and one real disabling make three; the enabling below adds the fourth.
        EXPECT_EQ(events, 3);
        t.SetDisabled(false);
        EXPECT_EQ(events, 4);
        EXPECT_EQ(t.Status, reset ? 0 : 2);  // LastStatus is the bad result before the last
        // Without the reset the old status comes back together with a request for a new run; with
        // it the test starts from 0 and no request is made.
        EXPECT_EQ(t.RefreshNow, !reset);
        EXPECT_EQ(t.StatusBefore, 9);  // Status still held 9 when the flag dropped
    }
}

// Two levels of reset on one test: false clears the counters and leaves the current state, true
// clears that state as well. The second call works on what the first left. History, periods and
// BadRunMax survive both.
TEST(TestStatus, ResetStatisticsKeepsHistoryAndPeriods) {
    ClockScope clock(kStart);
    TPingTest t;
    t.SetStatus(1, "5 ms", 0);
    clock.Set(kStart + 10 * kSec);
    t.SetStatus(2, "", 0);
    int events = 0;
    t.OnChange = [&](TCustomTest&) { ++events; };

    t.ResetStatistics(false);
    EXPECT_EQ(t.TestsCount, 0);
    EXPECT_EQ(t.RepliesCount, 0);
    EXPECT_EQ(t.MinReply, 0);
    EXPECT_EQ(t.StatusChanges, 0);
    EXPECT_EQ(t.Status, 2);
    EXPECT_EQ(t.Recurrences, 1);
    EXPECT_NE(t.LastTestTime, 0.0);

    t.ResetStatistics(true);
    EXPECT_EQ(t.Status, 0);
    EXPECT_EQ(t.Reply, "");
    EXPECT_EQ(t.LastReply, "");
    EXPECT_EQ(t.Recurrences, 0);
    EXPECT_EQ(t.LastTestTime, 0.0);
    EXPECT_EQ(t.StatusChangedTime, 0.0);
    EXPECT_EQ(t.HistoryCount, 2);
    EXPECT_EQ(t.PeriodCount, 1);
    EXPECT_EQ(t.BadRunMax, 1);
    EXPECT_EQ(events, 0);
}

// A reply is kept as the test list holds it: whole up to the bound, else cut before the character that
// would cross it and marked; the last reply and the history keep the cut text, and the list saves.
TEST(TestStatus, RepliesLongerThanTheListHoldsAreCutOnACharacterAndMarked) {
    const std::string euro = "\xE2\x82\xAC";
    const auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Row {
        const char* name;
        std::string reply;
        std::string kept;
    };
    // The bound is 65535 bytes and the mark takes three, which leaves 65532 for text. In the euro
    // row 2 + 3 * 21843 = 65531 bytes fit. In the last row the four-byte character would end at
    // 65534, so the text stops at 65530; "tail" brings the whole to 65538 bytes, long enough to be
    // cut.
    const Row rows[] = {
        {"exactly the bound", std::string(65535, 'a'), std::string(65535, 'a')},
        {"one byte over", std::string(65536, 'a'), std::string(65532, 'a') + "..."},
        {"a megabyte", std::string(1 << 20, 'x'), std::string(65532, 'x') + "..."},
        // Characters start at 2, 5, ...: the one at 65531 would end past the room left for the mark.
        {"a character across the cut", "ab" + repeat(euro, 66666), "ab" + repeat(euro, 21843) + "..."},
        {"a four-byte character across the cut", std::string(65530, 'a') + "\xF0\x9F\x98\x80" + "tail",
         std::string(65530, 'a') + "..."},
    };
    ClockScope clock(kStart);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptTest t;
        t.SetStatus(1, row.reply, 0);
        EXPECT_EQ(t.Reply, row.kept);
        EXPECT_EQ(t.TestsCount, 1);
        clock.Set(kStart + 10 * kSec);
        // The second result moves the first reply into LastReply and to history index 1, where the
        // cut text can be checked again.
        t.SetStatus(2, "5 ms", 0);
        EXPECT_EQ(t.LastReply, row.kept);
        ASSERT_EQ(t.HistoryCount, 2);
        EXPECT_EQ(t.History[1].Reply, row.kept);
        clock.Set(kStart);

        TFileStreamEx out = TFileStreamEx::InMemory();
        EXPECT_NO_THROW(t.SaveToStream(out));
    }
}

TEST(TestStatus, StatusColorGroups) {
    // The index is the status. Several share a group: 1 and 7; 2, 8 and 10; 3 and 4; 5 and 6; and
    // 13 falls in with 0.
    const int expect[14] = {1, 2, 3, 4, 4, 5, 5, 2, 3, 6, 3, 8, 9, 1};
    for (int s = 0; s < 14; ++s) EXPECT_EQ(StatusColorGroup(static_cast<uint8_t>(s)), expect[s]) << s;
    // Adding 128 to status 2 gives the same group, 3, so the top bit does not count here; 127,
    // beyond the table, gets group 1 like status 0.
    EXPECT_EQ(StatusColorGroup(128 + 2), 3);
    EXPECT_EQ(StatusColorGroup(127), 1);
}

}  // namespace
