/*
 * Checks the ICMP status tables without a network, then sends real echoes and traces to the
 * loopback address. The echo tests go from a single call, through sockets used in parallel, to one
 * socket that sits idle while another is busy. The trace tests run TTraceRoute directly and then
 * through TTraceThread, collecting results from its events and from Hops. Tests that need an ICMP
 * socket skip themselves when the user may not open one.
 */
#include "engine/net/icmp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/icmp.h"

using namespace nv;

namespace {

// Kept in network byte order, as inet_addr returns it, so reply addresses compare with it
// directly.
const uint32_t kLoopback = inet_addr("127.0.0.1");

bool CanPing() {
    if (IcmpState() == 0) return true;
    return false;
}

}  // namespace

TEST(IcmpStatus, TextsAndTypeCodeTable) {
    struct Text {
        int code;
        const char* text;
    } texts[] = {
        {0, "Success"}, {11010, "Request timed out"}, {11013, "TTL expired in transit"},
        {11014, "TTL expired reassem"}, {11020, "IP sepc MTU change"}, {11050, "General failure"},
        {11255, "IP pending"}, {11023, "Unknown Error"}, {-1, "Unknown Error"},
    };
    // 11023 and -1 stand for codes without a text: they give "Unknown Error", not an empty string.
    for (const auto& t : texts) EXPECT_EQ(IcmpStatusText(t.code), t.text) << t.code;

    struct Map {
        uint8_t type, code;
        int status;
    } maps[] = {
        {0, 0, 0},      {3, 0, 11002},  {3, 1, 11003},  {3, 2, 11004}, {3, 3, 11005},
        {3, 4, 11009},  {3, 5, 11012},  {3, 13, 11003}, {11, 0, 11013}, {11, 1, 11014},
        {12, 0, 11015}, {4, 0, 11016},  {5, 1, 11050},
    };
    // Different codes may share a status: 3/1 and 3/13 both give 11003. Type 5 ends up at 11050,
    // the general failure.
    for (const auto& m : maps) EXPECT_EQ(IcmpStatusFromTypeCode(m.type, m.code), m.status) << int(m.type) << "/" << int(m.code);
}

TEST(IcmpEcho, LoopbackAnswers) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    EXPECT_EQ(IcmpEcho(kLoopback, 64, 32, 2000), 0);
    // A time to live of 1 is enough, since no router lies on the way to loopback, and an echo
    // without payload is still a valid request.
    EXPECT_EQ(IcmpEcho(kLoopback, 1, 0, 2000), 0);
    EXPECT_EQ(IcmpEcho(kLoopback, 255, 1400, 2000), 0);
}

// Each thread must get its own answers: with raw sockets every socket sees every reply.
TEST(IcmpEcho, ParallelSocketsKeepTheirOwnReplies) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    constexpr int kThreads = 8, kEchoes = 20;
    std::atomic<int> ok{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // One socket per thread, so a reply can only go astray between sockets. All threads
            // send the same sizes, 16 to 35, so the size cannot tell their replies apart.
            IcmpSocket s;
            for (int i = 0; i < kEchoes; ++i) {
                const IcmpEchoReply r = s.Echo(kLoopback, 64, 16 + i, 2000);
                (r.status == 0 && r.address == kLoopback ? ok : wrong)++;
            }
        });
    }
    // The workers write to locals of this test, so they must end before the totals are read: 8
    // threads with 20 echoes make 160.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, kThreads * kEchoes);
    EXPECT_EQ(wrong, 0);
}

// A raw socket is handed every ICMP message of the host. Another pinger's traffic while this socket is
// not reading (a busy monitor's other threads) must not fill its buffer and drown its own reply.
TEST(IcmpEcho, OtherPingersTrafficDoesNotDrownTheReply) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    // Opened before the flood and left unread during it; opened afterwards, it would have missed
    // the traffic this test is about.
    IcmpSocket quiet;
    IcmpSocket busy;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(busy.Echo(kLoopback, 64, 56, 2000).status, 0);
    const IcmpEchoReply r = quiet.Echo(kLoopback, 64, 56, 2000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.address, kLoopback);
}

TEST(IcmpSocket, PingSocketWorksWhereTheSystemAllowsIt) {
    IcmpSocket s(IcmpSocket::Mode::Ping);
    // The mode is forced here, so the skip depends on this very socket and not on CanPing, which
    // may succeed by other means.
    if (!s.IsOpen()) GTEST_SKIP() << "unprivileged ping sockets are not enabled (net.ipv4.ping_group_range)";
    EXPECT_FALSE(s.IsRaw());
    const IcmpEchoReply r = s.Echo(kLoopback, 64, 56, 2000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.address, kLoopback);
}

TEST(TraceRoute, LoopbackIsOneHop) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    TTraceRoute route;
    route.Hostname = "127.0.0.1";
    route.Timeout = 2000;
    route.TimeToLive = 30;
    route.Retries = 0;
    std::vector<int> hops;
    int errors = 0;
    route.OnRoute = [&](TTraceRoute&, uint8_t hop, uint32_t ip, int) {
        hops.push_back(hop);
        EXPECT_EQ(ip, kLoopback);
    };
    route.OnError = [&](TTraceRoute&, int, const std::string&) { ++errors; };
    route.Run();
    EXPECT_EQ(hops, std::vector<int>{1});
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(route.Hops(), std::vector<std::string>{"127.0.0.1"});

    route.ResolveHostname = true;
    // Hops must again hold one entry, now the name in place of the address; a list carried over
    // from the first run would show two.
    route.Run();  // a second run starts afresh
    EXPECT_EQ(route.Hops(), std::vector<std::string>{"localhost"});
}

TEST(TraceRoute, StopFromAnEventEndsTheRun) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    TTraceRoute route;
    route.Hostname = "127.0.0.1";
    route.Timeout = 2000;
    int calls = 0;
    route.OnRoute = [&](TTraceRoute& sender, uint8_t, uint32_t, int) {
        ++calls;
        // Stop comes from inside the handler while Run is still going on, so Run has to return by
        // itself without raising the event again.
        sender.Stop();
    };
    route.Run();
    EXPECT_EQ(calls, 1);
}

TEST(TraceThread, RunsTheRouteAndReportsFinished) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket for this user";
    TTraceRoute route;
    route.Hostname = "localhost";
    route.Timeout = 2000;
    {
        // Constructing the thread starts the trace. The route is declared outside the block so
        // that it outlives the thread, and Hops is read only after the thread object is gone.
        TTraceThread thread(route);
        // Polls for about 5 s at most, so a trace that hangs fails the next check.
        for (int i = 0; i < 500 && !thread.Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(thread.Finished());
        EXPECT_EQ(thread.Error(), "");
    }
    EXPECT_EQ(route.Hops(), std::vector<std::string>{"127.0.0.1"});
}
