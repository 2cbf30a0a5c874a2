#pragma once
// The protocol counters of /proc/net/snmp: pairs of lines "Group: Name Name ..." and "Group: 1 2 ...".
#include <cstdint>
#include <map>
#include <string>

namespace nv {

// "Tcp.InSegs" -> value. Negative values (Tcp MaxConn -1) are kept in two's complement, so the low
// 32 bits give both an INTEGER and a Counter32 the way the kernel meant them. Lines that do not pair up
// and values that are not numbers are skipped; nothing in the text makes it fail.
using TProcNetSnmp = std::map<std::string, uint64_t>;

TProcNetSnmp ParseProcNetSnmp(const std::string& text);

// Reads and parses the file; false when it cannot be read.
bool ReadProcNetSnmp(TProcNetSnmp& counters, const std::string& path = "/proc/net/snmp");

}  // namespace nv
