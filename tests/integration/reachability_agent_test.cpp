// The ping, TCP, UDP and trace tests run on a remote agent through the test-thread frame, against the
// stand-in agent (a fake: the real agent is another program): the request it received, the status and
// reply made of its answer, and the ways an answer goes wrong.
#include <gtest/gtest.h>

#include <memory>

#include "core/model/test_classes.h"
#include "engine/agent/agent_request.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

// NewTest puts this id on each test and Agents uses it as the key of the agent's record, so the
// two must stay equal for the frame to find where to send the request.
constexpr int32_t kAgentId = 7;

// Makes a test bound to the agent; the caller fills in Rec before running it.
template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = kAgentId;
    t->Title = "remote";
    return t;
}

// A map holding one record, which points at the fake agent's loopback port. TransportEdges
// shortens timeoutMs to make the exchange itself give up; the default leaves room for a loaded
// machine.
std::map<int32_t, TAgentRecord> Agents(const FakeAgent& agent, const std::string& password, int timeoutMs = 3000) {
    return {{kAgentId, TAgentRecord{"127.0.0.1", agent.Port(), timeoutMs, password}}};
}

// These settings are what the first test expects on the wire: time-out 700, size 48, count 3.
// MaxLostRatio of 50 is also the limit that the "half lost" answer below is judged by.
std::unique_ptr<TPingTest> PingTest() {
    auto t = NewTest<TPingTest>();
    t->Rec.Host = "127.0.0.1";
    t->Rec.Timeout = 700;
    t->Rec.Retries = 3;
    t->Rec.MaxLostRatio = 50;
    t->Rec.DisplayMode = 1;
    t->Rec.PacketSize = 48;
    return t;
}

}  // namespace

// Here the fake agent really carries out the checks, so one run proves both what was sent and how
// a genuine answer is judged.
TEST(AgentReachabilityTests, RequestsAsReceivedAndRepliesAsJudged) {
    for (const std::string password : {"", "agent pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        FakeAgent agent(password);
        FakeTcpServer banner([](int fd) {
            ReadLine(fd);
            SendAll(fd, "220 ready\r\n");
        });
        FakeUdpServer echo([](const std::string& r) { return "re:" + r; });

        auto ping = PingTest();
        auto tcp = NewTest<TTCPTest>();
        tcp->Rec.Host = "127.0.0.1";
        tcp->Rec.Port = static_cast<uint16_t>(banner.Port());
        tcp->Rec.Timeout = 0;  // the default of two minutes goes to the agent
        tcp->Rec.SendData = true;
        // The escapes must travel undecoded: the expected parameter below is the same text, not
        // the two control characters.
        tcp->Rec.DataToSend = "HELO x%0D%0A";
        tcp->Rec.CheckReply = true;
        tcp->Rec.ReplyCheckMode = 3;  // alert when the reply lacks the text
        tcp->Rec.ExpectedReply = "220";
        auto udp = NewTest<TUDPTest>();
        udp->Rec.Server = "127.0.0.1";
        udp->Rec.Port = echo.Port();
        // Seconds here, while ping and TCP hold milliseconds; the request must therefore carry
        // "2000".
        udp->Rec.Timeout = 2;
        udp->Rec.Retries = 2;
        udp->Rec.DataToSend = "q%0A";
        udp->Rec.AlertMode = 4;  // alert when equal
        // The server gets "q" with a line feed and answers "re:q" with that line feed. This
        // escaped text must count as equal to it, which raises the alert and gives status 8.
        udp->Rec.CheckData = "re:q%0A";

        struct Case {
            // Borrowed from ping, tcp and udp above, which must outlive the table.
            TCustomTest* test;
            std::string command;
            // Compared as a whole, so the order and number of parameters matter as much as their
            // values.
            std::vector<std::string> params;
            uint8_t status;
        } cases[] = {
            {ping.get(), "TEST-Ping", {"1", "127.0.0.1", "700", "48", "3"}, 1},
            {tcp.get(), "TEST-TCP", {"127.0.0.1", std::to_string(banner.Port()), "120000", "HELO x%0D%0A", "8192"}, 7},
            {udp.get(), "TEST-UDP", {"127.0.0.1", std::to_string(echo.Port()), "2000", "2", "q%0A", "8192"}, 8},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            const FrameResult r = RunThroughFrame(*c.test, Agents(agent, password));
            EXPECT_EQ(r.Status, c.status) << r.Reply;
            EXPECT_EQ(r.Reply.substr(r.Reply.size() - 3), " ms") << r.Reply;
            // The agent's list grows with each run, so the last entry belongs to the case just
            // run.
            const auto got = agent.Requests();
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got.back().PasswordAccepted);
            // No digest goes out when the password is empty; otherwise it has to be 16 bytes long.
            EXPECT_EQ(got.back().Digest.size(), password.empty() ? 0u : 16u);
            EXPECT_EQ(got.back().Command, c.command);
            EXPECT_EQ(got.back().Params, c.params);
            EXPECT_EQ(got.back().Text.back(), '\r');
        }
        // The parameter held "q%0A", yet the server received a real line feed: decoding happens on
        // the agent's side, not before the request is sent.
        EXPECT_EQ(echo.Requests().back(), "q\n");
    }
}

