// Every program with windows started as a process on a virtual X display of 800x600, 1024x768 and
// 1280x1024: each window it shows - its main window, the boxes of its start, the dialogs its menus open
// with the keys a user presses - lies wholly inside the screen, also where its settings file holds a
// placement saved on a larger screen. A window inside the screen has its whole layout on it, buttons
// included (a window is never smaller than its layout's minimum; where its layout scrolls on a small
// screen, the part outside the scroll bars stays whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;

struct TWindowRow {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* copyAs = nullptr;  // run from a copy of that name in the program folder
    std::string settings = {};  // a settings file written first: its name, then its text after a '|'
    // Key sequences, each opening a window (looked at, then closed with Escape).
    std::vector<std::string> keys = {};
};

// The shell script that starts the program, lists its shown windows as "title|x|y|width|height" once
// it has shown one and is idle, then presses each key sequence and lists them again, and stops it.
const char* kDrive =
    ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
    "\"$@\" > \"$NORVANE_HOME/program.out\" 2>&1 &\n"
    "pid=$!\n"
    "list() { x_places --pid $pid; }\n"
    "count() { x_search --pid $pid | wc -l; }\n"
    "x_window 15 --pid $pid > /dev/null\n"
    "sleep 1.5\n"
    "list\n"
    "for k in $KEYS; do\n"
    "  w=$(x_search --pid $pid | head -1); [ -n \"$w\" ] && xdotool windowfocus --sync $w\n"
    "  before=$(count)\n"
    // The window the keys open, however long a loaded machine takes to show it.
    "  xdotool key --delay 300 $(echo $k | tr , ' ')\n"
    "  for i in $(seq 200); do [ $(count) -gt $before ] && break; sleep 0.1; done\n"
    "  sleep 1.2; echo \"after $k\"; list\n"
    "  [ -n \"$SHOTS\" ] && import -window root \"$SHOTS/x$NAME-$k.png\"\n"
    "  xdotool key Escape\n"
    "  for i in $(seq 200); do [ $(count) -le $before ] && break; sleep 0.1; done\n"
    "done\n"
    "[ -n \"$SHOTS\" ] && import -window root \"$SHOTS/x$NAME.png\"\n"
    "kill -TERM $pid; sleep 0.5; kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null; echo end\n";

}  // namespace

TEST(ProgramWindows, EveryProgramsWindowsOpenInsideASmallScreen) {
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "no xdotool";
    const std::string saved = "[Placement]\nLeft=1500\nTop=900\nWidth=1900\nHeight=1200\n";
    const std::vector<TWindowRow> rows = {
        // Reports > Report Manager..., Options > Interface...
        {"tessaly", NV_TESSALY_PROGRAM, {}, nullptr, "", {"alt+r,Return", "alt+o,Return"}},
        {"tessaly, placement of a larger screen", NV_TESSALY_PROGRAM, {}, nullptr, "tessaly.ini"},
        // On a free loopback port rather than on 23.
        {"velmora", NV_VELMORA_PROGRAM, {}, nullptr,
         "velmora.ini|[Telnet]\nPort=" + std::to_string(nvtest::ClosedTcpPort()) + "\n"},
        {"oxa_mgr", NV_OXA_MGR_PROGRAM, {}},
        {"oxa_cfg", NV_OXA_CFG_PROGRAM, {}},
        {"setup", NV_SETUP_PROGRAM, {}, "setup"},
        {"uninstaller", NV_SETUP_PROGRAM, {}, "UnInstal"},
        {"list manager, placement of a larger screen", NV_NORVAN_PROGRAM, {"/nvlmanager"}, nullptr, "NVL_Mgr.ini"},
    };
    for (const char* screen : {"800x600", "1024x768", "1280x1024"}) {
        const nvtest::VirtualDisplay display(std::string(screen) + "x24");
        if (display.Name().empty()) GTEST_SKIP() << "no virtual X display (Xvfb)";
        const std::string size = screen;
        const int screenWidth = std::stoi(size), screenHeight = std::stoi(size.substr(size.find('x') + 1));
        for (const TWindowRow& row : rows) {
            SCOPED_TRACE(std::string(screen) + " " + row.name);
            nvtest::TempHome home;
            if (std::string(row.name).find("list manager") != std::string::npos)
                nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "'");
            if (!row.settings.empty()) {
                const std::string& s = row.settings;
                const size_t bar = s.find('|');
                nv::WriteFileAtomic(home.File(s.substr(0, bar)), bar == std::string::npos ? saved : s.substr(bar + 1));
            }
            std::string exe = row.program;
            if (row.copyAs) {
                exe = home.File(row.copyAs);
                fs::copy_file(row.program, exe);
            }
            nv::WriteFileAtomic(home.File("drive.sh"), kDrive);
            fs::create_directories(home.File("runtime"));
            fs::permissions(home.File("runtime"), fs::perms::owner_all);
            std::string keys;
            for (const std::string& k : row.keys) keys += (keys.empty() ? "" : " ") + k;
            std::string name = std::string(screen) + "-" + row.name;
            for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
            const char* shots = std::getenv("NORVANE_UI_SHOTS");
            std::string command = "cd '" + home.Path() + "' && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=" +
                                  display.Name() + " NORVANE_HOME='" + home.Path() + "' NORVANE_REGISTRY='" +
                                  home.File("registry.ini") + "' XDG_RUNTIME_DIR='" + home.File("runtime") +
                                  "' HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.File("config") +
                                  "' XDG_DATA_HOME='" + home.File("data") + "' KEYS='" + keys + "'" +
                                  " NAME=" + name + " SHOTS='" + (shots ? shots : "") + "' timeout 90 bash drive.sh '" +
                                  exe + "'";
            for (const std::string& a : row.args) command += " '" + a + "'";
            const std::string out = nvtest::RunTool(command + " 2>&1");
            std::istringstream lines(out);
            int windows = 0;
            std::string outside, line;
            while (std::getline(lines, line)) {
                std::vector<std::string> f;
                std::istringstream fields(line);
                for (std::string part; std::getline(fields, part, '|');) f.push_back(part);
                if (f.size() != 5) continue;
                ++windows;
                const int x = std::stoi(f[1]), y = std::stoi(f[2]), w = std::stoi(f[3]), h = std::stoi(f[4]);
                if (x < 0 || y < 0 || x + w > screenWidth || y + h > screenHeight) outside += line + "; ";
            }
            std::cout << row.name << " on " << screen << ":\n" << out;
            EXPECT_GT(windows, 0) << out << nv::ReadWholeFile(home.File("program.out"));
            EXPECT_EQ(outside, "") << out;
            EXPECT_NE(out.find("end\n"), std::string::npos) << out;
            // Each key sequence opened a window beside the first ones.
            for (const std::string& k : row.keys) {
                const size_t after = out.find("after " + k + "\n");
                ASSERT_NE(after, std::string::npos) << out;
                const std::string opened = out.substr(after, out.find("after", after + 1) - after);
                EXPECT_GE(std::count(opened.begin(), opened.end(), '\n'), 3) << k << ": no window opened\n" << out;
            }
        }
    }
}
