// TestServiceLogon against a real account checked by PAM: a temporary user made with useradd and
// chpasswd (root only; skipped otherwise), removed afterwards.
#include <unistd.h>

#include <memory>

#include "engine/cycle/service_logon.h"
#include "tests/dialogs/options/options_fixture.h"
#include "tests/support/temp_account.h"

namespace {

class ServiceLogon : public nvtest::OptionsFixture {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a temporary account";
        if (!nvtest::kPamChecksPasswords) GTEST_SKIP() << nvtest::kNoPamHere;
        OptionsFixture::SetUp();
        account = std::make_unique<nvtest::TempAccount>("nvopt");
        ASSERT_TRUE(account->Made());
        user = account->Name();
    }
    void TearDown() override {
        account.reset();
        nv::SetServiceLogonToken(std::nullopt);
        if (::geteuid() == 0 && nvtest::kPamChecksPasswords) OptionsFixture::TearDown();
    }
    std::unique_ptr<nvtest::TempAccount> account;
    std::string user;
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
