// The agent connection parameters against the fake agent: information fetched (state 2), no answer (3),
// a failing answer (4); OK without contact when only the time-out changed within a day; a record with
// port 0 taking the spins' values; a silent agent waited for the shown time-out, and Cancel ending the wait.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "widgets/oxa_params_dlg.h"
#include "engine/agent/agent_protocol.h"
#include "tests/support/qt_app.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"

using namespace nv;

namespace {

// Puts a scripted prompt in force for the length of a scope, so the dialog's messages land in
// prompt.asked and its questions take their replies from prompt.answers. The tests declare it
// before the dialog, so the dialog is destroyed first, while the prompt is still set.
struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

// A record with every field the dialog needs to reach a fake agent on loopback. The time-out is in
// milliseconds. "old name" is a marker: a successful fetch replaces it with "fake agent", so
// finding it afterwards means the stored information was left alone.
TOXARec Agent(int port, const std::string& password) {
    TOXARec r;
    r.ID = 5;
    r.Address = "127.0.0.1";
    r.Name = "lab agent";
    r.Port = port;
    r.Timeout = 2000;
    r.Password = password;
    r.AgentName = "old name";
    return r;
}

}  // namespace

TEST(AgentParams, InfoStatesTwoThreeAndFour) {
    nvtest::QtApp();
    nvtest::FakeAgent agent("pw");
    PromptScope p;
    ToxaParamsDlg d;
    TOXARec rec = Agent(agent.Port(), "pw");
    d.Begin(rec);
    std::string error;
    ASSERT_TRUE(d.QueryAgentInfo(error)) << error;
    EXPECT_EQ(d.WorkingCopy().InfoState, oisOperable);
    EXPECT_EQ(d.WorkingCopy().AgentName, "fake agent");
    EXPECT_EQ(d.WorkingCopy().AvailableTests, "Ping\r\nTCP\r\nUDP");
    EXPECT_EQ(d.WorkingCopy().EnabledTests, "111");
    EXPECT_EQ(d.InfoLine(0)->text().toStdString(), "Agent: fake agent");
    EXPECT_EQ(d.InfoLine(4)->text().toStdString(), "Comment: stand-in for tests");
    EXPECT_NE(d.WorkingCopy().InfoTime, 0);
    ASSERT_EQ(agent.Requests().size(), 1u);
    EXPECT_EQ(agent.Requests()[0].Text, "GetInfo\n\r");
    nvtest::SaveShot(d, "oxa_params_dlg");

    // A failing answer: state 4, the code's text, the values kept.
    agent.SetReply("GetInfo", "602 Wrong password\n");
    // Starting again from a fresh record puts "old name" back. The working copy held "fake agent"
    // after the first fetch, so the check that a failure keeps the old values needs this.
    TOXARec bad = Agent(agent.Port(), "pw");
    d.Begin(bad);
    EXPECT_FALSE(d.QueryAgentInfo(error));
    EXPECT_EQ(d.WorkingCopy().InfoState, oisBadAnswer);
    EXPECT_EQ(d.WorkingCopy().AgentName, "old name");
    EXPECT_EQ(error, AgentReplyCodeText(602) + "\r\nAgent: 127.0.0.1, port " + std::to_string(agent.Port()) +
                         "\r\nReason: the agent refused the login (wrong password)");

    // Nobody there: state 3.
    int closedPort = 0;
    {
        // The agent lives only for this block; its port number is kept as one where nobody listens
        // any more.
        nvtest::FakeAgent closed;
        closedPort = closed.Port();
    }
    d.Begin(Agent(closedPort, ""));
    EXPECT_FALSE(d.QueryAgentInfo(error));
    EXPECT_EQ(d.WorkingCopy().InfoState, oisNoAnswer);
    EXPECT_FALSE(error.empty());
}

