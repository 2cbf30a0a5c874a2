// The monitor's timers, one tick of the cycle, the service timer and the service-mode logon.
#include "engine/cycle/monitor.h"

#include <QTimer>

#include <climits>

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
    const EventRecord record{"", kEventSource, type, 0, kNorvanEventId, text, ""};
    try {
        CurrentEventLog().Write(record);
    } catch (const std::exception& e) {
        // Neither journal nor syslog takes it: standard error is the last place someone may read it.
        WriteEventToStandardError(record, e.what());
    }
}
}  // namespace

TMonitor::TMonitor(TMonitorParts parts)
    : p_(parts), workers_(std::make_unique<TWorkerGroup>()), due_(*parts.Tests) {
    env_.Workers = workers_.get();
    // A tick starts its tests in one burst and most checks end in well under a millisecond: the threads
    // already awake take them in turn, and more are woken only while tests wait longer than a step.
    workers_->SetRampStep(std::chrono::milliseconds(1));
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

        TMonitoredTests& tests = *p_.Tests;
        due_.Prepare(Now());

        // Refresh requests and first runs, in list order from just after the last test this walk started
        // and round the list, so that under the per-tick cap each gets its turn.
        const int from = firstRunCursor_;
        for (int at = from, until = INT_MAX; started < maxThreads;) {
            const auto next = due_.NextWaiting(at, until);
            if (!next) {
                if (until != INT_MAX) break;
                at = 0;
                until = from;
                continue;
            }
            at = next->Position;
            TCustomTest& t = *next->Test;
            const uint8_t st = t.GetStatus();
            if (t.AwaitsFirstRun() || (t.RefreshNow && st != 9)) {
                if (t.ScheduleMode == 0 && p_.Services->IsScheduleActive(t.ScheduleId)) {
                    const int before = started;
                    RunTest(t, started);
                    if (started > before) firstRunCursor_ = at;
                } else if (st != 12) {
                    t.SetStatus(12, std::string(), 0);
                }
            }
            // Looked up again: the run's start or the status may have removed it.
            if (TCustomTest* still = tests.FindById(t.TestId); still == &t) due_.Update(t);
        }

        CheckFolderStatReset();
        AutoCreateReports();
        RunScheduledActions();

        // Due tests, the one due the longest first. The clock is read once for the walk: the tick stands
        // for one moment.
        const TDateTime tickNow = Now();
        due_.BeginDueWalk(tickNow);
        while (started < maxThreads) {
            TCustomTest* next = due_.NextDue();
            if (!next) break;
            TCustomTest& t = *next;
            const int32_t id = t.TestId;
            const uint8_t st = t.GetStatus();
            if (!t.IsChecking() && st != 9 && t.IsTimeToTest(tickNow)) {
                if (t.ScheduleMode != 0 || p_.Services->IsScheduleActive(t.ScheduleId)) {
                    RunTest(t, started);
                } else if (st != 12) {
                    t.SetStatus(12, std::string(), 0);
                }
            }
            if (tests.FindById(id) == &t) due_.Update(t);
        }
    } catch (const std::exception& e) {
        if (onError_) onError_(e);
    }
    due_.EndDueWalk();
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
        ImpersonateServiceUser(token);
    } else {
        SetServiceLogonToken(std::nullopt);
        WriteServiceEvent(EVENTLOG_WARNING_TYPE, "Cannot logon as user \"" + user + "\". " + error);
    }
}

}  // namespace nv
