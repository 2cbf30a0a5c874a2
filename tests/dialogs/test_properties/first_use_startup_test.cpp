// What a newcomer meets first in the monitor's window opened as the program opens it: the shipped
// example imported from the File menu, a new URL and drive test, the info pane's counts after an add,
// a Lintora line that cannot be read, and "New folder" with the top folder current.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/model/test_classes.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/main_form/host_list_import.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_menu.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"
#include "tests/support/frame_runner.h"

namespace nv::testing {
namespace {

class FirstUseStartUp : public TestDialogStartUpFixture {
protected:
    void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }
};

// Every field of the two method records but the address.
void ExpectSameRecordsButHost(TCustomTest& a, TCustomTest& b) {
    const TRecordView ra = a.Params(), rb = b.Params();
    ASSERT_EQ(ra.Count(), rb.Count());
    for (size_t i = 0; i < ra.Count(); ++i) {
        const std::string name = ra.Field(i).Name;
        if (name == "Host") continue;
        switch (ra.Field(i).Kind) {
        case TFieldKind::String:
        case TFieldKind::ReservedString:
        case TFieldKind::Reserved: EXPECT_EQ(ra.GetText(i), rb.GetText(i)) << name; break;
        case TFieldKind::Double: EXPECT_EQ(ra.GetFloat(i), rb.GetFloat(i)) << name; break;
        default: EXPECT_EQ(ra.GetInt(i), rb.GetInt(i)) << name; break;
        }
    }
}

TEST_F(FirstUseStartUp, TheShippedExampleImportsWithTheValuesOfANewTest) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = *OpenAsProgram().menuBar();
    // The ping test a newcomer adds with the window's New item and OK.
    NewTest(bar, 0, [](dialogs::TNorvanDlg& d) {
        d.findChild<QComboBox*>("PingHostEd")->setEditText("127.0.0.1");
        d.OkButton()->click();
    });
    ASSERT_EQ(tests.Count(), 1);
    prompt.openAnswers = {std::string(NV_SOURCE_DIR) + "/setup/install/dist/Examples/hosts.txt"};
    prompt.answers = {mrYes};  // "2 test(s) will be imported into current folder"
    ui::FindMenuItem(bar, "Importfromtxtfile1")->trigger();
    Settle();
    ASSERT_EQ(tests.Count(), 3) << ::testing::PrintToString(Asked());
    for (int i = 1; i < 3; ++i) {
        auto* imported = dynamic_cast<TPingTest*>(tests.GetTest(i));
        ASSERT_NE(imported, nullptr);
        SCOPED_TRACE(imported->Title);
        ExpectSameRecordsButHost(*imported, *tests.GetTest(0));
        // What a ping needs to tell alive from dead: a time, packets, and bad only when all are lost.
        EXPECT_GT(imported->Rec.Timeout, 0);
        EXPECT_GT(imported->Rec.Retries, 0);
        EXPECT_EQ(imported->Rec.MaxLostRatio, 100);
        EXPECT_EQ(imported->Rec.DisplayMode, 1);
        // The template's common properties where the import sets none of its own.
        const TCustomTest& added = *tests.GetTest(0);
        EXPECT_EQ(imported->SyncCounters, added.SyncCounters);
        EXPECT_TRUE(imported->SyncCounters);
        EXPECT_EQ(imported->WeeklyMode, added.WeeklyMode);
        EXPECT_EQ(imported->ScheduleDayWeek, added.ScheduleDayWeek);
        EXPECT_EQ(imported->ScheduleTimeWeek, added.ScheduleTimeWeek);
        EXPECT_TRUE(imported->UnknownIsBad);
        EXPECT_TRUE(imported->UseCommonLog);
    }
    EXPECT_EQ(tests.GetTest(1)->Title, "This computer");
    EXPECT_EQ(static_cast<TPingTest*>(tests.GetTest(1))->Rec.Host, "127.0.0.1");
    EXPECT_EQ(static_cast<TPingTest*>(tests.GetTest(2))->Rec.Host, "localhost");
}

TEST_F(FirstUseStartUp, ANewUrlTestIsNamedAfterItsPageOrSite) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = *OpenAsProgram().menuBar();
    const struct {
        const char* url;
        const char* title;
    } cases[] = {{"http://www.example.com/", "www.example.com"},
                 {"https://Example.COM:8443", "example.com"},
                 {"http://intranet.example/status/health.html", "health.html"}};
    for (const auto& c : cases) {
        NewTest(bar, 2, [&](dialogs::TNorvanDlg& d) {
            EXPECT_EQ(d.findChild<QRadioButton*>("URLTimeOutRadio0")->text().toStdString(),
                      "use  default  time-outs (60 s to connect, 60 s without data, 120 s in all)");
            d.findChild<QLineEdit*>("URLEdit")->setText(c.url);
            if (std::string(c.title) == "www.example.com") nvtest::SaveShot(d, "first_use_new_url_test");
            d.OkButton()->click();
        });
    }
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;  // no "name the test" question
    ASSERT_EQ(tests.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tests.GetTest(i)->Title, cases[i].title);
        EXPECT_EQ(tests.GetTest(i)->Comment, cases[i].url);
    }
}

