/*
 * Checks the history list of entered texts and the text search that works on characters and word
 * limits. AddHistoryItem edits the list in place and reports whether it changed; FindTextPos
 * leaves its input alone and returns a position.
 */
#include "core/text/search_history.h"

#include <gtest/gtest.h>

using namespace nv;

TEST(HistoryItems, TrimmedTextMovesToTheTop) {
    // A known item moves up instead of being added twice: "a" in {b, a, c, a} takes the first a to
    // the top and leaves the later one. Blank text, or text that is at the top already, changes
    // nothing and gives false.
    struct Case {
        std::vector<std::string> before;
        const char* text;
        std::vector<std::string> after;
        bool changed;
    } cases[] = {
        {{"x", "abc"}, "  abc ", {"abc", "x"}, true},
        {{"x", "abc"}, " \t\r\n", {"x", "abc"}, false},
        {{"x", "abc"}, "", {"x", "abc"}, false},
        {{"x", "abc"}, "ABC", {"ABC", "x", "abc"}, true},  // case-sensitive
        {{"abc", "x"}, "abc", {"abc", "x"}, false},
        {{}, "host\t", {"host"}, true},
        {{"a", "b", "a"}, "a", {"a", "b", "a"}, false},  // only the first equal item counts
        {{"b", "a", "c", "a"}, "a", {"a", "b", "c", "a"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items = c.before;
        EXPECT_EQ(AddHistoryItem(items, c.text), c.changed) << c.text;
        EXPECT_EQ(items, c.after) << c.text;
    }
    // No length limit.
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i) AddHistoryItem(many, std::to_string(i));
    EXPECT_EQ(many.size(), 500u);
    EXPECT_EQ(many.front(), "499");
}

TEST(FindTextPosTest, CaseSensitiveWithOptionalWholeWords) {
    // Positions count from 1, and 0 means not found. In "ping hosts host" the plain search stops
    // at 6, inside "hosts", while the whole-word search goes on to 12.
    struct Case {
        const char* sub;
        const char* text;
        bool whole;
        int want;
    } cases[] = {
        {"ping", "ping host", false, 1},     {"ping", "Ping host", false, 0},
        {"host", "ping hosts host", true, 12}, {"host", "ping hosts host", false, 6},
        {"host", "ping hosts", true, 0},     {"a-b", "xa-b a-b", true, 6},
        {"", "text", false, 0},               {"long text", "text", false, 0},
        {"web", "web\r2", true, 1},           {"2", "web\r2", true, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(FindTextPos(c.sub, c.text, c.whole), c.want) << c.sub << " in " << c.text;
}
