#pragma once
// The hourglass while a window waits on work that blocks the main thread (a script's trial run, a
// service's start or stop, a list fetched from an agent). Main thread only.
#include <functional>

namespace nv {

// Shows the hourglass for its lifetime; the cursor before it comes back however the scope ends.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs fn with the hourglass.
void WithWaitCursor(const std::function<void()>& fn);

// How many hourglass scopes are open now; any thread may ask (a test watches a blocked main thread).
int WaitCursorDepth();

}  // namespace nv
