/*
 * Checks the SNTP query against local UDP servers that answer with prepared packets. A Python
 * script packs the replies, so the expected bytes do not come from the code under test. Each table
 * row is turned into one packet, served by a server of its own, and the result code, error text
 * and decoded time are compared with the row. A second test covers replies of the wrong size or
 * content and a server that gives no answer.
 */
#include "engine/probes/sntp.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

// Server answers packed by Python's struct module: header byte, stratum, and the transmit time
// for the given UTC date; "short" cuts the packet to 40 bytes.
const char* kReplies = R"(
import struct, sys, datetime
for row in sys.argv[1:]:
    li, when, frac = row.split(',')
    if when == 'zero':
        secs = 0
    else:
        t = datetime.datetime.strptime(when, '%Y-%m-%dT%H:%M:%S')
        secs = int((t - datetime.datetime(1900, 1, 1)).total_seconds()) % 2**32
    pkt = struct.pack('!BBbb11I', (int(li) << 6) | (4 << 3) | 4, 1, 6, -20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      secs, int(frac))
    print(pkt.hex())
)";

// The row is the script's input: leap indicator, UTC date or "zero", and the fraction of a second
// in units of 1/2^32. The date fields are compared only when result is positive, so failing rows
// leave them 0.
struct Reply {
    const char* row;
    int result;
    const char* error;
    int year, month, day, hour, minute, second, msec;
};

}  // namespace

TEST(SntpQuery, AgainstFakeResponder) {
    // A fraction of 2147483648 is half of 2^32, hence 500 ms. The 2040 date lies 4433702400
    // seconds after 1900, which wraps to 138735104 in the 32-bit field, so the query must place
    // small values in the era after 2036.
    const Reply cases[] = {
        {"0,2024-03-05T14:07:09,2147483648", 48, "", 2024, 3, 5, 14, 7, 9, 500},
        {"0,2040-07-01T00:00:00,0", 48, "", 2040, 7, 1, 0, 0, 0, 0},  // next NTP era
        {"3,2024-03-05T14:07:09,0", -100, "server's clock not synchronized", 0, 0, 0, 0, 0, 0, 0},
        {"0,zero,0", -100, "server's clock not synchronized", 0, 0, 0, 0, 0, 0, 0},
    };
    std::vector<std::string> rows;
    for (const auto& c : cases) rows.push_back(c.row);
    std::istringstream hex(RunPython(kReplies, rows));
    std::vector<std::string> packets;
    for (std::string line; std::getline(hex, line);) packets.push_back(FromHex(line));
    // Packets are matched to cases by position, so a script that failed or skipped a row must end
    // the test here.
    ASSERT_EQ(packets.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string packet = packets[i];
        // The handler refers to packet, which is therefore declared first and outlives the server.
        FakeUdpServer server([&](const std::string&) { return packet; });
        // The old text must be replaced: a successful query has to leave the error empty.
        std::string err = "stale";
        TDateTime when = -1;
        EXPECT_EQ(SntpQuery("127.0.0.1", server.Port(), 2, err, when), c.result) << c.row;
        EXPECT_EQ(err, c.error) << c.row;
        if (c.result > 0) {
            int y, m, d, h, n, s, z;
            DecodeDate(when, y, m, d);
            DecodeTime(when, h, n, s, z);
            EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}),
                      (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec}))
                << c.row;
        }
        // The request is the 48-byte client packet: version 1, mode 3.
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // 0x0b is 1 << 3 | 3, and the 94 zero digits are the other 47 bytes.
        EXPECT_EQ(ToHex(requests[0]), "0b" + std::string(94, '0'));
    }
}

TEST(SntpQuery, ShortGarbageAndSilentServers) {
    std::string err;
    TDateTime when = 0;
    // 0x24 is leap indicator 0, version 4, mode 4, a plausible server header, so only the length
    // of 40 bytes is wrong.
    FakeUdpServer shortServer([](const std::string&) { return std::string(40, '\x24'); });
    EXPECT_EQ(SntpQuery("127.0.0.1", shortServer.Port(), 2, err, when), -101);
    EXPECT_EQ(err, "incorrect reply packet");

    FakeUdpServer garbage([](const std::string&) { return std::string(1500, '\xff'); });
    EXPECT_EQ(SntpQuery("127.0.0.1", garbage.Port(), 2, err, when), -100);  // leap indicator 3

    FakeUdpServer silent([](const std::string&) { return std::string(); });
    EXPECT_EQ(SntpQuery("127.0.0.1", silent.Port(), 1, err, when), 0);
    EXPECT_EQ(err, "Timeout");
}
