#include "core/model/tests_changed.h"

namespace nv {

namespace {
// Test threads set the flag on their private copies as well; a count that moves for those costs the cycle
// one more look at the list, never a missed change.
std::atomic<uint64_t> changes{0};
}  // namespace

void NoteTestsChanged() { changes.fetch_add(1, std::memory_order_relaxed); }
uint64_t TestsChangedCount() { return changes.load(std::memory_order_relaxed); }

}  // namespace nv
