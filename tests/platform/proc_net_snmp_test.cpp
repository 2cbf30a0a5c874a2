/*
 * Checks the parser for the kernel's paired name and value lines, which returns a map from
 * Group.Name to a 64-bit number and drops what does not pair up or parse, first on fixed text and
 * then on the running system.
 */
#include "platform/proc_net_snmp.h"

#include <gtest/gtest.h>

using namespace nv;

TEST(ProcNetSnmp, PairsOfLinesByName) {
    const std::string text =
        "Ip: Forwarding DefaultTTL InReceives\n"
        "Ip: 2 64 18446744073709551615\n"
        "Icmp: InMsgs InErrors\n"
        "IcmpMsg: InType3 OutType3\n"  // a group without its values line
        "IcmpMsg: 7 9\n"
        "Tcp: RtoAlgorithm MaxConn InSegs OutSegs\n"
        "Tcp: 1 -1 4294967296 x\n"  // a value that is no number is left out
        "Udp: InDatagrams NoPorts\n"
        "Udp: 5\n"  // fewer values than names
        "garbage without colon\n"
        ": 1 2\n";
    const TProcNetSnmp c = ParseProcNetSnmp(text);
    // MaxConn's -1 is kept as its unsigned wrap, 18446744073709551615; the same number, given
    // without a sign for InReceives, is the largest that fits.
    const std::pair<const char*, uint64_t> expected[] = {
        {"Ip.Forwarding", 2},
        {"Ip.DefaultTTL", 64},
        {"Ip.InReceives", 18446744073709551615ull},
        {"IcmpMsg.InType3", 7},
        {"IcmpMsg.OutType3", 9},
        {"Tcp.RtoAlgorithm", 1},
        {"Tcp.MaxConn", static_cast<uint64_t>(-1)},
        {"Tcp.InSegs", 4294967296ull},
        {"Udp.InDatagrams", 5},
    };
    // Equal sizes rule out extra entries, such as one from the line without a group name.
    EXPECT_EQ(c.size(), std::size(expected));
    for (const auto& [name, value] : expected) {
        ASSERT_EQ(c.count(name), 1u) << name;
        EXPECT_EQ(c.at(name), value) << name;
    }
    EXPECT_EQ(c.count("Icmp.InMsgs"), 0u);
    EXPECT_EQ(c.count("Tcp.OutSegs"), 0u);
    EXPECT_TRUE(ParseProcNetSnmp("").empty());

    TProcNetSnmp live;
    ASSERT_TRUE(ReadProcNetSnmp(live));
    EXPECT_EQ(live.count("Tcp.InSegs"), 1u);
    EXPECT_FALSE(ReadProcNetSnmp(live, "/nonexistent/snmp"));
}
