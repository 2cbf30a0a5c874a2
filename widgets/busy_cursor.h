#pragma once
// The hourglass over a piece of work that blocks the window (a list or a value fetched from a computer,
// a file read through). The work may end in a message through the current prompt: the hourglass goes
// before that message shows, so the operator reads it with the normal cursor. Main thread only.
#include <functional>
#include <memory>

namespace nv {

class Prompt;

class TBusyCursor {
public:
    // on false: no hourglass and no other effect (work that shows it only in some cases).
    explicit TBusyCursor(bool on = true);
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // Puts the cursor back now (once); later messages and the end of the scope change nothing more.
    void Restore();

private:
    class TRestoringPrompt;
    bool shown_ = false;
    Prompt* previous_ = nullptr;
    std::unique_ptr<TRestoringPrompt> prompt_;
};

// Runs fn with the hourglass.
void WithWaitCursor(const std::function<void()>& fn);

// How many hourglasses show now; any thread may ask (a test watches a blocked main thread).
int WaitCursorDepth();

}  // namespace nv
