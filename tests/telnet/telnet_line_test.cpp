// The relay's handling of raw client bytes: telnet commands taken out wherever segments split them,
// line ends of every client style, the size limit, and CleanLine's trimming and backspace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telnet/telnet_line.h"

using namespace nv;

namespace {

// Feeds the segments in order and returns the lines they completed, "|" between them, and what waits.
std::string Lines(const std::vector<std::string>& segments, std::string* pending = nullptr) {
    TTelnetLineReader reader;
    std::vector<std::string> lines;
    for (const std::string& s : segments) EXPECT_TRUE(reader.Feed(s.data(), s.size(), lines));
    if (pending) *pending = reader.Pending();
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "|" : "") + lines[i];
    return out;
}

TEST(TelnetLineReader, CutsLinesAndDropsTelnetCommands) {
    const std::string iac = "\xFF";
    struct Row {
        const char* what;
        std::vector<std::string> segments;
        std::string lines;
        std::string pending;
    } rows[] = {
        {"CR LF", {"admin\r\n"}, "admin", ""},
        {"CR and LF in separate segments", {"admin\r", "\nsecret\r\n"}, "admin|secret", ""},
        {"CR NUL", {"admin\r", std::string("\0", 1) + "pw\r"}, "admin|pw", ""},
        {"bare LF", {"a\nb\n"}, "a|b", ""},
        {"an empty line is a line", {"\r\n\r\n"}, "|", ""},
        {"LF LF is two lines", {"a\n\n"}, "a|", ""},
        {"several lines in one read", {"getstatus\r\nhelp\r\nti"}, "getstatus|help", "ti"},
        {"client negotiation before the name", {iac + "\xFD\x01" + iac + "\xFB\x03" + "adm", "in\r\n"}, "admin", ""},
        {"a command split between segments", {"ad" + iac, "\xFD", "\x18min\r\n"}, "admin", ""},
        {"a sub-negotiation", {"a" + iac + "\xFA\x18\x00xterm" + iac + "\xF0" + "b\r\n"}, "ab", ""},
        {"IAC inside a sub-negotiation is not its end", {iac + "\xFA\x18" + iac + iac + "x" + iac + "\xF0" + "ok\n"}, "ok", ""},
        {"IAC IAC is one 0xFF", {"caf" + iac, iac + "\r\n"}, "caf\xFF", ""},
        {"a two-byte command (IAC NOP)", {"a" + iac + "\xF1" + "b\n"}, "ab", ""},
    };
    for (const Row& r : rows) {
        std::string pending;
        EXPECT_EQ(Lines(r.segments, &pending), r.lines) << r.what;
        EXPECT_EQ(pending, r.pending) << r.what;
    }
}

// A client's DO TIMING-MARK (what its Ctrl+C sends after IAC IP) is reported with the number of lines
// before it, wherever the segments split it; no other command is, nor the bytes 253 6 as data or inside
// a sub-negotiation. The lines themselves come as without the commands.
TEST(TelnetLineReader, ReportsEachDoTimingMarkWhereItCameAmongTheLines) {
    const std::string iac = "\xFF", ip = "\xFF\xF4", doTm = "\xFF\xFD\x06";
    const struct {
        const char* what;
        std::vector<std::string> segments;
        std::string lines;
        std::vector<size_t> marks;
    } rows[] = {
        {"Ctrl+C between two lines", {"help\r\n" + ip + doTm + "ti\r\n"}, "help|ti", {1}},
        {"Ctrl+C before any line", {ip + doTm}, "", {0}},
        {"Ctrl+C inside a typed line", {"t" + ip + doTm + "l\r\n"}, "tl", {0}},
        {"split between segments", {"a\r\n" + iac, "\xFD", "\x06" "b\n"}, "a|b", {1}},
        {"in a later segment, after the lines of earlier ones", {"a\r\nb\r\n", "c" + doTm + "\n"}, "a|b|c", {2}},
        {"two marks in a row", {doTm + doTm + "x\n" + doTm}, "x", {0, 0, 1}},
        {"other options and other verbs", {iac + "\xFD\x01" + iac + "\xFD\x03" + iac + "\xFB\x06" + iac + "\xFE\x06" +
                                           iac + "\xFC\x06" + "x\n"}, "x", {}},
        {"IAC IAC then DO and 6 are data", {iac + iac + "\xFD\x06\n"}, "\xFF\xFD\x06", {}},
        {"inside a sub-negotiation", {"a" + iac + "\xFA\x18" + doTm + iac + "\xF0" + "b\n"}, "ab", {}},
    };
    for (const auto& r : rows) {
        TTelnetLineReader reader;
        std::vector<std::string> lines;
        std::vector<size_t> marks;
        for (const std::string& s : r.segments) EXPECT_TRUE(reader.Feed(s.data(), s.size(), lines, &marks)) << r.what;
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "|" : "") + lines[i];
        EXPECT_EQ(joined, r.lines) << r.what;
        EXPECT_EQ(marks, r.marks) << r.what;
        EXPECT_EQ(reader.Pending(), "") << r.what;
    }
}

