// Many test threads at once: results delivered while the main thread edits the list, and an exit while
// checks are still running. Run under ThreadSanitizer by `make test-tsan`.
#include "tests/engine/monitor_fixture.h"

using namespace nv;
using namespace nvtest;

namespace {

class ThreadsTest : public MonitorFixture {};

TEST_F(ThreadsTest, TwoHundredThreadsDeliverWhileTheListChanges) {
    SetSettings([](TSettings& s) { s.Norvan.MaxThreads = 200; });
    for (int i = 0; i < 200; ++i) tests.Add("t" + std::to_string(i)).UseCommonLog = true;
    // Each check also reads its clone, as real checks do.
    monitor->SetThreadFactory([this](TCustomTest& t) -> std::unique_ptr<TCustomTestThread> {
        startedIds.push_back(t.TestId);
        return std::make_unique<RecordingThread>(t, 1, "", nullptr, [](RecordingThread& th) {
            th.Reply = std::to_string(th.Clone->TestId) + " ms";
        });
    });
    // Every result that is stored belongs to a test that is in the list at that moment.
    int stored = 0;
    alerts.OnTestActions = [&](TCustomTest& t) {
        EXPECT_EQ(tests.FindById(t.TestId), &t) << t.Title;
        ++stored;
    };
    Tick();
    ASSERT_EQ(startedIds.size(), 200u);

    // Meanwhile the main thread deletes every third test, edits others and adds new ones.
    std::set<int32_t> removed;
    for (int32_t id = 3; id <= 200; id += 3) {
        tests.Remove(id);
        removed.insert(id);
        if (TCustomTest* t = tests.FindById(id + 1)) t->Title += " (edited)";
        tests.Add("new" + std::to_string(id));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(Drain());
    for (const auto& t : tests.Items) {
        if (t->TestId > 200) {
            EXPECT_EQ(t->GetStatus(), 0);
            continue;
        }
        EXPECT_EQ(t->GetStatus(), 1) << t->TestId;
        EXPECT_EQ(t->Reply, std::to_string(t->TestId) + " ms");
    }
    // At least the results of the tests that stayed were stored, and no more than one per run.
    EXPECT_GE(stored, 200 - static_cast<int>(removed.size()));
    EXPECT_LE(stored, 200);
    EXPECT_EQ(log.Common.size(), static_cast<size_t>(stored));
}

TEST_F(ThreadsTest, ExitWhileChecksRunStopsAndJoinsThem) {
    SetSettings([](TSettings& s) { s.Norvan.MaxThreads = 50; });
    for (int i = 0; i < 50; ++i) tests.Add("slow" + std::to_string(i));
    // Every check on a thread of its own at once, with no turn of the event loop: the exit finds all
    // fifty running (a check still queued for a thread is dropped by the stop instead).
    monitor->Workers().SetRampStep(std::chrono::milliseconds(0));
    std::atomic<int> stoppedEarly{0};
    monitor->SetThreadFactory([&](TCustomTest& t) -> std::unique_ptr<TCustomTestThread> {
        // A check with a long time-out that watches for the stop request.
        return std::make_unique<RecordingThread>(t, 1, "", nullptr, [&](RecordingThread& th) {
            if (th.WaitTerminated(600000)) ++stoppedEarly;
        });
    });
    Tick();
    // A second group of threads already waiting for the main thread when the exit comes.
    for (int i = 0; i < 20; ++i) tests.Add("quick" + std::to_string(i));
    monitor->SetThreadFactory([](TCustomTest& t) -> std::unique_ptr<TCustomTestThread> {
        return std::make_unique<RecordingThread>(t, 2, "", nullptr);
    });
    Tick();
    EXPECT_GT(monitor->Workers().Running(), 0);
    EXPECT_TRUE(monitor->StopTestThreads(std::chrono::seconds(30)));
    EXPECT_EQ(monitor->Workers().Running(), 0);
    EXPECT_EQ(stoppedEarly.load(), 50);
    // Nothing was stored after the stop: no queued result runs later either.
    QCoreApplication::processEvents();
    for (const auto& t : tests.Items) EXPECT_EQ(t->GetStatus(), 5) << t->Title;
    monitor.reset();
    QCoreApplication::processEvents();
    monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &tests, nullptr, &services, &log, &alerts});
}

}  // namespace
