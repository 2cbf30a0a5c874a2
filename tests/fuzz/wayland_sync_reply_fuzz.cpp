// A compositor's bytes after the display check's "sync": read in pieces of any size, the scan never reads
// past them, only moves forward, and gives one verdict whatever the split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "widgets/display_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    const nv::TWaylandSyncReply whole = nv::ScanWaylandSyncReply(all, at);
    if (at > size) std::abort();
    // The same bytes arriving one at a time.
    std::size_t step = 0;
    nv::TWaylandSyncReply piecewise = nv::TWaylandSyncReply::NeedMore;
    for (std::size_t n = 0; n <= size && piecewise == nv::TWaylandSyncReply::NeedMore; ++n) {
        const std::size_t before = step;
        piecewise = nv::ScanWaylandSyncReply(all.substr(0, n), step);
        if (step < before || step > n) std::abort();
    }
    if (piecewise != whole) std::abort();
    return 0;
}
