#pragma once
// A monitor under a Qt event loop with recording stand-ins for what other parts of the program provide:
// a fake test list (a vector), a recording main controller, log and alert sinks, fake schedules and
// agents, and test threads that report a result chosen by the test, optionally held until released.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/cycle/alert_sink.h"
#include "engine/logging/log_sink.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread.h"

namespace nvtest {

inline void EnsureApp() {
    // QCoreApplication keeps references to argc and argv, so they are static and live as long as
    // it does.
    static int argc = 1;
    static char name[] = "test_engine";
    static char* argv[] = {name, nullptr};
    // Created on the first call and never deleted, so one application serves all tests of the
    // process.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    nv::InitMainThread();
}

// A clock that worker threads may read while the test moves it.
class SteppedClock : public nv::Clock {
public:
    explicit SteppedClock(nv::TDateTime t) : t_(t) {}
    nv::TDateTime Now() const override { return t_.load(); }
    void Set(nv::TDateTime t) { t_.store(t); }
    // Times are in days, so 43200 seconds move the clock by 0.5. The load and the store are
    // separate steps: only one thread may move the clock, while others just read it.
    void AddSeconds(double s) { t_.store(t_.load() + s / nv::kSecsPerDay); }

private:
    std::atomic<double> t_;
};

// The test list stand-in: tests in a vector, ids given in order.
class FakeTestList : public nv::TMonitoredTests, public nv::TTestOwner {
public:
    std::vector<std::unique_ptr<nv::TCustomTest>> Items;
    nv::TCustomTest::TChangeEvent OnChange;
    int32_t LastId = 0;

    // A keepId of 0 takes the next id; another value is used as given and raises LastId if larger.
    // With LastId 2, keepId 7 gives 7 and the next test gets 8. Duplicate ids are not checked, and
    // FindById then returns the first. The returned reference survives later additions, since
    // Items holds pointers, but not the removal of that test.
    nv::TCustomTest& Add(const std::string& title, int method = 0, int32_t keepId = 0) {
        auto t = nv::CreateTestByMethod(method);
        t->Title = title;
        t->TestId = keepId ? keepId : ++LastId;
        LastId = std::max(LastId, t->TestId);
        t->Interval = 60.0 / nv::kSecsPerDay;
        t->AgentId = -1;
        t->Owner = this;
        // Assigned at this moment, so a handler set on the list later does not reach tests already
        // added.
        t->OnChange = OnChange;
        Items.push_back(std::move(t));
        // As the program's list does.
        nv::NoteTestsChanged();
        return *Items.back();
    }
    // Destroys the test, so references to it from Add or GetTest end here. An unknown id removes
    // nothing, but the change is still noted.
    void Remove(int32_t id) {
        Items.erase(std::remove_if(Items.begin(), Items.end(), [&](const auto& t) { return t->TestId == id; }),
                    Items.end());
        nv::NoteTestsChanged();
    }
    int Count() const override { return static_cast<int>(Items.size()); }
    // The index is not checked; it must lie between 0 and Count() - 1.
    nv::TCustomTest& GetTest(int index) const override { return *Items[static_cast<size_t>(index)]; }
    nv::TCustomTest* FindById(int32_t id) const override {
        for (const auto& t : Items)
            if (t->TestId == id) return t.get();
        return nullptr;
    }
    // Compares whole titles without regard to case, from start onwards; a negative start counts as
    // 0, and -1 means no match.
    int IndexOfName(const std::string& name, int start) const override {
        const auto lower = [](std::string s) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which bytes above 127 may be in a plain char.
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (int i = std::max(start, 0); i < Count(); ++i)
            if (lower(Items[static_cast<size_t>(i)]->Title) == lower(name)) return i;
        return -1;
    }
};

class RecordingHost : public nv::TMonitorHost {
public:
    // Set by MonitorFixture::MakeMonitor. While it is null, starting and stopping change only the
    // flag and the count.
    nv::TMonitor* Monitor = nullptr;
    bool Monitoring = true;
    bool ServiceMode = false;
    bool Closing = false;
    bool TrayActive = true;
    int TraySet = nv::kTrayBlue;
    bool BadTests = false;
    bool UnknownTests = false;
    bool FolderColors = true;
    std::vector<int> SortKeys;
    int Starts = 0;
    int AlertsEnabled = 0;
    int Sorts = 0;
    uint64_t Performed = 0;
    std::vector<int32_t> ResetFolders;
    std::vector<int32_t> CounterUpdates;
    std::vector<int> TrayChanges;

