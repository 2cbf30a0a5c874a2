/*
 * Checks the text helpers by running tables of inputs through them and comparing with literal
 * results. Table loops use EXPECT, so one bad row does not hide the rest. Positions count from 1
 * with 0 for nothing found, while a search's start offset counts from 0.
 */
#include "core/base/strings.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/exceptions.h"

using namespace nv;

TEST(YqStrWords, CountGetAndStartTables) {
    // Spaces before the first word are skipped, but a tab there closes an empty word, so "\ta"
    // counts 2. After a word, a run of spaces and tabs is one gap: "a \t b" also counts 2.
    struct Case { const char* text; int count; } counts[] = {
        {"  a\tb  c ", 3}, {"", 0}, {"    ", 0}, {"one", 1}, {"\ta", 2},  // a leading tab makes an empty first word
        {"a \t b", 2},
    };
    for (const auto& c : counts) EXPECT_EQ(CountWords(c.text), c.count) << '"' << c.text << '"';

    struct Word { const char* text; int n; const char* want; } words[] = {
        {" a  b", 2, "b"}, {" a  b", 3, ""}, {" a  b", 0, ""}, {" a  b", 1, "a"},
        {"\ta b", 1, ""},  {"\ta b", 2, "a"}, {"x\t\ty z ", 3, "z"}, {"", 1, ""},
    };
    for (const auto& w : words) EXPECT_EQ(GetWord(w.text, w.n), w.want) << '"' << w.text << "\" n=" << w.n;

    struct Start { const char* text; int n; int want; } starts[] = {
        {" a  b", 1, 2}, {" a  b", 2, 5}, {" a  b", 3, 0}, {"ab\tcd", 2, 4}, {"ab", 0, 0}, {"", 1, 0},
    };
    for (const auto& s : starts) EXPECT_EQ(WordStartPos(s.text, s.n), s.want) << '"' << s.text << "\" n=" << s.n;
}

TEST(YqStrWords, LongTextsAreHandledWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i) + " ";
    EXPECT_GT(text.size(), 255u);
    EXPECT_EQ(CountWords(text), 300);
    EXPECT_EQ(GetWord(text, 300), "w299");
    // Subtracting 1 turns the position into an offset for substr. A position of 0 would wrap to
    // the largest size_t and make substr throw.
    EXPECT_EQ(text.substr(static_cast<size_t>(WordStartPos(text, 299)) - 1, 4), "w298");
}

TEST(YqStrFields, GetFieldAndCRLines) {
    // Adjacent separators enclose an empty field, unlike the gaps between words. Numbers below 1
    // are read as 1, and a number past the end returns an empty text.
    struct Field { int n; const char* want; } fields[] = {{1, "a"}, {2, ""}, {3, "c"}, {4, ""}, {0, "a"}, {-3, "a"}};
    for (const auto& f : fields) EXPECT_EQ(GetField("a;;c", f.n, ';'), f.want) << "n=" << f.n;
    EXPECT_EQ(GetField("one\ntwo\n", 2, '\n'), "two");
    EXPECT_EQ(GetField("one\ntwo\n", 3, '\n'), "");

    struct Line { const char* text; int n; const char* want; } lines[] = {
        {"a\r\nb\rc", 1, "a"}, {"a\r\nb\rc", 2, "b"}, {"a\r\nb\rc", 3, "c"}, {"a\r\nb\rc", 4, ""},
        {"a\r\nb\rc", 0, ""},  {"a\n\nb", 1, "a\n\nb"}, {"a\r\n\nb", 2, "\nb"},
    };
    for (const auto& l : lines) EXPECT_EQ(GetCRLine(l.text, l.n), l.want) << "n=" << l.n;
}

