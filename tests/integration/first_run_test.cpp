// The monitor started with its windows for the first time by this user: its main window's first
// activation marks the user's registry store and asks about the options (the box holds the program
// there, so the test reads the mark and ends the process).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/integration/norvan_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

#if defined(NV_NORVAN_PROGRAM) && defined(NV_SAMPLE_HOME_PROGRAM)
TEST(FirstRun, TheFirstWindowMarksTheUsersRegistryOnce) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "'");
    std::ofstream(home.File("norvan.ini")) << "[Environ]\nFileLoadMode=1\nLoadFileName=sample.nvl\nStartStopMode=0\n"
                                              "[Logging]\nSysLogSameFile=0\nSysLogFileName=system.txt\n";
    const std::string config = home.File("config");
    const std::string mark = config + "/norvane/registry.ini";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* display = std::getenv("DISPLAY");
    const std::string oldDisplay = display ? display : "";
    ::setenv("DISPLAY", ":nv-offscreen", 1);  // windows are shown (drawn off screen)
    {
        nvtest::NorvanProcess norvan(home);
        ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {}));
        bool marked = false;
        for (auto end = std::chrono::steady_clock::now() + 30s; !marked && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(100ms);
            std::ifstream in(mark);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            marked = text.find("OptWizardVer") != std::string::npos;
        }
        EXPECT_TRUE(marked) << norvan.Output();
    }
    if (oldDisplay.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", oldDisplay.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "NORVANE_REGISTRY"}) ::unsetenv(v);
    const std::string value = nvtest::RunTool(
        "python3 -c \"import configparser,sys;c=configparser.ConfigParser(interpolation=None);c.optionxform=str;"
        "c.read(sys.argv[1]);print(c['Software\\\\\\\\Tarnwell\\\\\\\\Norvane 4']['OptWizardVer'])\" '" + mark + "'");
    EXPECT_EQ(value, "1\n");
    // Every start records the program's own file, for the installer's next upgrade.
    const std::string lastRun = nvtest::RunTool(
        "python3 -c \"import configparser,sys;c=configparser.ConfigParser(interpolation=None);c.optionxform=str;"
        "c.read(sys.argv[1]);print(c['Software\\\\\\\\Tarnwell\\\\\\\\Norvane 4']['LastRunPath'])\" '" + mark + "'");
    EXPECT_EQ(lastRun, std::filesystem::canonical(NV_NORVAN_PROGRAM).string() + "\n");
}
#endif

}  // namespace
