/*
 * Builds SNMPv1 trap messages byte by byte in BER and sends them over UDP. The small encoders
 * return content bytes, and BerEncodeTLV puts type and length in front; since a length precedes
 * its data, TTrapPDU::Build works from the innermost values outwards. SendSnmpTrap fills a
 * TTrapPDU with one binding and calls Send, which builds the packet anew each time. Texts that do
 * not parse as numbers are encoded as 0 rather than reported.
 */
#include "engine/probes/snmp_trap.h"

#include "engine/net/address_ranges.h"
#include "engine/net/blocking_socket.h"
#include "engine/probes/snmp_mgr.h"
#include "platform/snmp_value.h"

namespace nv {

namespace {

// Big-endian bytes of v without leading zero bytes (at least one), with a 0x00 in front when the first
// byte has its top bit set, so the number stays positive.
std::string UnsignedContent(uint64_t v) {
    std::string bytes;
    // The loop body runs once even for 0, which gives the single byte 00. 200 gives C8 and, after
    // the check below, 00 C8.
    do {
        bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
        v >>= 8;
    } while (v);
    if (static_cast<unsigned char>(bytes[0]) >= 0x80) bytes.insert(bytes.begin(), '\0');
    return bytes;
}

// Follows ReadSnmpUnsigned32, so "-1" gives 4294967295; only text it refuses becomes 0.
uint32_t Unsigned32Or0(const std::string& text) {
    uint32_t v = 0;
    return ReadSnmpUnsigned32(text, v) ? v : 0;
}

}  // namespace

// Below 128 the length is its own single byte, which also covers 0. Longer ones start with 0x80
// plus the count of length bytes: 300 becomes 82 01 2C.
std::string BerEncodeLength(size_t n) {
    if (n < 128) return std::string(1, static_cast<char>(n));
    std::string bytes;
    for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
    return static_cast<char>(0x80 + bytes.size()) + bytes;
}

// The data must already be encoded, and the result can itself be data for an enclosing element.
// One content byte 05 with type 02 gives 02 01 05.
std::string BerEncodeTLV(const std::string& data, uint8_t type) {
    return static_cast<char>(type) + BerEncodeLength(data.size()) + data;
}

std::string BerEncodeInteger(int32_t v) {
    if (v >= 0) return UnsignedContent(static_cast<uint32_t>(v));
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>(u & 0xFF)};
}

std::string BerEncodeUnsigned(uint32_t v) { return UnsignedContent(v); }

std::string BerEncodeUnsigned64(uint64_t v) { return UnsignedContent(v); }

// Seven bits per byte, highest group first, with the top bit set on each byte but the last. 311 is
// 2 x 128 + 55 and becomes 82 37; 0 still yields one byte.
std::string BerEncodeSubId(uint64_t x) {
    std::string bytes(1, static_cast<char>(x & 0x7F));
    for (x >>= 7; x; x >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (x & 0x7F)));
    return bytes;
}

// The first two numbers share one sub-identifier, first x 40 + second, so "1.3.6" becomes 2B 06.
// The sum is kept in 64 bits because a 32-bit first number times 40 would overflow. Parts that are
// not numbers count as 0, where ParseOid would raise.
std::string BerEncodeOid(const std::string& text) {
    std::string out;
    size_t start = 0;
    int index = 0;
    uint64_t first = 0;
    while (start <= text.size()) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const uint64_t n = Unsigned32Or0(part);
        if (index == 0) first = n;
        else if (index == 1) out += BerEncodeSubId(first * 40 + n);
        else out += BerEncodeSubId(n);
        ++index;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A lone number still names its first arc.
    if (index == 1) out += BerEncodeSubId(first * 40);
    return out;
}

