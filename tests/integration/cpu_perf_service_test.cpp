// The CPU and performance-counter tests in the running program: "norvan /service" loads a list with a CPU
// test of this computer and a counter test of pmcd on loopback, runs them on its cycle and writes their
// results to the common log.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/pmcd_server.h"
#include "tests/support/temp_home.h"

using namespace nvtest;

namespace {

template <class T>
std::unique_ptr<T> Listed(const std::string& title) {
    auto t = std::make_unique<T>();
    t->Title = title;
    t->AgentId = -1;
    t->ScheduleId = -1;
    t->AlertProfileId = -1;
    // Intervals are fractions of a day: 5 / 86400 is five seconds, short enough for several runs
    // within the wait below.
    t->Interval = 5.0 / 86400;
    t->UseCommonLog = true;
    t->CommLogMode = 2;  // every result
    return t;
}

// The common-log line of the test titled title, empty while there is none.
std::string LogLine(const TempHome& home, const std::string& title) {
    for (const auto& f : std::filesystem::directory_iterator(home.File("Logs"))) {
        // A title mentioned in system.txt must not pass for a test result.
        if (f.path().filename() == "system.txt") continue;
        const std::string text = nv::ReadWholeFile(f.path().string());
        const auto at = text.find(title);
        if (at == std::string::npos) continue;
        // Cuts out the whole line around the first match. In "x\ny cpu\n" the title "cpu" is at 4
        // and the newline before it at 1, so the line starts at 2 and runs 5 characters to the
        // newline at 7. Without a newline before the match it starts at 0; without one after it,
        // substr stops at the end of the text.
        const auto b = text.rfind('\n', at);
        const size_t from = b == std::string::npos ? 0 : b + 1;
        return text.substr(from, text.find('\n', at) - from);
    }
    return {};
}

}  // namespace

TEST(CpuPerfService, ListedTestsRunOnTheCycle) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    PmcdServer pmcd;
    ASSERT_TRUE(pmcd.Ok()) << pmcd.Log();
    TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("cpu.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto cpu = Listed<nv::TCPUTest>("cpu of this computer");
        // Only a load above the limit is bad, and no load exceeds 100 %, so the verdict is Ok
        // however busy the machine is.
        cpu->Rec.MaxCPUUsage = 100;
        cpu->Rec.OS = 1;
        tests.AddTest(std::move(cpu), false);
        auto perf = Listed<nv::TPerfTest>("counter of pmcd");
        perf->Rec.PerfCounter = "\\\\" + pmcd.Host() + "\\sample.long.hundred";
        perf->Rec.Condition = 1;  // MoreThan
        // The metric reads 100, which is more than 99.5, so this test must come out Bad; the two
        // tests together show both verdicts in the log.
        perf->Rec.Value = 99.5;
        tests.AddTest(std::move(perf), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    nv::TIniFile ini(home.File("norvan.ini"));
    nvtest::WriteListLoadingServiceSettings(ini, list);
    // Milliseconds between the two samples of a measurement, kept short so that results arrive
    // early.
    ini.WriteInteger("Misc", "CPUTimeSpan", 300);
    ini.WriteInteger("Misc", "PerfCountersInterval", 300);
    ini.UpdateFile();

    NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    std::string cpu, perf;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A line already found is looked up again in each round, which does no harm; the loop ends
    // when both are there or after 30 s.
    while ((cpu.empty() || perf.empty()) && std::chrono::steady_clock::now() < end) {
        cpu = LogLine(home, "cpu of this computer");
        perf = LogLine(home, "counter of pmcd");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The service is stopped before the ASSERTs below, because a failed ASSERT leaves the test at
    // once.
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    ASSERT_FALSE(cpu.empty()) << "no CPU result in the common log";
    // The load itself varies from run to run, so only its form is checked: a whole number and a
    // percent sign.
    EXPECT_TRUE(std::regex_search(cpu, std::regex("\t[0-9]+ %"))) << cpu;
    EXPECT_NE(cpu.find("\tOk\t"), std::string::npos) << cpu;
    ASSERT_FALSE(perf.empty()) << "no counter result in the common log";
    EXPECT_NE(perf.find("100.00"), std::string::npos) << perf;
    EXPECT_NE(perf.find("\tBad\t100.00\t"), std::string::npos) << perf;
}
