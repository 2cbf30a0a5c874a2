#include "core/model/deferred_free.h"

#include <utility>
#include <vector>

namespace nv {

namespace {

struct TDeferred {
    int Depth = 0;
    bool Posted = false;
    std::vector<std::function<void()>> Pending;
    std::function<void(std::function<void()>)> Post;
};

TDeferred& State() {
    static TDeferred state;
    return state;
}

void SchedulePending() {
    TDeferred& s = State();
    if (s.Pending.empty() || s.Posted || !s.Post) return;
    s.Posted = true;
    s.Post([] {
        State().Posted = false;
        // A turn of the loop that comes while a scope is open (a nested loop of a dialog) waits too.
        if (State().Depth > 0) {
            SchedulePending();
            return;
        }
        RunDeferredFrees();
    });
}

}  // namespace

TDeferFreeScope::TDeferFreeScope() { ++State().Depth; }

TDeferFreeScope::~TDeferFreeScope() {
    TDeferred& s = State();
    if (--s.Depth > 0) return;
    if (s.Post) SchedulePending();
    else RunDeferredFrees();
}

bool FreeIsDeferred() { return State().Depth > 0; }

void FreeLater(std::function<void()> free) {
    TDeferred& s = State();
    if (s.Depth == 0) {
        free();
        return;
    }
    s.Pending.push_back(std::move(free));
}

void SetDeferredFreePoster(std::function<void(std::function<void()> run)> post) {
    State().Post = std::move(post);
    State().Posted = false;
}

void RunDeferredFrees() {
    // A free may remove more (a folder's tests): those are run in the same call.
    while (!State().Pending.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(State().Pending);
        for (auto& f : batch) f();
    }
}

int DeferredFreeCount() { return static_cast<int>(State().Pending.size()); }

}  // namespace nv
