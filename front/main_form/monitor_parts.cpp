/*
 * Forwards the monitor's requests to the program's own lists, report unit and settings, and its
 * alerts to functions bound from outside. The classes hold no lists of their own: each call looks
 * at the program's current ones and copes with a list that does not exist yet.
 */
#include "front/main_form/monitor_parts.h"

#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/model/folders_list.h"
#include "engine/cycle/test_thread.h"
#include "engine/reports/reports.h"

namespace nv {

// The nv:: prefix is needed here and below: without it the name would find the member itself.
bool TProgramMonitorServices::IsScheduleActive(int32_t scheduleId) const { return nv::IsScheduleActive(scheduleId); }

// The fields are copied out, so the caller keeps no pointer into the list. When the agent is not
// found, the record stays untouched.
bool TProgramMonitorServices::FindAgent(int32_t id, TAgentRecord& agent) const {
    const TOXARec* rec = AgentsList ? AgentsList->FindByID(id) : nullptr;
    if (!rec) return false;
    agent.Address = rec->Address;
    agent.Port = rec->Port;
    agent.Timeout = rec->Timeout;
    agent.Password = rec->Password;
    return true;
}

void TProgramMonitorServices::ReloadAgentsIfChanged() {
    if (!AgentsList) return;
    try {
        AgentsList->ReloadIfChanged(ProgramFolder() + "agents.lst");
    } catch (const std::exception&) {
        // A file caught half-written is read again at the next check.
    }
}

void TProgramMonitorServices::GenerateFolderReports(int32_t folderId, int recursionMode) {
    // The program's reports cover the whole tree from the root; a folder's own reports start there.
    if (folderId == kNoFolder) {
        nv::GenerateFolderReports(kRootFolder, GlobalReportSettings(), recursionMode, true);
        return;
    }
    const TFoldersList* folders = ReportFolders();
    if (!folders || !folders->FindById(folderId)) return;  // removed since the job was due
    nv::GenerateFolderReports(folderId, folders->GetReportSettingsById(folderId), recursionMode, true);
}

void TProgramMonitorServices::SaveSettings() { nv::SaveSettings(); }

void TProgramAlertSink::ExecuteTestActions(TCustomTest& test) {
    // Calling an empty std::function throws, so an unbound action is passed over.
    if (TestActions) TestActions(test);
}

void TProgramAlertSink::ExecuteScheduledActions(int32_t profileId, int32_t folderId) {
    if (ScheduledActions) ScheduledActions(profileId, folderId);
}

}  // namespace nv
