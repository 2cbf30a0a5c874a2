// The SNMP test in the running program: "norvan /service" loads a list with an SNMP test of snmpd on
// loopback, runs it on its cycle and writes its result to the common log.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/snmp_servers.h"
#include "tests/support/temp_home.h"

using namespace nvtest;

TEST(SnmpService, ListedTestRunsOnTheCycle) {
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("snmp.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto t = std::make_unique<nv::TSNMPTest>();
        // The title is the key the loop below searches for in the log files, so both literals must
        // stay the same.
        t->Title = "snmp gauge";
        t->AgentId = -1;
        t->ScheduleId = -1;
        t->AlertProfileId = -1;
        // Intervals are fractions of a day: 5.0 / 86400 is five seconds.
        t->Interval = 5.0 / 86400;
        t->UseCommonLog = true;
        t->CommLogMode = 2;  // every result
        t->Rec.Agent = agent.Address();
        t->Rec.Community = "public";
        t->Rec.OID = SnmpAgent::Oid(SnmpAgent::kGauge);
        t->Rec.Timeout = 3000;
        t->Rec.Retries = 1;
        t->Rec.Condition = 1;  // MoreThan
        // The limit is text, like the value read. The checks at the end expect "Ok" together with
        // a value starting with 7.
        t->Rec.Value = "100";
        tests.AddTest(std::move(t), false);
        // Ownership of the test has moved into the list, and both objects end with this block. The
        // program started below gets the test from the file alone.
        nv::SaveTestListFile(list, folders, tests);
    }
    nv::TIniFile ini(home.File("norvan.ini"));
    nvtest::WriteListLoadingServiceSettings(ini, list);
    // The settings must be on disk before the process starts, since it is started with "/service"
    // alone and no path to the list.
    ini.UpdateFile();

    NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    // The common log gets the test's result: "Ok" with the value read.
    std::string line;
    // Thirty seconds leave room for about six cycles of the five-second interval, so a slow first
    // run does not fail the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.empty() && std::chrono::steady_clock::now() < end) {
        std::filesystem::path logs = home.File("Logs");
        for (const auto& f : std::filesystem::directory_iterator(logs)) {
            // The system log is left out, so a mention of the title there cannot pass for a
            // result.
            if (f.path().filename() == "system.txt") continue;
            const std::string text = nv::ReadWholeFile(f.path().string());
            const auto at = text.find("snmp gauge");
            if (at == std::string::npos) continue;
            const auto b = text.rfind('\n', at);
            // Cuts out the whole line around the title. With "a\nb snmp gauge\n" the title is at 4
            // and the newline before it at 1, so the line starts at 2. Without a newline before it
            // the line starts at 0, and without one after it the rest of the text is taken.
            line = text.substr(b == std::string::npos ? 0 : b + 1, text.find('\n', at) - (b == std::string::npos ? 0 : b + 1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The program is stopped before the result is judged, because ASSERT_FALSE leaves the test at
    // once on failure.
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    ASSERT_FALSE(line.empty()) << "no result in the common log";
    EXPECT_NE(line.find("Ok"), std::string::npos) << line;
    EXPECT_NE(line.find("\t7"), std::string::npos) << line;
}
