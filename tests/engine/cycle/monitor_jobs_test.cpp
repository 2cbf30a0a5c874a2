// The periodic jobs of the tick, the five-second service timer and the service-mode logon.
#include "tests/engine/monitor_fixture.h"

#include "engine/cycle/cycle_rules.h"
#include "engine/cycle/service_logon.h"
#include "platform/event_log.h"
#include "tests/support/temp_account.h"

#include <sys/fsuid.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace nv;
using namespace nvtest;

namespace {

// Seconds are zero, so a case that has to land just past a minute adds a fraction of a day itself,
// as SchedulerSlots does with 1.0 / kSecsPerDay.
TDateTime At(int y, int m, int d, int h, int n) { return EncodeDate(y, m, d) + EncodeTime(h, n, 0); }

TEST(CycleRulesTest, FolderReset) {
    // The fields are the kind of reset, the time of day, the day of the week and the day of the
    // month. Days of the week count from Sunday as 1, so 2 is Monday; 2 March 2026 is one.
    const TStatResetRule weeklyMonday{2, EncodeTime(8, 0, 0), 2, 1};
    const TStatResetRule monthly15{3, EncodeTime(8, 0, 0), 1, 15};
    const TStatResetRule quarterly1{4, 0.0, 1, 1};
    // A weekly or monthly reset is due on its day, but also on another day once the last one is
    // too old. From 2 March 09:00 to Wednesday 11 March 08:01 is almost nine days, so the missed
    // Monday is caught up; from 9 March it is two days and the reset waits. For monthly the limit
    // lies between the two February rows: 30.4 days are not enough, 31.4 are.
    const struct {
        const char* name;
        TStatResetRule rule;
        TDateTime last, now;
        bool due;
    } rows[] = {
        {"weekly, 9 days ago, a Wednesday after 08:00", weeklyMonday, At(2026, 3, 2, 9, 0), At(2026, 3, 11, 8, 1), true},
        {"weekly, before 08:00", weeklyMonday, At(2026, 3, 2, 9, 0), At(2026, 3, 11, 7, 59), false},
        {"weekly, 2 days ago, not Monday", weeklyMonday, At(2026, 3, 9, 9, 0), At(2026, 3, 11, 9, 0), false},
        {"weekly, on Monday", weeklyMonday, At(2026, 3, 5, 9, 0), At(2026, 3, 9, 9, 0), true},
        {"weekly, already today", weeklyMonday, At(2026, 3, 9, 8, 30), At(2026, 3, 9, 9, 0), false},
        {"daily", {1, EncodeTime(8, 0, 0), 1, 1}, At(2026, 3, 8, 9, 0), At(2026, 3, 9, 8, 0), true},
        {"monthly, the 15th", monthly15, At(2026, 3, 1, 9, 0), At(2026, 3, 15, 9, 0), true},
        {"monthly, 31 days", monthly15, At(2026, 2, 1, 0, 0), At(2026, 3, 4, 9, 0), true},
        {"monthly, 30 days", monthly15, At(2026, 2, 2, 0, 0), At(2026, 3, 4, 9, 0), false},
        {"quarterly, 1 April", quarterly1, At(2026, 3, 1, 0, 0), At(2026, 4, 1, 0, 1), true},
        {"quarterly, 1 May", quarterly1, At(2026, 4, 1, 0, 0), At(2026, 5, 1, 0, 1), false},
        {"never", {0, 0.0, 1, 1}, 0.0, At(2026, 3, 4, 9, 0), false},
    };
    for (const auto& r : rows) EXPECT_EQ(IsFolderResetDue(r.rule, r.last, r.now), r.due) << r.name;
}

TEST(CycleRulesTest, SchedulerSlots) {
    // The kinds are numbered differently from the reset rules: here 1 repeats by interval, 2 is
    // daily, 3 weekly and 5 quarterly, while a reset rule's 1 is daily. The other fields are time
    // of day, interval in minutes, day, action profile and last execution, where 0.0 means the
    // slot has not run yet.
    TSchedulerSlot daily{2, EncodeTime(9, 30, 0), 60, 1, 5, 0.0};
    EXPECT_FALSE(IsSchedulerSlotDue(daily, At(2026, 3, 2, 9, 29)));
    EXPECT_TRUE(IsSchedulerSlotDue(daily, At(2026, 3, 2, 9, 30)));
    // With the stamp set, the slot is done for that calendar day however late it gets, and opens
    // again the next day once 09:30 has passed.
    daily.ExecutedAt = At(2026, 3, 2, 9, 30);
    EXPECT_FALSE(IsSchedulerSlotDue(daily, At(2026, 3, 2, 18, 0)));
    EXPECT_TRUE(IsSchedulerSlotDue(daily, At(2026, 3, 3, 9, 31)));
    // 90 minutes from 09:00 end at 10:30. That exact moment is not yet due and one second later
    // is, so the interval has to be exceeded, not just reached.
    TSchedulerSlot every{1, 0.0, 90, 1, 5, At(2026, 3, 2, 9, 0)};
    EXPECT_FALSE(IsSchedulerSlotDue(every, At(2026, 3, 2, 10, 30)));
    EXPECT_TRUE(IsSchedulerSlotDue(every, At(2026, 3, 2, 10, 30) + 1.0 / kSecsPerDay));
    // Intervals of a day or more keep their length.
    every.Interval = 1500;
    // 1500 minutes are 25 hours, so the slot comes due after 10:00 the next day. If whole days
    // were dropped from the interval, 60 minutes would be left and the slot would already be due
    // at 09:00.
    EXPECT_FALSE(IsSchedulerSlotDue(every, At(2026, 3, 3, 9, 0)));
    EXPECT_TRUE(IsSchedulerSlotDue(every, At(2026, 3, 3, 10, 1)));
    TSchedulerSlot weekly{3, EncodeTime(9, 0, 0), 60, 2, 5, 0.0};
    EXPECT_TRUE(IsSchedulerSlotDue(weekly, At(2026, 3, 2, 9, 0)));   // Monday
    EXPECT_FALSE(IsSchedulerSlotDue(weekly, At(2026, 3, 3, 9, 0)));  // Tuesday
    // Day 2 means the second day of the month here, and the month must also open a quarter: 2 July
    // is due, 2 August is not.
    TSchedulerSlot quarterly{5, 0.0, 60, 2, 5, 0.0};
    EXPECT_TRUE(IsSchedulerSlotDue(quarterly, At(2026, 7, 2, 9, 0)));
    EXPECT_FALSE(IsSchedulerSlotDue(quarterly, At(2026, 8, 2, 9, 0)));
    // A default-constructed slot, as an unused entry would be, must not come due.
    EXPECT_FALSE(IsSchedulerSlotDue(TSchedulerSlot{}, At(2026, 8, 2, 9, 0)));
}

// An in-memory folder list that tests can change while the monitor walks it. Get returns a copy,
// so what the monitor has read survives an erase, but an index holds only until the list changes;
// after that the folder has to be found again by its id.
class FakeFolders : public TCycleFolders {
public:
    std::vector<TFolderCycleInfo> Items;
    int Count() const override { return static_cast<int>(Items.size()); }
    TFolderCycleInfo Get(int i) const override { return Items[static_cast<size_t>(i)]; }
    int IndexOfId(int32_t id) const override {
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].FolderId == id) return static_cast<int>(i);
        // -1 tells the caller that the folder is gone, for example removed by its own reset
        // actions.
        return -1;
    }
    void SetLastResetTime(int i, TDateTime t) override { Items[static_cast<size_t>(i)].LastResetTime = t; }
    void SetLastReportTime(int i, TDateTime t) override { Items[static_cast<size_t>(i)].LastReportTime = t; }
};

