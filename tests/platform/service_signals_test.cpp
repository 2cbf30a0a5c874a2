/*
 * Sends real signals to this process and checks that ServiceSignals only notes them until Dispatch
 * or WaitAndDispatch runs the matching callbacks, given in the order stop, pause, resume, hangup.
 * Signal dispositions belong to the whole process, so one instance may exist at a time, and its
 * end must put the old handlers back for the next.
 */
#include "platform/service_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "core/base/exceptions.h"

namespace nv {
namespace {

TEST(ServiceSignals, SignalsBecomeCallsInTheDispatchingThread) {
    std::string seen;
    ServiceSignals caught({[&] { seen += "stop "; }, [&] { seen += "pause "; }, [&] { seen += "resume "; },
                            [&] { seen += "hangup "; }});
    EXPECT_EQ(caught.Dispatch(), 0);
    for (int sig : {SIGUSR1, SIGUSR2, SIGHUP, SIGINT, SIGTERM}) ::raise(sig);
    EXPECT_EQ(seen, "") << "handlers ran inside the signal handler";
    // Five signals give five calls in the order raised; SIGINT and SIGTERM both run stop, hence
    // the two at the end.
    EXPECT_EQ(caught.Dispatch(), 5);
    EXPECT_EQ(seen, "pause resume hangup stop stop ");
}

TEST(ServiceSignals, SigtermFromAnotherProcessWakesTheWaiter) {
    int stops = 0;
    ServiceSignals caught({[&] { ++stops; }, {}, {}, {}});
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::kill(parent, SIGTERM);
        ::_exit(0);
    }
    int ran = 0;
    // The loop is bounded, so a lost signal fails the test instead of hanging it.
    for (int i = 0; i < 100 && ran == 0; ++i) ran = caught.WaitAndDispatch(100);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(stops, 1);
}

TEST(ServiceSignals, OneAtATimeAndDispositionsRestored) {
    struct sigaction before {};
    ::sigaction(SIGUSR1, nullptr, &before);
    {
        ServiceSignals caught({[] {}, [] {}, {}, {}});
        EXPECT_THROW(ServiceSignals({[] {}, {}, {}, {}}), Exception);
        struct sigaction during {};
        ::sigaction(SIGUSR1, nullptr, &during);
        // The refused second instance must leave the first one's handler in place.
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ::sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    ServiceSignals again({[] {}, {}, {}, {}});  // free to catch them again
}

}  // namespace
}  // namespace nv
