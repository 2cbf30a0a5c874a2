// RadiusCheck against a real RADIUS server (Debian's freeradius) started on a free loopback port
// from a minimal configuration in a temp folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/probes/radius.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
namespace fs = std::filesystem;

namespace {

constexpr const char* kServer = "/usr/sbin/freeradius";

class RadiusServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kServer, X_OK) != 0) GTEST_SKIP() << "freeradius is not installed (scripts/deps)";
        char tmpl[] = "/tmp/nv_radius_XXXXXX";
        dir_ = mkdtemp(tmpl);
        port_ = nvtest::ClosedUdpPort();
        std::ofstream(dir_ / "dictionary") << "$INCLUDE /usr/share/freeradius/dictionary\n";
        std::ofstream(dir_ / "users") << "bob Cleartext-Password := \"pw\"\n"
                                         "long Cleartext-Password := \"abcdefghijklmnopqrst\"\n";
        const std::string d = dir_.string();
        std::ofstream(dir_ / "radiusd.conf")
            << "prefix = /usr\nexec_prefix = /usr\nsysconfdir = /etc\nlocalstatedir = /var\nsbindir = /usr/sbin\n"
            << "logdir = " << d << "\nraddbdir = " << d << "\nradacctdir = " << d << "\nname = freeradius\n"
            << "confdir = " << d << "\nmodconfdir = " << d << "\nrun_dir = " << d << "\ndb_dir = " << d
            << "\nlibdir = /usr/lib/freeradius\npidfile = " << d << "/radiusd.pid\n"
            << "max_request_time = 30\ncleanup_delay = 0\nmax_requests = 1024\nhostname_lookups = no\n"
            << "log {\n destination = stdout\n}\n"
            << "security {\n allow_core_dumps = no\n max_attributes = 200\n reject_delay = 0\n status_server = no\n}\n"
            << "client loop {\n ipaddr = 127.0.0.1\n secret = testing123\n}\n"
            << "modules {\n files {\n  filename = " << d << "/users\n }\n pap {\n }\n}\n"
            << "server default {\n listen {\n  type = auth\n  ipaddr = 127.0.0.1\n  port = " << port_ << "\n }\n"
            << " authorize {\n  files\n  pap\n }\n authenticate {\n  pap\n }\n}\n";
        const std::string log = (dir_ / "log").string();
        pid_ = fork();
        if (pid_ == 0) {
            FILE* f = freopen(log.c_str(), "w", stdout);
            (void)f;
            dup2(1, 2);
            execl(kServer, kServer, "-f", "-X", "-d", d.c_str(), "-l", "stdout", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("Ready to process requests") != std::string::npos) return;
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                FAIL() << "freeradius ended: " << text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "freeradius did not get ready";
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace

TEST_F(RadiusServer, AcceptsAndRejects) {
    struct Case {
        const char* user;
        std::string password;
        const char* secret;
        int result;
    } cases[] = {
        {"bob", "pw", "testing123", 2},
        {"bob", "wrong", "testing123", 3},
        {"long", "abcdefghijklmnopqrst", "testing123", 2},
        {"nobody", "pw", "testing123", 3},
    };
    for (const auto& c : cases) {
        std::string err = "stale";
        EXPECT_EQ(RadiusCheck("127.0.0.1", port_, 3, err, c.secret, c.password, c.user), c.result) << c.user;
        EXPECT_EQ(err, "") << c.user;
    }
    // A wrong secret: the server cannot read the password and signs with its own secret, which
    // our check cannot verify.
    std::string err;
    const int r = RadiusCheck("127.0.0.1", port_, 2, err, "not-the-secret", "pw", "bob");
    EXPECT_EQ(r, -201) << err;
    EXPECT_EQ(err, "incorrect reply packet");
}

// The same answers judged by monitoring-plugins' check_radius (radcli), configured with the same secret.
TEST_F(RadiusServer, AgreesWithCheckRadius) {
    const std::string plugin = "/usr/lib/nagios/plugins/check_radius";
    if (access(plugin.c_str(), X_OK) != 0 || access("/etc/radcli/dictionary", R_OK) != 0)
        GTEST_SKIP() << "check_radius and radcli are needed (scripts/deps)";
    const auto config = [&](const std::string& secret) {
        const fs::path servers = dir_ / ("servers-" + secret);
        std::ofstream(servers) << "127.0.0.1 " << secret << "\n";
        const fs::path conf = dir_ / ("radcli-" + secret + ".conf");
        std::ofstream(conf) << "nas-identifier norvane-test\nauthserver 127.0.0.1:" << port_
                            << "\nacctserver 127.0.0.1:" << port_ + 1 << "\nservers " << servers.string()
                            << "\ndictionary /etc/radcli/dictionary\nradius_timeout 2\nradius_retries 1\n"
                               "bindaddr *\n";
        return conf.string();
    };
    struct Case {
        const char* user;
        const char* password;
        const char* secret;
        int result;  // ours: 2 accept, 3 reject, -201 an answer we cannot verify
        // check_radius's exit code: OK only for an accept; this build reports a reject as UNKNOWN
        // ("Unexpected result code 2"), so both call the same answers good and bad.
        int plugin;
    } cases[] = {
        {"bob", "pw", "testing123", 2, 0},
        {"bob", "wrong", "testing123", 3, 3},
        {"nobody", "pw", "testing123", 3, 3},
        {"bob", "pw", "not-the-secret", -201, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + c.secret);
        std::string err;
        EXPECT_EQ(RadiusCheck("127.0.0.1", port_, 2, err, c.secret, c.password, c.user), c.result) << err;
        const nvtest::ProgramResult r = nvtest::RunProgram({plugin, "-H", "127.0.0.1", "-P", std::to_string(port_),
                                                            "-F", config(c.secret), "-u", c.user, "-p", c.password,
                                                            "-t", "3"});
        EXPECT_EQ(r.ExitCode, c.plugin) << r.Output;
    }
}
