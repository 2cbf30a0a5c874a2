// Stop, start and restart service, remote and local reboot against python3-dbusmock's stand-ins for
// systemd's manager and logind on a private bus: the calls the stand-ins received and the system-log
// lines, on success and failure.
#include <sstream>

#include "engine/actions/action_threads.h"
#include "engine/actions/system_routines.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/dbus_mock.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

class SystemActions : public ActionKindsTest {
protected:
    void SetUp() override {
        ActionKindsTest::SetUp();
        // The skip returns from SetUp at once, so the bus stays empty and the test body does not
        // run. TearDown still runs, and resetting an empty optional does nothing.
        if (!DbusMockBus::Available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        bus.emplace(home);
    }
    void TearDown() override {
        // The base class is torn down while the bus still exists; the bus goes only after that.
        ActionKindsTest::TearDown();
        bus.reset();
    }
    // Kind is one of the service action classes. They share the Computer and Service fields, so
    // one helper can drive start, stop and restart.
    template <class Kind>
    void RunService(const std::string& service, const std::string& computer = "") {
        Kind a;
        a.Rec.Computer = computer;
        a.Rec.Service = service;
        a.Execute(nullptr, nullptr);
        // The work is done on a worker thread, so the log lines and the unit's state can be relied
        // on only after this wait.
        WaitForWorkers();
    }
    // Reads the state over the bus and not from our own code: a Python snippet gets the unit's
    // object from the manager and prints its ActiveState. The printed text comes back through
    // LastOutput, and trailing newlines and blanks are cut so that it compares equal to a plain
    // word such as "active".
    std::string UnitState(const std::string& unit) {
        bus->Call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                  "m = dbus.Interface(bus.get_object('org.freedesktop.systemd1', '/org/freedesktop/systemd1'), "
                  "'org.freedesktop.systemd1.Manager')\n"
                  "o = bus.get_object('org.freedesktop.systemd1', m.GetUnit('" + unit + "'))\n"
                  "print(o.Get('org.freedesktop.systemd1.Unit', 'ActiveState', "
                  "dbus_interface='org.freedesktop.DBus.Properties'))");
        std::string out = bus->LastOutput();
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // Must stay declared before the bus, which is built from it: members are destroyed in reverse
    // order, so the home outlives the bus.
    TempHome home;
    std::optional<DbusMockBus> bus;
};

}  // namespace

TEST_F(SystemActions, ServiceKindsThroughTheManager) {
    ASSERT_EQ(bus->StartSystemd(), "");
    // One action with the single log line it must give. A null state means there is no unit whose
    // state could be asked for.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* line;
        const char* state;
    };
    const std::vector<Case> cases = {
        {"start", [&] { RunService<TStartServiceAction>("cron"); }, "Service \"cron\" started", "active"},
        {"stop", [&] { RunService<TStopServiceAction>("cron"); }, "Service \"cron\" stopped", "inactive"},
        // A good restart logs only the restart.
        {"restart", [&] { RunService<TRestartServiceAction>("cron"); }, "Service \"cron\" restarted", "active"},
        {"unknown unit", [&] { RunService<TStartServiceAction>("missing"); },
         "Error: Cannot open service \"missing\". The specified service does not exist as an installed service.",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Lines.clear();
        c.run();
        EXPECT_EQ(log.Lines, (std::vector<std::string>{c.line}));
        if (c.state) {
            // The actions are given "cron", while the manager knows the unit as "cron.service".
            EXPECT_EQ(UnitState("cron.service"), c.state);
        }
    }
    // The jobs the manager was asked for (status queries left out).
    std::istringstream in(bus->SystemdCalls());
    std::string jobs;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("StartUnit", 0) == 0 || line.rfind("StopUnit", 0) == 0) jobs += line + "\n";
    // Start and stop give one job each, and restart gives a stop followed by a start, which makes
    // four. The unknown unit adds none, so it failed before any job was requested.
    EXPECT_EQ(jobs, "StartUnit cron.service replace\nStopUnit cron.service replace\n"
                    "StopUnit cron.service replace\nStartUnit cron.service replace\n");

    // The manager gone: the connection line.
    bus->StopSystemd();
    log.Lines.clear();
    RunService<TStopServiceAction>("cron");
    // An assertion and not an expectation, because the next line reads the first element.
    ASSERT_EQ(log.Lines.size(), 1u);
    // Only the beginning is compared; the text after it is left open and printed if the check
    // fails.
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot connect to the Service Control Manager. ", 0), 0u) << log.Lines[0];
}

// A unit stuck in "deactivating": 60 polls a second apart (the waits counted, not slept), the time-out
// line, and in restart mode the start is still made.
TEST_F(SystemActions, AStopThatNeverEndsGivesTheTimeoutAndRestartStillStarts) {
    ASSERT_EQ(bus->StartSystemd(), "");
    ASSERT_EQ(bus->Call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                        "mock().AddMethod('', 'StopUnit', 'ss', 'o', "
                        "\"objects[self.units[args[0]]].UpdateProperties('org.freedesktop.systemd1.Unit', "
                        "{'ActiveState': 'deactivating'}); ret = '/org/freedesktop/systemd1/job/99'\")"),
              "");
    int waits = 0;
    // The thread is built here and not through an action, because PollWait has to be set before
    // Start takes ownership and runs it.
    auto thread = std::make_unique<TRestServiceThread>("", "cron", "", 2, "", "");
    // Takes the place of the real one-second wait. Returning false lets the polling go on, as the
    // 60 calls show. The counter is changed on the worker thread and read here only after
    // WaitForWorkers.
    thread->PollWait = [&waits](std::chrono::milliseconds time) {
        EXPECT_EQ(time, std::chrono::seconds(1));
        ++waits;
        return false;
    };
    ASSERT_TRUE(TActionThread::Start(std::move(thread)));
    WaitForWorkers();
    // 60 polls of one second each are the 60 seconds named in the time-out line.
    EXPECT_EQ(waits, 60);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot stop service \"cron\". Timeout (60 sec) expired",
                                                   "Service \"cron\" restarted"}));
    // The unit was left in "deactivating", so "active" proves that the start was really requested
    // after the time-out.
    EXPECT_EQ(UnitState("cron.service"), "active");
}

