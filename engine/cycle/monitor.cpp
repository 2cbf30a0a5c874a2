// The monitor's timers, one tick of the cycle, the service timer and the service-mode logon.
#include "engine/cycle/monitor.h"

#include <QTimer>

#include "core/model/custom_test.h"
#include "core/model/deferred_free.h"
#include "core/settings/settings.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/service_logon.h"
#include "engine/cycle/test_thread_classes.h"
#include "platform/event_log.h"

namespace nv {

namespace {
constexpr int kCycleIntervalMs = 1000;
constexpr int kServiceIntervalMs = 5000;
constexpr char kEventSource[] = "NorvanService";

void WriteServiceEvent(uint16_t type, const std::string& text) {
    try {
        CurrentEventLog().Write(EventRecord{"", kEventSource, type, 0, kNorvanEventId, text, ""});
    } catch (const std::exception&) {
        // The event log is the last place to report to; nothing is left to tell.
    }
}
}  // namespace

TMonitor::TMonitor(TMonitorParts parts) : p_(parts), workers_(std::make_unique<TWorkerGroup>()) {
    env_.Workers = workers_.get();
    env_.FindById = [this](int32_t id) { return p_.Tests->FindById(id); };
    env_.FindAgent = [this](int32_t id, TAgentRecord& a) { return p_.Services && p_.Services->FindAgent(id, a); };
    env_.IsServiceMode = [this] { return p_.Host->IsServiceMode(); };
    factory_ = [](TCustomTest& t) { return CreateTestThread(t); };

    norvanTimer_ = new QTimer();
    norvanTimer_->setInterval(kCycleIntervalMs);
    // A coarse timer may fire a little early, and a test due one interval after its start would then
    // wait a whole tick more.
    norvanTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(norvanTimer_, &QTimer::timeout, [this] { NorvanTimerTimer(); });
    serviceTimer_ = new QTimer();
    serviceTimer_->setInterval(kServiceIntervalMs);
    QObject::connect(serviceTimer_, &QTimer::timeout, [this] { ServiceTimerTimer(); });
}

TMonitor::~TMonitor() {
    delete norvanTimer_;
    delete serviceTimer_;
    StopTestThreads();
}

void TMonitor::StartCycle() { norvanTimer_->start(); }
void TMonitor::StopCycle() { norvanTimer_->stop(); }
bool TMonitor::CycleTimerActive() const { return norvanTimer_->isActive(); }
void TMonitor::StartServiceTimer() { serviceTimer_->start(); }

bool TMonitor::StopTestThreads(std::chrono::milliseconds deadline) { return workers_->StopAndJoin(deadline); }

void TMonitor::SetThreadFactory(TThreadFactory factory) { factory_ = std::move(factory); }
void TMonitor::SetMacroExpander(TMacroExpander expander) { expander_ = std::move(expander); }
void TMonitor::SetErrorHandler(TErrorHandler handler) { onError_ = std::move(handler); }

std::string TMonitor::Expand(const std::string& text, TCustomTest& test) const {
    return expander_ ? expander_(text, test) : text;
}

void TMonitor::NorvanTimerTimer() {
    // Off for the tick, so that a long tick cannot overlap the next one.
    norvanTimer_->stop();
    int started = 0;
    // The walks below hold tests and folders while results and actions may remove them.
    TDeferFreeScope keep;
    try {
        if (p_.Host->IsServiceMode() && !FServiceLogonDone) LogonServiceUser();
        const int maxThreads = Settings()->Norvan.MaxThreads;
        // As many threads stay ready as one tick may start.
        workers_->SetMaxIdle(maxThreads);

        // Each pass starts after the last test the previous tick started in it and wraps round the list, so
        // that under the per-tick cap every due test gets its turn: scanning from the head each tick let the
        // first MaxThreads tests (due again one interval after their result) take every start, and the rest
        // of the list was never checked again while its old status still looked current.
        TMonitoredTests& tests = *p_.Tests;

        // Refresh requests and first runs.
        const int first1 = tests.Count() > 0 ? firstRunCursor_ % tests.Count() : 0;
        for (int k = 0; k < tests.Count() && started < maxThreads; ++k) {
            const int i = (first1 + k) % tests.Count();
            TCustomTest& t = tests.GetTest(i);
            const uint8_t st = t.GetStatus();
            if (!(t.AwaitsFirstRun() || (t.RefreshNow && st != 9))) continue;
            if (t.ScheduleMode == 0 && p_.Services->IsScheduleActive(t.ScheduleId)) {
                const int before = started;
                RunTest(t, started);
                if (started > before) firstRunCursor_ = i + 1;
            } else if (st != 12) {
                t.SetStatus(12, std::string(), 0);
            }
        }

        CheckFolderStatReset();
        AutoCreateReports();
        RunScheduledActions();

        // Due tests. The clock is read once for the walk: the tick stands for one moment.
        const TDateTime tickNow = Now();
        const int first2 = tests.Count() > 0 ? dueCursor_ % tests.Count() : 0;
        for (int k = 0; k < tests.Count() && started < maxThreads; ++k) {
            const int j = (first2 + k) % tests.Count();
            TCustomTest& t = tests.GetTest(j);
            const uint8_t st = t.GetStatus();
            if (t.IsChecking() || st == 9 || !t.IsTimeToTest(tickNow)) continue;
            if (t.ScheduleMode != 0 || p_.Services->IsScheduleActive(t.ScheduleId)) {
                const int before = started;
                RunTest(t, started);
                if (started > before) dueCursor_ = j + 1;
            } else if (st != 12) {
                t.SetStatus(12, std::string(), 0);
            }
        }
    } catch (const std::exception& e) {
        if (onError_) onError_(e);
    }
    // Only while monitoring is still on: a stop requested during the tick sticks.
    if (p_.Host->IsMonitoring()) norvanTimer_->start();
}

void TMonitor::ServiceTimerTimer() {
    try {
        const auto s = Settings();
        const TDateTime now = Now();
        if (p_.Host->IsServiceMode()) {
            if (FStartOnLoad && p_.Host->IsMonitoringStopped() && FServiceStartTime != 0.0 &&
                now > FServiceStartTime + s->Service.Delay * 60.0 / kSecsPerDay) {
                p_.Host->StartMonitoring();
                FServiceStartTime = 0.0;
            }
            if (s->Environ.MinToTray && !p_.Host->TrayIconActive() && p_.Host->DesktopShellExists()) {
                ++FTrayIconTicks;
                if (FTrayIconTicks > s->Misc.IconDelayAfterLogon / (kServiceIntervalMs / 1000) + 1) {
                    FTrayIconTicks = 0;
                    p_.Host->RecreateTrayIcon(s->Environ.AnimateIcon && p_.Host->IsMonitoring());
                    if (s->Environ.ChangeIcon && p_.Host->TrayIconActive()) {
                        if (p_.Host->HasBadTests(kAllFolders, true)) p_.Host->SetRedTrayIcon();
                        else if (p_.Host->HasUnknownTests(kAllFolders, true)) p_.Host->SetYellowTrayIcon();
                    }
                }
            }
        }
        if (s->MonitorPause.Paused && now > s->MonitorPause.PausedTime) {
            if (!p_.Host->IsMonitoring()) p_.Host->StartMonitoring();
            TSettings copy = *Settings();
            copy.MonitorPause.Paused = false;
            PublishSettings(std::move(copy));
            SaveSettingsReported();
        }
        {
            const auto s2 = Settings();
            if (s2->AlertsPause.Paused && now > s2->AlertsPause.PausedTime) {
                if (s2->Norvan.AlertsDisabled) p_.Host->EnableAlerts();
                TSettings copy = *Settings();
                copy.AlertsPause.Paused = false;
                PublishSettings(std::move(copy));
                SaveSettingsReported();
            }
        }
    } catch (const std::exception& e) {
        if (onError_) onError_(e);
    }
    if (++serviceTicks_ % 3 == 0) {
        try {
            p_.Services->ReloadAgentsIfChanged();
        } catch (...) {
            // The list in memory stays as it was.
        }
    }
}

void TMonitor::LogonServiceUser() {
    FServiceLogonDone = true;
    const auto s = Settings();
    if (!s->Service.Logon) return;
    const std::string& user = s->Service.User;
    // "domain\name" or the name alone; the domain has no meaning for a local account.
    const auto slash = user.find('\\');
    const std::string name = slash == std::string::npos ? user : user.substr(slash + 1);
    UserToken token;
    std::string error;
    if (LogonUserPam(name, s->Service.Pswd, token, error)) {
        SetServiceLogonToken(token);
        WriteServiceEvent(EVENTLOG_INFORMATION_TYPE, "Logged on as user \"" + user + "\"");
    } else {
        SetServiceLogonToken(std::nullopt);
        WriteServiceEvent(EVENTLOG_WARNING_TYPE, "Cannot logon as user \"" + user + "\". " + error);
    }
}

}  // namespace nv
