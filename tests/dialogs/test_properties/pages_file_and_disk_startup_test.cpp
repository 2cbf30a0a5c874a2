// The file and disk pages reached as the program reaches them: the main window opened by the program,
// its new-test items for the UNC and text-log methods, the dialog on the right page, and the tests
// the window's list gets.
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>

#include "core/model/test_classes.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/ui/editor_slots.h"
#include "front/ui/main_menu.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"

namespace nv::testing {
namespace {

using FileDiskPagesStartUpTest = TestDialogStartUpFixture;

TEST_F(FileDiskPagesStartUpTest, NewUncAndTextLogTestsFromTheMainWindow) {
    dialogs::InstallEditorSlots();
    QMenuBar& bar = *OpenAsProgram().menuBar();

    NewTest(bar, 10, [](dialogs::TNorvanDlg& d) {
        EXPECT_EQ(d.SelectedMethod(), 10);
        d.findChild<QComboBox*>("UNCcombo")->setEditText("\\\\fileserver\\public");
        d.findChild<QComboBox*>("uncUnitsCombo")->setCurrentIndex(2);
        d.findChild<QSpinBox*>("uncFreeEdit")->setValue(3);
        d.OkButton()->click();
    });
    NewTest(bar, 37, [](dialogs::TNorvanDlg& d) {
        EXPECT_EQ(d.SelectedMethod(), 37);
        d.findChild<QLineEdit*>("tlFileEdit")->setText("/var/log/app.log");
        d.findChild<QComboBox*>("tlLookForCombo")->setEditText("panic");
        d.OkButton()->click();
    });
    ASSERT_EQ(tests.Count(), 2);
    auto* unc = dynamic_cast<TUNCTest*>(tests.GetTest(0));
    ASSERT_NE(unc, nullptr);
    EXPECT_EQ(unc->Title, "public");
    EXPECT_EQ(unc->Rec.UNC, "\\\\fileserver\\public\\");
    EXPECT_EQ(unc->Rec.TestMode, 2);
    EXPECT_EQ(unc->Rec.MinFreeSpace, 3 * 1048576);
    EXPECT_FALSE(unc->Rec.InPercent);
    auto* log = dynamic_cast<TTextLogTest*>(tests.GetTest(1));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Title, "TextLog: app.log");
    EXPECT_EQ(log->Rec.AlertMode, 1);  // "last new event"
    EXPECT_EQ(log->Rec.LookFor, "panic");
}

}  // namespace
}  // namespace nv::testing
