// The pager sender without a window (as in service mode), paging the modem and terminal of
// tests/support/tap_peer.py: retries every 15 seconds on the retry timer's ticks until the wait for the
// device has passed (the clock moved by the test), no retry with the wait off or after a cancel, a second
// page to a held port that waits and then goes, and a form that goes while its page runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <thread>

#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/senders/pager_sender.h"
#include "engine/senders/power_page.h"
#include "tests/engine/monitor_fixture.h"
#include "tests/support/tap_peer.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Pages run through SendPagerMessage against a simulated modem, with the fixture itself as the
// action host, so the system-log lines land in Lines. Each test starts a peer, points the settings
// at its device with UsePort, sends, and pumps the Qt event loop until a form reaches the awaited
// state. The fifteen-second retry is driven by calling Timer2Timer by hand, and the limit on
// waiting by stepping the clock. Settings, clock, host and timings are global, so SetUp replaces
// them and TearDown puts them back.
class PagerSender : public ::testing::Test, public TActionHost {
protected:
    void SetUp() override {
        EnsureApp();
        saved_ = *Settings();
        SetClock(&clock);
        SetActionHost(this);
        TPowerPageTimings t;
        t.CommandMs = 1500;
        t.ConnectMs = 3000;
        t.PromptEveryMs = 500;
        t.ReplyMs = 3000;
        SetPowerPageTimings(t);
    }
    void TearDown() override {
        for (TPPStatusForm* f : PagerForms()) f->FormClose();
        // Running pages must end before the host and clock are withdrawn below, since both are
        // members of this fixture and are about to be destroyed.
        PumpUntil([] { return RunningPowerPages() == 0; });
        // Deletions requested with deleteLater are delivered here, while the fixture is still the
        // action host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPowerPageTimings(TPowerPageTimings());
        SetActionHost(nullptr);
        SetClock(nullptr);
        PublishSettings(saved_);
    }
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}

    // Each call starts from the saved settings, so nothing carries over from an earlier call.
    // Success and failure logging are both switched on because the tests compare Lines exactly.
    void UsePort(const std::string& device, bool waitFree = true) {
        TSettings s = saved_;
        s.Misc.FixedPagingPort = device;
        s.Pagers.pgWaitFreeDevice = waitFree;
        s.Pagers.pgWaitDeviceDelay = 15;
        s.Logging.LogSuccessActions = true;
        s.Logging.LogFailedActions = true;
        PublishSettings(s);
    }
    // The deadline is real time, independent of the stepped clock. The condition is tested before
    // events are processed, so one that already holds returns true at once; running out of time
    // returns false, which fails the caller's ASSERT_TRUE.
    static bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static bool LogHas(const TPPStatusForm* f, const std::string& line) {
        return std::find(f->Log.begin(), f->Log.end(), line) != f->Log.end();
    }
    static void Send(const std::string& device, const std::string& message) {
        SendPagerMessage(device, "2400", "AUTO", "ATDT", "5550100", "42", "10", message);
    }

    SteppedClock clock{46000.5};
    std::vector<std::string> Lines;
    TempHome home;

private:
    TSettings saved_;
};

TEST_F(PagerSender, BusyIsRetriedEvery15SecondsUntilTheWaitForTheDeviceHasPassed) {
    TapPeer peer(home, R"({"busy": 100})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    Send(peer.Device(), "hello\r\n");
    ASSERT_EQ(PagerForms().size(), 1u);
    TPPStatusForm* form = PagerForms()[0];
    // The trailing line break of the message is gone by the time the form holds it.
    EXPECT_EQ(form->Message, "hello");
    EXPECT_EQ(form->Log[0], "Log (Port: " + peer.Device() + ", Baud rate: 2400, Init string: AUTO, Dial string: ATDT)");
    ASSERT_TRUE(PumpUntil([&] { return form->Status == "Status: Wait"; }));
    EXPECT_EQ(Lines, (std::vector<std::string>{"Error: Cannot send message to pager 42. Line is busy",
                                               "Next attempt to send message will be made in 15 sec"}));
    EXPECT_TRUE(LogHas(form, "Error: Line is busy"));
    EXPECT_TRUE(form->Idle);

    // Each tick takes one second off the 15: after fourteen the status shows 1 and the attempt
    // count is unchanged, and the fifteenth starts attempt 2.
    for (int i = 0; i < 14; ++i) form->Timer2Timer();
    EXPECT_EQ(form->Status, "Status: Waiting 1 sec");
    EXPECT_EQ(form->Attempts, 1);
    form->Timer2Timer();
    EXPECT_EQ(form->Attempts, 2);
    ASSERT_TRUE(PumpUntil([&] { return form->Status == "Status: Wait"; }));
    // Every failure that will be retried writes two lines, the error and the notice of the next
    // attempt, so two failures make four.
    EXPECT_EQ(Lines.size(), 4u);

    // Sixteen minutes after the window opened the next failure is the last one.
    clock.AddSeconds(16 * 60);
    // The form goes away during the pumping below, so its end is observed through a QPointer,
    // which turns null on deletion; the raw pointer must not be used after that.
    QPointer<TPPStatusForm> alive(form);
    for (int i = 0; i < 15; ++i) form->Timer2Timer();
    ASSERT_TRUE(PumpUntil([&] { return PagerForms().empty(); }));
    ASSERT_EQ(Lines.size(), 6u);
    EXPECT_EQ(Lines[4], "Error: Cannot send message to pager 42. Line is busy");
    // The closing line with the count of attempts takes the place of the next-attempt notice, so
    // the total is 2 + 2 + 2 = 6.
    EXPECT_EQ(Lines[5], "Error: 3 attemts to send a message to pager 42 have failed");
    EXPECT_EQ(peer.With("cmd").size(), 9u);  // three times ATZ, ATE0V1 and the dial
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);  // without a window the form frees itself
}