TEST_F(SystemActions, LocalRebootThroughTheLoginManager) {
    ASSERT_EQ(bus->StartLogind(), "");
    struct Case {
        uint8_t method;
        bool force;
        const char* call;  // nullptr: no call
    };
    // Methods 2 and 3 both end in PowerOff, and the forced case sends the same argument as the
    // others. Method 7 stands for the values out of range.
    const Case cases[] = {{1, false, "Reboot 0"}, {2, false, "PowerOff 0"}, {3, true, "PowerOff 0"},
                          {7, false, nullptr}};
    std::string wantCalls;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.method));
        log.Lines.clear();
        TLocalRebootAction a;
        a.Rec.Method = c.method;
        a.Rec.Force = c.force;
        a.Execute(nullptr, nullptr);
        if (c.call) {
            EXPECT_EQ(log.Lines, (std::vector<std::string>{"Rebooting local computer initiated"}));
            wantCalls += std::string(c.call) + "\n";
        } else {
            EXPECT_TRUE(log.Lines.empty());  // methods above 3 do nothing
        }
    }
    std::string calls = bus->LogindCalls();
    // ListInhibitors is asked before each request.
    std::string requests;
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);)
        if (line != "ListInhibitors") requests += line + "\n";
    EXPECT_EQ(requests, wantCalls);

    // A program blocks shut-downs: the request fails with its name, unless forced.
    ASSERT_EQ(bus->Call("org.freedesktop.login1", "/org/freedesktop/login1",
                        "mock().AddMethod('', 'ListInhibitors', '', 'a(ssssuu)', "
                        "\"ret = [('shutdown:sleep', 'backup', 'copying files', 'block', 0, 1)]\")"),
              "");
    log.Lines.clear();
    TLocalRebootAction held;
    held.Rec.Method = 1;
    held.Execute(nullptr, nullptr);
    // The text in quotes is put together from the second and third fields of the inhibitor entry,
    // "backup" and "copying files".
    EXPECT_EQ(log.Lines, (std::vector<std::string>{
                             "Error: Cannot reboot local computer. Operation inhibited by \"backup: copying files\""}));
    // The inhibitor is still in place, so the force flag is the only difference from the request
    // that just failed.
    held.Rec.Force = true;
    log.Lines.clear();
    held.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Rebooting local computer initiated"}));
}

// "Remote reboot" of this computer: the wall message, then a shut-down scheduled the seconds ahead.
TEST_F(SystemActions, RemoteRebootOfThisComputer) {
    ASSERT_EQ(bus->StartLogind(), "");
    // Both methods are added with empty bodies: the calls are recorded and answered, but nothing
    // is scheduled.
    ASSERT_EQ(bus->Call("org.freedesktop.login1", "/org/freedesktop/login1",
                        "mock().AddMethods('', [('SetWallMessage', 'sb', '', ''), "
                        "('ScheduleShutdown', 'st', '', '')])"),
              "");
    // Taken before the action runs, so the time the action computes can only be later than the
    // expected one by the time spent in between.
    const auto before = std::chrono::system_clock::now();
    TRemoteRebootAction a;
    a.Rec.Computer = "localhost";
    a.Rec.Message = "Going down for maintenance";
    a.Rec.Seconds = 90;
    // Method 0 appears as the type "reboot" in the ScheduleShutdown call below. The local action
    // numbers its methods differently: there 1 is the reboot.
    a.Rec.Method = 0;
    a.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Rebooting computer localhost initiated"}));
    std::istringstream in(bus->LogindCalls());
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        if (line != "ListInhibitors") calls.push_back(line);
    // Exactly two calls, in this order: the wall message has to be set before the shut-down is
    // scheduled.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetWallMessage Going down for maintenance 1");
    ASSERT_EQ(calls[1].rfind("ScheduleShutdown reboot ", 0), 0u) << calls[1];
    // "ScheduleShutdown reboot " is 24 characters long (16 + 1 + 6 + 1), so the number starts at
    // index 24. It is the time of the shut-down in microseconds since the epoch.
    const auto when = std::stoull(calls[1].substr(24));
    const auto expected = std::chrono::duration_cast<std::chrono::microseconds>(
                              (before + std::chrono::seconds(90)).time_since_epoch())
                              .count();
    // The tolerance is 5e6 microseconds, or five seconds, for the time between the clock reading
    // above and the one in the action.
    EXPECT_NEAR(static_cast<double>(when), static_cast<double>(expected), 5e6);

    // The login manager not there: the failure line.
    bus.reset();
    // A new bus on which StartLogind is not called, so the request finds no login manager to
    // answer it.
    bus.emplace(home);
    log.Lines.clear();
    a.Rec.Method = 1;
    a.Execute(nullptr, nullptr);
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot reboot computer localhost. ", 0), 0u) << log.Lines[0];
}
