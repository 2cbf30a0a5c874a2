// The real velmora program with its window under a virtual X display, on a computer that systemd does not
// run (as here, where PID 1 is no service manager): the window opens at once, with no box before it, its
// telnet server serves, and its picture is saved (NORVANE_UI_SHOTS) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_rci_server.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

TEST(VelmoraWindowUnderX, OpensWithoutABoxAndServes) {
    for (const char* tool : {"/usr/bin/xvfb-run", "/usr/bin/xdotool", "/usr/bin/import"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " missing";
    nvtest::TempHome home;
    const int port = nvtest::FreeLoopbackTcpPort();
    nv::TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", port);
    ini.WriteBool("Telnet", "Active", true);
    ini.UpdateFile();
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    const std::string picture = (shots && *shots ? std::string(shots) : home.Path()) + "/velmora_window_x.png";
    // The window is the first visible window of that title; the box of old came first and held the window
    // back. Its height tells which it is. Then: how many such windows show, and a telnet greeting.
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "export NORVANE_REGISTRY=\"$2/registry.ini\" XDG_CONFIG_HOME=\"$2/config\"\n"
        "\"$1\" > \"$2/velmora.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 20 --name '^NV Telnet Service$')\n"
        "eval $(xdotool getwindowgeometry --shell \"$w\")\n"
        "echo \"height=$HEIGHT\"\n"
        "echo \"shown=$(x_search --name '^NV Telnet Service$' | wc -l)\"\n"
        "import -window \"$w\" \"$3\"\n"
        "echo \"greeting=$(timeout 20 python3 -c 'import socket,sys; s=socket.create_connection((\"127.0.0.1\", "
        "int(sys.argv[1]))); print(s.recv(100).decode().strip())' \"$4\")\"\n"
        "kill -TERM $pid\n"
        "wait $pid\n"
        "echo \"status=$?\"\n";
    std::ofstream(home.File("drive.sh")) << drive;
    const nvtest::ProgramResult r =
        nvtest::RunProgram({"/usr/bin/timeout", "60", "/bin/bash", NV_SOURCE_DIR "/tests/support/x_display_run.sh", "1024x768x24",
                            "/bin/bash", home.File("drive.sh"), NV_VELMORA_PROGRAM, home.Path(), picture,
                            std::to_string(port)});
    const std::string out = r.Output + (fs::exists(home.File("velmora.out")) ? nv::ReadWholeFile(home.File("velmora.out")) : "");
    EXPECT_EQ(r.ExitCode, 0) << out;
    std::istringstream lines(r.Output);
    int height = 0, shown = 0;
    std::string greeting, status;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("height=", 0) == 0) height = std::atoi(line.c_str() + 7);
        if (line.rfind("shown=", 0) == 0) shown = std::atoi(line.c_str() + 6);
        if (line.rfind("greeting=", 0) == 0) greeting = line.substr(9);
        if (line.rfind("status=", 0) == 0) status = line.substr(7);
    }
    EXPECT_GT(height, 200) << "the first window is the main window, not a box\n" << out;
    EXPECT_EQ(shown, 1) << out;
    EXPECT_EQ(greeting, "User name:") << out;
    EXPECT_EQ(status, "0") << out;  // SIGTERM ends it as a stop request
    EXPECT_TRUE(fs::exists(picture));
}

}  // namespace
