// The agent client against the stand-in agent on loopback: the bytes the agent receives, the replies the
// client decodes, and the ways a reply can go wrong on the wire.
#include "engine/agent/agent_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_test_requests.h"
#include "engine/net/blocking_socket.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/oxa_golden.h"
#include "tests/support/silent_peer.h"

using namespace nv;
using namespace nvtest;

namespace {

constexpr int kTimeoutMs = 3000;
// Short enough that a test waiting it out stays quick; the agent's delays are well beyond it.
constexpr int kShortTimeoutMs = 400;

OxaResult Ask(FakeAgent& agent, const std::string& password, const std::string& request, int timeoutMs = kTimeoutMs) {
    return OxaRequest(nullptr, "127.0.0.1", agent.Port(), timeoutMs, password, request);
}

const std::string kReadFailed = SyncSockErrorClassText(kSockReadFailed);

}  // namespace

// What the agent received, opened by the Perl reference, and the reply packet it sent, built again by it.
TEST(OxaRequestWire, RequestAndReplyBytesAgreeWithPerl) {
    for (const std::string password : {"", "s3cret pass"}) {
        FakeAgent agent(password);
        const std::string request = AgentRequestText("GetInfo", {});
        const OxaResult r = Ask(agent, password, request);
        ASSERT_TRUE(r.Ok()) << r.ErrorText;

        const auto received = agent.Requests();
        ASSERT_EQ(received.size(), 1u);
        const auto fields = OxaGoldenOpen(password, received[0].Packet);
        EXPECT_EQ(fields.at("text"), request);
        EXPECT_EQ(fields.at("digest"), AgentMd5(password));
        const std::string& key = fields.at("key");
        EXPECT_EQ(key.size(), 16u);

        const auto replies = agent.ReplyPackets();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(OxaGoldenUnreply(key, replies[0]), r.ReplyText);
        EXPECT_EQ(ToHex(OxaGoldenReply(key, r.ReplyText)), ToHex(replies[0]));

        EXPECT_EQ(AgentReplyCode(r.ReplyText), 200);
        EXPECT_EQ(AgentReplyValue(r.ReplyText, "AgentName"), "fake agent");
        EXPECT_EQ(AgentUnescapeCrLf(AgentReplyValue(r.ReplyText, "Available tests")), "Ping\r\nTCP\r\nUDP");
    }
}

// A reply the Perl reference built for the session key of our request reads back through our client.
TEST(OxaRequestWire, PerlBuiltReplyIsRead) {
    FakeAgent agent("pw");
    const std::string text = "200 Ok\n12\nline%0D%0Atwo\n";
    // The reply to this request is replaced by Perl's packet for the key that the request carried.
    FakeTcpServer relay([&](int fd) {
        const std::string packet = ReadFramedPacket(fd);
        SendAll(fd, OxaGoldenReply(OxaGoldenOpen("pw", packet).at("key"), text));
    });
    const OxaResult r = OxaRequest(nullptr, "127.0.0.1", relay.Port(), kTimeoutMs, "pw", "TEST-X\n\r");
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_EQ(r.ReplyText, text);
    EXPECT_EQ(AgentUnescapeCrLf(AgentReplyLine(r.ReplyText, 3, false)), "line\r\ntwo");
}

