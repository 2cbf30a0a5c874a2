// Any bytes from outside on their way to a window: what shows holds no control character but the line
// breaks kept on request, no direction control (mark, embedding, override, isolate), no replacement mark the
// bytes did not hold, only whole characters, and text that needed no escape comes through unchanged; a
// cut text never grows past its bound, a box's text never past its lines, a label's never past its length.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "widgets/display_text.h"

namespace {

void Check(const QString& shown, std::string_view bytes, nv::TTextLines lines) {
    if (!QStringView(shown).isValidUtf16()) std::abort();
    const bool hadMark = bytes.find("\xEF\xBF\xBD") != std::string_view::npos;
    for (const QChar ch : shown) {
        const char16_t u = ch.unicode();
        const bool lineBreak = u == '\t' || u == '\n' || u == '\r';
        const bool kept = lines == nv::TTextLines::Kept ? lineBreak : lines == nv::TTextLines::Tabs && u == '	';
        if ((u < 0x20 && !kept) || (u >= 0x7F && u < 0xA0)) std::abort();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C)
            std::abort();
        if (u == 0xFFFD && !hadMark) std::abort();
    }
}

QByteArray WithoutMarks(QByteArray utf8) { return utf8.replace("\xEF\xBB\xBF", ""); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const nv::TTextLines lines : {nv::TTextLines::Escaped, nv::TTextLines::Kept, nv::TTextLines::Tabs}) {
        const QString shown = nv::EscapedText(bytes, lines);
        Check(shown, bytes, lines);
        // Nothing to escape: the text as it came, but for a byte-order mark, which the decoder drops where a
        // run of text starts and which shows as nothing either way.
        if (shown.indexOf(QLatin1String("\\x")) < 0 && bytes.find("\\x") == std::string_view::npos &&
            WithoutMarks(shown.toUtf8()) != WithoutMarks(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
            std::abort();
    }
    // A cut keeps at most its bound of the bytes (each escaped byte shows as four characters) and "...".
    const size_t bound = size % 64;
    const auto cutLines = static_cast<nv::TTextLines>(size % 3);
    const QString cut = nv::DisplayText(bytes, bound, cutLines);
    Check(cut, bytes, cutLines);
    if (static_cast<size_t>(cut.size()) > 4 * bound + 3) std::abort();
    // A box: at most its lines (CR LF, LF or a lone CR end one) of at most its characters each (two
    // UTF-16 units for a character past U+FFFF, and the zero-width spaces where a long run may wrap),
    // "..." and the line breaks aside.
    const QString box = nv::BoxText(bytes);
    Check(box, bytes, nv::TTextLines::Kept);
    size_t breaks = 0;
    for (qsizetype i = 0; i < box.size(); ++i)
        if (box[i] == '\n' || (box[i] == '\r' && (i + 1 == box.size() || box[i + 1] != '\n'))) ++breaks;
    if (breaks >= nv::kBoxTextLines) std::abort();
    if (static_cast<size_t>(box.size()) > nv::kBoxTextLines * (2 * nv::kBoxLineLength + 6) + 4) std::abort();
    const QString label = nv::LabelText(bytes);
    Check(label, bytes, nv::TTextLines::Escaped);
    if (static_cast<size_t>(label.size()) > 2 * nv::kLabelTextLength + 3) std::abort();
    return 0;
}
