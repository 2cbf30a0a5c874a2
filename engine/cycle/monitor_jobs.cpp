// The periodic jobs of a tick: folder statistics resets, automatic reports and the scheduled action slots.
#include <cmath>

#include "core/settings/settings.h"
#include "engine/cycle/alert_sink.h"
#include "engine/cycle/cycle_rules.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

namespace {
constexpr double kFolderCheckGap = 15.0 / kSecsPerDay;
constexpr double kSchedulerCheckGap = 5.0 / kSecsPerDay;
}  // namespace

void TMonitor::CheckFolderStatReset() {
    const TDateTime now = Now();
    if (std::fabs(now - FLastFolderResetCheck) < kFolderCheckGap) return;
    if (p_.Folders) {
        for (int i = 0; i < p_.Folders->Count(); ++i) {
            const TFolderCycleInfo f = p_.Folders->Get(i);
            if (!IsFolderResetDue(f.Reset, f.LastResetTime, now)) continue;
            if (f.ResetRunActions && f.ResetActionProfileId >= 0)
                p_.Alerts->ExecuteScheduledActions(f.ResetActionProfileId, f.FolderId);
            p_.Host->ResetFolderStatistics(f.FolderId, false);
            p_.Folders->SetLastResetTime(i, now);
        }
    }
    FLastFolderResetCheck = now;
}

void TMonitor::AutoCreateReports() {
    const TDateTime now = Now();
    const auto s = Settings();
    if (s->Reports.AutoCreate) {
        if (FLastReportTime == 0.0) FLastReportTime = now;
        if (IsReportIntervalPassed(s->Reports.Interval, FLastReportTime, now)) {
            p_.Services->GenerateFolderReports(kNoFolder, kReportAllSubfolders);
            FLastReportTime = now;
        }
    }
    if (!p_.Folders) return;
    for (int i = 0; i < p_.Folders->Count(); ++i) {
        TFolderCycleInfo f = p_.Folders->Get(i);
        if (!f.OwnAutoReports) continue;
        if (f.LastReportTime == 0.0) {
            f.LastReportTime = now;
            p_.Folders->SetLastReportTime(i, now);
        }
        if (!IsReportIntervalPassed(f.ReportInterval, f.LastReportTime, now)) continue;
        p_.Services->GenerateFolderReports(
            f.FolderId, s->Reports.AlwaysWithSubfolders ? kReportAllSubfolders : kReportInheritedSubfolders);
        p_.Folders->SetLastReportTime(i, now);
    }
}

void TMonitor::RunScheduledActions() {
    const TDateTime now = Now();
    if (std::fabs(now - FLastSchedulerCheck) < kSchedulerCheckGap) return;
    for (size_t n = 0; n < 5; ++n) {
        const TSchedulerSlot slot = Settings()->Scheduler.Slot[n];
        if (!IsSchedulerSlotDue(slot, now)) continue;
        p_.Alerts->ExecuteScheduledActions(slot.SchedAlerts, kRootFolder);
        // Saved at once, so that a restart does not run the slot a second time.
        TSettings copy = *Settings();
        copy.Scheduler.Slot[n].ExecutedAt = now;
        PublishSettings(std::move(copy));
        SaveSettingsReported();
    }
    FLastSchedulerCheck = now;
}

void TMonitor::SaveSettingsReported() {
    // A settings file that cannot be written must not cost the tick its due tests.
    try {
        p_.Services->SaveSettings();
    } catch (const std::exception& e) {
        if (onError_) onError_(e);
    }
}

}  // namespace nv
