#pragma once
// Handing work to the main thread. Shared objects (the test list, folders, logs, the window) change only in
// the main thread; a worker thread runs its private work and then asks the main thread, through
// Synchronize, to store what it found, waiting until that is done. Workers are started in a TWorkerGroup so
// that at exit they can be told to stop and be waited for with a deadline; a worker of a stopped group gets
// false from Synchronize and its call is never run.
#include <chrono>
#include <functional>
#include <memory>

namespace nv {

// Records the calling thread as the main thread and creates the object that receives queued calls there.
// Call once in the main thread after the QCoreApplication exists (again after a new one was created).
void InitMainThread();
bool IsMainThread();

class TWorkerGroup {
public:
    TWorkerGroup();
    ~TWorkerGroup();  // stops the group and waits up to the default deadline
    TWorkerGroup(const TWorkerGroup&) = delete;
    TWorkerGroup& operator=(const TWorkerGroup&) = delete;

    // Runs body in a thread of the group: an idle one when there is one, else a new one. Refused (false,
    // body not run) once the group is stopping. With a ramp step set and called in the main thread, the
    // body waits in the group's queue for a thread that is awake instead (see SetRampStep).
    bool Start(std::function<void()> body);
    // Waking a thread costs far more than a quick check, and a burst of bodies started in one go mostly
    // ends in less time than it takes to wake a thread for each. With a step above 0, bodies started in
    // the main thread queue up: one thread is woken when none is awake, the threads that are awake take
    // the queue in order as they finish, and at each step while the oldest body has waited longer than a
    // step, as many more threads are woken as are awake already (doubling), so that bodies that block
    // still get threads of their own within a few steps; not while the awake threads took as many bodies
    // in the last step as are left (they end the queue within about a step). Needs the main thread's
    // event loop; 0 (the default) hands each body to a thread at once.
    void SetRampStep(std::chrono::milliseconds step);
    // Runs fn in the main thread and waits until it has run; in the main thread fn runs at once. False when
    // the group stopped before fn could run (fn is then never run). An exception of fn reaches the caller.
    bool Synchronize(const std::function<void()>& fn);
    // Hands fn to the main thread without waiting for it: for a hand-over that needs nothing back (a test's
    // result). It runs there on a later turn of the event loop, in order after every call queued before
    // it, in a batch with the others of that turn; in the main thread it runs at once. Until it has run
    // (or was dropped by a stop) it counts as running, so Running() == 0 still means every result is in.
    // False when the group is stopping (fn is then never run). An exception of fn is dropped.
    bool Post(std::function<void()> fn);
    // True once the group was told to stop; long checks poll it.
    bool Terminated() const;
    // Waits up to the time given, returning early (true) when the group is told to stop.
    bool WaitTerminated(std::chrono::milliseconds time) const;
    // Main thread: tells every worker to stop, drops the calls they are waiting on, and waits until all
    // bodies have returned or the deadline passed. True when none is left running.
    bool StopAndJoin(std::chrono::milliseconds deadline);
    // Number of bodies still running, posted calls not yet run included.
    int Running() const;
    // How many finished threads may wait for the next body (kDefaultMaxIdle unless set). The monitor
    // sets the tests started per tick, so that a tick's burst finds threads waiting instead of creating
    // them; threads beyond the cap end when their body returns.
    void SetMaxIdle(int count);
    // Threads of the group now: running a body or waiting for one.
    int Threads() const;

    static constexpr int kDefaultMaxIdle = 64;

    static constexpr std::chrono::milliseconds kDefaultDeadline{5000};

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The process's own group: action threads and other workers that are not owned by a monitor use it.
TWorkerGroup& ProcessWorkers();
// Synchronize through the process's group.
bool Synchronize(const std::function<void()>& fn);

}  // namespace nv
