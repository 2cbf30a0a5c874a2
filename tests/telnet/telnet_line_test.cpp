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
