// The controller's monitoring and alert state, tray icon and test operations.
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/model/test_list.h"
#include "engine/actions/action_host.h"
#include "front/main_form/main_form.h"

namespace nv {
namespace {

// An unknown status counts as bad only for a test whose UnknownIsBad flag is set. The status comes
// as a parameter because callers ask about a remembered result, not the test's current one.
bool BadOrCountsBad(uint8_t status, bool unknownIsBad) {
    return IsStatusBad(status) || (IsStatusUnknown(status) && unknownIsBad);
}

// The result a test had before it was disabled: disabling overwrites its status, so the newest entry of
// its history tells it, else the status before its last change.
uint8_t ResultBeforeDisabling(const TCustomTest& test) {
    return test.HistoryCount > 0 ? test.History[0].Status : test.LastStatus;
}

// Edits the published settings.
template <class Fn>
void EditSettings(Fn fn) {
    // The edit is made on a copy and published as a whole, so code that needs the new values must
    // call Settings() again afterwards.
    TSettings s = *Settings();
    fn(s);
    PublishSettings(std::move(s));
}

}  // namespace

// --- monitoring ---

void TMainForm::StartMonitoring() {
    // The flag changes before NotifyState, because a view redraws from the controller's state.
    monitoring_ = true;
    WriteLog("Monitor started");
    trayAnimated_ = Settings()->Environ.AnimateIcon;
    if (Services.SetCycleActive) Services.SetCycleActive(true);
    // A manual start ends a pending pause too; otherwise MonitorPausedNow would stay true until
    // PausedTime.
    EditSettings([](TSettings& s) { s.MonitorPause.Paused = false; });
    NotifyState();
    const TPauseSettings p = Settings()->MonitorPause;
    // The profile runs last, when the new state is already published. There is no check whether
    // monitoring was on before, so a second call would run the profile again; ToggleMonitoring and
    // the script commands look at the state first.
    if (p.UseStartAction && p.StartProfile != -1 && Services.ExecuteScheduledActions)
        Services.ExecuteScheduledActions(p.StartProfile);
}

// Mirrors StartMonitoring, but leaves MonitorPause.Paused alone: ApplyPause stops the monitoring
// because that flag was just set, and clearing it here would lose the pause.
void TMainForm::StopMonitoring() {
    monitoring_ = false;
    WriteLog("Monitor stopped");
    trayAnimated_ = false;
    if (Services.SetCycleActive) Services.SetCycleActive(false);
    NotifyState();
    const TPauseSettings p = Settings()->MonitorPause;
    if (p.UseStopAction && p.StopProfile != -1 && Services.ExecuteScheduledActions)
        Services.ExecuteScheduledActions(p.StopProfile);
}

void TMainForm::SetStayOnTop(bool on) {
    if (IsServiceMode() || !view_) return;
    view_->SetStayOnTop(on);
}

void TMainForm::SetTrayAnimation(bool animate) {
    // Animation needs running monitoring. A request made while it is stopped is not remembered,
    // since StartMonitoring takes the value from the settings.
    trayAnimated_ = animate && monitoring_;
    NotifyState();
}

void TMainForm::ShowTrayIcon(bool on) {
    if (view_) view_->ShowTrayIcon(on);
}

void TMainForm::ToggleMonitoring() {
    if (monitoring_)
        StopMonitoring();
    else
        StartMonitoring();
}

bool TMainForm::AlertsDisabled() const { return Settings()->Norvan.AlertsDisabled; }

void TMainForm::EnableAlerts() {
    EditSettings([](TSettings& s) { s.Norvan.AlertsDisabled = false; });
    const TPauseSettings p = Settings()->AlertsPause;
    // alertButtonVisible_ records that DisableAlerts has run, so the start profile runs once per
    // change from disabled to enabled and not at repeated calls. It must therefore be tested
    // before it is cleared below.
    if (alertButtonVisible_ && p.UseStartAction && p.StartProfile != -1 && Services.ExecuteScheduledActions)
        Services.ExecuteScheduledActions(p.StartProfile);
    alertButtonVisible_ = false;
    // Enabling by hand ends a pending alerts pause as well.
    EditSettings([](TSettings& s) { s.AlertsPause.Paused = false; });
    NotifyState();
}

void TMainForm::DisableAlerts() {
    EditSettings([](TSettings& s) { s.Norvan.AlertsDisabled = true; });
    const TPauseSettings p = Settings()->AlertsPause;
    // The counterpart of the test in EnableAlerts: the stop profile runs only while the flag is
    // still clear, so disabling twice runs it once.
    if (!alertButtonVisible_ && p.UseStopAction && p.StopProfile != -1 && Services.ExecuteScheduledActions)
        Services.ExecuteScheduledActions(p.StopProfile);
    alertButtonVisible_ = true;
    NotifyState();
}

bool TMainForm::MonitorPausedNow() {
    const TPauseSettings p = Settings()->MonitorPause;
    // A pause runs out by the clock alone: with PausedTime at 10:00 this is true at 9:59 and false
    // from 10:00 on, although Paused is still set in the settings.
    return p.Paused && Now() < p.PausedTime;
}

bool TMainForm::AlertsPausedNow() {
    const TPauseSettings p = Settings()->AlertsPause;
    return p.Paused && Now() < p.PausedTime;
}

// Takes the two Paused flags as they were before the new settings were published, and acts only on
// a flag that changed. A pause that was on and is now off starts the monitoring, the other way
// round stops it.
void TMainForm::ApplyPause(bool wasMonitorPaused, bool wasAlertsPaused) {
    const auto s = Settings();
    if (s->MonitorPause.Paused != wasMonitorPaused) {
        if (wasMonitorPaused)
            StartMonitoring();
        else
            StopMonitoring();
    }
    // The settings are read again because StartMonitoring publishes a new version, which the copy
    // taken above does not show.
    if (Settings()->AlertsPause.Paused != wasAlertsPaused) {
        if (Settings()->AlertsPause.Paused)
            DisableAlerts();
        else
            EnableAlerts();
    }
}

// --- tray icon ---

void TMainForm::SetBlueTrayIcon() { SetTrayIconSet(kTrayIconBlue); }
void TMainForm::SetRedTrayIcon() { SetTrayIconSet(kTrayIconRed); }
void TMainForm::SetYellowTrayIcon() { SetTrayIconSet(kTrayIconYellow); }

void TMainForm::SetTrayIconSet(uint8_t set) {
    // An unchanged set sends no notification, so callers may set the icon repeatedly without
    // causing redraws.
    if (FTrayIconSet == set) return;
    FTrayIconSet = set;
    NotifyState();
}

// Bad goes before unknown, and unknown before good. Folder 0 with subfolders takes in the whole
// list.
void TMainForm::SetTrayIconByTests() {
    if (HasBadTests(0, true))
        SetRedTrayIcon();
    else if (HasUnknownTests(0, true))
        SetYellowTrayIcon();
    else
        SetBlueTrayIcon();
}

// Folder 0 with subfolders matches every test, but without them only tests lying directly in
// folder 0. For other folders the tree decides whether the test's folder lies below.
bool TMainForm::InScope(const TCustomTest& test, int32_t folderId, bool withSubfolders) const {
    if (folderId == kAllFolders || test.FolderId == folderId) return true;
    if (!withSubfolders) return false;
    return folderId == 0 || folders_.IsSubfolderOf(test.FolderId, folderId);
}

bool TMainForm::HasBadTests(int32_t folderId, bool withSubfolders) const {
    for (int i = 0; i < tests_.Count(); ++i) {
        const TCustomTest& t = *tests_.GetTest(i);
        if (!InScope(t, folderId, withSubfolders)) continue;
        if (t.IsBad() || (t.IsUnknown() && t.UnknownIsBad)) return true;
        // While a test is being checked its own status says nothing about the result, so the
        // previous one counts. Without this the icon could leave red during each check of a bad
        // test.
        if (t.IsChecking() && BadOrCountsBad(t.LastStatus, t.UnknownIsBad)) return true;
    }
    return false;
}

bool TMainForm::HasUnknownTests(int32_t folderId, bool withSubfolders) const {
    for (int i = 0; i < tests_.Count(); ++i) {
        const TCustomTest& t = *tests_.GetTest(i);
        // Tests whose unknown status counts as bad are left out, as HasBadTests already reports
        // them.
        if (!InScope(t, folderId, withSubfolders) || t.UnknownIsBad) continue;
        if (t.IsUnknown() || (t.IsChecking() && IsStatusUnknown(t.LastStatus))) return true;
    }
    return false;
}

// --- test operations ---

void TMainForm::TestUpdated(TCustomTest& test) {
    RefreshTestItem(test, !test.IsChecking());
    if (OnTestUpdated) OnTestUpdated(test);
    // Changes made while EditedByAction is set do not mark the list as modified.
    if (!EditedByAction) SetModified(true);
    SortTestList();
}

void TMainForm::DisableTest(TCustomTest& test) {
    test.SetDisabled(true);
    SetModified(true);
}

void TMainForm::EnableTest(TCustomTest& test) {
    test.SetDisabled(false);
    SetModified(true);
    // The result before the test was disabled shows at once, before the test runs again.
    const uint8_t before = ResultBeforeDisabling(test);
    // The icon is only raised here, never lowered: a bad earlier result gives red, an unknown one
    // gives yellow unless the icon is already red, and a good one leaves it as it is.
    if (BadOrCountsBad(before, test.UnknownIsBad))
        SetRedTrayIcon();
    else if (IsStatusUnknown(before) && FTrayIconSet != kTrayIconRed)
        SetYellowTrayIcon();
}

void TMainForm::ResetTest(TCustomTest& test) {
    test.ResetStatistics(false);
    if (OnTestUpdated) OnTestUpdated(test);
    RefreshTestItem(test, true);
}

void TMainForm::ResetFolderStatistics(int32_t folderId, bool withSubfolders) {
    for (int i = 0; i < tests_.Count(); ++i) {
        TCustomTest& t = *tests_.GetTest(i);
        // Disabled tests in the folder are reset too, unlike in ResetAllTests.
        if (InScope(t, folderId, withSubfolders)) ResetTest(t);
    }
}

void TMainForm::ResetAllTests() {
    for (int i = 0; i < tests_.Count(); ++i) {
        TCustomTest& t = *tests_.GetTest(i);
        if (!t.Disabled) ResetTest(t);
    }
}

void TMainForm::RefreshTest(TCustomTest& test) {
    // A disabled test is refreshed only after the user agrees to enable it; any other answer
    // leaves it untouched. The refresh itself is only requested through the RefreshNow mark.
    if (test.Disabled) {
        const int answer = CurrentPrompt().MessageDlg("Test \"" + test.Title + "\" is disabled. Enable it now?",
                                                      TMsgDlgType::mtConfirmation, mbYes | mbNo);
        if (answer != mrYes) return;
        EnableTest(test);
    }
    test.RefreshNow = true;
}

void TMainForm::RefreshFolder(int32_t folderId, bool withSubfolders) {
    for (int i = 0; i < tests_.Count(); ++i) {
        TCustomTest& t = *tests_.GetTest(i);
        // Disabled tests are passed over without a question, unlike in RefreshTest.
        if (!t.Disabled && InScope(t, folderId, withSubfolders)) t.RefreshNow = true;
    }
}

void TMainForm::RefreshAllTests() {
    for (int i = 0; i < tests_.Count(); ++i)
        if (!tests_.GetTest(i)->Disabled) tests_.GetTest(i)->RefreshNow = true;
}

void TMainForm::CopyTests(const std::vector<TCustomTest*>& tests, int32_t folderId) {
    // The copies are added from the last test to the first: A, B, C are handed to the list as C,
    // B, A. The list takes over each copy.
    for (auto it = tests.rbegin(); it != tests.rend(); ++it) {
        std::unique_ptr<TCustomTest> copy = (*it)->Clone(true);
        copy->FolderId = folderId;
        copy->CreatedTime = Now();
        copy->ModifiedTime = copy->CreatedTime;
        tests_.AddTest(std::move(copy), false);
    }
    SetModified(true);
}

// Removing tests can only improve the overall state, so the icon moves from red to yellow or blue,
// or from yellow to blue. A blue icon needs no look at the list.
void TMainForm::TrayIconsAfterRemoval() {
    if (FTrayIconSet == kTrayIconRed && !HasBadTests(0, true)) {
        if (HasUnknownTests(0, true))
            SetYellowTrayIcon();
        else
            SetBlueTrayIcon();
    } else if (FTrayIconSet == kTrayIconYellow && !HasUnknownTests(0, true)) {
        SetBlueTrayIcon();
    }
}

bool TMainForm::RemoveTests(const std::vector<TCustomTest*>& tests) {
    if (tests.empty()) return false;
    const int answer = CurrentPrompt().MessageDlg(
        std::to_string(tests.size()) + " test(s) will be deleted. Are you sure?", TMsgDlgType::mtConfirmation,
        mbYes | mbNo);
    if (answer != mrYes) return false;
    std::vector<int32_t> ids;
    // The ids are collected before anything is deleted, so the loop below does not read the
    // pointers of tests already removed.
    for (auto it = tests.rbegin(); it != tests.rend(); ++it) ids.push_back((*it)->TestId);
    for (int32_t id : ids) {
        // The position is looked up for each id, because every deletion shifts the tests behind
        // it. An id no longer in the list is skipped.
        const int index = tests_.IndexOfId(id);
        if (index < 0) continue;
        tests_.Delete(index, true);
        SetModified(true);
    }
    TrayIconsAfterRemoval();
    return true;
}

}  // namespace nv
