#pragma once
// Text from outside (a reply, an agent's or a server's answer, a log's test names and lines, a file's
// content) made fit for a view: cut to a length a view can show, and shown literally. A view lays out and
// elides its whole text on every paint, which for a field of megabytes takes seconds each time and memory
// in proportion; a control byte would reach the view as an invisible or box glyph, and a byte that is not
// UTF-8 as a replacement mark that hides what came: both show escaped as "\xNN" instead.
#include <QString>

#include <string_view>

#include "core/base/strings.h"

namespace nv {

// Whether a text's line breaks and tabs show as such (a message box's or a multi-line field's text) or
// escaped like the other control bytes (a one-line cell or label). With Tabs only the tab shows as such:
// a view of one stored line a row, whose rows stand for the stored lines, keeps one row a line.
enum class TTextLines { Escaped, Kept, Tabs };

// The UTF-8 text as a QString with its control bytes (C0, DEL and the C1 controls), the direction
// controls (U+200E, U+200F, U+061C, U+202A..U+202E, U+2066..U+2069) and the bytes that do not decode as UTF-8 written as "\xNN"
// (one escape per byte); with TTextLines::Kept, tab, LF and CR stay.
QString EscapedText(std::string_view text, TTextLines lines = TTextLines::Escaped);

// The UTF-8 text as EscapedText gives it, of at most `length` bytes of the text, cut before a character
// that would not fit whole; a cut text ends in "..." (CutForDisplay).
QString DisplayText(std::string_view text, size_t length = kNameDisplayLength, TTextLines lines = TTextLines::Escaped);

// A box or a dialog grows with its text until its buttons leave the screen, and lays a text of megabytes
// out for seconds: outside text shown there is bounded in lines, a long line counting once for every
// kBoxLineLength characters it shows (about what a box's width holds before it wraps).
constexpr size_t kBoxTextLines = 25;
constexpr size_t kBoxLineLength = 64;
// What a one-line label of a dialog shows of outside text: the dialog stays well inside a small screen.
constexpr size_t kLabelTextLength = 48;

// The text of a message box or a dialog's text field: as EscapedText gives it with line breaks and tabs
// kept, of at most kBoxTextLines lines as counted above (an escape counts its four characters, a tab
// eight); a cut text ends in "...". A run without blanks longer than kBoxLineLength characters gets a
// zero-width space after each kBoxLineLength of them, where the box may wrap it.
QString BoxText(std::string_view text);
// Whether BoxText shows the text whole, uncut.
bool FitsInBox(std::string_view text);

// Outside text on a one-line label: as EscapedText gives it, of at most `length` characters (an escape
// counts four), cut before a character or escape that would not fit whole; a cut text ends in "...".
QString LabelText(std::string_view text, size_t length = kLabelTextLength);

}  // namespace nv
