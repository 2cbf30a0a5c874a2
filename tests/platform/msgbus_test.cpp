/*
 * Drives the message bus over real Unix sockets in temporary folders. A server claims a name as a
 * socket file in a folder; a sender looks the name up in the folders it is given, sends one packet
 * of id and body, and returns once the receiver's callback has taken or refused it. Because of
 * that wait, a test may look into its Inbox straight after a send. Separate tests check the packet
 * and copy-data bytes, the folder list and the ids made from names.
 */
#include "platform/msgbus.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <stdexcept>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace nv {
namespace {

// What a receiver got, waited for from the test's thread.
struct Inbox {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<uint32_t, std::string>> got;

    // The returned function keeps a pointer to this Inbox, so the Inbox must outlive its server.
    // The tests declare it first, which destroys it after the server.
    MsgBusServer::Callback Callback() {
        return [this](uint32_t id, const std::string& body) {
            std::lock_guard<std::mutex> lock(m);
            got.emplace_back(id, body);
            cv.notify_all();
        };
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m);
        return got.size();
    }
};

class MsgBusTest : public ::testing::Test {
protected:
    // Must stay above folders, whose initializer calls home.Path(); members are initialized in
    // declaration order.
    nvtest::TempHome home;
    std::vector<std::string> folders{home.Path()};
};

TEST_F(MsgBusTest, PacketForm) {
    const std::string p = EncodeMsgBusPacket(0x01020304, "ab");
    // Four magic bytes, the id in little-endian order, then the body with no length field: 4 + 4 +
    // 2 = 10 bytes. The literal is split before ab because a and b are hex digits and would
    // otherwise be read into the \x01 escape.
    EXPECT_EQ(p, std::string("NVMB\x04\x03\x02\x01" "ab", 10));
    uint32_t id = 0;
    std::string body;
    EXPECT_TRUE(DecodeMsgBusPacket(p, id, body));
    EXPECT_EQ(id, 0x01020304u);
    EXPECT_EQ(body, "ab");
    for (const std::string& bad : {std::string(), std::string("NVMB\x01\x00\x00", 7), std::string("NVMX\x01\x00\x00\x00", 8),
                                   std::string("NVMB\x01\x00\x00\x00", 8) + std::string(kMsgBusMaxBody + 1, 'x')})
        EXPECT_FALSE(DecodeMsgBusPacket(bad, id, body)) << bad.size();
    EXPECT_THROW(EncodeMsgBusPacket(1, std::string(kMsgBusMaxBody + 1, 'x')), EMsgBusError);
}

TEST_F(MsgBusTest, TwoReceiversEachGetTheirOwnMessages) {
    Inbox a, b;
    MsgBusServer serverA("norvan", a.Callback(), folders);
    MsgBusServer serverB("tessaly", b.Callback(), folders);
    EXPECT_EQ(serverA.SocketPath(), home.File("norvan.sock"));

    std::string record(514, '\0');
    // The factor 7 is odd, so 256 successive bytes take all 256 values; the record thus holds
    // zeros and bytes above 127, not just text.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(MsgBusSend("tessaly", 7, record, folders));
    EXPECT_TRUE(MsgBusSend("norvan", 1, "", folders));
    EXPECT_TRUE(MsgBusSend("norvan", 2, std::string(kMsgBusMaxBody, 'z'), folders));
    EXPECT_FALSE(MsgBusSend("nobody", 1, "x", folders));

    ASSERT_EQ(a.Count(), 2u);
    EXPECT_EQ(a.got[0], std::make_pair(1u, std::string()));
    EXPECT_EQ(a.got[1].first, 2u);
    EXPECT_EQ(a.got[1].second.size(), kMsgBusMaxBody);
    ASSERT_EQ(b.Count(), 1u);
    EXPECT_EQ(b.got[0], std::make_pair(7u, record));
}

