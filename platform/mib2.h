#pragma once
// This computer's own MIB-II, answered in the process the way an SNMP extension agent does: the system
// group, ifNumber and the ifTable (from /sys/class/net), and the ip, icmp, tcp and udp scalars (from
// /proc/net/snmp, Counter32 values modulo 2^32). GET and GETNEXT; any other request gives error status 2.
#include <cstdint>
#include <vector>

#include "platform/snmp_value.h"

namespace nv {

// Starts the agent; sysUpTime counts from here. False when the counters cannot be read on this system.
bool Mib2ExtensionInit();

// Answers a request for every binding of the list in place. errorStatus is the SNMP error status and
// errorIndex the 1-based binding it concerns (0 without error). False when the request could not be
// answered at all (the agent was not started).
bool Mib2ExtensionQuery(uint8_t requestType, std::vector<TSnmpVarBind>& list, int& errorStatus, int& errorIndex);

}  // namespace nv
