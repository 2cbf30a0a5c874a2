#include "dialogs/test_properties/test_dialog_entry.h"

#include <QApplication>
#include <memory>
#include <new>

#include "core/model/test_list.h"
#include "dialogs/editor_entry.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "widgets/busy_cursor.h"

namespace nv::dialogs {

namespace {

constexpr TUserRights kRightAdd = 1;
constexpr TUserRights kRightEdit = 2;

// The dialog made under the hourglass; nullptr (after the message) when it cannot be made. Any other
// failure goes on to the entry's handler, and the hourglass goes with every way out.
std::unique_ptr<TNorvanDlg> MakeDialog(const ui::TTestDialogTargets& targets) {
    TBusyCursor busy;
    std::unique_ptr<TNorvanDlg> dlg;
    try {
        dlg = std::make_unique<TNorvanDlg>(*targets.Tests, targets.Folders, QApplication::activeWindow());
    } catch (const std::bad_alloc&) {
        CurrentPrompt().ShowMessage("Cannot create dialog. Looks like system is out of resources.");
    }
    busy.Restore();
    if (dlg) dlg->IsMonitoring = targets.IsMonitoring;
    return dlg;
}

}  // namespace

int OpenNewTestDialog(int32_t folderId, int methodIndex, const ui::TTestDialogTargets& targets) {
    if (!targets.Tests) return -1;
    return RunEditorEntry(kRightAdd, -1, [&] {
        auto dlg = MakeDialog(targets);
        return dlg ? dlg->ExecuteNew(folderId, methodIndex) : -1;
    });
}

void OpenEditTestDialog(TCustomTest& test, const ui::TTestDialogTargets& targets) {
    if (!targets.Tests) return;
    RunEditorEntry(kRightEdit, false, [&] {
        auto dlg = MakeDialog(targets);
        if (!dlg) return false;
        dlg->OnNextTest = targets.NextTest;
        dlg->OnPrevTest = targets.PreviousTest;
        dlg->ExecuteEdit(test);
        return true;
    });
}

}  // namespace nv::dialogs
