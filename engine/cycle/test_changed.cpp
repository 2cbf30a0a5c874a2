// Taking a result: the list line, the tray icon, the folder colours, the log records and the alerts; and
// the state of every test at the top of a new common log.
#include <exception>

#include "core/model/custom_test.h"
#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "engine/cycle/alert_sink.h"
#include "engine/cycle/cycle_rules.h"
#include "engine/logging/log_sink.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

namespace {

struct TGroups {
    bool Bad, Good, Unknown;
};

TGroups GroupsOf(uint8_t status, bool unknownIsBad) {
    return {IsStatusBad(status) || (IsStatusUnknown(status) && unknownIsBad), IsStatusGood(status),
            IsStatusUnknown(status) && !unknownIsBad};
}

// A record is written for a result when the mode asks for it: 3 on a new reply, any mode on a status
// change, 2 always, 0 always when LogSaveMode is 0.
bool LogModeWrites(uint8_t mode, const TCustomTest& t, uint8_t prev, int logSaveMode) {
    return (mode == 3 && t.Reply != t.LastReply) || t.GetStatus() != prev || mode == 2 ||
           (mode == 0 && logSaveMode == 0);
}

}  // namespace

void TMonitor::UpdateTrayIcon(const TCustomTest& test) {
    TMonitorHost& h = *p_.Host;
    const TGroups prev = GroupsOf(test.LastStatus, test.UnknownIsBad);
    const TGroups now = GroupsOf(test.GetStatus(), test.UnknownIsBad);
    switch (h.TrayIconSet()) {
        case kTrayBlue:
            if (now.Good) break;
            if (now.Unknown && !prev.Unknown) h.SetYellowTrayIcon();
            else if (now.Bad && !prev.Bad) h.SetRedTrayIcon();
            break;
        case kTrayRed:
            if (!now.Bad && prev.Bad && !h.HasBadTests(kAllFolders, true)) {
                if (h.HasUnknownTests(kAllFolders, true)) h.SetYellowTrayIcon();
                else h.SetBlueTrayIcon();
            }
            break;
        case kTrayYellow:
            // A test that turns bad turns the icon red whatever it showed before, also on its first
            // result or after being disabled: yellow would hide a bad test.
            if (now.Bad && !prev.Bad) h.SetRedTrayIcon();
            else if (!now.Unknown && (prev.Unknown || prev.Good) && now.Good &&
                     !h.HasUnknownTests(kAllFolders, true))
                h.SetBlueTrayIcon();
            break;
        default: break;
    }
}

void TMonitor::TestChanged(TCustomTest& test) {
    due_.Update(test);
    TMonitorHost& h = *p_.Host;
    h.ShowTestsStarted(TestsStarted());
    const bool checking = test.IsChecking();
    h.RefreshTestItem(test, !checking);
    std::exception_ptr logError;
    const uint8_t eff = test.GetStatus();
    if (!checking && eff != 0) {
        const auto s = Settings();
        if (s->Environ.ChangeIcon && h.TrayIconActive()) UpdateTrayIcon(test);
        if (h.CalculateFolderColors() && (eff != test.StatusBefore || eff != test.LastStatus))
            h.UpdateFolderCounters(test.FolderId);

        const uint8_t prev = s->Logging.LogStateChanges == 1 ? test.StatusBefore : test.LastStatus;
        if (s->Logging.LogStateChanges == 1 || (eff != 9 && eff != 11 && eff != 12)) {
            // A log that cannot be written (full disk) must not cost the alerts of the result: the failure
            // is passed on once they have run.
            try {
                if (test.UseCommonLog && !h.IsClosing() &&
                    LogModeWrites(test.CommLogMode, test, prev, s->Norvan.LogSaveMode))
                    p_.Log->WriteLog(std::string(), &test);
            } catch (...) {
                logError = std::current_exception();
            }
            try {
                if (test.UsePrivateLog && LogModeWrites(test.PrivLogMode, test, prev, s->Norvan.LogSaveMode))
                    p_.Log->WritePrivateLog(std::string(), &test, test.PrivateLog);
            } catch (...) {
                if (!logError) logError = std::current_exception();
            }
        }
        if (!s->Norvan.AlertsDisabled) p_.Alerts->ExecuteTestActions(test);
    }
    if (SortKeysNeedResort(h.CurrentSortKeys(), checking)) h.SortTestList();
    if (logError) std::rethrow_exception(logError);
}

void TMonitor::LogCurrentStates(TCustomTest* test) {
    if (p_.Host->IsClosing()) return;
    TLogSink& log = *p_.Log;
    // Off while it writes, so that its own records cannot call it again; back also after a failure.
    TLogSink::TNewCommonLogHandler saved = log.OnNewCommonLog();
    log.SetOnNewCommonLog(nullptr);
    struct TRestore {
        TLogSink& Log;
        TLogSink::TNewCommonLogHandler& Saved;
        ~TRestore() { Log.SetOnNewCommonLog(std::move(Saved)); }
    } restore{log, saved};
    const bool logChecking = Settings()->Norvan.LogSaveMode != 0;
    const auto reportable = [](uint8_t st) {
        return st == 1 || st == 2 || st == 3 || st == 4 || st == 7 || st == 8 || st == 10;
    };
    for (int i = 0; i < p_.Tests->Count(); ++i) {
        TCustomTest& t = p_.Tests->GetTest(i);
        if (&t == test || !t.UseCommonLog) continue;
        if (reportable(t.GetStatus()) || (logChecking && t.IsChecking() && reportable(t.LastStatus)))
            log.WriteLog(std::string(), &t);
    }
}

}  // namespace nv