class JobsTest : public MonitorFixture {
protected:
    FakeFolders folders;
    void SetUp() override {
        MonitorFixture::SetUp();
        // The monitor is built again because the folder list is handed over at construction. The
        // assignment destroys the previous monitor, so the host's raw pointer must be set to the
        // new one straight after.
        monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &tests, &folders, &services, &log, &alerts});
        host.Monitor = monitor.get();
    }
};

TEST_F(JobsTest, FolderResetRunsItsProfileFirstAndOnlyEveryFifteenSeconds) {
    TFolderCycleInfo f;
    f.FolderId = 3;
    f.Reset = {1, EncodeTime(8, 0, 0), 1, 1};
    // One day back from the clock's 09:00 start is yesterday, and 08:00 has passed today, so the
    // daily rule is due at once.
    f.LastResetTime = clock.Now() - 1.0;
    f.ResetRunActions = true;
    f.ResetActionProfileId = 6;
    folders.Items = {f};
    monitor->CheckFolderStatReset();
    // Each recorded pair is the action profile followed by the folder it ran for.
    EXPECT_EQ(alerts.Scheduled, (std::vector<std::pair<int32_t, int32_t>>{{6, 3}}));
    EXPECT_EQ(host.ResetFolders, (std::vector<int32_t>{3}));
    EXPECT_EQ(folders.Items[0].LastResetTime, clock.Now());
    // Due again the next day, but within 15 seconds of the last check nothing is looked at.
    clock.AddSeconds(86400);
    // Together with the step before, the clock has moved on by only ten seconds since the first
    // check.
    clock.AddSeconds(-86400 + 10);
    // Clearing the stamp makes the folder due by its rule, so if the count stays at one, the
    // 15-second limit is what held the reset back.
    folders.Items[0].LastResetTime = 0.0;
    monitor->CheckFolderStatReset();
    EXPECT_EQ(host.ResetFolders.size(), 1u);
    // Now 16 seconds after the first check, past the limit. The skipped call must not have started
    // the 15 seconds anew, or this check would be skipped as well.
    clock.AddSeconds(6);
    monitor->CheckFolderStatReset();
    EXPECT_EQ(host.ResetFolders.size(), 2u);
}

