// The main-thread handover. A call is queued on the main thread's event loop and the worker waits on a
// condition of its own; the main thread runs the call unless the group was stopped meanwhile. Both the
// running and the dropping of a call happen in the main thread, so they never race; the call's mutex is
// taken on both sides, which also orders the worker's writes before the main thread's reads.
#include "engine/synchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace nv {

namespace {

std::atomic<std::thread::id> gMainThreadId{std::this_thread::get_id()};
std::mutex gMainObjectLock;
QPointer<QObject> gMainObject;

QObject* MainObject() {
    std::lock_guard<std::mutex> g(gMainObjectLock);
    return gMainObject.data();
}

struct TSyncCall {
    std::function<void()> Fn;
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Dropped = false;
    std::exception_ptr Error;
};

}  // namespace

void InitMainThread() {
    gMainThreadId = std::this_thread::get_id();
    std::lock_guard<std::mutex> g(gMainObjectLock);
    if (gMainObject && gMainObject->thread() == QThread::currentThread()) return;
    // Parented to the application, so it goes with it; a later application gets a fresh one.
    gMainObject = new QObject(QCoreApplication::instance());
}

bool IsMainThread() { return std::this_thread::get_id() == gMainThreadId.load(); }

struct TWorkerGroup::State {
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    bool Stopping = false;
    int Running = 0;
    std::set<std::shared_ptr<TSyncCall>> Pending;
};

TWorkerGroup::TWorkerGroup() : state_(std::make_shared<State>()) {}

TWorkerGroup::~TWorkerGroup() { StopAndJoin(kDefaultDeadline); }

bool TWorkerGroup::Start(std::function<void()> body) {
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        if (state_->Stopping) return false;
        ++state_->Running;
    }
    // The thread keeps the state alive: a worker left behind after the deadline still finds its group.
    std::thread([st = state_, body = std::move(body)]() mutable {
        try {
            body();
        } catch (...) {
            // A body reports its own failures; nothing may escape a thread.
        }
        body = nullptr;  // the body's captures go before the group hears of the end
        std::lock_guard<std::mutex> g(st->Lock);
        --st->Running;
        st->Changed.notify_all();
    }).detach();
    return true;
}

bool TWorkerGroup::Synchronize(const std::function<void()>& fn) {
    if (IsMainThread()) {
        if (Terminated()) return false;
        fn();
        return true;
    }
    QObject* target = MainObject();
    if (!target) return false;
    auto call = std::make_shared<TSyncCall>();
    call->Fn = fn;
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        if (state_->Stopping) return false;
        state_->Pending.insert(call);
    }
    {
        // Taken before queueing so the main thread's lock of the same mutex orders this thread's writes.
        std::lock_guard<std::mutex> g(call->Lock);
    }
    std::weak_ptr<State> weakState = state_;
    QMetaObject::invokeMethod(
        target,
        [call, weakState]() {
            std::unique_lock<std::mutex> lk(call->Lock);
            if (call->Dropped || call->Finished) return;
            lk.unlock();
            try {
                call->Fn();
            } catch (...) {
                call->Error = std::current_exception();
            }
            lk.lock();
            call->Finished = true;
            call->Done.notify_all();
        },
        Qt::QueuedConnection);

    bool ran = false;
    {
        std::unique_lock<std::mutex> lk(call->Lock);
        call->Done.wait(lk, [&] { return call->Finished || call->Dropped; });
        ran = call->Finished;
    }
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        state_->Pending.erase(call);
    }
    if (ran && call->Error) std::rethrow_exception(call->Error);
    return ran;
}

bool TWorkerGroup::Terminated() const {
    std::lock_guard<std::mutex> g(state_->Lock);
    return state_->Stopping;
}

bool TWorkerGroup::WaitTerminated(std::chrono::milliseconds time) const {
    std::unique_lock<std::mutex> lk(state_->Lock);
    return state_->Changed.wait_for(lk, time, [&] { return state_->Stopping; });
}

bool TWorkerGroup::StopAndJoin(std::chrono::milliseconds deadline) {
    std::set<std::shared_ptr<TSyncCall>> pending;
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        state_->Stopping = true;
        pending.swap(state_->Pending);
        state_->Changed.notify_all();
    }
    for (const auto& call : pending) {
        std::lock_guard<std::mutex> g(call->Lock);
        if (!call->Finished) call->Dropped = true;
        call->Done.notify_all();
    }
    std::unique_lock<std::mutex> lk(state_->Lock);
    return state_->Changed.wait_for(lk, deadline, [&] { return state_->Running == 0; });
}

int TWorkerGroup::Running() const {
    std::lock_guard<std::mutex> g(state_->Lock);
    return state_->Running;
}

TWorkerGroup& ProcessWorkers() {
    static TWorkerGroup* group = new TWorkerGroup();  // lives to the end; the exit path stops it
    return *group;
}

bool Synchronize(const std::function<void()>& fn) { return ProcessWorkers().Synchronize(fn); }

}  // namespace nv
