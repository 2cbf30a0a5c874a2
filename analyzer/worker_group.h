#pragma once
// A few threads that run batches of independent jobs; the calling thread takes part. The report
// writes its detailed pages with it: each page is a separate file made from the store, read only; the
// test list makes and sorts its rows with it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nv::tessaly {

class TWorkerGroup {
public:
    // threads counts the caller too; 1 runs every job in the caller.
    explicit TWorkerGroup(unsigned threads);
    ~TWorkerGroup();
    TWorkerGroup(const TWorkerGroup&) = delete;
    TWorkerGroup& operator=(const TWorkerGroup&) = delete;

    // Runs job(0) .. job(count - 1), each once, in any order and on any of the threads; returns when
    // all are done. A job must not throw.
    void Run(size_t count, const std::function<void(size_t)>& job);
    // The same, the caller breaking off at least every interval (between its own jobs, and while it
    // waits for the others') to call between(done), done being the jobs finished so far: a window
    // takes in its events there. When between returns false (or throws) the jobs not yet begun are
    // skipped; the call returns once those begun are done, false then (or passes the failure on).
    bool Run(size_t count, const std::function<void(size_t)>& job, std::chrono::milliseconds interval,
             const std::function<bool(size_t)>& between);

    // The threads a batch of pages is worth on this machine.
    static unsigned DefaultThreads();

private:
    void Work();
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(size_t)>* job_ = nullptr;
    size_t count_ = 0, next_ = 0, completed_ = 0;
    bool stop_ = false;
};

}  // namespace nv::tessaly
