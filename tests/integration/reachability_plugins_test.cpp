// The ping, TCP and UDP tests run through the test-thread frame against real listeners on loopback
// (socat for TCP, a small Python responder for UDP), side by side with monitoring-plugins' check_tcp,
// check_udp and check_icmp on the same server: both must call the same servers good and bad.
#include <gtest/gtest.h>
#include <sched.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "core/model/test_classes.h"
#include "tests/support/private_loopback.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

const std::string kSocat = "/usr/bin/socat";

// A server started on a free loopback port ("tcp" or "udp"); ready once the port is bound.
class LoopbackServer {
public:
    LoopbackServer(const std::string& proto, const std::function<std::vector<std::string>(int port)>& argv)
        : port_(proto == "tcp" ? ClosedTcpPort() : ClosedUdpPort()),
          server_(std::make_unique<ChildServer>(argv(port_))),
          ready_(WaitForLoopbackPort(proto, port_)) {}
    int Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    int port_;
    std::unique_ptr<ChildServer> server_;
    bool ready_;
};

// A socat listener answering each TCP connection through a small shell command line written by the test.
LoopbackServer SocatServer(const std::string& reply) {
    return LoopbackServer("tcp", [&](int port) {
        return std::vector<std::string>{kSocat, "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                                        "SYSTEM:" + reply};
    });
}

// The UDP server of tests/support/udp_responder.py: one process answering every datagram with "pong "
// and its first line, or silent. (socat's forking datagram mode now and then stopped answering for
// seconds on a loaded machine, so both tools timed out on a server that should have answered.)
LoopbackServer UdpResponder(bool silent) {
    return LoopbackServer("udp", [&](int port) {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         std::string(NV_SOURCE_DIR) + "/tests/support/udp_responder.py",
                                         std::to_string(port)};
        if (silent) argv.push_back("silent");
        return argv;
    });
}

template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Title = "probe";
    return t;
}

bool Good(uint8_t status) { return status == 1 || status == 7; }

void RequirePlugins(const std::vector<std::string>& names) {
    if (!HaveProgram(kSocat)) GTEST_SKIP() << "socat is not installed (scripts/deps)";
    for (const auto& n : names)
        if (PluginPath(n).empty()) GTEST_SKIP() << n << " is not installed (monitoring-plugins, scripts/deps)";
}

}  // namespace

