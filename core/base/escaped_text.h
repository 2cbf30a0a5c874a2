#pragma once
// Which bytes of outside text (a name, a comment, a reply, a log line) are shown as "\xNN" rather than
// as themselves: the control bytes (C0, DEL and the C1 controls U+0080..U+009F), the direction controls
// (U+200E, U+200F, U+061C, U+202A..U+202E, U+2066..U+2069) and every byte that does not decode as UTF-8.
// A control byte reaches a view as an invisible or box glyph, a terminal or a window manager as a
// command; a direction control turns the rest of a line around unseen; a byte that is not UTF-8 becomes
// a replacement mark that hides what came. The stored bytes never change: this is only what is shown.
// Every view, window title and report takes the rule from here. No state: safe from any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace nv {

// Whether a text's line breaks and tabs show as such (a message box's or a multi-line field's text) or
// escaped like the other control bytes (a one-line cell, label or title). With Tabs only the tab shows
// as such: a view of one stored line a row, whose rows stand for the stored lines, keeps one row a line.
enum class TTextLines { Escaped, Kept, Tabs };

// One character of a text, or a byte of it that is none: its length in bytes and whether it is shown
// as "\xNN" escapes (one for each of its bytes).
struct TShownUnit {
    size_t Bytes;
    bool Escaped;
};

// The unit that starts at byte i (i < text.size()) of the UTF-8 text.
TShownUnit ShownUnitAt(std::string_view text, size_t i, TTextLines lines = TTextLines::Escaped);

// The text as it is shown: each byte of an escaped unit written "\xNN" (upper-case digits), the rest as
// it is. The result is valid UTF-8 and holds no control byte but those `lines` keeps.
std::string EscapedForDisplay(std::string_view text, TTextLines lines = TTextLines::Escaped);

}  // namespace nv
