// The service windows' status query and start/stop on the fake manager: the error numbers, the texts of
// each refusal, and the at most 60 one-second polls of a wait.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/probes/service_query.h"
#include "platform/fake_service_control.h"

using namespace nv;

namespace {

// Forwards each call to a fake that it does not own. The factory has to hand out a new object that
// its caller destroys, whereas the tests need services, refusals and recorded calls to outlast it;
// the reference keeps them in the fixture's fake, which must live longer than this wrapper.
class SharedFake : public ServiceControl {
public:
    explicit SharedFake(FakeServiceControl& fake) : fake_(fake) {}
    void Start(const std::string& s) override { fake_.Start(s); }
    void Stop(const std::string& s) override { fake_.Stop(s); }
    ServiceStatus Query(const std::string& s) override { return fake_.Query(s); }
    void Enable(const std::string& s) override { fake_.Enable(s); }
    void Disable(const std::string& s) override { fake_.Disable(s); }

private:
    FakeServiceControl& fake_;
};

// Holds the one fake manager and the sleep counter. GoogleTest builds a new fixture for each test,
// so services, calls and sleeps start out empty.
struct ServiceStartStop : ::testing::Test {
    FakeServiceControl fake;
    int sleeps = 0;
    // Returns at once and only counts, so the 60-second timeout is tested without waiting. It also
    // checks that each requested pause is one second.
    SleepFunction sleep = [this](int ms) {
        EXPECT_EQ(ms, 1000);
        ++sleeps;
    };
    void SetUp() override {
        // The factory is global and ignores its argument. Each call makes a new wrapper around the
        // same fake, so state carries over from one query to the next.
        SetServiceControlFactory([this](const std::string&) { return std::make_unique<SharedFake>(fake); });
    }
    // The installed lambda holds this fixture's address, so it must be removed before the fixture
    // is destroyed.
    void TearDown() override { SetServiceControlFactory({}); }
};

TEST_F(ServiceStartStop, StatusOfInstalledMissingAndUnreachable) {
    ServiceStatus status;
    EXPECT_EQ(GetServiceStatus("", "NVVelmora", status), kServiceErrorNotFound);
    EXPECT_FALSE(status.exists);
    // Asking did not install it.
    EXPECT_EQ(GetServiceStatus("", "NVVelmora", status), kServiceErrorNotFound);

    // The fake stores full unit names, while the tests ask for the name without ".service"; the
    // suffix is added on the way.
    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 0};
    EXPECT_EQ(GetServiceStatus("", "NVVelmora", status), 0);
    EXPECT_EQ(status.state, SERVICE_RUNNING);

    // The service is still listed as running, yet the unreachable manager decides the result.
    fake.managerDown = true;
    EXPECT_EQ(GetServiceStatus("", "NVVelmora", status), kServiceErrorNoManager);
    EXPECT_NE(ServiceLastErrorText().find("systemd"), std::string::npos);
}

TEST_F(ServiceStartStop, StopWaitsUntilStoppedAtMostSixtyPolls) {
    // The last number is how many polls after a stop still report "stopping" before the service
    // counts as stopped.
    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 3};
    std::string error;
    EXPECT_TRUE(StartStopService("", "NVVelmora", error, true, ssmStop, sleep));
    EXPECT_EQ(error, "");
    EXPECT_EQ(sleeps, 4);  // sleep first, then poll: stopping three times, then stopped

    // 1000 polls of "stopping" outlast the limit, so the wait gives up after its 60th sleep and
    // reports the timeout.
    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 1000};
    sleeps = 0;
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmStop, sleep));
    EXPECT_EQ(error, "Cannot stop service \"NVVelmora\". Timeout (60 sec) expired");
    EXPECT_EQ(sleeps, 60);

    // Without waiting, an accepted stop is enough.
    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 1000};
    sleeps = 0;
    // The service would still be stopping for 1000 polls, but with the wait flag false there is no
    // sleep and no timeout.
    EXPECT_TRUE(StartStopService("", "NVVelmora", error, false, ssmStop, sleep));
    EXPECT_EQ(sleeps, 0);
}

TEST_F(ServiceStartStop, RefusalsAndTheirTexts) {
    std::string error;
    // An unknown service is refused with an "open" error, so the text does not mention the start
    // that was asked for.
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmStart, sleep));
    EXPECT_EQ(error,
              "Cannot open service \"NVVelmora\". The specified service does not exist as an installed service.");

    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 0};
    fake.refusal = "Access denied";
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmStop, sleep));
    EXPECT_EQ(error, "Cannot stop service \"NVVelmora\". Access denied");
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmStart, sleep));
    EXPECT_EQ(error, "Cannot start service \"NVVelmora\". Access denied");
    // A restart drops the stop's error and reports the start's.
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmRestart, sleep));
    EXPECT_EQ(error, "Cannot start service \"NVVelmora\". Access denied");

    fake.managerDown = true;
    EXPECT_FALSE(StartStopService("", "NVVelmora", error, true, ssmStop, sleep));
    // rfind with position 0 tests for a prefix. The rest of the text, the manager's own reason, is
    // left open.
    EXPECT_EQ(error.rfind("Cannot connect to the Service Control Manager. ", 0), 0u) << error;
}

TEST_F(ServiceStartStop, StartAndRestartReachRunning) {
    fake.services["NVVelmora.service"] = {true, SERVICE_STOPPED, 0};
    std::string error;
    EXPECT_TRUE(StartStopService("", "NVVelmora", error, true, ssmStart, sleep));
    EXPECT_EQ(fake.services["NVVelmora.service"].state, SERVICE_RUNNING);
    // The sleep comes before the first poll, so even a service that starts at once costs one.
    EXPECT_EQ(sleeps, 1);

    // Drops the calls of the start above, so that the list below holds the restart alone.
    fake.calls.clear();
    EXPECT_TRUE(StartStopService("", "NVVelmora", error, true, ssmRestart, sleep));
    EXPECT_EQ(error, "");
    // The order matters: after the first query the stop is sent, a poll must see the service
    // stopped before the start goes out, and a last poll sees it running.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Query NVVelmora.service", "Stop NVVelmora.service",
                                                    "Query NVVelmora.service", "Start NVVelmora.service",
                                                    "Query NVVelmora.service"}));
}

}  // namespace
