#pragma once
// Text helpers used all over the system: words and fields, replacing, padding, percent decoding,
// durations and the outer scrambling layer of stored passwords. Texts are byte strings; positions
// are 1-based and 0 means "not found". No state: safe from any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Every "%" followed by two ASCII letters or digits becomes one byte: (16 x first + second) mod 256,
// digits counting 0-9 and letters 10-35, so non-hexadecimal letters are accepted too.
std::string DecodePercentEscapes(const std::string& text);

// Outer layer of stored passwords: bytes XORed with a fixed table, written last to first as
// upper-case hex. UnscrambleFromHex throws EConvertError on a pair that is not hexadecimal.
std::string ScrambleToHex(const std::string& text);
std::string UnscrambleFromHex(const std::string& hex);

// Words are runs of non-blanks; tabs count as blanks, but only blanks are trimmed at the ends, so a
// text starting with a tab has an empty first word. Texts of any length are handled whole.
int CountWords(const std::string& text);
std::string GetWord(const std::string& text, int n);
int WordStartPos(const std::string& text, int n);

std::string RepeatChar(char c, int count);
std::string PadRight(const std::string& text, int width);
std::string TrimBlanks(const std::string& text);  // blanks (code 32) only
// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string Trim(const std::string& text);
// At most maxBytes bytes of the UTF-8 text, cut before a character that would not fit whole, and "..."
// after a text that was cut: outside text (a log's names and lines) before it is shown or drawn.
std::string CutForDisplay(std::string_view text, size_t maxBytes);
// Names, methods and the fields of a row: far more than any column shows.
constexpr size_t kNameDisplayLength = 1024;
// A line of a log in a memo.
constexpr size_t kLineDisplayLength = 8192;
// A to Z made a to z; other bytes, UTF-8 ones included, stay as they are.
std::string LowerAscii(const std::string& text);
std::string ByteToHex(uint8_t value);              // two upper-case digits

// First case-sensitive occurrence replaced; the text unchanged when absent.
std::string ReplaceFirst(const std::string& find, const std::string& replacement, const std::string& text);
// Replaces until no occurrence is left, so occurrences formed by a replacement and its neighbours
// are replaced too ("aaaa", "aa" -> "a" gives "a"). It always ends: when the replacement itself
// holds the searched text the search goes on after each inserted text.
std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& text,
                       bool caseSensitive);

// Position of the first occurrence of sub at or after the 0-based byte offset from (with wholeWord: not
// touching a letter or digit on either side, the bytes before from included), 0 when none.
int SearchTextPos(const std::string& text, const std::string& sub, bool caseSensitive, bool wholeWord,
                  size_t from = 0);

// n-th field between single separators; empty fields count; n <= 1 gives the first.
std::string GetField(const std::string& text, int n, char separator);
std::string ReverseText(const std::string& text);
// "hh:nn:ss" below one day, else "<d>day(s) hh:nn:ss".
std::string SecondsToDurationText(int64_t seconds);
// The lines of a text file's contents: each ends at LF, a CR before it dropped; a last line without
// LF counts, an LF at the very end starts no empty line.
std::vector<std::string> TextLines(const std::string& text);
// Line n of a text whose lines end at CR (a LF right after a CR belongs to the line end).
std::string GetCRLine(const std::string& text, int n);
// The text for a terminal, the journal or syslog, where only LF breaks a line: CR LF and a lone CR
// (the message boxes' line breaks) become LF, so a reason after a CR does not overwrite its line.
std::string PlainLineBreaks(const std::string& text);

}  // namespace nv