TEST_F(MsgBusTest, NameTakenStaleSocketReplacedAndRemovedAtTheEnd) {
    Inbox a;
    {
        MsgBusServer server("norvan", a.Callback(), folders);
        // The name is taken while the first server lives, so a second one in the same folder
        // throws; the block's end destroys the first, and its socket file must go with it.
        EXPECT_THROW(MsgBusServer("norvan", a.Callback(), folders), EMsgBusError);
    }
    EXPECT_NE(::access(home.File("norvan.sock").c_str(), F_OK), 0);
    // A socket file left by a receiver that was killed.
    int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, home.File("norvan.sock").c_str());
    // bind creates the socket file and close does not remove it, so a file stays behind with
    // nobody listening. The next server must tell this from a name in use.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
    MsgBusServer server("norvan", a.Callback(), folders);
    EXPECT_TRUE(MsgBusSend("norvan", 3, "x", folders));
    // A receiver's name becomes a file name, as in norvan.sock, so an empty name or one that could
    // lead out of the folder throws, while an unknown name just gives false.
    for (const char* bad : {"", "../x", "a/b", ".."}) EXPECT_THROW(MsgBusSend(bad, 1, "", folders), EMsgBusError);
}

// Raw clients: garbage, silence and truncated headers are dropped and the receiver goes on.
TEST_F(MsgBusTest, MalformedPacketsAreDropped) {
    Inbox a;
    MsgBusServer server("norvan", a.Callback(), folders);
    // Connects without MsgBusSend so that arbitrary bytes, or none, reach the server. The returned
    // socket is still open and the caller must close it.
    auto raw = [&](const std::string& bytes, bool send) {
        int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, server.SocketPath().c_str());
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        if (send) ::send(s, bytes.data(), bytes.size(), 0);
        return s;
    };
    const int silent = raw("", false);
    std::vector<int> open;
    for (const std::string& bad : {std::string("NVMB"), std::string("GET / HTTP/1.0\r\n\r\n"), std::string(1, '\0'),
                                   std::string("NVMB\x01\x00\x00\x00", 8) + std::string(kMsgBusMaxBody + 100, 'y')})
        open.push_back(raw(bad, true));
    // Sent while the silent client and the four bad ones are still connected, so no open
    // connection may hold up the next sender.
    EXPECT_TRUE(MsgBusSend("norvan", 9, "after", folders));
    ::close(silent);
    for (int s : open) ::close(s);
    ASSERT_EQ(a.Count(), 1u);
    EXPECT_EQ(a.got[0], std::make_pair(9u, std::string("after")));
}

TEST_F(MsgBusTest, AnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    // Lets the other user reach the socket, so that the refusal comes from the server and is
    // counted; a closed folder would stop the child earlier.
    ASSERT_EQ(::chmod(home.Path().c_str(), 0755), 0);
    Inbox a;
    MsgBusServer server("norvan", a.Callback(), folders);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the child is no longer root and could not change it.
        // Leaving by _exit keeps the forked copy out of the parent's test run and cleanup.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(MsgBusSend("norvan", 1, "show", folders) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the message was accepted, 3: could not change user";
    EXPECT_EQ(server.Refused(), 1u);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_TRUE(MsgBusSend("norvan", 1, "show", folders));  // root is always let in
}

TEST(MsgBusNames, RegisteredIdsAreStableAndDistinct) {
    const uint32_t show = RegisterMessageName("YQ Norvane Registered Message");
    EXPECT_EQ(show, RegisterMessageName("YQ Norvane Registered Message"));
    EXPECT_NE(show, 0u);
    EXPECT_GE(show, 0xC0000000u);
    EXPECT_NE(show, RegisterMessageName("YQ Norvane Registered Messagf"));
}

TEST_F(MsgBusTest, AThrowingReceiverRefusesAndKeepsServing) {
    MsgBusServer server("norvan", [](uint32_t id, const std::string&) {
        if (id == 1) throw Exception("busy");
    }, folders);
    EXPECT_FALSE(MsgBusSend("norvan", 1, "", folders));
    EXPECT_TRUE(MsgBusSend("norvan", 2, "", folders));
}

TEST(MsgBusFolders, ProgramFolderFirstThenThePrivateRuntimeFolder) {
    nvtest::TempHome home;
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    const std::vector<std::string> f = MsgBusFolders();
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], home.Path());
    EXPECT_EQ(f[1].rfind("/run/user/1000/norvane-", 0), 0u) << f[1];
    EXPECT_EQ(f[1].size(), std::string("/run/user/1000/norvane-").size() + 8);
    EXPECT_EQ(MsgBusFolders(), std::vector<std::string>{home.Path()});
}