TEST(TelnetLineReader, RefusesMoreThan64KiBWithoutALineEnd) {
    TTelnetLineReader reader;
    std::vector<std::string> lines;
    const std::string block(kMaxTelnetLine, 'x');
    EXPECT_TRUE(reader.Feed(block.data(), block.size(), lines));
    EXPECT_FALSE(reader.Feed("y", 1, lines));
    // A line of exactly the limit is fine.
    TTelnetLineReader exact;
    EXPECT_TRUE(exact.Feed(block.data(), block.size(), lines));
    EXPECT_TRUE(exact.Feed("\r\n", 2, lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kMaxTelnetLine);
}

TEST(CleanLine, TrimsAndAppliesBackspaces) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"  admin \t", "admin"},
        {"adx\bmin", "admin"},
        {"\b\bab", "ab"},          // leading control characters are trimmed first
        {"a\b\b\bb", "b"},         // more backspaces than characters copied
        {"ab\b", "ab"},            // a trailing backspace is a control character at the end: trimmed
        {"a b\r", "a b"},
        {"\x01\x02", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(CleanLine(r.in), r.out) << r.in;
}

}  // namespace

// What a client's terminal gets of a reply: every control byte of it but the tab as \xNN text, a C1
// control in UTF-8 or as a byte of its own too, UTF-8 text as it came, and only the relay's line ends,
// which "%0D%0A" in a listing still gives.
TEST(TelnetReplyText, WritesTheRepliesControlBytesAsText) {
    const struct {
        const char* name;
        std::string reply;
        std::string shown;
    } cases[] = {
        {"a listing", "200\nname  Ok%0D%0Aother  Bad\nmore\n", "Ok. name  Ok\r\nother  Bad\r\n more"},
        {"an escape sequence and a bell", "200\nBad:\x1b[2J\x1b[31mRED\x1b]0;owned\x07 end\n",
         "Ok. Bad:\\x1B[2J\\x1B[31mRED\\x1B]0;owned\\x07 end"},
        // The tab stays: the user variables' listing puts one between a name and its value.
        {"a raw CR, NUL, DEL and a tab inside", std::string("200\na\rb\tc\0d\x7f" "e\n", 13),
         "Ok. a\\x0Db\tc\\x00d\\x7Fe"},
        {"C1 controls: CSI in UTF-8 and as a byte", "200\n\xc2\x9b" "2J \x9b" "2J \x85\n",
         "Ok. \\xC2\\x9B2J \\x9B2J \\x85"},
        {"UTF-8 text, continuation bytes in 80..9F included", "200\ncaf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0\n",
         "Ok. caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"controls on a later line", "200\nfirst\nsecond\x1b[H\n", "Ok. first\r\n second\\x1B[H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TelnetReplyText(c.reply), c.shown);
    }
    EXPECT_EQ(TelnetShortReplyText("200\nbye\x1b[2J\x07 now\n"), "Ok. bye\\x1B[2J\\x07 now");
    // The login's answer and the notices keep the one rule for a text of several lines.
    EXPECT_EQ(TelnetShortReplyText("602\nfirst%0D%0Asec\rond\n\r"), "Authorization failed. first\r\nsec\\x0Dond");
}

// Text onto the connection: each 0xFF doubled, nothing else touched; the relay's own reader, which
// follows the protocol's receiving rules, gets the text back whole.
TEST(TelnetDataBytes, DoublesEvery0xFFAndNothingElse) {
    const struct {
        std::string text, sent;
    } cases[] = {
        {"", ""},
        {"plain text\r\n", "plain text\r\n"},
        {"\xFF", "\xFF\xFF"},
        {"hide\xFF\xFA\x18 sub", "hide\xFF\xFF\xFA\x18 sub"},
        {"\xFF\xFB\x01\xFF\xFE\x01\xFF\xF0", "\xFF\xFF\xFB\x01\xFF\xFF\xFE\x01\xFF\xFF\xF0"},
        {"\xFF\xFF", "\xFF\xFF\xFF\xFF"},
        {std::string("a\0\xFE\xFD\xFC", 5), std::string("a\0\xFE\xFD\xFC", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TelnetDataBytes(c.text), c.sent) << c.text;
        TTelnetLineReader reader;
        std::vector<std::string> lines;
        const std::string sent = TelnetDataBytes(c.text + "\r\n");
        // Byte by byte: a doubled IAC split between two segments is still one byte.
        for (const char b : sent) ASSERT_TRUE(reader.Feed(&b, 1, lines));
        const std::string line = c.text.substr(0, c.text.find('\r'));
        EXPECT_EQ(lines.empty() ? "<none>" : lines[0], line) << c.text;
    }
}

// The error the remote control gives for a damaged list of user variables: its message and the note
// after it in the second line, encoded; shown as two lines and nothing after them.
TEST(TelnetReplyText, AnErrorWithItsNoteIsShownAsLines) {
    EXPECT_EQ(TelnetReplyText("300\nCannot load UDV list. File is corrupt, or is not a UDV file%0D%0ARead: no record "
                              "of the file's 297 bytes.\n\r"),
              "Error. Cannot load UDV list. File is corrupt, or is not a UDV file\r\nRead: no record of the file's 297 "
              "bytes.");
}
