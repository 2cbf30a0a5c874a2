// The POP3 scan listing (the body of a LIST answer) as the mailbox check reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/probes/pop3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nv::TPop3Stat stat;
    if (nv::ParsePop3List(std::string_view(reinterpret_cast<const char*>(data), size), stat) &&
        (stat.Count < 0 || stat.Size < 0))
        __builtin_trap();
    return 0;
}