TEST(YqStrFields, TextLinesOfAFile) {
    using L = std::vector<std::string>;
    // LF ends a line and takes one CR before it along, so "a\r\r\n" keeps its first CR. A final LF
    // opens no further line: "\r\n" gives one empty line, an empty text none.
    struct Case { std::string text; L want; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb\n", {"a\rb"}},  // a CR inside a line stays
        {"a\r\r\n", {"a\r"}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextLines(c.text), c.want) << c.text;
}

TEST(YqStrReplace, AllRestartsFromTheBeginning) {
    // A single pass over "aaaa" would leave "aa"; searching again from the start goes aaaa, aaa,
    // aa, a.
    struct Case { const char* find; const char* repl; const char* text; bool cs; const char* want; } cases[] = {
        {"aa", "a", "aaaa", true, "a"},
        {"aa", "a", "aaaaaaa", true, "a"},
        {"ab", "b", "aaab", true, "b"},       // each replacement forms a new occurrence to its left
        {"%d%", "5", "x%D%y%d%", false, "x5y5"},
        {"%d%", "5", "x%D%y%d%", true, "x%D%y5"},
        {"", "z", "abc", true, "abc"},
        {"q", "", "qaqbq", true, "ab"},
        {"\r\n", " ", "a\r\nb\r\n", true, "a b "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.find, c.repl, c.text, c.cs), c.want) << c.find << " -> " << c.repl << " in " << c.text;
}

TEST(YqStrReplace, AllEndsWhenTheReplacementHoldsTheSearchedText) {
    // With a replacement that holds the searched text, restarting would never end. Each occurrence
    // in the given text is replaced once instead: both letters a of "aba" are doubled, giving
    // "aabaa".
    struct Case { const char* find; const char* repl; const char* text; bool cs; const char* want; } cases[] = {
        {"a", "aa", "aba", true, "aabaa"},
        {"%x%", "[%x%]", "%x%-%x%", true, "[%x%]-[%x%]"},
        {"ab", "xAB", "ab ab", false, "xAB xAB"},      // holds it only as the search compares
        {"ab", "xAB", "ab ab", true, "xAB xAB"},       // case-sensitive: not held, plain replacement
        {"a", "a", "aaa", true, "aaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.find, c.repl, c.text, c.cs), c.want) << c.find << " -> " << c.repl << " in " << c.text;
    // Feeds itself through its neighbours without holding "ab": must still end.
    const std::string grown = ReplaceAll("ab", "bbaa", "aab", true);
    // The text grows by two bytes each time: aab, abbaa, bbaabaa. Pinned is only that the call
    // returns with something replaced, not where it stops.
    EXPECT_GT(grown.size(), 3u);
}

TEST(YqStrReplace, FirstOnlyAndCaseSensitive) {
    EXPECT_EQ(ReplaceFirst("ab", "X", "abAbab"), "XAbab");
    EXPECT_EQ(ReplaceFirst("AB", "X", "abab"), "abab");
    EXPECT_EQ(ReplaceFirst("", "X", "ab"), "ab");
}

TEST(YqStrSearch, PositionsAndWholeWords) {
    // The whole-word rule looks at the neighbouring bytes: the x before or the 1 after rejects a
    // match, while '-', '_' and the ends of the text accept it. So "xab ab" passes over 2 and
    // gives 5.
    struct Case { const char* text; const char* sub; bool cs; bool whole; int want; } cases[] = {
        {"xab ab", "ab", true, true, 5},  {"xab ab", "ab", true, false, 2}, {"xab", "ab", true, true, 0},
        {"Ab-ab", "AB", false, true, 1},  {"Ab-ab", "AB", true, false, 0},  {"ab_", "ab", true, true, 1},
        {"ab1 ab", "ab", true, true, 5},  {"", "a", true, false, 0},        {"abc", "", true, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchTextPos(c.text, c.sub, c.cs, c.whole), c.want) << c.text << " / " << c.sub;
}

// A search that starts inside a text still sees the byte before its start for the whole-word rule.
TEST(YqStrSearch, StartOffset) {
    // Since offsets count from 0 and results from 1, a result can be passed back as the next
    // offset to go on searching: 0 gives 1, 1 gives 4, 4 gives 7, 7 gives 0.
    struct Case { const char* text; const char* sub; bool whole; size_t from; int want; } cases[] = {
        {"ab ab ab", "ab", false, 0, 1}, {"ab ab ab", "ab", false, 1, 4}, {"ab ab ab", "ab", false, 4, 7},
        {"ab ab ab", "ab", false, 7, 0}, {"xab ab", "ab", true, 1, 5},    {"xab ab", "ab", false, 1, 2},
        {"ab", "ab", false, 3, 0},       {"ab", "ab", false, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchTextPos(c.text, c.sub, true, c.whole, c.from), c.want) << c.text << " from " << c.from;
}

TEST(YqStrSmall, PaddingTrimmingHexAndReverse) {
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abc", 2), "abc");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', 0), "");
    EXPECT_EQ(TrimBlanks("  \ta b\t  "), "\ta b\t");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(0xAF), "AF");
    EXPECT_EQ(ReverseText("abc"), "cba");
    struct Dur { int64_t s; const char* want; } durs[] = {
        {0, "00:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"}, {86400, "1day(s) 00:00:00"},
        {90061, "1day(s) 01:01:01"}, {12 * 86400 + 59, "12day(s) 00:00:59"},
    };
    for (const auto& d : durs) EXPECT_EQ(SecondsToDurationText(d.s), d.want);
}

TEST(YqStrPercent, DecodesEscapesWithLettersBeyondHex) {
    // Letters past f count on up to z = 35, and high*16 + low is kept modulo 256: %g0 is 256, a
    // NUL byte, and %zz is 595, which leaves 83, an 'S'. A '%' that starts no escape stays, and
    // reading goes on right behind it, so "%%41" gives "%A".
    struct Case { std::string text, want; } cases[] = {
        {"a%20b", "a b"}, {"%41%4a%4A", "AJJ"}, {"%0D%0A", "\r\n"}, {"100%", "100%"}, {"%4", "%4"},
        {"%%41", "%A"},   {"%g0", std::string(1, static_cast<char>(16 * 16))}, {"%zz", std::string(1, static_cast<char>((16 * 35 + 35) % 256))},
        {"%-1", "%-1"},   {"%00x", std::string("\0x", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodePercentEscapes(c.text), c.want) << c.text;
}

TEST(YqStrScramble, FixedTableAndRoundTrips) {
    // Pinned: stored passwords depend on the table never changing (value from an independent script).
    EXPECT_EQ(ScrambleToHex("Secret password 1!"), "91A97C8B2CC12F59FBC9722B84357BBDCCDC");
    EXPECT_EQ(UnscrambleFromHex("91A97C8B2CC12F59FBC9722B84357BBDCCDC"), "Secret password 1!");
    EXPECT_EQ(UnscrambleFromHex("91979ab18b32f9cc7cebb41628156f242471"), "Secret password 1!");
    EXPECT_EQ(UnscrambleFromHex("9136F50E803E9EE5B598E9B2250DD3BB2CE2F"), "Secret password 1!");  // odd digit dropped
    EXPECT_THROW(UnscrambleFromHex("12G4"), EConvertError);
    EXPECT_THROW(UnscrambleFromHex("1 "), EConvertError);

    // The fixed seed repeats the same texts in every run. Round trips alone would still pass with
    // a changed table, so they do not replace the literal above; they add the empty text and
    // arbitrary bytes.
    std::mt19937 rng(20240305);
    for (size_t len = 0; len <= 127; ++len) {
        std::string text(len, '\0');
        for (char& c : text) c = static_cast<char>(rng() & 0xFF);
        const std::string hex = ScrambleToHex(text);
        ASSERT_EQ(hex.size(), 2 * len);
        ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        ASSERT_EQ(UnscrambleFromHex(hex), text) << "length " << len;
    }
}

TEST(PlainLineBreaks, EveryCrBecomesOneLineFeed) {
    // CR LF is one break and so is a lone CR. LF CR is no pair, so "a\n\rb" gets two line feeds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Cannot load TestList from file \"a.nvl\"\rCannot open file", "Cannot load TestList from file \"a.nvl\"\nCannot open file"},
        {"Error: Cannot load settings\r\nreason", "Error: Cannot load settings\nreason"},
        {"a\r\rb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"end\r", "end\n"},
        {"plain\nlines", "plain\nlines"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlainLineBreaks(in), out) << in;
}

// A text cut for a view: never more than the bytes asked for plus "...", never through a UTF-8
// character, bytes that are no UTF-8 cut where they stand; Python decodes what is kept.
TEST(YqStrDisplay, CutForDisplayKeepsWholeCharacters) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The limit counts kept bytes, without the dots. In "ab" + euro + "cd" the sign fills bytes 3
    // to 5, so limits 3 and 4 fall back to 2 and limit 5 keeps it. A run of 0x80 has no character
    // start to find, so the way back ends after three bytes: 5 - 3 = 2.
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    } cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven cha..."},
        {"ab" + euro + "cd", 3, "ab..."},          // the euro sign would be cut: left out whole
        {"ab" + euro + "cd", 4, "ab..."},
        {"ab" + euro + "cd", 5, "ab" + euro + "..."},
        {std::string(12, '\x80'), 5, std::string(2, '\x80') + "..."},  // no UTF-8: at most three bytes back
        {"", 0, ""},
        {"x", 0, "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(CutForDisplay(c.text, c.max), c.want) << c.text << " at " << c.max;
    const std::string big(30u << 20, 'N');
    EXPECT_EQ(CutForDisplay(big, kNameDisplayLength).size(), kNameDisplayLength + 3);
    EXPECT_EQ(CutForDisplay(big, kLineDisplayLength).size(), kLineDisplayLength + 3);
}
