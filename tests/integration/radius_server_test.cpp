// RadiusCheck against a real RADIUS server (Debian's freeradius) started on a free loopback port
// from a minimal configuration in a temp folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/probes/radius.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/service_servers.h"

using namespace nv;
namespace fs = std::filesystem;

namespace {

class RadiusServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!nvtest::FreeRadiusServer::Available()) GTEST_SKIP() << "freeradius is not installed (scripts/deps)";
        server_ = std::make_unique<nvtest::FreeRadiusServer>(
            std::vector<std::pair<std::string, std::string>>{{"bob", "pw"}, {"long", "abcdefghijklmnopqrst"}});
        ASSERT_TRUE(server_->Ready()) << "freeradius did not get ready: " << server_->Log();
        dir_ = server_->Folder();
        port_ = server_->Port();
    }
    std::unique_ptr<nvtest::FreeRadiusServer> server_;
    fs::path dir_;
    int port_ = 0;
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
