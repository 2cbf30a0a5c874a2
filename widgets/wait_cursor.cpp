/*
 * Pushes the wait cursor onto the application's override stack for the life of a scope and counts
 * the open scopes, so nested ones balance.
 */
#include "widgets/wait_cursor.h"

#include <QApplication>

#include <atomic>

namespace nv {

namespace {
std::atomic<int> gDepth{0};
}  // namespace

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++gDepth;
}

TWaitCursor::~TWaitCursor() {
    --gDepth;
    QApplication::restoreOverrideCursor();
}

void WithWaitCursor(const std::function<void()>& fn) {
    const TWaitCursor wait;
    fn();
}

int WaitCursorDepth() { return gDepth.load(); }

}  // namespace nv
