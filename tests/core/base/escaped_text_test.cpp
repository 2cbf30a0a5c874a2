// Which bytes of outside text are shown as \xNN: the rule every view, window title and report takes.
#include "core/base/escaped_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

using namespace nv;

// The three modes differ only in TAB, CR and LF: the default escapes all three, Tabs keeps just
// TAB, Kept keeps all three. Escaping goes byte by byte in upper-case hex, for a refused character
// as for a broken sequence, so U+202E becomes \xE2\x80\xAE.
TEST(EscapedForDisplay, ControlsDirectionControlsAndBadBytesShowEscapedTheRestAsItCame) {
    const struct {
        const char* name;
        // A std::string, because the NUL row holds six bytes with a zero in second place; a plain
        // pointer would end there. The expected columns can stay C strings, as a NUL appears in
        // them as the four characters \x00.
        std::string bytes;
        const char* oneLine;  // TTextLines::Escaped
        const char* lines;    // TTextLines::Kept
        const char* tabs;     // TTextLines::Tabs
    } cases[] = {
        {"plain text", "Host is alive (12 ms) <b>&amp;</b>", "Host is alive (12 ms) <b>&amp;</b>",
         "Host is alive (12 ms) <b>&amp;</b>", "Host is alive (12 ms) <b>&amp;</b>"},
        {"accents, the euro and a character past U+FFFF", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
        {"TAB, CR and LF", "a\tb\r\nc\nd\re", "a\\x09b\\x0D\\x0Ac\\x0Ad\\x0De", "a\tb\r\nc\nd\re",
         "a\tb\\x0D\\x0Ac\\x0Ad\\x0De"},
        {"the name of a test from an import",
         "Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m",
         "Weird\\x09TAB\\x0DCR\\x0ALF \\x01\\x07\\x1B[31mRED\\x1B[0m",
         "Weird\tTAB\rCR\nLF \\x01\\x07\\x1B[31mRED\\x1B[0m",
         "Weird\tTAB\\x0DCR\\x0ALF \\x01\\x07\\x1B[31mRED\\x1B[0m"},
        {"NUL, the last C0 control and DEL", std::string("a\0b\x1f" "c\x7f", 6), "a\\x00b\\x1Fc\\x7F",
         "a\\x00b\\x1Fc\\x7F", "a\\x00b\\x1Fc\\x7F"},
        {"C1 controls U+0080, U+0085, U+009F; U+00A0 is text", "\xc2\x80\xc2\x85\xc2\x9f\xc2\xa0",
         "\\xC2\\x80\\xC2\\x85\\xC2\\x9F\xc2\xa0", "\\xC2\\x80\\xC2\\x85\\xC2\\x9F\xc2\xa0",
         "\\xC2\\x80\\xC2\\x85\\xC2\\x9F\xc2\xa0"},
        {"C1 bytes outside a character", "a\x85" "b\x9b", "a\\x85b\\x9B", "a\\x85b\\x9B", "a\\x85b\\x9B"},
        {"U+202E in a comment", "see \xe2\x80\xaetxt.exe", "see \\xE2\\x80\\xAEtxt.exe", "see \\xE2\\x80\\xAEtxt.exe",
         "see \\xE2\\x80\\xAEtxt.exe"},
        {"invalid UTF-8: stray, impossible, overlong, surrogate, past U+10FFFF, cut",
         "\x80\xfe\xff\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82",
         "\\x80\\xFE\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xE2\\x82",
         "\\x80\\xFE\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xE2\\x82",
         "\\x80\\xFE\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xE2\\x82"},
        {"a sequence cut short by ASCII", "\xe2\x82z", "\\xE2\\x82z", "\\xE2\\x82z", "\\xE2\\x82z"},
        {"empty", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapedForDisplay(c.bytes), c.oneLine);
        EXPECT_EQ(EscapedForDisplay(c.bytes, TTextLines::Kept), c.lines);
        EXPECT_EQ(EscapedForDisplay(c.bytes, TTextLines::Tabs), c.tabs);
    }
}

// The rows marked false sit directly outside the escaped ranges: U+200D and U+2010 around the
// marks, U+2029 and U+202F around the embeddings, U+2065 and U+206A around the isolates, U+061B
// and U+061D around U+061C. A range one too wide or too narrow at either end fails here.
TEST(EscapedForDisplay, EachDirectionControlIsEscapedAndItsNeighboursAreNot) {
    const struct {
        const char* name;
        const char* bytes;
        bool escaped;
    } cases[] = {
        {"U+200E LRM", "\xe2\x80\x8e", true},  {"U+200F RLM", "\xe2\x80\x8f", true},
        {"U+061C ALM", "\xd8\x9c", true},      {"U+202A LRE", "\xe2\x80\xaa", true},
        {"U+202B RLE", "\xe2\x80\xab", true},  {"U+202C PDF", "\xe2\x80\xac", true},
        {"U+202D LRO", "\xe2\x80\xad", true},  {"U+202E RLO", "\xe2\x80\xae", true},
        {"U+2066 LRI", "\xe2\x81\xa6", true},  {"U+2067 RLI", "\xe2\x81\xa7", true},
        {"U+2068 FSI", "\xe2\x81\xa8", true},  {"U+2069 PDI", "\xe2\x81\xa9", true},
        {"U+200D ZWJ", "\xe2\x80\x8d", false}, {"U+2010 hyphen", "\xe2\x80\x90", false},
        {"U+2029", "\xe2\x80\xa9", false},     {"U+202F", "\xe2\x80\xaf", false},
        {"U+2065", "\xe2\x81\xa5", false},     {"U+206A", "\xe2\x81\xaa", false},
        {"U+061B", "\xd8\x9b", false},         {"U+061D", "\xd8\x9d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("a") + c.bytes + "b";
        // Offset 1 is the character's first byte, just after the a.
        const TShownUnit u = ShownUnitAt(text, 1);
        // The length covers the whole character even when it is escaped: 3 for U+202E, 2 for
        // U+061C. Adding it to the offset must land on the b.
        EXPECT_EQ(u.Bytes, std::string(c.bytes).size());
        EXPECT_EQ(u.Escaped, c.escaped);
        std::string hex;
        for (const char ch : std::string(c.bytes)) {
            char two[8];
            // Without the cast a signed char such as 0xE2 would be widened to a negative int and
            // print as FFFFFFE2.
            std::snprintf(two, sizeof two, "\\x%02X", static_cast<unsigned char>(ch));
            hex += two;
        }
        EXPECT_EQ(EscapedForDisplay(text), "a" + (c.escaped ? hex : std::string(c.bytes)) + "b");
    }
}

namespace {

// Gives the shortest UTF-8 form of one code point. It checks neither surrogates nor values past
// U+10FFFF, so the caller must leave them out.
std::string Utf8(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        // U+20AC, for example: 0x20AC >> 12 is 2, giving E2; the middle six bits are 0x02, giving
        // 82; the low six are 0x2C, giving AC.
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        // U+1F642 gives F0 9F 99 82, the last character of the accents row in the first test.
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

}  // namespace

// Every code point against Python's Unicode database: escaped exactly when it is a control (category Cc)
// or a character whose bidirectional class embeds, overrides, isolates or ends one (LRE, RLE, PDF, LRO,
// RLO, LRI, RLI, FSI, PDI), or one of the three marks (LRM, RLM, ALM).
TEST(EscapedForDisplay, EveryCodePointAsPythonsUnicodeDatabaseClassesIt) {
    // Python prints the code points as decimal numbers on one line. It leaves out the surrogates,
    // as the loop below does, since chr() would accept them but they have no UTF-8 form.
    FILE* p = ::popen("python3 -c \"import unicodedata as u, sys; "
                      "b={'LRE','RLE','PDF','LRO','RLO','LRI','RLI','FSI','PDI'}; "
                      "print(' '.join(str(c) for c in range(0x110000) if not 0xD800<=c<0xE000 and "
                      "(u.category(chr(c))=='Cc' or u.bidirectional(chr(c)) in b or c in (0x200E,0x200F,0x61C))))\"",
                      "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // popen starts a shell, so a missing python3 still gives a stream; it shows only here, as a
    // nonzero exit status.
    ASSERT_EQ(::pclose(p), 0);
    std::set<char32_t> escaped;
    std::istringstream in(out);
    for (unsigned long c; in >> c;) escaped.insert(static_cast<char32_t>(c));
    // 65 controls are 32 below U+0020, DEL, and 32 from U+0080 to U+009F; the 12 are nine
    // bidirectional classes with one character each and the three marks. A list cut short stops
    // here, before it can blame the code under test.
    ASSERT_EQ(escaped.size(), 65u + 12u);
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string bytes = Utf8(c);
        const TShownUnit u = ShownUnitAt(bytes, 0);
        // ASSERT ends the test at the first wrong code point, printed in hex; EXPECT could report
        // over a million.
        ASSERT_EQ(u.Bytes, bytes.size()) << std::hex << static_cast<unsigned long>(c);
        ASSERT_EQ(u.Escaped, escaped.count(c) == 1) << std::hex << static_cast<unsigned long>(c);
    }
}
