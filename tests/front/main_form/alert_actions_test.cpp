// The running controller fires the action profiles: a test's result reaches the dispatcher through the
// monitor, the start profile runs when monitoring starts, the scheduler's folder id becomes the folder,
// and an action's edit of a test leaves the list unmodified where a user's edit marks it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/action_host.h"
#include "engine/actions/actions_list.h"
#include "front/list_files.h"
#include "front/main_form/main_form.h"
#include "front/main_form/monitor_parts.h"
#include "tests/front/front_fixture.h"
#include "tests/support/fake_recording_action.h"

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
    auto sound = CreateActionByMethod(7);  // a kind not built yet
    sound->BadList = 1;
    sound->Name = "Pager";
    Profile().AddAction(std::move(sound));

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
    EXPECT_EQ(systemLog,
              std::vector<std::string>{
                  "Error: Cannot execute action \"Pager\": \"Send message to numeric pager\" is not available in this version"});

    tests.NotifyTestEdited(test);  // an edit by the user
    EXPECT_TRUE(form->FModified);

    // With alerts disabled the result fires nothing.
    Edit([](TSettings& s) { s.Norvan.AlertsDisabled = true; });
    test.SetStatus(8, "timeout", 0);
    EXPECT_DOUBLE_EQ(test.Interval, 0.25);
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
