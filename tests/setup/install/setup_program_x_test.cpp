// The setup program itself under a virtual X display, driven by its keys as an operator would drive it:
// Return moves through the wizard with its default button (mode, destination and package, confirmation,
// Install, Done). The fixture distribution's main program is a stand-in that records its start, so
// "Run Norvane now" shows too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/base/atomic_file.h"
#include "platform/registry.h"
#include "setup/install/setup_installer.h"
#include "tests/setup/install/setup_sandbox.h"
#include "tests/support/run_tool.h"

using namespace nvtest::setup;

namespace {

namespace fs = std::filesystem;

bool Have(const char* program) { return fs::exists(std::string("/usr/bin/") + program); }

// An installation's marks in a folder: its uninstaller and the uninstall entry naming it.
void MarkInstalled(const std::string& folder) {
    PutFile(folder + "UnInstal", "#!/bin/sh\n", 0755);
    nv::TRegistry reg(::geteuid() == 0 ? nv::TRegistryScope::System : nv::TRegistryScope::User);
    ASSERT_TRUE(reg.OpenKey(nv::setup::kUninstallRegistryKey, true));
    reg.WriteString("UninstallString", folder + "UnInstal");
    ASSERT_TRUE(reg.Commit());
}

// Every entry below folder (folders by name, files with their bytes), for a before-and-after comparison.
std::string FilesOf(const std::string& folder) {
    std::string out;
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) out += n + "\n" + (fs::is_regular_file(n) ? nv::ReadWholeFile(n) : "<folder>") + "\n";
    return out;
}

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
    // The wizard starts in the folder the monitor last ran from, an earlier installation there.
    MarkInstalled(dest);
    nv::TRegistry reg(nv::TRegistryScope::User);
    ASSERT_TRUE(reg.OpenKey("Software\\Tarnwell\\Norvane 4", true));
    reg.WriteString("LastRunPath", dest + "norvan");
    ASSERT_TRUE(reg.Commit());

    const std::string drive =
        "set -e\n"
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" > \"$2/setup.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 20 --name 'Setup Wizard')\n"
        "xdotool windowfocus --sync \"$w\"\n"
        // Mode, destination and package (the third: no components page), confirmation: Install.
        "for i in 1 2 3; do xdotool key Return; sleep 0.4; done\n"
        "for i in $(seq 100); do cmp -s \"$3UnInstal\" \"$1\" && break; sleep 0.1; done\n"
        // The last steps after the uninstaller copy: a Return while the button is still disabled is lost, so
        // one is pressed each second (a loaded machine takes longer) until the program ends.
        "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; [ $((i % 10)) -ne 0 ] || xdotool key Return; sleep 0.1; done\n"
        "wait $pid\n";
    PutFile(box.Path("drive.sh"), drive, 0755);
    EXPECT_NO_THROW(nvtest::RunTool("timeout 60 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" + box.Path("drive.sh") +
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

// The program under a virtual display, driven by Return through the pages to Install and Done; a box
// that shows meanwhile (the warning of a failed step, captioned as the program) is pictured and closed.
// Records in the sandbox: how many windows captioned "Norvane Setup" were visible beside the wizard
// (the splash must be gone), whether the warning box came, and the program's exit status. With
// privateOpt the program runs with a private empty /opt, so that root's default folder is a scratch one.
struct XRun {
    std::string splashWindows, warningBox, exitStatus, output;
};

XRun DriveSetupUnderX(const SetupSandbox& box, const std::string& program, const std::string& shot, bool privateOpt) {
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "out=\"$2\"; shots=\"$3\"; name=\"$4\"\n"
        "exec 2> \"$out/drive.log\"; set -x\n"
        "picture() { [ -n \"$shots\" ] && import -window root \"$shots/${name}_$1.png\"; true; }\n"
        "\"$1\" > \"$out/setup.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 20 --name 'Setup Wizard')\n"
        "sleep 0.5\n"
        "x_search --name '^Norvane Setup$' | wc -l > \"$out/splash\"\n"
        "picture wizard\n"
        "xdotool windowfocus --sync \"$w\"\n"
        "for i in 1 2 3; do xdotool key Return; sleep 0.4; done\n"
        // Installing: a warning box, or the end of the script (the Done button enabled a moment later).
        "echo no > \"$out/box\"\n"
        "for i in $(seq 100); do\n"
        "  b=$(x_search --name '^Norvane Setup$' | head -1)\n"
        "  if [ -n \"$b\" ]; then echo yes > \"$out/box\"; sleep 0.3; picture warning; xdotool windowfocus --sync \"$b\";"
        " xdotool key Return; sleep 0.3; break; fi\n"
        "  grep -q 'installed' \"$out/where\" 2>/dev/null && break\n"
        "  sleep 0.1\n"
        "done\n"
        "sleep 1\n"
        "picture done\n"
        "xdotool windowfocus --sync \"$w\" 2>/dev/null; xdotool key Return\n"
        // A Return while Done is still disabled is lost: another each second until the program ends.
        "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; [ $((i % 10)) -ne 9 ] || xdotool key Return; sleep 0.1; done\n"
        "wait $pid; echo $? > \"$out/status\"\n";
    PutFile(box.Path("drive.sh"), drive, 0755);
    std::string run = "timeout 90 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" + box.Path("drive.sh") + "' '" + program +
                      "' '" + box.Root() + "' '" + std::string(shots ? shots : "") + "' '" + shot + "'";
    if (privateOpt) run = "unshare -m sh -c 'mount -t tmpfs scratch /opt && exec \"$0\" \"$@\"' " + run;
    XRun r;
    try {
        r.output = nvtest::RunTool(run + " 2>&1");
    } catch (const std::exception& e) {
        r.output = e.what();
    }
    const auto read = [&](const char* name) {
        const std::string path = box.Path(name);
        return fs::exists(path) ? nv::ReadWholeFile(path) : std::string("(none)");
    };
    r.splashWindows = read("splash");
    r.warningBox = read("box");
    r.exitStatus = read("status");
    r.output += read("setup.out") + read("drive.log");
    return r;
}

TEST(SetupProgramUnderX, TheOfferedFolderTheScriptsNamesAndTheSplashAsAnOperatorMeetsThem) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
    // Root's default folder is /opt/norvane4/: those rows run with a private /opt, or not at all.
    const bool root = ::geteuid() == 0;
    if (root && std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace for a scratch /opt";
    // The script's command says where it ran, which is the folder installed into (the sandbox holds no
    // blank in its path, so the words need no quotes).
    const std::string where = "R sh -c \"pwd > %SRCDIR%../where; echo installed >> %SRCDIR%../where\"\n";
    struct Case {
        const char* what;
        const char* shot;
        std::string script;
        bool lastRunInBuild;  // LastRunPath names a build of the programs, else an installation
        bool succeeds;
        bool linkedFolders;  // the installation's Examples, help and Logs are links to folders elsewhere
    } cases[] = {
        {"the monitor last ran from a build folder: the default folder is offered", "setup_x_build_folder",
         "1 norvan\n" + where, true, true, false},
        {"names leading out of the distribution and the program folder are refused", "setup_x_names_out",
         "1 ../payload\nD ../../madedir\n1 norvan\n" + where, false, false, false},
        {"sub-folders that are links to folders elsewhere are never written through", "setup_x_linked_folders",
         "D Logs\nD Logs/archive\n1 help/HTML/mframe.htm\n0 Examples/sample.nvl\n1 norvan\n" + where, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSandbox box;
        const std::string dist = box.Path("dist/");
        const std::string build = box.Path("build/front/");
        const std::string installed = box.Path("srv/norvane4/");
        LayOutFixtureDistribution(dist, c.script);
        fs::copy_file(NV_SETUP_PROGRAM, dist + "setup");
        PutFile(box.Path("payload"), "beside the distribution\n", 0644);
        PutFile(build + "norvan", "#!/bin/sh\n# the monitor as built\n", 0755);
        PutFile(build + "norvan.ini", "[Norvan]\n", 0644);
        MarkInstalled(installed);
        nv::TRegistry reg(nv::TRegistryScope::User);
        ASSERT_TRUE(reg.OpenKey("Software\\Tarnwell\\Norvane 4", true));
        reg.WriteString("LastRunPath", (c.lastRunInBuild ? build : installed) + "norvan");
        ASSERT_TRUE(reg.Commit());
        const std::string buildBefore = FilesOf(box.Path("build"));
        if (c.linkedFolders) {
            PutFile(box.Path("elsewhere/lists/sample.nvl"), "the operator's own list elsewhere\n", 0600);
            fs::create_directories(box.Path("elsewhere/pages"));
            fs::create_directories(box.Path("elsewhere/logs"));
            fs::create_directory_symlink(box.Path("elsewhere/lists"), installed + "Examples");
            fs::create_directory_symlink(box.Path("elsewhere/pages"), installed + "help");
            fs::create_directory_symlink(box.Path("elsewhere/logs"), installed + "Logs");
        }
        const std::string elsewhereBefore = c.linkedFolders ? FilesOf(box.Path("elsewhere")) : "";
        const std::string expected =
            c.lastRunInBuild ? (root ? "/opt/norvane4" : box.Path("home/norvane4")) : box.Path("srv/norvane4");

        const XRun r = DriveSetupUnderX(box, dist + "setup", c.shot, root);
        EXPECT_EQ(r.splashWindows, "0\n") << r.output;
        EXPECT_EQ(r.exitStatus, "0\n") << r.output;
        EXPECT_EQ(r.warningBox, c.succeeds ? "no\n" : "yes\n") << r.output;
        EXPECT_EQ(fs::exists(box.Path("where")) ? nv::ReadWholeFile(box.Path("where")) : "", expected + "\ninstalled\n")
            << r.output;
        EXPECT_EQ(FilesOf(box.Path("build")), buildBefore);
        EXPECT_EQ(nv::ReadWholeFile(box.Path("payload")), "beside the distribution\n");
        EXPECT_FALSE(fs::exists(box.Path("srv/payload")));
        EXPECT_FALSE(fs::exists(box.Path("madedir")));
        if (c.linkedFolders) {
            // Nothing made, written or replaced behind the links, which stay links; the rest installed.
            EXPECT_EQ(FilesOf(box.Path("elsewhere")), elsewhereBefore);
            for (const char* link : {"Examples", "help", "Logs"}) EXPECT_TRUE(fs::is_symlink(installed + link)) << link;
            EXPECT_TRUE(fs::exists(installed + "norvan"));
        }
    }
}

}  // namespace
