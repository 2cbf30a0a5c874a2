// The escaping of text from outside before a view shows it: control bytes and bytes that are no UTF-8
// as \xNN, everything else as it came; cut texts; tooltips that show a text literally.
#include "widgets/display_text.h"

#include <gtest/gtest.h>

#include <string>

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
