// The verdict rules of the ping, TCP and UDP tests that do not need a network: the ping's lost share
// and reply by display mode, the reply checks, and the whole numbers of agent replies.
#include <gtest/gtest.h>

#include "core/base/exceptions.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/ping_test_thread.h"
#include "engine/checks/reply_check.h"

using namespace nv;

TEST(PingVerdict, StatusAndReplyByDisplayMode) {
    struct Case {
        int sent, received;
        int64_t average;
        int displayMode, maxLostRatio;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {4, 4, 3, 1, 50, 1, "3 ms"},
        {4, 2, 3, 2, 50, 8, "50 %"},   // 50 % lost is not below 50: bad, as some came back
        {4, 3, 3, 2, 50, 1, "25 %"},
        {4, 0, 0, 1, 50, 2, ""},       // nothing came back: no answer, no average
        {4, 0, 0, 4, 100, 2, "0 %"},   // 100 % lost is not below 100
        {3, 1, 7, 4, 50, 8, "33 %"},   // 67 % lost
        {3, 2, 7, 2, 50, 1, "33 %"},
        {8, 7, 1, 2, 13, 8, "13 %"},   // 12.5 % rounds to 13, which is not below 13
        {1, 1, 0, 0, 50, 1, ""},
        {1, 1, 0, 3, 50, 1, ""},
        {0, 0, 0, 2, 50, 2, "100 %"},  // an agent that sent nothing: all lost
        {2, 5, 1, 4, 50, 1, "100 %"},  // more received than sent counts as all received
    };
    for (const auto& c : cases) {
        uint8_t status = 0;
        std::string reply = "stale";
        PingVerdict(c.sent, c.received, c.average, c.displayMode, c.maxLostRatio, status, reply);
        SCOPED_TRACE(testing::Message() << c.sent << "/" << c.received << " mode " << c.displayMode);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(status, c.status);
    }
}

TEST(ReplyCheckStatus, ModesTwoToFive) {
    struct Case {
        int mode;
        const char* received;
        const char* compare;
        uint8_t status;
    } cases[] = {
        {kReplyCheckContains, "500 error here", "error", 8},
        {kReplyCheckContains, "220 fine", "error", 7},
        {kReplyCheckContains, "", "error", 7},  // nothing came back: the text does not occur
        {kReplyCheckContains, "anything", "", 7},
        {kReplyCheckNotContains, "220 fine", "220", 7},
        {kReplyCheckNotContains, "500 no", "220", 8},
        {kReplyCheckNotContains, "", "220", 8},
        {kReplyCheckEqual, "abc", "abc", 8},
        {kReplyCheckEqual, "abcd", "abc", 7},
        {kReplyCheckEqual, "", "", 8},
        {kReplyCheckNotEqual, "abc", "abc", 7},
        {kReplyCheckNotEqual, "ab", "abc", 8},
        {6, "x", "x", 3},
        {-1, "x", "x", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyCheckStatus(c.mode, c.received, c.compare), c.status) << c.mode << " " << c.received;
    // Bytes after a zero byte still count.
    EXPECT_EQ(ReplyCheckStatus(kReplyCheckEqual, std::string("a\0b", 3), std::string("a\0b", 3)), 8);
    EXPECT_EQ(ReplyCheckStatus(kReplyCheckContains, std::string("a\0b", 3), "b"), 8);
}

TEST(ProbeData, DecodedAndCut) {
    EXPECT_EQ(DecodeProbeRequest("GET / HTTP/1.0%0D%0A%0D%0A"), "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(DecodeProbeData("a%00b"), std::string("a\0b", 3));
    EXPECT_EQ(DecodeProbeRequest(std::string(9000, 'x')).size(), 8192u);
    // The cut counts decoded bytes: 9000 characters of escapes are 3000 bytes, below it.
    std::string escaped;
    for (int i = 0; i < 3000; ++i) escaped += "%41";
    EXPECT_EQ(DecodeProbeRequest(escaped), std::string(3000, 'A'));
    EXPECT_EQ(DecodeProbeData(std::string(9000, 'x')).size(), 9000u);  // compare texts are not cut
}

TEST(AgentTextInt, WholeNumbersOnly) {
    const struct {
        const char* text;
        int value;
    } good[] = {{"12", 12}, {"-6", -6}, {" 7 ", 7}, {"+3", 3}, {"0\r", 0}, {"2147483647", 2147483647}};
    for (const auto& g : good) EXPECT_EQ(AgentTextInt(g.text), g.value) << g.text;
    for (const char* bad : {"", "abc", "1.5", "12x", "+-1", "+", "-", "2147483648", "1 2"}) {
        try {
            AgentTextInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}
