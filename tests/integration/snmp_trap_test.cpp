// SNMPv1 traps received by Net-SNMP's snmptrapd on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/probes/snmp_trap.h"
#include "tests/support/private_loopback.h"
#include "tests/support/snmp_servers.h"

using namespace nv;
using namespace nvtest;

TEST(SnmpTrap, FieldsAsSnmptrapdPrintsThem) {
    // One receiver serves all cases, so its list grows by one line per trap: after case i it holds
    // i + 1 lines and the newest is lines[i].
    SnmpTrapReceiver receiver;
    ASSERT_TRUE(receiver.Ok());
    // The value is given as text and the type byte selects its encoding: 4 is an octet string, 2
    // an INTEGER, 0x41 a Counter32. 3000000000 is above 2147483647, so it checks that the counter
    // is not treated as a signed 32-bit number.
    const struct {
        std::string community;
        int generic, specific;
        uint32_t stamp;
        std::string oid, value;
        uint8_t type;
        std::string line;
    } cases[] = {
        {"public", 6, 1, 0, "1.3.6.1.4.1.99999.1", "hello", 4,
         "TRAP|0|public|10.0.0.1|.1.3.6.1.4.1.99999|6|.1|0|.1.3.6.1.4.1.99999.1 = STRING: \"hello\""},
        {"secret", 6, 7, 12345, "1.3.6.1.4.1.99999.2", "3000000000", 0x41,
         "TRAP|0|secret|10.0.0.1|.1.3.6.1.4.1.99999|6|.7|12345|.1.3.6.1.4.1.99999.2 = Counter32: 3000000000"},
        {"public", 3, 0, 100, "1.3.6.1.2.1.2.2.1.1.2", "-5", 2,
         "TRAP|0|public|10.0.0.1|.1.3.6.1.4.1.99999|3|0|100|.1.3.6.1.2.1.2.2.1.1.2 = INTEGER: -5"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        TTrapPDU trap;
        trap.DestHost = "127.0.0.1";
        trap.DestPort = receiver.Port();
        trap.Community = c.community;
        trap.Enterprise = "1.3.6.1.4.1.99999";
        // The agent address is a field inside the PDU. The trap travels over loopback, yet the
        // receiver must print 10.0.0.1.
        trap.AgentAddress = "10.0.0.1";
        trap.GenericTrap = c.generic;
        trap.SpecificTrap = c.specific;
        trap.TimeStamp = c.stamp;
        trap.AddVarBind(c.oid, c.value, c.type);
        const int sent = trap.Send();
        EXPECT_EQ(sent, static_cast<int>(trap.Packet.size()));
        const auto lines = receiver.Traps(i + 1);
        // An assertion, because lines[i] below would be out of range if a trap were missing.
        ASSERT_EQ(lines.size(), i + 1) << "trap " << i;
        EXPECT_EQ(lines[i], c.line);
    }
}

TEST(SnmpTrap, SendSnmpTrapGoesToPort162) {
    if (::geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    // SendSnmpTrap has no port argument, so the receiver must own port 162. The namespace has
    // ports of its own, and it must be entered before the receiver is created.
    PrivateLoopback ns;
    ASSERT_TRUE(ns.Ok());
    SnmpTrapReceiver receiver(162);
    ASSERT_TRUE(receiver.Ok());
    const int sent = SendSnmpTrap("127.0.0.1", "192.168.7.8", "1.3.6.1.4.1.99999", "public", 6, 3, 4200,
                                  "1.3.6.1.4.1.99999.5", "disk full", 4);
    EXPECT_GT(sent, 0);
    const auto lines = receiver.Traps(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "TRAP|0|public|192.168.7.8|.1.3.6.1.4.1.99999|6|.3|4200|.1.3.6.1.4.1.99999.5 = STRING: \"disk full\"");
    // Names under .invalid are reserved never to resolve, which gives the fixed result -2.
    EXPECT_EQ(SendSnmpTrap("no-such-host.invalid", "", "1.3.6.1.4.1.1", "public", 0, 0, 0, "1.3.6.1", "x", 4), -2);
}
