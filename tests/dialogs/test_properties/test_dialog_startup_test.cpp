// The test properties dialog reached as the program reaches it: the start-up fills the editor table,
// the main window opened by the program enables its new-test items and buttons, and they, Edit and a
// double click on a row open the dialog on the window's own lists.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "core/base/product_basics.h"
#include "core/model/test_classes.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/test_properties/multi_edit_dlg.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/ui/editor_slots.h"
#include "front/ui/main_menu.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"
#include "widgets/busy_cursor.h"

namespace nv::testing {
namespace {

using TestDialogStartUpTest = TestDialogStartUpFixture;

TEST_F(TestDialogStartUpTest, EmptySlotsLeaveNewAndEditDisabled) {
    ui::TMainWindow& w = OpenAsProgram();
    EXPECT_FALSE(ui::FindMenuItem(*w.menuBar(), "Pingtest2")->isEnabled());
    EXPECT_FALSE(ui::FindMenuItem(*w.menuBar(), "Edit1")->isEnabled());
    EXPECT_FALSE(w.findChild<QToolButton*>("AddBtn")->isEnabled());
    EXPECT_FALSE(w.findChild<QToolButton*>("EditBtn")->isEnabled());
}

TEST_F(TestDialogStartUpTest, NewEditAndDoubleClickOpenTheDialogOnTheWindowsLists) {
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    QMenuBar& bar = *w.menuBar();
    EXPECT_TRUE(w.findChild<QToolButton*>("AddBtn")->isEnabled());
    EXPECT_TRUE(w.findChild<QToolButton*>("EditBtn")->isEnabled());
    for (int m = 0; m < kTestMethodCount; ++m) EXPECT_TRUE(ui::FindMenuItem(bar, QString::fromStdString(ui::NewTestItemName(m)))->isEnabled()) << m;

    // The TCP item opens the dialog on the TCP page; OK adds the test to the window's list.
    WithDialog([&] { ui::FindMenuItem(bar, "TCPtest2")->trigger(); },
               [](dialogs::TNorvanDlg& d) {
                   EXPECT_EQ(d.SelectedMethod(), 1);
                   d.findChild<QComboBox*>("TCPHostEd")->setEditText("10.9.9.9");
                   nvtest::SaveShot(d, "test_properties_from_main_window");
                   d.OkButton()->click();
               });
    ASSERT_EQ(tests.Count(), 1);
    auto* tcp = dynamic_cast<TTCPTest*>(tests.GetTest(0));
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->Title, "10.9.9.9");
    EXPECT_EQ(tcp->Rec.Port, 80);
    EXPECT_TRUE(form->FModified);
    const int row = w.ListModel().IndexOfTestItem(tcp);
    ASSERT_GE(row, 0);

    // The Add button opens it with the method used last.
    WithDialog([&] { w.findChild<QToolButton*>("AddBtn")->click(); },
               [](dialogs::TNorvanDlg& d) { EXPECT_EQ(d.SelectedMethod(), 1); });
    EXPECT_EQ(tests.Count(), 1);

