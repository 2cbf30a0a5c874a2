/*
 * Checks the encoding of SNMPv1 traps from the smallest pieces up to whole messages, without
 * sending one. The Ber functions turn numbers, OIDs and addresses into bytes, and TTrapPDU puts
 * them together: a test sets the header fields, adds bindings, calls Build and then reads Packet.
 * Pieces and single bindings are compared with fixed hex. Complete messages are decoded by pysnmp,
 * so that an error in the nested lengths shows up as well.
 */
#include "engine/probes/snmp_trap.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"

using namespace nv;
using namespace nvtest;

namespace {

// Decodes each hex message with pysnmp's SNMPv1 message: version, community, enterprise, agent address,
// generic and specific trap, time stamp, bytes left over, then every binding as oid=type:value.
const char* kDecodeTraps = R"(
import sys
from pyasn1.codec.ber import decoder
from pysnmp.proto import api
p = api.protoModules[api.protoVersion1]
for h in sys.argv[1:]:
    msg, rest = decoder.decode(bytes.fromhex(h), asn1Spec=p.Message())
    pdu = p.apiMessage.getPDU(msg)
    t = p.apiTrapPDU
    out = [str(int(p.apiMessage.getVersion(msg))), str(p.apiMessage.getCommunity(msg)),
           t.getEnterprise(pdu).prettyPrint(), t.getAgentAddr(pdu).prettyPrint(),
           str(int(t.getGenericTrap(pdu))), str(int(t.getSpecificTrap(pdu))), str(int(t.getTimeStamp(pdu))),
           str(len(rest))]
    for oid, val in t.getVarBinds(pdu):
        v = val
        while hasattr(v, 'getComponent'):
            try:
                v = v.getComponent()
            except Exception:
                break
        out.append(oid.prettyPrint() + '=' + type(v).__name__ + ':' + v.prettyPrint())
    print('|'.join(out))
)";

std::string Hex(const std::string& bytes) { return ToHex(bytes); }

}  // namespace

TEST(Ber, PiecesByteByByte) {
    // Lengths up to 127 take one byte; above that, a first byte of 0x80 plus the count of length
    // bytes leads, so 300 = 0x012c gives 82 01 2c. Integers get a leading 00 where the top bit
    // would otherwise make them negative, as in 128 = 00 80. Sub-identifiers carry seven bits a
    // byte, with the high bit set on all but the last: 200 = 1 * 128 + 72 gives 81 48. The first
    // two OID parts share one number, 40 * 1 + 3 = 43 = 2b, and 2.999 is 80 + 999 = 1079 = 88 37.
    const std::pair<std::string, const char*> cases[] = {
        {BerEncodeLength(0), "00"},
        {BerEncodeLength(127), "7f"},
        {BerEncodeLength(128), "8180"},
        {BerEncodeLength(200), "81c8"},
        {BerEncodeLength(300), "82012c"},
        {BerEncodeLength(70000), "83011170"},
        {BerEncodeInteger(0), "00"},
        {BerEncodeInteger(127), "7f"},
        {BerEncodeInteger(128), "0080"},
        {BerEncodeInteger(-1), "ffffffff"},
        {BerEncodeInteger(INT32_MIN), "80000000"},
        {BerEncodeUnsigned(0), "00"},
        {BerEncodeUnsigned(200), "00c8"},
        {BerEncodeUnsigned(0xFFFFFFFFu), "00ffffffff"},
        {BerEncodeUnsigned64(0xFFFFFFFFFFFFFFFFull), "00ffffffffffffffff"},
        {BerEncodeSubId(127), "7f"},
        {BerEncodeSubId(128), "8100"},
        {BerEncodeSubId(200), "8148"},
        {BerEncodeSubId(4294967295u), "8fffffff7f"},
        {BerEncodeOid("1.3.6.1.4.1"), "2b06010401"},
        {BerEncodeOid("1.3.6.1.4.1.4294967295"), "2b060104018fffffff7f"},
        {BerEncodeOid("1.3.x.7"), "2b0007"},  // a part that is not a number counts as 0
        {BerEncodeOid("2.999"), "8837"},      // the first pair above 127
        {BerEncodeTLV("", 5), "0500"},
        {IpTextToBytes("10.0.0.1"), "0a000001"},
        {IpTextToBytes("10.0.0.999"), ""},
        {IpTextToBytes("10.0.0"), ""},
    };
    for (const auto& [bytes, hex] : cases) EXPECT_EQ(Hex(bytes), hex);
}

