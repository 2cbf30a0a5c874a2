// URL and HTTP tests in a real "norvan /service" process: the program's start-up wires the page checks
// in, runs them from the test list against nginx on loopback, and nginx's access log shows the requests.
// Pages that never end (a small Python server) keep the monitor's memory bounded and its stop prompt.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"

using namespace nv;
using namespace std::chrono_literals;

namespace {

// The resident size of a process in MB; -1 when it is gone.
long ResidentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// The common log's lines of a test.
std::vector<std::string> CommonLogLines(const nvtest::TempHome& home, const std::string& title) {
    const std::string path = home.File("Logs/nvmonitor.txt");
    std::vector<std::string> out;
    std::istringstream lines(FileExists(path) ? ReadWholeFile(path) : "");
    for (std::string line; std::getline(lines, line);)
        if (line.find("\t" + title + " ") != std::string::npos) out.push_back(line);
    return out;
}

int CountLines(const std::string& path, const std::string& prefix) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

#ifdef NV_NORVAN_PROGRAM
// Starts "norvan /service" on the list, monitoring started at load; true once it says so.
bool StartServiceOnList(const nvtest::TempHome& home, const std::string& list, nvtest::NorvanProcess& norvan) {
    {
        TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        // A CI machine may have no default route; the check of it is tested on its own.
        ini.WriteBool("Norvan", "CheckInternetConnection", false);
        ini.UpdateFile();
    }
    if (!norvan.Start(NV_NORVAN_PROGRAM, {"/service"})) return false;
    const bool started = norvan.WaitForLog("\tSys\tMonitor started");
    EXPECT_TRUE(started) << norvan.Output();
    return started;
}
#endif

}  // namespace

#ifdef NV_NORVAN_PROGRAM
TEST(PageChecksService, ListedTestsFetchTheirPages) {
    if (!nvtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    nvtest::NginxServer web;
    const int port = web.NewPort();
    web.WriteFile("url.html", "<html><img src=pic.gif></html>");
    web.WriteFile("pic.gif", "GIF89a");
    web.WriteFile("http.html", "<html>http page</html>");
    web.Start("server { listen 127.0.0.1:" + std::to_string(port) + "; }");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    const nvtest::HomeRegistry registry(home);
    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        auto url = CreateTestByMethod(2);
        url->Title = "url page";
        dynamic_cast<TURLTest&>(*url).Rec.URL = base + "/url.html";
        dynamic_cast<TURLTest&>(*url).Rec.UseImages = true;
        tests.AddTest(std::move(url), false);
        auto http = CreateTestByMethod(36);
        http->Title = "http page";
        auto& rec = dynamic_cast<THTTPTest&>(*http).Rec;
        rec.URL = base + "/http.html";
        rec.Request = 1;
        rec.ProxyId = -1;
        rec.Agent = "ServiceHttpTest";
        rec.Timeout = 5000;
        tests.AddTest(std::move(http), false);
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    // The URL test sends the program's agent name and walks its image; the HTTP test sends its own.
    EXPECT_GE(web.CountLog({"GET ", "/url.html ", "ua=YQNorvane:/1.0 "}, 1, 30000), 1);
    EXPECT_GE(web.CountLog({"GET ", "/pic.gif ", "ua=YQNorvane:/1.0 "}, 1, 30000), 1);
    EXPECT_GE(web.CountLog({"GET ", "/http.html ", "ua=ServiceHttpTest "}, 1, 30000), 1);
}
#endif

#ifdef NV_NORVAN_PROGRAM
// A page that floods without end is cut at the size limit and said to be too large; one that sends a byte
// now and then ends at the method's default time-out although the test sets none; a stop while such a
// transfer runs is served at once. The monitor's memory stays far below what the pages would fill.
TEST(PageChecksService, EndlessPagesAreBoundedAndAStopEndsTheirTransfer) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    const nvtest::HomeRegistry registry(home);
    const std::string portFile = home.File("pages.port");
    nvtest::ChildServer server(
        {"/usr/bin/python3", std::string(NV_SOURCE_DIR) + "/tests/support/endless_page_server.py", portFile});
    for (auto end = std::chrono::steady_clock::now() + 60s; !FileExists(portFile) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(FileExists(portFile)) << "the page server did not start";
    const std::string base = "http://127.0.0.1:" + ReadWholeFile(portFile);
    const std::string requests = portFile + ".log";

    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const char* page : {"flood", "trickle"}) {
            auto t = CreateTestByMethod(2);
            t->Title = std::string(page) + " page";
            t->Interval = 10.0 / 86400.0;
            t->UseCommonLog = true;
            t->CommLogMode = 2;  // every result
            auto& rec = dynamic_cast<TURLTest&>(*t).Rec;
            rec.URL = base + "/" + page;
            rec.CheckContents = true;  // the body is read
            rec.Expression = "never there";
            rec.UseTimeout = false;
            tests.AddTest(std::move(t), false);
        }
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const auto started = std::chrono::steady_clock::now();
    long largestMb = 0;
    double trickleEndedAt = -1;
    for (auto end = started + 60s; std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
        largestMb = std::max(largestMb, ResidentMb(norvan.Pid()));
        if (trickleEndedAt < 0 && !CommonLogLines(home, "trickle page").empty())
            trickleEndedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (trickleEndedAt >= 0 && !CommonLogLines(home, "flood page").empty()) break;
    }
    const auto flood = CommonLogLines(home, "flood page");
    ASSERT_FALSE(flood.empty()) << norvan.SystemLog();
    EXPECT_NE(flood.front().find("\tBad\t"), std::string::npos) << flood.front();
    EXPECT_NE(flood.front().find("Page too large: over 16 MB"), std::string::npos) << flood.front();
    // The trickle had no time-out of its own: it ended at the URL test's default of 15 s.
    const auto trickle = CommonLogLines(home, "trickle page");
    ASSERT_FALSE(trickle.empty());
    EXPECT_NE(trickle.front().find("\tNo answer\t"), std::string::npos) << trickle.front();
    EXPECT_GE(trickleEndedAt, 14.0);
    EXPECT_LE(trickleEndedAt, 40.0);

    // The trickle's next run is under way: a stop now must not wait for it.
    for (auto end = std::chrono::steady_clock::now() + 30s;
         CountLines(requests, "/trickle") < 2 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    ASSERT_GE(CountLines(requests, "/trickle"), 2);
    std::this_thread::sleep_for(1s);
    largestMb = std::max(largestMb, ResidentMb(norvan.Pid()));
    ASSERT_EQ(::kill(norvan.Pid(), SIGTERM), 0);
    const auto stopAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(norvan.Ended(5000)) << "SIGTERM was not served within 5 s";
    RecordProperty("stop_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - stopAt).count()));
    RecordProperty("largest_resident_mb", static_cast<int>(largestMb));
    EXPECT_EQ(norvan.ExitCode(), 0) << norvan.Output();
    // The flood ran many times over the limit by now; the monitor kept a page at most per test.
    EXPECT_GT(largestMb, 0);
    EXPECT_LT(largestMb, 500) << "resident size grew with the endless page";
}
#endif
