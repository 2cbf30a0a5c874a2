#pragma once
// A few threads that run batches of independent jobs; the calling thread takes part. The report
// writes its detailed pages with it: each page is a separate file made from the store, read only.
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
