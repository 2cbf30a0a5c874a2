// The periodic jobs of a tick: folder statistics resets, automatic reports and the scheduled action slots.
#include <cmath>
#include <vector>

#include "core/model/deferred_free.h"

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

namespace {

// The folders' ids as they are now: the actions a job runs may remove or reorder folders, so the jobs
// walk this snapshot and look each folder up again before touching it.
std::vector<int32_t> FolderIds(const TCycleFolders& folders) {
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(folders.Count()));
    for (int i = 0; i < folders.Count(); ++i) ids.push_back(folders.IdAt(i));
    return ids;
}

// One walk over the folders: what the view worked out of the tree is kept until the walk ends or an
// action may have changed the tree.
class TFolderWalk {
public:
    explicit TFolderWalk(TCycleFolders& folders) : folders_(folders) { folders_.BeginWalk(); }
    ~TFolderWalk() { folders_.EndWalk(); }
    TFolderWalk(const TFolderWalk&) = delete;
    TFolderWalk& operator=(const TFolderWalk&) = delete;
    void TreeMayHaveChanged() { folders_.BeginWalk(); }

private:
    TCycleFolders& folders_;
};

}  // namespace

void TMonitor::CheckFolderStatReset() {
    const TDateTime now = Now();
    if (std::fabs(now - FLastFolderResetCheck) < kFolderCheckGap) return;
    if (p_.Folders) {
        TDeferFreeScope keep;
        TFolderWalk walk(*p_.Folders);
        for (const int32_t id : FolderIds(*p_.Folders)) {
            int i = p_.Folders->IndexOfId(id);
            if (i < 0) continue;
            const TFolderCycleInfo f = p_.Folders->Get(i);
            if (!IsFolderResetDue(f.Reset, f.LastResetTime, now)) continue;
            if (f.ResetRunActions && f.ResetActionProfileId >= 0) {
                p_.Alerts->ExecuteScheduledActions(f.ResetActionProfileId, f.FolderId);
                walk.TreeMayHaveChanged();
                i = p_.Folders->IndexOfId(id);
                if (i < 0) continue;  // an action removed the folder
            }
            p_.Host->ResetFolderStatistics(f.FolderId, false);
            i = p_.Folders->IndexOfId(id);
            if (i >= 0) p_.Folders->SetLastResetTime(i, now);
        }
    }
    FLastFolderResetCheck = now;
}

void TMonitor::AutoCreateReports() {
    const TDateTime now = Now();
    const auto s = Settings();
    TDeferFreeScope keep;
    if (s->Reports.AutoCreate) {
        if (FLastReportTime == 0.0) FLastReportTime = now;
        if (IsReportIntervalPassed(s->Reports.Interval, FLastReportTime, now)) {
            p_.Services->GenerateFolderReports(kNoFolder, kReportAllSubfolders);
            FLastReportTime = now;
        }
    }
    if (!p_.Folders) return;
    // Most trees have no folder with reports of its own: then the job ends here each second without
    // copying the ids or reading any folder's inherited rules.
    std::vector<int32_t> own;
    for (int i = 0; i < p_.Folders->Count(); ++i)
        if (p_.Folders->OwnAutoReports(i)) own.push_back(p_.Folders->IdAt(i));
    if (own.empty()) return;
    // The reports of a folder run its profile when done, and its actions may change the tree.
    TFolderWalk walk(*p_.Folders);
    for (const int32_t id : own) {
        int i = p_.Folders->IndexOfId(id);
        if (i < 0) continue;
        TFolderCycleInfo f = p_.Folders->Get(i);
        if (!f.OwnAutoReports) continue;
        if (f.LastReportTime == 0.0) {
            f.LastReportTime = now;
            p_.Folders->SetLastReportTime(i, now);
        }
        if (!IsReportIntervalPassed(f.ReportInterval, f.LastReportTime, now)) continue;
        p_.Services->GenerateFolderReports(
            f.FolderId, s->Reports.AlwaysWithSubfolders ? kReportAllSubfolders : kReportInheritedSubfolders);
        walk.TreeMayHaveChanged();
        i = p_.Folders->IndexOfId(id);
        if (i >= 0) p_.Folders->SetLastReportTime(i, now);
    }
}

void TMonitor::RunScheduledActions() {
    const TDateTime now = Now();
    if (std::fabs(now - FLastSchedulerCheck) < kSchedulerCheckGap) return;
    TDeferFreeScope keep;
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
