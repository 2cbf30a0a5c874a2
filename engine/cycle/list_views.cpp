/*
 * Reads folders for the cycle straight from the folder list and writes the reset and report times
 * back into the same records. Positions hold only until the tree changes, so callers look them up
 * again with IndexOfId after running actions.
 */
#include "engine/cycle/list_views.h"

namespace nv {

namespace {
bool OwnsReports(const TFolderRec& f) { return !f.InheritReports && f.ReportSettings.AutoCreate; }
}  // namespace

int TFoldersCycleView::Count() const { return folders_.Count(); }

TFolderCycleInfo TFoldersCycleView::Get(int index) const {
    const TFolderRec& f = *folders_.GetFolder(index);
    // During a walk the source of an inherited rule goes through the cache; a lone call resolves
    // it afresh.
    const TStatResetRec& rule =
        walking_ ? folders_.StatSettingsSource(f, sources_).StatReset : folders_.GetStatSettings(f);
    TFolderCycleInfo info;
    info.FolderId = f.Id;
    info.Reset = TStatResetRule{rule.ResetMode, rule.ResetTime, rule.ResetDayOfWeek, rule.ResetDayOfMonth};
    // The time and the actions are the folder's own, even when the rule is inherited.
    info.LastResetTime = f.StatReset.LastResetTime;
    info.ResetRunActions = f.StatReset.ResetRunActions;
    info.ResetActionProfileId = f.StatReset.ResetActionProfileId;
    info.OwnAutoReports = OwnsReports(f);
    info.ReportInterval = f.ReportSettings.Interval;
    info.LastReportTime = f.LastReportTime;
    return info;
}

int32_t TFoldersCycleView::IdAt(int index) const { return folders_.GetFolder(index)->Id; }

bool TFoldersCycleView::OwnAutoReports(int index) const { return OwnsReports(*folders_.GetFolder(index)); }

void TFoldersCycleView::BeginWalk() {
    // BeginWalk is also called in mid-walk, after an action: sources found in the old tree must go
    // before the next Get.
    sources_.clear();
    walking_ = true;
}

void TFoldersCycleView::EndWalk() {
    walking_ = false;
    sources_.clear();
}

int TFoldersCycleView::IndexOfId(int32_t id) const { return folders_.IndexOfId(id); }

void TFoldersCycleView::SetLastResetTime(int index, TDateTime time) {
    folders_.GetFolder(index)->StatReset.LastResetTime = time;
}

void TFoldersCycleView::SetLastReportTime(int index, TDateTime time) { folders_.GetFolder(index)->LastReportTime = time; }

}  // namespace nv
