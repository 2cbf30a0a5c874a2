#include "widgets/display_text.h"

#include "core/base/strings.h"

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

void AppendEscaped(QString& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += QLatin1String("\\x");
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 15]);
}

// Whether the byte shows as itself in a view of those lines.
bool Kept(unsigned char c, TTextLines lines) {
    if (lines == TTextLines::Tabs) return c == '\t';
    return lines == TTextLines::Kept && (c == '\t' || c == '\n' || c == '\r');
}

}  // namespace

QString EscapedText(std::string_view text, TTextLines lines) {
    QString out;
    size_t plainFrom = 0;  // the start of the run of bytes taken as they are
    const auto flush = [&](size_t end) {
        if (end > plainFrom) out += QString::fromUtf8(text.data() + plainFrom, static_cast<qsizetype>(end - plainFrom));
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = SequenceLength(text.substr(i));
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
        const bool control = n == 1 ? (c < 0x20 || c == 0x7F) && !Kept(c, lines)
                                    : n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n != 0 && !control) {
            i += n;
            continue;
        }
        flush(i);
        const size_t escaped = n == 0 ? 1 : n;
        for (size_t k = 0; k < escaped; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += escaped;
        plainFrom = i;
    }
    if (plainFrom == 0) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    flush(text.size());
    return out;
}

QString DisplayText(std::string_view text, size_t length, TTextLines lines) {
    if (text.size() <= length) return EscapedText(text, lines);
    return EscapedText(CutForDisplay(text, length), lines);
}

}  // namespace nv
