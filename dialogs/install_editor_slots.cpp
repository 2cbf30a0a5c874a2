#include "dialogs/install_editor_slots.h"

#include "dialogs/test_properties/test_dialog_entry.h"
#include "dialogs/udv_form.h"
#include "dialogs/users_form.h"
#include "front/ui/editor_slots.h"

namespace nv::dialogs {

void InstallEditorSlots() {
    ui::TEditorSlots& table = ui::EditorSlots();
    table.EditUsers = &EditUsers;
    table.EditUserVariables = &EditUserVariables;
    table.OpenNewTestDialog = &OpenNewTestDialog;
    table.OpenEditTestDialog = &OpenEditTestDialog;
}

}  // namespace nv::dialogs