// The reset profile of the first folder removes folders (a script action, say): the walk goes on over the
// folders that are left, by id, and never touches a position that moved.
TEST_F(JobsTest, AFolderResetWhoseActionsRemoveFoldersGoesOnWithThoseLeft) {
    std::vector<TFolderCycleInfo> items;
    for (int32_t id : {3, 4, 5}) {
        TFolderCycleInfo f;
        f.FolderId = id;
        f.Reset = {1, EncodeTime(8, 0, 0), 1, 1};
        f.LastResetTime = clock.Now() - 1.0;
        f.ResetRunActions = true;
        f.ResetActionProfileId = 6;
        items.push_back(f);
    }
    folders.Items = items;
    alerts.OnScheduled = [this](int32_t, int32_t folder) {
        // Runs while the monitor is still handling folder 3. Afterwards folder 5 sits at position
        // 0, so a walk that went on to position 1 would read past the end of the list.
        if (folder == 3) folders.Items.erase(folders.Items.begin(), folders.Items.begin() + 2);  // 3 and 4
    };
    monitor->CheckFolderStatReset();
    // Folder 4 vanished before its turn, so its profile never ran. Folder 3 did run its profile
    // but no longer exists afterwards, so it is not reset; folder 5 gets both.
    EXPECT_EQ(alerts.Scheduled, (std::vector<std::pair<int32_t, int32_t>>{{6, 3}, {6, 5}}));
    EXPECT_EQ(host.ResetFolders, (std::vector<int32_t>{5}));
    ASSERT_EQ(folders.Items.size(), 1u);
    EXPECT_EQ(folders.Items[0].LastResetTime, clock.Now());
}

