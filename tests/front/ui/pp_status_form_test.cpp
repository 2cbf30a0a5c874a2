// The "Sending message..." window of the pager actions, paging the modem and terminal of
// tests/support/tap_peer.py: what it shows while sending and after, the close question while a page is
// under way, the close countdown and Stop, and the retry countdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <thread>

#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/senders/power_page.h"
#include "front/ui/pp_status_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/tap_peer.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// The fixture is itself the action host, so what the pager code logs through the host lands in
// Lines, while questions go to the scripted prompt. A test starts a page with SendPagerMessage,
// pumps Qt events until the window shows the expected state, then ticks the countdowns by hand.
class PagerWindow : public ::testing::Test, public TActionHost {
protected:
    void SetUp() override {
        QtApp();
        // UsePort builds on this copy and TearDown publishes it again, so no test's port or window
        // options reach the next one.
        saved_ = *Settings();
        SetActionHost(this);
        SetPrompt(&prompt);
        InstallPagerWindow();
    }
    // The order matters: closing the forms comes first, then the wait for running pages to end,
    // and only then are the prompt and the host taken away. Both point into this fixture, so they
    // must be unset before it is destroyed.
    void TearDown() override {
        for (TPPStatusForm* f : PagerForms()) f->FormClose();
        Pump([] { return RunningPowerPages() == 0; });
        // Windows closed outside a running event loop are still waiting for their deferred
        // deletion; this carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPagerWindowFactory({});
        SetPrompt(nullptr);
        SetActionHost(nullptr);
        PublishSettings(saved_);
    }
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}

    // Success lines are switched on because tests compare them in Lines. The delay of 5 is where
    // the "closed in 5 sec" text comes from; with closeWindow false the window ends at "Status:
    // Idle" instead.
    void UsePort(const std::string& device, bool closeWindow = true) {
        TSettings s = saved_;
        s.Misc.FixedPagingPort = device;
        s.Pagers.pgShowWindow = true;
        s.Pagers.pgCloseWindow = closeWindow;
        s.Pagers.pgCloseDelay = 5;
        s.Logging.LogSuccessActions = true;
        PublishSettings(s);
    }
    // Runs this thread's Qt events until done() holds. The condition is tested before the clock,
    // so one that already holds returns true at once; running out of time returns false, which the
    // tests assert on.
    static bool Pump(const std::function<bool()>& done, int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Hidden pager windows are passed over, and null comes back when none is visible.
    static TPagerWindow* Window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TPagerWindow*>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    // Captions come in the fixed order Stop, Cancel, Send, Close, whatever the layout, and keep
    // their "&" shortcut marks.
    static std::vector<std::string> Shown(const TPagerWindow& w) {
        std::vector<std::string> out;
        for (QPushButton* b : {w.StopBtn, w.CancelBtn, w.SendBtn, w.CloseBtn})
            if (b->isVisible()) out.push_back(b->text().toStdString());
        return out;
    }
    // Compares whole log lines, so text that is only part of a longer line does not count.
    static bool LogShows(const TPagerWindow& w, const char* line) {
        return w.LogMemo->toPlainText().split('\n').contains(QString(line));
    }

    ScriptedPrompt prompt;
    std::vector<std::string> Lines;
    TempHome home;

private:
    TSettings saved_;
};

TEST_F(PagerWindow, ShowsThePageAsItGoesAsksBeforeClosingAndCountsDown) {
    // The delayed acknowledgements keep the page under way long enough to look at the window and
    // try to close it.
    TapPeer peer(home, R"({"ack_delay": 0.6})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    SendPagerMessage(peer.Device(), "2400", "AUTO", "ATDT", "5550100", "7001", "20",
                     "Host changed status\r\n\r\nTest : web\r\nStatus : No answer\r\n");
    QPointer<TPagerWindow> window = Window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Sending message...");
    EXPECT_EQ(window->PagerIdEdit->text(), "7001");
    EXPECT_TRUE(window->PagerIdEdit->isReadOnly());
    // Each CR LF pair shows as one line break, and the one ending the message is gone.
    EXPECT_EQ(window->MessageMemo->toPlainText(), "Host changed status\n\nTest : web\nStatus : No answer");
    EXPECT_EQ(window->StatusLabel->text(), "Status: Sending message...");
    EXPECT_EQ(Shown(*window), std::vector<std::string>{"C&ancel"});
    ASSERT_TRUE(Pump([&] { return LogShows(*window, "Sending block 1 of 3"); }));
    SaveShot(*window, "pp_status_sending");

    // Closing while the page is under way asks; No keeps the page going.
    prompt.answers.push_back(mrNo);
    window->close();
    // Checked without pumping, so the question must have been asked and answered inside close()
    // itself; that is why the answer is queued beforehand.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "The program is trying to send the message. Cancel sending?");
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(Pump([&] { return LogShows(*window, "Message has been sent to pager 7001"); }));
    EXPECT_TRUE(LogShows(*window, "Releasing COM port .. Ok"));
    EXPECT_TRUE(window->LogMemo->toPlainText().startsWith(
        QString::fromStdString("Log (Port: " + peer.Device() + ", Baud rate: 2400, Init string: AUTO, Dial string: ATDT)")));
    EXPECT_EQ(window->StatusLabel->text(), "Status: window will be closed in 5 sec");
    EXPECT_EQ(Shown(*window), std::vector<std::string>{"&Stop"});
    // The host's log gets the outcome alone, not the progress lines of the window.
    EXPECT_EQ(Lines, std::vector<std::string>{"Message has been sent to pager 7001"});
    SaveShot(*window, "pp_status_sent");

    TPPStatusForm* form = PagerForms().at(0);
    // Calling the timer's handler stands for one elapsed second, so 5 becomes 4 without waiting.
    form->CloseTimerTimer();
    EXPECT_EQ(window->StatusLabel->text(), "Status: window will be closed in 4 sec");
    window->StopBtn->click();
    EXPECT_EQ(window->StatusLabel->text(), "Status: Idle");
    EXPECT_EQ(Shown(*window), (std::vector<std::string>{"S&end", "&Close"}));
    EXPECT_FALSE(form->CloseTimer.isActive());

    // Idle, the window closes without a question.
    window->CloseBtn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_TRUE(PagerForms().empty());
    // Answering No neither broke off the page nor sent it twice.
    EXPECT_EQ(peer.With("page").size(), 1u);
}