    void StopMonitoring() {
        // The flag changes before the cycle is told, so a question the monitor asks back during
        // the call gets the new state. StartMonitoring keeps the same order.
        Monitoring = false;
        if (Monitor) Monitor->StopCycle();
    }
    bool IsServiceMode() const override { return ServiceMode; }
    bool IsClosing() const override { return Closing; }
    bool IsMonitoring() const override { return Monitoring; }
    bool IsMonitoringStopped() const override { return !Monitoring; }
    void StartMonitoring() override {
        ++Starts;
        Monitoring = true;
        if (Monitor) Monitor->StartCycle();
    }
    void EnableAlerts() override { ++AlertsEnabled; }
    void ResetFolderStatistics(int32_t folderId, bool) override { ResetFolders.push_back(folderId); }
    bool HasBadTests(int32_t, bool) const override { return BadTests; }
    bool HasUnknownTests(int32_t, bool) const override { return UnknownTests; }
    void UpdateFolderCounters(int32_t folderId) override { CounterUpdates.push_back(folderId); }
    bool CalculateFolderColors() const override { return FolderColors; }
    bool TrayIconActive() const override { return TrayActive; }
    int TrayIconSet() const override { return TraySet; }
    void SetBlueTrayIcon() override { SetTray(nv::kTrayBlue); }
    void SetRedTrayIcon() override { SetTray(nv::kTrayRed); }
    void SetYellowTrayIcon() override { SetTray(nv::kTrayYellow); }
    bool DesktopShellExists() const override { return false; }
    void RecreateTrayIcon(bool) override {}
    // Keeps the last count shown, not a sum.
    void ShowTestsStarted(uint64_t count) override { Performed = count; }
    void RefreshTestItem(nv::TCustomTest&, bool) override {}
    std::vector<int> CurrentSortKeys() const override { return SortKeys; }
    void SortTestList() override { ++Sorts; }

private:
    // Records changes only: from the initial blue, the calls red, red, blue leave two entries, red
    // and blue.
    void SetTray(int set) {
        if (set == TraySet) return;
        TraySet = set;
        TrayChanges.push_back(set);
    }
};

class RecordingLog : public nv::TLogSink {
public:
    std::vector<std::string> Common;   // titles
    std::vector<std::string> Private;  // titles
    bool FailCommon = false;
    TNewCommonLogHandler Handler;
    int HandlerSetsToNone = 0;

    void WriteLog(const std::string&, nv::TCustomTest* test) override {
        // Thrown before anything is recorded, so a failed write leaves Common as it was.
        if (FailCommon) throw nv::EInOutError("No space left on device");
        // A call without a test adds an empty title, so the size of Common counts every successful
        // write.
        Common.push_back(test ? test->Title : std::string());
    }
    void WritePrivateLog(const std::string&, nv::TCustomTest* test, const std::string&) override {
        Private.push_back(test ? test->Title : std::string());
    }
    void SetOnNewCommonLog(TNewCommonLogHandler handler) override {
        // Checked before the move below, after which handler can no longer be relied on to tell
        // whether it was empty.
        if (!handler) ++HandlerSetsToNone;
        Handler = std::move(handler);
    }
    TNewCommonLogHandler OnNewCommonLog() const override { return Handler; }
};

class RecordingAlerts : public nv::TAlertSink {
public:
    std::vector<std::string> TestActions;  // titles
    std::vector<std::pair<int32_t, int32_t>> Scheduled;
    std::function<void(nv::TCustomTest&)> OnTestActions;

    void ExecuteTestActions(nv::TCustomTest& test) override {
        // Recorded before the hook runs, so the hook already finds its own call in the list and
        // may change the title without altering the entry.
        TestActions.push_back(test.Title);
        if (OnTestActions) OnTestActions(test);
    }
    std::function<void(int32_t profile, int32_t folder)> OnScheduled;
    void ExecuteScheduledActions(int32_t profile, int32_t folder) override {
        Scheduled.emplace_back(profile, folder);
        if (OnScheduled) OnScheduled(profile, folder);
    }
};

class FakeServices : public nv::TMonitorServices {
public:
    std::set<int32_t> ForbiddenSchedules;
    std::map<int32_t, nv::TAgentRecord> Agents;
    int Saves = 0;
    int AgentReloads = 0;
    std::vector<std::pair<int32_t, int>> Reports;

