/*
 * Searches, splits, trims, replaces and re-encodes byte strings, keeping nothing between calls.
 * The functions rest on the ASCII helpers in the unnamed namespace, which ignore the locale, so a
 * UTF-8 byte above 127 counts as neither letter nor digit. CountWords and GetWord prepare their
 * text the same way and must keep agreeing on where words begin. ScrambleToHex and
 * UnscrambleFromHex are exact inverses, so a change to one needs its mirror in the other.
 */
#include "core/base/strings.h"

#include <array>
#include <cstdio>

#include "core/base/exceptions.h"

namespace nv {

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || IsAsciiLetter(c); }

// Value of a digit (0-9) or letter (10-35, either case).
int DigitValue(char c) {
    // Does no checking: a character that is neither digit nor letter gives a meaningless number,
    // so DecodePercentEscapes tests with IsAsciiAlnum first.
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Unlike DigitValue it rejects everything beyond F, with -1, which UnscrambleFromHex turns into an
// exception.
int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }


// Fixed for good: passwords already stored were scrambled with it.
constexpr std::array<uint8_t, 11> kScrambleTable{0x5A, 0xC3, 0x17, 0x8E, 0x21, 0xF4, 0x69, 0xB0, 0x3D, 0x92, 0x4C};

// The index is the byte's 1-based place in the plain text. The table has 11 entries, so place 1
// uses entry 1, place 11 entry 0 and place 12 entry 1 again.
uint8_t ScrambleKey(size_t oneBasedIndex) { return kScrambleTable[oneBasedIndex % kScrambleTable.size()]; }

// Must run after TrimBlanks: done earlier, a tab at either end would become a blank and be trimmed
// away.
std::string TabsToBlanks(std::string s) {
    for (char& c : s)
        if (c == '\t') c = ' ';
    return s;
}

}  // namespace

