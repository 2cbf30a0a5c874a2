/*
 * Checks the text of syslog lines and their delivery, the latter by sending real datagrams to
 * receivers the test itself opens over UDP and at a local socket path.
 */
#include "platform/syslog_line.h"

#include <gtest/gtest.h>

#include "tests/platform/datagram_receiver.h"
#include "tests/support/temp_home.h"

namespace nv {
namespace {

// A one-digit day takes a blank, while hours, minutes and seconds take a zero: "Jan  5 09:03:07".
TEST(SyslogLine, TimestampPadsTheDayWithABlank) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* expected;
    } cases[] = {
        {2026, 1, 5, 9, 3, 7, "Jan  5 09:03:07"},
        {2026, 12, 25, 23, 59, 59, "Dec 25 23:59:59"},
        {2024, 2, 29, 0, 0, 0, "Feb 29 00:00:00"},
        {2026, 10, 10, 12, 0, 1, "Oct 10 12:00:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyslogTimestamp(EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s)), c.expected);
}

TEST(SyslogLine, PriorityHostTagAndMessage) {
    const TDateTime t = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7);
    // The number in brackets is facility * 8 + severity: 16 * 8 + 3 = 131, and below 1 * 8 + 6 =
    // 14.
    EXPECT_EQ(SyslogLine(16, 3, t, "10.0.0.2", "norvan[42]", "Disk full"),
              "<131>Mar  4 05:06:07 10.0.0.2 norvan[42]: Disk full");
    // The local socket's form has no host: the receiver adds it.
    EXPECT_EQ(SyslogLine(1, 6, t, "", "norvan[42]", "x"), "<14>Mar  4 05:06:07 norvan[42]: x");
}

TEST(SyslogLine, SendsOneDatagramOverUdpAndLocally) {
    test::DatagramReceiver udp;
    SendSyslogUdp("127.0.0.1", udp.port(), "<14>line one");
    EXPECT_EQ(udp.Receive(), "<14>line one");

    // The receiver must exist before the send, since a local datagram needs a socket already bound
    // at its path.
    nvtest::TempHome dir;
    test::DatagramReceiver local(dir.Path() + "/log");
    SendSyslogLocal(dir.Path() + "/log", "<14>line two");
    EXPECT_EQ(local.Receive(), "<14>line two");
}

TEST(SyslogLine, FailuresCarryTheSystemReason) {
    nvtest::TempHome dir;
    try {
        SendSyslogLocal(dir.Path() + "/nobody-listens", "x");
        FAIL() << "no error";
    } catch (const ESyslogError& e) {
        // Nothing was created at that path, so the system's reason is ENOENT; only its English
        // text is matched.
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace nv
