// DNS tests in the running program: "norvan /service" on a temporary program folder loads a list with DNS
// tests, asks a real name server (nsd) on loopback and writes their results to its common log.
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
#include "tests/integration/service_start_settings.h"
#include "tests/support/nsd_server.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// Runs the service program against a real name server on loopback and reads the outcome from the
// log it writes. ListedDnsTest builds the list entries; the test saves them together with the
// settings that make the service load them, and both files have to be on disk before the process
// starts. From then on the common log is the way results come back, so the test polls it until
// both have appeared, then stops the process and checks its exit code.
std::unique_ptr<nv::TDnsTest> ListedDnsTest(const char* title, int port, const char* name, const char* expected,
                                            bool udp) {
    auto t = std::make_unique<nv::TDnsTest>();
    t->Title = title;
    // Intervals are counted in days, so this is two seconds and a result can come several times
    // within the polling time.
    t->Interval = 2.0 / 86400;
    t->UseCommonLog = true;
    t->CommLogMode = 2;  // every result
    t->Rec.Server = "127.0.0.1";
    t->Rec.Port = port;
    t->Rec.Timeout = 3;
    t->Rec.UseUDP = udp;
    t->Rec.QueryFlags = 1;
    t->Rec.QueryType = 1;
    t->Rec.Hostname = name;
    t->Rec.CheckResult = 1;
    t->Rec.ExpectedResult = expected;
    return t;
}

}  // namespace

TEST(DnsService, ResultsOfDnsTestsInTheCommonLog) {
    if (!nvtest::NsdServer::Installed()) GTEST_SKIP() << "nsd is not installed (scripts/deps)";
    nvtest::NsdServer nsd;
    ASSERT_TRUE(nsd.Ready()) << nsd.Log();
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("dns.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        // One test goes over UDP and must succeed, the other over TCP and must fail on its
        // expected address.
        tests.AddTest(ListedDnsTest("dns-good", nsd.Port(), "chain.example.test", "192.0.2.10", true), false);
        tests.AddTest(ListedDnsTest("dns-wrong", nsd.Port(), "www.example.test", "192.0.2.99", false), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteInteger("Norvan", "LogNameMethod", 0);
        ini.WriteString("Norvan", "LogFileName", home.File("Logs/common.txt"));
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    const std::string common = home.File("Logs/common.txt");
    std::string log;
    // The status has to follow the title on the same line. On a last line without a line end, end
    // is npos: substr takes the rest, and the next find starts at npos and ends the loop.
    const auto hasLine = [&log](const std::string& title, const std::string& status) {
        size_t at = 0;
        while ((at = log.find(title, at)) != std::string::npos) {
            const size_t end = log.find('\n', at);
            if (log.substr(at, end - at).find(status) != std::string::npos) return true;
            at = end;
        }
        return false;
    };
    // Leaves as soon as both results are there; after 30 s the checks below fail and print the
    // last log read.
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        log = nv::FileExists(common) ? nv::ReadWholeFile(common) : "";
        if (hasLine("dns-good", "Host is alive") && hasLine("dns-wrong", "Bad")) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(hasLine("dns-good", "Host is alive")) << log;
    EXPECT_TRUE(hasLine("dns-wrong", "Bad")) << log;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
}
