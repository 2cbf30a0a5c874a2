#pragma once
// One QApplication for every window test of the program, on Qt's offscreen platform so the tests need
// no display; created on first use and kept until the program ends.
#include <QApplication>
#include <cstdlib>

namespace nvtest {

inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace nvtest