TEST(OxaRequestTests, ThreeKindsThroughTheAgent) {
    FakeAgent agent("pw");
    FakeTcpServer banner([](int fd) {
        ReadLine(fd);
        SendAll(fd, "220 ready\r\n");
    });
    FakeUdpServer echo([](const std::string& r) { return "re:" + r; });

    const std::string tcp = AgentTcpRequest("127.0.0.1", banner.Port(), 2000, "HELO\r\n", true);
    const std::string udp = AgentUdpRequest("127.0.0.1", echo.Port(), 2, 1, "q\n");
    const std::string ping = AgentPingRequest("127.0.0.1", 1000, 32, 3, 1, 50);
    const std::string unknownHost = AgentPingRequest(std::string(70, 'x') + ".invalid", 1000, 32, 3, 1, 50);
    const std::string refused = AgentTcpRequest("127.0.0.1", ClosedTcpPort(), 2000, "", false);

    struct Case {
        std::string request;
        int code;
        std::vector<std::string> lines;  // lines 3... of the reply, unescaped
    };
    const Case cases[] = {
        {tcp, 200, {"220 ready\r\n"}},
        {udp, 200, {"re:q\n"}},
        {ping, 200, {"3", "0", "0", "1"}},
        {unknownHost, 301, {"-2"}},
        {refused, 301, {"-6"}},
    };
    for (const auto& c : cases) {
        const OxaResult r = Ask(agent, "pw", c.request);
        ASSERT_TRUE(r.Ok()) << r.ErrorText;
        EXPECT_EQ(AgentReplyCode(r.ReplyText), c.code) << r.ReplyText;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(AgentUnescapeCrLf(AgentReplyLine(r.ReplyText, static_cast<int>(i) + 3, false)), c.lines[i])
                << c.request;
    }
    // The agent took each request as sent: the same text, command and escaped parameters.
    const auto received = agent.Requests();
    ASSERT_EQ(received.size(), std::size(cases));
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_TRUE(received[i].PasswordAccepted);
        EXPECT_EQ(received[i].Text, cases[i].request);
    }
    EXPECT_EQ(received[0].Command, "TEST-TCP");
    EXPECT_EQ(received[0].Params[3], "HELO%0D%0A");
    EXPECT_EQ(received[1].Params[2], "2000");
    EXPECT_EQ(echo.Requests().at(0), "q\n");
}

TEST(OxaRequestPasswords, EmptyAndWrongPasswords) {
    {
        // No password on either side: no digest bytes, and the agent accepts.
        FakeAgent open("");
        const OxaResult r = Ask(open, "", "GetInfo\n\r");
        ASSERT_TRUE(r.Ok()) << r.ErrorText;
        EXPECT_EQ(AgentReplyCode(r.ReplyText), 200);
        const auto got = open.Requests().at(0);
        EXPECT_EQ(got.Digest, "");
        EXPECT_EQ(ToHex(got.Packet.substr(6, 2)), "0000");
    }
    FakeAgent guarded("secret");
    // Without a password the agent can still open the session key and answer that the password is wrong.
    OxaResult r = Ask(guarded, "", "GetInfo\n\r");
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_EQ(AgentReplyText(r.ReplyText), "Wrong Password");
    EXPECT_EQ(AgentReplyLine(r.ReplyText, 2, true), "");
    // With another password the agent refuses as well, under a key the client cannot share.
    r = Ask(guarded, "guess", "GetInfo\n\r");
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_NE(r.ReplyText, "602\n");
    const auto got = guarded.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].PasswordAccepted);
    EXPECT_FALSE(got[1].PasswordAccepted);
    EXPECT_EQ(got[1].Digest, AgentMd5("guess"));
    // The right one passes.
    r = Ask(guarded, "secret", "GetInfo\n\r");
    EXPECT_EQ(AgentReplyCode(r.ReplyText), 200);
}

