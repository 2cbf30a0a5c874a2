// A script test's macros in the running program: "norvan /service" runs a script test whose script
// returns the test's previous reply and status, its recurrences and statistics; the test's private log
// (Full mode, a text file) holds what the script saw on each run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/script_test_list.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// The first run (no recurrences yet) ends bad; every later one returns what the macros gave it.
constexpr char kStateScript[] =
    "function performtest() { return '%RECURRENCES%' == '0' ? 'bad:first' : "
    "'ok:[%REPLY%][%LASTSTATUS%][%LASTREPLY%][%RECURRENCES%][%TOTALTESTS%][%FAILEDCNT%]'; }";

}  // namespace

TEST(ScriptMacrosService, TheScriptSeesThePreviousReplyStatusAndStatistics) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("script.nvl");
    const std::string privateLog = home.File("Logs/script-state.txt");
    nvtest::WriteScriptTestList(list, "state script", kStateScript, privateLog, true);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    const std::string second = "[first][Not tested][][1][1][1]";
    const std::string third = "[" + second + "][Bad][first][1][2][1]";
    std::string log;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        log = nv::FileExists(privateLog) ? nv::ReadWholeFile(privateLog) : "";
        if (log.find(third) != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    const size_t first = log.find("first");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(second, first), std::string::npos) << log;
    EXPECT_NE(log.find(third, first), std::string::npos) << log;
}
