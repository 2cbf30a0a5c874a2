// A worker group reuses a thread that finished its body for the next one, runs every body it accepted
// (also one handed to an idle thread just as the group stops), and stops its idle threads with it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "engine/cycle/synchronize.h"
#include "tests/support/frame_runner.h"

namespace {

using namespace std::chrono_literals;

// Waits until no body of the group is running (they end on their own here).
void WaitIdle(const nv::TWorkerGroup& group) {
    for (int i = 0; i < 2000 && group.Running() > 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(group.Running(), 0);
}

}  // namespace

// A thread's own counter survives from body to body only where the thread is reused (thread ids can
// repeat across threads, counters of a new thread start again).
thread_local int tBodiesOnThisThread = 0;

TEST(WorkerGroupTest, BodiesRunOneAfterAnotherShareOneThread) {
    nv::TWorkerGroup group;
    std::atomic<int> most{0};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(group.Start([&] {
            const int n = ++tBodiesOnThisThread;
            for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
            }
        }));
        WaitIdle(group);
        // The finished thread has to reach its wait before the next start can find it idle.
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GE(most.load(), 10) << "a thread was created per body";
    EXPECT_TRUE(group.StopAndJoin(1s));
}

TEST(WorkerGroupTest, BodiesRunningTogetherGetThreadsOfTheirOwn) {
    nv::TWorkerGroup group;
    constexpr int kBodies = 8;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> started{0};
    std::mutex lock;
    std::set<std::thread::id> threads;
    for (int i = 0; i < kBodies; ++i) {
        ASSERT_TRUE(group.Start([&, go] {
            {
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
            }
            ++started;
            go.wait();
        }));
    }
    for (int i = 0; i < 2000 && started < kBodies; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(started.load(), kBodies) << "a body waited for another one to end";
    EXPECT_EQ(threads.size(), static_cast<size_t>(kBodies));
    release.set_value();
    WaitIdle(group);
    EXPECT_TRUE(group.StopAndJoin(1s));
}

TEST(WorkerGroupTest, EveryAcceptedBodyRunsAndStopEndsTheIdleThreads) {
    std::atomic<int> ran{0};
    std::atomic<int> sawStop{0};
    {
        nv::TWorkerGroup group;
        ASSERT_TRUE(group.Start([&] { ++ran; }));
        WaitIdle(group);
        std::this_thread::sleep_for(5ms);  // the thread is idle now
        // Handed to the idle thread, then the group stops at once: the body still runs, and sees the stop.
        ASSERT_TRUE(group.Start([&] {
            for (int i = 0; i < 1000 && !group.Terminated(); ++i) std::this_thread::sleep_for(1ms);
            if (group.Terminated()) ++sawStop;
            ++ran;
        }));
        EXPECT_TRUE(group.StopAndJoin(5s));
        EXPECT_EQ(ran.load(), 2);
        EXPECT_EQ(sawStop.load(), 1);
        EXPECT_FALSE(group.Start([&] { ++ran; })) << "a stopped group took a body";
    }
    EXPECT_EQ(ran.load(), 2);
}

TEST(WorkerGroupTest, IdleThreadsFollowTheCapSoABurstReusesThem) {
    // Two bursts of 150 bodies that run together: with the cap at 150 the second burst creates no thread;
    // with the cap at 20 all but 20 threads end between the bursts.
    for (const int cap : {150, 20}) {
        SCOPED_TRACE(cap);
        nv::TWorkerGroup group;
        group.SetMaxIdle(cap);
        for (int burst = 0; burst < 2; ++burst) {
            std::promise<void> release;
            std::shared_future<void> go = release.get_future().share();
            for (int i = 0; i < 150; ++i) ASSERT_TRUE(group.Start([go] { go.wait(); }));
            EXPECT_EQ(group.Threads(), 150);
            release.set_value();
            WaitIdle(group);
            // The threads over the cap end as their bodies return.
            for (int i = 0; i < 2000 && group.Threads() > cap; ++i) std::this_thread::sleep_for(1ms);
            EXPECT_EQ(group.Threads(), cap);
        }
        EXPECT_TRUE(group.StopAndJoin(5s));
    }
}

// Results arrive in bursts: 64 workers hand 200 calls each to the main thread at once. The main thread
// is woken once per batch, so a call added while it takes the queue must still run: every call runs
// once, in the main thread, in each worker's order, and no worker is left waiting.
TEST(WorkerGroupTest, BurstsOfSynchronizeCallsAllRunOnceInTheMainThread) {
    nvtest::EnsureCoreApp();
    nv::TWorkerGroup group;
    constexpr int kWorkers = 64, kCalls = 200;
    std::vector<int> next(kWorkers, 0);  // main thread only
    std::atomic<int> outOfOrder{0}, offMain{0}, refused{0};
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_TRUE(group.Start([&, w] {
            for (int c = 0; c < kCalls; ++c) {
                const bool ran = group.Synchronize([&, w, c] {
                    if (!nv::IsMainThread()) ++offMain;
                    if (next[static_cast<size_t>(w)]++ != c) ++outOfOrder;
                });
                if (!ran) ++refused;
            }
        }));
    }
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (group.Running() > 0 && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(group.Running(), 0) << "a worker still waits for its call";
    for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(next[static_cast<size_t>(w)], kCalls) << w;
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(group.StopAndJoin(5s));
}

// A test's result is posted: the worker goes on at once, and the main thread runs the calls of a turn in
// a batch. Posted and waited-for calls of one worker still run in the order made, in the main thread,
// and a posted call counts as running until it has run, so Running() == 0 means every result is in.
TEST(WorkerGroupTest, PostedCallsRunInOrderWithSynchronizeAndCountUntilRun) {
    nvtest::EnsureCoreApp();
    nv::TWorkerGroup group;
    constexpr int kWorkers = 32, kCalls = 300;
    std::vector<int> next(kWorkers, 0);  // main thread only
    std::atomic<int> outOfOrder{0}, offMain{0}, refused{0}, bodiesDone{0};
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_TRUE(group.Start([&, w] {
            for (int c = 0; c < kCalls; ++c) {
                auto fn = [&, w, c] {
                    if (!nv::IsMainThread()) ++offMain;
                    if (next[static_cast<size_t>(w)]++ != c) ++outOfOrder;
                };
                // Mostly posted; every 50th waits, as an intermediate status would.
                const bool ok = c % 50 == 49 ? group.Synchronize(fn) : group.Post(fn);
                if (!ok) ++refused;
            }
            ++bodiesDone;
        }));
    }
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (group.Running() > 0 && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(group.Running(), 0);
    EXPECT_EQ(bodiesDone.load(), kWorkers);
    for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(next[static_cast<size_t>(w)], kCalls) << w;
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(group.StopAndJoin(5s));

    // A body that only posts has ended long before its call runs: the group still counts the call.
    nv::TWorkerGroup solo;
    std::atomic<bool> posted{false};
    bool ran = false;
    ASSERT_TRUE(solo.Start([&] {
        solo.Post([&] { ran = true; });
        posted = true;
    }));
    for (int i = 0; i < 2000 && !posted; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // the body has returned
    EXPECT_EQ(solo.Running(), 1);
    EXPECT_EQ(solo.Threads(), 1) << "a posted call was counted as a thread";
    EXPECT_FALSE(ran);
    for (int i = 0; i < 2000 && solo.Running() > 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(solo.StopAndJoin(5s));
}

// At exit the posted results not yet applied are dropped: the stop does not wait for them (the main thread
// is the one stopping) and they never run afterwards, when what they touch may be gone.
TEST(WorkerGroupTest, StopDropsPostedCallsAtOnceAndRefusesNewOnes) {
    nvtest::EnsureCoreApp();
    std::atomic<int> ran{0};
    {
        nv::TWorkerGroup group;
        std::atomic<int> posted{0};
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(group.Start([&] {
                if (group.Post([&] { ++ran; })) ++posted;
            }));
        for (int i = 0; i < 2000 && posted < 8; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(posted.load(), 8);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(group.StopAndJoin(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        EXPECT_EQ(group.Running(), 0);
        std::atomic<bool> refused{false};
        std::thread([&] { refused = !group.Post([&] { ++ran; }); }).join();
        EXPECT_TRUE(refused.load());
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ran.load(), 0);
}

// A monitor's tick starts its tests in one burst. With a ramp step the burst waits for the threads that
// are awake: quick bodies all run without a thread woken for each, bodies that block still get a thread
// each within a few steps, and a stop drops the bodies no thread has taken.
TEST(WorkerGroupTest, ARampedBurstRunsOnTheAwakeThreadsAndGrowsOnlyForBodiesThatWait) {
    nvtest::EnsureCoreApp();
    auto pump = [](nv::TWorkerGroup& group, auto done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        (void)group;
    };
    {
        SCOPED_TRACE("quick bodies");
        nv::TWorkerGroup group;
        group.SetRampStep(1ms);
        constexpr int kBodies = 64;
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::vector<int> order;
        for (int i = 0; i < kBodies; ++i) {
            ASSERT_TRUE(group.Start([&, i] {
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
                order.push_back(i);
            }));
        }
        pump(group, [&] { return group.Running() == 0; });
        ASSERT_EQ(group.Running(), 0);
        EXPECT_EQ(order.size(), static_cast<size_t>(kBodies));
        EXPECT_LE(threads.size(), static_cast<size_t>(kBodies / 2)) << "a thread was woken per body";
        EXPECT_TRUE(group.StopAndJoin(5s));
    }
    {
        SCOPED_TRACE("bodies that wait for each other");
        nv::TWorkerGroup group;
        group.SetRampStep(1ms);
        constexpr int kBodies = 40;
        std::atomic<int> started{0};
        std::atomic<int> timedOut{0};
        for (int i = 0; i < kBodies; ++i) {
            ASSERT_TRUE(group.Start([&] {
                ++started;
                const auto end = std::chrono::steady_clock::now() + 20s;
                while (started < kBodies && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
                if (started < kBodies) ++timedOut;
            }));
        }
        pump(group, [&] { return group.Running() == 0; });
        EXPECT_EQ(started.load(), kBodies);
        EXPECT_EQ(timedOut.load(), 0) << "a body waited for a thread while others blocked";
        EXPECT_EQ(group.Threads(), kBodies);
        EXPECT_TRUE(group.StopAndJoin(5s));
    }
    {
        SCOPED_TRACE("a stop with bodies still queued");
        nv::TWorkerGroup group;
        group.SetRampStep(1ms);
        std::atomic<bool> firstRunning{false};
        std::atomic<int> ran{0};
        const auto held = std::make_shared<int>(0);
        ASSERT_TRUE(group.Start([&] {
            firstRunning = true;
            group.WaitTerminated(20s);
        }));
        for (int i = 0; i < 2000 && !firstRunning; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(firstRunning.load());
        // The only awake thread is busy and no turn of the event loop comes: these stay queued.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(group.Start([&, held] { ++ran; }));
        EXPECT_EQ(group.Running(), 6);
        EXPECT_TRUE(group.StopAndJoin(5s));
        EXPECT_EQ(group.Running(), 0);
        EXPECT_EQ(held.use_count(), 1) << "a dropped body was kept";
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(ran.load(), 0);
    }
}