TEST_F(PagerWindow, CancelFromTheCloseQuestionEndsThePageAndTheWindowCountsDown) {
    TapPeer peer(home, R"({"ack_delay": 0.6})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device());
    SendPagerMessage(peer.Device(), "2400", "AUTO", "ATDT", "5550100", "7001", "10", "a message of a few blocks");
    QPointer<TPagerWindow> window = Window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Pump([&] { return LogShows(*window, "Sending block 1 of 3"); }));
    prompt.answers.push_back(mrYes);
    window->close();
    EXPECT_TRUE(window->isVisible());  // it waits for the page to end
    ASSERT_TRUE(Pump([&] { return LogShows(*window, "Error: Operator interrupted session"); }));
    // The window's log gives only the reason, while the host's line also names the pager.
    EXPECT_EQ(Lines, std::vector<std::string>{"Error: Cannot send message to pager 7001. Operator interrupted session"});
    EXPECT_EQ(window->StatusLabel->text(), "Status: window will be closed in 5 sec");
    TPPStatusForm* form = PagerForms().at(0);
    EXPECT_FALSE(form->Timer2.isActive());  // no retry
    // From 5, four ticks leave 1 second and the fifth closes the window.
    for (int i = 0; i < 5; ++i) form->CloseTimerTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(peer.With("page").empty());
}

TEST_F(PagerWindow, ABusyLineCountsDownToTheNextAttemptAndAnEndWithoutAutoCloseWaits) {
    // The line is busy for the first call only, so the second attempt gets through and Attempts
    // ends at 2.
    TapPeer peer(home, R"({"busy": 1})");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Device(), false);
    SendPagerMessage(peer.Device(), "2400", "AUTO", "ATDT", "5550100", "7001", "40", "hello");
    QPointer<TPagerWindow> window = Window();
    ASSERT_TRUE(window);
    TPPStatusForm* form = PagerForms().at(0);
    ASSERT_TRUE(Pump([&] { return form->Status == "Status: Wait"; }));
    EXPECT_TRUE(LogShows(*window, "Error: Line is busy"));
    EXPECT_TRUE(LogShows(*window, "Next attempt to send message will be made in 15 sec"));
    form->Timer2Timer();
    EXPECT_EQ(window->StatusLabel->text(), "Status: Waiting 14 sec");
    EXPECT_EQ(Shown(*window), std::vector<std::string>{"C&ancel"});
    SaveShot(*window, "pp_status_waiting");
    // One tick above took 15 to 14; these fourteen bring it to 0, which starts the next attempt.
    for (int i = 0; i < 14; ++i) form->Timer2Timer();
    ASSERT_TRUE(Pump([&] { return LogShows(*window, "Message has been sent to pager 7001"); }));
    EXPECT_EQ(window->StatusLabel->text(), "Status: Idle");
    EXPECT_EQ(Shown(*window), (std::vector<std::string>{"S&end", "&Close"}));
    EXPECT_EQ(form->Attempts, 2);
    SaveShot(*window, "pp_status_idle");
    // Send goes again with the same message.
    window->SendBtn->click();
    // The test ends as soon as the peer has the second page; TearDown waits for whatever is still
    // running.
    ASSERT_TRUE(Pump([&] { return peer.With("page").size() == 2; }));
}

}  // namespace
