#pragma once
// What dialogs::InstallEditorSlots changes in the process besides the slots table: the editors' hooks
// (schedules, action profiles) and the action editor's schedule editor. Held by a fixture, it puts them
// back as they were when the test ends, so the tests that run after it in the same program find the
// editors without them (an installed hook enables buttons those tests expect disabled).
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/actions/action_dlg.h"
#include "dialogs/schedules/schedule_form.h"
#include "core/files/test_text_import.h"
#include "front/ui/editor_slots.h"

namespace nvtest {

class SavedEditorHooks {
public:
    SavedEditorHooks()
        : slots_(nv::ui::EditorSlots()),
          schedules_(nv::dialogs::ScheduleFormHooks()),
          actions_(nv::dialogs::ActionEditorHooks()),
          scheduleEditor_(nv::CurrentScheduleEditor()) {}
    ~SavedEditorHooks() {
        nv::ui::EditorSlots() = slots_;
        nv::dialogs::ScheduleFormHooks() = schedules_;
        nv::dialogs::ActionEditorHooks() = actions_;
        nv::SetScheduleEditor(scheduleEditor_);
        nv::SetNewTestDefaults({});
    }
    SavedEditorHooks(const SavedEditorHooks&) = delete;
    SavedEditorHooks& operator=(const SavedEditorHooks&) = delete;

private:
    nv::ui::TEditorSlots slots_;
    nv::dialogs::TScheduleFormHooks schedules_;
    nv::dialogs::TActionEditorHooks actions_;
    nv::TScheduleEditorFn scheduleEditor_;
};

}  // namespace nvtest
