/*
 * Checks the RADIUS client's packet building in memory; no packet is sent. A test calls NewPacket
 * first, which sets the code, identifier, authenticator and secret, and then adds attributes that
 * grow the packet behind its 20-byte header. Password hiding depends on that same secret and
 * authenticator, so both are handed to a Python script whose output must agree. The other tests
 * compare attribute bytes with fixed hex and probe the size limits from both sides.
 */
#include "engine/probes/radius.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "tests/support/loopback_servers.h"

using namespace nv;
using nvtest::FromHex;
using nvtest::RunPython;
using nvtest::ToHex;

namespace {

// User-Password hiding written from the RFC, independently of our code.
const char* kHideScript = R"(
import hashlib, sys
args = sys.argv[1:]
for n in range(0, len(args), 3):
    secret, auth, pw = (bytes.fromhex(a) for a in args[n:n+3])
    pw = pw + b'\0' * (-len(pw) % 16) if pw else b'\0' * 16
    out, prev = b'', auth
    for i in range(0, len(pw), 16):
        h = hashlib.md5(secret + prev).digest()
        prev = bytes(a ^ b for a, b in zip(h, pw[i:i+16]))
        out += prev
    print(out.hex())
)";

}  // namespace

TEST(RadiusPacket, PasswordHidingMatchesAnIndependentImplementation) {
    // The explicit length 7 keeps the embedded NUL, at which a plain literal would end. The whole
    // secret is 127 bytes, so code that treats it as a C string or hashes it in a small buffer
    // gives other bytes than the script.
    const std::string secret = std::string("s3cr\0t\xff", 7) + std::string(120, 'k');  // longer than 113 bytes too
    std::vector<std::string> args, ours;
    for (const std::string& password : {std::string(), std::string("a"), std::string(16, 'p'),
                                        std::string("twenty-chars-passwd!"), std::string(40, '\x01'),
                                        std::string("with\0nul", 8)}) {
        TRadiusClient client;
        client.NewPacket(1, secret);
        // Read after NewPacket, because the first hash block is taken over the secret and this
        // packet's authenticator. The script can only reproduce the result from the same 16 bytes.
        const std::string auth(reinterpret_cast<const char*>(client.Authenticator()), 16);
        const std::string hidden = client.HidePassword(password);
        // The hidden text is padded to whole 16-byte blocks: 20 characters give (20 + 15) / 16 *
        // 16 = 32 and 40 give 48. An empty password still takes one block, which the formula alone
        // would make 0.
        EXPECT_EQ(hidden.size(), password.empty() ? 16u : (password.size() + 15) / 16 * 16);
        // The order secret, authenticator, password must match the script, which takes its
        // arguments in threes. Hex carries the NUL and non-ASCII bytes through the command line.
        args.insert(args.end(), {ToHex(secret), ToHex(auth), ToHex(password)});
        ours.push_back(ToHex(hidden));
    }
    std::string want;
    for (const auto& h : ours) want += (want.empty() ? "" : "\n") + h;
    EXPECT_EQ(RunPython(kHideScript, args), want);
}

TEST(RadiusPacket, HeaderAndAttributesAreLaidOutInOrder) {
    TRadiusClient client;
    client.NewPacket(1, "secret");
    EXPECT_EQ(client.Packet()[0], 1);
    EXPECT_LT(client.Identifier(), 255);
    for (int i = 0; i < 16; ++i) EXPECT_LT(client.Authenticator()[i], 255);
    client.AddAttribute(1, "bob", TRadiusClient::kText);
    client.AddAttribute(5, 0x01020304u, TRadiusClient::kInteger);
    // inet_addr returns the address already in network order, so kAddress must keep the bytes as
    // they lie in memory, while kInteger turns the host value 0x01020304 into big-endian.
    client.AddAttribute(4, inet_addr("10.1.2.3"), TRadiusClient::kAddress);
    const std::string attrs(reinterpret_cast<const char*>(client.Packet()) + 20, client.Length() - 20);
    // An attribute is type, length, value, and the length counts its own two leading bytes: "bob"
    // gives 01, 05, 62 6f 62.
    EXPECT_EQ(ToHex(attrs), "0105626f62" "050601020304" "04060a010203");
    EXPECT_THROW(client.AddAttribute(1, "x", 7), ERadiusException);

    // Fresh packets differ: identifier and authenticator come from the random source.
    TRadiusClient other;
    other.NewPacket(1, "secret");
    // Only the 16-byte authenticators are compared, since two random one-byte identifiers would
    // coincide now and then.
    EXPECT_NE(ToHex(std::string(reinterpret_cast<const char*>(client.Authenticator()), 16)),
              ToHex(std::string(reinterpret_cast<const char*>(other.Authenticator()), 16)));
}

TEST(RadiusPacket, RefusesWhatDoesNotFit) {
    TRadiusClient client;
    client.NewPacket(1, "s");
    EXPECT_NO_THROW(client.AddAttribute(1, std::string(253, 'a'), TRadiusClient::kText));
    // The length byte covers type and length too, so 253 characters make 255, the most it can
    // hold, and 254 would need 256.
    EXPECT_THROW(client.AddAttribute(1, std::string(254, 'a'), TRadiusClient::kText), ERadiusException);
    // 20 + 15 * 255 = 3845; one more full attribute would pass 4095.
    for (int i = 0; i < 14; ++i) client.AddAttribute(1, std::string(253, 'a'), TRadiusClient::kText);
    EXPECT_EQ(client.Length(), 3845);
    try {
        client.AddAttribute(1, std::string(253, 'a'), TRadiusClient::kText);
        FAIL() << "no exception";
    } catch (const ERadiusException& e) {
        EXPECT_STREQ(e.what(), "Packet size cannot exceed 4086 bytes");
    }
    // 248 characters take 250 bytes, and 3845 + 250 is exactly 4095. This also shows that the
    // refused attribute left the packet's length unchanged.
    EXPECT_NO_THROW(client.AddAttribute(1, std::string(248, 'a'), TRadiusClient::kText));
    EXPECT_EQ(client.Length(), 4095);
}
