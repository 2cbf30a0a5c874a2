#include "dialogs/install_editor_slots.h"

#include <QPointer>

#include "core/files/test_text_import.h"
#include "core/lists/holiday_list.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/actions/action_dlg.h"
#include "dialogs/calendar/calendar_form.h"
#include "dialogs/calendar/time_intervals_form.h"
#include "dialogs/folder_properties/folder_win.h"
#include "dialogs/options/options_dialog.h"
#include "dialogs/profiles/mails_form.h"
#include "dialogs/profiles/palettes_form.h"
#include "dialogs/profiles/reports_form.h"
#include "dialogs/schedules/schedule_form.h"
#include "dialogs/test_properties/multi_edit_dlg.h"
#include "dialogs/test_properties/new_test_defaults.h"
#include "dialogs/test_properties/test_dialog_entry.h"
#include "dialogs/test_subdialogs/agents_form.h"
#include "dialogs/test_subdialogs/comment_form.h"
#include "front/main_form/main_form.h"
#include "dialogs/udv_form.h"
#include "dialogs/users_form.h"
#include "front/ui/editor_slots.h"

namespace nv::dialogs {

namespace {

TFoldersList* ProgramFolders() { return MainForm() ? &MainForm()->Folders() : nullptr; }

// The action editor of one opening of the profiles editor: a window of its own, made when the profiles
// editor is and freed with it, so a new action of a later opening starts from the first values again
// and the histories hold what that opening offers.
TActionEditor OpenActionEditor(QWidget* owner) {
    QPointer<TActionDlg> dlg = new TActionDlg(owner, ProgramFolders());
    TActionEditor editor;
    editor.EditAction = [dlg](TCustomAction& action, bool loadValues,
                              const std::vector<std::pair<std::string, int>>& pairing, QWidget*) {
        if (!dlg) return false;
        std::vector<TMasterChoice> masters;
        for (const auto& [name, index] : pairing) masters.push_back({name, index});
        dlg->SetMasterActions(masters);
        return dlg->Execute(action, loadValues);
    };
    editor.FillHistory = [dlg](const TCustomAction& action) {
        // The editor only reads the action here; its record views are not const.
        if (dlg) dlg->FillHistory(const_cast<TCustomAction&>(action));
    };
    editor.Keep = std::shared_ptr<void>(dlg.data(), [dlg](void*) { delete dlg.data(); });
    return editor;
}

// The single-action editor, the time-intervals window and the holiday calendar, as the profiles and
// schedules editors and the action editor reach each other.
void InstallEditorHooks() {
    ActionEditorHooks().Open = &OpenActionEditor;
    SetScheduleEditor([](int index) { return ui::EditorSlots().EditSchedules(index); });
    // Imported tests take what a new test of their method gets here, for the keys a file leaves out.
    SetNewTestDefaults(&FillNewTestDefaults);

    TScheduleFormHooks& schedules = ScheduleFormHooks();
    schedules.ShowTimeIntervals = [](TSchedule& schedule, const std::function<void()>& changed, QWidget* anchor,
                                     bool) {
        static QPointer<TTimeIntervalsForm> window;
        if (!window) window = new TTimeIntervalsForm(anchor ? anchor->window() : nullptr);
        window->SetSchedule(&schedule);
        window->OnIntervalsChange = [changed](TSchedule&, const TInterval*) { changed(); };
        if (anchor) window->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
        window->ShowIntervals();
    };
    // The schedules editor writes holidays.lst after OK and reads it back after Cancel.
    schedules.ShowHolidayCalendar = [](QWidget* parent) {
        if (!HolidaysList) return false;
        TCalendarForm form(*HolidaysList, parent);
        return form.exec() == QDialog::Accepted;
    };
}

}  // namespace

void InstallEditorSlots() {
    InstallEditorHooks();
    ui::TEditorSlots& table = ui::EditorSlots();
    table.EditUsers = &EditUsers;
    table.EditUserVariables = &EditUserVariables;
    table.ShowOptions = [](int page) { return OpenOptions(page); };
    table.OpenOptionsFirstRun = &OpenOptionsFirstRun;
    table.EditFolderProperties = [](int32_t folderId, TFoldersList* folders) {
        return EditFolderProperties(folderId, folders ? folders : ProgramFolders());
    };
    table.ShowColorProfiles = &ShowColorProfiles;
    table.EditMailTemplates = &EditMailTemplates;
    table.EditReportProfiles = &EditReportProfiles;
    table.EditActionProfiles = &EditActionProfiles;
    table.EditActionProfilesById = &EditActionProfilesById;
    table.EditSchedules = &EditSchedules;
    table.NewSchedule = [] { return ScheduleForm().ExecuteNew(); };
    table.OpenNewTestDialog = &OpenNewTestDialog;
    table.OpenEditTestDialog = &OpenEditTestDialog;
    table.EditTestsTogether = &EditTestsTogether;
    table.EditComment = [](std::string& text) { return EditTestComment(text); };
    table.ShowAgentsChooser = [](int32_t agentId) { return ShowAgentsChooser(agentId); };
}

}  // namespace nv::dialogs