// Replies in several segments, split inside the length and inside the text, small and larger than one
// read, are joined; bytes past the announced length are decrypted along.
TEST(OxaRequestSegments, SplitRepliesAreJoined) {
    FakeAgent agent("pw");
    const std::string big = "200 Ok\n" + std::string(70000, 'v') + "\n";
    agent.SetReply("BIG", big);
    struct Case {
        std::string request;
        std::vector<std::size_t> splitAt;
        std::string expected;
    };
    const std::string info = "GetInfo\n\r";
    const Case cases[] = {
        {info, {1, 2, 3}, ""},
        {info, {4, 5, 20}, ""},
        {info, {2, 40}, ""},
        {"BIG\n\r", {3, 100, 30000, 60000}, big},
        {"BIG\n\r", {}, big},
    };
    for (const auto& c : cases) {
        FakeAgentBehaviour b;
        b.SplitAt = c.splitAt;
        agent.SetBehaviour(b);
        const OxaResult r = Ask(agent, "pw", c.request);
        ASSERT_TRUE(r.Ok()) << r.ErrorText;
        if (!c.expected.empty()) EXPECT_EQ(r.ReplyText, c.expected);
        else EXPECT_EQ(AgentReplyValue(r.ReplyText, "AgentName"), "fake agent");
    }

    // Extra bytes after the announced length: kept and decrypted along.
    // The cipher feeds back byte by byte, so the reply itself still reads right in front of them.
    agent.SetReply("X", "200 Ok\n");
    FakeAgentBehaviour extra;
    extra.Trailing = "tail";
    extra.SplitAt = {9};
    agent.SetBehaviour(extra);
    const OxaResult r = Ask(agent, "pw", "X\n\r");
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_EQ(r.ReplyText.size(), 7u + 4u);
    EXPECT_EQ(r.ReplyText.substr(0, 7), "200 Ok\n");
}

// Replies cut short, late or broken: each ends in its error text, never in a reply.
TEST(OxaRequestFailures, CutLateAndGarbageReplies) {
    FakeAgent agent("pw");
    struct Case {
        const char* what;
        FakeAgentBehaviour behaviour;
        int timeoutMs;
        std::string error;  // empty: a prefix of "Reply packet too long" is checked instead
    };
    auto cut = [](std::size_t n, bool hold) {
        FakeAgentBehaviour b;
        b.CutAfter = n;
        b.HoldAfterCut = hold;
        return b;
    };
    auto raw = [](std::string bytes) {
        FakeAgentBehaviour b;
        b.RawReply = std::move(bytes);
        return b;
    };
    FakeAgentBehaviour late;
    late.DelayMs = 1500;
    FakeAgentBehaviour splitThenCut = cut(30, true);
    splitThenCut.SplitAt = {2, 10};

    const Case cases[] = {
        {"closed inside the length", cut(2, false), kTimeoutMs, kAgentWrongReplyPacket},
        {"silent inside the length", cut(3, true), kShortTimeoutMs, kAgentWrongReplyPacket},
        {"closed inside the text", cut(12, false), kTimeoutMs, kReadFailed},
        {"silent inside the text", cut(12, true), kShortTimeoutMs, kAgentRequestTimedOut},
        {"split, then silent", splitThenCut, kShortTimeoutMs, kAgentRequestTimedOut},
        {"nothing sent at all", cut(0, false), kTimeoutMs, kReadFailed},
        {"later than the time-out", late, kShortTimeoutMs, kReadFailed},
        {"absurd length", raw(std::string("\xff\xff\xff\x7f", 4) + "abc"), kTimeoutMs, ""},
        {"length just past the cap", raw(std::string("\x01\x00\x00\x01", 4)), kTimeoutMs, ""},
        {"garbage shorter than its length", raw(std::string("\x20\x00\x00\x00", 4) + "zz"), kTimeoutMs, kReadFailed},
    };
    for (const auto& c : cases) {
        agent.SetBehaviour(c.behaviour);
        const OxaResult r = Ask(agent, "pw", "GetInfo\n\r", c.timeoutMs);
        EXPECT_EQ(r.ReplyText, "") << c.what;
        if (c.error.empty())
            EXPECT_EQ(r.ErrorText.rfind("Reply packet too long", 0), 0u) << c.what << ": " << r.ErrorText;
        else
            EXPECT_EQ(r.ErrorText, c.error) << c.what;
    }

    // Garbage of the announced length decrypts to noise without a code: the caller sees "Error".
    agent.SetBehaviour(raw(std::string("\x10\x00\x00\x00", 4) + std::string(16, '\xa5')));
    const OxaResult noise = Ask(agent, "pw", "GetInfo\n\r");
    ASSERT_TRUE(noise.Ok()) << noise.ErrorText;
    EXPECT_EQ(noise.ReplyText.size(), 16u);
}

