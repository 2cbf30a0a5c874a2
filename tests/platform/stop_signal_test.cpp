// The stop request of the programs with windows, in this process: a real SIGTERM while a nested event
// loop runs (a message box's), or before the main loop has started (a box of the start-up).
#include "platform/stop_signal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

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

namespace {

// What the child does once its stop is caught (NV_STOP_CHILD): "held", its main thread waits on standard
// input, which never brings a byte, with no event loop; "loop", it runs the event loop, whose close ends
// it with status 7; "close held", the close itself waits on standard input. NV_STOP_WATCH: the watch
// over a stop nothing takes is on, with 300 ms for the main thread.
TEST(StopSignalChild, HoldsOrCloses) {
    const char* mode = std::getenv("NV_STOP_CHILD");
    if (!mode) GTEST_SKIP() << "started by StopSignal.AStopNothingTakes... only";
    CoreApp();
    const std::string how = mode;
    const auto waitOnInput = [] {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) != 0) {
        }
    };
    nv::StopSignal stop([&] {
        if (how == "close held") waitOnInput();
        std::_Exit(7);
    });
    if (std::getenv("NV_STOP_WATCH")) stop.EndUnheededStopAfter(std::chrono::milliseconds(300));
    if (how == "held") waitOnInput();
    QCoreApplication::exec();
    std::_Exit(8);
}

struct TChildEnd {
    bool signalled = false;
    int code = -1;  // the signal or the exit status
    double seconds = 0;  // from the stop to the end
    bool ended = false;
};

// Starts the child of mode, sends sig once it catches it, and waits up to wait for its end.
TChildEnd StopChild(const std::string& mode, bool watch, int sig, std::chrono::seconds wait) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return {};
    std::vector<std::string> env = {"NV_STOP_CHILD=" + mode};
    if (watch) env.push_back("NV_STOP_WATCH=1");
    const pid_t pid = nvtest::StartThisTestProgram("StopSignalChild.HoldsOrCloses", env, input[0]);
    ::close(input[0]);
    TChildEnd end;
    if (pid > 0 && nvtest::WaitForSignalCaught(pid, sig)) {
        // Past the catch the child goes straight to its wait or its loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, sig);
        int status = 0;
        while (std::chrono::steady_clock::now() - sent < wait) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                end.ended = true;
                end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
                end.signalled = WIFSIGNALED(status);
                end.code = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (pid > 0 && !end.ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(input[1]);
    return end;
}

// A stop that a program's main thread cannot get to - held in a read that never ends, or in a close
// that does not - ends the process as the signal does, within the time given (plus the close's two
// seconds once taken); one the event loop takes is closed by the program as ever. Without the watch the
// held program outlives the stop: what ends it is the watch.
TEST(StopSignal, AStopNothingTakesEndsTheProcessAsTheSignalDoes) {
    const struct {
        const char* name;
        const char* mode;
        bool watch;
        int sig;
        bool ended, signalled;
        int code;
        double from, to;  // seconds from the stop to the end
    } rows[] = {
        {"held, SIGTERM", "held", true, SIGTERM, true, true, SIGTERM, 0.25, 2.0},
        {"held, SIGINT", "held", true, SIGINT, true, true, SIGINT, 0.25, 2.0},
        {"taken by the loop", "loop", true, SIGTERM, true, false, 7, 0, 1.0},
        {"taken, the close held", "close held", true, SIGTERM, true, true, SIGTERM, 2.0, 4.5},
        {"held, no watch", "held", false, SIGTERM, false, false, -1, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TChildEnd end = StopChild(row.mode, row.watch, row.sig, std::chrono::seconds(row.ended ? 6 : 3));
        EXPECT_EQ(end.ended, row.ended);
        if (!row.ended) continue;
        EXPECT_EQ(end.signalled, row.signalled);
        EXPECT_EQ(end.code, row.code);
        EXPECT_GE(end.seconds, row.from);
        EXPECT_LT(end.seconds, row.to);
    }
}

}  // namespace