// Gives the four bytes in written order, or an empty string when the text is not an address; Build
// then encodes an address of length 0.
std::string IpTextToBytes(const std::string& text) {
    uint16_t a = 0, b = 0, c = 0, d = 0;
    if (!ParseIpAddress(text, a, b, c, d)) return std::string();
    return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

void TTrapPDU::AddVarBind(const std::string& oid, const std::string& value, uint8_t valueType) {
    VarBinds.push_back({oid, value, valueType});
}

void TTrapPDU::DeleteVarBind(int index) {
    // An index outside the list is ignored, and erasing moves the later bindings down by one.
    if (index < 0 || index >= static_cast<int>(VarBinds.size())) return;
    VarBinds.erase(VarBinds.begin() + index);
}

int TTrapPDU::Build() {
    std::string bindings;
    for (const auto& b : VarBinds) {
        const std::string name = BerEncodeTLV(BerEncodeOid(b.OID), kAsnObjectId);
        std::string value;
        switch (b.ValueType) {
            case kAsnInteger: {
                int32_t v = 0;
                if (!ReadSnmpInteger32(b.Value, v)) v = 0;
                value = BerEncodeTLV(BerEncodeInteger(v), kAsnInteger);
                break;
            }
            case kAsnNull: value = BerEncodeTLV(std::string(), kAsnNull); break;
            case kAsnObjectId: value = BerEncodeTLV(BerEncodeOid(b.Value), kAsnObjectId); break;
            case kAsnIpAddress: value = BerEncodeTLV(IpTextToBytes(b.Value), kAsnIpAddress); break;
            case kAsnCounter32:
            case kAsnGauge32:
            case kAsnTimeTicks:
            // These four types share one content encoding and differ only in the tag, so the
            // binding's own type is written.
            case kAsnUInteger32: value = BerEncodeTLV(BerEncodeUnsigned(Unsigned32Or0(b.Value)), b.ValueType); break;
            case kAsnCounter64: {
                uint64_t v = 0;
                if (!ReadSnmpUnsigned64(b.Value, v)) v = 0;
                value = BerEncodeTLV(BerEncodeUnsigned64(v), kAsnCounter64);
                break;
            }
            default:  // OCTET STRING, Opaque and any other type: the text's bytes
                value = BerEncodeTLV(b.Value, b.ValueType);
        }
        bindings += BerEncodeTLV(name + value, kAsnSequence);
    }
    // The order of these fields is fixed by the SNMPv1 trap format; a receiver tells them apart by
    // position.
    const std::string body = BerEncodeTLV(BerEncodeOid(Enterprise), kAsnObjectId) +
                             BerEncodeTLV(IpTextToBytes(AgentAddress), kAsnIpAddress) +
                             BerEncodeTLV(BerEncodeInteger(GenericTrap), kAsnInteger) +
                             BerEncodeTLV(BerEncodeInteger(SpecificTrap), kAsnInteger) +
                             BerEncodeTLV(BerEncodeUnsigned(TimeStamp), kAsnTimeTicks) +
                             BerEncodeTLV(bindings, kAsnSequence);
    Packet = BerEncodeTLV(BerEncodeTLV(BerEncodeInteger(Version), kAsnInteger) +
                              BerEncodeTLV(Community, kAsnOctetString) + BerEncodeTLV(body, PDUType),
                          kAsnSequence);
    return 1;
}

int TTrapPDU::Send() {
    // Rebuilding here picks up fields and bindings changed since an earlier Build.
    Build();
    if (Packet.empty()) return kTrapEmptyPacket;
    std::string error;
    char none = 0;
    return UdpRequest(DestHost, DestPort, -1, error, 0, static_cast<int>(Packet.size()), &none, Packet.data());
}

// Adds its one binding unconditionally, even for an empty oid. DestPort, Version and PDUType are
// not set here and keep the defaults of TTrapPDU.
int SendSnmpTrap(const std::string& destHost, const std::string& agentAddress, const std::string& enterprise,
                 const std::string& community, int32_t genericTrap, int32_t specificTrap, uint32_t timeStamp,
                 const std::string& oid, const std::string& value, uint8_t valueType) {
    TTrapPDU trap;
    trap.DestHost = destHost;
    trap.AgentAddress = agentAddress;
    trap.Enterprise = enterprise;
    trap.Community = community;
    trap.GenericTrap = genericTrap;
    trap.SpecificTrap = specificTrap;
    trap.TimeStamp = timeStamp;
    trap.AddVarBind(oid, value, valueType);
    return trap.Send();
}

}  // namespace nv
