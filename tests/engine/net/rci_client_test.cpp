#include "engine/net/rci_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "core/base/rci_protocol.h"
#include "tests/support/loopback_servers.h"

using namespace nv;

namespace {

using nvtest::FakeTcpServer;
using nvtest::SendAll;

// Reads until the buffer holds one complete frame, as the server's session does; empty when the peer
// closed first.
std::string ReadFrame(int fd) {
    std::string buffer;
    char buf[4096];
    while (!PacketComplete(buffer)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return {};
        buffer.append(buf, static_cast<std::size_t>(n));
    }
    return buffer;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A client socket connected to a fake remote-control server on loopback (the server runs a scripted
// conversation in its own thread).
struct Connected {
    explicit Connected(int port) { socket.Connect("127.0.0.1", port, 3000); }
    TRciSocket socket;
};

}  // namespace

TEST(RciClient, LogsInAndExchangesEncryptedRequests) {
    const std::string password = "pa55";
    std::string serverSawName, serverSawRequest1, serverSawRequest2;
    FakeTcpServer server([&](int fd) {
        std::string name, digest, reply, encKey;
        if (!ParseLoginPacket(ReadFrame(fd), name, digest, reply, encKey) || digest != Md5Digest(password)) return;
        serverSawName = name;
        const std::string key = DecryptText(encKey, password);
        SendAll(fd, PlainFrame("200\nHello Ann Admin\n\r"));
        serverSawRequest1 = DecryptText(ReadFrame(fd).substr(4), key);
        // A multi-line reply, sent in pieces with pauses after its first bytes (the client takes the
        // length from its first receive).
        const std::string frame =
            EncryptFramed("200\n" + EncodeCrLf("Current folder is \\\r\nSubfolders:\r\n") + "\n\r", key, 4);
        SendAll(fd, frame.substr(0, 6));
        for (std::size_t at = 6; at < frame.size(); at += 3) {
            Pause(2);
            SendAll(fd, frame.substr(at, 3));
        }
        serverSawRequest2 = DecryptText(ReadFrame(fd).substr(4), key);
        // A reply immediately followed by an unsolicited notice in the same write.
        SendAll(fd, EncryptFramed("200\nMonitoring started.\n\r", key, 4) + EncryptFramed("701\n\r", key, 4));
    });
    Connected client(server.Port());
    TRciSocket& socket = client.socket;
    std::string sessionKey, packet, reply, error;
    BuildRCILogin("admin", password, sessionKey, packet);
    RCIRequest(socket, 5000, packet, reply, error, "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "200\nHello Ann Admin\n\r");
    EXPECT_EQ(ReplyCode(reply), 200);
    EXPECT_EQ(ParamLine(reply, 2), "Hello Ann Admin");

    RCIRequest(socket, 5000, EncryptFramed("fl\n\r", sessionKey, 4), reply, error, sessionKey);
    EXPECT_EQ(error, "");
    EXPECT_EQ(DecodeCrLf(ParamLine(reply, 2)), "Current folder is \\\r\nSubfolders:\r\n");

    RCIRequest(socket, 5000, EncryptFramed("start_monitoring\n\r", sessionKey, 4), reply, error, sessionKey);
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "200\nMonitoring started.\n\r");
    // The notice behind it was read along and kept: it is there without a read, and so it is also after
    // the server has closed the connection.
    EXPECT_TRUE(socket.MessageWaiting());
    RCIRequest(socket, 5000, "", reply, error, sessionKey);
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "701\n\r");

    EXPECT_EQ(serverSawName, "admin");
    EXPECT_EQ(serverSawRequest1, "fl\n\r");
    EXPECT_EQ(serverSawRequest2, "start_monitoring\n\r");
}

TEST(RciClient, ReadsAnUnsolicitedNoticeWithoutSending) {
    const std::string key = MakeSessionKey();
    FakeTcpServer server([&](int fd) { SendAll(fd, EncryptFramed("303\n\r", key, 4)); });
    Connected client(server.Port());
    TRciSocket& socket = client.socket;
    std::string reply, error;
    RCIRequest(socket, 5000, "", reply, error, key);
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "303\n\r");
    EXPECT_EQ(ReplyCodeText(reply), "Session closed: user inactivity timeout");
}

