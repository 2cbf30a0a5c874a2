// The reply lines of an SNPP server as the paging client takes them off its receive buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/probes/snpp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string buffer(reinterpret_cast<const char*>(data), size);
    int code = 0;
    std::string text;
    size_t before = buffer.size();
    while (nv::TakeSnppReply(buffer, code, text)) {
        if (buffer.size() >= before || code < 0 || code > 999 || text.size() > before) __builtin_trap();
        before = buffer.size();
    }
    return 0;
}
