// The reachability tests' own rules on loopback, through the test-thread frame: how many echo requests
// a ping sends, retries of a silent UDP server, and the reply checks of TCP against a server whose
// answer tells success from failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "core/model/test_classes.h"
#include "tests/support/private_loopback.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = -1;
    return t;
}

int CountEchoRequests(int watcher) {
    int n = 0;
    char buf[2048];
    for (pollfd p{watcher, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        const ssize_t got = recv(watcher, buf, sizeof buf, 0);
        if (got >= 28 && static_cast<uint8_t>(buf[(buf[0] & 15) * 4]) == ICMP_ECHO) ++n;
    }
    return n;
}

}  // namespace

TEST(PingTestLocal, EchoesSentAndVerdicts) {
    nvtest::PrivateLoopback net;
    if (!net.Ok()) GTEST_SKIP() << "cannot create a network namespace here";
    const int watcher = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    ASSERT_GE(watcher, 0);
    struct Case {
        const char* what;
        int retries, displayMode, maxLost;
        bool reverse;
        int requests;
        uint8_t status;
        std::string replyEnd;
    } cases[] = {
        {"time shown, any loss accepted: stops at the first answer", 4, 1, 100, false, 1, 1, " ms"},
        {"time shown, half may be lost: all four", 4, 1, 50, false, 4, 1, " ms"},
        {"received share", 3, 4, 50, false, 3, 1, "100 %"},
        {"no count: the settings' four", 0, 2, 50, false, 4, 1, "0 %"},
        {"reversed: alive becomes bad, reply kept", 2, 2, 50, true, 2, 8, "0 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TPingTest>();
        t->Rec.Host = "127.0.0.1";
        t->Rec.Timeout = 1000;
        t->Rec.Retries = static_cast<uint16_t>(c.retries);
        t->Rec.DisplayMode = static_cast<uint8_t>(c.displayMode);
        t->Rec.MaxLostRatio = c.maxLost;
        t->Rec.PacketSize = 56;
        t->ReverseAlert = c.reverse;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        ASSERT_GE(r.Reply.size(), c.replyEnd.size()) << r.Reply;
        EXPECT_EQ(r.Reply.substr(r.Reply.size() - c.replyEnd.size()), c.replyEnd);
        EXPECT_EQ(CountEchoRequests(watcher), c.requests);
    }
    close(watcher);
    auto unknown = NewTest<TPingTest>();
    unknown->Rec.Host = std::string(70, 'x') + ".invalid";
    const FrameResult r = RunThroughFrame(*unknown);
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Reply, "");
}

TEST(UdpTestLocal, SilentServerIsAskedOncePerRetry) {
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    struct Case {
        int retries, mode;
        uint8_t status;
        size_t requests;
    } cases[] = {
        {3, 1, 7, 3},  // alert on any reply: none in any retry is fine
        {2, 0, 2, 2},  // no check: no answer
        {2, 2, 7, 2},  // alert when it contains: nothing came, so it does not
        {0, 1, 7, 1},  // no retries still asks once
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        auto t = NewTest<TUDPTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = silent.Port();
        t->Rec.Timeout = 1;
        t->Rec.Retries = c.retries;
        t->Rec.DataToSend = "ask%0A";
        t->Rec.AlertMode = static_cast<uint8_t>(c.mode);
        t->Rec.CheckData = "x";
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.retries << "/" << c.mode;
        EXPECT_EQ(r.Reply, "");
        const auto got = silent.Requests();
        EXPECT_EQ(got.size() - seen, c.requests);
        seen = got.size();
        EXPECT_EQ(got.back(), "ask\n");
    }
}

// A server that answers "ERR" on a request it dislikes and "OK" otherwise, or nothing at all; the test
// alerts when the reply contains "ERR".
TEST(TcpTestLocal, ContainsCheckTellsErrorsFromSilence) {
    FakeTcpServer server([](int fd) {
        const std::string line = ReadLine(fd);
        if (line == "quiet") {
            ReadLine(fd, 3000);  // silent until the client gives up and closes
            return;
        }
        SendAll(fd, line == "bad" ? "ERR broken\r\n" : "OK fine\r\n");
    });
    struct Case {
        const char* request;
        uint8_t status;
    } cases[] = {{"good%0D%0A", 7}, {"bad%0D%0A", 8}, {"quiet%0D%0A", 2}};
    for (const auto& c : cases) {
        auto t = NewTest<TTCPTest>();
        t->Rec.Host = "127.0.0.1";
        t->Rec.Port = static_cast<uint16_t>(server.Port());
        t->Rec.Timeout = 1000;
        t->Rec.SendData = true;
        t->Rec.DataToSend = c.request;
        t->Rec.CheckReply = true;
        t->Rec.ReplyCheckMode = 2;
        t->Rec.ExpectedReply = "ERR";
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.request;
    }
    auto unknown = NewTest<TTCPTest>();
    unknown->Rec.Host = std::string(70, 'x') + ".invalid";
    unknown->Rec.Port = 80;
    EXPECT_EQ(RunThroughFrame(*unknown).Status, 4);
}