TEST_F(JobsTest, AutomaticReportsCountTheirIntervalFromTheFirstCheck) {
    SetSettings([](TSettings& s) {
        s.Reports.AutoCreate = true;
        s.Reports.Interval = 10;
    });
    TFolderCycleInfo f;
    f.FolderId = 9;
    f.OwnAutoReports = true;
    f.ReportInterval = 1;
    folders.Items = {f};
    // The first check creates no report and only starts the count for the folder and for the
    // global report.
    monitor->AutoCreateReports();
    EXPECT_TRUE(services.Reports.empty());
    // 70 seconds exceed the folder's own interval of one minute but not the global ten.
    clock.AddSeconds(70);
    monitor->AutoCreateReports();
    EXPECT_EQ(services.Reports, (std::vector<std::pair<int32_t, int>>{{9, kReportInheritedSubfolders}}));
    // 600 seconds after the first check. The folder is due again, 530 seconds after its last
    // report, while the global report is still held back.
    clock.AddSeconds(600 - 70);
    monitor->AutoCreateReports();
    EXPECT_EQ(services.Reports.size(), 2u);  // the global interval is ten minutes and ten seconds
    // 611 seconds after the first check the global report is due. The folder had its report 11
    // seconds ago, so the third entry is the global one.
    clock.AddSeconds(11);
    monitor->AutoCreateReports();
    EXPECT_EQ(services.Reports[2], (std::pair<int32_t, int>{kNoFolder, kReportAllSubfolders}));
}

TEST_F(JobsTest, ScheduledSlotRunsOnceAndKeepsItsStamp) {
    // Daily at 08:30 and not run yet, with the clock at 09:00, so the first call finds the slot
    // due.
    SetSettings([&](TSettings& s) { s.Scheduler.Slot[1] = TSchedulerSlot{2, EncodeTime(8, 30, 0), 60, 1, 12, 0.0}; });
    monitor->RunScheduledActions();
    EXPECT_EQ(alerts.Scheduled, (std::vector<std::pair<int32_t, int32_t>>{{12, kRootFolder}}));
    EXPECT_EQ(Settings()->Scheduler.Slot[1].ExecutedAt, clock.Now());
    EXPECT_EQ(services.Saves, 1);
    clock.AddSeconds(3600);
    monitor->RunScheduledActions();
    EXPECT_EQ(alerts.Scheduled.size(), 1u);
}

// A settings file that cannot be written is reported; the slot does not run again, and nothing escapes
// to cost the tick its due tests.
TEST_F(JobsTest, ASlotWhoseStampCannotBeSavedIsReportedAndRunsOnce) {
    std::vector<std::string> errors;
    monitor->SetErrorHandler([&](const std::exception& e) { errors.push_back(e.what()); });
    services.SaveError = "Cannot open file \"norvan.ini\": Permission denied";
    SetSettings([&](TSettings& s) { s.Scheduler.Slot[1] = TSchedulerSlot{2, EncodeTime(8, 30, 0), 60, 1, 12, 0.0}; });
    EXPECT_NO_THROW(monitor->RunScheduledActions());
    EXPECT_EQ(errors, std::vector<std::string>{services.SaveError});
    // The stamp stays in the settings in memory although saving failed. It is what keeps the slot
    // from running again an hour later.
    EXPECT_EQ(Settings()->Scheduler.Slot[1].ExecutedAt, clock.Now());
    clock.AddSeconds(3600);
    monitor->RunScheduledActions();
    EXPECT_EQ(alerts.Scheduled.size(), 1u);
}

TEST_F(JobsTest, ServiceTimerEndsPausesAndStartsDelayedService) {
    host.Monitoring = false;
    SetSettings([&](TSettings& s) {
        s.MonitorPause.Paused = true;
        // Times are in days, so 1.0 / 1440 is one minute: the monitoring pause ended a minute ago
        // and the alerts pause has a minute left. The first timer call must end one and leave the
        // other alone.
        s.MonitorPause.PausedTime = clock.Now() - 1.0 / 1440;
        s.AlertsPause.Paused = true;
        s.AlertsPause.PausedTime = clock.Now() + 1.0 / 1440;
        s.Norvan.AlertsDisabled = true;
    });
    monitor->ServiceTimerTimer();
    EXPECT_EQ(host.Starts, 1);
    EXPECT_FALSE(Settings()->MonitorPause.Paused);
    EXPECT_TRUE(Settings()->AlertsPause.Paused);
    EXPECT_EQ(services.Saves, 1);
    // Two minutes on, the alerts pause is over too, so the second call enables alerts.
    clock.AddSeconds(120);
    monitor->ServiceTimerTimer();
    EXPECT_EQ(host.AlertsEnabled, 1);
    EXPECT_FALSE(Settings()->AlertsPause.Paused);
    // The third call has no pause left to end; it brings the count to the three that trigger the
    // agent reload.
    monitor->ServiceTimerTimer();
    EXPECT_EQ(services.AgentReloads, 1);  // every third tick

    // Delayed start counts minutes.
    host.Monitoring = false;
    host.ServiceMode = true;
    SetSettings([](TSettings& s) { s.Service.Delay = 2; });
    // Sets by hand the state of a service waiting for its delayed start. The delay of 2 minutes is
    // 120 seconds, so the call at 119 seconds must not start monitoring and the one at 121 must.
    monitor->FStartOnLoad = true;
    monitor->FServiceStartTime = clock.Now();
    clock.AddSeconds(119);
    monitor->ServiceTimerTimer();
    EXPECT_EQ(host.Starts, 1);
    clock.AddSeconds(2);
    monitor->ServiceTimerTimer();
    EXPECT_EQ(host.Starts, 2);
    // Zero means no start is pending any more, so later timer calls have nothing to count from.
    EXPECT_EQ(monitor->FServiceStartTime, 0.0);
}

