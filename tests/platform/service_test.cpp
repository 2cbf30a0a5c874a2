/*
 * Installs and removes unit files in a temp folder, with a fake service control in place of
 * systemd, and checks the text written, the calls made and the errors reported. The real systemd
 * tools then read an installed unit as an independent judge. NORVANE_UNIT_DIR steers the install
 * and uninstall to the temp folder, so it has to be set before either runs. The last test turns to
 * the real control and its error on a computer without systemd.
 */
#include "platform/service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "platform/fake_service_control.h"
#include "platform/systemd_service_control.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace nv {
namespace {

TEST(ServiceUnit, UnitNames) {
    EXPECT_EQ(UnitNameOf("NorvanService"), "NorvanService.service");
    EXPECT_EQ(UnitNameOf("ssh.service"), "ssh.service");
    EXPECT_EQ(UnitNameOf("getty@tty1"), "getty@tty1.service");
    // The name becomes a file name in the unit folder, so path separators, dots alone, blanks and
    // an empty stem are refused.
    for (const char* bad : {"", "../etc/passwd", "a/b", "a b", ".service", "..", "x;rm"})
        EXPECT_THROW(UnitNameOf(bad), EServiceError) << bad;
}

// A unit folder of its own under a temp program folder, and a program file that exists.
class ServiceInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(unitDir);
        ::setenv("NORVANE_UNIT_DIR", unitDir.c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(program).parent_path());
        // copy_file needs the parent folder made above, and it carries over the execute
        // permission, so the unit names a program that can be run.
        std::filesystem::copy_file("/bin/true", program);
    }
    void TearDown() override { ::unsetenv("NORVANE_UNIT_DIR"); }

    ServiceInstallRequest Request() const { return {"NorvanService", "Advanced Norvane", program, {"/service"}}; }

    // Comes first because the paths below are initialised from it.
    nvtest::TempHome home;
    std::string root = home.File("root");
    // The layout under root that systemctl --root searches, which lets the tool find the unit
    // without touching the computer's own.
    std::string unitDir = root + "/etc/systemd/system";
    // Blanks and a percent sign: both need care in a unit file.
    std::string program = home.File("Norvane 4%x/norvan");
    FakeServiceControl control;
};

TEST_F(ServiceInstallTest, InstalledUnitVerifiesAndEnables) {
    const std::string path = InstallService(Request(), &control);
    EXPECT_EQ(path, unitDir + "/NorvanService.service");
    const std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("Description=Advanced Norvane\n"), std::string::npos) << text;
    // systemd expands percent specifiers, so "4%x" has to be written "4%%x"; the quotes keep the
    // path with its blank one word.
    EXPECT_NE(text.find("ExecStart=\"" + home.File("Norvane 4%%x/norvan") + "\" \"/service\"\n"), std::string::npos)
        << text;
    EXPECT_EQ(control.calls, std::vector<std::string>{"Enable NorvanService.service"});

    // systemd's own reading of the file: no bad settings, the program found, and enable works.
    EXPECT_NO_THROW(nvtest::RunTool("systemd-analyze verify '" + path + "' 2>&1"));
    // With --root the tool works on the files alone and needs no running manager.
    nvtest::RunTool("systemctl --root='" + root + "' enable NorvanService.service 2>/dev/null");
    EXPECT_EQ(nvtest::RunTool("systemctl --root='" + root + "' is-enabled NorvanService.service"), "enabled\n");
}

TEST_F(ServiceInstallTest, ExistingUnitAndBadTextAreRefused) {
    InstallService(Request());
    try {
        InstallService(Request());
        FAIL() << "overwrote the unit";
    } catch (const EServiceError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create service\r\nFile exists");
    }
    ServiceInstallRequest r = Request();
    r.name = "Other";
    // Written as it stands, the line break would end ExecStart and begin a second setting, so the
    // install must fail and leave no file.
    r.args = {"/service\nExecStartPre=/bin/sh"};
    EXPECT_THROW(InstallService(r), EServiceError);
    EXPECT_FALSE(FileExists(unitDir + "/Other.service"));
}

