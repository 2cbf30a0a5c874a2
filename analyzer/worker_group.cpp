#include "analyzer/worker_group.h"

#include <algorithm>
#include <exception>
#include <sched.h>

namespace nv::tessaly {

TWorkerGroup::TWorkerGroup(unsigned threads) {
    for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

TWorkerGroup::~TWorkerGroup() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (auto& t : threads_) t.join();
}

unsigned TWorkerGroup::DefaultThreads() {
    // The processors this process may run on (taskset, a container's share), not all of the machine's:
    // threads beyond them only take turns. Writing pages gains little past four threads: the memory
    // and the file system take their share.
    unsigned usable = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) usable = static_cast<unsigned>(CPU_COUNT(&set));
    return std::clamp(usable, 1u, 4u);
}

void TWorkerGroup::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        start_.wait(lock, [this] { return stop_ || next_ < count_; });
        if (stop_) return;
        // Jobs are taken one at a time under the lock: a batch is a few jobs of a page each, so the
        // lock costs nothing beside them, and a thread that wakes late cannot take a finished batch's job.
        const size_t i = next_++;
        lock.unlock();
        (*job_)(i);
        lock.lock();
        if (++completed_ == count_) done_.notify_one();
    }
}

void TWorkerGroup::Run(size_t count, const std::function<void(size_t)>& job) {
    // The break-off form, never due within the run: one way of handing out and awaiting the jobs.
    Run(count, job, std::chrono::hours(24), [](size_t) { return true; });
}

bool TWorkerGroup::Run(size_t count, const std::function<void(size_t)>& job, std::chrono::milliseconds interval,
                       const std::function<bool(size_t)>& between) {
    if (count == 0) return true;
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = completed_ = 0;
    if (!threads_.empty()) start_.notify_all();
    bool whole = true;
    // A failure of between gives up the jobs, and passes on once none runs: the jobs use what the
    // caller holds.
    std::exception_ptr failure;
    auto due = Clock::now() + interval;
    // Called with the lock held; between runs without it.
    auto breakOff = [&] {
        const size_t done = completed_;
        lock.unlock();
        bool goOn = false;
        try {
            goOn = between(done);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        due = Clock::now() + interval;
        if (!goOn) {
            // No further job begins: the skipped ones count as done for the threads' wait.
            whole = false;
            completed_ += count_ - next_;
            next_ = count_;
        }
    };
    while (next_ < count_) {
        const size_t i = next_++;
        lock.unlock();
        job(i);
        lock.lock();
        ++completed_;
        if (Clock::now() >= due) breakOff();
    }
    while (completed_ != count_) {
        // A worker that finishes the last job wakes this one; otherwise it breaks off when due, until
        // it has given up.
        if (!whole) {
            done_.wait(lock, [this] { return completed_ == count_; });
            break;
        }
        if (done_.wait_until(lock, due, [this] { return completed_ == count_; })) break;
        breakOff();
    }
    job_ = nullptr;
    count_ = next_ = completed_ = 0;
    if (failure) {
        lock.unlock();
        std::rethrow_exception(failure);
    }
    return whole;
}

}  // namespace nv::tessaly
