// The verdicts of the POP3, IMAP and NTP checks on what the server reported, and the guard on fields that
// go into protocol lines.
#include <gtest/gtest.h>

#include "core/model/test_classes.h"
#include "engine/checks/imap_test_thread.h"
#include "engine/checks/line_fields.h"
#include "engine/checks/ntp_test_thread.h"
#include "engine/checks/pop3_test_thread.h"
#include "engine/probes/imap.h"
#include "engine/probes/pop3.h"

using namespace nv;

// Either limit alone can fail the mailbox: in the first case 12 messages exceed 10 and the status
// is 8, although the size is far under its own limit. When the size is checked it makes the reply,
// otherwise the count does. The size is compared in bytes and rounded to Kb just for the reply, so
// 1001 bytes fail a limit of 1000 and still read as 1 Kb.
TEST(Pop3Verdict, ChecksAndReply) {
    struct Case {
        bool count, size;
        int msgsLimit;
        int64_t sizeLimit;
        TPop3Stat stat;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {true, true, 10, 1 << 30, {12, 3145728}, 8, "3072 Kb"},
        {true, true, 12, 3145728, {12, 3145728}, 1, "3072 Kb"},   // at the limits is still good
        {false, true, 0, 1000, {1, 1001}, 8, "1 Kb"},
        {true, false, 0, 0, {0, 0}, 1, "0"},
        {true, false, 0, 0, {1, 10}, 8, "1"},
        {false, true, 0, 1 << 20, {3, 1535}, 1, "1 Kb"},          // rounded: 1.499 Kb
        {false, true, 0, 1 << 20, {3, 1536}, 1, "2 Kb"},
    };
    for (const auto& c : cases) {
        TPopRec rec;
        rec.UseMsgsLimit = c.count;
        rec.UseSizeLimit = c.size;
        rec.MsgsLimit = c.msgsLimit;
        rec.SizeLimit = c.sizeLimit;
        // Both outputs start fresh in each case, so a verdict that left one unset could not pass
        // on the previous case's value.
        uint8_t status = 0;
        std::string reply;
        Pop3Verdict(rec, c.stat, status, reply);
        EXPECT_EQ(status, c.status) << c.reply;
        EXPECT_EQ(reply, c.reply);
    }
}

TEST(ImapVerdict, CountThenSizeDecides) {
    // Five messages, two of them recent. The sizes add up to 3 * 1024 + 2 * 2048 = 7168 bytes, or
    // 7 Kb, and the recent ones alone to 4096, or 4 Kb.
    const TImapMailboxInfo info{5, 2};
    const std::vector<TImapMessage> messages = {
        {1, "\\Seen", 1024}, {2, "\\Seen", 1024}, {3, "\\Seen", 1024}, {4, "\\Recent", 2048}, {5, "\\RECENT", 2048}};
    struct Case {
        bool count, size, recentOnly;
        int msgsLimit;
        int64_t sizeLimit;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {true, false, false, 4, 0, 8, "5"},
        {true, false, true, 4, 0, 1, "2"},
        {true, true, false, 4, 7168, 1, "5, 7 Kb"},   // count fails, size passes: the size decides
        {true, true, false, 5, 7167, 8, "5, 7 Kb"},
        {false, true, true, 0, 4096, 1, "4 Kb"},      // recent flags in any case
        {false, false, false, 0, 0, 1, "12 ms"},      // mailbox opened, nothing to count
    };
    for (const auto& c : cases) {
        TImapRec rec;
        rec.CheckMailBox = true;
        rec.UseMsgsLimit = c.count;
        rec.UseSizeLimit = c.size;
        rec.RecentOnly = c.recentOnly;
        rec.MsgsLimit = c.msgsLimit;
        rec.SizeLimit = c.sizeLimit;
        uint8_t status = 0;
        std::string reply;
        // The text "12 ms" comes back as the reply in the case that uses neither limit.
        ImapVerdict(rec, info, messages, "12 ms", status, reply);
        EXPECT_EQ(status, c.status) << c.reply;
        EXPECT_EQ(reply, c.reply);
    }
}

// A checked difference within its limit gives 7; with the check off the status is 1.
TEST(NtpVerdict, DifferenceAndDisplayMode) {
    const TDateTime now = 46000.5;
    struct Case {
        double aheadSec;
        bool check;
        int limit, mode;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {90, true, 60, 2, 8, "00:01:30"},
        {-90, true, 60, 2, 8, "00:01:30"},   // behind counts the same
        {60.4, true, 60, 2, 7, "00:01:00"},  // whole seconds: 60 does not exceed 60
        {90, false, 60, 0, 1, "5 ms"},
        {90000, true, 100000, 2, 7, "1day(s) 01:00:00"},
    };
    for (const auto& c : cases) {
        TNTPRec rec;
        rec.UseDifferenceLimit = c.check;
        rec.DifferenceLimit = c.limit;
        rec.DisplayMode = static_cast<uint8_t>(c.mode);
        uint8_t status = 0;
        std::string reply;
        // TDateTime counts days, so the seconds are divided by 86400. A lead of 90000 s is one day
        // plus 3600 s, hence "1day(s) 01:00:00".
        NtpVerdict(rec, now + c.aheadSec / 86400.0, now, "5 ms", status, reply);
        EXPECT_EQ(status, c.status) << c.aheadSec;
        EXPECT_EQ(reply, c.reply) << c.aheadSec;
    }
}

TEST(LineFields, BreaksAndNul) {
    EXPECT_FALSE(HoldsLineBreak("user name \"quoted\" \\ back"));
    EXPECT_TRUE(HoldsLineBreak("a\rb"));
    EXPECT_TRUE(HoldsLineBreak("a\nb"));
    // The explicit length keeps the NUL inside the string; built from the bare literal it would
    // end after "a".
    EXPECT_TRUE(HoldsLineBreak(std::string("a\0b", 3)));
    EXPECT_EQ(InvalidCharacterText("MailBox"), "Invalid character in MailBox");
}
