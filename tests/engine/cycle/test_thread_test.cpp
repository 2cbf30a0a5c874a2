// The test thread frame: the result of a run, reversed alerts, runs without a verdict or with a failure,
// results of tests that left the list, and agent tests without an agent.
#include "tests/engine/monitor_fixture.h"

#include "engine/cycle/test_thread_classes.h"

using namespace nv;
using namespace nvtest;

namespace {

// Unlike a direct SetStatus, a result here goes the whole way: the monitor asks the factory for a
// thread, the thread runs on a clone of the test, and Drain waits until the result has been
// delivered.
class TestThreadTest : public MonitorFixture {
protected:
    // Runs one check of t with the given body and lets it deliver.
    void RunWith(TCustomTest& t, std::function<void(RecordingThread&)> body, uint8_t status = 1,
                 const std::string& reply = "5 ms") {
        // Body, status and reply are captured by copy, because the factory stays installed in the
        // monitor after RunWith has returned and its parameters are gone.
        monitor->SetThreadFactory([=, this](TCustomTest& test) -> std::unique_ptr<TCustomTestThread> {
            startedIds.push_back(test.TestId);
            return std::make_unique<RecordingThread>(test, status, reply, &gate, body);
        });
        int started = 0;
        monitor->RunTest(t, started);
        ASSERT_TRUE(Drain());
    }
};

TEST(ReverseStatusTest, Table) {
    // Statuses 1 and 7 become 8, while 2, 8 and 10 become 7; the rest map to themselves. Reversing
    // twice is therefore not the identity: 1 gives 8, and 8 gives 7.
    const uint8_t want[13] = {0, 8, 7, 3, 4, 5, 6, 8, 7, 9, 7, 11, 12};
    for (uint8_t s = 0; s < 13; ++s) EXPECT_EQ(ReverseStatus(s), want[s]) << int(s);
}

TEST_F(TestThreadTest, ReverseAlertTurnsTheVerdictAndKeepsTheReply) {
    const struct {
        uint8_t got, shown;
    } rows[] = {{1, 8}, {2, 7}, {3, 3}, {10, 7}};
    for (const auto& row : rows) {
        tests.Items.clear();
        TCustomTest& t = tests.Add("rev");
        t.ReverseAlert = true;
        RunWith(t, {}, row.got, "12 ms");
        EXPECT_EQ(t.GetStatus(), row.shown) << int(row.got);
        EXPECT_EQ(t.Reply, "12 ms");
    }
}

TEST_F(TestThreadTest, RunsWithoutVerdictOrWithFailureEndAsUnknown) {
    const struct {
        const char* name;
        // The body changes a thread that starts with RunWith's defaults, status 1 and "5 ms". The
        // last row sets only the status, which is why "5 ms" survives there, while the empty reply
        // of the first row is replaced by "No result".
        std::function<void(RecordingThread&)> body;
        uint8_t status;
        std::string reply;
    } rows[] = {
        {"no verdict", [](RecordingThread& th) { th.Status = 0, th.Reply.clear(); }, 3, "No result"},
        {"no verdict, message", [](RecordingThread& th) { th.Status = 0, th.Reply = "half done"; }, 3, "half done"},
        {"exception", [](RecordingThread&) { throw Exception("socket closed"); }, 3, "socket closed"},
        {"not a result status", [](RecordingThread& th) { th.Status = 9, th.Reply = "x"; }, 3, "x"},
        {"checking", [](RecordingThread& th) { th.Status = 5; }, 3, "5 ms"},
    };
    for (const auto& row : rows) {
        tests.Items.clear();
        TCustomTest& t = tests.Add(row.name);
        RunWith(t, row.body);
        EXPECT_EQ(t.GetStatus(), row.status) << row.name;
        EXPECT_EQ(t.Reply, row.reply) << row.name;
    }
}

TEST_F(TestThreadTest, HooksRunInTheMainThreadInOrder) {
    TCustomTest& t = tests.Add("hooks");
    std::vector<std::string> order;
    // RunWith is not used here, as the hooks have to be on the thread before the monitor gets it.
    monitor->SetThreadFactory([&](TCustomTest& test) -> std::unique_ptr<TCustomTestThread> {
        auto th = std::make_unique<RecordingThread>(test, 7, "ok", &gate);
        th->BeforeStatus = [&](TCustomTest& x) {
            EXPECT_TRUE(IsMainThread());
            order.push_back("before " + std::to_string(x.GetStatus()));
        };
        th->OnResult = [&](TCustomTest& x) { order.push_back("result " + std::to_string(x.GetStatus())); };
        return th;
    });
    int started = 0;
    monitor->RunTest(t, started);
    ASSERT_TRUE(Drain());
    // OnResult also fires for the move to 5 at the start. BeforeStatus still sees 5, since it runs
    // before the new status is stored.
    EXPECT_EQ(order, (std::vector<std::string>{"result 5", "before 5", "result 7"}));
}

TEST_F(TestThreadTest, ResultOfDeletedTestIsDropped) {
    TCustomTest& t = tests.Add("gone");
    tests.Add("stays");
    t.UseCommonLog = true;
    // The closed gate holds both results back, so that the test can be removed while its check is
    // under way.
    gate.Close();
    Tick();
    ASSERT_EQ(startedIds.size(), 2u);
    // Taken after the start, so that only what the results add is compared.
    const size_t actionsBefore = alerts.TestActions.size();
    tests.Remove(1);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(tests.Count(), 1);
    // From here on the checks go through the list, since t named the removed test.
    EXPECT_EQ(tests.Items[0]->GetStatus(), 1);
    // Only the remaining test's result caused an alert round or a log record.
    EXPECT_EQ(alerts.TestActions.size(), actionsBefore + 1);
    EXPECT_EQ(std::count(alerts.TestActions.begin(), alerts.TestActions.end(), "gone"), 0);
    EXPECT_TRUE(log.Common.empty());
}

TEST_F(TestThreadTest, ResultForIdNowNamingAnotherObjectIsDropped) {
    for (int i = 0; i < 20; ++i) tests.Add("t" + std::to_string(i));
    gate.Close();
    Tick();
    // A reload: the same ids, new objects (some may even reuse the old addresses).
    tests.Items.clear();
    // The ids 1 to 20 are given explicitly, so each late result finds a test with its id. Matching
    // by id alone would move one of them away from status 0.
    for (int i = 0; i < 20; ++i) tests.Add("t" + std::to_string(i), 0, i + 1);
    ASSERT_TRUE(Drain());
    for (const auto& t : tests.Items) EXPECT_EQ(t->GetStatus(), 0) << t->Title;
}

TEST_F(TestThreadTest, UnknownAgentRunsLocallyForThisRunOnly) {
    TCustomTest& t = tests.Add("agent");
    t.AgentId = 42;
    // Neither -1 nor 42, so a body that never ran would show up in the check.
    int agentIdSeen = -2;
    // Only the thread's clone is switched to -1. The test in the list keeps 42, so the setting is
    // not lost after one local run.
    RunWith(t, [&](RecordingThread& th) { agentIdSeen = th.Clone->AgentId; });
    EXPECT_EQ(agentIdSeen, -1);
    EXPECT_EQ(t.AgentId, 42);
    EXPECT_EQ(t.GetStatus(), 1);
}

TEST_F(TestThreadTest, MethodWithoutAgentVariantAnswersNotImplemented) {
    // The agent exists this time, so the run does not fall back to a local one, which would have
    // given status 1.
    services.Agents[5] = TAgentRecord{"127.0.0.1", 1, 100, "pw"};
    TCustomTest& t = tests.Add("agent");
    t.AgentId = 5;
    RunWith(t, {});
    EXPECT_EQ(t.GetStatus(), 3);
    EXPECT_EQ(t.Reply, "not implemented");
}

TEST_F(TestThreadTest, ClassTableHasOneRowPerMethod) {
    int serviceUser = 0;
    for (int id = 0; id < kTestMethodsCount; ++id) {
        // The id is used as an index into the table, so a row added or moved out of order fails
        // here.
        EXPECT_EQ(TestThreadClass(id).MethodId, id);
        serviceUser += TestThreadClass(id).RunsAsServiceUser;
    }
    EXPECT_EQ(serviceUser, 18);
    EXPECT_STREQ(TestThreadClass(37).ClassName, "TTextLogTestThread");
    EXPECT_THROW(TestThreadClass(38), Exception);
}

TEST_F(TestThreadTest, StoppedGroupRefusesNewRunsAndLeavesNoTestChecking) {
    TCustomTest& t = tests.Add("late");
    // Stopped before the tick, so the run is refused; the test must then end at 3 and not stay at
    // 5.
    monitor->StopTestThreads();
    Tick();
    EXPECT_EQ(t.GetStatus(), 3);
}

}  // namespace