// The copy-data body, checked against Python's struct module as the independent reader.
TEST_F(MsgBusTest, CopyDataBodyForm) {
    // The explicit length 7 keeps the zero byte inside the data; without it the string would end
    // at rec.
    const CopyDataPacket in{0x0102030405060708ull, 0xA0B0C0D0u, std::string("rec\0ord", 7)};
    const std::string body = EncodeCopyData(in);
    const std::string file = home.File("body.bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    // '<QI' means little-endian and unpadded: 8 bytes of wParam, then 4 of dwData, so the data
    // begins at byte 12 and runs to the end.
    const std::string cmd = "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
                            "w,n=struct.unpack('<QI',d[:12]); print(hex(w),hex(n),d[12:]==b'rec\\x00ord')\" " + file;
    FILE* p = ::popen(cmd.c_str(), "r");
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, p));
    ::pclose(p);
    EXPECT_STREQ(line, "0x102030405060708 0xa0b0c0d0 True\n");

    CopyDataPacket out;
    ASSERT_TRUE(DecodeCopyData(body, out));
    EXPECT_EQ(out.wParam, in.wParam);
    EXPECT_EQ(out.dwData, in.dwData);
    EXPECT_EQ(out.data, in.data);
    // The 12-byte header is the lower limit: 11 bytes fail, 12 decode to empty data.
    EXPECT_FALSE(DecodeCopyData(std::string(11, 'x'), out));
    ASSERT_TRUE(DecodeCopyData(std::string(12, '\0'), out));
    EXPECT_TRUE(out.data.empty());
}

// A receiver answering with a number: the sender gets it; the plain receivers answer 0; a refusal
// (thrown) leaves the result untouched and reports not accepted.
TEST_F(MsgBusTest, ReceiverAnswersWithANumber) {
    MsgBusServer quillet("Quillet-42", MsgBusWithResult{}, [](uint32_t id, const std::string& body) -> int64_t {
        CopyDataPacket p;
        if (id != kMsgCopyData || !DecodeCopyData(body, p)) throw std::runtime_error("not copy-data");
        return p.wParam == 42 ? kCopyDataAccepted : -5;
    }, folders);
    Inbox plain;
    MsgBusServer other("norvan", plain.Callback(), folders);

    int64_t result = 0;
    EXPECT_TRUE(MsgBusSendForResult("Quillet-42", kMsgCopyData, EncodeCopyData({42, 0, "x"}), result, folders));
    EXPECT_EQ(result, kCopyDataAccepted);
    EXPECT_TRUE(MsgBusSendForResult("Quillet-42", kMsgCopyData, EncodeCopyData({7, 0, "x"}), result, folders));
    EXPECT_EQ(result, -5);
    // 99 is neither the last answer nor 0, so a write by the refused call would show.
    result = 99;
    EXPECT_FALSE(MsgBusSendForResult("Quillet-42", 1, "short", result, folders));
    EXPECT_EQ(result, 99);
    EXPECT_TRUE(MsgBusSend("Quillet-42", kMsgCopyData, EncodeCopyData({42, 0, ""}), folders));
    EXPECT_TRUE(MsgBusSendForResult("norvan", 5, "x", result, folders));
    EXPECT_EQ(result, 0);
}

// Listing by prefix: case-sensitive, sockets only, each name once over several folders.
TEST_F(MsgBusTest, ReceiversListedByPrefix) {
    nvtest::TempHome second;
    Inbox a;
    MsgBusServer q1("Quillet-1", a.Callback(), folders);
    MsgBusServer q2("Quillet-2", a.Callback(), {second.Path()});
    // A name is claimed per folder, so a second Quillet-1 may live in another one; the listing
    // merges the two.
    MsgBusServer q1again("Quillet-1", a.Callback(), {second.Path()});
    MsgBusServer lower("quillet-3", a.Callback(), folders);
    MsgBusServer norvan("norvan", a.Callback(), folders);
    FILE* f = std::fopen(home.File("Quillet-9.sock").c_str(), "w");  // a plain file, not a receiver
    std::fclose(f);
    const std::vector<std::string> both{home.Path(), second.Path(), home.File("missing")};
    EXPECT_EQ(MsgBusReceivers("Qui", both), (std::vector<std::string>{"Quillet-1", "Quillet-2"}));
    // Ordered by byte value, so capital Q comes before n and q. Quillet-2 is absent because its
    // socket is in the second folder only.
    EXPECT_EQ(MsgBusReceivers("", folders), (std::vector<std::string>{"Quillet-1", "norvan", "quillet-3"}));
    EXPECT_TRUE(MsgBusReceivers("Zz", both).empty());
}

}  // namespace
}  // namespace nv