TEST_F(ServiceInstallTest, UninstallWaitsForTheStopThenRemoves) {
    const std::string path = InstallService(Request());
    // Enabled, running, and still stopping for the first three queries after the stop.
    control.services["NorvanService.service"] = {true, SERVICE_RUNNING, 3};
    std::vector<int> sleeps;
    UninstallService("NorvanService", control, [&](int ms) { sleeps.push_back(ms); });
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(sleeps, std::vector<int>(4, 1000));  // one second, then three more while stopping
    EXPECT_FALSE(control.services["NorvanService.service"].enabled);
}

TEST_F(ServiceInstallTest, UninstallOutcomes) {
    struct Case {
        const char* what;
        int stopPending;        // queries that still report stopping
        const char* refusal;    // the stop refused with this reason
        bool managerDown;
        const char* error;      // nullptr: removed
        // One sleep follows an accepted stop and one more each query that still reports stopping,
        // up to 21 in all. A refused stop or an absent manager leaves nothing to wait for.
        size_t sleeps;
    } cases[] = {
        {"stops at once", 0, "", false, nullptr, 1},
        {"never stops", 1000, "", false, "Cannot stop service", 21},
        {"not running", 0, "Unit NorvanService.service not loaded.", false, nullptr, 0},
        {"no manager", 0, "", true,
         "Cannot open Service Control Manager\r\nsystemd is not the service manager of this computer (fake)", 0},
    };
    for (const Case& c : cases) {
        const std::string path = InstallService(Request());
        // A new fake for each row, so no state or refusal carries over.
        FakeServiceControl fake;
        fake.services["NorvanService.service"] = {false, SERVICE_RUNNING, c.stopPending};
        fake.refusal = c.refusal;
        fake.managerDown = c.managerDown;
        size_t sleeps = 0;
        try {
            UninstallService("NorvanService", fake, [&](int) { ++sleeps; });
            EXPECT_EQ(c.error, nullptr) << c.what;
        } catch (const EServiceError& e) {
            ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), c.error) << c.what;
        }
        EXPECT_EQ(sleeps, c.sleeps) << c.what;
        // The unit stays exactly when an error is reported; a refused stop alone does not prevent
        // removal. What remains is unlinked, since the next row's install would refuse an existing
        // file.
        EXPECT_EQ(FileExists(path), c.error != nullptr) << c.what;
        ::unlink(path.c_str());
    }
    try {
        // Each row above ended without a unit file, so this call finds none.
        UninstallService("NorvanService", control, [](int) {});
        FAIL() << "no unit, no error";
    } catch (const EServiceError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open service\r\nNo such file or directory");
    }
}

TEST(SystemdServiceControl, ActiveStatesAndAClearErrorWithoutSystemd) {
    struct Case {
        const char* active;
        int state;
    } cases[] = {{"active", SERVICE_RUNNING},      {"reloading", SERVICE_RUNNING},
                 {"activating", SERVICE_START_PENDING}, {"deactivating", SERVICE_STOP_PENDING},
                 {"inactive", SERVICE_STOPPED},    {"failed", SERVICE_STOPPED}};
    // A reloading unit still counts as running, and a failed one as stopped.
    for (const Case& c : cases) EXPECT_EQ(SystemdServiceControl::StateOfActiveState(c.active), c.state) << c.active;

    // This folder exists when systemd is the running init. The skip comes after the state table,
    // which is therefore checked on every computer.
    if (::access("/run/systemd/system", F_OK) == 0) GTEST_SKIP() << "systemd runs here; the no-systemd error is not seen";
    SystemdServiceControl control;
    try {
        control.Query("NorvanService");
        FAIL() << "no error without systemd";
    } catch (const EServiceManagerError& e) {
        EXPECT_EQ(std::string(e.what()), "systemd is not the service manager of this computer (PID 1 is not systemd)");
    }
    // Start and Stop must report the absent manager too, not just Query.
    EXPECT_THROW(control.Start("NorvanService"), EServiceManagerError);
    EXPECT_THROW(control.Stop("NorvanService"), EServiceManagerError);
}

}  // namespace
}  // namespace nv
