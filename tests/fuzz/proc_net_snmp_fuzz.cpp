// The /proc/net/snmp reader behind the local MIB-II: any bytes parse without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/proc_net_snmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nv::TProcNetSnmp counters = nv::ParseProcNetSnmp(text);
    for (const auto& [name, value] : counters)
        if (name.empty() && value == 1) return 0;
    return 0;
}
