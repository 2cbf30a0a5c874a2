#include "core/base/escaped_text.h"

namespace nv {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when it is none (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a cut sequence).
size_t SequenceLength(std::string_view s) {
    const auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n || b(1) < low || b(1) > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

// Whether the byte shows as itself in a view of those lines.
bool Kept(unsigned char c, TTextLines lines) {
    if (lines == TTextLines::Tabs) return c == '\t';
    return lines == TTextLines::Kept && (c == '\t' || c == '\n' || c == '\r');
}

// The direction controls: the marks U+200E and U+200F (E2 80 8E, 8F), the embeddings and overrides
// U+202A..U+202E (E2 80 AA..AE) and the isolates U+2066..U+2069 (E2 81 A6..A9); the Arabic letter mark
// U+061C is two bytes (D8 9C). From outside they would turn the rest of a line around ("file<RLO>gnp.exe"
// reading "fileexe.png") or move a neighbour's place, unseen, so they show escaped like the controls.
bool DirectionControl(std::string_view s) {
    const auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() == 2) return b(0) == 0xD8 && b(1) == 0x9C;
    return b(0) == 0xE2 && ((b(1) == 0x80 && (b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xAA && b(2) <= 0xAE))) ||
                            (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9));
}

}  // namespace

TShownUnit ShownUnitAt(std::string_view text, size_t i, TTextLines lines) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = SequenceLength(text.substr(i));
    if (n == 0) return {1, true};
    // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
    const bool control = n == 1   ? (c < 0x20 || c == 0x7F) && !Kept(c, lines)
                         : n == 2 ? (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ||
                                        DirectionControl(text.substr(i, 2))
                         : n == 3 ? DirectionControl(text.substr(i, 3))
                                  : false;
    return {n, control};
}

std::string EscapedForDisplay(std::string_view text, TTextLines lines) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    size_t plainFrom = 0;  // the start of the run of bytes taken as they are
    for (size_t i = 0; i < text.size();) {
        const TShownUnit u = ShownUnitAt(text, i, lines);
        if (!u.Escaped) {
            i += u.Bytes;
            continue;
        }
        out.append(text.data() + plainFrom, i - plainFrom);
        for (size_t k = 0; k < u.Bytes; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        i += u.Bytes;
        plainFrom = i;
    }
    out.append(text.data() + plainFrom, text.size() - plainFrom);
    return out;
}

}  // namespace nv