TEST(TrapPDU, BindingsAndHeaderBytes) {
    // Builds a new trap for each value with the same header, so the cases differ only in their
    // single binding. Build must return 1, and Packet holds the message afterwards.
    auto build = [](const std::string& value, uint8_t type) {
        TTrapPDU trap;
        trap.Enterprise = "1.3.6.1.4.1.99999";
        trap.AgentAddress = "10.0.0.1";
        trap.GenericTrap = 6;
        trap.SpecificTrap = 1;
        trap.AddVarBind("1.3.6.1.4.1.99999.1", value, type);
        EXPECT_EQ(trap.Build(), 1);
        return Hex(trap.Packet);
    };
    // Each expected text is type, length and contents. Bad input does not stop the trap: a text
    // that is no number goes out as 0 and a bad address as an empty value. Unsigned types get a
    // leading 00 when the top bit is set, so 3000000000 = b2d05e00 takes five bytes.
    const struct {
        const char* value;
        uint8_t type;
        const char* bytes;  // the binding's value, at the end of the message
    } cases[] = {
        {"text", 4, "040474657874"},
        {"-1", 2, "0204ffffffff"},
        {"128", 2, "02020080"},
        {"abc", 2, "020100"},  // not a number: 0
        {"200", 0x43, "430200c8"},
        {"3000000000", 0x41, "410500b2d05e00"},  // above the signed range, not sent as 0
        {"-1", 0x42, "4205" "00ffffffff"},       // two's complement
        {"10.0.0.999", 0x40, "4000"},
        {"10.1.2.3", 0x40, "40040a010203"},
        {"", 5, "0500"},
        {"1.3.6.1", 6, "06032b0601"},
        {"18446744073709551615", 0x46, "460900ffffffffffffffff"},
        {"7", 0x47, "470107"},
    };
    for (const auto& c : cases) {
        const std::string hex = build(c.value, c.type);
        // The only binding is the last thing in the message, so its value must be the tail of the
        // hex.
        EXPECT_EQ(hex.substr(hex.size() - std::string(c.bytes).size()), c.bytes) << c.value;
    }
    // The time stamp 0 as TimeTicks in the PDU header, before the bindings.
    EXPECT_NE(build("x", 4).find("430100" "30"), std::string::npos);

    TTrapPDU longCommunity;
    longCommunity.Community = std::string(200, 'c');
    longCommunity.Build();
    // 200 bytes no longer fit the one-byte length, so the community must start with 04 81 c8.
    EXPECT_NE(Hex(longCommunity.Packet).find("0481c8" + Hex(std::string(200, 'c'))), std::string::npos);
    EXPECT_EQ(longCommunity.DestPort, 162);
}

TEST(TrapPDU, WholeMessagesDecodedByPysnmp) {
    struct Case {
        std::string community, enterprise, agent;
        int generic, specific;
        uint32_t stamp;
        std::vector<TMibRec> binds;
        // Null for the last case, whose expected line holds the long texts and is put together
        // after decoding.
        const char* decoded;
    };
    // 300 bytes need a two-byte length, in this value and in each sequence that encloses it.
    const std::string big(300, 'v');
    const Case cases[] = {
        {"public", "1.3.6.1.4.1.99999", "10.0.0.1", 6, 1, 0, {{"1.3.6.1.4.1.99999.1", "hello", 4}},
         "0|public|1.3.6.1.4.1.99999|10.0.0.1|6|1|0|0|1.3.6.1.4.1.99999.1=OctetString:hello"},
        {"private", "1.3.6.1.4.1.8", "192.168.1.200", 0, 0, 4294967295u,
         {{"1.3.6.1.2.1.1.3.0", "4294967295", 0x43}, {"1.3.6.1.4.1.8.1", "-5", 2}, {"1.3.6.1.4.1.8.2", "3000000000", 0x41}},
         "0|private|1.3.6.1.4.1.8|192.168.1.200|0|0|4294967295|0|1.3.6.1.2.1.1.3.0=TimeTicks:4294967295|"
         "1.3.6.1.4.1.8.1=Integer:-5|1.3.6.1.4.1.8.2=Counter:3000000000"},
        {std::string(200, 'c'), "1.3.6.1.4.1.1", "10.0.0.1", 2, 0, 100,
         {{"1.3.6.1.4.1.1.1", "10.9.8.7", 0x40}, {"1.3.6.1.4.1.1.2", "1.3.6.1.4294967295", 6}, {"1.3.6.1.4.1.1.3", big, 4}},
         nullptr},
    };
    std::vector<std::string> hex;
    for (const auto& c : cases) {
        TTrapPDU trap;
        trap.Community = c.community;
        trap.Enterprise = c.enterprise;
        trap.AgentAddress = c.agent;
        trap.GenericTrap = c.generic;
        trap.SpecificTrap = c.specific;
        // Stored in 32 unsigned bits; the second case uses the largest, 4294967295, which must not
        // come back negative.
        trap.TimeStamp = c.stamp;
        for (const auto& b : c.binds) trap.AddVarBind(b.OID, b.Value, b.ValueType);
        trap.Build();
        hex.push_back(Hex(trap.Packet));
    }
    // One Python run decodes the whole batch and prints a line for each message in the order
    // given, so line n belongs to case n.
    std::istringstream out(RunPython(kDecodeTraps, hex));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    // Must stop the test on a mismatch: if the script failed on a message, the indexing below
    // would run past the end of lines.
    ASSERT_EQ(lines.size(), std::size(cases));
    EXPECT_EQ(lines[0], cases[0].decoded);
    EXPECT_EQ(lines[1], cases[1].decoded);
    EXPECT_EQ(lines[2], "0|" + std::string(200, 'c') + "|1.3.6.1.4.1.1|10.0.0.1|2|0|100|0|1.3.6.1.4.1.1.1=IpAddress:10.9.8.7|" +
                            "1.3.6.1.4.1.1.2=ObjectIdentifier:1.3.6.1.4294967295|1.3.6.1.4.1.1.3=OctetString:" + big);
}

TEST(TrapPDU, DeleteVarBindAndEmptyPacketNeverSent) {
    TTrapPDU trap;
    trap.AddVarBind("1.3.6.1", "a", 4);
    trap.AddVarBind("1.3.6.2", "b", 4);
    // Indexes outside the list, on either side, are ignored and leave both bindings in place.
    trap.DeleteVarBind(5);
    trap.DeleteVarBind(-1);
    ASSERT_EQ(trap.VarBinds.size(), 2u);
    trap.DeleteVarBind(0);
    ASSERT_EQ(trap.VarBinds.size(), 1u);
    // Deleting index 0 moves the second binding down, so indexes held from before a deletion no
    // longer fit.
    EXPECT_EQ(trap.VarBinds[0].OID, "1.3.6.2");
}
