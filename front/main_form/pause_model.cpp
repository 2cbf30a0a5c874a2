/*
 * Carries the pause settings into editable groups and back. Activate loads both groups and the
 * four profile slots, the dialog then changes them directly or through ChooseProfile and
 * EditedProfile, and Ok checks everything before it publishes. Until Ok accepts, the program's
 * settings stay as they were, so dropping the model cancels the edit.
 */
#include "front/main_form/pause_model.h"

#include "core/settings/settings.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"

namespace nv {

const char* const TPauseModel::kNoScheduledWarning =
    "Warning: Selected action profile does not contain any \"scheduled\" action";

namespace {

TPauseGroup GroupOf(const TPauseSettings& p, TDateTime now, int32_t& stop, int32_t& start) {
    TPauseGroup g;
    // A pause end already past is not shown: the pickers start at the present moment and the box
    // is clear, even if the stored flag is still set.
    const bool future = p.PausedTime > now;
    g.Paused = p.Paused && now < p.PausedTime;
    g.Date = DateOf(future ? p.PausedTime : now);
    g.Time = TimeOf(future ? p.PausedTime : now);
    g.MinDate = DateOf(now);
    g.UseStop = p.UseStopAction;
    g.UseStart = p.UseStartAction;
    stop = p.StopProfile;
    start = p.StartProfile;
    return g;
}

void Store(const TPauseGroup& g, int32_t stop, int32_t start, TPauseSettings& p) {
    p.Paused = g.Paused;
    // Whole days and the fraction of a day add up to one moment: 45000 and 0.75 give 18:00 on day
    // 45000.
    p.PausedTime = g.Date + g.Time;
    p.UseStopAction = g.UseStop;
    p.UseStartAction = g.UseStart;
    p.StopProfile = stop;
    p.StartProfile = start;
}

std::string WarningFor(int32_t id) {
    if (!ActionsList || id == -1) return {};
    const int i = ActionsList->IndexOfID(id);
    if (i < 0) return {};
    const TActionsProfile& p = *ActionsList->Item(i);
    // A profile without a single action gives no warning, nor does a missing one; only a profile
    // that has actions, none of them scheduled, does.
    if (p.BadCount() + p.GoodCount() == 0 || HasScheduledActions(p)) return {};
    return TPauseModel::kNoScheduledWarning;
}

}  // namespace

void TPauseModel::Activate() {
    const auto s = Settings();
    const TDateTime now = Now();
    Monitor = GroupOf(s->MonitorPause, now, Profile[kMonStopSlot], Profile[kMonStartSlot]);
    Alerts = GroupOf(s->AlertsPause, now, Profile[kAlertStopSlot], Profile[kAlertStartSlot]);
}

std::vector<std::string> TPauseModel::ProfileNames() {
    std::vector<std::string> names;
    if (ActionsList) ActionsList->GetNames(names, false);
    return names;
}

int TPauseModel::ComboIndex(int slot) const {
    // A slot whose profile has since left the list also gives a negative position, which is how Ok
    // notices it.
    return ActionsList && Profile[slot] != -1 ? ActionsList->IndexOfID(Profile[slot]) : -1;
}

std::string TPauseModel::ChooseProfile(int slot, int index) {
    // Any position outside the list, such as the -1 of an empty combo, clears the slot.
    Profile[slot] = ActionsList && index >= 0 && index < ActionsList->Count() ? ActionsList->Item(index)->Id : -1;
    return WarningFor(Profile[slot]);
}

std::string TPauseModel::EditedProfile(int slot, int32_t profileId) {
    if (profileId == -1) return {};
    Profile[slot] = profileId;
    return WarningFor(profileId);
}

TPauseModel::TOkAnswer TPauseModel::Ok() {
    const TDateTime now = Now();
    // The end must lie strictly after now. It is checked only for a ticked box, so an old time in
    // an unused group does not block OK.
    if (Monitor.Paused && !(Monitor.Date + Monitor.Time > now)) return {false, "Time cannot be in the past", kMonitorTime};
    if (Alerts.Paused && !(Alerts.Date + Alerts.Time > now)) return {false, "Time cannot be in the past", kAlertsTime};
    // The order must follow TPauseSlot, since the loop uses the same number for the flag, the
    // profile and the focus: slot 2 sends the focus to kCombo0 + 2.
    const bool used[4] = {Monitor.UseStop, Monitor.UseStart, Alerts.UseStop, Alerts.UseStart};
    for (int slot = 0; slot < 4; ++slot)
        if (used[slot] && ComboIndex(slot) < 0) return {false, "Please, choose action profile", kCombo0 + slot};
    // Both groups go into one copy of the current settings, so all other settings are kept and
    // readers never see only one group changed.
    TSettings s = *Settings();
    Store(Monitor, Profile[kMonStopSlot], Profile[kMonStartSlot], s.MonitorPause);
    Store(Alerts, Profile[kAlertStopSlot], Profile[kAlertStartSlot], s.AlertsPause);
    PublishSettings(std::move(s));
    return {true, {}, kNoFocus};
}

}  // namespace nv