    // Edit with the row selected, then a double click (activation) on it.
    w.HostList().selectRow(row);
    WithDialog([&] { ui::FindMenuItem(bar, "Edit1")->trigger(); },
               [](dialogs::TNorvanDlg& d) {
                   EXPECT_EQ(d.findChild<QComboBox*>("HostTitleEd")->currentText(), "10.9.9.9");
                   d.findChild<QLineEdit*>("CommentEdit")->setText("edited from the menu");
                   d.OkButton()->click();
               });
    EXPECT_EQ(tcp->Comment, "edited from the menu");
    WithDialog([&] { Q_EMIT w.HostList().activated(w.ListModel().index(row, 0)); },
               [](dialogs::TNorvanDlg& d) {
                   EXPECT_TRUE(d.EditMode());
                   d.findChild<QLineEdit*>("CommentEdit")->setText("double click");
                   d.OkButton()->click();
               });
    EXPECT_EQ(tcp->Comment, "double click");
}

// A page that looks at a computer, reached from the window's own menu: the computer rule and the
// page's initial values go into the new test.
TEST_F(TestDialogStartUpTest, ProcessPageFromTheMenuStoresThisComputerEmpty) {
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    WithDialog([&] { ui::FindMenuItem(*w.menuBar(), QString::fromStdString(ui::NewTestItemName(16)))->trigger(); },
               [](dialogs::TNorvanDlg& d) {
                   EXPECT_EQ(d.SelectedMethod(), 16);
                   EXPECT_EQ(d.findChild<QComboBox*>("prCompCombo")->currentText(), "<local computer>");
                   d.findChild<QComboBox*>("prProcCombo")->setEditText(" sshd ");
                   d.OkButton()->click();
               });
    ASSERT_EQ(tests.Count(), 1);
    auto* p = dynamic_cast<TProcessTest*>(tests.GetTest(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Title, "sshd");
    EXPECT_EQ(p->Comment, "Process sshd on <local computer>");
    EXPECT_EQ(p->Rec.Computer, "");
    EXPECT_EQ(p->Rec.Process, "sshd");
    EXPECT_TRUE(p->Rec.UseMinCount);
    EXPECT_FALSE(p->Rec.UseMaxCount);
    EXPECT_EQ(p->Rec.MinCount, 1);
    EXPECT_EQ(p->Rec.MaxCount, 10);
}

// Edit with several rows selected opens the multi-test editor on them; OK writes every one.
TEST_F(TestDialogStartUpTest, EditWithSeveralRowsOpensTheMultiTestEditor) {
    dialogs::InstallEditorSlots();
    TCustomTest& a = AddTest("alpha", 0, EncodeTime(0, 5, 0));
    TCustomTest& b = AddTest("beta", 0, EncodeTime(0, 9, 0));
    AddTest("gamma", 0, EncodeTime(0, 1, 0));
    ui::TMainWindow& w = OpenAsProgram();
    w.ListModel().RebuildList();
    QItemSelection both;
    for (const TCustomTest* t : {&a, &b}) {
        const int row = w.ListModel().IndexOfTestItem(t);
        ASSERT_GE(row, 0);
        both.select(w.ListModel().index(row, 0), w.ListModel().index(row, 0));
    }
    w.HostList().selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* win) {
        auto* d = qobject_cast<dialogs::TMultiEditDlg*>(win);
        ASSERT_NE(d, nullptr) << win->windowTitle().toStdString();
        EXPECT_EQ(d->windowTitle(), "Edit properties for 2 tests");
        EXPECT_EQ(d->findChild<QLineEdit*>("IntervalMinEdit")->text(), "");
        d->findChild<QLineEdit*>("CommentEdit")->setText("both from the menu");
        d->OkButton()->click();
    });
    ui::FindMenuItem(*w.menuBar(), "Edit1")->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(a.Comment, "both from the menu");
    EXPECT_EQ(b.Comment, "both from the menu");
    EXPECT_EQ(tests.GetTest(2)->Comment, "");
    EXPECT_EQ(a.Interval, EncodeTime(0, 5, 0));
}

// A stand-in for a test whose parameters cannot be read (no real test fails so while the dialog is
// made): its record raises once damaged is set.
class TDamagedRecordStandIn : public TRecordTest<TPingRec> {
public:
    static inline bool damaged = false;
    std::unique_ptr<TCustomTest> Clone(bool copyProperties) const override {
        auto t = std::make_unique<TPingTest>();
        if (copyProperties) AssignTo(*t);
        return t;
    }
    std::string GetShortMethodText() const override { return "Ping"; }
    std::string GetMethodText() const override { return "Ping"; }
    int GetMethodId() const override { return 0; }
    TRecordView Params() override {
        if (damaged) throw std::runtime_error("The test's record is damaged");
        return TRecordTest::Params();
    }
};

// The dialog that cannot be made for a reason other than memory: the reason is said, no dialog opens,
// and the hourglass is gone (it stayed for the rest of the run).
TEST_F(TestDialogStartUpTest, ADialogThatCannotBeMadePutsTheCursorBack) {
    dialogs::InstallEditorSlots();
    auto damaged = std::make_unique<TDamagedRecordStandIn>();
    damaged->Title = "damaged";
    damaged->ScheduleId = damaged->AlertProfileId = damaged->AgentId = -1;
    tests.AddTest(std::move(damaged), false);
    ui::TMainWindow& w = OpenAsProgram();
    {
        nvtest::ModalDriver driver;
        TDamagedRecordStandIn::damaged = true;
        ui::FindMenuItem(*w.menuBar(), "TCPtest2")->trigger();
        TDamagedRecordStandIn::damaged = false;
        EXPECT_TRUE(driver.seen.empty());
    }
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "The test's record is damaged");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(WaitCursorDepth(), 0);
    // The next dialog opens as ever.
    WithDialog([&] { ui::FindMenuItem(*w.menuBar(), "TCPtest2")->trigger(); },
               [](dialogs::TNorvanDlg& d) { EXPECT_EQ(QApplication::overrideCursor(), nullptr) << d.windowTitle().toStdString(); });
}

}  // namespace
}  // namespace nv::testing
