#pragma once
// SNMP reads and writes: SNMPv1 GET and SET against an agent over the network (the manager interface),
// and GET through this computer's own MIB-II agent (platform/mib2) for the SNMP test without an agent host
// and for the IP monitor's counters. Callers run in parallel from test and action threads.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "platform/snmp_value.h"

namespace nv {

// The local agent cannot be used.
class EConnListError : public Exception {
public:
    using Exception::Exception;
};
// A query of the local agent failed or answered an unexpected type.
class ENetstatError : public Exception {
public:
    using Exception::Exception;
};
// The manager library cannot be used.
class SNMPMgrError : public Exception {
public:
    using Exception::Exception;
};

// Results of SnmpMgrGet, SnmpMgrSet and SnmpAgentGet besides the agent's error status 0-5. Neither is an
// SNMP status; both mean that no agent could be spoken to.
constexpr int kSnmpNoSession = 8;  // the agent's name does not resolve or no session opens
constexpr int kSnmpNoAnswer = 40;  // nothing answered within the time-out and retries

constexpr size_t kSnmpMaxOidLength = 128;
using TSnmpOidArray = std::array<uint32_t, kSnmpMaxOidLength>;

// The numbers of a dotted OID text into oid (the rest zero); returns how many there are. Raises
// EConvertError "incorrect OID value `<text>`" for an empty text or part, a part that is not a number in
// 0..4294967295, and more than 128 parts.
int ParseOid(const std::string& text, TSnmpOidArray& oid);
// The same as a vector.
TSnmpOid ParseOid(const std::string& text);

// The value as the SNMP test and the windows show it; raises EConvertError "Unknown type" for a type
// outside SNMPv1/v2c's value types.
std::string SnmpValueText(const TSnmpValue& value);
// "No errors", ... for the error statuses 0-5; "Unknown error" for any other.
std::string SnmpErrorText(int status);

// Whether the manager library is ready (initialised once per run, on first use).
bool LoadSnmpMgr();
// SNMPv1 GET of oidText from agent ("host" or "host:port"): the agent's error status, kSnmpNoSession or
// kSnmpNoAnswer. bind gets the name and, on status 0, the value. Raises SNMPMgrError when the library
// cannot be used and EConvertError for a bad OID text.
int SnmpMgrGet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
               const std::string& oidText, TSnmpVarBind& bind);
// SNMPv1 SET of oidText to valueText converted to the type a GET of the variable reports. Results as
// SnmpMgrGet; a GET that fails ends the call with its result. A value that does not convert raises
// EConvertError and no SET is sent.
int SnmpMgrSet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
               const std::string& oidText, const std::string& valueText);

// The local MIB-II agent. LoadSnmpAgent: whether it can be used (one attempt per run). InitSnmpAgent:
// raises EConnListError when it cannot be used.
bool LoadSnmpAgent();
void InitSnmpAgent();
// The integer value that follows oid (the object without its instance: 1.3.6.1.2.1.6.10 for tcpInSegs.0);
// the array's length is the position of its last non-zero entry. Raises ENetstatError.
using TSnmpQueryOid = std::array<uint32_t, 32>;
int64_t SnmpQueryInteger(const TSnmpQueryOid& oid);
// GET of oidText through the local agent: its error status (kSnmpNoSession when it could not answer).
int SnmpAgentGet(const std::string& oidText, TSnmpVarBind& bind);

// The MIB-II counters the IP monitor reads.
extern const TSnmpQueryOid tcpInSegs, tcpOutSegs, udpInDatagrams, udpOutDatagrams, udpNoPorts, udpInErrors,
    icmpInMsgs, icmpOutMsgs, icmpInErrors, icmpOutErrors;

// Integer texts the way the SET and the trap sender read them: an optional sign and decimal digits,
// blanks around allowed. ReadSnmpInteger32: -2147483648..2147483647. ReadSnmpUnsigned32: 0..4294967295,
// negatives down to -2147483648 as their two's complement. ReadSnmpUnsigned64: likewise for 64 bits.
bool ReadSnmpInteger32(const std::string& text, int32_t& value);
bool ReadSnmpUnsigned32(const std::string& text, uint32_t& value);
bool ReadSnmpUnsigned64(const std::string& text, uint64_t& value);

}  // namespace nv
