#pragma once
// SNMPv1 Trap-PDUs (RFC 1157) with their variable bindings, encoded here in BER and sent as one UDP
// datagram without waiting for an answer.
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

// BER pieces of the trap message.
std::string BerEncodeLength(size_t n);
std::string BerEncodeTLV(const std::string& data, uint8_t type);
std::string BerEncodeInteger(int32_t v);
std::string BerEncodeUnsigned(uint32_t v);
std::string BerEncodeUnsigned64(uint64_t v);
std::string BerEncodeSubId(uint64_t x);
// Each number of the dotted text (0 when a part is not a number in 0..4294967295; negatives down to
// -2147483648 as their two's complement); the first two make one sub-identifier a x 40 + b.
std::string BerEncodeOid(const std::string& text);
// The four octets of a dotted IPv4 text; empty when it is not one.
std::string IpTextToBytes(const std::string& text);

struct TMibRec {
    std::string OID;
    std::string Value;
    uint8_t ValueType = 4;
};

class TTrapPDU {
public:
    std::string Packet;
    int Version = 0;
    uint8_t PDUType = 0xA4;
    std::string Community = "public";
    std::string Enterprise;
    std::string AgentAddress;
    int32_t GenericTrap = 0;
    int32_t SpecificTrap = 0;
    uint32_t TimeStamp = 0;  // TimeTicks: hundredths of a second
    std::vector<TMibRec> VarBinds;
    std::string DestHost;
    int DestPort = 162;

    void AddVarBind(const std::string& oid, const std::string& value, uint8_t valueType);
    // Removes the binding at index; nothing when it is out of range.
    void DeleteVarBind(int index);
    // Encodes the message into Packet; 1.
    int Build();
    // Builds and sends: the bytes sent, or UdpRequest's negative error class; -15 for an empty packet.
    int Send();
};

constexpr int kTrapEmptyPacket = -15;

int SendSnmpTrap(const std::string& destHost, const std::string& agentAddress, const std::string& enterprise,
                 const std::string& community, int32_t genericTrap, int32_t specificTrap, uint32_t timeStamp,
                 const std::string& oid, const std::string& value, uint8_t valueType);

}  // namespace nv
