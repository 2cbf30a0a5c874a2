// The mailbox answers the POP3 and IMAP checks read: the scan listing of POP3 and the untagged EXAMINE
// and FETCH lines of IMAP, including answers a broken or hostile server might send.
#include <gtest/gtest.h>

#include "engine/probes/imap.h"
#include "engine/probes/pop3.h"

using namespace nv;

TEST(ParsePop3List, CountsAndSums) {
    struct Case {
        const char* body;
        bool ok;
        int64_t count, size;
    } cases[] = {
        {"", true, 0, 0},
        {"1 120\r\n2 3000\r\n", true, 2, 3120},
        {"1 120\n2 3000", true, 2, 3120},                      // bare LF, no line end at the end
        {"1 120 extra words\r\n", true, 1, 120},               // more text after the size is allowed
        {"1  7\r\n\r\n", true, 1, 7},                          // blank lines and double blanks
        {"1 999999999999999999\r\n2 999999999999999999\r\n", true, 2, 1999999999999999998},
        {"1\r\n", false, 0, 0},                                // size missing
        {"1 12x\r\n", false, 0, 0},
        {"-1 12\r\n", false, 0, 0},
        {"1 -12\r\n", false, 0, 0},
        {"1 1000000000000000000\r\n", false, 0, 0},            // 19 digits: too long
        {"+OK 2 messages\r\n", false, 0, 0},
    };
    for (const auto& c : cases) {
        TPop3Stat stat{-5, -5};
        const bool ok = ParsePop3List(c.body, stat);
        EXPECT_EQ(ok, c.ok) << c.body;
        if (!ok) {
            EXPECT_EQ(stat.Count, -5) << "a failed parse leaves the stat alone";
            continue;
        }
        EXPECT_EQ(stat.Count, c.count) << c.body;
        EXPECT_EQ(stat.Size, c.size) << c.body;
    }
    // Sums that would overflow are refused.
    std::string many;
    for (int i = 0; i < 10; ++i) many += "1 999999999999999999\r\n";
    TPop3Stat stat;
    EXPECT_FALSE(ParsePop3List(many, stat));
    EXPECT_FALSE(ParsePop3List(std::string("1 5\0\r\n", 6), stat));
}

TEST(ParseImapMailboxInfo, ExistsAndRecent) {
    const TImapMailboxInfo info = ParseImapMailboxInfo(
        "* FLAGS (\\Answered \\Seen)\r\n* OK [PERMANENTFLAGS ()] Read-only mailbox.\r\n* 12 EXISTS\r\n"
        "* 3 RECENT\r\n* OK [UIDVALIDITY 17] UIDs valid\r\n");
    EXPECT_EQ(info.Exists, 12);
    EXPECT_EQ(info.Recent, 3);
    EXPECT_EQ(ParseImapMailboxInfo("* 4 exists\n").Exists, 4);     // keywords in any case
    EXPECT_EQ(ParseImapMailboxInfo("* 4 EXISTS now\r\n").Exists, -1);
    EXPECT_EQ(ParseImapMailboxInfo("* OK 4 EXISTS\r\n").Exists, -1);
    EXPECT_EQ(ParseImapMailboxInfo("").Recent, -1);
    // The last count the server sent holds.
    EXPECT_EQ(ParseImapMailboxInfo("* 4 EXISTS\r\n* 5 EXISTS\r\n").Exists, 5);
}

TEST(ParseImapFetch, FlagsAndSizes) {
    std::vector<TImapMessage> m;
    ASSERT_TRUE(ParseImapFetch("* 1 FETCH (FLAGS (\\Seen \\Recent) RFC822.SIZE 1500)\r\n"
                               "* 2 FETCH (RFC822.SIZE 20 FLAGS ())\r\n"
                               "* 3 FETCH (UID 9 FLAGS ($Label1 \\Recent) RFC822.SIZE 7 X-GM (a \"b)\"))\r\n"
                               "* 4 EXISTS\r\n",
                               m));
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].Number, 1);
    EXPECT_EQ(m[0].Flags, "\\Seen \\Recent");
    EXPECT_EQ(m[0].Size, 1500);
    EXPECT_EQ(m[1].Flags, "");
    EXPECT_EQ(m[1].Size, 20);
    EXPECT_EQ(m[2].Flags, "$Label1 \\Recent");
    EXPECT_EQ(m[2].Size, 7);

    const char* broken[] = {
        "* 1 FETCH (FLAGS (\\Seen RFC822.SIZE 1500\r\n",  // list never closed
        "* 1 FETCH (RFC822.SIZE x)\r\n",
        "* 1 FETCH (BODY[] {5}\r\n",                      // a literal
        "* 1 FETCH (FLAGS (\\Seen) RFC822.SIZE 12345678901234567890)\r\n",
        "* 1 FETCH (ODD)\r\n",                            // an item without a value
    };
    for (const char* text : broken) {
        m.clear();
        EXPECT_FALSE(ParseImapFetch(text, m)) << text;
    }
}

TEST(ImapMailboxName, ModifiedUtf7) {
    const struct {
        const char* utf8;
        const char* wire;
    } cases[] = {
        {"INBOX", "INBOX"},
        {"Entw\xC3\xBCrfe", "Entw&APw-rfe"},
        {"&", "&-"},
        {"Sent & Old", "Sent &- Old"},
        // RFC 3501's own example.
        {"~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
         "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {"\xF0\x9F\x98\x80", "&2D3eAA-"},  // outside the basic plane: a surrogate pair
        {"a\tb", "a&AAk-b"},                 // a control character is encoded too
        {"x\xFFy", "x&,,0-y"},               // a byte that is not UTF-8: U+FFFD
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ImapMailboxName(c.utf8), c.wire) << c.wire;
}

TEST(ImapQuoted, EscapesQuoteAndBackslash) {
    EXPECT_EQ(ImapQuoted("INBOX"), "\"INBOX\"");
    EXPECT_EQ(ImapQuoted("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
    EXPECT_EQ(ImapQuoted(""), "\"\"");
}
