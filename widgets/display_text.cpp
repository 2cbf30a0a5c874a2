#include "widgets/display_text.h"

#include "core/base/strings.h"

namespace nv {

namespace {

void AppendEscaped(QString& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += QLatin1String("\\x");
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 15]);
}

// Where text must be cut to show in at most maxLines lines of at most lineLength characters each, a
// longer line taking one more for every lineLength characters (as a box wraps it); npos when it fits.
// The cut falls before a character or an escape that would not fit whole.
size_t CutPoint(std::string_view text, TTextLines lines, size_t maxLines, size_t lineLength) {
    constexpr size_t kTabWidth = 8;
    size_t line = 1, column = 0;
    for (size_t i = 0; i < text.size();) {
        const TShownUnit u = ShownUnitAt(text, i, lines);
        const char c = text[i];
        const bool crOfCrLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!u.Escaped && (c == '\n' || c == '\r') && !crOfCrLf) {
            // A cut at a line break leaves the whole break out, the CR of a CR LF too.
            if (++line > maxLines) return c == '\n' && i > 0 && text[i - 1] == '\r' ? i - 1 : i;
            column = 0;
            i += u.Bytes;
            continue;
        }
        if (!u.Escaped && crOfCrLf) {
            ++i;
            continue;
        }
        const size_t width = u.Escaped ? 4 * u.Bytes : c == '\t' ? kTabWidth : 1;
        if (column + width > lineLength) {
            if (++line > maxLines) return i;
            column = 0;
        }
        column += width;
        i += u.Bytes;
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
        const TShownUnit u = ShownUnitAt(text, i, lines);
        if (!u.Escaped) {
            i += u.Bytes;
            continue;
        }
        flush(i);
        for (size_t k = 0; k < u.Bytes; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += u.Bytes;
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

QString WindowTitle(std::string_view text) {
    return DisplayText(text).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

}  // namespace nv
