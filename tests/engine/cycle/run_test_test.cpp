// Starting a test: master conditions, stale and untested masters, substitute statuses of a false
// dependency expression, and two tests that are each other's master.
#include "tests/engine/monitor_fixture.h"

#include "core/base/product_basics.h"

using namespace nv;
using namespace nvtest;

namespace {

class RunTestTest : public MonitorFixture {
protected:
    // A master with a fresh result of the given status.
    TCustomTest& FreshMaster(uint8_t status) {
        TCustomTest& m = tests.Add("master");
        m.SetStatus(status, "r", 0);
        return m;
    }
    TCustomTest& Dependant(TCustomTest& master, uint8_t condition, bool syncAlerts) {
        TCustomTest& t = tests.Add("dependant");
        t.MasterCount = 1;
        t.Masters[0] = TMasterRec{master.TestId, condition};
        t.SyncAlerts = syncAlerts;
        return t;
    }
    int Run(TCustomTest& t) {
        int started = 0;
        monitor->RunTest(t, started);
        return started;
    }
};

TEST_F(RunTestTest, MasterConditionsTable) {
    const struct {
        uint8_t masterStatus;
        std::array<bool, 4> holds;  // Alive, AliveOrUnknown, Dead, DeadOrUnknown
    } rows[] = {
        {1, {true, true, false, false}},  {7, {true, true, false, false}},  {2, {false, false, true, true}},
        {8, {false, false, true, true}},  {10, {false, false, true, true}}, {3, {false, true, false, true}},
        {4, {false, true, false, true}},
    };
    for (const auto& row : rows) {
        for (uint8_t cond = 0; cond < 4; ++cond) {
            for (bool sync : {false, true}) {
                tests.Items.clear();
                startedIds.clear();
                TCustomTest& m = FreshMaster(row.masterStatus);
                TCustomTest& t = Dependant(m, cond, sync);
                const std::string where = "master " + std::to_string(row.masterStatus) + " condition " +
                                          std::to_string(cond) + (sync ? " sync" : "");
                const int started = Run(t);
                if (row.holds[cond]) {
                    EXPECT_EQ(started, 1) << where;
                    EXPECT_EQ(t.GetStatus(), 5) << where;
                } else {
                    EXPECT_EQ(started, 0) << where;
                    EXPECT_EQ(t.GetStatus(), sync ? row.masterStatus : 11) << where;
                    EXPECT_EQ(t.Reply, "") << where;
                }
                ASSERT_TRUE(Drain());
            }
        }
    }
}

TEST_F(RunTestTest, MasterStatesThatHoldBackOrRefresh) {
    // Disabled or out of schedule: "Wait for Master"; with SyncCounters the statistics count the master.
    for (uint8_t st : {uint8_t{9}, uint8_t{12}}) {
        tests.Items.clear();
        TCustomTest& m = tests.Add("m");
        if (st == 9) m.SetDisabled(true);
        else m.SetStatus(12, "", 0);
        TCustomTest& t = Dependant(m, mcAlive, true);
        t.SyncCounters = true;
        EXPECT_EQ(Run(t), 0);
        EXPECT_EQ(t.GetStatus(), 11);
        EXPECT_EQ(t.TestsCount, 1) << int(st);
    }
    // Checking: nothing happens.
    tests.Items.clear();
    TCustomTest& busy = tests.Add("busy");
    busy.SetStatus(5, "", 0);
    TCustomTest& t1 = Dependant(busy, mcAlive, false);
    EXPECT_EQ(Run(t1), 0);
    EXPECT_EQ(t1.GetStatus(), 0);
    EXPECT_FALSE(busy.RefreshNow);
    // Never tested: the master is asked to refresh.
    tests.Items.clear();
    TCustomTest& fresh = tests.Add("never");
    TCustomTest& t2 = Dependant(fresh, mcAlive, false);
    EXPECT_EQ(Run(t2), 0);
    EXPECT_TRUE(fresh.RefreshNow);
    EXPECT_EQ(t2.GetStatus(), 0);
    // Older than MastersLifetime (300 s): refreshed too; just younger runs the dependant.
    tests.Items.clear();
    TCustomTest& old = FreshMaster(1);
    TCustomTest& t3 = Dependant(old, mcAlive, false);
    clock.AddSeconds(299);
    EXPECT_EQ(Run(t3), 1);
    ASSERT_TRUE(Drain());
    clock.AddSeconds(1);
    t3.SetStatus(1, "", 0);
    EXPECT_EQ(Run(t3), 0);
    EXPECT_TRUE(old.RefreshNow);
    // A master that no longer exists neither holds nor blocks.
    tests.Items.clear();
    TCustomTest& lone = tests.Add("lone");
    lone.MasterCount = 1;
    lone.Masters[0] = TMasterRec{999, mcAlive};
    EXPECT_EQ(Run(lone), 1);
}

TEST_F(RunTestTest, UntestedMasterLaterInListRunsFirstThenDependant) {
    TCustomTest& m = tests.Add("m");
    TCustomTest& d = Dependant(m, mcAlive, false);
    std::swap(tests.Items[0], tests.Items[1]);  // the dependant first
    Tick();
    EXPECT_EQ(startedIds, (std::vector<int32_t>{m.TestId}));
    ASSERT_TRUE(Drain());
    Tick();
    EXPECT_EQ(startedIds, (std::vector<int32_t>{m.TestId, d.TestId}));
}

TEST_F(RunTestTest, MutualMastersDoNotStarveEachOther) {
    TCustomTest& a = tests.Add("a");
    TCustomTest& b = tests.Add("b");
    a.MasterCount = b.MasterCount = 1;
    a.Masters[0] = TMasterRec{b.TestId, mcAlive};
    b.Masters[0] = TMasterRec{a.TestId, mcAlive};
    for (int i = 0; i < 3; ++i) {
        Tick();
        ASSERT_TRUE(Drain());
        clock.AddSeconds(61);
    }
    EXPECT_EQ(a.GetStatus(), 1);
    EXPECT_EQ(b.GetStatus(), 1);
    EXPECT_EQ(startedIds.size(), 6u);
}

TEST_F(RunTestTest, FalseExpressionGivesSubstituteStatus) {
    const struct {
        const char* dpStatus;
        uint8_t plain;  // master status of "Wait for Master" without SyncAlerts
    } rows[] = {{"Bad", 8}, {"no ANSWER", 2}, {"Checking..", 11}, {"Disabled", 11}, {"whatever", 11}};
    for (const auto& row : rows) {
        for (bool sync : {false, true}) {
            tests.Items.clear();
            TCustomTest& t = tests.Add("expr");
            t.DependsOn = 1;
            t.DpExpression = "1 == 2";
            t.DpOStatus = row.dpStatus;
            t.SyncAlerts = sync;
            EXPECT_EQ(Run(t), 0) << row.dpStatus;
            EXPECT_EQ(t.GetStatus(), sync ? row.plain : 11) << row.dpStatus << sync;
        }
    }
    tests.Items.clear();
    TCustomTest& ok = tests.Add("expr");
    ok.DependsOn = 1;
    ok.DpExpression = "2 == 2";
    EXPECT_EQ(Run(ok), 1);
}

TEST_F(RunTestTest, NotTestedSubstituteWaitsForTheIntervalLikeAnyResult) {
    TCustomTest& t = tests.Add("expr");
    t.DependsOn = 1;
    t.DpExpression = "1 == 2";
    t.DpOStatus = "Not tested";
    t.SyncAlerts = true;
    t.Interval = 10.0 / kSecsPerDay;
    Tick();
    EXPECT_EQ(t.GetStatus(), 0);
    EXPECT_EQ(t.TestsCount, 1);
    // Not a first run again on the following ticks: nothing is started or counted until the interval.
    for (int s = 1; s < 10; ++s) {
        clock.AddSeconds(1);
        Tick();
    }
    EXPECT_EQ(t.TestsCount, 1);
    EXPECT_EQ(t.GetStatus(), 0);
    clock.AddSeconds(1.5);
    Tick();
    EXPECT_EQ(t.TestsCount, 2);
    EXPECT_TRUE(startedIds.empty());
    // The substitute was a result; once enabled again, or reset, the test is a first run once more.
    t.ResetStatistics(true);
    EXPECT_TRUE(t.AwaitsFirstRun());
    t.DpExpression = "2 == 2";
    Tick();
    EXPECT_EQ(startedIds, std::vector<int32_t>{t.TestId});
}

TEST_F(RunTestTest, NotTestedSubstituteOfAReferencedTestIsNotRefreshedEveryTick) {
    TCustomTest& server = tests.Add("Server");
    server.SetStatus(0, "", 0);  // a result "Not tested", as a dependency's substitute gives it
    TCustomTest& t = tests.Add("expr");
    t.DependsOn = 1;
    t.DpExpression = "%::Server::STATUSID% == 0";
    EXPECT_EQ(monitor->DependencyRefsPending(t.DpExpression), 0);
    EXPECT_FALSE(server.RefreshNow);
}

TEST_F(RunTestTest, ExpressionWaitsForNamedTests) {
    TCustomTest& server = tests.Add("Server");
    TCustomTest& t = tests.Add("expr");
    t.DependsOn = 1;
    t.DpExpression = "'%::server::Status%' == 'Ok'";
    monitor->SetMacroExpander([](const std::string& text, TCustomTest&) {
        return text == "'%::server::Status%' == 'Ok'" ? std::string("'Ok' == 'Ok'") : text;
    });
    // Never tested: refreshed, and the expression waits.
    EXPECT_EQ(monitor->DependencyRefsPending(t.DpExpression), 1);
    EXPECT_TRUE(server.RefreshNow);
    EXPECT_EQ(Run(t), 0);
    // Being checked: -1.
    server.SetStatus(5, "", 0);
    EXPECT_EQ(monitor->DependencyRefsPending(t.DpExpression), -1);
    // Fresh: evaluated, and it holds.
    server.SetStatus(7, "", 0);
    EXPECT_EQ(monitor->DependencyRefsPending(t.DpExpression), 0);
    EXPECT_EQ(Run(t), 1);
    // References without a test part or naming no test are skipped; an unclosed one ends the scan.
    EXPECT_EQ(monitor->DependencyRefsPending("%::nothing% %::Nobody::Status% %::Server::"), 0);
}

}  // namespace
