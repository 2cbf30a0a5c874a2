#pragma once
// Fixture of the tests that reach the test properties dialog as the program does: the main window's
// fixture with no editor slots installed, the global lists, one operator with every right, and the
// dialog's remembered state and positions forgotten; NewTest answers the dialog a menu item opens.
#include <QDialog>
#include <QMenuBar>
#include <functional>
#include <memory>

#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/ui/editor_slots.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window_face.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/dialogs/saved_editor_hooks.h"
#include "tests/support/modal_driver.h"

namespace nv::testing {

class TestDialogStartUpFixture : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        saved_ = ui::EditorSlots();
        ui::EditorSlots() = {};
        CreateGlobalLists();
        dialogs::TEditorDialog::ForgetPositions();
        dialogs::TNorvanDlg::ForgetRunState();
        TUserRec u;
        u.Name = "local";
        u.Status = usEnabled;
        u.Rights = 0x1FFF;
        UsersList->Add(u, false);
        CurrentUserID = TempUserID = -1;
    }
    void TearDown() override {
        shown_.reset();
        MainWindowTest::TearDown();
        ui::EditorSlots() = saved_;
        dialogs::TNorvanDlg::ForgetRunState();
        DestroyGlobalLists();
    }
    ui::TMainWindow& OpenAsProgram() {
        shown_ = ui::MainWindowFace().OpenMainWindow(*form);
        return *static_cast<ui::TMainWindow*>(shown_.get());
    }
    // Runs fire with the dialog answered by step; the dialog is cancelled when step left it open.
    void WithDialog(const std::function<void()>& fire, const std::function<void(dialogs::TNorvanDlg&)>& step) {
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* d = qobject_cast<dialogs::TNorvanDlg*>(w);
            EXPECT_NE(d, nullptr) << w->windowTitle().toStdString();
            if (d) step(*d);
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        });
        fire();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
    }
    // The new-test item of the method in the window's menu, answered by step.
    void NewTest(QMenuBar& bar, int method, const std::function<void(dialogs::TNorvanDlg&)>& step) {
        WithDialog([&] { ui::FindMenuItem(bar, QString::fromStdString(ui::NewTestItemName(method)))->trigger(); }, step);
    }

    ui::TEditorSlots saved_;
    // The hooks start-up installs go with the test: later tests expect the editors without them.
    nvtest::SavedEditorHooks savedHooks_;
    std::shared_ptr<void> shown_;
};

}  // namespace nv::testing
