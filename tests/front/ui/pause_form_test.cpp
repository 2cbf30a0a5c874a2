// The pause dialog through the Monitoring menu, offscreen on a fixed clock: the groups follow the
// operator's rights, AlertBtn1 takes the profile the editor returns, a refused OK keeps the dialog open,
// and an accepted one pauses monitoring and saves the settings. Picture: pause_dialog.png.
#include "front/ui/pause_form.h"

#include <QAction>
#include <fstream>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "core/lists/user_list.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "front/list_files.h"
#include "front/ui/editor_slots.h"
#include "front/ui/main_menu.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/program_on_path.h"
#include "core/settings/settings_helpers.h"
#include <filesystem>

namespace nv::testing {
namespace {

// Drives the pause dialog from the Monitoring menu to its saved result. A test picks the
// operator's rights with Operator, opens the main window, queues a step on a ModalDriver and then
// calls Pause, so the step runs while the modal dialog is open. What the dialog did is read
// afterwards from the settings, the recorded prompts and the ini file. The fixture swaps global
// state such as the clock, the actions list, the user list and the editor slots, and puts these
// back in TearDown.
class PauseFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SetClock(&clock);
        CreateActionsList();
        // AddNew returns an index, which Item turns into the profile. Later code keeps the
        // profile's Id instead and looks the index up again when it needs one.
        TActionsProfile& p = *ActionsList->Item(ActionsList->AddNew("Night shift"));
        auto a = CreateActionByMethod(0);
        a->ConditionMode = 2;  // on the schedule
        p.AddAction(std::move(a));
        nightShift = p.Id;
        ActionsList->AddNew("Empty");
        // The globals are saved before any test calls Operator or replaces an editor slot, so
        // TearDown restores the values from before the test.
        savedUsers = UsersList;
        savedCurrent = CurrentUserID;
        savedSlots = ui::EditorSlots();
        CurrentUserID = 1;
        TempUserID = -1;
    }
    // Runs before the fixture's members are destroyed, so UsersList and the clock stop pointing at
    // users and clock while those objects still exist.
    void TearDown() override {
        ui::EditorSlots() = savedSlots;
        UsersList = savedUsers;
        CurrentUserID = savedCurrent;
        DestroyActionsList();
        SetClock(nullptr);
        MainWindowTest::TearDown();
    }
    // Makes a list with one enabled user whose ID 1 matches CurrentUserID from SetUp. A test may
    // call it again with the window open to change the rights; earlier lists stay alive in users,
    // so a pointer still held to one remains valid.
    void Operator(TUserRights rights) {
        TUserRec u;
        u.ID = 1;
        u.Name = "local";
        u.Status = usEnabled;
        u.Rights = rights;
        users.push_back(std::make_unique<TUsersList>());
        users.back()->Add(u, true);
        UsersList = users.back().get();
    }
    // The step must be queued on the driver before this call, because trigger returns only when
    // the modal dialog has closed. Done then shows that the step ran, and unexpected lists dialogs
    // nobody had queued a step for.
    void Pause(ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        ui::FindMenuItem(*w.menuBar(), "Pausemonitoring1")->trigger();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
    }

    // Must stay declared before clock: members are initialised in declaration order and clock is
    // built from now.
    const TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 30, 0);
    FixedClock clock{now};
    std::vector<std::unique_ptr<TUsersList>> users;
    TUsersList* savedUsers = nullptr;
    int32_t savedCurrent = -1;
    ui::TEditorSlots savedSlots;
    int32_t nightShift = 0;
};

