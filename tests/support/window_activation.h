#pragma once
// Activation of a window in the window tests, which link Qt Test.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace nvtest {

// Makes window the active window and waits until it stays so: after a modal dialog closes, the platform may
// still hand the activation back to another window a moment later, and commands that act on the active
// window would then act on that one.
inline bool ActivateAndSettle(QWidget& window) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) continue;
        QTest::qWait(20);
        if (QApplication::activeWindow() == &window) return true;
    }
    return false;
}

}  // namespace nvtest
