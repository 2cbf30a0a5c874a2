#pragma once
// The monitor: the heartbeat of the program and both ends of every test run, headless. It owns the two
// timers of the main thread (NorvanTimer, one tick a second while monitoring runs; ServiceTimer, every five
// seconds for the program's life), starts the tests that are due, takes their results back through the
// test list's change event (TestChanged) and writes the state of all tests into a new common log
// (LogCurrentStates). The main controller owns it and forwards its own operations to it; everything here
// runs in the main thread under the Qt event loop, and test threads reach it only through Synchronize.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/cycle/due_queue.h"
#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread.h"

class QTimer;

namespace nv {

class TAlertSink;
class TCustomTest;
class TCycleFolders;
class TLogSink;
class TMonitorHost;
class TMonitorServices;
class TMonitoredTests;

struct TMonitorParts {
    TMonitorHost* Host = nullptr;
    TMonitoredTests* Tests = nullptr;
    TCycleFolders* Folders = nullptr;
    TMonitorServices* Services = nullptr;
    TLogSink* Log = nullptr;
    TAlertSink* Alerts = nullptr;
};

class TMonitor {
public:
    // Creates the timers (both off); needs InitMainThread done in this thread.
    explicit TMonitor(TMonitorParts parts);
    // Stops the timers and the test threads (joined with a deadline).
    ~TMonitor();
    TMonitor(const TMonitor&) = delete;
    TMonitor& operator=(const TMonitor&) = delete;

    // NorvanTimer on and off (the controller's StartMonitoring and StopMonitoring call these).
    void StartCycle();
    void StopCycle();
    bool CycleTimerActive() const;
    // ServiceTimer on, once at start-up.
    void StartServiceTimer();

    // Timer handlers.
    void NorvanTimerTimer();
    void ServiceTimerTimer();
    // Periodic jobs of the tick.
    void CheckFolderStatReset();
    void AutoCreateReports();
    void RunScheduledActions();
    // Writes the settings file; a failure is reported through the error handler, and the tick goes on.
    void SaveSettingsReported();
    // Service mode: logs on as the configured user once.
    void LogonServiceUser();

    // Starts the test's thread unless its masters or its dependency expression hold it back; adds one to
    // started when a thread starts.
    void RunTest(TCustomTest& test, int& started);
    // -1 when a test named in the expression is being checked, else the number of named tests asked to
    // refresh.
    int DependencyRefsPending(const std::string& expression);
    // The change event of every listed test.
    void TestChanged(TCustomTest& test);
    // The handler of a newly created common log.
    void LogCurrentStates(TCustomTest* test);

    // Tells the test threads to stop and waits for them up to the deadline; true when none is left.
    bool StopTestThreads(std::chrono::milliseconds deadline = TWorkerGroup::kDefaultDeadline);
    TWorkerGroup& Workers() { return *workers_; }
    const TTestThreadEnv& ThreadEnv() const { return env_; }

    // How a test's thread is made (the method table unless replaced, e.g. by tests).
    using TThreadFactory = std::function<std::unique_ptr<TCustomTestThread>(TCustomTest&)>;
    void SetThreadFactory(TThreadFactory factory);
    // The message macros of a test (expressions and substitute statuses); the text unchanged until set.
    using TMacroExpander = std::function<std::string(const std::string& text, TCustomTest& test)>;
    void SetMacroExpander(TMacroExpander expander);
    // Where an exception of a tick goes (the program's general error handler); ignored until set.
    using TErrorHandler = std::function<void(const std::exception& e)>;
    void SetErrorHandler(TErrorHandler handler);

    // The cycle's own state.
    bool FStartOnLoad = false;
    TDateTime FServiceStartTime = 0.0;
    bool FServiceLogonDone = false;
    TDateTime FLastReportTime = 0.0;
    TDateTime FLastFolderResetCheck = 0.0;
    TDateTime FLastSchedulerCheck = 0.0;
    uint8_t FTrayIconTicks = 0;

private:
    bool MasterWaitsFor(const TCustomTest& master, const TCustomTest& test) const;
    void UpdateTrayIcon(const TCustomTest& test);
    void WriteTestLogs(TCustomTest& test);
    std::string Expand(const std::string& text, TCustomTest& test) const;

    TMonitorParts p_;
    std::unique_ptr<TWorkerGroup> workers_;
    TTestThreadEnv env_;
    TThreadFactory factory_;
    TMacroExpander expander_;
    TErrorHandler onError_;
    QTimer* norvanTimer_ = nullptr;
    QTimer* serviceTimer_ = nullptr;
    int serviceTicks_ = 0;
    TDueQueue due_;
    // Where the next tick's walk over first runs and refresh requests begins: just after the last test it
    // started.
    int firstRunCursor_ = 0;
};

}  // namespace nv