TEST(AgentParams, TestSaysWhichAgentFailedAndWhy) {
    nvtest::QtApp();
    nvtest::FakeAgent right("pw"), silent("pw"), closing("pw");
    nvtest::FakeAgentBehaviour b;
    // 2.5 s is beyond the 1 s time-out given to each case below, so the reply comes too late.
    b.DelayMs = 2500;
    silent.SetBehaviour(b);
    // Cleared first, otherwise the closing agent would inherit the 2500 ms delay and look like the
    // silent one.
    b = {};
    b.CutAfter = 0;
    closing.SetBehaviour(b);
    int closedPort = 0;
    {
        nvtest::FakeAgent gone;
        closedPort = gone.Port();
    }
    struct Case {
        const char* what;
        int port;
        std::string password;
        std::string text;
    } cases[] = {
        {"nothing listens", closedPort, "pw", "Connection error\r\nAgent: 127.0.0.1, port " + std::to_string(closedPort) +
                                                  "\r\nReason: Connection refused"},
        {"the agent stays silent", silent.Port(), "pw",
         "Cannot read data\r\nAgent: 127.0.0.1, port " + std::to_string(silent.Port()) + "\r\nReason: no reply within 1 s"},
        {"the agent hangs up", closing.Port(), "pw",
         "Cannot read data\r\nAgent: 127.0.0.1, port " + std::to_string(closing.Port()) +
             "\r\nReason: no reply within 1 s: the connection was closed"},
        {"a wrong password", right.Port(), "wrong",
         "Error\r\nAgent: 127.0.0.1, port " + std::to_string(right.Port()) +
             "\r\nReason: the agent refused the login (wrong password)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromptScope p;
        ToxaParamsDlg d;
        TOXARec rec = Agent(c.port, c.password);
        // 1000 ms is what the expected texts show as "within 1 s".
        rec.Timeout = 1000;
        d.Begin(rec);
        d.show();
        // The click returns only when the request has ended, so the message can be checked on the
        // next line without an event loop.
        d.TestButton()->click();
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text, c.text);
        EXPECT_EQ(p.prompt.asked[0].type, TMsgDlgType::mtError);
    }
}

TEST(AgentParams, OnlyTheTimeOutChangedWithinADaySavesWithoutContact) {
    nvtest::QtApp();
    nvtest::FakeAgent agent("pw");
    // Times are counted in days, so the .5 is twelve hours: information stamped 46000.0 is half a
    // day old, within the one-day limit.
    FixedClock clock(46000.5);
    SetClock(&clock);
    PromptScope p;
    ToxaParamsDlg d;
    TOXARec rec = Agent(agent.Port(), "pw");
    rec.InfoTime = 46000.0;  // twelve hours ago
    rec.InfoState = oisOperable;
    d.Begin(rec);
    // The spin counts seconds and the record milliseconds: 30 here comes out of Finish as 30000.
    d.TimeoutSpin()->setValue(30);
    ASSERT_TRUE(d.TryAccept());
    TOXARec out = rec;
    d.Finish(out);
    EXPECT_EQ(out.Timeout, 30000);
    EXPECT_EQ(out.AgentName, "old name");
    EXPECT_TRUE(agent.Requests().empty());

    // The port changed: the agent is asked.
    d.Begin(rec);
    d.PortSpin()->setValue(agent.Port());
    d.PasswordEdit()->setText("pw");
    d.AddressEdit()->setText("localhost");
    ASSERT_TRUE(d.TryAccept());
    EXPECT_EQ(agent.Requests().size(), 1u);

    // Two days old: asked again even with nothing changed; a failure asks whether to save anyway.
    clock.Set(46003.0);
    agent.SetReply("GetInfo", "500 no\n");
    // Answering No to "Save item anyway" makes TryAccept return false, so the dialog is not
    // accepted with the failed information.
    p.prompt.answers = {mrNo};
    d.Begin(rec);
    EXPECT_FALSE(d.TryAccept());
    ASSERT_EQ(p.prompt.asked.size(), 1u);
    EXPECT_EQ(p.prompt.asked[0].text, "Error: " + AgentReplyCodeText(500) + "\r\nAgent: 127.0.0.1, port " +
                                          std::to_string(agent.Port()) + "\r\nSave item anyway");
    EXPECT_EQ(d.WorkingCopy().InfoState, oisBadAnswer);
    // Begin is not called again, so this attempt goes on with the working copy of the refused one.
    // Three more days make its information too old whether it is stamped 46000 or 46003, and the
    // agent is asked once more: the third request after the "localhost" one and the refused one.
    clock.Set(46006.0);
    p.prompt.answers = {mrYes};
    EXPECT_TRUE(d.TryAccept());
    EXPECT_EQ(p.prompt.asked.size(), 2u);
    EXPECT_EQ(agent.Requests().size(), 3u);
    // The clock is a local of this test and must not stay in force after it.
    SetClock(nullptr);
}