    // Every schedule is active unless its id was put into ForbiddenSchedules.
    bool IsScheduleActive(int32_t id) const override { return !ForbiddenSchedules.count(id); }
    // For an unknown id agent is left untouched.
    bool FindAgent(int32_t id, nv::TAgentRecord& agent) const override {
        auto it = Agents.find(id);
        if (it == Agents.end()) return false;
        agent = it->second;
        return true;
    }
    void ReloadAgentsIfChanged() override { ++AgentReloads; }
    void GenerateFolderReports(int32_t folder, int mode) override { Reports.emplace_back(folder, mode); }
    // SaveSettings raises EInOutError with it when set, as a settings file that cannot be written does.
    std::string SaveError;
    void SaveSettings() override {
        // Counted before the possible throw, so Saves includes failed attempts.
        ++Saves;
        if (!SaveError.empty()) throw nv::EInOutError(SaveError);
    }
};

// A latch the recording threads may wait on.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> g(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lk(m_);
        // The condition covers both spurious wakeups and a gate opened before the thread got here.
        cv_.wait(lk, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Starts open, so threads pass straight through unless a test closes the gate first.
    bool open_ = true;

public:
    // Holds back later arrivals only. A waiter that has not yet rechecked the flag after Open,
    // however, finds the gate closed again and keeps waiting.
    void Close() {
        std::lock_guard<std::mutex> g(m_);
        open_ = false;
    }
};

// A check that gives the status and reply it was made with, after the gate opens.
class RecordingThread : public nv::TCustomTestThread {
public:
    RecordingThread(nv::TCustomTest& test, uint8_t status, std::string reply, Gate* gate,
                    std::function<void(RecordingThread&)> body = {})
        : TCustomTestThread(test), status_(status), reply_(std::move(reply)), gate_(gate), body_(std::move(body)) {}

    using TCustomTestThread::Terminated;
    using TCustomTestThread::WaitTerminated;

protected:
    void DoLocalTest() override {
        // Without a gate the check reports at once. A gate must outlive the thread.
        if (gate_) gate_->Wait();
        Status = status_;
        Reply = reply_;
        // Runs after Status and Reply are set, so the body can replace them.
        if (body_) body_(*this);
    }

private:
    uint8_t status_;
    std::string reply_;
    Gate* gate_;
    std::function<void(RecordingThread&)> body_;
};

// A monitor wired to the stand-ins, with a fixed clock and recording threads.
class MonitorFixture : public ::testing::Test {
protected:
    SteppedClock clock{nv::EncodeDate(2026, 3, 2) + nv::EncodeTime(9, 0, 0)};  // a Monday
    FakeTestList tests;
    RecordingHost host;
    RecordingLog log;
    RecordingAlerts alerts;
    FakeServices services;
    Gate gate;
    std::unique_ptr<nv::TMonitor> monitor;
    std::vector<int32_t> startedIds;
    // Status and reply each started test reports (default 1, "10 ms").
    std::map<int32_t, std::pair<uint8_t, std::string>> results;
    std::shared_ptr<const nv::TSettings> savedSettings;

    void SetUp() override {
        EnsureApp();
        savedSettings = nv::Settings();
        nv::SetClock(&clock);
        MakeMonitor(tests);
        // Looks up the monitor at each change, so tests keep reporting to the current one after
        // another MakeMonitor call.
        tests.OnChange = [this](nv::TCustomTest& t) { monitor->TestChanged(t); };
    }
    // The monitor over the given list, its threads made by the recording factory.
    void MakeMonitor(nv::TMonitoredTests& list) {
        // The old monitor's threads are stopped before it is replaced, as they would otherwise
        // outlast it.
        if (monitor) monitor->StopTestThreads();
        monitor = std::make_unique<nv::TMonitor>(nv::TMonitorParts{&host, &list, nullptr, &services, &log, &alerts});
        host.Monitor = monitor.get();
        monitor->SetThreadFactory([this](nv::TCustomTest& t) -> std::unique_ptr<nv::TCustomTestThread> {
            startedIds.push_back(t.TestId);
            auto it = results.find(t.TestId);
            // The result is copied when the thread is made; a later edit of results affects only
            // the next start of that test.
            const auto r = it == results.end() ? std::make_pair(uint8_t{1}, std::string("10 ms")) : it->second;
            return std::make_unique<RecordingThread>(t, r.first, r.second, &gate);
        });
    }
    void TearDown() override {
        // A thread waiting at a closed gate cannot end, so the gate opens before the threads are
        // stopped.
        gate.Open();
        monitor->StopTestThreads();
        monitor.reset();
        // The clock is a member of this fixture and must not stay installed once the fixture is
        // gone.
        nv::SetClock(nullptr);
        nv::PublishSettings(*savedSettings);
    }

    void Tick() { monitor->NorvanTimerTimer(); }

    template <class Pred>
    bool PumpUntil(Pred pred, int maxMs = 20000) {
        // The limit runs on real time, since the fixture's clock moves only when a test moves it.
        // The condition is tested first: if it already holds, no event is processed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // Lets every running thread deliver.
    bool Drain() {
        // The gate stays open afterwards; close it again to hold the next threads.
        gate.Open();
        return PumpUntil([&] { return monitor->Workers().Running() == 0; });
    }
    static void SetSettings(const std::function<void(nv::TSettings&)>& edit) {
        // Edits a copy and publishes it whole, so anyone holding the earlier settings keeps them
        // unchanged. TearDown brings back those saved in SetUp.
        nv::TSettings s = *nv::Settings();
        edit(s);
        nv::PublishSettings(std::move(s));
    }
};

}  // namespace nvtest
