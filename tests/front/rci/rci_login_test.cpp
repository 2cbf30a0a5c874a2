/*
 * Judges login packets against a list of operators with no socket or event loop: BuildRCILogin
 * makes the packet as a client would, and CheckOperatorLogin reads it straight from memory. Its
 * result comes back in four places, the return value, the reply text, the operator record and the
 * session key, and the table of cases compares them together. Damaged frames and the address rule
 * of AcceptsAddress are tried apart from that table.
 */
#include "front/rci/rci_login.h"

#include <gtest/gtest.h>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "tests/front/rci_fixture.h"

using namespace nv;
using nvtest::RecordingHost;

namespace {

struct LoginCase {
    const char* name;
    const char* password;
    const char* peer;
    bool ok;
    const char* reply;
    // Filled in for a refused login too when the name is known, so that the refusal can be logged
    // under that operator; empty for an unknown name.
    const char* operatorFound;  // op.Name after the check
};

}  // namespace

TEST(RciOperatorLogin, OperatorChecksInOrder) {
    RecordingHost h;
    h.AddOperator("Ann", "pa55", 0xFFFF, "10.0.0.9\r\n127.0.0.1\r\n 192.168.1.5 ", "011");
    // Rights of 0 do not stop a login; they limit the commands that come after it.
    h.AddOperator("Bob", "", 0, "127.0.0.1", "1");
    // Password and address are both right here, so the status alone refuses it, with the same
    // reply as a wrong password.
    h.AddOperator("Off", "pw", 0xFFFF, "127.0.0.1", "1", usDisabled);
    h.AddOperator("Listed", "pw", 0xFFFF, "127.0.0.1", "0");
    h.AddOperator("NoMarks", "pw", 0xFFFF, "127.0.0.1", "");
    const LoginCase cases[] = {
        {"Ann", "pa55", "127.0.0.1", true, "200\n", "Ann"},
        {"ann", "pa55", "192.168.1.5", true, "200\n", "Ann"},  // name without case; address trimmed
        {"Bob", "", "127.0.0.1", true, "200\n", "Bob"},        // empty password, empty digest
        {"Ann", "wrong", "127.0.0.1", false, "602\nInvalid user name or password", "Ann"},
        {"Nobody", "pa55", "127.0.0.1", false, "602\nInvalid user name or password", ""},
        {"Ann", "pa55", "10.0.0.9", false, "602\nUnacceptable IP address", "Ann"},  // listed, mark 0
        {"Ann", "pa55", "10.0.0.99", false, "602\nUnacceptable IP address", "Ann"},
        {"Listed", "pw", "127.0.0.1", false, "602\nUnacceptable IP address", "Listed"},
        {"NoMarks", "pw", "127.0.0.1", false, "602\nUnacceptable IP address", "NoMarks"},
        {"Off", "pw", "127.0.0.1", false, "602\nInvalid user name or password", "Off"},
        {"Bob", "x", "127.0.0.1", false, "602\nInvalid user name or password", "Bob"},
    };
    for (const LoginCase& c : cases) {
        std::string key, packet;
        BuildRCILogin(c.name, c.password, key, packet);
        TUserRec op;
        // Starts non-empty so that a refusal which left the old key in place would show.
        std::string reply, gotKey = "stale";
        EXPECT_EQ(CheckOperatorLogin(h.users, c.peer, packet, op, reply, gotKey), c.ok) << c.name << " " << c.peer;
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_EQ(op.Name, c.operatorFound) << c.name;
        // Both sides must hold the same key, since later requests are enciphered with it.
        EXPECT_EQ(gotKey, c.ok ? key : "") << c.name;
    }
}

TEST(RciOperatorLogin, FrameRefusalsComeFromTheFrame) {
    RecordingHost h;
    h.AddOperator("Ann", "pa55", 0xFFFF);
    std::string key, packet;
    BuildRCILogin("Ann", "pa55", key, packet);
    TUserRec op;
    std::string reply, gotKey;
    // One byte more than the leading length announces: refused although the login inside is
    // correct.
    EXPECT_FALSE(CheckOperatorLogin(h.users, "127.0.0.1", packet + "x", op, reply, gotKey));
    EXPECT_EQ(reply, "602\nInvalid init packet");
    std::string marker = packet;
    // Offset 6 lies past the four length bytes, so the length still agrees and the refusal is
    // about the method.
    marker[6] = '\x13';
    EXPECT_FALSE(CheckOperatorLogin(h.users, "127.0.0.1", marker, op, reply, gotKey));
    EXPECT_EQ(reply, "602\nInvalid authentication method");
    // Neither refusal got as far as filling in an operator, unlike a wrong password.
    EXPECT_EQ(op.Name, "");
}

TEST(RciOperatorLogin, AddressMarksPairWithAddressLines) {
    TUserRec u;
    u.Status = usEnabled;
    u.Addresses = "1.1.1.1\r\n2.2.2.2\r\n3.3.3.3";
    u.AddressMarks = "10";  // the third address has no mark
    EXPECT_TRUE(AcceptsAddress(u, "1.1.1.1"));
    EXPECT_FALSE(AcceptsAddress(u, "2.2.2.2"));
    // A missing mark counts as a refusal, as a 0 does.
    EXPECT_FALSE(AcceptsAddress(u, "3.3.3.3"));
    EXPECT_FALSE(AcceptsAddress(u, ""));
}
