#include "front/main_form/alert_actions.h"

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "engine/actions/action_dispatcher.h"
#include "engine/logging/logging.h"  // ShowLogError, ReleaseLogLocks
#include "front/main_form/main_form.h"
#include "front/main_form/monitor_parts.h"

namespace nv {

TAlertActions::TAlertActions(TMainForm& form) : form_(form) {
    if (TProgramAlertSink* sink = form_.AlertSink()) {
        sink->TestActions = [](TCustomTest& test) { ExecuteTestActions(test); };
        // A folder id that names no folder (-1 for the start and stop profiles) runs with none.
        sink->ScheduledActions = [](int32_t profileId, int32_t folderId) {
            ExecuteScheduledActions(profileId, folderId);
        };
    }
    SetActionHost(this);
}

TAlertActions::~TAlertActions() {
    if (CurrentActionHost() == this) SetActionHost(nullptr);
    if (TProgramAlertSink* sink = form_.AlertSink()) {
        sink->TestActions = nullptr;
        sink->ScheduledActions = nullptr;
    }
}

void TAlertActions::WriteLog(const std::string& text) {
    // The controller's system log (nv::WriteLog unless replaced).
    if (!form_.Services.WriteSystemLog) return;
    try {
        form_.Services.WriteSystemLog(text);
    } catch (const std::exception& e) {
        // A log that cannot be written must not stop the actions that follow.
        ShowLogError(e.what());
    }
}

void TAlertActions::WriteWaitingLogRecords() {
    // The writers' locks go with them, as at the end of the turn: a reader that locks sees them too.
    ReleaseLogLocks();
}

void TAlertActions::NotifyTestEdited(TCustomTest& test) { form_.Tests().NotifyTestEdited(test); }

TFolderRec* TAlertActions::FindFolder(int32_t id) { return form_.Folders().FindById(id); }

bool TAlertActions::ExecuteScript(const std::string& scriptFile, TCustomTest* test) {
    form_.ExecuteScript(scriptFile, test);
    return true;
}

}  // namespace nv
