/*
 * Maps a test status to its palette entry in the HTML log, and rewrites a value so that it stays
 * in one field and on one line of the text log.
 */
#include "core/files/log_format.h"

namespace nv {

int LogStatusPaletteEntry(uint8_t status) {
    // Index: status 0..12; 0 and anything above 12 take the "not tested" entry.
    static constexpr std::array<int, 13> kEntry{1, 2, 3, 4, 4, 5, 5, 2, 3, 6, 3, 8, 9};
    return status < kEntry.size() ? kEntry[status] : 1;
}

std::string EscapeLogText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    EscapeLogText(out, text);
    return out;
}

void EscapeLogText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // The LF of a CR LF pair is skipped, so the pair gives one "<cr> " and not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += kTextLogLineBreak;
        } else if (c == '\t') {
            out += kTextLogTab;
        } else {
            out += c;
        }
    }
}

}  // namespace nv
