// The setup program itself under a virtual X display, driven by its keys as an operator would drive it:
// Return moves through the wizard with its default button (mode, destination and package, confirmation,
// Install, Done). The fixture distribution's main program is a stand-in that records its start, so
// "Run Norvane now" shows too.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/atomic_file.h"
#include "platform/registry.h"
#include "tests/setup/install/setup_sandbox.h"
#include "tests/support/run_tool.h"

using namespace nvtest::setup;

namespace {

namespace fs = std::filesystem;

bool Have(const char* program) { return fs::exists(std::string("/usr/bin/") + program); }

TEST(SetupProgramUnderX, ReturnThroughThePagesInstallsMakesTheLinksAndStartsTheMainProgram) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    SetupSandbox box;
    const std::string dist = box.Path("dist/");
    const std::string dest = box.Path("srv/norvane 4/");
    LayOutFixtureDistribution(dist, kFixtureScript);
    fs::copy_file(NV_SETUP_PROGRAM, dist + "setup");
    PutFile(dist + "norvan",
            "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
            "pwd > \"$d/started.part\" && mv \"$d/started.part\" \"$d/started\"\n",
            0755);
    // The wizard starts in the folder the monitor last ran from.
    nv::TRegistry reg(nv::TRegistryScope::User);
    ASSERT_TRUE(reg.OpenKey("Software\\Tarnwell\\Norvane 4", true));
    reg.WriteString("LastRunPath", dest + "norvan");
    ASSERT_TRUE(reg.Commit());

    const std::string drive =
        "set -e\n"
        "unset QT_QPA_PLATFORM\n"
        "\"$1\" > \"$2/setup.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(timeout 20 xdotool search --sync --onlyvisible --name 'Setup Wizard' | head -1)\n"
        "xdotool windowfocus --sync \"$w\"\n"
        // Mode, destination and package (the third: no components page), confirmation: Install.
        "for i in 1 2 3; do xdotool key Return; sleep 0.4; done\n"
        "for i in $(seq 100); do [ -e \"$3UnInstal\" ] && break; sleep 0.1; done\n"
        // The last steps after the uninstaller copy: a Return while the button is still disabled is lost.
        "sleep 1\n"
        "xdotool key Return\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "wait $pid\n";
    PutFile(box.Path("drive.sh"), drive, 0755);
    EXPECT_NO_THROW(nvtest::RunTool("timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' bash '" + box.Path("drive.sh") +
                                    "' '" + dist + "setup' '" + box.Root() + "' '" + dest + "' 2>&1"))
        << (fs::exists(box.Path("setup.out")) ? nv::ReadWholeFile(box.Path("setup.out")) : "");

    EXPECT_TRUE(fs::exists(dest + "tessaly"));
    EXPECT_TRUE(fs::exists(dest + "velmora"));
    EXPECT_EQ(ModeOf(dest + "Examples/sample.nvl"), 0640u);
    EXPECT_EQ(nv::ReadWholeFile(dest + "UnInstal"), nv::ReadWholeFile(NV_SETUP_PROGRAM));
    EXPECT_TRUE(fs::exists(box.Desktop() + "Norvane.desktop"));
    EXPECT_TRUE(fs::exists(box.Group() + "NVL Manager.desktop"));
    for (int i = 0; i < 100 && !fs::exists(dest + "started"); ++i) ::usleep(20000);
    EXPECT_EQ(fs::exists(dest + "started") ? nv::ReadWholeFile(dest + "started") : "", box.Path("srv/norvane 4") + "\n");
}

}  // namespace
