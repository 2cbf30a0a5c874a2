/*
 * Checks the helpers that parse, step and convert IPv4 addresses, and the tables that turn errno
 * values into Winsock codes and texts. Parsing and stepping work on four separate octets, while
 * the conversions use one 32-bit value in network order. Look-ups that fail return kInaddrNone,
 * and the names tried here are ones the machine can answer or refuse by itself.
 */
#include "engine/net/ip_helpers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/net/address_ranges.h"
#include "engine/net/socket_error_texts.h"

using namespace nv;

namespace {

// A name the resolver refuses before asking any server (a label may hold at most 63 bytes),
// so the "unknown host" cases never leave this machine.
const std::string kUnresolvable = std::string(70, 'x') + ".invalid";

}  // namespace

TEST(ParseIpAddress, AcceptsOnlyFourOctetsFromTheFirstTwentyCharacters) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t a, b, c, d;
    } cases[] = {
        {"  192.168.1.10 ", true, 192, 168, 1, 10},
        {"0.0.0.0", true, 0, 0, 0, 0},
        {"255.255.255.255", true, 255, 255, 255, 255},
        {"1.2.3", false, 1, 2, 3, 0},
        {"1.2.3.4.5", false, 1, 2, 3, 4},
        {"256.1.1.1", false, 256, 1, 1, 1},
        {"1.2.3.-1", false, 1, 2, 3, 65535},
        {"a.b.c.d", false, 0, 0, 0, 0},
        {"1..3.4", false, 1, 0, 3, 4},
        {"10.0.0.1 - 10.0.0.20", false, 10, 0, 0, 0},
        // Only the first 20 characters count: the fourth dot lies beyond them.
        {"000000000010.0.0.100.5", true, 10, 0, 0, 100},
        {"10.0.0.1            .5", false, 10, 0, 0, 0},
        {"1.2.3.4x", false, 1, 2, 3, 0},
    };
    for (const auto& c : cases) {
        // The 9s show that a failed parse writes its outputs too: "1.2.3" gives 1, 2, 3, 0. An
        // octet that is no number becomes 0, one out of range keeps its value (256), and -1 wraps
        // to 65535 in 16 bits. Callers must therefore go by the result, not by the octets.
        uint16_t a = 9, b = 9, cc = 9, d = 9;
        EXPECT_EQ(ParseIpAddress(c.text, a, b, cc, d), c.ok) << c.text;
        EXPECT_EQ((std::vector<uint16_t>{a, b, cc, d}), (std::vector<uint16_t>{c.a, c.b, c.c, c.d})) << c.text;
    }
}

TEST(IncIpAddress, SkipsOctetZeroAfterACarry) {
    struct Case {
        uint16_t in[4];
        uint16_t out[4];
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 5}},
        {{1, 2, 3, 255}, {1, 2, 4, 1}},
        {{10, 0, 255, 255}, {10, 1, 1, 1}},
        {{10, 255, 255, 255}, {11, 1, 1, 1}},
        {{255, 255, 255, 255}, {1, 1, 1, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        uint16_t a = c.in[0], b = c.in[1], cc = c.in[2], d = c.in[3];
        IncIpAddress(a, b, cc, d);
        EXPECT_EQ((std::vector<uint16_t>{a, b, cc, d}),
                  (std::vector<uint16_t>{c.out[0], c.out[1], c.out[2], c.out[3]}));
    }
}

TEST(IpHelpers, ConvertsBetweenTextAndNetworkOrder) {
    EXPECT_EQ(AddrToStr(inet_addr("192.168.0.1")), "192.168.0.1");
    EXPECT_EQ(AddrToStr(inet_addr("10.0.0.5")), "10.0.0.5");
    EXPECT_EQ(HostToAddr("10.1.2.3"), inet_addr("10.1.2.3"));
    // An empty name counts as a failure and is not taken for the local host.
    EXPECT_EQ(HostToAddr(""), kInaddrNone);
    EXPECT_EQ(HostToAddr("localhost"), inet_addr("127.0.0.1"));
    EXPECT_EQ(HostToAddr(kUnresolvable), kInaddrNone);
    EXPECT_EQ(AddrToHostName(inet_addr("127.0.0.1")), "localhost");
}

TEST(IpHelpers, LocalNameAndAddressAreUsable) {
    EXPECT_FALSE(GetLocalHostName().empty());
    const uint32_t local = GetLocalAddress();
    EXPECT_NE(local, kInaddrNone);
    EXPECT_NE(AddrToStr(local), "127.0.1.1");
    EXPECT_NE(local, 0u);
}

TEST(WinSockErrors, TextsAndErrnoMapping) {
    struct Case {
        int code;
        const char* text;
    } texts[] = {
        {10061, "Connection refused"},
        {10060, "Connection timed out"},
        {10059, "Too many references:can't splice"},
        {10049, "Can't assign requested address"},
        {11002, "Non authoritative - host not found"},
        {11004, "Valid name, no data record of requested type"},
        {0, "Not a Winsock error"},
        {10000, "Not a Winsock error"},
        {11005, "Not a Winsock error"},
    };
    // Winsock codes overlap the ICMP status numbers: 11005 is a valid ICMP status but has no text
    // here, so a code must go to the text function of its own family.
    for (const auto& c : texts) EXPECT_EQ(WinSockErrorText(c.code), c.text) << c.code;

    struct Map {
        int err;
        int code;
    } maps[] = {
        {0, 0},
        {ECONNREFUSED, 10061},
        {ETIMEDOUT, 10060},
        {EAGAIN, 10035},
        {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10036},
        {EHOSTUNREACH, 10065},
        {ECONNRESET, 10054},
        {EADDRINUSE, 10048},
    };
    // On Linux EAGAIN and EWOULDBLOCK are the same number, so both rows must give 10035.
    for (const auto& m : maps) EXPECT_EQ(WinSockCodeFromErrno(m.err), m.code) << m.err;
    // Takes the errno value itself, not the Winsock code: ECONNREFUSED maps to 10061, whose text
    // this is.
    EXPECT_EQ(SocketErrorText(ECONNREFUSED), "Connection refused");
}
