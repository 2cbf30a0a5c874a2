/*
 * Drives TSyncSocket against loopback peers that talk, refuse, stay silent or echo datagrams, and
 * checks both the data received and the error raised. A failure surfaces as an EYQSyncSockError;
 * ClassOf turns it into a number to compare and can hand back a copy, from which the tests read
 * message and code. Sends and receives need a connected socket first, and using one without is
 * itself among the failures checked.
 */
#include "engine/net/blocking_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

// A DNS label holds at most 63 octets, so this 70-character one cannot resolve, with or without a
// network.
const std::string kUnresolvable = std::string(70, 'x') + ".invalid";

// Runs fn and returns the error class it raised (or 99 when it raised nothing).
template <class F>
int ClassOf(F fn, EYQSyncSockError* copy = nullptr) {
    try {
        fn();
    } catch (const EYQSyncSockError& e) {
        // The copy is written only when fn raises; otherwise the caller's object keeps what it
        // held before.
        if (copy) *copy = e;
        return e.ErrorClass();
    }
    return 99;
}

}  // namespace

TEST(SyncSocket, ConversationWithALineServer) {
    FakeTcpServer server([](int fd) {
        SendAll(fd, "220 hello\r\n");
        const std::string line = ReadLine(fd);
        SendAll(fd, "echo " + line + "\r\n");
    });
    TSyncSocket s;
    s.Connect("127.0.0.1", server.Port(), 2000);
    std::string text;
    s.ReceiveText(2000, text);
    EXPECT_EQ(text, "220 hello\r\n");
    s.SendText("ping\r\n");
    s.ReceiveText(2000, text);
    EXPECT_EQ(text, "echo ping\r\n");
    // The server has closed: the next receive is class -5 with code 0.
    EYQSyncSockError e(0, "", 0);
    EXPECT_EQ(ClassOf([&] { s.ReceiveText(2000, text); }, &e), kSockReadFailed);
    EXPECT_STREQ(e.what(), "Cannot read data");
    EXPECT_EQ(e.ErrorCode(), 0);
}

TEST(SyncSocket, FailuresRaiseTheirClass) {
    const int closed = ClosedTcpPort();
    EYQSyncSockError e(0, "", 0);
    for (int timeout : {0, 1500}) {
        TSyncSocket s;
        EXPECT_EQ(ClassOf([&] { s.Connect("127.0.0.1", closed, timeout); }, &e), kSockConnectFailed) << timeout;
        EXPECT_STREQ(e.what(), "Connection error");
        // 10061 is Winsock's "connection refused" (Linux's own ECONNREFUSED is 111), expected with
        // a time-out of 0 as well as 1500.
        EXPECT_EQ(e.ErrorCode(), 10061);
        EXPECT_EQ(e.ErrorText(), "Connection refused");
    }
    TSyncSocket s;
    EXPECT_EQ(ClassOf([&] { s.Connect(kUnresolvable, 25, 1000); }, &e), kSockResolveFailed);
    EXPECT_STREQ(e.what(), "Cannot resolve host name to IP address");
    std::string text;
    TSyncSocket closedSocket;
    EXPECT_EQ(ClassOf([&] { closedSocket.ReceiveText(10, text); }), kSockWinsockError);
    EXPECT_EQ(ClassOf([&] { closedSocket.SendText("x"); }), kSockWinsockError);
}

TEST(SyncSocket, SilentPeerTimesOutOnReceiveAndSend) {
    std::atomic<bool> done{false};
    FakeTcpServer server([&](int) {  // accepts, then neither reads nor writes until the test ends
        // Ends after about 10 s (1000 naps of 10 ms) even if the test returns early and leaves
        // done false.
        for (int i = 0; i < 1000 && !done; ++i) usleep(10000);
    });
    TSyncSocket s;
    s.Connect("127.0.0.1", server.Port(), 300);
    std::string text;
    EXPECT_EQ(ClassOf([&] { s.ReceiveText(200, text); }), kSockReadFailed);
    // A peer that does not read fills the buffers; the send gives up after the connect time-out.
    EYQSyncSockError e(0, "", 0);
    // 64 << 20 is 67,108,864 bytes, meant to exceed what the loopback buffers take, so the send
    // has to block.
    EXPECT_EQ(ClassOf([&] { s.SendText(std::string(64 << 20, 'x')); }, &e), kSockSendFailed);
    EXPECT_EQ(e.ErrorCode(), 0);
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    done = true;
}

TEST(SyncSocket, DatagramConnectAndExchange) {
    FakeUdpServer server([](const std::string& r) { return "re:" + r; });
    TSyncSocket s(TSyncSocket::kDatagram);
    s.Connect("localhost", server.Port(), 1000);
    s.SendBuffer("abc", 3, 1000);
    std::string text;
    s.ReceiveText(2000, text);
    EXPECT_EQ(text, "re:abc");
}
