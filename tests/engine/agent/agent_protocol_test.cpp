/*
 * Pins the agent protocol's helpers to literal texts and to a Perl reference, going from reply
 * parsing and value conversion up to whole encrypted packets. Binary results are compared as hex,
 * so a mismatch can be read. A chosen session key makes a packet repeatable and comparable byte
 * for byte; packets with a generated key are opened by the reference instead. The tests share no
 * fixture, and the format settings changed by the value test are put back at its end.
 */
#include "engine/agent/agent_protocol.h"

#include <gtest/gtest.h>

#include "core/base/cipher.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "engine/agent/agent_test_requests.h"
#include "tests/support/oxa_golden.h"

using namespace nv;
using namespace nvtest;

TEST(AgentReply, CodesAndTheirTexts) {
    struct Case {
        const char* reply;
        int code;
        const char* text;
    };
    // The code is read from the first three characters, which must be digits: "2x0" and a leading
    // blank give 0, while the short "20" gives 20. The text follows from the code and not from the
    // reply, so "299 whatever" is "Ok".
    const Case cases[] = {
        {"200 Ok\n", 200, "Ok"},
        {"250", 250, "Ok"},
        {"299 whatever", 299, "Ok"},
        {"199 x", 199, "Error"},
        {"300 x", 300, "Error"},
        {"301\n", 301, "Test Error"},
        {"302", 302, "Operation already in progress"},
        {"400", 400, "Warning"},
        {"500", 500, "Wrong Command"},
        {"501", 501, "Wrong Parameter"},
        {"502", 502, "Wrong Request"},
        {"600", 600, "No Rights"},
        {"601", 601, "Command is not allowed"},
        {"602\n", 602, "Wrong Password"},
        {"701", 701, "Error"},
        {"", 0, "Error"},
        {"20", 20, "Error"},
        {"2x0 Ok", 0, "Error"},
        {" 200", 0, "Error"},
        {"\xff\x01\x02", 0, "Error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentReplyCode(c.reply), c.code) << c.reply;
        EXPECT_EQ(AgentReplyText(c.reply), c.text) << c.reply;
    }
}

TEST(AgentReply, LinesAndValues) {
    // Only closed lines count: there are three LFs here, and the "b" after the last one adds
    // nothing.
    EXPECT_EQ(AgentLineCount("200\na\n\nb"), 3);
    EXPECT_EQ(AgentLineCount(""), 0);

    const std::string reply = "501 Wrong Parameter \n\t bad host \r\n\nlast";
    // Indexes 0 and 1 both mean the first line; the last argument chooses whether blanks, tabs and
    // CR are trimmed.
    EXPECT_EQ(AgentReplyLine(reply, 1, true), "501 Wrong Parameter");
    EXPECT_EQ(AgentReplyLine(reply, 0, false), "501 Wrong Parameter ");
    EXPECT_EQ(AgentReplyLine(reply, 2, true), "bad host");
    EXPECT_EQ(AgentReplyLine(reply, 2, false), "\t bad host \r");
    EXPECT_EQ(AgentReplyLine(reply, 3, true), "");
    EXPECT_EQ(AgentReplyLine(reply, 4, true), "last");
    EXPECT_EQ(AgentReplyLine(reply, 5, true), "");

    // The last line has no closing LF, so it is not looked at.
    const std::string info = "200\nAgentName =  box one \nComment=far away";
    EXPECT_EQ(AgentReplyValue(info, "AgentName"), "box one");
    EXPECT_EQ(AgentReplyValue(info, "Comment"), "");
    EXPECT_EQ(AgentReplyValue(info, "agentname"), "");

    // The first matching line wins; a value may hold "=".
    const std::string twice = "200\nx=a=b\nx=c\nEnabled tests=\n";
    EXPECT_EQ(AgentReplyValue(twice, "x"), "a=b");
    EXPECT_EQ(AgentReplyValue(twice, "Enabled tests"), "");
    EXPECT_EQ(AgentReplyValue(twice, "200"), "");
}

TEST(AgentValues, EscapesBoolsDatesNumbers) {
    EXPECT_EQ(AgentEscapeCrLf("one\r\ntwo"), "one%0D%0Atwo");
    EXPECT_EQ(AgentEscapeCrLf("\n\n\r"), "%0A%0A%0D");
    EXPECT_EQ(AgentUnescapeCrLf("one%0D%0Atwo%0a"), "one\r\ntwo%0a");
    // One pass each: a "%" written in the data stays as it is when it does not start an escape.
    EXPECT_EQ(AgentUnescapeCrLf("100%0%0D"), "100%0\r");
    // The explicit length keeps the bytes after the embedded NUL, which a plain literal would
    // lose. The raw "%0" before it must survive the round trip without being taken for an escape.
    const std::string binary("a\r\n%0\0b\n", 8);
    EXPECT_EQ(AgentUnescapeCrLf(AgentEscapeCrLf(binary)), binary);

    EXPECT_EQ(AgentBoolText(true), "1");
    EXPECT_EQ(AgentBoolText(false), "0");
    EXPECT_TRUE(AgentTextBool("1"));
    for (const char* no : {"0", "", "01", "1 ", "true"}) EXPECT_FALSE(AgentTextBool(no)) << no;

    const TDateTime stamp = EncodeDate(2004, 12, 31) + EncodeTime(23, 59, 59);
    EXPECT_EQ(AgentDateText(stamp), "31122004235959");
    EXPECT_DOUBLE_EQ(AgentTextDate("31122004235959"), stamp);
    // In turn: month 13, day 32, minute 60, a letter among the digits, a date without its time,
    // and nothing at all.
    for (const char* bad : {"31132004235959", "32122004000000", "31122004246000", "3112200423595x", "31122004", ""})
        EXPECT_THROW(AgentTextDate(bad), EConvertError) << bad;

    EXPECT_DOUBLE_EQ(AgentTextFloat("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(AgentTextFloat(" -0.25 "), -0.25);
    EXPECT_DOUBLE_EQ(AgentTextFloat("7"), 7.0);
    for (const char* bad : {"", "1.2.3", "abc", "1,5", "1.5x"}) EXPECT_THROW(AgentTextFloat(bad), EConvertError) << bad;

    // Under a locale writing "," the wire's "." still reads, and so does the local form.
    const TFormatSettings saved = *FormatSettings();
    // Works on a copy, as the settings are process-wide. They must be restored below, or later
    // tests in this process would run with the comma.
    TFormatSettings comma = saved;
    comma.DecimalSeparator = ',';
    SetFormatSettings(comma);
    EXPECT_DOUBLE_EQ(AgentTextFloat("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(AgentTextFloat("12,5"), 12.5);
    EXPECT_THROW(AgentTextFloat("1.2.3"), EConvertError);
    SetFormatSettings(saved);
}

TEST(AgentFraming, LengthPrefixSizes) {
    const std::string data(0x1234, 'x');
    struct Case {
        int n;
        std::string prefix;
    };
    // The prefix is little-endian: 0x1234 gives 34 12 in two bytes. Widths 5 to 7 fall back to
    // four bytes, 8 is filled with zeros, and 0, 3, 9 and -1 give no prefix. One byte cannot hold
    // 0x1234, so that case raises.
    const Case cases[] = {
        {0, ""},
        {1, ""},  // does not fit: raises, checked below
        {2, std::string("\x34\x12", 2)},
        {3, ""},
        {4, std::string("\x34\x12\0\0", 4)},
        {5, std::string("\x34\x12\0\0", 4)},
        {6, std::string("\x34\x12\0\0", 4)},
        {7, std::string("\x34\x12\0\0", 4)},
        {8, std::string("\x34\x12\0\0\0\0\0\0", 8)},
        {9, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        if (c.n == 1) continue;
        EXPECT_EQ(ToHex(AgentLengthPrefix(data, c.n)), ToHex(c.prefix)) << c.n;
    }
    EXPECT_THROW(AgentLengthPrefix(data, 1), Exception);
    EXPECT_EQ(AgentLengthPrefix("abc", 1), "\x03");
}

TEST(AgentFraming, EncryptAndDigestAgreeWithPerl) {
    // The digest of an empty text is an empty string and not sixteen bytes, which is why a request
    // with an empty password carries no digest.
    EXPECT_EQ(AgentMd5(""), "");
    EXPECT_EQ(ToHex(AgentMd5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(AgentEncrypt("", "key", 4), "");
    EXPECT_EQ(AgentDecrypt("", "key"), "");

    const std::string key = "\x01\x02\xfe session";
    const std::string text = "200 Ok\n3\n%0D%0A\nname=value\n";
    const std::string golden = OxaGoldenReply(key, text);
    EXPECT_EQ(ToHex(AgentEncrypt(text, key, 4)), ToHex(golden));
    EXPECT_EQ(ToHex(AgentEncrypt(text, key, 0)), ToHex(golden.substr(4)));
    // The reference begins with a four-byte length. Its low bytes come first, so for this short
    // text the two-byte prefix is simply the first two of them, followed by the same encrypted
    // bytes.
    EXPECT_EQ(ToHex(AgentEncrypt(text, key, 2)), ToHex(golden.substr(0, 2) + golden.substr(4)));
    EXPECT_EQ(ToHex(AgentEncrypt(text, key, 3)), ToHex(golden.substr(4)));
    EXPECT_EQ(AgentDecrypt(golden.substr(4), key), text);
}

// Our packets against the Perl reference, byte for byte, for chosen session keys.
TEST(AgentRequestPacket, MatchesPerlByteForByte) {
    const std::string zeroKey(16, '\0');
    const std::string highKey("\xfe\xfe\x00\x01\x80\x7f\x0a\x0d\xfe\x10\x20\x30\x40\x50\x60\x70", 16);
    std::string binaryText;
    // 37 is odd, so the first 256 steps reach each byte value once (i = 7 gives 259, cut to 3);
    // 600 steps go round more than twice.
    for (int i = 0; i < 600; ++i) binaryText += static_cast<char>((i * 37) & 0xFF);
    struct Case {
        std::string password, key, text;
    };
    const Case cases[] = {
        {"", zeroKey, AgentRequestText("GetInfo", {})},
        {"secret", highKey, AgentPingRequest("10.0.0.1", 1000, 32, 4, 1, 50)},
        {std::string("p\0w\xc3\xa9", 5), highKey, binaryText},
        {std::string(300, 'p'), zeroKey, AgentRequestText("GetDriveList", {}, false)},
    };
    for (const auto& c : cases) {
        const AgentRequestPacket ours = BuildAgentRequest(c.password, c.text, c.key);
        EXPECT_EQ(ours.SessionKey, c.key);
        EXPECT_EQ(ToHex(ours.Packet), ToHex(OxaGoldenRequest(c.password, c.key, c.text))) << c.password;
        // Outer length = kind + digest length + digest + key length + key + text length + text.
        const std::size_t digest = c.password.empty() ? 0 : 16;
        // The outer length leaves out its own four bytes: with a password it is 42 plus the text
        // size, without one 26 plus the text size. The whole packet, checked next, is four bytes
        // longer.
        EXPECT_EQ(ReadLittleEndian(ours.Packet, 4), static_cast<std::int64_t>(2 + 2 + digest + 2 + 16 + 4 + c.text.size()));
        EXPECT_EQ(ours.Packet.size(), 4 + 2 + 2 + digest + 2 + 16 + 4 + c.text.size());
    }
}

TEST(AgentRequestPacket, FreshKeyOpensWithPerl) {
    for (const std::string password : {"", "agent pass"}) {
        const std::string text = AgentTcpRequest("127.0.0.1", 25, 5000, "HELO x\r\n", true);
        const AgentRequestPacket a = BuildAgentRequest(password, text);
        const AgentRequestPacket b = BuildAgentRequest(password, text);
        EXPECT_NE(a.SessionKey, b.SessionKey);
        ASSERT_EQ(a.SessionKey.size(), 16u);
        // A generated key must not contain the byte 0xff.
        EXPECT_EQ(a.SessionKey.find('\xff'), std::string::npos);

        const auto fields = OxaGoldenOpen(password, a.Packet);
        EXPECT_EQ(ToHex(fields.at("kind")), "0312");
        EXPECT_EQ(fields.at("digest"), AgentMd5(password));
        EXPECT_EQ(fields.at("key"), a.SessionKey);
        EXPECT_EQ(fields.at("text"), text);
    }
    // An empty password sends no digest bytes, the key still encrypted (under the empty key text).
    const AgentRequestPacket empty = BuildAgentRequest("", "GetInfo\n\r", std::string(16, 'k'));
    EXPECT_EQ(ToHex(empty.Packet.substr(4, 6)), "031200001000");
    // With no digest in between, the key starts at offset 10: four bytes of outer length, two of
    // kind, two of digest length and two of key length (10 00, which is 16).
    EXPECT_EQ(empty.Packet.substr(10, 16), AgentEncrypt(std::string(16, 'k'), "", 0));
    EXPECT_NE(empty.Packet.substr(10, 16), std::string(16, 'k'));
}

TEST(AgentTestRequests, TextsOfTheThreeKinds) {
    struct Case {
        std::string built, expected;
    };
    // Ping times of 0 and -5 go out as 50, and counts of 0 and -2 as 1. The UDP time is multiplied
    // by 1000 (3 becomes 3000), while the TCP one is sent unchanged. Line breaks in the data are
    // escaped, since a raw LF would end the parameter.
    const Case cases[] = {
        {AgentPingRequest("host.example", 1500, 64, 4, 2, 50), "TEST-Ping\n1\nhost.example\n1500\n64\n4\n\r"},
        // Display mode 1 with a lost ratio of 100 asks the agent to stop at the first reply.
        {AgentPingRequest("10.1.2.3", 0, 32, 0, 1, 100), "TEST-Ping\n2\n10.1.2.3\n50\n32\n1\n\r"},
        {AgentPingRequest("h", -5, 32, -2, 1, 99), "TEST-Ping\n1\nh\n50\n32\n1\n\r"},
        {AgentTcpRequest("mail", 25, 120000, "", false), "TEST-TCP\nmail\n25\n120000\n\n0\n\r"},
        {AgentTcpRequest("mail", 25, 3000, "QUIT\r\n", true), "TEST-TCP\nmail\n25\n3000\nQUIT%0D%0A\n8192\n\r"},
        {AgentUdpRequest("ntp", 123, 3, 2, "a\nb"), "TEST-UDP\nntp\n123\n3000\n2\na%0Ab\n8192\n\r"},
        {AgentRequestText("GetInfo", {}), "GetInfo\n\r"},
        {AgentRequestText("GetProcessesList", {}, false), "GetProcessesList\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}
