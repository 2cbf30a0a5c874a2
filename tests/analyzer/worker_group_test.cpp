// The threads that write a report's detailed pages: every job of every batch runs exactly once, the
// batch is whole when Run returns, and a thread that wakes late never runs a job of a finished batch.
#include "analyzer/worker_group.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