TEST(AgentParams, PortZeroTakesTheSpinsAndEmptyNameIsRefused) {
    nvtest::QtApp();
    PromptScope p;
    ToxaParamsDlg d;
    TOXARec rec{};
    rec.Address = "10.0.0.9";
    d.Begin(rec);
    EXPECT_EQ(d.PortSpin()->value(), 1055);
    EXPECT_EQ(d.TimeoutSpin()->value(), 120);
    TOXARec out{};
    // Finish writes the spins' values although nobody touched them: 120 s becomes 120000 ms. The
    // address still comes from the record.
    d.Finish(out);
    EXPECT_EQ(out.Port, 1055);
    EXPECT_EQ(out.Timeout, 120000);
    EXPECT_EQ(out.Address, "10.0.0.9");
    // Time-outs are whole seconds in the dialog.
    TOXARec odd = rec;
    odd.Port = 2000;
    // 1500 ms shows as 1 s and is written back as 1000, so the fraction is lost even when the user
    // changes nothing.
    odd.Timeout = 1500;
    d.Begin(odd);
    d.Finish(out);
    EXPECT_EQ(out.Timeout, 1000);
    EXPECT_EQ(out.Port, 2000);
    // Blanks alone count as an empty name.
    d.NameEdit()->setText("   ");
    EXPECT_FALSE(d.TryAccept());
    ASSERT_EQ(p.prompt.asked.size(), 1u);
    EXPECT_EQ(p.prompt.asked[0].text, "Please, specify name of the item");
}

// An agent that accepts and never answers: the wait lasts the time-out the dialog shows and no longer,
// the failure says so, and Cancel ends a longer wait at once, closing the dialog without a message.
TEST(AgentParams, ASilentAgentIsWaitedForTheShownTimeAndCancelEndsTheWait) {
    nvtest::QtApp();
    // Declared before the server, so it outlives the handler that reads it. Without it the handler
    // would hold its connection for up to 1200 × 50 ms = 60 s.
    std::atomic<bool> release{false};
    nvtest::FakeTcpServer silent([&](int) {
        for (int i = 0; i < 1200 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    {
        PromptScope p;
        ToxaParamsDlg d;
        TOXARec rec = Agent(silent.Port(), "pw");
        rec.Timeout = 2000;
        d.Begin(rec);
        d.show();
        const auto start = Clock::now();
        d.TestButton()->click();
        EXPECT_GE(seconds(start), 1.9);
        EXPECT_LT(seconds(start), 4.0);
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text, "Cannot read data\r\nAgent: 127.0.0.1, port " + std::to_string(silent.Port()) +
                                              "\r\nReason: no reply within 2 s");
    }
    PromptScope p;
    ToxaParamsDlg d;
    TOXARec rec = Agent(silent.Port(), "pw");
    // With a minute to wait, a return within 3 s can only come from Cancel.
    rec.Timeout = 60000;
    d.Begin(rec);
    d.show();
    QPushButton* cancel = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "Cancel") cancel = b;
    ASSERT_NE(cancel, nullptr);
    // Starts false, so the check at the end also fails if the timer below never fires.
    bool othersDisabled = false;
    // Set before the click, because the click blocks until the wait is over. The timer fires
    // inside that wait, which therefore has to keep handling events.
    QTimer::singleShot(300, &d, [&] {
        // Meanwhile no second request can start and OK waits; Cancel is there.
        othersDisabled = !d.TestButton()->isEnabled();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Ok") othersDisabled = othersDisabled && !b->isEnabled();
        nvtest::SaveShot(d, "agent_params_waiting");
        cancel->click();
    });
    const auto start = Clock::now();
    d.TestButton()->click();
    EXPECT_LT(seconds(start), 3.0) << "Cancel ends the wait";
    EXPECT_TRUE(othersDisabled);
    // The message after << is evaluated only when the check fails, and then asked has a first
    // entry.
    EXPECT_TRUE(p.prompt.asked.empty()) << p.prompt.asked[0].text;
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.TestButton()->isEnabled());
    // Lets the handler leave its loop at the next 50 ms step.
    release = true;
}
