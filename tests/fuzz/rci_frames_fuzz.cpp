// The remote control's connection stream: the frame splitter fed in the pieces the reads bring (their sizes
// taken from the input's first bytes), with the server's bounds (a login's before the first frame, a
// request's after it). The frames it gives must be the stream cut by the length fields alone, whatever the
// pieces, and nothing may be lost or made up.
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/rci_protocol.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// The frames of stream cut by their length fields, up to the first that is negative, past its bound or not
// whole; the bytes they cover in used.
std::vector<std::string> CutByLengths(const std::string& stream, std::size_t& used, bool& oversized) {
    std::vector<std::string> frames;
    used = 0;
    oversized = false;
    while (stream.size() - used >= 4) {
        int32_t length;
        std::memcpy(&length, stream.data() + used, 4);
        const std::int64_t limit = frames.empty() ? nv::kRciMaxLoginSize : nv::kRciMaxRequestSize;
        if (length < 0 || length > limit) {
            oversized = true;
            break;
        }
        if (stream.size() - used - 4 < static_cast<std::size_t>(length)) break;
        frames.push_back(stream.substr(used, 4 + static_cast<std::size_t>(length)));
        used += 4 + static_cast<std::size_t>(length);
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes: the size of the pieces the reads bring (1 to 256 bytes, and every seventh piece
    // of another size).
    const std::size_t piece = 1 + data[0];
    const std::size_t other = 1 + data[1];
    const std::string stream = nvfuzz::Bytes(data + 2, size - 2);

    std::size_t used = 0;
    bool oversized = false;
    const std::vector<std::string> expected = CutByLengths(stream, used, oversized);

    nv::TRciFrameSplitter splitter;
    std::vector<std::string> taken;
    bool ended = false;  // the server ended the connection at a frame past its bound
    std::size_t fed = 0;
    for (int n = 0; fed < stream.size() && !ended; ++n) {
        const std::size_t count = std::min(stream.size() - fed, n % 7 == 6 ? other : piece);
        splitter.Append(stream.data() + fed, count);
        fed += count;
        for (;;) {
            if (splitter.FrameOversized(taken.empty() ? nv::kRciMaxLoginSize : nv::kRciMaxRequestSize)) {
                ended = true;
                break;
            }
            const bool complete = splitter.FrameComplete();
            std::string frame;
            Check(splitter.Take(frame) == complete);
            if (!complete) {
                Check(frame.empty());
                break;
            }
            Check(frame.size() >= 4 && nv::PacketComplete(frame));
            taken.push_back(frame);
        }
    }
    Check(taken == expected);
    Check(ended == oversized);
    // What is held is exactly the stream past the frames taken, up to what was fed.
    Check(splitter.Held() == stream.substr(used, fed - used));
    Check(splitter.HeldSize() == fed - used);
    return 0;
}