// Keeps the records in memory for the test to inspect. SetEventLog takes a plain pointer to a
// local object, so each test takes it out again before its first ASSERT, which could return early
// and leave the pointer dangling.
class RecordingEventLog : public EventLog {
public:
    std::vector<EventRecord> Records;
    void Write(const EventRecord& r) override { Records.push_back(r); }
};

TEST_F(JobsTest, FailedServiceLogonIsReportedOnceWithoutThePassword) {
    RecordingEventLog events;
    SetEventLog(&events);
    SetSettings([](TSettings& s) {
        s.Service.Logon = true;
        s.Service.User = "WORKGROUP\\nv-no-such-user";
        s.Service.Pswd = "s3cret-pw";
    });
    host.ServiceMode = true;
    Tick();
    // The second tick must not try the logon again; a single record in the log proves it.
    Tick();
    SetEventLog(nullptr);
    EXPECT_TRUE(monitor->FServiceLogonDone);
    ASSERT_EQ(events.Records.size(), 1u);
    const EventRecord& r = events.Records[0];
    EXPECT_EQ(r.type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(r.eventId, kNorvanEventId);
    const std::string head = "Cannot logon as user \"WORKGROUP\\nv-no-such-user\". ";
    EXPECT_EQ(r.text.substr(0, head.size()), head);
    // Some reason must follow the fixed head; its wording is left open.
    EXPECT_GT(r.text.size(), head.size());
    // Searching for a part of the password also catches a text that quotes it cut short.
    EXPECT_EQ(r.text.find("s3cret"), std::string::npos);
    EXPECT_FALSE(ServiceLogonToken().has_value());
}

// A successful logon: the monitor's own thread goes on as that user, so a file it makes is the user's;
// the threads of the checks that do not run as the user keep the service's account meanwhile.
TEST_F(JobsTest, AfterTheServiceLogonTheMonitorsThreadWritesAsTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a temporary account";
    if (!nvtest::kPamChecksPasswords) GTEST_SKIP() << nvtest::kNoPamHere;
    const nvtest::TempAccount account("nvmon");
    ASSERT_TRUE(account.Made());
    // mkdtemp fills in the name in place, so the template must be a writable array. It creates the
    // directory with mode 0700 for root, and without the chmod that follows the logged-on user
    // could not create a file in it.
    char dirTemplate[] = "/tmp/nv-logon-XXXXXX";
    ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    ::chmod(dir.c_str(), 0777);
    // A destructor does the clean-up because a failed ASSERT returns from the test at once,
    // possibly after the tick has switched this thread to the user. The ids come back first, since
    // the directory belongs to root; the token is cleared because it is kept outside the monitor
    // and would outlive this test.
    struct Back {
        std::string dir;
        ~Back() {
            // This thread is the test's: it takes root's file-system ids back before anything else runs.
            ::setfsuid(0);
            ::setfsgid(0);
            SetServiceLogonToken(std::nullopt);
            std::filesystem::remove_all(dir);
        }
    } back{dir};
    RecordingEventLog events;
    SetEventLog(&events);
    SetSettings([&](TSettings& s) {
        s.Service.Logon = true;
        s.Service.User = account.Name();
        s.Service.Pswd = account.Password();
    });
    host.ServiceMode = true;
    Tick();
    SetEventLog(nullptr);
    ASSERT_EQ(events.Records.size(), 1u);
    EXPECT_EQ(events.Records[0].text, "Logged on as user \"" + account.Name() + "\"");
    ASSERT_TRUE(ServiceLogonToken().has_value());
    // The stream is a temporary, so the file is closed at the end of this statement. Linux gives a
    // new file the file-system ids of the thread that creates it, which is how stat shows whom the
    // thread works as.
    std::ofstream(dir + "/written-after-logon.txt") << "x";
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/written-after-logon.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, account.Uid());
    EXPECT_EQ(st.st_gid, account.Gid());
    // A check without the user runs as the service's account although this thread started it.
    uid_t inScope = 1;
    std::thread([&] {
        // A new Linux thread inherits the ids of the one that starts it, so this one begins as the
        // user. The scope with no user must switch it back to the service's account, root here.
        const TServiceUserScope own(nullptr);
        inScope = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    }).join();
    EXPECT_EQ(inScope, 0u);
}

