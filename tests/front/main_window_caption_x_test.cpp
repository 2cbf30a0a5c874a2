// The real monitor started under a virtual X display: the caption the window system gets for the main
// window is the program's own ("YQ-Norvane  [<file>]"), with nothing appended by the toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace {

// Looks in /usr/bin alone, so a tool installed elsewhere counts as missing and the test is
// skipped, not failed.
bool Have(const char* program) { return std::filesystem::exists(std::string("/usr/bin/") + program); }

#if defined(NV_NORVAN_PROGRAM) && defined(NV_SAMPLE_HOME_PROGRAM)
TEST(MainWindowCaptionUnderX, TheWindowSystemShowsTheProgramsCaptionAsItIs) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xprop")) GTEST_SKIP() << "xvfb-run, xdotool or xprop missing";
    nvtest::TempHome home;
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "'");
    // Written after the sample home is filled: the stream truncates, so these settings replace a
    // norvan.ini already there. The temporary stream closes at the semicolon, before the program
    // starts.
    std::ofstream(home.File("norvan.ini")) << "[Environ]\nFileLoadMode=0\nStartStopMode=1\n"
                                              "[Logging]\nSysLogSameFile=0\nSysLogFileName=system.txt\n";
    // $1 is the program and $2 the home folder. The program runs in the background so that the
    // script can look for its window; after TERM it gets about 5 seconds (50 polls of 0.1 s)
    // before KILL. The closing "exit 0" leaves the verdict to the printed properties.
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "export NORVANE_HOME=\"$2\" XDG_CONFIG_HOME=\"$2/config\" NORVANE_REGISTRY=\"$2/registry.ini\"\n"
        "\"$1\" > \"$2/norvan.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^YQ-Norvane')\n"
        "[ -n \"$w\" ] && xprop -id \"$w\" _NET_WM_NAME WM_NAME\n"
        "kill -TERM $pid 2>/dev/null\n"
        "for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "kill -KILL $pid 2>/dev/null\n"
        "wait $pid 2>/dev/null\n"
        "exit 0\n";
    std::ofstream(home.File("drive.sh")) << drive;
    const std::string out = nvtest::RunTool("timeout 90 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" +
                                            home.File("drive.sh") + "' '" NV_NORVAN_PROGRAM "' '" + home.Path() +
                                            "' 2>&1");
    // The closing quote and line feed belong to the searched text, so a suffix added to the
    // caption makes the search fail.
    EXPECT_NE(out.find("_NET_WM_NAME(UTF8_STRING) = \"YQ-Norvane  [new list]\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("WM_NAME(STRING) = \"YQ-Norvane  [new list]\"\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Norvane  [new list] "), std::string::npos) << out;
}
#endif

}  // namespace