TEST_F(PagerSender, WithoutWaitingForTheDeviceTheFirstErrorEndsIt) {
    TapPeer peer(home, R"({"busy": 100})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device(), false);
    Send(peer.Device(), "hello");
    ASSERT_TRUE(PumpUntil([] { return PagerForms().empty(); }));
    EXPECT_EQ(Lines, (std::vector<std::string>{"Error: Cannot send message to pager 42. Line is busy"}));
    // Three commands are one attempt's worth: the modem was dialled once.
    EXPECT_EQ(peer.With("cmd").size(), 3u);
}

TEST_F(PagerSender, CancelEndsThePageWithoutRetry) {
    TapPeer peer(home, R"({"ack_delay": 0.4})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    Send(peer.Device(), "a message that takes a few blocks");
    TPPStatusForm* form = PagerForms().at(0);
    // Waiting for the first block makes the cancel land in the middle of a page, while the delayed
    // acknowledgements keep it running.
    ASSERT_TRUE(PumpUntil([&] { return LogHas(form, "Sending block 1 of 4"); }));
    EXPECT_FALSE(form->Idle);
    form->CancelBtnClick();
    ASSERT_TRUE(PumpUntil([] { return PagerForms().empty(); }));
    EXPECT_EQ(Lines, (std::vector<std::string>{"Error: Cannot send message to pager 42. Operator interrupted session"}));
    EXPECT_TRUE(peer.With("page").empty());
    // Waiting for the device is on here, yet the commands stay at one attempt's three: a cancel is
    // not treated as a retryable failure.
    EXPECT_EQ(peer.With("cmd").size(), 3u);
}

TEST_F(PagerSender, ASecondPageToAHeldPortWaitsAndThenGoes) {
    TapPeer peer(home, R"({"ack_delay": 0.2})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    Send(peer.Device(), "first page, three blocks");
    SendPagerMessage(peer.Device(), "2400", "AUTO", "ATDT", "5550100", "43", "10", "second page");
    ASSERT_EQ(PagerForms().size(), 2u);
    TPPStatusForm* second = PagerForms()[1];
    // No events have been pumped since the second send, so the refusal of the held port is
    // reported within the call itself.
    EXPECT_EQ(second->Status, "Status: Wait");
    EXPECT_TRUE(LogHas(second, "Error: Port " + peer.Device() + " is busy"));
    ASSERT_TRUE(PumpUntil([&] { return PagerForms().size() == 1; }));
    EXPECT_EQ(PagerForms()[0], second);
    // The first form has gone and its port is free, so the fifteenth tick starts an attempt that
    // can succeed.
    for (int i = 0; i < 15; ++i) second->Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return PagerForms().empty(); }));
    // The lines follow the order of events: the second page's refusal and retry notice come before
    // the first page's success.
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "Error: Cannot send message to pager 43. Port " + peer.Device() + " is busy",
                         "Next attempt to send message will be made in 15 sec", "Message has been sent to pager 42",
                         "Message has been sent to pager 43"}));
    const auto pages = peer.With("page");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]["page"].toObject()["message"].toString(), "first page, three blocks");
    EXPECT_EQ(pages[1]["page"].toObject()["id"].toString(), "43");
}

TEST_F(PagerSender, AFormThatGoesWhileItsPageRunsMissesTheLateNotifications) {
    TapPeer peer(home, R"({"ack_delay": 0.3})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    Send(peer.Device(), "a message that takes a few blocks");
    QPointer<TPPStatusForm> form(PagerForms().at(0));
    ASSERT_TRUE(PumpUntil([&] { return LogHas(form, "Sending block 1 of 4"); }));
    form->FormClose();
    // Delivering the deferred deletion now destroys the form while its page may still be running,
    // which is the situation under test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    // The worker ends on its own; what it still reports finds no form.
    ASSERT_TRUE(PumpUntil([] { return RunningPowerPages() == 0; }));
    // Notifications the worker queued just before it ended are delivered by this last pass;
    // without it the checks below could run too early to notice their effect.
    QCoreApplication::processEvents();
    EXPECT_TRUE(PagerForms().empty());
    // Both kinds of logging are on, so an empty list means the abandoned page reported neither
    // success nor failure.
    EXPECT_TRUE(Lines.empty());
    EXPECT_TRUE(peer.With("page").empty());
}

}  // namespace
