/*
 * Keeps one re-entrant lock per lower-cased name. The list's guard covers just the map lookup,
 * while a section's own mutex covers its owner and depth and is released before Enter returns, so
 * holding a lock means being the recorded owner.
 */
#include "core/base/named_locks.h"

#include <algorithm>

namespace nv {

namespace {

std::string Lower(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

}  // namespace

TCriticalSectionsList::Section* TCriticalSectionsList::Find(const std::string& lowerName, bool create) {
    std::lock_guard lock(guard_);
    auto it = sections_.find(lowerName);
    if (it != sections_.end()) return it->second.get();
    if (!create) return nullptr;
    // The pointer stays valid after the guard is released, because sections are held by unique_ptr
    // and never erased.
    return sections_.emplace(lowerName, std::make_unique<Section>()).first->second.get();
}

void TCriticalSectionsList::Enter(const std::string& name) {
    Section* s = Find(Lower(name), true);
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(s->m);
    if (s->depth > 0 && s->owner == me) {
        ++s->depth;
        return;
    }
    // Waiting releases the section's mutex, which lets the owner get into Leave.
    s->cv.wait(lock, [&] { return s->depth == 0; });
    s->owner = me;
    s->depth = 1;
}

void TCriticalSectionsList::Leave(const std::string& name) {
    Section* s = Find(Lower(name), false);
    if (!s) return;
    std::unique_lock lock(s->m);
    if (s->depth == 0 || s->owner != std::this_thread::get_id()) return;
    if (--s->depth == 0) {
        s->owner = std::thread::id();
        lock.unlock();
        // One wake-up is enough, since a single waiter can take the lock.
        s->cv.notify_one();
    }
}

TCriticalSectionsList& CriticalSectionsList() {
    static TCriticalSectionsList list;
    return list;
}

}  // namespace nv
