// The threads that write a report's detailed pages and make the test list's rows: every job of every
// batch runs exactly once, the batch is whole when Run returns, and a thread that wakes late never runs
// a job of a finished batch; a caller that breaks off to take in its events is called while the jobs
// run, and when it gives up no further job begins.
#include "analyzer/worker_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerGroup, EveryJobOfEveryBatchRunsOnceBeforeRunReturns) {
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        nv::tessaly::TWorkerGroup group(threads);
        std::vector<std::atomic<int>> runs(64);
        // Batches smaller and larger than the group, and empty ones, one after another.
        for (size_t batch = 0; batch < 400; ++batch) {
            const size_t count = (batch * 7) % 23;
            for (auto& r : runs) r = 0;
            const std::function<void(size_t)> job = [&](size_t i) { runs[i].fetch_add(1); };
            group.Run(count, job);
            for (size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i].load(), i < count ? 1 : 0) << "threads " << threads << " batch " << batch << " job " << i;
        }
    }
}

TEST(WorkerGroup, ACallerBreakingOffIsCalledWhileTheJobsRunAndMayGiveUp) {
    using namespace std::chrono_literals;
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        nv::tessaly::TWorkerGroup group(threads);
        std::vector<std::atomic<int>> runs(200);
        const std::function<void(size_t)> job = [&](size_t i) {
            std::this_thread::sleep_for(3ms);
            runs[i].fetch_add(1);
        };
        // To the end: called in between with the jobs done so far, never more than there are.
        std::vector<size_t> seen;
        EXPECT_TRUE(group.Run(runs.size(), job, 1ms, [&](size_t done) {
            seen.push_back(done);
            return true;
        }));
        for (auto& r : runs) EXPECT_EQ(r.exchange(0), 1);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.back(), runs.size());
        // Giving up at the first call: the jobs begun by then end, no other begins, and Run says so.
        size_t calls = 0;
        EXPECT_FALSE(group.Run(runs.size(), job, 1ms, [&](size_t) {
            ++calls;
            return false;
        }));
        EXPECT_EQ(calls, 1u);
        size_t ran = 0;
        for (auto& r : runs) ran += static_cast<size_t>(r.exchange(0));
        // Alone, the caller ran its first job; with threads beside it, far from all.
        if (threads == 1) {
            EXPECT_EQ(ran, 1u);
        }
        EXPECT_GE(ran, 1u);
        EXPECT_LT(ran, runs.size() / 2);
        // A failure in between gives up as well, and comes out of Run once no job runs.
        std::atomic<int> running{0};
        size_t afterwards = 0;
        const std::function<void(size_t)> counted = [&](size_t i) {
            ++running;
            job(i);
            --running;
        };
        EXPECT_THROW(group.Run(runs.size(), counted, 1ms,
                               [&](size_t) -> bool {
                                   throw std::runtime_error("the window failed");
                               }),
                     std::runtime_error);
        EXPECT_EQ(running.load(), 0);
        for (auto& r : runs) afterwards += static_cast<size_t>(r.exchange(0));
        EXPECT_LT(afterwards, runs.size() / 2);
        // The group takes a whole batch afterwards.
        group.Run(runs.size(), job);
        for (auto& r : runs) EXPECT_EQ(r.exchange(0), 1);
    }
}

}  // namespace
