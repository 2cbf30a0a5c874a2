#pragma once
// An SNMP variable binding as the readers hand it over: the object's name and its typed value. Shared by
// the local MIB-II reader (platform) and the SNMP manager and trap sender (engine).
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

// ASN.1 / SNMPv1 type bytes of values.
constexpr uint8_t kAsnInteger = 0x02;
constexpr uint8_t kAsnOctetString = 0x04;
constexpr uint8_t kAsnNull = 0x05;
constexpr uint8_t kAsnObjectId = 0x06;
constexpr uint8_t kAsnSequence = 0x30;
constexpr uint8_t kAsnIpAddress = 0x40;
constexpr uint8_t kAsnCounter32 = 0x41;
constexpr uint8_t kAsnGauge32 = 0x42;
constexpr uint8_t kAsnTimeTicks = 0x43;
constexpr uint8_t kAsnOpaque = 0x44;
constexpr uint8_t kAsnCounter64 = 0x46;
constexpr uint8_t kAsnUInteger32 = 0x47;

// Request codes.
constexpr uint8_t kSnmpPduGet = 0xA0;
constexpr uint8_t kSnmpPduGetNext = 0xA1;
constexpr uint8_t kSnmpPduSet = 0xA3;
constexpr uint8_t kSnmpPduTrap = 0xA4;

// SNMPv1 error statuses.
constexpr int kSnmpNoError = 0;
constexpr int kSnmpTooBig = 1;
constexpr int kSnmpNoSuchName = 2;
constexpr int kSnmpBadValue = 3;
constexpr int kSnmpReadOnly = 4;
constexpr int kSnmpGenErr = 5;

using TSnmpOid = std::vector<uint32_t>;

struct TSnmpValue {
    uint8_t Type = kAsnNull;
    int64_t Integer = 0;    // INTEGER (32-bit signed)
    uint64_t Unsigned = 0;  // Counter32, Gauge32, TimeTicks, UInteger32 (32 bits), Counter64
    std::string Bytes;      // OCTET STRING, Opaque, IpAddress (4 bytes)
    TSnmpOid Oid;           // OBJECT IDENTIFIER
};

struct TSnmpVarBind {
    TSnmpOid Name;
    TSnmpValue Value;
};

}  // namespace nv