TEST_F(PauseFormTest, AlertBtn1TakesTheEditedProfileAndOkPausesMonitoring) {
    // 0x1FFF sets bits 0 to 12, which includes both 32 and 2048, the rights that enable the two
    // groups in the next test.
    Operator(0x1FFF);
    auto& w = OpenWindow();
    // Monitoring has to be running first, or the final IsMonitoring check would prove nothing.
    form->StartMonitoring();
    std::vector<int32_t> edited;
    // Stands in for the profile editor: it records the id it is given and answers with a list
    // index, not an id, as if the user had chosen Night shift.
    ui::EditorSlots().EditActionProfilesById = [&](int32_t id) {
        edited.push_back(id);
        return ActionsList->IndexOfID(nightShift);
    };
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* dialog) {
        auto* d = dynamic_cast<TPauseForm*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->MonGroup->isEnabled());
        EXPECT_TRUE(d->AlertGroup->isEnabled());
        EXPECT_FALSE(d->PauseMonChk->isChecked());
        EXPECT_EQ(d->MonStopTillTime->time(), QTime(10, 30, 0));
        d->AlertBtns[0]->click();
        EXPECT_EQ(d->Combos[0]->currentText(), "Night shift");
        d->Checks[0]->setChecked(true);
        // The current time itself is refused and the dialog stays.
        d->PauseMonChk->setChecked(true);
        // The picker still holds 10:30, equal to the fixed clock, so this click yields the one
        // prompt checked below.
        d->findChild<QPushButton*>("OkBtn")->click();
        EXPECT_TRUE(d->isVisible());
        // 11:45 is 75 minutes after the fixed clock, so the next OK is accepted and closes the
        // dialog.
        d->MonStopTillTime->setTime(QTime(11, 45, 0));
        nvtest::SaveShot(*d, "pause_dialog");
        d->findChild<QPushButton*>("OkBtn")->click();
    });
    Pause(w, driver);
    EXPECT_EQ(edited, (std::vector<int32_t>{-1}));
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Time cannot be in the past");
    EXPECT_TRUE(Settings()->MonitorPause.Paused);
    EXPECT_TRUE(Settings()->MonitorPause.UseStopAction);
    EXPECT_EQ(Settings()->MonitorPause.StopProfile, nightShift);
    // The value is in days, so 1e-9 allows a rounding difference of about 0.09 milliseconds.
    EXPECT_NEAR(Settings()->MonitorPause.PausedTime, EncodeDate(2026, 12, 14) + EncodeTime(11, 45, 0), 1e-9);
    EXPECT_FALSE(form->IsMonitoring());
    // Reads the file from disk, since the checks above see only the settings in memory.
    std::ifstream ini(home_->File("norvan.ini"));
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[MonitorPause]"), std::string::npos);
}

TEST_F(PauseFormTest, GroupsFollowTheRightsAndWithoutEitherRightBothAreAsked) {
    // 2048 alone opens the alert group and leaves the monitoring group disabled.
    Operator(2048);
    auto& w = OpenWindow();
    {
        nvtest::ModalDriver driver;
        driver.Then([](QWidget* dialog) {
            auto* d = dynamic_cast<TPauseForm*>(dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(d->MonGroup->isEnabled());
            EXPECT_TRUE(d->AlertGroup->isEnabled());
            d->reject();
        });
        Pause(w, driver);
        EXPECT_TRUE(prompt.loginRequests.empty());
    }

    // The same window now sees other rights: 32 opens the monitoring group, while 1 opens neither,
    // as the last case shows.
    Operator(32 | 1);
    nvtest::ModalDriver again;
    again.Then([](QWidget* dialog) {
        auto* d = dynamic_cast<TPauseForm*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->MonGroup->isEnabled());
        EXPECT_FALSE(d->AlertGroup->isEnabled());
        d->reject();
    });
    Pause(w, again);

    Operator(1);
    // Triggered directly and not through Pause, because no dialog is expected and no step is
    // queued.
    ui::FindMenuItem(*w.menuBar(), "Pausemonitoring1")->trigger();  // the login is cancelled
    // A total of one also proves that the pause with right 32 asked for no login.
    ASSERT_EQ(prompt.loginRequests.size(), 1u);
}

// Help opens the dialog's topic in the help folder; without the help pages the message says so.
TEST_F(PauseFormTest, HelpOpensTheDialogsTopic) {
    // With both rights the dialog opens without a login request.
    Operator(32 | 2048);
    auto& w = OpenWindow();
    std::filesystem::create_directories(home_->File("help/HTML"));
    WriteFile("help/HTML/mframe.htm", "<html></html>");
    const nvtest::RecordingProgramOnPath opener(home_->Path() + "/", "xdg-open");
    {
        nvtest::ModalDriver driver;
        driver.Then([](QWidget* dialog) {
            auto* help = dialog->findChild<QPushButton*>("HelpBtn");
            ASSERT_NE(help, nullptr);
            EXPECT_TRUE(help->isEnabled());
            help->click();
            EXPECT_TRUE(dialog->isVisible()) << "help leaves the dialog open";
            // Without this the modal dialog would stay open and Pause would not return.
            static_cast<QDialog*>(dialog)->reject();
        });
        Pause(w, driver);
    }
    // The frame page is opened with the dialog's topic after the # sign.
    EXPECT_EQ(opener.Args(), "file://" + home_->Path() + "/help/HTML/mframe.htm#pausedlg.htm\n");

    // With the pages gone, the same click must produce a message instead.
    std::filesystem::remove_all(home_->File("help"));
    nvtest::ModalDriver again;
    again.Then([](QWidget* dialog) {
        dialog->findChild<QPushButton*>("HelpBtn")->click();
        static_cast<QDialog*>(dialog)->reject();
    });
    Pause(w, again);
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().text, kHelpNotAvailableText);
}

}  // namespace
}  // namespace nv::testing
