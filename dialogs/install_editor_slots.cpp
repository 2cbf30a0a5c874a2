#include "dialogs/install_editor_slots.h"

#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/schedules/schedule_form.h"
#include "dialogs/udv_form.h"
#include "dialogs/users_form.h"
#include "front/ui/editor_slots.h"

namespace nv::dialogs {

void InstallEditorSlots() {
    ui::TEditorSlots& table = ui::EditorSlots();
    table.EditUsers = &EditUsers;
    table.EditUserVariables = &EditUserVariables;
    table.EditActionProfiles = &EditActionProfiles;
    table.EditActionProfilesById = &EditActionProfilesById;
    table.EditSchedules = &EditSchedules;
    table.NewSchedule = [] { return ScheduleForm().ExecuteNew(); };
}

}  // namespace nv::dialogs