TEST(RciClient, FaultyRepliesGiveTheirErrors) {
    struct Case {
        const char* what;
        std::function<void(int)> script;
        const char* error;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"three bytes, then closed", [](int fd) { SendAll(fd, std::string("\x05\x00\x00", 3)); },
         kRciErrorWrongReplyPacket, ""},
        {"no CR in the reply", [](int fd) { SendAll(fd, PlainFrame("200\nno end")); }, kRciErrorIncompleteReply,
         "200\nno end"},
        {"negative length: 2^32-1 as the u32 it travels as",
         [](int fd) { SendAll(fd, std::string("\xff\xff\xff\xff", 4) + "200\n\r"); },
         "Reply packet too long: 4294967295 bytes announced, at most 4194304 accepted", ""},
        {"2^31-1 bytes announced", [](int fd) { SendAll(fd, std::string("\xff\xff\xff\x7f", 4) + "200\n\r"); },
         "Reply packet too long: 2147483647 bytes announced, at most 4194304 accepted", ""},
        {"closed in the middle of the frame",
         [](int fd) { SendAll(fd, PlainFrame("200\nMonitoring started.\n\r").substr(0, 10)); }, "Cannot read data",
         ""},
        {"nothing at all", [](int fd) { ReadFrame(fd); }, "Cannot read data", ""},
        {"a reply that never ends",
         [](int fd) {
             // Announces more than it sends, and keeps trickling until the client gives up.
             ReadFrame(fd);
             SendAll(fd, std::string("\xe8\x03\x00\x00", 4) + "200\n");
             for (int i = 0; i < 400; ++i) {
                 Pause(5);
                 pollfd p{fd, POLLIN, 0};
                 if (::poll(&p, 1, 0) > 0) return;  // the client has closed
                 SendAll(fd, "\r");
             }
         },
         kRciErrorRequestTimedOut, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTcpServer server(c.script);
        std::string reply = "stale", error;
        {
            Connected client(server.Port());
            RCIRequest(client.socket, 300, PlainFrame("x\n\r"), reply, error, "");
        }
        EXPECT_EQ(error, c.error);
        if (error == std::string(kRciErrorRequestTimedOut))
            EXPECT_EQ(reply.substr(0, 8), std::string("\xe8\x03\x00\x00", 4) + "200\n");  // the raw bytes
        else
            EXPECT_EQ(reply, c.reply);
    }
}

TEST(RciClient, AReplyIsReadWholeWhereverTheStreamSplitsIt) {
    // Each case cuts the reply frame at these offsets and pauses between the pieces, so the client's
    // first receive ends there; the length field itself is split in the first cases.
    const std::string key = MakeSessionKey();
    const std::string text = "200\n" + EncodeCrLf("Current folder is Root\\\r\nSubfolders:\r\n") + "\n\r";
    const std::string frame = EncryptFramed(text, key, 4);
    const std::vector<std::vector<std::size_t>> cuts = {{1}, {2}, {3}, {1, 2, 3}, {2, 9}, {4}, {3, 4, 5}};
    for (const auto& at : cuts) {
        SCOPED_TRACE(::testing::PrintToString(at));
        FakeTcpServer server([&](int fd) {
            ReadFrame(fd);
            std::size_t from = 0;
            for (std::size_t cut : at) {
                SendAll(fd, frame.substr(from, cut - from));
                Pause(30);
                from = cut;
            }
            SendAll(fd, frame.substr(from));
            ReadFrame(fd);  // holds the connection open until the client is done
        });
        Connected client(server.Port());
        std::string reply, error;
        RCIRequest(client.socket, 5000, EncryptFramed("fl\n\r", key, 4), reply, error, key);
        EXPECT_EQ(error, "");
        EXPECT_EQ(reply, text);
    }
}

// Two answers in one stream, the second one's length field cut after each of its bytes: the bytes behind
// the first answer are kept for the second request, which reads the rest, and both answers are right.
TEST(RciClient, TheBytesAfterAnAnswerStayForTheNext) {
    const std::string key = MakeSessionKey();
    const std::string first = "200\nfirst\n\r", second = "200\nsecond\n\r";
    for (std::size_t cut = 0; cut <= 5; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes of the second frame");
        FakeTcpServer server([&](int fd) {
            ReadFrame(fd);
            const std::string frame2 = EncryptFramed(second, key, 4);
            SendAll(fd, EncryptFramed(first, key, 4) + frame2.substr(0, cut));
            ReadFrame(fd);
            Pause(30);
            SendAll(fd, frame2.substr(cut));
            ReadFrame(fd);  // holds the connection open until the client is done
        });
        Connected client(server.Port());
        std::string reply, error;
        RCIRequest(client.socket, 5000, EncryptFramed("a\n\r", key, 4), reply, error, key);
        EXPECT_EQ(error, "");
        EXPECT_EQ(reply, first);
        EXPECT_EQ(client.socket.Stream().HeldSize(), cut);
        RCIRequest(client.socket, 5000, EncryptFramed("b\n\r", key, 4), reply, error, key);
        EXPECT_EQ(error, "");
        EXPECT_EQ(reply, second);
        EXPECT_EQ(client.socket.Stream().HeldSize(), 0u);
    }
}

