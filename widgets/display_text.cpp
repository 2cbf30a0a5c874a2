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

// One character of the text, or the bytes of it that show escaped: its length in bytes and whether it
// shows as "\xNN" escapes (every byte of it).
struct TUnit {
    size_t bytes;
    bool escaped;
};

TUnit UnitAt(std::string_view text, size_t i, TTextLines lines) {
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

// Where text must be cut to show in at most maxLines lines of at most lineLength characters each, a
// longer line taking one more for every lineLength characters (as a box wraps it); npos when it fits.
// The cut falls before a character or an escape that would not fit whole.
size_t CutPoint(std::string_view text, TTextLines lines, size_t maxLines, size_t lineLength) {
    constexpr size_t kTabWidth = 8;
    size_t line = 1, column = 0;
    for (size_t i = 0; i < text.size();) {
        const TUnit u = UnitAt(text, i, lines);
        const char c = text[i];
        const bool crOfCrLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!u.escaped && (c == '\n' || c == '\r') && !crOfCrLf) {
            // A cut at a line break leaves the whole break out, the CR of a CR LF too.
            if (++line > maxLines) return c == '\n' && i > 0 && text[i - 1] == '\r' ? i - 1 : i;
            column = 0;
            i += u.bytes;
            continue;
        }
        if (!u.escaped && crOfCrLf) {
            ++i;
            continue;
        }
        const size_t width = u.escaped ? 4 * u.bytes : c == '\t' ? kTabWidth : 1;
        if (column + width > lineLength) {
            if (++line > maxLines) return i;
            column = 0;
        }
        column += width;
        i += u.bytes;
    }
    return std::string_view::npos;
}

// The text, cut where CutPoint says and then marked with "...".
QString CutText(std::string_view text, TTextLines lines, size_t maxLines, size_t lineLength) {
    const size_t cut = CutPoint(text, lines, maxLines, lineLength);
    if (cut == std::string_view::npos) return EscapedText(text, lines);
    return EscapedText(text.substr(0, cut), lines) + QLatin1String("...");
}

// A box wraps its text at blanks only: a run without one longer than a line (a long name, a row of
// escapes) would run past the box's edge and be clipped there. A zero-width space after every
// kBoxLineLength characters of such a run lets it wrap and shows nothing.
QString WithBreaksInLongRuns(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / static_cast<qsizetype>(kBoxLineLength));
    size_t run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) run = 0;
        else if (!c.isLowSurrogate() && ++run > kBoxLineLength) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

}  // namespace

QString EscapedText(std::string_view text, TTextLines lines) {
    QString out;
    size_t plainFrom = 0;  // the start of the run of bytes taken as they are
    const auto flush = [&](size_t end) {
        if (end > plainFrom) out += QString::fromUtf8(text.data() + plainFrom, static_cast<qsizetype>(end - plainFrom));
    };
    for (size_t i = 0; i < text.size();) {
        const TUnit u = UnitAt(text, i, lines);
        if (!u.escaped) {
            i += u.bytes;
            continue;
        }
        flush(i);
        for (size_t k = 0; k < u.bytes; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += u.bytes;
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

QString BoxText(std::string_view text) {
    return WithBreaksInLongRuns(CutText(text, TTextLines::Kept, kBoxTextLines, kBoxLineLength));
}

bool FitsInBox(std::string_view text) {
    return CutPoint(text, TTextLines::Kept, kBoxTextLines, kBoxLineLength) == std::string_view::npos;
}

QString LabelText(std::string_view text, size_t length) { return CutText(text, TTextLines::Escaped, 1, length); }

}  // namespace nv
