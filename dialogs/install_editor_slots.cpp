#include "dialogs/install_editor_slots.h"

#include "dialogs/options/options_dialog.h"
#include "dialogs/profiles/mails_form.h"
#include "dialogs/profiles/palettes_form.h"
#include "dialogs/profiles/reports_form.h"
#include "dialogs/udv_form.h"
#include "dialogs/users_form.h"
#include "front/ui/editor_slots.h"

namespace nv::dialogs {

void InstallEditorSlots() {
    ui::TEditorSlots& table = ui::EditorSlots();
    table.EditUsers = &EditUsers;
    table.EditUserVariables = &EditUserVariables;
    table.ShowOptions = [](int page) { return OpenOptions(page); };
    table.ShowColorProfiles = &ShowColorProfiles;
    table.EditMailTemplates = &EditMailTemplates;
    table.EditReportProfiles = &EditReportProfiles;
}

}  // namespace nv::dialogs
