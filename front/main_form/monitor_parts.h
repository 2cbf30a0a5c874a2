#pragma once
// What the monitor needs of the rest of the program, bound to the program's own lists and units: the
// schedules and agents, the settings file, and the alert actions (the logger's sink is the logging
// unit's TLoggingSink).
#include <functional>

#include "engine/cycle/alert_sink.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

// The schedules list, the agents list (agents.lst of the program folder) and the settings file.
class TProgramMonitorServices final : public TMonitorServices {
public:
    bool IsScheduleActive(int32_t scheduleId) const override;
    bool FindAgent(int32_t id, TAgentRecord& agent) const override;
    void ReloadAgentsIfChanged() override;
    // Silent: the program's [Reports] settings for kNoFolder, else the folder's own.
    void GenerateFolderReports(int32_t folderId, int recursionMode) override;
    void SaveSettings() override;
};

// The alert actions, as bound by the actions unit at start-up; until then the alerts are not run.
class TProgramAlertSink final : public TAlertSink {
public:
    std::function<void(TCustomTest&)> TestActions;
    std::function<void(int32_t profileId, int32_t folderId)> ScheduledActions;
    void ExecuteTestActions(TCustomTest& test) override;
    void ExecuteScheduledActions(int32_t profileId, int32_t folderId) override;
};

}  // namespace nv
