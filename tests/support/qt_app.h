#pragma once
// One QApplication for every window test of the program, on Qt's offscreen platform so the tests need
// no display (or the platform NVTEST_QT_PLATFORM names: a test program run again on a virtual X display
// by one of its own tests); created on first use (unless a test made its own first) and kept until the
// program ends.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace nvtest {

inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // A test that needs a program's own application object (one derived from QApplication) makes
        // it first; the tests after it share that one.
        if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return made;
        const char* platform = std::getenv("NVTEST_QT_PLATFORM");
        ::setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// With NORVANE_UI_SHOTS naming a folder, saves the window's picture there as <name>.png, so a person
// can look at the windows the tests drew.
inline void SaveShot(QWidget& window, const char* name) {
    const char* folder = std::getenv("NORVANE_UI_SHOTS");
    if (folder && *folder) window.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

}  // namespace nvtest
