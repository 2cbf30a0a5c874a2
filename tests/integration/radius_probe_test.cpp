#include "engine/probes/radius.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "engine/net/ip_helpers.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

// A RADIUS responder written from the RFC in Python: it decodes the request (user name, the
// recovered password, NAS address), accepts bob/pw, and signs the answer with the secret.
// "mode" spoils the answer: badauth (wrong signature), badid (other identifier).
const char* kResponder = R"(
import hashlib, struct, sys
secret, req, mode = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), sys.argv[3]
code, ident, length = struct.unpack('!BBH', req[:4])
auth, attrs, pos = req[4:20], {}, 20
while pos < length:
    t, l = req[pos], req[pos + 1]
    attrs.setdefault(t, req[pos + 2:pos + l]); pos += l
hidden, pw, prev = attrs.get(2, b''), b'', auth
for i in range(0, len(hidden), 16):
    h = hashlib.md5(secret + prev).digest()
    pw += bytes(a ^ b for a, b in zip(h, hidden[i:i + 16])); prev = hidden[i:i + 16]
pw = pw.rstrip(b'\0')
user = attrs.get(1, b'')
rcode = 2 if (user, pw) == (b'bob', b'pw') else 3
if mode == 'badid': ident = (ident + 1) % 256
body = struct.pack('!BB', 18, 7) + b'hello'
hdr = struct.pack('!BBH', rcode, ident, 20 + len(body))
sig = hashlib.md5(hdr + auth + body + secret).digest()
if mode == 'badauth': sig = bytes(16)
print((hdr + sig + body).hex())
print(code, length, user.decode(), pw.hex(), len(hidden), '.'.join(str(b) for b in attrs.get(4, b'')))
)";

struct PythonRadius {
    std::string secret;
    std::string mode = "ok";
    std::mutex m;
    std::string seen;  // the decoded request of the last call
    FakeUdpServer server{[this](const std::string& req) {
        std::istringstream out(RunPython(kResponder, {ToHex(secret), ToHex(req), mode}));
        std::string reply;
        std::getline(out, reply);
        std::lock_guard<std::mutex> lock(m);
        std::getline(out, seen);
        return FromHex(reply);
    }};
    std::string Seen() {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }
};

}  // namespace

TEST(RadiusCheck, AgainstPythonResponder) {
    PythonRadius radius;
    radius.secret = "testing123";
    const std::string nas = AddrToStr(GetLocalAddress());
    std::string err = "stale";
    EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "testing123", "pw", "bob"), 2);
    EXPECT_EQ(err, "");
    // Access-Request, 20 + (2+3) + (2+16) + (2+4) bytes; the password recovered from the 16-byte block.
    EXPECT_EQ(radius.Seen(), "1 49 bob " + ToHex("pw") + " 16 " + nas);

    EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "testing123", "wrong", "bob"), 3);
    const std::string twenty = "abcdefghijklmnopqrst";
    EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "testing123", twenty, "bob"), 3);
    EXPECT_EQ(radius.Seen(), "1 65 bob " + ToHex(twenty) + " 32 " + nas);
    EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "testing123", "", "bob"), 3);
    EXPECT_EQ(radius.Seen(), "1 49 bob  16 " + nas);
}

TEST(RadiusCheck, RejectsAnswersThatAreNotOurs) {
    PythonRadius radius;
    radius.secret = "testing123";
    std::string err;
    for (const char* mode : {"badauth", "badid"}) {
        radius.mode = mode;
        EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "testing123", "pw", "bob"), -201) << mode;
        EXPECT_EQ(err, "incorrect reply packet");
    }
    // A server with another secret signs with it: the answer does not verify.
    radius.mode = "ok";
    EXPECT_EQ(RadiusCheck("127.0.0.1", radius.server.Port(), 3, err, "other-secret", "pw", "bob"), -201);

    FakeUdpServer shortReply([](const std::string& r) { return r.substr(0, 12); });
    EXPECT_EQ(RadiusCheck("127.0.0.1", shortReply.Port(), 3, err, "s", "pw", "bob"), -201);
    // An echo of the request carries our identifier but not the server's signature.
    FakeUdpServer echo([](const std::string& r) { return r; });
    EXPECT_EQ(RadiusCheck("127.0.0.1", echo.Port(), 3, err, "s", "pw", "bob"), -201);
    // Length field larger than the datagram.
    FakeUdpServer lying([](const std::string& r) {
        std::string a = r;
        a[2] = '\x0f';
        return a;
    });
    EXPECT_EQ(RadiusCheck("127.0.0.1", lying.Port(), 3, err, "s", "pw", "bob"), -201);
}

TEST(RadiusCheck, FailuresBeforeAnAnswer) {
    std::string err;
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    EXPECT_EQ(RadiusCheck("127.0.0.1", silent.Port(), 1, err, "s", "pw", "bob"), 0);
    EXPECT_EQ(err, "Timeout");
    EXPECT_EQ(RadiusCheck(std::string(70, 'x') + ".invalid", 1812, 1, err, "s", "pw", "bob"), -2);
    EXPECT_EQ(err, "Cannot resolve server name to IP address");
    // A user name that does not fit an attribute: the packet is refused, result 0 with the reason.
    EXPECT_EQ(RadiusCheck("127.0.0.1", silent.Port(), 1, err, "s", "pw", std::string(300, 'u')), 0);
    EXPECT_EQ(err, "Attribute value cannot exceed 253 bytes");
    EXPECT_EQ(silent.Requests().size(), 1u);
}