// Answers of the agent, chosen byte for byte, and what the ping, TCP and UDP tests make of them.
TEST(AgentReachabilityTests, RepliesAndCodesBecomeStatuses) {
    // One agent serves the whole table; both sides share the password, so a failure can come only
    // from the scripted answer. Even "Wrong Password" below is scripted, not a real refusal.
    FakeAgent agent("pw");
    const auto agents = Agents(agent, "pw");
    struct Case {
        const char* what;
        int method;  // 0 ping, 1 TCP, 33 UDP
        int mode;    // display mode (ping), check mode (TCP), alert mode (UDP)
        // After the code line, a ping answer gives sent, received, two more numbers and the time;
        // TCP and UDP give the time and the data. A 301 answer gives a text and an error number
        // instead. For example 4 sent and 2 received is "50 %" lost, and since a loss equal to
        // MaxLostRatio already fails, the status is 8.
        std::string answer;
        uint8_t status;
        // Compared exactly, because the answer fixes the time too. Agent errors show as "OXA: "
        // with the code line and the trimmed text joined by " - ".
        std::string reply;
    } cases[] = {
        {"ping: all back", 0, 1, "200 Ok\n4\n4\n0\n0\n12\n", 1, "12 ms"},
        {"ping: half lost", 0, 2, "200 Ok\n4\n2\n0\n0\n12\n", 8, "50 %"},
        {"ping: none back", 0, 1, "200 Ok\n4\n0\n0\n0\n0\n", 2, ""},
        {"ping: nothing sent", 0, 2, "200 Ok\n0\n0\n0\n0\n0\n", 2, "100 %"},
        {"ping: unknown host", 0, 1, "301 Test Error\nUnknown host\n-2\n", 4, ""},
        {"ping: not a number", 0, 1, "200 Ok\n4\nfour\n0\n0\n1\n", 3, "'four' is not a valid integer value"},
        {"ping: wrong parameter", 0, 1, "501 Wrong Parameter\n bad size \n", 3, "OXA: 501 Wrong Parameter - bad size"},
        {"ping: no second line", 0, 1, "602\n", 3, "OXA: Wrong Password"},
        {"tcp: no check", 1, -1, "200 Ok\n15\n\n", 1, "15 ms"},
        {"tcp: no reply expected, data came", 1, 0, "200 Ok\n15\nx\n", 7, "15 ms"},
        {"tcp: no reply expected, none came", 1, 0, "200 Ok\n15\n\n", 8, "15 ms"},
        {"tcp: any reply alerts", 1, 1, "200 Ok\n15\nx\n", 8, "15 ms"},
        {"tcp: contains", 1, 2, "200 Ok\n15\n500 error%0D%0A\n", 8, "15 ms"},
        {"tcp: time-out", 1, 2, "301 Test Error\nTimeout\n0\n", 2, ""},
        {"tcp: refused", 1, 2, "301 Test Error\nConnection error\n-6\n", 2, ""},
        {"tcp: unknown host", 1, 2, "301 Test Error\nno host\n-2\n", 4, ""},
        {"tcp: socket error", 1, 2, "301 Test Error\nno socket\n-3\n", 3, "OXA: 301 Test Error - no socket"},
        {"tcp: bad ms", 1, 2, "200 Ok\n1.5\nx\n", 3, "'1.5' is not a valid integer value"},
        {"udp: alive", 33, 0, "200 Ok\n9\npong\n", 1, "9 ms"},
        {"udp: equal alerts", 33, 4, "200 Ok\n9\npong\n", 8, "9 ms"},
        {"udp: any reply, none came", 33, 1, "301 Test Error\nTimeout\n0\n", 7, ""},
        {"udp: silence, no check", 33, 0, "301 Test Error\nTimeout\n0\n", 2, ""},
        {"udp: contains, unknown host", 33, 2, "301 Test Error\nx\n-2\n", 7, ""},
        {"udp: read error keeps the agent's text", 33, 1, "301 Test Error\nrefused\n-5\n", 3,
         "OXA: 301 Test Error - refused"},
        {"udp: read error, text check", 33, 3, "301 Test Error\nrefused\n-5\n", 8, "OXA: 301 Test Error - refused"},
        {"udp: other code skips the check", 33, 3, "301 Test Error\nodd\n-6\n", 3, "OXA: 301 Test Error - odd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so no setting of an earlier answer carries over.
        FakeAgentBehaviour b;
        b.ReplyText = c.answer;
        agent.SetBehaviour(b);
        std::unique_ptr<TCustomTest> t;
        if (c.method == 0) {
            auto p = PingTest();
            p->Rec.DisplayMode = static_cast<uint8_t>(c.mode);
            t = std::move(p);
        } else if (c.method == 1) {
            auto p = NewTest<TTCPTest>();
            p->Rec.Host = "127.0.0.1";
            p->Rec.Port = 9;
            // Mode -1 means no reply check. The next line raises it to 0, so the cast to an
            // unsigned byte does not turn it into 255.
            p->Rec.CheckReply = c.mode >= 0;
            p->Rec.ReplyCheckMode = static_cast<uint8_t>(std::max(c.mode, 0));
            // Found in "500 error%0D%0A", which makes the "contains" case alert.
            p->Rec.ExpectedReply = "error";
            t = std::move(p);
        } else {
            auto p = NewTest<TUDPTest>();
            p->Rec.Server = "127.0.0.1";
            p->Rec.Port = 9;
            p->Rec.Timeout = 1;
            p->Rec.Retries = 1;
            p->Rec.AlertMode = static_cast<uint8_t>(c.mode);
            // Equal to the "pong" answer, so mode 4 alerts on it, while mode 0 ignores it and
            // reports alive.
            p->Rec.CheckData = "pong";
            t = std::move(p);
        }
        const FrameResult r = RunThroughFrame(*t, agents);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Reply, c.reply);
    }
}

