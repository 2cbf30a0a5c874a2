// Taking a result: log records by mode, a log that cannot be written, the tray icon, re-sorting, and the
// states written into a new common log.
#include "tests/engine/monitor_fixture.h"

using namespace nv;
using namespace nvtest;

namespace {

// The tests set a status on a TCustomTest directly, with no check run and no thread, and then read
// what the fixture's log, alerts and host recorded for it.
class TestChangedTest : public MonitorFixture {};

TEST_F(TestChangedTest, LogModesDecideWhichResultsAreWritten) {
    // Results in order: Ok "a", Ok "b" (new reply), Bad "b" (status change).
    const struct {
        // Mode 0 follows LogSaveMode: 2 records with 1, where the new reply alone does not count,
        // and 3 with 0. Mode 1 gives 2 under either setting. Modes 2 and 3 are tried with
        // LogSaveMode 1 only and give 3.
        uint8_t mode;
        int logSaveMode;
        int records;
    } rows[] = {{0, 1, 2}, {0, 0, 3}, {1, 1, 2}, {1, 0, 2}, {2, 1, 3}, {3, 1, 3}};
    for (const auto& row : rows) {
        SetSettings([&](TSettings& s) { s.Norvan.LogSaveMode = row.logSaveMode; });
        // A new test for every row, because the first result has to be a change from the initial
        // status; an object left at 8 by the row before would shift the counts.
        tests.Items.clear();
        log.Common.clear();
        log.Private.clear();
        TCustomTest& t = tests.Add("t");
        t.UseCommonLog = t.UsePrivateLog = true;
        t.CommLogMode = t.PrivLogMode = row.mode;
        t.SetStatus(7, "a", 0);
        t.SetStatus(7, "b", 0);
        t.SetStatus(8, "b", 0);
        // The mode is printed as int, since a uint8_t would go to the stream as a character.
        EXPECT_EQ(log.Common.size(), static_cast<size_t>(row.records)) << int(row.mode) << row.logSaveMode;
        EXPECT_EQ(log.Private.size(), static_cast<size_t>(row.records)) << int(row.mode) << row.logSaveMode;
    }
}

TEST_F(TestChangedTest, OutOfScheduleIsLoggedOnlyWithLogStateChanges) {
    for (int lsc : {0, 1}) {
        SetSettings([&](TSettings& s) { s.Logging.LogStateChanges = lsc; });
        tests.Items.clear();
        log.Common.clear();
        TCustomTest& t = tests.Add("t");
        t.UseCommonLog = true;
        t.SetStatus(7, "", 0);
        // Drops the record of the 7 before it, so that only the step from 7 to 12 is counted.
        log.Common.clear();
        t.SetStatus(12, "", 0);
        EXPECT_EQ(log.Common.size(), lsc == 1 ? 1u : 0u) << lsc;
    }
}

TEST_F(TestChangedTest, CheckingAndClosingWriteNothing) {
    TCustomTest& t = tests.Add("t");
    t.UseCommonLog = true;
    t.SetStatus(5, "", 0);
    EXPECT_TRUE(log.Common.empty());
    EXPECT_TRUE(alerts.TestActions.empty());
    // While the host is closing, a result still runs its alert round (the count goes from 0 to 1)
    // but is not logged. Closing stays set for the next step, where AlertsDisabled keeps the count
    // at 1.
    host.Closing = true;
    t.SetStatus(7, "", 0);
    EXPECT_TRUE(log.Common.empty());
    EXPECT_EQ(alerts.TestActions.size(), 1u);
    SetSettings([](TSettings& s) { s.Norvan.AlertsDisabled = true; });
    t.SetStatus(8, "", 0);
    EXPECT_EQ(alerts.TestActions.size(), 1u);
}

TEST_F(TestChangedTest, FailedLogWriteStillRunsTheAlertsAndIsReported) {
    TCustomTest& t = tests.Add("t");
    t.UseCommonLog = t.UsePrivateLog = true;
    // Only the common log fails. The private log and the alerts must still get their turn before
    // the error reaches the caller of SetStatus.
    log.FailCommon = true;
    EXPECT_THROW(t.SetStatus(8, "disk full", 0), EInOutError);
    EXPECT_EQ(alerts.TestActions, (std::vector<std::string>{"t"}));
    EXPECT_EQ(log.Private, (std::vector<std::string>{"t"}));
}

TEST_F(TestChangedTest, TrayIconFollowsTheStates) {
    const struct {
        int set;
        uint8_t last, now;
        bool unknownIsBad, otherBad, otherUnknown;
        int want;
    } rows[] = {
        {kTrayBlue, 1, 8, false, false, false, kTrayRed},
        {kTrayBlue, 1, 3, false, false, false, kTrayYellow},
        {kTrayBlue, 1, 3, true, false, false, kTrayRed},
        {kTrayBlue, 8, 2, false, false, false, kTrayBlue},  // was bad already: no change
        {kTrayRed, 8, 1, false, false, false, kTrayBlue},
        {kTrayRed, 8, 1, false, true, false, kTrayRed},
        {kTrayRed, 8, 1, false, false, true, kTrayYellow},
        {kTrayYellow, 3, 8, false, false, false, kTrayRed},
        {kTrayYellow, 3, 1, false, false, false, kTrayBlue},
        {kTrayYellow, 3, 1, false, false, true, kTrayYellow},
    };
    for (const auto& row : rows) {
        tests.Items.clear();
        TCustomTest& t = tests.Add("t");
        t.UnknownIsBad = row.unknownIsBad;
        // The earlier status goes in first, because SetStatus may move the icon itself; the icon
        // and the flags for the other tests are then set to the row's starting point.
        t.SetStatus(row.last, "", 0);
        host.TraySet = row.set;
        host.BadTests = row.otherBad;
        host.UnknownTests = row.otherUnknown;
        t.SetStatus(row.now, "", 0);
        EXPECT_EQ(host.TraySet, row.want) << row.set << " " << int(row.last) << "->" << int(row.now);
    }
}

TEST_F(TestChangedTest, FolderCountersAndResort) {
    TCustomTest& t = tests.Add("t");
    t.FolderId = 4;
    t.SetStatus(1, "", 0);
    // The second result equals both the status before and the last status: no recount.
    t.SetStatus(1, "", 0);
    EXPECT_EQ(host.CounterUpdates, (std::vector<int32_t>{4}));
    t.SetStatus(8, "", 0);
    EXPECT_EQ(host.CounterUpdates, (std::vector<int32_t>{4, 4}));

    host.SortKeys = {1};  // status: only when not checking
    t.SetStatus(5, "", 0);
    EXPECT_EQ(host.Sorts, 0);
    t.SetStatus(7, "", 0);
    EXPECT_EQ(host.Sorts, 1);
    // With these keys a repeated 7 leaves the order alone, so the count stays at 1. Key 20 below
    // sorts even on status 5, unlike key 1.
    host.SortKeys = {0, 48};
    t.SetStatus(7, "", 0);
    EXPECT_EQ(host.Sorts, 1);
    host.SortKeys = {20};
    t.SetStatus(5, "", 0);
    EXPECT_EQ(host.Sorts, 2);
}

TEST_F(TestChangedTest, LogCurrentStatesWritesGoodBadAndUnknownTestsOnce) {
    SetSettings([](TSettings& s) { s.Norvan.LogSaveMode = 1; });
    const uint8_t statuses[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12};
    for (uint8_t st : statuses) {
        TCustomTest& t = tests.Add("s" + std::to_string(st));
        // Status 9 is reached by disabling the test, and 0 means that the new test is left
        // untouched. Neither is expected in the log, and nor are 11 and 12.
        if (st == 9) t.SetDisabled(true);
        else if (st) t.SetStatus(st, "", 0);
        t.UseCommonLog = true;
    }
    TCustomTest& checking = tests.Add("checking");
    checking.UseCommonLog = true;
    // The result 8 comes before the 5, so this test is in the middle of a check but has a verdict
    // behind it, and it is still written.
    checking.SetStatus(8, "", 0);
    checking.SetStatus(5, "", 0);
    TCustomTest& unlogged = tests.Add("unlogged");
    unlogged.SetStatus(1, "", 0);
    // Passed to LogCurrentStates below, which leaves it out although its status and log flag would
    // qualify it.
    TCustomTest& creator = tests.Add("creator");
    creator.UseCommonLog = true;
    creator.SetStatus(1, "", 0);

    log.Common.clear();
    bool reentered = false;
    log.Handler = [&](TCustomTest*) { reentered = true; };
    monitor->LogCurrentStates(&creator);
    EXPECT_EQ(log.Common, (std::vector<std::string>{"s1", "s2", "s3", "s4", "s7", "s8", "s10", "checking"}));
    // The handler is taken away once for the whole round, not once per record.
    EXPECT_EQ(log.HandlerSetsToNone, 1);
    ASSERT_TRUE(log.Handler);  // put back
    EXPECT_FALSE(reentered);

    // The handler comes back also after a failed write.
    log.FailCommon = true;
    EXPECT_THROW(monitor->LogCurrentStates(nullptr), EInOutError);
    EXPECT_TRUE(log.Handler);
}

}  // namespace