// A thread keeps the file-system ids a check ran as, and the next check of the same ids does not switch
// again: whatever changed them in between (the logon's own switch, a check as the user) must still be
// seen, in whatever order, nested too.
TEST(ServiceUserScopeTest, EveryCheckWorksAsItsUserWhateverTheThreadRanBefore) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
    const UserToken user{65534, 65534};
    const auto fsIds = [] {
        // -1 changes nothing and answers the ids in force.
        return std::pair<int, int>(::setfsuid(static_cast<uid_t>(-1)), ::setfsgid(static_cast<gid_t>(-1)));
    };
    const std::pair<int, int> root{0, 0}, nobody{65534, 65534};
    // Mismatches are gathered on the worker thread and read after the join, so one run shows each
    // step that went wrong, for example "as the user: 0/0".
    std::vector<std::string> faults;
    const auto expect = [&](const char* step, std::pair<int, int> want) {
        const auto got = fsIds();
        if (got != want)
            faults.push_back(std::string(step) + ": " + std::to_string(got.first) + "/" + std::to_string(got.second));
    };
    // File-system ids belong to a thread, so the switching stays on this one and the test's main
    // thread remains root.
    std::thread([&] {
        // The second round starts on a thread that has already been through the scopes, where a
        // stale memory of the last ids would skip a switch that is needed.
        for (int run = 0; run < 2; ++run) {
            {
                const TServiceUserScope own(nullptr);
                expect("own account", root);
            }
            expect("after own account", root);
            {
                const TServiceUserScope asUser(&user);
                expect("as the user", nobody);
                {
                    // The inner scope has to restore the ids it found, the user's, and not simply
                    // those of the process.
                    const TServiceUserScope own(nullptr);
                    expect("own account inside the user's", root);
                }
                expect("back to the user", nobody);
            }
            expect("after the user", root);
        }
        // The logon's switch of the thread, after scopes of the process's own account.
        ImpersonateServiceUser(user);
        // No scope object undoes this switch. From here on the user's ids are the thread's base,
        // and each scope below must return to them.
        expect("impersonating", nobody);
        {
            const TServiceUserScope own(nullptr);
            expect("own account while impersonating", root);
        }
        expect("impersonating again", nobody);
        {
            // Asks for the ids already in force. Leaving the scope must still not drop the thread
            // back to root.
            const TServiceUserScope asUser(&user);
            expect("as the user while impersonating", nobody);
        }
        expect("still impersonating", nobody);
        ::setfsuid(0);
        ::setfsgid(0);
    }).join();
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(JobsTest, NoLogonConfiguredWritesNothing) {
    RecordingEventLog events;
    SetEventLog(&events);
    host.ServiceMode = true;
    Tick();
    SetEventLog(nullptr);
    // The logon step counts as done even with nothing to log on as, so later ticks need not look
    // at it again.
    EXPECT_TRUE(monitor->FServiceLogonDone);
    EXPECT_TRUE(events.Records.empty());
}

}  // namespace
