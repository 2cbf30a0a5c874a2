// The running controller fires the action profiles: a test's result reaches the dispatcher through the
// monitor, the start profile runs when monitoring starts, the scheduler's folder id becomes the folder,
// and an action's edit of a test leaves the list unmodified where a user's edit marks it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <fstream>
#include <iterator>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/action_host.h"
#include "engine/actions/actions_list.h"
#include "front/list_files.h"
#include "front/main_form/main_form.h"
#include "front/main_form/monitor_parts.h"
#include "tests/front/front_fixture.h"
#include "engine/senders/pager_sender.h"
#include "tests/support/fake_recording_action.h"
#include "tests/support/tap_peer.h"

namespace nv::testing {
namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_front";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

class AlertActionsTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        EnsureApp();
        CreateActionsList();
        NewTestList(folders, tests);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        form->Services.WriteSystemLog = [this](const std::string& m) { systemLog.push_back(m); };
        form->CreateMonitor();
        profileId = ActionsList->Item(ActionsList->AddNew("Alerts"))->Id;
    }
    void TearDown() override {
        form.reset();
        tests.Clear(true);
        DestroyActionsList();
        FrontTest::TearDown();
    }
    TActionsProfile& Profile() { return *ActionsList->Item(ActionsList->IndexOfID(profileId)); }

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> systemLog;
    int32_t profileId = 0;
};

TEST_F(AlertActionsTest, AResultFiresItsProfileAndTheActionsEditLeavesTheListUnmodified) {
    auto halve = std::make_unique<TNewIntervalAction>();
    halve->BadList = 1;
    halve->RepeatCount = -1;
    halve->Rec.Mode = 2;
    halve->Rec.Percentage = 50;
    Profile().AddAction(std::move(halve));

    auto made = CreateTestByMethod(0);
    made->Title = "web";
    made->AlertProfileId = profileId;
    made->Interval = 0.5;
    TCustomTest& test = *tests.GetTest(tests.AddTest(std::move(made), false));
    ASSERT_FALSE(form->FModified);
    std::vector<std::string> updated;
    form->OnTestUpdated = [&](TCustomTest& t) { updated.push_back(t.Title); };

    test.SetStatus(8, "timeout", 0);  // through the monitor's change handler
    EXPECT_DOUBLE_EQ(test.Interval, 0.25);
    EXPECT_DOUBLE_EQ(test.SavedInterval, 0.5);
    EXPECT_EQ(updated, std::vector<std::string>{"web"});
    EXPECT_FALSE(form->FModified);
    EXPECT_TRUE(systemLog.empty());

    tests.NotifyTestEdited(test);  // an edit by the user
    EXPECT_TRUE(form->FModified);

    // With alerts disabled the result fires nothing.
    Edit([](TSettings& s) { s.Norvan.AlertsDisabled = true; });
    test.SetStatus(8, "timeout", 0);
    EXPECT_DOUBLE_EQ(test.Interval, 0.25);
}

