#pragma once
// Text from outside (a reply, an agent's or a server's answer, a log's test names and lines, a file's
// content) made fit for a view: cut to a length a view can show, and shown literally. A view lays out and
// elides its whole text on every paint, which for a field of megabytes takes seconds each time and memory
// in proportion; a control byte would reach the view as an invisible or box glyph, and a byte that is not
// UTF-8 as a replacement mark that hides what came: both show escaped as "\xNN" instead.
#include <QString>

#include <string_view>

#include "core/base/escaped_text.h"
#include "core/base/strings.h"

namespace nv {

// The UTF-8 text as a QString with the bytes that core/base/escaped_text.h says are shown escaped (the
// control bytes, the direction controls, the bytes that are no UTF-8) written as "\xNN", one escape per
// byte; with TTextLines::Kept, tab, LF and CR stay.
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

// A window's title that holds outside text (a test's name, a file's name): as DisplayText gives it, with
// each "[*]" doubled, since a window takes "[*]" for its place of the modified mark and drops it.
QString WindowTitle(std::string_view text);

}  // namespace nv
