// What a modem and a paging terminal send back are outside bytes: the reply parser must take any of
// them, however they are cut into reads, and its lines must stay single, bounded lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/senders/tap_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte is the size of each read (1..256); the rest is what came in.
    const size_t step = static_cast<size_t>(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    nv::TPagerReplyParser parser;
    for (size_t at = 0; at < bytes.size(); at += step) {
        for (const nv::TPagerReply& r : parser.Feed(bytes.substr(at, step))) {
            if (r.Kind != nv::TPagerReplyKind::Line) continue;
            if (r.Text.empty() || r.Text.size() > nv::TPagerReplyParser::kMaxLine ||
                r.Text.find_first_of("\r\n") != std::string::npos)
                std::abort();
            (void)nv::ModemResultOf(r.Text);
        }
    }
    return 0;
}