std::string DecodePercentEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape cut off by the end of the text, such as "%4", is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && IsAsciiAlnum(text[i + 1]) && IsAsciiAlnum(text[i + 2])) {
            // "%41" gives 16 * 4 + 1 = 65, "A"; "%ZZ" gives 16 * 35 + 35 = 595, mod 256 = 83, "S".
            out += static_cast<char>((16 * DigitValue(text[i + 1]) + DigitValue(text[i + 2])) % 256);
            // Decoded bytes are not looked at again, so "%2541" becomes "%41" and not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ScrambleToHex(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    // Counting i from size down to 1 keeps the unsigned index from wrapping below zero and is
    // already the place ScrambleKey expects.
    for (size_t i = text.size(); i >= 1; --i) {
        const uint8_t b = static_cast<uint8_t>(static_cast<uint8_t>(text[i - 1]) ^ ScrambleKey(i));
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string UnscrambleFromHex(const std::string& hex) {
    const size_t count = hex.size() / 2;  // a last single digit is ignored
    std::string out(count, '\0');
    for (size_t k = 0; k < count; ++k) {
        const int hi = HexValue(hex[2 * k]);
        const int lo = HexValue(hex[2 * k + 1]);
        if (hi < 0 || lo < 0)
            throw EConvertError("'" + hex.substr(2 * k, 2) + "' is not a valid hexadecimal value");
        // Undoes the reversed order: of three pairs, the first fills out[2] and the last out[0].
        out[count - 1 - k] = static_cast<char>(hi * 16 + lo);
    }
    // XOR with the same key byte restores the original, provided i is again the place in the plain
    // text, not in the hex.
    for (size_t i = 1; i <= count; ++i)
        out[i - 1] = static_cast<char>(static_cast<uint8_t>(out[i - 1]) ^ ScrambleKey(i));
    return out;
}

int CountWords(const std::string& text) {
    const std::string s = TabsToBlanks(TrimBlanks(text));
    if (s.empty()) return 0;
    // The first word has no blank before it to count; each later one is found by its step from
    // blank to non-blank, so "a  b" gives 2.
    int count = 1;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == ' ' && s[i + 1] != ' ') ++count;
    return count;
}

std::string GetWord(const std::string& text, int n) {
    if (n <= 0) return {};
    const std::string s = TabsToBlanks(TrimBlanks(text));
    size_t pos = 0;
    for (int k = 1; k < n; ++k) {
        while (pos < s.size() && s[pos] != ' ') ++pos;
        while (pos < s.size() && s[pos] == ' ') ++pos;
        // The text ended before word n began.
        if (pos >= s.size()) return {};
    }
    if (pos >= s.size()) return {};
    const size_t end = s.find(' ', pos);
    return s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// Scans the text untrimmed, so the result is a position in the caller's own string: word 1 of "
// ab" is at 3.
int WordStartPos(const std::string& text, int n) {
    if (n < 1) return 0;
    int starts = 0;
    bool afterBlank = true;  // the beginning counts as a blank before the first character
    for (size_t i = 0; i < text.size(); ++i) {
        const bool blank = text[i] == ' ' || text[i] == '\t';
        // The order of the tests matters: starts grows only at a word's first character.
        if (!blank && afterBlank && ++starts == n) return static_cast<int>(i + 1);
        afterBlank = blank;
    }
    return 0;
}

std::string RepeatChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }

std::string PadRight(const std::string& text, int width) {
    // Testing for width <= 0 first keeps a negative width from becoming a huge size_t. A longer
    // text is never cut.
    if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
    return text + std::string(static_cast<size_t>(width) - text.size(), ' ');
}

std::string Trim(const std::string& text) {
    // The loops below compare as unsigned char; where char is signed, UTF-8 bytes would otherwise
    // be negative and be stripped as control characters.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// The length never changes, so ReplaceAll and SearchTextPos can use positions found in the lowered
// copy on the original text.
std::string LowerAscii(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string ByteToHex(uint8_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string ReplaceFirst(const std::string& find, const std::string& replacement, const std::string& text) {
    // An empty search text would match at position 0 and insert the replacement there.
    if (find.empty()) return text;
    const size_t pos = text.find(find);
    if (pos == std::string::npos) return text;
    std::string out(text);
    out.replace(pos, find.size(), replacement);
    return out;
}

std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& text,
                       bool caseSensitive) {
    if (find.empty()) return text;
    const std::string findCmp = caseSensitive ? find : LowerAscii(find);
    const std::string replCmp = caseSensitive ? replacement : LowerAscii(replacement);
    std::string result(text);
    // When case is ignored, this lowered twin of result is the one searched. Both get every
    // replacement at the same place, so their positions stay equal.
    std::string compared = caseSensitive ? std::string() : LowerAscii(text);
    std::string& haystack = caseSensitive ? result : compared;
    // A replacement holding the searched text would be found again forever, so then the search
    // goes on after each inserted text. Some replacements without it still feed themselves through
    // their neighbours ("ab" -> "bbaa" on "aab" grows without end); past a generous number of
    // replacements the same forward rule ends those too.
    bool forward = replCmp.find(findCmp) != std::string::npos;
    // For "aab" this is 16 * (3 + 16) = 304 replacements before the search is forced forward.
    const size_t limit = 16 * (text.size() + 16);
    size_t replaced = 0;
    size_t start = 0;
    size_t pos;
    while ((pos = haystack.find(findCmp, start)) != std::string::npos) {
        result.replace(pos, find.size(), replacement);
        if (!caseSensitive) compared.replace(pos, find.size(), replCmp);
        if (++replaced > limit) forward = true;
        if (forward) {
            start = pos + replacement.size();
        } else {
            // Restarting from the beginning finds nothing before here: no occurrence can start
            // earlier than one that overlaps the inserted text.
            start = pos >= find.size() - 1 ? pos - (find.size() - 1) : 0;
        }
    }
    return result;
}

int SearchTextPos(const std::string& text, const std::string& sub, bool caseSensitive, bool wholeWord,
                  size_t from) {
    // from is compared with the size before the subtraction, which could otherwise wrap around.
    if (sub.empty() || from > text.size() || sub.size() > text.size() - from) return 0;
    const std::string t = caseSensitive ? text : LowerAscii(text);
    const std::string s = caseSensitive ? sub : LowerAscii(sub);
    size_t pos;
    while ((pos = t.find(s, from)) != std::string::npos) {
        if (!wholeWord) return static_cast<int>(pos + 1);
        const bool freeBefore = pos == 0 || !IsAsciiAlnum(text[pos - 1]);
        const size_t after = pos + s.size();
        const bool freeAfter = after >= text.size() || !IsAsciiAlnum(text[after]);
        if (freeBefore && freeAfter) return static_cast<int>(pos + 1);
        // Goes on one byte further, not past the whole match, so overlapping matches count: whole
        // word "a-a" in "xa-a-a" fails at 2 and is found at 4.
        from = pos + 1;
    }
    return 0;
}

// A missing field and an empty one both come back empty: in "a;;b", fields 2 and 4 look the same.
std::string GetField(const std::string& text, int n, char separator) {
    size_t pos = 0;
    for (int k = 1; k < n; ++k) {
        const size_t sep = text.find(separator, pos);
        if (sep == std::string::npos) return {};
        pos = sep + 1;
    }
    const size_t end = text.find(separator, pos);
    return text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string ReverseText(const std::string& text) { return std::string(text.rbegin(), text.rend()); }

std::string SecondsToDurationText(int64_t seconds) {
    char buf[64];
    // 90061 seconds are 25 hours, so h = 25 % 24 = 1, with m = 1 and s = 1: "1day(s) 01:01:01".
    const long long h = seconds / 3600 % 24, m = seconds / 60 % 60, s = seconds % 60;
    if (seconds < 86400)
        std::snprintf(buf, sizeof buf, "%2.2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600), m, s);
    else
        std::snprintf(buf, sizeof buf, "%lldday(s) %2.2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 86400),
                      h, m, s);
    return buf;
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        // Fixed before end may move back over a CR, so the next line still starts right after the
        // LF.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        // end > pos keeps an empty line from looking at a character of the line before it.
        if (end > pos && text[end - 1] == '\r') --end;
        lines.emplace_back(text, pos, end - pos);
        pos = next;
    }
    return lines;
}

std::string PlainLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out.push_back('\n');
        }
    }
    return out;
}

// A LF without a CR before it is ordinary text here and stays inside the line, unlike in
// TextLines.
std::string GetCRLine(const std::string& text, int n) {
    if (n <= 0) return {};
    size_t pos = 0;
    for (int k = 1; k < n; ++k) {
        const size_t cr = text.find('\r', pos);
        if (cr == std::string::npos) return {};
        pos = cr + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    const size_t end = text.find('\r', pos);
    return text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string CutForDisplay(std::string_view text, size_t maxBytes) {
    // maxBytes bounds the kept text alone: with the dots a cut result can be up to three bytes
    // longer.
    if (text.size() <= maxBytes) return std::string(text);
    // text[cut] is the first byte left out, and exists because the text is longer than maxBytes.
    // If it continues a character, that character's beginning must go too: "aé" cut at 2 gives
    // "a...".
    size_t cut = maxBytes;
    // Back to the first byte of a character (continuation bytes are 10xxxxxx; a character has three at
    // most, and bytes that are no UTF-8 are cut where they stand).
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace nv
