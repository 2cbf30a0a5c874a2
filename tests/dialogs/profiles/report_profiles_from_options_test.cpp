// The report profiles editor reached as a user reaches it on a fresh program folder: the main window as
// the program opens it, Options > "Reports" > "..." of a slot, New: the new profile's fields are on view
// at once, and OK hands the profile back to the slot.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/lists/report_list.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/options/options_dialog.h"
#include "dialogs/profiles/reports_form.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"

namespace nv::testing {
namespace {

using ReportProfilesFromOptions = TestDialogStartUpFixture;

TEST_F(ReportProfilesFromOptions, NewProfileShowsItsFieldsAtOnce) {
    ASSERT_EQ(ReportsList->Count(), 0);
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    int shownFields = -1, listed = -1;
    QString slotText;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* win) {
        auto* options = dynamic_cast<TOptionsForm*>(win);
        ASSERT_NE(options, nullptr) << win->windowTitle().toStdString();
        options->SelectNode(14);
        auto* button = options->findChild<QPushButton*>("RepBtn1");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // The editor runs inside the click; the options dialog closes after it.
        QMetaObject::invokeMethod(
            options,
            [options, button, &slotText] {
                button->click();
                slotText = options->findChild<QComboBox*>("RepCombo1")->currentText();
                options->reject();
            },
            Qt::QueuedConnection);
    });
    driver.Then([&](QWidget* win) {
        auto* editor = qobject_cast<dialogs::TRepProfWin*>(win);
        ASSERT_NE(editor, nullptr) << win->windowTitle().toStdString();
        prompt.inputAnswers = {std::string("Daily")};
        editor->NewButton()->click();
        QListWidget* fields = editor->FieldsList();
        listed = fields->count();
        const auto shownAt = [fields](int row) {
            const QRect r = fields->visualItemRect(fields->item(row));
            return r.isValid() ? fields->indexAt(r.center()).row() : -1;
        };
        for (int i = 0; i < 200 && listed > 0 && shownAt(0) != 0; ++i) QTest::qWait(10);
        shownFields = listed > 0 ? shownAt(0) : -1;
        nvtest::SaveShot(*editor, "report_profiles_new_from_options");
        editor->OkButton()->click();
    });
    ui::FindMenuItem(*w.menuBar(), "Options1")->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
    EXPECT_EQ(listed, 38);
    EXPECT_EQ(shownFields, 0) << "the first field is not on view";
    EXPECT_EQ(slotText, "Daily");
    ASSERT_EQ(ReportsList->Count(), 1);
    EXPECT_EQ(ReportsList->Item(0)->Name, "Daily");
}

}  // namespace
}  // namespace nv::testing
