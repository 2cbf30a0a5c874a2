// The client's side of a remote-control connection (velmora's): the reply stream fed in the pieces the
// reads bring (their sizes taken from the input's first bytes), with some requests given up before it
// begins (their answers still to come). The messages it gives must be the stream cut by the length fields
// alone, the answers owed to the requests given up skipped and the notices ("303", "701") never; a length
// past the bound stops it there, and nothing of the stream may be lost or made up.
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/cipher.h"
#include "engine/net/rci_client.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// The payloads of stream's frames cut by their length fields, up to the first that is negative, past the
// bound or not whole; the bytes they cover in used.
std::vector<std::string> CutByLengths(const std::string& stream, std::size_t& used, bool& tooLong) {
    std::vector<std::string> payloads;
    used = 0;
    tooLong = false;
    while (stream.size() - used >= 4) {
        int32_t length;
        std::memcpy(&length, stream.data() + used, 4);
        if (length < 0 || length > nv::kRciMaxReplySize) {
            tooLong = true;
            break;
        }
        if (stream.size() - used - 4 < static_cast<std::size_t>(length)) break;
        payloads.push_back(stream.substr(used + 4, static_cast<std::size_t>(length)));
        used += 4 + static_cast<std::size_t>(length);
    }
    return payloads;
}

bool Notice(const std::string& text) { return text.compare(0, 3, "303") == 0 || text.compare(0, 3, "701") == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The first two bytes: the size of the pieces the reads bring (1 to 256 bytes, and every seventh piece
    // of another size). The third: how many requests were given up (its low two bits), and whether the
    // messages are enciphered under a session key (its next bit) or plain, as the login's answer is.
    const std::size_t piece = 1 + data[0];
    const std::size_t other = 1 + data[1];
    int late = data[2] & 3;
    const std::string key = (data[2] & 4) ? "sixteen byte key" : "";
    const std::string stream = nvfuzz::Bytes(data + 3, size - 3);

    std::size_t used = 0;
    bool tooLong = false;
    std::vector<std::string> expected;
    for (const std::string& payload : CutByLengths(stream, used, tooLong)) {
        const std::string text = key.empty() ? payload : nv::DecryptText(payload, key);
        if (Notice(text)) {
            late = 0;
        } else if (late > 0) {
            --late;
            continue;
        }
        expected.push_back(text);
    }

    nv::TRciReplyStream replies;
    for (int i = 0; i < (data[2] & 3); ++i) replies.GiveUp();
    std::vector<std::string> taken;
    bool ended = false;  // the client stops reading at a length past the bound
    std::size_t fed = 0;
    for (int n = 0; fed < stream.size() && !ended; ++n) {
        const std::size_t count = std::min(stream.size() - fed, n % 7 == 6 ? other : piece);
        replies.Append(stream.data() + fed, count);
        fed += count;
        for (;;) {
            const bool ready = replies.Ready();
            std::string text;
            const nv::TRciReplyStream::TTaken got = replies.Take(key, text);
            if (!ready) Check(got == nv::TRciReplyStream::TTaken::Nothing);
            if (got == nv::TRciReplyStream::TTaken::Nothing) {
                Check(text.empty() && !replies.Ready());
                break;
            }
            if (got == nv::TRciReplyStream::TTaken::TooLong) {
                Check(text.empty() && replies.TooLong() && replies.Ready());
                ended = true;
                break;
            }
            taken.push_back(text);
        }
    }
    Check(taken == expected);
    Check(ended == tooLong);
    Check(replies.Late() == late);
    // What is held is exactly the stream past the frames taken, up to what was fed: never more than the one
    // frame under way and the piece that came behind it.
    Check(replies.Held() == stream.substr(used, fed - used));
    Check(replies.HeldSize() <= static_cast<std::size_t>(nv::kRciMaxReplySize) + 4 + std::max(piece, other));
    return 0;
}
