#pragma once
// Tests and folders removed from their lists while the main thread is inside a test's result or an
// alert action are still in use further up the stack (the result hand-over, the action walk, the
// monitor's loops). Such removals only take the object out of its list; freeing it waits until the
// outermost scope has ended and, when the program runs an event loop, until that loop's next turn.
// Main thread only.
#include <functional>

namespace nv {

// Marks the main thread as inside a result or an action for its lifetime; scopes nest.
class TDeferFreeScope {
public:
    TDeferFreeScope();
    ~TDeferFreeScope();
    TDeferFreeScope(const TDeferFreeScope&) = delete;
    TDeferFreeScope& operator=(const TDeferFreeScope&) = delete;
};

// Whether a scope is open now.
bool FreeIsDeferred();

// Runs free now when no scope is open; otherwise keeps it for later.
void FreeLater(std::function<void()> free);

// How the kept frees reach the event loop: post(run) must call run once, in the main thread, on a later
// turn of the loop. Without a poster they run when the outermost scope ends. An empty function removes it.
void SetDeferredFreePoster(std::function<void(std::function<void()> run)> post);

// Runs every free kept so far (at the end of the program, and in tests).
void RunDeferredFrees();

// Frees kept but not run yet.
int DeferredFreeCount();

}  // namespace nv
