#pragma once
// Lets a window test's own event loop run until a condition holds, or the time runs out.
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace nvtest {

inline bool ProcessEventsUntil(const std::function<bool()>& cond, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace nvtest
