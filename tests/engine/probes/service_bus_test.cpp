// Services through sd-bus against python3-dbusmock's stand-in service manager on a private bus (systemd
// is often not PID 1 on test machines), and through systemd itself when it runs the machine.
#include <gtest/gtest.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "core/model/test_classes.h"
#include "engine/probes/service_query.h"
#include "platform/systemd_service_control.h"
#include "tests/support/child_process.h"
#include "tests/support/dbus_mock.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Gives each test its own bus with a mock service manager on it, or skips the test where the tools
// are absent. The services cron and idle exist on the mock, and missing does not.
class MockManagerBus : public ::testing::Test {
protected:
    // Both the skip and a failed assertion return from here, and the test body is then not run, so
    // a body can count on a started manager.
    void SetUp() override {
        if (!DbusMockBus::Available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        bus.emplace(home);
        const std::string error = bus->StartSystemd();
        ASSERT_EQ(error, "");
    }
    // Also runs after a skip, when bus is still empty and the reset does nothing.
    void TearDown() override { bus.reset(); }

    // Runs a service test through the test frame rather than calling the probe directly, so the
    // status and reply are those the frame reports.
    FrameResult RunServiceTest(const std::string& service) {
        TServiceTest t;
        t.TestId = 1;
        t.AgentId = -1;
        t.Rec.Service = service;
        return RunThroughFrame(t);
    }

    // Declared before bus, which is given it, so that it is destroyed after bus.
    TempHome home;
    std::optional<DbusMockBus> bus;
};

}  // namespace

TEST_F(MockManagerBus, InterrogateAndTheServiceTest) {
    SystemdServiceControl control;
    control.Start("cron");
    bool opened = false;
    // The return value tells the state of the service, while opened tells whether the manager
    // could be asked. A stopped or missing service therefore gives an error with opened still
    // true.
    EXPECT_EQ(InterrogateService("", "cron", opened), 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(InterrogateService("", "idle", opened), kServiceErrorNotActive);
    EXPECT_TRUE(opened);
    EXPECT_EQ(InterrogateService("", "missing", opened), kServiceErrorNotFound);
    EXPECT_TRUE(opened);

    auto r = RunServiceTest("cron");
    EXPECT_EQ(r.Status, 7);
    EXPECT_NE(r.Reply.find(" ms"), std::string::npos);
    // A stopped and a missing service both end in status 8, unlike the two distinct error codes
    // above.
    EXPECT_EQ(RunServiceTest("idle").Status, 8);
    EXPECT_EQ(RunServiceTest("missing").Status, 8);

    std::vector<std::string> lines;
    ASSERT_EQ(EnumServices("", &lines, 15), 0) << ServiceLastErrorText();
    // The fields are unit, type, state and description, parted by tabs. idle has no description,
    // so its line ends in a tab.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "cron.service\tWIN32 OWN_PROCESS\tRUNNING\tRegular background program processing daemon",
                         "idle.service\tWIN32 OWN_PROCESS\tSTOPPED\t"}));

    // The manager leaves the bus: the service test cannot tell, so it is unknown.
    bus->StopSystemd();
    // opened turns false here, which is what separates an unreachable manager from a service that
    // is known not to run, and leads to status 3 instead of 8.
    EXPECT_NE(InterrogateService("", "cron", opened), 0);
    EXPECT_FALSE(opened) << ServiceLastErrorText();
    r = RunServiceTest("cron");
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

TEST(SystemdManager, ATransientUnitIsSeenRunningThenStopped) {
    // sd_booted gives 0 when systemd did not boot the machine and a negative number on failure;
    // both skip the test.
    if (sd_booted() <= 0) GTEST_SKIP() << "systemd is not PID 1 here";
    if (::geteuid() != 0) GTEST_SKIP() << "starting a system unit needs root";
    // The process id keeps test runs going on at the same time from using the same unit name.
    const std::string unit = "nvtest-" + std::to_string(::getpid()) + ".service";
    // The unit ends by itself after 30 seconds, so a test that dies halfway leaves nothing running
    // for long.
    ASSERT_EQ(RunProgram({"/usr/bin/systemd-run", "--unit=" + unit, "/bin/sleep", "30"}).ExitCode, 0);
    bool opened = false;
    EXPECT_EQ(InterrogateService("", unit, opened), 0);
    RunProgram({"/usr/bin/systemctl", "stop", unit});
    // systemctl waits for the stop to finish, so no polling is needed. A transient unit may be
    // unloaded once stopped, so either "not active" or "not found" is accepted, as long as the
    // manager answered.
    EXPECT_NE(InterrogateService("", unit, opened), 0);
    EXPECT_TRUE(opened);
}
