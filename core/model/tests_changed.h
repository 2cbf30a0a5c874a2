#pragma once
// A count of the changes to listed tests that may make one of them due sooner than the cycle expects: a
// list loaded, a test added, edited or removed, enabled, reset, or asked to refresh. The cycle keeps its
// tests in order of due time and takes each result as it comes; when this count moves it checks the whole
// list again, so that changes made anywhere else in the program need only say that they happened.
#include <atomic>
#include <cstdint>

namespace nv {

void NoteTestsChanged();
uint64_t TestsChangedCount();

// A test's "refresh now" request. Setting it counts as a change: the code that asks for a refresh (views,
// remote commands, actions, scripts, a dependent test) then reaches the cycle without knowing of it.
class TRefreshRequest {
public:
    TRefreshRequest(bool on = false) : on_(on) {}
    TRefreshRequest(const TRefreshRequest& other) : on_(other.on_) {}
    TRefreshRequest& operator=(const TRefreshRequest& other) { return *this = other.on_; }
    TRefreshRequest& operator=(bool on) {
        if (on && !on_) NoteTestsChanged();
        on_ = on;
        return *this;
    }
    operator bool() const { return on_; }
    // Not counted: for a test's private copy in a test thread, and for the cycle, which hands the test to
    // its queue itself.
    void SetWithoutNotice(bool on) { on_ = on; }

private:
    bool on_;
};

}  // namespace nv
