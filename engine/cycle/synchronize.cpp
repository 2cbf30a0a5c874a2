// The main-thread handover. A worker puts its call on a queue of our own and wakes the main thread's event
// loop through an eventfd watched by a socket notifier; the main thread takes the queue and runs each call
// unless its group was stopped meanwhile. Every piece of shared data passes through our own mutexes (none
// through the event loop's internal queue), so the hand-over is ordered for the thread checker as well.
// Both the running and the dropping of a call happen in the main thread, so they never race.
#include "engine/cycle/synchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/model/deferred_free.h"

namespace nv {

namespace {

struct TSyncCall {
    std::function<void()> Fn;
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Dropped = false;
    // Posted: nobody waits for it, and Fn settles its own accounts.
    bool Posted = false;
    std::exception_ptr Error;
};

std::atomic<std::thread::id> gMainThreadId{std::this_thread::get_id()};

// The wake-up channel of the main thread and its queue of calls.
std::mutex gQueueLock;
std::deque<std::shared_ptr<TSyncCall>> gQueue;
int gWakeFd = -1;
QPointer<QSocketNotifier> gNotifier;

void RunQueuedCalls() {
    uint64_t count = 0;
    while (::read(gWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::deque<std::shared_ptr<TSyncCall>> calls;
    {
        std::lock_guard<std::mutex> g(gQueueLock);
        calls.swap(gQueue);
    }
    for (const auto& call : calls) {
        if (call->Posted) {
            call->Fn();
            continue;
        }
        {
            std::lock_guard<std::mutex> g(call->Lock);
            if (call->Dropped || call->Finished) continue;
        }
        std::exception_ptr error;
        try {
            call->Fn();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> g(call->Lock);
            call->Error = error;
            call->Finished = true;
        }
        // Woken after the lock is let go, the worker does not wake only to wait for it; the call stays
        // alive in this queue until the loop ends.
        call->Done.notify_all();
    }
}

// False when no main thread listens (no InitMainThread yet).
bool QueueCall(const std::shared_ptr<TSyncCall>& call) {
    std::lock_guard<std::mutex> g(gQueueLock);
    if (gWakeFd < 0) return false;
    // Only the first call of a batch wakes the main thread: it reads the wake-up before it takes the
    // queue, so a call added to a queue that still holds others is taken with them. A burst of results
    // then costs one wake-up of the main thread, not one each.
    const bool first = gQueue.empty();
    gQueue.push_back(call);
    if (!first) return true;
    const uint64_t one = 1;
    while (::write(gWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

void InitMainThread() {
    gMainThreadId = std::this_thread::get_id();
    // Tests and folders removed inside a result or an action are freed on a later turn of this loop.
    SetDeferredFreePoster([](std::function<void()> run) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            run();
            return;
        }
        QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
    });
    std::lock_guard<std::mutex> g(gQueueLock);
    if (gNotifier && gNotifier->thread() == QThread::currentThread()) return;
    if (gWakeFd < 0) gWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Parented to the application, so it goes with it; a later application gets a fresh one.
    gNotifier = new QSocketNotifier(gWakeFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(gNotifier.data(), &QSocketNotifier::activated, [] { RunQueuedCalls(); });
}

bool IsMainThread() { return std::this_thread::get_id() == gMainThreadId.load(); }

// A thread that finished its body waits a while for the next one: creating a thread costs far more
// than most checks, so a monitor reuses its threads instead of starting one per test run. The wait is
// long beside the tick: a tick's burst takes the threads that came back last, and one of the others
// that only some bursts need would otherwise end and be created again over and over.
constexpr std::chrono::seconds kIdleWorkerTime{60};

// An idle thread's own wake-up: Start hands the next body to one thread and wakes that one alone,
// instead of every idle thread waiting on one condition variable. Shared, so that Start may wake it after
// letting the lock go even when the thread has meanwhile run the body and ended. Given without a body:
// woken to take bodies from the group's queue.
struct TIdleSlot {
    std::condition_variable Wake;
    std::function<void()> Body;
    bool Given = false;
};

struct TQueuedBody {
    std::function<void()> Body;
    std::chrono::steady_clock::time_point Queued;
};

struct TWorkerGroup::State {
    mutable std::mutex Lock;
    // Waited on for the end of the last body and for the stop; not signalled per body.
    mutable std::condition_variable Changed;
    std::atomic<bool> Stopping{false};  // written under Lock; read without it by checks that poll
    int Running = 0;
    // Threads waiting for a body, the one idle longest first: the next body goes to the last one in, whose
    // caches are still warm, and the others time out.
    std::vector<std::shared_ptr<TIdleSlot>> IdleSlots;
    int Posted = 0;  // posted calls not yet run, counted in Running too
    int MaxIdle = kDefaultMaxIdle;
    std::set<std::shared_ptr<TSyncCall>> Pending;
    int ThreadCount = 0;  // threads of the group: running a body, looking for one or idle
    // Bodies waiting for a thread that is awake (counted in Running), oldest first; the ramp's timer is
    // armed while any wait.
    std::deque<TQueuedBody> Ready;
    std::chrono::milliseconds RampStep{0};
    bool RampArmed = false;
    int Looking = 0;  // threads woken or made for the queue that have not reached it yet
    int TakenInStep = 0;  // bodies the threads took from the queue since the ramp's last step

    int Awake() const { return ThreadCount - static_cast<int>(IdleSlots.size()); }
    // Under Lock: a thread to take from the queue, an idle one (returned, to be woken once the lock is
    // let go) or else a new one (counted here, made by Spawn after the lock is let go).
    std::shared_ptr<TIdleSlot> TakeIdleForQueue(int& toCreate) {
        ++Looking;
        if (!IdleSlots.empty()) {
            auto slot = std::move(IdleSlots.back());
            IdleSlots.pop_back();
            slot->Given = true;
            return slot;
        }
        ++ThreadCount;
        ++toCreate;
        return nullptr;
    }

    // A new thread that runs body (none: it starts at the queue) and then the queue, and waits idle for
    // more; already counted in ThreadCount. The thread keeps the state alive: a worker left behind after
    // the deadline still finds its group.
    static void Spawn(const std::shared_ptr<State>& self, std::function<void()> body);
    // The ramp's step, in the main thread: more threads while the oldest queued body waits too long.
    static void ArmRamp(const std::shared_ptr<State>& self);
    static void Ramp(const std::weak_ptr<State>& weak);
};

void TWorkerGroup::State::Spawn(const std::shared_ptr<State>& self, std::function<void()> body) {
    std::thread([st = self, body = std::move(body)]() mutable {
        const auto slot = std::make_shared<TIdleSlot>();
        for (;;) {
            const bool ran = static_cast<bool>(body);
            if (ran) {
                try {
                    body();
                } catch (...) {
                    // A body reports its own failures; nothing may escape a thread.
                }
                body = nullptr;  // the body's captures go before the group hears of the end
            }
            std::unique_lock<std::mutex> lk(st->Lock);
            if (!ran) --st->Looking;  // woken or made for the queue, and here now
            else if (--st->Running == 0) st->Changed.notify_all();
            // Straight on to the next queued body, without sleeping between them.
            if (!st->Ready.empty()) {
                body = std::move(st->Ready.front().Body);
                st->Ready.pop_front();
                ++st->TakenInStep;
                continue;
            }
            if (st->Stopping || static_cast<int>(st->IdleSlots.size()) >= st->MaxIdle) {
                --st->ThreadCount;
                return;
            }
            slot->Given = false;
            st->IdleSlots.push_back(slot);
            slot->Wake.wait_for(lk, kIdleWorkerTime, [&] { return st->Stopping || slot->Given; });
            // A body handed to this thread runs even when the group stops meanwhile: it was counted as
            // running, and it sees the stop through Terminated().
            if (!slot->Given) {
                const auto it = std::find(st->IdleSlots.begin(), st->IdleSlots.end(), slot);
                if (it != st->IdleSlots.end()) st->IdleSlots.erase(it);
                --st->ThreadCount;
                return;
            }
            body = std::move(slot->Body);
            slot->Body = nullptr;
        }
    }).detach();
}

void TWorkerGroup::State::ArmRamp(const std::shared_ptr<State>& self) {
    QTimer::singleShot(self->RampStep, Qt::PreciseTimer, QCoreApplication::instance(),
                       [weak = std::weak_ptr<State>(self)] { Ramp(weak); });
}

void TWorkerGroup::State::Ramp(const std::weak_ptr<State>& weak) {
    const auto st = weak.lock();
    if (!st) return;
    std::vector<std::shared_ptr<TIdleSlot>> wake;
    int create = 0;
    {
        std::lock_guard<std::mutex> g(st->Lock);
        st->RampArmed = false;
        const int taken = std::exchange(st->TakenInStep, 0);
        if (st->Stopping || st->Ready.empty()) return;
        // Threads that took at least as many bodies in the last step as are left finish the queue within
        // about a step: waking another (which costs more than a quick check) would not start the rest
        // sooner. Threads that took none are blocked, and the queue waits for new ones.
        const bool keepingUp = taken > 0 && static_cast<int>(st->Ready.size()) <= taken;
        if (!keepingUp && std::chrono::steady_clock::now() - st->Ready.front().Queued >= st->RampStep) {
            // The awake threads did not keep up (bodies that block, or just many): as many again, but
            // never more than the bodies that no thread on its way to the queue will take.
            const int unclaimed = static_cast<int>(st->Ready.size()) - st->Looking;
            const int more = std::min(unclaimed, std::max(1, st->Awake()));
            for (int i = 0; i < more; ++i) {
                if (auto slot = st->TakeIdleForQueue(create)) wake.push_back(std::move(slot));
            }
        }
        st->RampArmed = true;
    }
    for (const auto& slot : wake) slot->Wake.notify_one();
    for (int i = 0; i < create; ++i) Spawn(st, nullptr);
    ArmRamp(st);
}

TWorkerGroup::TWorkerGroup() : state_(std::make_shared<State>()) {}

TWorkerGroup::~TWorkerGroup() { StopAndJoin(kDefaultDeadline); }

bool TWorkerGroup::Start(std::function<void()> body) {
    std::shared_ptr<TIdleSlot> idle;
    const bool mayQueue = IsMainThread() && QCoreApplication::instance() != nullptr;
    {
        std::unique_lock<std::mutex> g(state_->Lock);
        if (state_->Stopping) return false;
        ++state_->Running;
        if (mayQueue && state_->RampStep.count() > 0) {
            state_->Ready.push_back({std::move(body), std::chrono::steady_clock::now()});
            int create = 0;
            if (state_->Awake() == 0) idle = state_->TakeIdleForQueue(create);
            const bool arm = !state_->RampArmed;
            state_->RampArmed = true;
            g.unlock();
            if (idle) idle->Wake.notify_one();
            if (create > 0) State::Spawn(state_, nullptr);
            if (arm) State::ArmRamp(state_);
            return true;
        }
        if (!state_->IdleSlots.empty()) {
            idle = std::move(state_->IdleSlots.back());
            state_->IdleSlots.pop_back();
            idle->Body = std::move(body);
            idle->Given = true;
        } else {
            ++state_->ThreadCount;
        }
    }
    if (idle) {
        // Outside the lock: the idle thread takes the body without first waiting for this one.
        idle->Wake.notify_one();
        return true;
    }
    State::Spawn(state_, std::move(body));
    return true;
}

bool TWorkerGroup::Synchronize(const std::function<void()>& fn) {
    if (IsMainThread()) {
        if (Terminated()) return false;
        fn();
        return true;
    }
    auto call = std::make_shared<TSyncCall>();
    call->Fn = fn;
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        if (state_->Stopping) return false;
        state_->Pending.insert(call);
    }
    if (!QueueCall(call)) {
        std::lock_guard<std::mutex> g(state_->Lock);
        state_->Pending.erase(call);
        return false;
    }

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

bool TWorkerGroup::Post(std::function<void()> fn) {
    if (IsMainThread()) {
        if (Terminated()) return false;
        try {
            fn();
        } catch (...) {
        }
        return true;
    }
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        if (state_->Stopping) return false;
        ++state_->Running;
        ++state_->Posted;
    }
    auto call = std::make_shared<TSyncCall>();
    call->Posted = true;
    // A stop drops the call: StopAndJoin already took it off the counts, and whatever fn would touch may
    // be gone by then.
    call->Fn = [st = state_, fn = std::move(fn)]() mutable {
        {
            std::lock_guard<std::mutex> g(st->Lock);
            if (st->Stopping) return;
        }
        try {
            fn();
        } catch (...) {
            // The main thread's handlers report their own failures.
        }
        fn = nullptr;  // its captures go before the group hears of the end
        std::lock_guard<std::mutex> g(st->Lock);
        if (st->Stopping) return;
        --st->Posted;
        if (--st->Running == 0) st->Changed.notify_all();
    };
    if (QueueCall(call)) return true;
    std::lock_guard<std::mutex> g(state_->Lock);
    if (!state_->Stopping) {
        --state_->Posted;
        --state_->Running;
        state_->Changed.notify_all();
    }
    return false;
}

bool TWorkerGroup::Terminated() const { return state_->Stopping.load(); }

bool TWorkerGroup::WaitTerminated(std::chrono::milliseconds time) const {
    std::unique_lock<std::mutex> lk(state_->Lock);
    return state_->Changed.wait_for(lk, time, [&] { return state_->Stopping.load(); });
}

bool TWorkerGroup::StopAndJoin(std::chrono::milliseconds deadline) {
    std::set<std::shared_ptr<TSyncCall>> pending;
    std::deque<TQueuedBody> dropped;
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        state_->Stopping = true;
        // Posted calls never run after a stop: they are off the count at once.
        state_->Running -= state_->Posted;
        state_->Posted = 0;
        pending.swap(state_->Pending);
        // Bodies no thread took yet never run: a stop refuses new work, and these had not begun.
        state_->Running -= static_cast<int>(state_->Ready.size());
        dropped.swap(state_->Ready);
        state_->Changed.notify_all();
        for (const auto& idle : state_->IdleSlots) idle->Wake.notify_all();
        state_->IdleSlots.clear();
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

void TWorkerGroup::SetMaxIdle(int count) {
    std::lock_guard<std::mutex> g(state_->Lock);
    state_->MaxIdle = count < 0 ? 0 : count;
}

void TWorkerGroup::SetRampStep(std::chrono::milliseconds step) {
    std::lock_guard<std::mutex> g(state_->Lock);
    state_->RampStep = step.count() > 0 ? step : std::chrono::milliseconds(0);
}

int TWorkerGroup::Threads() const {
    std::lock_guard<std::mutex> g(state_->Lock);
    return state_->ThreadCount;
}

TWorkerGroup& ProcessWorkers() {
    static TWorkerGroup* group = new TWorkerGroup();  // lives to the end; the exit path stops it
    return *group;
}

bool Synchronize(const std::function<void()>& fn) { return ProcessWorkers().Synchronize(fn); }

}  // namespace nv
