// The small protocol probes against real servers from Debian's packages on loopback, side by side with
// monitoring-plugins on the same server: SntpQuery beside check_ntp_time (chrony serving its local clock)
// and SmtpProbe beside check_smtp (aiosmtpd).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/probes/smtp.h"
#include "engine/probes/sntp.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/service_servers.h"

using namespace nv;
using namespace nvtest;

TEST(SntpQueryVersusCheckNtpTime, ChronyServingItsClock) {
    if (!ChronyServer::Available()) GTEST_SKIP() << "chrony is not installed (scripts/deps) or not root";
    const std::string plugin = PluginPath("check_ntp_time");
    if (plugin.empty()) GTEST_SKIP() << "check_ntp_time is not installed (scripts/deps)";

    ChronyServer synced(true);
    ASSERT_TRUE(synced.Ready());
    std::string err = "stale";
    TDateTime server = 0;
    EXPECT_EQ(SntpQuery("127.0.0.1", synced.Port(), 3, err, server), 48);
    EXPECT_EQ(err, "");
    // Same machine, same clock: the server's time is now, in UTC (days since 1899-12-30).
    const double utcNow = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;
    EXPECT_LT(std::fabs(server - utcNow) * 86400.0, 5.0);
    ProgramResult r = RunProgram({plugin, "-H", "127.0.0.1", "-p", std::to_string(synced.Port()), "-t", "3"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;

    // A server that has no synchronised clock: refused by both.
    ChronyServer unsynced(false);
    ASSERT_TRUE(unsynced.Ready());
    EXPECT_EQ(SntpQuery("127.0.0.1", unsynced.Port(), 3, err, server), -100);
    EXPECT_EQ(err, "server's clock not synchronized");
    r = RunProgram({plugin, "-H", "127.0.0.1", "-p", std::to_string(unsynced.Port()), "-t", "3"});
    EXPECT_EQ(r.ExitCode, 2) << r.Output;

    // Nobody there.
    const int closed = ClosedUdpPort();
    EXPECT_LE(SntpQuery("127.0.0.1", closed, 1, err, server), 0);
    r = RunProgram({plugin, "-H", "127.0.0.1", "-p", std::to_string(closed), "-t", "2"});
    EXPECT_EQ(r.ExitCode, 2) << r.Output;
}

// VRFY: the probe calls only 250 and 251 good. check_smtp judges by the pattern it is given; with
// "^25[01]" it agrees, while a looser "^25" would also take 252 ("cannot verify, will accept"), which the
// probe counts as bad.
TEST(SmtpProbeVersusCheckSmtp, GreetingAndVrfy) {
    if (!AiosmtpdServer::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/deps)";
    const std::string plugin = PluginPath("check_smtp");
    if (plugin.empty()) GTEST_SKIP() << "check_smtp is not installed (scripts/deps)";
    AiosmtpdServer vrfy(true);
    AiosmtpdServer plain(false);
    ASSERT_TRUE(vrfy.Ready() && plain.Ready());
    const int closed = ClosedTcpPort();

    struct Case {
        const char* what;
        int port;
        const char* address;  // empty: no VRFY
        uint8_t status;
        int plugin;           // check_smtp with -R "^25[01]"
        int loosePlugin;      // check_smtp with -R "^25"
    } cases[] = {
        {"greeting only", vrfy.Port(), "", kSmtpHostAlive, 0, 0},
        {"known address", vrfy.Port(), "postmaster@example.org", kSmtpOk, 0, 0},
        {"unknown address", vrfy.Port(), "nobody@example.org", kSmtpBad, 1, 1},
        {"cannot verify (252)", plain.Port(), "postmaster@example.org", kSmtpBad, 1, 0},
        {"nobody listening", closed, "", kSmtpNoAnswer, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSmtpProbeParams p;
        p.Host = "127.0.0.1";
        p.Port = c.port;
        p.Timeout = 3;
        p.Vrfy = *c.address != '\0';
        p.VrfyAddress = c.address;
        EXPECT_EQ(SmtpProbe(p, false), c.status);

        for (const auto& [pattern, expected] : {std::pair{"^25[01]", c.plugin}, std::pair{"^25", c.loosePlugin}}) {
            std::vector<std::string> argv = {plugin, "-H", "127.0.0.1", "-p", std::to_string(c.port), "-t", "3"};
            if (p.Vrfy) argv.insert(argv.end(), {"-C", std::string("VRFY ") + c.address, "-R", pattern});
            const ProgramResult r = RunProgram(argv);
            EXPECT_EQ(r.ExitCode, expected) << pattern << ": " << r.Output;
        }
    }
}
