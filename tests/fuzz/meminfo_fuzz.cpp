// The /proc/meminfo and /proc/cpuinfo lines behind "Local Info": any bytes give a table of sizes and a
// processor model, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "front/local_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto table = nv::ParseMemInfo(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, bytes] : table) (void)nv::MegabytesText(bytes);
    (void)nv::ProcessorModelName(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