// A request whose answer comes after its time ran out: the answer, when it comes, is not taken for the
// next request's; a notice is never skipped.
TEST(RciClient, ALateAnswerIsNotTakenForTheNextOne) {
    const std::string key = MakeSessionKey();
    FakeTcpServer server([&](int fd) {
        ReadFrame(fd);
        const std::string late = EncryptFramed("200\nlate\n\r", key, 4);
        SendAll(fd, late.substr(0, 7));  // part of it within the time, the rest after
        ReadFrame(fd);
        SendAll(fd, late.substr(7) + EncryptFramed("200\nits own\n\r", key, 4));
        ReadFrame(fd);
        ReadFrame(fd);
        SendAll(fd, EncryptFramed("303\n\r", key, 4));
    });
    Connected client(server.Port());
    std::string reply, error;
    RCIRequest(client.socket, 300, EncryptFramed("slow\n\r", key, 4), reply, error, key);
    EXPECT_EQ(error, kRciErrorRequestTimedOut);
    EXPECT_EQ(client.socket.Stream().Late(), 1);
    RCIRequest(client.socket, 5000, EncryptFramed("next\n\r", key, 4), reply, error, key);
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "200\nits own\n\r");
    // Given up again, and this time a notice comes in the answer's place.
    RCIRequest(client.socket, 200, EncryptFramed("third\n\r", key, 4), reply, error, key);
    EXPECT_EQ(error, "Cannot read data");
    RCIRequest(client.socket, 5000, EncryptFramed("fourth\n\r", key, 4), reply, error, key);
    EXPECT_EQ(error, "");
    EXPECT_EQ(reply, "303\n\r");
    EXPECT_EQ(client.socket.Stream().Late(), 0);
}

// The bound: a frame of just the longest length is read whole; one byte more is refused at its length
// field, whatever follows it, and the connection is shut down at once (the server sees its end while it
// still sends), and nothing more is read.
TEST(RciClient, AFrameIsBoundedAsTheServerBoundsARequest) {
    {
        SCOPED_TRACE("the longest frame");
        const std::string text = "200\n" + std::string(kRciMaxReplySize - 6, 'x') + "\n\r";
        FakeTcpServer server([&](int fd) {
            ReadFrame(fd);
            SendAll(fd, PlainFrame(text));
            ReadFrame(fd);
        });
        Connected client(server.Port());
        std::string reply, error;
        RCIRequest(client.socket, 10000, PlainFrame("x\n\r"), reply, error, "");
        EXPECT_EQ(error, "");
        EXPECT_EQ(reply.size(), text.size());
        EXPECT_TRUE(reply == text);
    }
    {
        SCOPED_TRACE("one byte more, and 64 MB behind it");
        std::atomic<std::size_t> sentAfter{0};
        std::atomic<bool> sawEnd{false};
        FakeTcpServer server([&](int fd) {
            ReadFrame(fd);
            std::string head(4, '\0');
            const std::uint32_t length = static_cast<std::uint32_t>(kRciMaxReplySize) + 1;
            std::memcpy(head.data(), &length, 4);
            SendAll(fd, head);
            const std::string block(64 * 1024, 'y');
            for (int i = 0; i < 1024; ++i) {
                const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    sawEnd = true;
                    return;
                }
                sentAfter += static_cast<std::size_t>(n);
            }
        });
        Connected client(server.Port());
        std::string reply, error;
        RCIRequest(client.socket, 10000, PlainFrame("x\n\r"), reply, error, "");
        EXPECT_EQ(error, "Reply packet too long: 4194305 bytes announced, at most 4194304 accepted");
        EXPECT_EQ(reply, "");
        EXPECT_TRUE(client.socket.Stream().TooLong());
        EXPECT_LT(client.socket.Stream().HeldSize(), 64u * 1024);
        // Every later exchange ends the same way, without a read.
        EXPECT_TRUE(client.socket.MessageWaiting());
        RCIRequest(client.socket, 1000, "", reply, error, "");
        EXPECT_EQ(error, "Reply packet too long: 4194305 bytes announced, at most 4194304 accepted");
        for (int i = 0; i < 500 && !sawEnd; ++i) Pause(10);
        EXPECT_TRUE(sawEnd);
        EXPECT_LT(sentAfter.load(), 64u * 1024 * 1024);
    }
}

// The stream alone: a long frame gives its storage back once taken, the bytes behind it kept.
TEST(RciReplyStream, GivesALongFramesStorageBack) {
    TRciReplyStream stream;
    const std::string frame = PlainFrame("200\n" + std::string(1 << 20, 'z') + "\n\r");
    const std::string after = PlainFrame("701\n\r").substr(0, 6);
    const std::string both = frame + after;
    stream.Append(both.data(), both.size());
    std::string text;
    EXPECT_EQ(stream.Take("", text), TRciReplyStream::TTaken::Message);
    EXPECT_EQ(text.size(), (1u << 20) + 6);
    EXPECT_EQ(stream.Held(), after);
    EXPECT_EQ(stream.Take("", text), TRciReplyStream::TTaken::Nothing);
    const std::string rest = PlainFrame("701\n\r").substr(6);
    stream.Append(rest.data(), rest.size());
    EXPECT_EQ(stream.Take("", text), TRciReplyStream::TTaken::Message);
    EXPECT_EQ(text, "701\n\r");
}
