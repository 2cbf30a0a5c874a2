// Traces through three network namespaces joined by veth pairs, the middle one forwarding: the trace test
// finds the same hops as `traceroute -I -n` from the same namespace, and a target that ignores echo
// requests shows as a silent hop: its retries on the wire and one error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <sstream>

#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/net/icmp.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/trace_namespaces.h"

using namespace nv;
using namespace nvtest;

namespace {

class TraceNamespaces : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
        if (!HaveProgram(kIp) || !HaveProgram(kTraceroute))
            GTEST_SKIP() << "iproute2 and traceroute are needed (scripts/deps)";
        net_ = std::make_unique<ThreeHops>();
        if (!net_->Ok()) GTEST_SKIP() << "cannot build the namespaces here: " << net_->Error();
    }
    std::unique_ptr<ThreeHops> net_;
};

std::unique_ptr<TTraceTest> TraceTest(int displayMode, int checkMode, int checkValue) {
    auto t = std::make_unique<TTraceTest>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Rec.Host = "10.201.2.2";
    t->Rec.Timeout = 300;
    t->Rec.Retries = 3;
    t->Rec.PacketSize = 32;
    t->Rec.DisplayMode = displayMode;
    t->Rec.CheckMode = checkMode;
    t->Rec.CheckValue = checkValue;
    return t;
}

}  // namespace

TEST_F(TraceNamespaces, SameHopsAsTraceroute) {
    const std::vector<std::string> reference = TracerouteHops(net_->Name(0), 5);
    ASSERT_EQ(reference, (std::vector<std::string>{"10.201.1.2", "10.201.2.2"}));

    InNamespace inA(net_->Name(0));
    ASSERT_TRUE(inA.Entered());
    auto t = TraceTest(5, 2, 1);  // the route; alert on more than one hop
    const FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, reference[0] + "\r\n" + reference[1]);
    // Written back for the next run and the macros.
    EXPECT_EQ(t->RunTime.RouteBrief, r.Reply);
    EXPECT_EQ(t->RunTime.RouteFull.rfind("Hop: 1  IP: 10.201.1.2  Time: ", 0), 0u) << t->RunTime.RouteFull;

    // The same route again is no change; a route that differs from the last one is.
    struct Case {
        std::string lastRoute;
        uint8_t status;
    } cases[] = {{"", 7}, {r.Reply, 7}, {"10.201.1.2\r\n10.201.9.9", 8}};
    for (const auto& c : cases) {
        auto again = TraceTest(3, 0, 0);
        again->RunTime.RouteBrief = c.lastRoute;
        const FrameResult hops = RunThroughFrame(*again);
        EXPECT_EQ(hops.Status, c.status) << c.lastRoute;
        EXPECT_EQ(hops.Reply, "2");
    }
}

TEST_F(TraceNamespaces, SilentHopGivesItsRetriesAndOneError) {
    ASSERT_TRUE(net_->SilenceTarget());
    const std::vector<std::string> reference = TracerouteHops(net_->Name(0), 2);
    ASSERT_EQ(reference, (std::vector<std::string>{"10.201.1.2", "*"}));

    // A raw socket made in the target's namespace sees the echo requests that reach it.
    int watcher = -1;
    {
        InNamespace inC(net_->Name(2));
        ASSERT_TRUE(inC.Entered());
        watcher = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    ASSERT_GE(watcher, 0);
    InNamespace inA(net_->Name(0));
    ASSERT_TRUE(inA.Entered());

    TTraceRoute route;
    route.Hostname = "10.201.2.2";
    route.Timeout = 300;
    route.TimeToLive = 2;
    route.Retries = 3;
    std::vector<std::string> errors;
    route.OnError = [&](TTraceRoute& r, int code, const std::string& msg) {
        errors.push_back(std::to_string(r.CurrentHop()) + " " + std::to_string(code) + " " + msg);
    };
    route.Run();
    EXPECT_EQ(route.Hops(), (std::vector<std::string>{"10.201.1.2"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"2 11010 Request timed out"}));
    int requests = 0;
    char buf[2048];
    for (pollfd p{watcher, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        const ssize_t n = recv(watcher, buf, sizeof buf, 0);
        if (n >= 28 && static_cast<uint8_t>(buf[(buf[0] & 15) * 4]) == ICMP_ECHO) ++requests;
    }
    close(watcher);
    EXPECT_EQ(requests, 3);  // hop 2's three attempts; hop 1 ended at the router

    // The trace test past the hop limit of the settings: stopped, no verdict, the partial route kept.
    TSettings s = *Settings();
    const TSettings saved = s;
    s.PingTrace.Hops = 2;
    PublishSettings(s);
    auto t = TraceTest(3, 2, 5);
    const FrameResult r = RunThroughFrame(*t);
    PublishSettings(saved);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");
    EXPECT_EQ(t->RunTime.RouteBrief, "10.201.1.2\r\nError\r\nError");
    EXPECT_EQ(t->RunTime.RouteFull.substr(t->RunTime.RouteFull.find("\r\n") + 2),
              "Hop: 2  Error: Request timed out\r\nHop: 3  Error: Request timed out");
}