// The exchange itself failing: a reply in segments still counts, a reply cut short or too late and
// a refused connection end as 3 "Unknown" with the exchange's error.
TEST(AgentReachabilityTests, TransportEdges) {
    FakeAgent agent("");
    struct Case {
        const char* what;
        FakeAgentBehaviour behaviour;
        int timeoutMs;
        uint8_t status;
        std::string reply;
    } cases[3];
    cases[0] = {"segments", {}, 3000, 1, "1 ms"};
    cases[0].behaviour.SplitAt = {1, 3, 6, 11};
    cases[1] = {"cut short, then silent", {}, 400, 3, std::string("OXA: ") + kAgentRequestTimedOut};
    cases[1].behaviour.CutAfter = 9;
    // The connection stays open after the cut, so the client cannot learn of the end from a close
    // and has to run into its 400 ms limit.
    cases[1].behaviour.HoldAfterCut = true;
    cases[2] = {"late", {}, 400, 3, "OXA: " + SyncSockErrorClassText(kSockReadFailed)};
    // Well past the 400 ms limit with nothing received at all; this ends in the read error, unlike
    // the partial reply above.
    cases[2].behaviour.DelayMs = 1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        agent.SetBehaviour(c.behaviour);
        auto t = PingTest();
        // The map is rebuilt for each case because the time-out is part of the agent's record.
        const FrameResult r = RunThroughFrame(*t, Agents(agent, "", c.timeoutMs));
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Reply, c.reply);
    }
    auto t = PingTest();
    // Nothing listens on this port, so the connection fails before any request can be written.
    const FrameResult refused = RunThroughFrame(*t, {{kAgentId, TAgentRecord{"127.0.0.1", ClosedTcpPort(), 1000, ""}}});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Reply, "OXA: " + SyncSockErrorClassText(kSockConnectFailed));

    // A trace has no agent form.
    auto trace = NewTest<TTraceTest>();
    trace->Rec.Host = "127.0.0.1";
    // Earlier cases have already left requests in the list; only an unchanged count shows that the
    // trace sent none.
    const size_t before = agent.Requests().size();
    const FrameResult traced = RunThroughFrame(*trace, Agents(agent, ""));
    EXPECT_EQ(traced.Status, 3);
    EXPECT_EQ(traced.Reply, "not implemented");
    EXPECT_EQ(agent.Requests().size(), before);
}
