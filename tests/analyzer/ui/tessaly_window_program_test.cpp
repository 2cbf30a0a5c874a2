// The real tessaly started in window mode (offscreen): it loads the log of its command line when first
// shown, keeps running, and a stop request closes the window as Exit does, saving the latest log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "analyzer/analyzer_settings.h"
#include "core/base/ini_file.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/child_process.h"

namespace {

using nvtest::At;

TEST(TessalyWindowProgram, StartsTheMainWindowWithTheLogAndSavesItOnStop) {
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                {At(2026, 3, 2, 10, 5, 5), "gateway", "Ok", "17 ms", "Ping", ""}}));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(NV_TESSALY_PROGRAM, "tessaly", log.c_str(), "gateway", "Ping", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Window mode keeps running until it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "tessaly ended by itself, status " << status;
    EXPECT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << "tessaly does not catch SIGTERM";
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const nv::TIniFile ini(home.File("tessaly.ini"));
    EXPECT_EQ(ini.ReadString("LogViewer", "LatestLog", ""), log);
}

}  // namespace

namespace {

// With a display, script mode shows the script window, lists the commands and ends by itself.
TEST(TessalyWindowProgram, ScriptModeWithADisplayShowsTheScriptWindowAndEnds) {
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
    const std::string script = home.File("night.scr");
    nv::WriteFileAtomic(script, "; nightly\nload " + log + "\ncreatereport nothing\n");
    const std::string out = nvtest::RunTool("cd " + home.Path() + " && QT_QPA_PLATFORM=offscreen NORVANE_HOME=" + home.Path() +
                                            " timeout 30 " NV_TESSALY_PROGRAM " -script:" + script + " -log:" +
                                            home.File("script.log") + "; echo rc=$?");
    EXPECT_NE(out.find("load " + log), std::string::npos) << out;
    EXPECT_NE(out.find("createreport nothing"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;  // ended by itself, before the timeout; a command failed
    EXPECT_NE(nv::ReadWholeFile(home.File("script.log")).find("Script: " + script), std::string::npos);
}

}  // namespace
