// The escaping of text from outside before a view shows it: control bytes and bytes that are no UTF-8
// as \xNN, everything else as it came; cut texts; tooltips that show a text literally.
#include "widgets/display_text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

using namespace nv;

TEST(EscapedText, ShowsControlAndNonUtf8BytesEscapedAndTheRestAsItCame) {
    const struct {
        const char* name;
        std::string bytes;
        const char* oneLine;  // TTextLines::Escaped
        const char* lines;    // TTextLines::Kept
    } cases[] = {
        {"plain ASCII", "Host is alive (12 ms)", "Host is alive (12 ms)", "Host is alive (12 ms)"},
        {"markup", "<b>x</b> <a href='http://e.invalid'>a</a> &amp;", "<b>x</b> <a href='http://e.invalid'>a</a> &amp;",
         "<b>x</b> <a href='http://e.invalid'>a</a> &amp;"},
        {"accents and wide characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
        {"line breaks and tabs", "a\tb\r\nc\nd", "a\\x09b\\x0D\\x0Ac\\x0Ad", "a\tb\r\nc\nd"},
        {"C0 controls, NUL and DEL", std::string("\x1b[31mred\x07", 9) + std::string(1, '\0') + "\x7f",
         "\\x1B[31mred\\x07\\x00\\x7F", "\\x1B[31mred\\x07\\x00\\x7F"},
        {"C1 controls", "a\xc2\x85z\xc2\x9f \xc2\xa0", "a\\xC2\\x85z\\xC2\\x9F \xc2\xa0", "a\\xC2\\x85z\\xC2\\x9F \xc2\xa0"},
        {"stray and impossible bytes", "\x80x\xbf\xfe\xff", "\\x80x\\xBF\\xFE\\xFF", "\\x80x\\xBF\\xFE\\xFF"},
        {"overlong forms and surrogates", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
         "\\xC0\\xAF\\xE0\\x80\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80",
         "\\xC0\\xAF\\xE0\\x80\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
        {"a sequence cut short at the end", "ok \xe2\x82", "ok \\xE2\\x82", "ok \\xE2\\x82"},
        // "file", RIGHT-TO-LEFT OVERRIDE, "gnp.exe", LEFT-TO-RIGHT OVERRIDE, " end": would read "file endexe.png".
        {"direction overrides", "file\xe2\x80\xaegnp.exe\xe2\x80\xad end", "file\\xE2\\x80\\xAEgnp.exe\\xE2\\x80\\xAD end",
         "file\\xE2\\x80\\xAEgnp.exe\\xE2\\x80\\xAD end"},
        {"every direction control", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9",
         "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
        // The marks: "a", LEFT-TO-RIGHT MARK, "b", RIGHT-TO-LEFT MARK, "c", ARABIC LETTER MARK, "d".
        {"direction marks", "a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c" "d", "a\\xE2\\x80\\x8Eb\\xE2\\x80\\x8Fc\\xD8\\x9Cd",
         "a\\xE2\\x80\\x8Eb\\xE2\\x80\\x8Fc\\xD8\\x9Cd"},
        // Their neighbours are text: paragraph separator U+2029, narrow no-break space U+202F, U+2065,
        // nominal digit shapes U+206F; zero-width joiner U+200D, hyphen U+2010, Arabic semicolon U+061B,
        // Arabic triple dot U+061D.
        {"neighbours of the direction controls", "a\xe2\x80\xa9" "b\xe2\x80\xaf" "c\xe2\x81\xa5" "d\xe2\x81\xaf" "e",
         "a\xe2\x80\xa9" "b\xe2\x80\xaf" "c\xe2\x81\xa5" "d\xe2\x81\xaf" "e", "a\xe2\x80\xa9" "b\xe2\x80\xaf" "c\xe2\x81\xa5" "d\xe2\x81\xaf" "e"},
        {"neighbours of the direction marks", "a\xe2\x80\x8d" "b\xe2\x80\x90" "c\xd8\x9b" "d\xd8\x9d" "e",
         "a\xe2\x80\x8d" "b\xe2\x80\x90" "c\xd8\x9b" "d\xd8\x9d" "e", "a\xe2\x80\x8d" "b\xe2\x80\x90" "c\xd8\x9b" "d\xd8\x9d" "e"},
        {"a sequence cut short by ASCII", "\xe2\x82z \xf0\x9f\x99!", "\\xE2\\x82z \\xF0\\x9F\\x99!",
         "\\xE2\\x82z \\xF0\\x9F\\x99!"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapedText(c.bytes).toStdString(), c.oneLine);
        EXPECT_EQ(EscapedText(c.bytes, TTextLines::Kept).toStdString(), c.lines);
    }
}

TEST(EscapedText, DisplayTextCutsBeforeItEscapes) {
    // The cut counts the bytes of the text, never of its escapes, and never splits a character.
    const std::string text = std::string(6, 'a') + "\x01" + "\xc3\xa9" + "tail";
    EXPECT_EQ(DisplayText(text, 100).toStdString(), "aaaaaa\\x01\xc3\xa9tail");
    EXPECT_EQ(DisplayText(text, 8).toStdString(), "aaaaaa\\x01...");
    EXPECT_EQ(DisplayText(text, 9).toStdString(), "aaaaaa\\x01\xc3\xa9...");
}


namespace {

// The lines of a shown text: runs between line breaks (CR LF, LF or a lone CR).
std::vector<QString> LinesOf(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::vector<QString> out;
    for (const QString& l : t.split(QLatin1Char('\n'))) out.push_back(l);
    return out;
}

}  // namespace

// A box's text keeps a short answer whole, and bounds any other in lines (a long line counting once for
// every kBoxLineLength characters it shows) however many bytes or line breaks came; a long run without
// blanks gets places to wrap.
TEST(BoxText, ShortTextsWholeLongOnesBoundedInLinesAndMarked) {
    const std::string shortText = "Error: 500 refused\r\nAgent: 127.0.0.1, port 1059\r\n\tReason: none";
    EXPECT_EQ(BoxText(shortText), EscapedText(shortText, TTextLines::Kept));
    const std::string exact = std::string(kBoxLineLength, 'x');
    EXPECT_EQ(BoxText(exact).toStdString(), exact);

    const struct {
        const char* name;
        std::string bytes;
        size_t lines;      // lines shown, the last ending in "..."
        size_t lastLength; // characters of the last line, "..." included
    } cases[] = {
        {"100,000 line breaks", "Error: 500 " + std::string(100000, '\n'), kBoxTextLines, 3},
        {"100,000 CR LF", "Error: 500 " + [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "\r\n";
             return s;
         }(), kBoxTextLines, 3},
        {"100,000 lone CR", "Error: 500 " + std::string(100000, '\r'), kBoxTextLines, 3},
        // One line of 1 MB: kBoxTextLines widths of it, on one line the box wraps.
        {"1 MB without a break", "Error: 500 " + std::string(1 << 20, 'x'), 1, kBoxTextLines * kBoxLineLength + 3},
        // Escapes count their four characters and are never split: 16 to a line's width.
        {"1 MB of escape bytes", std::string(1 << 20, '\x1b'), 1, kBoxTextLines * kBoxLineLength + 3},
        // A character is one whatever its bytes.
        {"two-byte characters", [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "\xc3\xa9";
             return s;
         }(), 1, kBoxTextLines * kBoxLineLength + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown = BoxText(c.bytes);
        // A run without blanks breaks where the box may wrap it: after every kBoxLineLength characters.
        size_t run = 0, longest = 0;
        for (const QChar ch : shown) {
            run = ch.isSpace() || ch == QChar(0x200B) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, kBoxLineLength);
        shown.remove(QChar(0x200B));
        const std::vector<QString> lines = LinesOf(shown);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_TRUE(shown.endsWith(QLatin1String("...")));
        EXPECT_EQ(static_cast<size_t>(lines.back().size()), c.lastLength);
        EXPECT_FALSE(shown.contains(QChar(0x1b)));
        EXPECT_FALSE(shown.contains(QLatin1String("\\x1...")) || shown.contains(QLatin1String("\\x...")));
    }
    // Lines of several widths: each takes as many of the bound as the widths it shows.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += std::string(2 * kBoxLineLength, 'w') + "\n";
    EXPECT_EQ(LinesOf(BoxText(wide)).size(), (kBoxTextLines + 1) / 2);
}

// A label shows at most kLabelTextLength characters of a name, cut before an escape or character that
// would not fit whole, line breaks escaped.
TEST(LabelText, CutsANameToTheLabelsLength) {
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"short", "fake agent", "fake agent"},
        {"exactly the length", std::string(kLabelTextLength, 'n'), std::string(kLabelTextLength, 'n')},
        {"10 KB", std::string(10240, 'n'), std::string(kLabelTextLength, 'n') + "..."},
        {"an escape at the cut", std::string(kLabelTextLength - 2, 'n') + "\x07tail", std::string(kLabelTextLength - 2, 'n') + "..."},
        {"line breaks", "a\r\nb", "a\\x0D\\x0Ab"},
        {"direction controls", "file\xe2\x80\xaegnp.exe", "file\\xE2\\x80\\xAEgnp.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LabelText(c.bytes).toStdString(), c.shown);
    }
}

TEST(EscapedText, TabsOnlyKeepsTheTabsOfALineAndItsCut) {
    // A view of one stored line a row: the tabs that part the fields show as such, a line break would
    // make two rows of one line and stays escaped, as do the other controls.
    const std::string line = "12.03.2026 10:00:00\tGood\t15 ms\r\n\x01";
    EXPECT_EQ(EscapedText(line, TTextLines::Tabs).toStdString(), "12.03.2026 10:00:00\tGood\t15 ms\\x0D\\x0A\\x01");
    EXPECT_EQ(DisplayText(line, 100, TTextLines::Tabs).toStdString(), "12.03.2026 10:00:00\tGood\t15 ms\\x0D\\x0A\\x01");
    EXPECT_EQ(DisplayText(line, 100, TTextLines::Kept).toStdString(), "12.03.2026 10:00:00\tGood\t15 ms\r\n\\x01");
    EXPECT_EQ(DisplayText(line, 25, TTextLines::Tabs).toStdString(), "12.03.2026 10:00:00\tGood\t...");
    EXPECT_EQ(DisplayText(line, 100).toStdString(), "12.03.2026 10:00:00\\x09Good\\x0915 ms\\x0D\\x0A\\x01");
}
