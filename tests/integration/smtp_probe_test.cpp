/*
 * Checks the verdicts of the SMTP probe and the parsing of reply codes without a real mail server.
 * Each row of the main table starts a scripted server on loopback, runs the probe against its
 * port, and compares both the verdict and the lines the server received. The server's handler runs
 * beside the test, so the record of lines is guarded by a mutex and the reader waits for the last
 * line to arrive. A separate test covers a closed port, a silent server, one that hangs up and a
 * name that cannot be resolved.
 */
#include "engine/probes/smtp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "engine/net/ip_helpers.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

// A scripted SMTP server (a fake): canned answers per command, and the lines it received.
struct FakeSmtp {
    std::string greeting = "220 fake.example ESMTP";
    std::string heloReply = "250 fake.example";
    std::string vrfyReply = "252 cannot verify";
    bool extraGreeting = false;  // a second 220 line arrives before the HELO answer
    std::mutex m;
    std::vector<std::string> lines;
    // Declared last so that the strings, the mutex and the list exist before the handler can use
    // them through this, and so that the server is destroyed before them.
    FakeTcpServer server{[this](int fd) {
        SendAll(fd, greeting + "\r\n");
        if (greeting.rfind("220", 0) != 0) {
            // One more read shows whether the probe still speaks after a refusal. If it just
            // closes, an empty line is recorded, which is the {""} of the table.
            Record(ReadLine(fd, 500));
            return;
        }
        for (std::string line; !(line = ReadLine(fd, 2000)).empty();) {
            Record(line);
            if (line.rfind("HELO", 0) == 0) {
                if (extraGreeting) {
                    SendAll(fd, "220 still greeting\r\n");
                    // The pause lets the probe meet the second 220 on its own, before the HELO
                    // answer follows.
                    usleep(100000);
                }
                SendAll(fd, heloReply + "\r\n");
            } else if (line.rfind("VRFY", 0) == 0) {
                SendAll(fd, vrfyReply + "\r\n");
            } else if (line == "QUIT") {
                SendAll(fd, "221 bye\r\n");
                return;
            }
        }
    }};
    void Record(const std::string& l) {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(l);
    }
    // Waits at most 50 * 10 ms for the closing line, because the probe can return before the
    // handler has recorded it. After that it returns a copy of what is there, so a missing QUIT
    // shows up as a difference in the lists.
    std::vector<std::string> Lines() {
        for (int i = 0; i < 50; ++i) {  // the QUIT line may still be on its way
            {
                // The lock ends with this block, before the sleep; held any longer, it would keep
                // Record from adding the line being waited for.
                std::lock_guard<std::mutex> lock(m);
                if (!lines.empty() && (lines.back() == "QUIT" || lines.back().empty())) break;
            }
            usleep(10000);
        }
        std::lock_guard<std::mutex> lock(m);
        return lines;
    }
};

TSmtpProbeParams Params(int port, bool vrfy = false) {
    TSmtpProbeParams p;
    p.Host = "127.0.0.1";
    p.Port = port;
    p.Timeout = 2;
    p.Vrfy = vrfy;
    p.VrfyAddress = "postmaster@example.org";
    return p;
}

}  // namespace

TEST(SmtpReplyCode, ReadsThreeDigits) {
    EXPECT_EQ(SmtpReplyCode("250 ok"), 250);
    EXPECT_EQ(SmtpReplyCode("220-multi"), 220);
    // Fewer than three characters, or a character other than a digit among the first three, gives
    // 0 instead of a partial number.
    EXPECT_EQ(SmtpReplyCode("25"), 0);
    EXPECT_EQ(SmtpReplyCode("2x0 x"), 0);
    EXPECT_EQ(SmtpReplyCode(""), 0);
}

TEST(SmtpProbe, VerdictsAgainstAScriptedServer) {
    // The probe introduces itself with this machine's name, so the expected line is built at run
    // time.
    const std::string helo = "HELO " + GetLocalHostName();
    struct Case {
        const char* name;
        std::string greeting, heloReply, vrfyReply;
        bool vrfy, extra;
        uint8_t status;
        std::vector<std::string> lines;
    } cases[] = {
        {"alive", "220 hi", "250 ok", "", false, false, kSmtpHostAlive, {helo, "QUIT"}},
        {"vrfy 250", "220 hi", "250 ok", "250 <postmaster@example.org>", true, false, kSmtpOk,
         {helo, "VRFY postmaster@example.org", "QUIT"}},
        {"vrfy 251", "220 hi", "250 ok", "251 forwarded", true, false, kSmtpOk,
         {helo, "VRFY postmaster@example.org", "QUIT"}},
        // 252 ("cannot verify, will accept") counts as bad here.
        {"vrfy 252", "220 hi", "250 ok", "252 maybe", true, false, kSmtpBad,
         {helo, "VRFY postmaster@example.org", "QUIT"}},
        {"helo refused", "220 hi", "501 no", "", true, false, kSmtpBad, {helo, "QUIT"}},
        {"second 220", "220 hi", "250 ok", "", false, true, kSmtpHostAlive, {helo, "QUIT"}},
        // A refusing greeting ends the talk at once: no HELO, no QUIT.
        {"554 greeting", "554 go away", "", "", false, false, kSmtpBad, {""}},
        {"garbage greeting", "\x01\x02garbage", "", "", false, false, kSmtpBad, {""}},
    };
    for (const auto& c : cases) {
        // A new server for each row keeps the recorded lines apart. The replies are set before the
        // probe connects, as the handler reads them only then.
        FakeSmtp smtp;
        smtp.greeting = c.greeting;
        smtp.heloReply = c.heloReply;
        smtp.vrfyReply = c.vrfyReply;
        smtp.extraGreeting = c.extra;
        EXPECT_EQ(SmtpProbe(Params(smtp.server.Port(), c.vrfy), false), c.status) << c.name;
        EXPECT_EQ(smtp.Lines(), c.lines) << c.name;
    }
}

TEST(SmtpProbe, NoAnswerAndUnknownHost) {
    EXPECT_EQ(SmtpProbe(Params(ClosedTcpPort()), false), kSmtpNoAnswer);
    // The server holds the connection open for 1.5 s without a greeting, longer than the timeout
    // of 1 s set below.
    FakeTcpServer silent([](int) { usleep(1500000); });
    TSmtpProbeParams p = Params(silent.Port());
    p.Timeout = 1;
    EXPECT_EQ(SmtpProbe(p, false), kSmtpNoAnswer);
    FakeTcpServer hangUp([](int) {});
    EXPECT_EQ(SmtpProbe(Params(hangUp.Port()), false), kSmtpNoAnswer);
    // A DNS label may have at most 63 characters, so a name with 70 in one label cannot be
    // resolved on any network.
    p.Host = std::string(70, 'x') + ".invalid";
    EXPECT_EQ(SmtpProbe(p, true), kSmtpUnknownHost);
}