TEST_F(FirstUseStartUp, TheInfoPaneCountsATestAddedToAnEmptyFolder) {
    AddTest("elsewhere 1", 0);
    AddTest("elsewhere 2", 0);
    const int32_t empty = AddFolder("Empty", 0);
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    form->SetCurrentFolder(empty);
    Settle();
    ui::TInfoPane& pane = w.InfoPane();
    EXPECT_EQ(pane.Text("infoTests").toStdString(), "2");
    EXPECT_EQ(pane.Text("infoVisTests").toStdString(), "0 in 1 folder(s)");
    NewTest(*w.menuBar(), 0, [](dialogs::TNorvanDlg& d) {
        d.findChild<QComboBox*>("PingHostEd")->setEditText("10.0.0.7");
        d.OkButton()->click();
    });
    Settle();
    ASSERT_EQ(tests.Count(), 3);
    EXPECT_EQ(tests.GetTest(2)->FolderId, empty);
    EXPECT_EQ(pane.Text("infoTests").toStdString(), "3");
    EXPECT_EQ(pane.Text("infoVisTests").toStdString(), "1 in 1 folder(s)");
    nvtest::SaveShot(w, "first_use_info_pane_after_add");
}

TEST_F(FirstUseStartUp, ANewDriveTestStartsOnADriveThatExistsAndAnUnknownLetterSaysWhy) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = *OpenAsProgram().menuBar();
    NewTest(bar, 3, [&](dialogs::TNorvanDlg& d) {
        Settle();  // the drive list is read once the page shows
        auto* drives = d.findChild<QComboBox*>("DriveCombo");
        ASSERT_NE(drives, nullptr);
        EXPECT_EQ(drives->currentText().left(3).toStdString(), "C:\\");
        for (int i = 0; i < drives->count(); ++i) EXPECT_NE(drives->itemText(i).at(0), QChar('A')) << i;
        nvtest::SaveShot(d, "first_use_new_drive_test");
        d.TestMethodPageExit(true);  // the focus leaves the page: the drive becomes the name
        d.OkButton()->click();
    });
    ASSERT_EQ(tests.Count(), 1);
    auto* drive = dynamic_cast<TDiskSpaceTest*>(tests.GetTest(0));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->Rec.Drive, "C");
    EXPECT_EQ(drive->Title, "C:\\");
    nvtest::FrameResult r = nvtest::RunThroughFrame(*drive);
    EXPECT_TRUE(r.Status == 7 || r.Status == 8) << int(r.Status) << " " << r.Reply;
    drive->Rec.Drive = "A";
    r = nvtest::RunThroughFrame(*drive);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "Drive A: is not mapped to a folder here ([Drives] A=<mount path> in norvan.ini)");
}

TEST_F(FirstUseStartUp, ALintoraLineThatCannotBeReadIsNamedWithWhatItShouldHold) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = *OpenAsProgram().menuBar();
    WriteFile("nvmonitor.lst", "web1 60 5 2 first host\r\n\r\nweb2\r\nweb3 60 5 2\r\n");
    prompt.answers = {mrNo, mrOk};  // into the current folder; the error box
    prompt.openAnswers = {home_->File("nvmonitor.lst")};
    ui::FindMenuItem(bar, "ImportfromLintora1")->trigger();
    Settle();
    ASSERT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Asked()[1], "File \"" + home_->File("nvmonitor.lst") + "\", line 3: '' is not a valid integer value\r\n" +
                              "Expected: host  interval(s)  time-out(s)  packets  [comment], the numbers whole and "
                              "the words separated by blanks or tabs");
    ASSERT_EQ(tests.Count(), 1);  // the line before stays
    EXPECT_EQ(tests.GetTest(0)->Title, "web1");
}

// The top folder has no siblings: the tool bar's "New folder" waits for a folder below it, and a click on
// it while disabled asks nothing and adds nothing.
TEST_F(FirstUseStartUp, NewFolderOfTheToolBarIsDisabledAtTheTopFolder) {
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    ASSERT_EQ(form->FCurrentFolderId, 0);
    auto* button = w.findChild<QToolButton*>("NewFolderBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    const int before = folders.Count();
    prompt.inputAnswers = {std::string("Branch")};
    button->click();
    EXPECT_TRUE(prompt.inputRequests.empty());
    EXPECT_EQ(folders.Count(), before);
}

}  // namespace
}  // namespace nv::testing
