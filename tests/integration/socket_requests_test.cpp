/*
 * Checks the blocking UDP and TCP request helpers against servers on loopback. Both return a byte
 * count on success, 0 when no reply data came and a negative code for a failure, with the matching
 * text in the error string. The cases go through full, cut, missing and refused replies, names
 * that cannot be resolved and, for UDP, an answer from the wrong sender. The last test covers the
 * connect step alone, which hands an open socket to its caller.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/net/blocking_socket.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {
// A DNS label may have at most 63 characters, so this name of 70 fails whatever resolver the
// machine uses.
const std::string kUnresolvable = std::string(70, 'x') + ".invalid";
}

TEST(UdpRequest, ResultsAndTexts) {
    FakeUdpServer echo([](const std::string& r) { return r == "quiet" ? std::string() : "re:" + r; });
    char reply[64] = {};
    std::string err = "stale";
    // The reply is not terminated by the call as far as this test relies on it: the 8 returned is
    // the length of "re:hello" and bounds the comparison.
    EXPECT_EQ(UdpRequest("127.0.0.1", echo.Port(), 2, err, sizeof reply, 5, reply, "hello"), 8);
    EXPECT_EQ(std::string(reply, 8), "re:hello");
    EXPECT_EQ(err, "");

    // No reply wanted: the count of bytes sent, without waiting.
    EXPECT_EQ(UdpRequest("127.0.0.1", echo.Port(), 2, err, 0, 4, reply, "fire"), 4);

    // The reply is cut to the buffer size.
    EXPECT_EQ(UdpRequest("127.0.0.1", echo.Port(), 2, err, 4, 5, reply, "hello"), 4);

    EXPECT_EQ(UdpRequest("127.0.0.1", echo.Port(), 1, err, sizeof reply, 5, reply, "quiet"), 0);
    EXPECT_EQ(err, "Timeout");

    EXPECT_EQ(UdpRequest(kUnresolvable, 53, 1, err, sizeof reply, 1, reply, "x"), -2);
    EXPECT_EQ(err, "Cannot resolve server name to IP address");

    // A closed port answers with an ICMP port-unreachable, seen as a receive error.
    EXPECT_EQ(UdpRequest("127.0.0.1", ClosedUdpPort(), 2, err, sizeof reply, 1, reply, "x"), -5);
    EXPECT_EQ(err, "Connection refused");
    // The four are "hello", "fire", "hello" again and "quiet". The request without a wanted reply
    // did arrive, and the two failing ones went elsewhere.
    EXPECT_EQ(echo.Requests().size(), 4u);
}

TEST(UdpRequest, IgnoresDatagramsFromOtherSenders) {
    // The answer comes from another port than the one asked: a spoofed or stray datagram.
    int port = 0;
    const int asked = socket(AF_INET, SOCK_DGRAM, 0);
    // Never bound, so the system gives it a port of its own on the first send, different from the
    // asked one.
    const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(asked, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    // The bind used port 0; this reads back the port the system chose.
    getsockname(asked, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    // UdpRequest blocks the test's thread, so the forged answer has to come from another one. It
    // waits for the request first, because only that reveals the client's port.
    std::thread t([&] {
        char buf[64];
        sockaddr_in from{};
        socklen_t flen = sizeof from;
        if (recvfrom(asked, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen) > 0)
            sendto(stranger, "forged", 6, 0, reinterpret_cast<sockaddr*>(&from), flen);
    });
    char reply[16];
    std::string err;
    EXPECT_EQ(UdpRequest("127.0.0.1", port, 1, err, sizeof reply, 1, reply, "x"), 0);
    EXPECT_EQ(err, "Timeout");
    // Joined before the sockets are closed, since the thread uses both.
    t.join();
    close(asked);
    close(stranger);
}

TEST(TcpRequest, ResultsAndTexts) {
    FakeTcpServer server([](int fd) {
        const std::string line = ReadLine(fd, 1000);
        if (line == "silent") {
            // 1.2 seconds is well past the 300 ms the client allows, so the connection is still
            // open when its time-out strikes.
            usleep(1200000);
            return;
        }
        if (line == "close") return;
        SendAll(fd, "got " + line + "\n");
    });
    char reply[64] = {};
    std::string err = "stale";
    EXPECT_EQ(TcpRequest("127.0.0.1", server.Port(), 2000, err, sizeof reply, 4, reply, "abc\n"), 8);
    EXPECT_EQ(std::string(reply, 8), "got abc\n");
    EXPECT_EQ(err, "");

    // With nothing to send and no reply wanted, the result 1 only says that the connection was
    // made.
    EXPECT_EQ(TcpRequest("127.0.0.1", server.Port(), 2000, err, 0, 0, reply, ""), 1);
    EXPECT_EQ(err, "");

    EXPECT_EQ(TcpRequest("127.0.0.1", server.Port(), 300, err, sizeof reply, 7, reply, "silent\n"), 0);
    EXPECT_EQ(err, "Timeout");

    // A server that hangs up without data also gives 0, like a time-out.
    EXPECT_EQ(TcpRequest("127.0.0.1", server.Port(), 2000, err, sizeof reply, 6, reply, "close\n"), 0);

    // A refused connection must be reported alike with a time-out of 0 and with a positive one.
    for (int timeout : {0, 1000}) {
        EXPECT_EQ(TcpRequest("127.0.0.1", ClosedTcpPort(), timeout, err, sizeof reply, 1, reply, "x"), -6);
        EXPECT_EQ(err, "Connection refused");
    }
    EXPECT_EQ(TcpRequest(kUnresolvable, 80, 1000, err, sizeof reply, 1, reply, "x"), -2);
    EXPECT_EQ(err, "Cannot resolve host name to IP address");
}

TEST(TcpConnect, LeavesAConnectedSocket) {
    FakeTcpServer server([](int fd) { SendAll(fd, "hi"); });
    int sock = -1;
    std::string err;
    ASSERT_EQ(TcpConnect(sock, "localhost", server.Port(), err, 1000), 1);
    ASSERT_GE(sock, 0);
    // After a successful connect the socket belongs to the caller, who must close it.
    close(sock);
    EXPECT_EQ(TcpConnect(sock, "127.0.0.1", ClosedTcpPort(), err, 1000), -6);
    if (sock >= 0) close(sock);
}
