// The /proc/<pid>/stat reader behind the process list: any bytes, split into the stat text and the
// executable's name at the first zero byte, give a name or false, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/probes/process_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto zero = all.find('\0');
    const std::string_view stat = all.substr(0, zero);
    const std::string_view exe = zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
    std::string name;
    if (nv::ProcessNameFromStat(stat, exe, name) && name.size() > stat.size() + exe.size()) return 1;
    return 0;
}
