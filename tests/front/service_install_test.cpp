// "/installservice" and "/uninstallservice" of the real program, on a unit folder under a temporary
// root: systemd's own tools judge the unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/atomic_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace {

class ServiceInstall : public ::testing::Test {
protected:
    void SetUp() override {
        units = home.Path() + "/root/etc/systemd/system";
        std::filesystem::create_directories(units);
        ::setenv("NORVANE_UNIT_DIR", units.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("NORVANE_UNIT_DIR"); }
    // Runs the program with one switch; its messages and exit code.
    static std::string Run(const std::string& sw, int& rc) {
        const std::string cmd = std::string("'") + NV_NORVAN_PROGRAM + "' " + sw + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        rc = WEXITSTATUS(::pclose(p));
        return out;
    }

    nvtest::TempHome home;
    std::string units;
};

TEST_F(ServiceInstall, UnitPassesSystemdsChecksAndIsEnabledThenRemoved) {
    int rc = -1;
    EXPECT_EQ(Run("/InstallService", rc), "Service \"Advanced Norvane\" installed\n");
    EXPECT_EQ(rc, 0);
    const std::string unit = units + "/NorvanService.service";
    const std::string text = nv::ReadWholeFile(unit);
    EXPECT_NE(text.find(std::string("ExecStart=\"") + NV_NORVAN_PROGRAM + "\" \"/service\"\n"), std::string::npos);
    EXPECT_NE(text.find("Description=Advanced Norvane\n"), std::string::npos);

    // systemd-analyze exits non-zero on a unit it finds fault with; notes about other units of this
    // computer are not ours, but none may name this one.
    std::string verdict;
    EXPECT_NO_THROW(verdict = nvtest::RunTool("systemd-analyze verify '" + unit + "' 2>&1"));
    EXPECT_EQ(verdict.find("NorvanService"), std::string::npos) << verdict;
    const std::string root = home.Path() + "/root";
    EXPECT_EQ(nvtest::RunTool("systemctl --root='" + root + "' is-enabled NorvanService.service"), "enabled\n");

    // A second install leaves the unit alone and says why.
    const std::string again = Run("/installservice", rc);
    // On the terminal the reason starts a line of its own: the message's CR LF is printed as LF.
    EXPECT_EQ(again.rfind("Error: Cannot create service\nFile exists", 0), 0u) << again;
    EXPECT_EQ(again.find('\r'), std::string::npos) << again;
    EXPECT_EQ(nv::ReadWholeFile(unit), text);

    EXPECT_EQ(Run("/uninstallservice", rc), "Service \"Advanced Norvane\" uninstalled\n");
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(std::filesystem::exists(unit));
    EXPECT_FALSE(std::filesystem::exists(units + "/multi-user.target.wants/NorvanService.service"));

    const std::string missing = Run("/uninstallservice", rc);
    EXPECT_EQ(missing.rfind("Error: Cannot open service\n", 0), 0u) << missing;
}

}  // namespace