TEST(OxaRequestFailures, SocketErrorsAndTheCallersSocket) {
    OxaResult r = OxaRequest(nullptr, "127.0.0.1", ClosedTcpPort(), kTimeoutMs, "", "GetInfo\n\r");
    EXPECT_EQ(r.ErrorText, SyncSockErrorClassText(kSockConnectFailed));
    EXPECT_EQ(r.ReplyText, "");
    r = OxaRequest(nullptr, std::string(70, 'x') + ".invalid", 1055, kTimeoutMs, "", "GetInfo\n\r");
    EXPECT_EQ(r.ErrorText, SyncSockErrorClassText(kSockResolveFailed));

    // A socket of the caller serves the exchange and is closed at its end.
    FakeAgent agent("");
    TSyncSocket socket;
    r = OxaRequest(&socket, "127.0.0.1", agent.Port(), kTimeoutMs, "", "GetInfo\n\r");
    ASSERT_TRUE(r.Ok()) << r.ErrorText;
    EXPECT_EQ(AgentReplyCode(r.ReplyText), 200);
    EXPECT_FALSE(socket.IsOpen());
}

// A stop on the caller's socket ends an exchange with an agent that never answers (a listener that never
// accepts: the connection completes in its backlog) soon after the stop, with kAgentRequestStopped, the
// socket closed; a stop that never comes leaves the time-out and its text as they were.
TEST(OxaRequestStop, EndsTheWaitForASilentAgentSoonAfterTheStop) {
    SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    struct FlagStop final : TSocketStop {
        std::atomic<bool> flag{false};
        bool Stopped() const override { return flag; }
    };
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    struct Case {
        const char* what;
        int stopAfterMs;  // -1: already stopped at the start
    };
    for (const Case c : {Case{"stopped while the reply is awaited", 300}, Case{"stopped before the connect", -1}}) {
        SCOPED_TRACE(c.what);
        FlagStop stop;
        stop.flag = c.stopAfterMs < 0;
        TSyncSocket socket;
        socket.SetStop(&stop);
        Clock::time_point stoppedAt = Clock::now();
        std::thread stopper([&] {
            if (c.stopAfterMs < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.stopAfterMs));
            stoppedAt = Clock::now();
            stop.flag = true;
        });
        // The agent dialogs' own time-out: without the stop this waits two minutes.
        const OxaResult r = OxaRequest(&socket, "127.0.0.1", silent.Port(), 120000, "pw", "GetDriveList\n1\n0\n1\n\r");
        stopper.join();
        const auto afterStop = msSince(stoppedAt);
        std::cout << c.what << ": returned " << afterStop << " ms after the stop" << std::endl;
        EXPECT_LT(afterStop, 3000);
        EXPECT_EQ(r.ErrorText, kAgentRequestStopped);
        EXPECT_EQ(r.ReplyText, "");
        EXPECT_FALSE(socket.IsOpen());
    }

    // Set but never given, the stop changes nothing: the short time-out ends the wait with the texts of a
    // request without one.
    FlagStop never;
    TSyncSocket socket;
    socket.SetStop(&never);
    const auto start = Clock::now();
    const OxaResult r = OxaRequest(&socket, "127.0.0.1", silent.Port(), kShortTimeoutMs, "pw", "GetInfo\n\r");
    EXPECT_GE(msSince(start), kShortTimeoutMs - 50);
    const OxaResult plain = OxaRequest(nullptr, "127.0.0.1", silent.Port(), kShortTimeoutMs, "pw", "GetInfo\n\r");
    EXPECT_EQ(r.ErrorText, kReadFailed);
    EXPECT_EQ(r.ErrorText, plain.ErrorText);
    EXPECT_EQ(r.ErrorReason, "no reply within 400 ms");
    EXPECT_EQ(r.ErrorReason, plain.ErrorReason);
}