// A pager action fired by a result pages the modem and terminal on the pty as the running program does:
// the port from the settings, the built-in pager text expanded for the test, the access number with the
// password, and the outcome in the system log.
TEST_F(AlertActionsTest, APagerActionPagesThroughTheModem) {
    nvtest::TapPeer peer(*home_, R"({"password": "pw42"})");
    ASSERT_TRUE(peer.Ok());
    Edit([&](TSettings& s) {
        s.Misc.FixedPagingPort = peer.Device();
        s.Pagers.pgDebugFile = Path("pager.trace");
        s.Logging.LogSuccessActions = true;
    });
    auto pager = std::make_unique<TPagerAction>();
    pager->BadList = 1;
    pager->Rec.AccessNumber = "5550100";
    pager->Rec.Password = "pw42";
    pager->Rec.PagerId = "7001";
    pager->Rec.BlockSize = 16;
    pager->Rec.Parity = 1;
    pager->Rec.MailTemplateId = -1;
    Profile().AddAction(std::move(pager));

    auto made = CreateTestByMethod(0);
    made->Title = "web";
    made->AlertProfileId = profileId;
    TCustomTest& test = *tests.GetTest(tests.AddTest(std::move(made), false));
    test.SetStatus(2, "timeout", 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PagerForms().size() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(PagerForms().empty());
    EXPECT_EQ(systemLog, std::vector<std::string>{"Message has been sent to pager 7001"});
    const auto pages = peer.With("page");
    ASSERT_EQ(pages.size(), 1u);
    const std::string message = pages[0]["page"].toObject()["message"].toString().toStdString();
    EXPECT_EQ(message.rfind("Host changed status\r\n\r\nTest : web\r\nMethod : ", 0), 0u) << message;
    EXPECT_NE(message.find("\r\nStatus : No answer\r\nTime : "), std::string::npos) << message;
    EXPECT_EQ(peer.With("logon").at(0)["password"].toString(), "pw42");
    EXPECT_EQ(peer.With("cmd").at(2)["cmd"].toString(), "ATDT5550100");
    // Parity "N,8,1" at the default 2400: N2400, eight bits.
    EXPECT_EQ(peer.With("cmd").at(2)["speed"].toInt(), 2400);
    EXPECT_FALSE(peer.With("cmd").at(2)["seven_bits"].toBool());
    for (const QJsonObject& b : peer.With("block")) EXPECT_LE(b["block"].toString().size(), 16);
    // The debug file has the dialogue, the password only as asterisks.
    std::ifstream in(Path("pager.trace"));
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("> <ESC>PG1****<CR>"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("pw42"), std::string::npos);
}

// The numeric pager: the pager's number dialled, the delay, then the expanded message and the termination
// string as tones, at the speed of the settings. A delay no editor gives (a damaged or hand-made actions
// file) is the editor's default of one second: the page does not hold the modem for years.
TEST_F(AlertActionsTest, ANumericPagerActionDialsAndSendsTheDigits) {
    nvtest::TapPeer peer(*home_);
    ASSERT_TRUE(peer.Ok());
    std::vector<std::string> expected;
    for (const int delay : {1, 100000000}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        systemLog.clear();
        Edit([&](TSettings& s) {
            s.Misc.FixedPagingPort = peer.Device();
            s.Pagers.pgBoudRate = "9600";
            s.Logging.LogSuccessActions = true;
        });
        Profile().Clear();
        auto beeper = std::make_unique<TBeeperAction>();
        beeper->BadList = 1;
        beeper->Rec.PagerNumber = "5550123";
        beeper->Rec.Message = "7%TestName%";
        beeper->Rec.Termination = "#";
        beeper->Rec.Delay = delay;
        Profile().AddAction(std::move(beeper));

        auto made = CreateTestByMethod(0);
        made->Title = "B2";
        made->AlertProfileId = profileId;
        TCustomTest& test = *tests.GetTest(tests.AddTest(std::move(made), false));
        test.SetStatus(2, "timeout", 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (PagerForms().size() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(PagerForms().empty());
        EXPECT_EQ(systemLog, std::vector<std::string>{"Message has been sent to pager 5550123"});
        std::vector<std::string> commands;
        for (const QJsonObject& c : peer.With("cmd")) commands.push_back(c["cmd"].toString().toStdString());
        for (const char* c : {"ATZ", "ATE0V1", "ATDT5550123;", "ATDT7B2#;", "ATH0"}) expected.push_back(c);
        EXPECT_EQ(commands, expected);
        EXPECT_EQ(peer.With("cmd").at(0)["speed"].toInt(), 9600);
    }
}

TEST_F(AlertActionsTest, StartProfilesAndSchedulerSlotsRunWithTheirFolder) {
    nvtest::TActionJournal journal;
    auto a = std::make_unique<nvtest::FakeRecordingAction>(&journal);
    a->Name = "on start";
    a->ConditionMode = 2;
    Profile().AddAction(std::move(a));
    Edit([this](TSettings& s) {
        s.MonitorPause.UseStartAction = true;
        s.MonitorPause.StartProfile = profileId;
    });
    form->StartMonitoring();
    form->StopMonitoring();
    const std::string root = folders.FindById(0)->Name;
    form->AlertSink()->ExecuteScheduledActions(profileId, 0);      // a scheduler slot: the root folder
    form->AlertSink()->ExecuteScheduledActions(profileId, 4711);  // a folder that is gone: none
    EXPECT_EQ(journal, (std::vector<std::string>{"on start@none", "on start@" + root, "on start@none"}));
}

// The actions' host is the controller's; it must not outlive it.
TEST_F(AlertActionsTest, TheBindingEndsWithTheController) {
    ASSERT_NE(form->AlertSink(), nullptr);
    EXPECT_NE(CurrentActionHost(), nullptr);
    form.reset();
    EXPECT_EQ(CurrentActionHost(), nullptr);
}

}  // namespace
}  // namespace nv::testing
