// TestServiceLogon against a real account checked by PAM: a temporary user made with useradd and
// chpasswd (root only; skipped otherwise), removed afterwards.
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "engine/cycle/service_logon.h"
#include "tests/dialogs/options/options_fixture.h"

namespace {

class ServiceLogon : public nvtest::OptionsFixture {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a temporary account";
        OptionsFixture::SetUp();
        std::random_device rd;
        user = "nvopt" + std::to_string(rd() % 100000);
        ASSERT_EQ(std::system(("useradd -M -s /usr/sbin/nologin " + user + " 2>/dev/null").c_str()), 0);
        made = true;
        ASSERT_EQ(std::system(("echo '" + user + ":Pa55-word' | chpasswd").c_str()), 0);
    }
    void TearDown() override {
        if (made) std::system(("userdel " + user + " 2>/dev/null").c_str());
        nv::SetServiceLogonToken(std::nullopt);
        if (::geteuid() == 0) OptionsFixture::TearDown();
    }
    std::string user;
    bool made = false;
};

TEST_F(ServiceLogon, RightPasswordKeepsTheTokenWrongOneClearsIt) {
    nv::TSettings s;
    s.Service.User = "WORKGROUP\\" + user;  // the part before the first backslash is the domain
    s.Service.Pswd = "Pa55-word";
    EXPECT_TRUE(nv::TestServiceLogon(s));
    ASSERT_TRUE(nv::ServiceLogonToken().has_value());
    EXPECT_EQ(prompt.asked.back().text, "Logged in as user \"" + s.Service.User + "\"");

    s.Service.User = user;
    s.Service.Pswd = "wrong";
    EXPECT_FALSE(nv::TestServiceLogon(s));
    EXPECT_FALSE(nv::ServiceLogonToken().has_value());
    const std::string& text = prompt.asked.back().text;
    EXPECT_EQ(text.rfind("Cannot logon as user \"" + user + "\". ", 0), 0u) << text;
}

}  // namespace
