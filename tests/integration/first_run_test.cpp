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

#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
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

// The sample list's "Monitor process" test wants the monitor running, not one program of its name: with
// the list manager ("norvan /nvlmanager") open beside the monitor it stays good.
TEST(FirstRun, TheSampleProcessTestStaysGoodBesideTheListManager) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "'");
    std::ofstream(home.File("norvan.ini")) << "[Environ]\nFileLoadMode=1\nLoadFileName=sample.nvl\nStartStopMode=0\n"
                                              "[Service]\nSaveMode=0\n[Misc]\nStoreStatistics=1\n"
                                              "[Logging]\nSysLogSameFile=0\nSysLogFileName=system.txt\n";
    ::setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* display = std::getenv("DISPLAY");
    const std::string oldDisplay = display ? display : "";
    ::setenv("DISPLAY", ":nv-offscreen", 1);  // the list manager's window is drawn off screen
    nvtest::NorvanProcess manager(home);
    ASSERT_TRUE(manager.Start(NV_NORVAN_PROGRAM, {"/nvlmanager"}));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(manager.Ended(0)) << manager.Output();
    nvtest::NorvanProcess monitor(home);
    ASSERT_TRUE(monitor.Start(NV_NORVAN_PROGRAM, {"/service"}));
    EXPECT_TRUE(monitor.WaitForLog("\tSys\tMonitor started")) << monitor.SystemLog() << monitor.Output();
    // Every sample test runs at the first ticks; the monitor writes the results into the list when stopped.
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(manager.Ended(0)) << "the list manager still runs";
    EXPECT_EQ(monitor.Stop(), 0) << monitor.Output();
    manager.Stop();
    for (const char* v : {"XDG_CONFIG_HOME", "NORVANE_REGISTRY", "QT_QPA_PLATFORM"}) ::unsetenv(v);
    if (oldDisplay.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", oldDisplay.c_str(), 1);
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(home.File("sample.nvl"), folders, tests, false);
    const nv::TCustomTest* process = nullptr;
    for (int i = 0; i < tests.Count(); ++i)
        if (tests.GetTest(i)->Title == "Monitor process") process = tests.GetTest(i);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetStatus(), 7) << process->Reply;
    EXPECT_GE(std::atoi(process->Reply.c_str()), 2) << process->Reply;  // the monitor and the list manager
}
#endif

}  // namespace
