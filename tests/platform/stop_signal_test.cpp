// The stop request of the programs with windows, in this process: a real SIGTERM while a nested event
// loop runs (a message box's), or before the main loop has started (a box of the start-up).
#include "platform/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

QCoreApplication& CoreApp() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Ends the test's loops should the stop not: a failure then, not a hang.
constexpr int kFailsafeMs = 10000;
constexpr int kFailsafeCode = 3;

TEST(StopSignal, ASignalInABoxEndsTheBoxAndTheMainLoopAfterTheProgramsCloseOnce) {
    QCoreApplication& app = CoreApp();
    QObject guard;  // the test's timers go with it
    int closes = 0, boxesEnded = 0;
    nv::StopSignal stop([&] { ++closes; });
    QTimer::singleShot(0, &guard, [&] {
        QEventLoop box;
        QTimer::singleShot(0, &guard, [] { ::raise(SIGTERM); });
        QTimer::singleShot(kFailsafeMs, &box, [&box] { box.exit(kFailsafeCode); });
        EXPECT_EQ(box.exec(), 0);
        ++boxesEnded;
        // A second signal runs the close no second time.
        ::raise(SIGTERM);
    });
    QTimer::singleShot(kFailsafeMs, &guard, [] { QCoreApplication::exit(kFailsafeCode); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(boxesEnded, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(stop.Requested());
    EXPECT_TRUE(nv::StopRequested());
}

TEST(StopSignal, AStopDuringTheStartUpRunsTheCloseGivenLaterAndEndsTheMainLoop) {
    QCoreApplication& app = CoreApp();
    QObject guard;  // the test's timers go with it
    int closes = 0;
    nv::StopSignal stop;
    {
        QEventLoop box;  // a message of the start-up, before the program's window and close exist
        QTimer::singleShot(0, &guard, [] { ::raise(SIGTERM); });
        QTimer::singleShot(kFailsafeMs, &box, [&box] { box.exit(kFailsafeCode); });
        EXPECT_EQ(box.exec(), 0);
    }
    EXPECT_TRUE(stop.Requested());
    stop.SetClose([&] { ++closes; });
    // The start-up goes on to the main loop, which ends at once through the close.
    QTimer::singleShot(kFailsafeMs, &guard, [] { QCoreApplication::exit(kFailsafeCode); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(closes, 1);
}

TEST(StopSignal, ALoopStartedAfterTheCloseEndsToo) {
    QCoreApplication& app = CoreApp();
    QObject guard;  // the test's timers go with it
    int lateEnded = 0;
    nv::StopSignal stop([] {});
    QTimer::singleShot(0, &guard, [] { ::raise(SIGTERM); });
    QTimer::singleShot(kFailsafeMs, &guard, [] { QCoreApplication::exit(kFailsafeCode); });
    EXPECT_EQ(app.exec(), 0);
    // A dialog that some code opens past the prompt, after the close: its loop is ended by the sweep.
    QTimer::singleShot(kFailsafeMs, &guard, [] { QCoreApplication::exit(kFailsafeCode); });
    QTimer::singleShot(0, &guard, [&] {
        QEventLoop dialog;
        QTimer::singleShot(kFailsafeMs, &dialog, [&dialog] { dialog.exit(kFailsafeCode); });
        EXPECT_EQ(dialog.exec(), 0);
        ++lateEnded;
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(lateEnded, 1);
}

}  // namespace