TEST(TcpTestVersusCheckTcp, SameVerdictsOnTheSameServer) {
    RequirePlugins({"check_tcp"});
    const LoopbackServer greeter = SocatServer("read l; echo \"220 ready for $l\"");
    const LoopbackServer silent = SocatServer("sleep 5");
    ASSERT_TRUE(greeter.Ready() && silent.Ready());
    const int closed = ClosedTcpPort();

    struct Case {
        const char* what;
        int port;
        bool send, check;
        int mode;          // alert when the reply ... (3: doesn't contain the text)
        const char* text;  // expected text
        uint8_t status;    // ours
        int plugin;        // check_tcp's exit code
    } cases[] = {
        {"connect only", greeter.Port(), false, false, 0, "", 1, 0},
        {"refused", closed, false, false, 0, "", 2, 2},
        {"expected reply", greeter.Port(), true, true, 3, "220 ready for hello", 7, 0},
        {"other reply", greeter.Port(), true, true, 3, "500", 8, 1},
        {"silent server", silent.Port(), true, true, 3, "220", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TTCPTest>();
        t->Rec.Host = "127.0.0.1";
        t->Rec.Port = static_cast<uint16_t>(c.port);
        t->Rec.Timeout = 2000;
        t->Rec.SendData = c.send;
        t->Rec.DataToSend = "hello%0A";
        t->Rec.CheckReply = c.check;
        t->Rec.ReplyCheckMode = static_cast<uint8_t>(c.mode);
        t->Rec.ExpectedReply = c.text;
        const FrameResult ours = RunThroughFrame(*t);
        EXPECT_EQ(ours.Status, c.status) << ours.Reply;
        // A reply came back: its time is the reply, whatever the verdict; no answer leaves it empty.
        if (ours.Status == 2) EXPECT_EQ(ours.Reply, "");
        else EXPECT_EQ(ours.Reply.substr(ours.Reply.size() - 3), " ms");

        std::vector<std::string> argv = {PluginPath("check_tcp"), "-H", "127.0.0.1", "-p", std::to_string(c.port),
                                         "-t", "2"};
        if (c.send) argv.insert(argv.end(), {"-E", "-s", "hello\\n"});
        if (c.check) argv.insert(argv.end(), {"-e", c.text});
        const ProgramResult plugin = RunProgram(argv);
        EXPECT_EQ(plugin.ExitCode, c.plugin) << plugin.Output;
        EXPECT_EQ(Good(ours.Status), plugin.ExitCode == 0) << plugin.Output;
    }
}

TEST(UdpTestVersusCheckUdp, SameVerdictsOnTheSameServer) {
    RequirePlugins({"check_udp"});
    const LoopbackServer echo = UdpResponder(false);
    const LoopbackServer silent = UdpResponder(true);
    ASSERT_TRUE(echo.Ready() && silent.Ready());
    const int closed = ClosedUdpPort();

    struct Case {
        const char* what;
        int port;
        int mode;
        const char* text;
        uint8_t status;
        int plugin;
    } cases[] = {
        {"expected reply", echo.Port(), 3, "pong ping", 7, 0},
        {"other reply", echo.Port(), 3, "nope", 8, 1},
        {"any reply, alive", echo.Port(), 0, "pong", 1, 0},
        {"silent server", silent.Port(), 3, "pong", 8, 2},
        {"closed port", closed, 3, "pong", 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TUDPTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = c.port;
        t->Rec.Timeout = 1;
        t->Rec.Retries = 2;
        t->Rec.DataToSend = "ping%0A";
        t->Rec.AlertMode = static_cast<uint8_t>(c.mode);
        t->Rec.CheckData = c.text;
        const FrameResult ours = RunThroughFrame(*t);
        EXPECT_EQ(ours.Status, c.status) << ours.Reply;

        const ProgramResult plugin = RunProgram({PluginPath("check_udp"), "-H", "127.0.0.1", "-p",
                                                 std::to_string(c.port), "-t", "5", "-E", "-s", "ping\\n", "-e", c.text});
        EXPECT_EQ(plugin.ExitCode, c.plugin) << plugin.Output;
        EXPECT_EQ(Good(ours.Status), plugin.ExitCode == 0) << plugin.Output;
    }
}

namespace {

FrameResult Ping(int retries, int displayMode, int maxLost) {
    auto t = NewTest<TPingTest>();
    t->Rec.Host = "127.0.0.1";
    t->Rec.Timeout = 300;
    t->Rec.Retries = static_cast<uint16_t>(retries);
    t->Rec.MaxLostRatio = maxLost;
    t->Rec.DisplayMode = static_cast<uint8_t>(displayMode);
    t->Rec.PacketSize = 32;
    return RunThroughFrame(*t);
}

}  // namespace

TEST(PingTestVersusCheckIcmp, AnsweringAndSilentLoopback) {
    if (PluginPath("check_icmp").empty()) GTEST_SKIP() << "check_icmp is not installed (scripts/deps)";
    const auto checkIcmp = [] {
        return RunProgram({PluginPath("check_icmp"), "-H", "127.0.0.1", "-n", "3", "-t", "3", "-w", "200,40%", "-c",
                           "500,80%"});
    };
    const FrameResult alive = Ping(3, 2, 50);
    EXPECT_EQ(alive.Status, 1);
    EXPECT_EQ(alive.Reply, "0 %");
    const ProgramResult answered = checkIcmp();
    EXPECT_EQ(answered.ExitCode, 0) << answered.Output;

    nvtest::PrivateLoopback silent(true);
    if (!silent.Ok()) GTEST_SKIP() << "cannot create a network namespace here";
    const FrameResult none = Ping(2, 2, 50);
    EXPECT_EQ(none.Status, 2);
    EXPECT_EQ(none.Reply, "100 %");
    const ProgramResult unanswered = checkIcmp();
    EXPECT_EQ(unanswered.ExitCode, 2) << unanswered.Output;
}
