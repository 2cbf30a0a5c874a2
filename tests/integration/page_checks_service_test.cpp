// URL and HTTP tests in a real "norvan /service" process: the program's start-up wires the page checks
// in, runs them from the test list against nginx on loopback, and nginx's access log shows the requests.
// Pages that never end (a small Python server) keep the monitor's memory bounded and its stop prompt, and a
// page full of frame tags is read in one pass.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
#include "tests/support/loopback_servers.h"
#include "tests/support/process_cpu.h"
#include "tests/support/silent_peer.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"
#include "tests/support/memory_figures.h"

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
// Starts the endless page server; its base address, or empty when it did not start.
std::string StartPageServer(const nvtest::TempHome& home, std::unique_ptr<nvtest::ChildServer>& server) {
    const std::string portFile = home.File("pages.port");
    server = std::make_unique<nvtest::ChildServer>(std::vector<std::string>{
        "/usr/bin/python3", std::string(NV_SOURCE_DIR) + "/tests/support/endless_page_server.py", portFile});
    for (auto end = std::chrono::steady_clock::now() + 60s; !FileExists(portFile) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    return FileExists(portFile) ? "http://127.0.0.1:" + ReadWholeFile(portFile) : "";
}

// A home of the test's own for the service, its Logs folder and its registry there, and the endless page
// server at base (empty when it did not start).
struct PageServerHome {
    PageServerHome() {
        std::filesystem::create_directories(home.File("Logs"));
        base = StartPageServer(home, server);
    }
    nvtest::TempHome home;
    const nvtest::HomeRegistry registry{home};
    std::unique_ptr<nvtest::ChildServer> server;
    std::string base;
};

// A URL (method 2) or HTTP (36) test, logging every result to the common log; ownMs > 0 is its own
// time-out, else it has none.
std::unique_ptr<TCustomTest> PageTest(int method, const std::string& title, const std::string& url, int ownMs = 0) {
    auto t = CreateTestByMethod(method);
    t->Title = title;
    t->Interval = 10.0 / 86400.0;
    t->UseCommonLog = true;
    t->CommLogMode = 2;  // every result
    if (method == 2) {
        auto& rec = dynamic_cast<TURLTest&>(*t).Rec;
        rec.URL = url;
        rec.CheckContents = true;  // the body is read
        rec.Expression = "never there";
        rec.UseTimeout = ownMs > 0;
        rec.Timeout = ownMs;
    } else {
        auto& rec = dynamic_cast<THTTPTest&>(*t).Rec;
        rec.URL = url;
        rec.Request = 1;
        rec.ProxyId = -1;
        rec.Timeout = ownMs;
    }
    return t;
}

// The reply of a common-log line: the column before the last (the method's name).
std::string ReplyOf(const std::string& line) {
    const size_t last = line.rfind('\t');
    const size_t before = last == std::string::npos || last == 0 ? std::string::npos : line.rfind('\t', last - 1);
    return before == std::string::npos ? std::string() : line.substr(before + 1, last - before - 1);
}

// The test's first record in the common log has the status and the reply, and came within mostS seconds
// (endedS: when it came); that time is recorded as <title>_ended_ms. Fails fatally when there is none.
void ExpectFirstRecord(const nvtest::TempHome& home, const nvtest::NorvanProcess& norvan, const std::string& title,
                       const std::string& status, const std::string& reply, double endedS, double mostS) {
    SCOPED_TRACE(title);
    const auto lines = CommonLogLines(home, title);
    ASSERT_FALSE(lines.empty()) << norvan.SystemLog();
    EXPECT_NE(lines.front().find("\t" + status + "\t"), std::string::npos) << lines.front();
    EXPECT_EQ(ReplyOf(lines.front()), reply) << lines.front();
    EXPECT_LT(endedS, mostS);
    std::string key = title + "_ended_ms";
    std::replace(key.begin(), key.end(), ' ', '_');
    ::testing::Test::RecordProperty(key, static_cast<int>(endedS * 1000));
}
#endif

#ifdef NV_NORVAN_PROGRAM
// A page that floods without end is cut at the size limit and said to be too large. Tests without a
// time-out of their own, URL and HTTP alike, keep the default ones: a server that takes the connection
// and never answers ends them No answer after 60 s without data; one that sends a byte now and then (every
// 50 ms, or every 5 s), after 120 s in all; one that sends a byte every 5 s for 30 s and then nothing,
// 60 s after its last byte (without a time-out of its own that silence is No answer for the URL test too). Their reply holds no reason (the URL test's is empty, the HTTP test's "Error #1006"),
// so no figure in it reads as a reply time. Tests with their own time-out of 100 s wait that long: a page
// that answers after 70 s of silence is alive, a server that never answers is No answer at 100 s. A stop
// while such a transfer runs is served at once. The monitor's memory stays far below what the pages would
// fill.
TEST(PageChecksService, EndlessPagesAreBoundedAndAStopEndsTheirTransfer) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const std::string requests = home.File("pages.port.log");
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";

    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        tests.AddTest(PageTest(2, "flood page", base + "/flood"), false);
        tests.AddTest(PageTest(2, "trickle page", base + "/trickle"), false);
        tests.AddTest(PageTest(36, "trickle http", base + "/trickle-http"), false);
        tests.AddTest(PageTest(2, "drip page", base + "/drip"), false);
        tests.AddTest(PageTest(36, "drip http", base + "/drip"), false);
        tests.AddTest(PageTest(36, "drip pause http", base + "/drip/30"), false);
        tests.AddTest(PageTest(2, "drip pause page", base + "/drip/30"), false);
        tests.AddTest(PageTest(2, "silent page", silentUrl), false);
        tests.AddTest(PageTest(36, "silent http", silentUrl), false);
        auto late = PageTest(2, "own late page", base + "/late/70", 100000);
        dynamic_cast<TURLTest&>(*late).Rec.Expression = "late page";
        tests.AddTest(std::move(late), false);
        tests.AddTest(PageTest(36, "own late http", base + "/late/70", 100000), false);
        tests.AddTest(PageTest(2, "own silent page", silentUrl, 100000), false);
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const auto started = std::chrono::steady_clock::now();
    const char* titles[] = {"flood page",    "trickle page",  "trickle http",   "silent page",
                            "silent http",   "own late page", "own late http",  "own silent page",
                            "drip page",     "drip http",     "drip pause http", "drip pause page"};
    std::map<std::string, double> endedAt;
    long largestMb = 0;
    for (auto end = started + 180s; std::chrono::steady_clock::now() < end && endedAt.size() < std::size(titles);
         std::this_thread::sleep_for(100ms)) {
        largestMb = std::max(largestMb, ResidentMb(norvan.Pid()));
        for (const char* title : titles)
            if (!endedAt.count(title) && !CommonLogLines(home, title).empty())
                endedAt[title] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const auto first = [&](const char* title) {
        const auto lines = CommonLogLines(home, title);
        return lines.empty() ? std::string() : lines.front();
    };
    const std::string flood = first("flood page");
    ASSERT_FALSE(flood.empty()) << norvan.SystemLog();
    EXPECT_NE(flood.find("\tBad\t"), std::string::npos) << flood;
    EXPECT_NE(flood.find("Page too large: over 16 MB"), std::string::npos) << flood;
    // Each test's first result, and when it came. A reply nullptr: the time taken, at least from seconds.
    const struct {
        const char* title;
        const char* status;
        const char* reply;
        double from, to;  // seconds after the start
    } ends[] = {
        {"silent page", "No answer", "", 59, 100},
        {"silent http", "No answer", "Error #1006", 59, 100},
        {"trickle page", "No answer", "", 119, 170},
        {"trickle http", "No answer", "Error #1006", 119, 170},
        {"drip page", "No answer", "", 119, 170},
        {"drip http", "No answer", "Error #1006", 119, 170},
        {"drip pause http", "No answer", "Error #1006", 89, 118},
        {"drip pause page", "No answer", "", 89, 118},
        {"own late page", "Host is alive", nullptr, 69, 100},
        {"own late http", "Host is alive", nullptr, 69, 100},
        {"own silent page", "No answer", "", 99, 140},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.title);
        const std::string line = first(e.title);
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.find(std::string("\t") + e.status + "\t"), std::string::npos) << line;
        if (e.reply) {
            EXPECT_EQ(ReplyOf(line), e.reply) << line;
        } else {
            const std::string reply = ReplyOf(line);
            if (reply.size() > 3 && reply.compare(reply.size() - 3, 3, " ms") == 0) {
                EXPECT_GE(std::stol(reply), e.from * 1000) << line;
            } else {
                ADD_FAILURE() << "no reply time: " << line;
            }
        }
        EXPECT_GE(endedAt[e.title], e.from);
        EXPECT_LE(endedAt[e.title], e.to);
        std::string key = std::string(e.title) + "_ended_s";
        std::replace(key.begin(), key.end(), ' ', '_');
        RecordProperty(key, static_cast<int>(endedAt[e.title]));
    }

    // The trickle's next run is under way: a stop now must not wait for it.
    for (auto end = std::chrono::steady_clock::now() + 30s;
         CountLines(requests, "/trickle") < 3 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    ASSERT_GE(CountLines(requests, "/trickle"), 3);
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
    if (nvtest::kMemoryFiguresHold) {
        EXPECT_LT(largestMb, 500) << "resident size grew with the endless page";
    }
}
#endif

#ifdef NV_NORVAN_PROGRAM
// Frames and images of huge pages: a chain of 15.5 MB frame pages that never ends, walked by a URL and an
// HTTP test, and a page of 1000 images of 15.5 MB each. Each walk holds one page at a time and stops at
// its bound of bytes, saying so; the monitor's memory stays flat where holding the chain would take GBs.
TEST(PageChecksService, WalksOfHugeFramesAndImagesStopAtTheirBound) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const std::string requests = home.File("pages.port.log");

    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        // Once each: a second run would add its requests to the count below.
        const auto once = [](std::unique_ptr<TCustomTest> t) {
            t->Interval = 3600.0 / 86400.0;
            return t;
        };
        auto url = once(PageTest(2, "url frames", base + "/chain/0"));
        dynamic_cast<TURLTest&>(*url).Rec.UseFrames = true;
        dynamic_cast<TURLTest&>(*url).Rec.CheckContents = false;
        tests.AddTest(std::move(url), false);
        auto http = once(PageTest(36, "http frames", base + "/chain/1000"));
        dynamic_cast<THTTPTest&>(*http).Rec.UseFrames = true;
        tests.AddTest(std::move(http), false);
        auto images = once(PageTest(2, "url images", base + "/gallery"));
        dynamic_cast<TURLTest&>(*images).Rec.UseImages = true;
        dynamic_cast<TURLTest&>(*images).Rec.CheckContents = false;
        tests.AddTest(std::move(images), false);
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const long startMb = ResidentMb(norvan.Pid());
    const char* titles[] = {"url frames", "http frames", "url images"};
    long largestMb = 0;
    const auto allEnded = [&] {
        for (const char* title : titles)
            if (CommonLogLines(home, title).empty()) return false;
        return true;
    };
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end && !allEnded();
         std::this_thread::sleep_for(20ms))
        largestMb = std::max(largestMb, ResidentMb(norvan.Pid()));
    RecordProperty("start_resident_mb", static_cast<int>(startMb));
    RecordProperty("largest_resident_mb", static_cast<int>(largestMb));
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        const auto lines = CommonLogLines(home, title);
        ASSERT_FALSE(lines.empty()) << norvan.SystemLog();
        EXPECT_NE(lines.front().find("\tBad contents\t"), std::string::npos) << lines.front();
        EXPECT_EQ(ReplyOf(lines.front()), "Over 256 MB with frames and images") << lines.front();
    }
    // 256 MB is 16 pages and a part: the walks fetched no more than that, far from their 1000 links.
    EXPECT_LE(CountLines(requests, "/chain/"), 2 * 18);
    EXPECT_LE(CountLines(requests, "/picture/"), 18);
    // Three walks at once, each holding one page and the one coming in.
    EXPECT_LT(largestMb, startMb + 400) << "the walks held their pages";
}
#endif

#ifdef NV_NORVAN_PROGRAM
// A page of 15.4 MB that is nothing but "<frame src " pieces with one ">" at its end, walked for frames by
// a URL and an HTTP test: the scan of its tags reads the page once, so each record follows the page within
// seconds and its one frame link is fetched. Read tag by tag from each tag to the ">", the page held a
// core for about three minutes per test and ended past the check's bound. The monitor's CPU for both
// checks is recorded beside the time.
TEST(PageChecksService, APageFullOfFrameTagsIsScannedInOnePass) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const std::string requests = home.File("pages.port.log");

    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        auto url = PageTest(2, "url tags", base + "/tags");
        url->Interval = 3600.0 / 86400.0;
        dynamic_cast<TURLTest&>(*url).Rec.UseFrames = true;
        dynamic_cast<TURLTest&>(*url).Rec.CheckContents = false;
        tests.AddTest(std::move(url), false);
        auto http = PageTest(36, "http tags", base + "/tags");
        http->Interval = 3600.0 / 86400.0;
        dynamic_cast<THTTPTest&>(*http).Rec.UseFrames = true;
        tests.AddTest(std::move(http), false);
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const double cpuAtStart = nvtest::CpuSeconds(norvan.Pid());
    // From the first request for the page until both records are in.
    for (auto end = std::chrono::steady_clock::now() + 60s;
         CountLines(requests, "/tags") < 1 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(CountLines(requests, "/tags"), 1);
    const auto served = std::chrono::steady_clock::now();
    const char* titles[] = {"url tags", "http tags"};
    const auto allIn = [&] {
        for (const char* title : titles)
            if (CommonLogLines(home, title).empty()) return false;
        return true;
    };
    // Generous for a loaded machine; the tag-by-tag reading took about 173 s here.
    for (auto end = served + 60s; std::chrono::steady_clock::now() < end && !allIn();)
        std::this_thread::sleep_for(20ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - served).count();
    const double cpu = nvtest::CpuSeconds(norvan.Pid()) - cpuAtStart;
    RecordProperty("records_after_ms", static_cast<int>(seconds * 1000));
    RecordProperty("monitor_cpu_ms", static_cast<int>(cpu * 1000));
    ASSERT_TRUE(allIn()) << "no record within 60 s of the page";
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        const std::string line = CommonLogLines(home, title).front();
        EXPECT_NE(line.find("\tHost is alive\t"), std::string::npos) << line;
        EXPECT_NE(ReplyOf(line).find(" ms"), std::string::npos) << line;
    }
    // The walk got past the page to its one link, the word after a "src": "<frame".
    EXPECT_GE(CountLines(requests, "/<frame") + CountLines(requests, "/%3Cframe") + CountLines(requests, "/%3cframe"),
              2);
    EXPECT_LT(cpu, 60.0) << "the monitor spent " << cpu << " s of CPU on two scans of the page";
    ASSERT_EQ(::kill(norvan.Pid(), SIGTERM), 0);
    EXPECT_TRUE(norvan.Ended(5000)) << "SIGTERM was not served within 5 s";
}
#endif

#ifdef NV_NORVAN_PROGRAM
// A page whose header comes at once and its body 5 s later: a URL test without a content check, CRC,
// frames or images ends at the header, so its reply time is far below the body's 5 s; with a content
// check it reads the body and finds its text. A page whose hidden image stands in a comment that only the
// removal of the comment before it forms: URL and HTTP tests walking its images fetch the shown one only
// (the server's own request log says so), and are alive, where fetching the hidden one (not found) would
// make them Bad contents.
TEST(PageChecksService, AUrlTestEndsAtTheHeaderAndJoinedCommentsHideTheirImages) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const std::string requests = home.File("pages.port.log");

    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        // Once each: a second run would add its requests to the counts below.
        const auto once = [](std::unique_ptr<TCustomTest> t) {
            t->Interval = 3600.0 / 86400.0;
            return t;
        };
        auto header = once(PageTest(2, "header only", base + "/late-body/5"));
        dynamic_cast<TURLTest&>(*header).Rec.CheckContents = false;
        tests.AddTest(std::move(header), false);
        auto body = once(PageTest(2, "late body", base + "/late-body/5"));
        dynamic_cast<TURLTest&>(*body).Rec.Expression = "late body";
        tests.AddTest(std::move(body), false);
        auto url = once(PageTest(2, "url comments", base + "/comments"));
        dynamic_cast<TURLTest&>(*url).Rec.CheckContents = false;
        dynamic_cast<TURLTest&>(*url).Rec.UseImages = true;
        tests.AddTest(std::move(url), false);
        auto http = once(PageTest(36, "http comments", base + "/comments"));
        dynamic_cast<THTTPTest&>(*http).Rec.UseImages = true;
        tests.AddTest(std::move(http), false);
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const char* titles[] = {"header only", "late body", "url comments", "http comments"};
    const auto allIn = [&] {
        for (const char* title : titles)
            if (CommonLogLines(home, title).empty()) return false;
        return true;
    };
    for (auto end = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < end && !allIn();)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(allIn()) << norvan.SystemLog();
    const auto replyMs = [&](const char* title) -> long {
        const std::string line = CommonLogLines(home, title).front();
        EXPECT_NE(line.find("\tHost is alive\t"), std::string::npos) << line;
        const std::string reply = ReplyOf(line);
        if (reply.size() <= 3 || reply.compare(reply.size() - 3, 3, " ms") != 0) {
            ADD_FAILURE() << "no reply time: " << line;
            return -1;
        }
        return std::stol(reply);
    };
    const long headerMs = replyMs("header only");
    EXPECT_GE(headerMs, 0);
    EXPECT_LT(headerMs, 4000) << "the URL test waited for the body";
    EXPECT_GE(replyMs("late body"), 5000) << "the content check did not wait for the body";
    replyMs("url comments");
    replyMs("http comments");
    RecordProperty("header_only_reply_ms", static_cast<int>(headerMs));
    EXPECT_EQ(CountLines(requests, "/comments"), 2);
    EXPECT_EQ(CountLines(requests, "/img/shown.gif"), 2);
    EXPECT_EQ(CountLines(requests, "/img/hidden.gif"), 0);
}
#endif

#ifdef NV_NORVAN_PROGRAM
// URL tests with a content check and their own time-out of 3 s, at pages that send their header and part
// of the body and then nothing: Bad, with an empty reply, whether the page states its length or comes in
// chunks; at a server that answers only after 20 s: No answer. An HTTP test with the same time-out at the
// stalled page: its time-out is the whole request's, No answer with "Error #1006". Each record comes within
// seconds of the time-out, as the common log shows.
TEST(PageChecksService, AStalledBodyPastTheTestsOwnTimeOutIsBad) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;

    constexpr int kOwnMs = 3000;
    const struct {
        int method;
        const char* title;
        const char* path;
        const char* status;
        const char* reply;
    } rows[] = {
        {2, "stalled page", "/stall", "Bad", ""},
        {2, "stalled chunks", "/stall-chunked", "Bad", ""},
        {2, "unanswered page", "/late/20", "No answer", ""},
        {36, "stalled http", "/stall", "No answer", "Error #1006"},
    };
    const std::string list = home.File("pages.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const auto& row : rows) {
            auto t = PageTest(row.method, row.title, base + row.path, kOwnMs);
            if (row.method == 36) {
                dynamic_cast<THTTPTest&>(*t).Rec.CheckContents = true;
                dynamic_cast<THTTPTest&>(*t).Rec.CExpression = "first part";
            } else {
                dynamic_cast<TURLTest&>(*t).Rec.Expression = "first part";
            }
            t->Interval = 3600.0 / 86400.0;
            tests.AddTest(std::move(t), false);
        }
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, double> endedAt;
    for (auto end = started + 60s; std::chrono::steady_clock::now() < end && endedAt.size() < std::size(rows);
         std::this_thread::sleep_for(50ms))
        for (const auto& row : rows)
            if (!endedAt.count(row.title) && !CommonLogLines(home, row.title).empty())
                endedAt[row.title] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // From the monitor's start: the time-out, and the silence noticed within about a second.
    for (const auto& row : rows)
        ASSERT_NO_FATAL_FAILURE(
            ExpectFirstRecord(home, norvan, row.title, row.status, row.reply, endedAt[row.title], 15.0));
}
#endif

#ifdef NV_NORVAN_PROGRAM
namespace {

// The peak resident size of a process in KB (VmHWM); -1 when it is gone.
long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Until every title has a record in the common log or the time is up: when each came, in seconds after
// from.
std::map<std::string, double> WaitForRecords(const nvtest::TempHome& home, const std::vector<std::string>& titles,
                                             std::chrono::steady_clock::time_point from, std::chrono::seconds most) {
    std::map<std::string, double> endedAt;
    for (auto end = from + most; std::chrono::steady_clock::now() < end && endedAt.size() < titles.size();
         std::this_thread::sleep_for(20ms))
        for (const std::string& title : titles)
            if (!endedAt.count(title) && !CommonLogLines(home, title).empty())
                endedAt[title] = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    return endedAt;
}

}  // namespace

// A URL test that reads the body (a content check) judges a page by its final status line: at a "404 Not
// Found" whose body trickles a byte every half second, with its own time-out of 3 s, it is Bad at the
// header, long before the time-out that would make it No answer; at a 404 whose body stalls after 10
// bytes, without a time-out of its own, Bad at once, not when the server closes 40 s later. An FTP page
// whose data stops after 10 bytes for the test's own time-out of 3 s is Bad (a failed read), not No
// answer. The common log has each record, its reply empty.
TEST(PageChecksService, AnUnwantedStatusEndsAtItsHeaderAndAStalledFtpReadIsBad) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const bool haveFtp = nvtest::FtpServer::Available();
    std::unique_ptr<nvtest::FtpServer> ftp;
    if (haveFtp) {
        ftp = std::make_unique<nvtest::FtpServer>(std::string(NV_SOURCE_DIR) + "/tests/support/stalling_ftp_server.py");
        ASSERT_TRUE(ftp->Ready());
        ftp->WriteFile("file.txt", std::string(100, 'f'));
    }

    constexpr int kOwnMs = 3000;
    const struct {
        const char* title;
        std::string url;
        int ownMs;
        double mostS;  // after the monitor's start, generous for a loaded machine
    } rows[] = {
        {"refused trickle", base + "/refused-trickle", kOwnMs, 10},
        {"refused stall", base + "/refused-stall", 0, 20},
        {"stalled ftp", haveFtp ? "ftp://127.0.0.1:" + std::to_string(ftp->Port()) + "/file.txt" : "", kOwnMs, 20},
    };
    const std::string list = home.File("pages.nvl");
    std::vector<std::string> titles;
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const auto& row : rows) {
            if (row.url.empty()) continue;
            auto t = PageTest(2, row.title, row.url, row.ownMs);
            t->Interval = 3600.0 / 86400.0;
            tests.AddTest(std::move(t), false);
            titles.push_back(row.title);
        }
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    std::map<std::string, double> endedAt = WaitForRecords(home, titles, std::chrono::steady_clock::now(), 60s);
    for (const auto& row : rows) {
        if (row.url.empty()) continue;
        ASSERT_NO_FATAL_FAILURE(ExpectFirstRecord(home, norvan, row.title, "Bad", "", endedAt[row.title], row.mostS));
    }
    if (!haveFtp) GTEST_SKIP() << "python3-pyftpdlib is not installed: the FTP read was not tried";
}

// Bytes beside the page: a chunked page followed by "X-T: y" trailer lines without end, and a chunk whose
// extension "x=eeee..." never ends, each fetched by a URL and an HTTP test without a time-out of their
// own. The trailers end each test Bad at the bound of header text ("Header too large: over 300 KB"), the
// extension at the page's bound ("Page too large: over 16 MB"), within seconds; the server gets out little
// more than the bound, and the monitor's peak memory stays near where it started. Left alone the
// trailers took the monitor to GBs and the extension ran for the whole minute of the silence bound.
TEST(PageChecksService, FloodsBesideThePageEndAtTheirBounds) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    const std::string requests = home.File("pages.port.log");

    const struct {
        int method;
        const char* title;
        const char* path;
        const char* reply;
    } rows[] = {
        {2, "trailers page", "/trailers", "Header too large: over 300 KB"},
        {36, "trailers http", "/trailers", "Header too large: over 300 KB"},
        {2, "extension page", "/extension", "Page too large: over 16 MB"},
        {36, "extension http", "/extension", "Page too large: over 16 MB"},
    };
    const std::string list = home.File("pages.nvl");
    std::vector<std::string> titles;
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const auto& row : rows) {
            auto t = PageTest(row.method, row.title, base + row.path);
            t->Interval = 3600.0 / 86400.0;
            if (row.method == 36) {
                dynamic_cast<THTTPTest&>(*t).Rec.CheckContents = true;
                dynamic_cast<THTTPTest&>(*t).Rec.CExpression = "a page";
            }
            tests.AddTest(std::move(t), false);
            titles.push_back(row.title);
        }
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    const long startKb = PeakResidentKb(norvan.Pid());
    std::map<std::string, double> endedAt = WaitForRecords(home, titles, std::chrono::steady_clock::now(), 90s);
    const long peakKb = PeakResidentKb(norvan.Pid());
    RecordProperty("start_peak_resident_kb", static_cast<int>(startKb));
    RecordProperty("peak_resident_kb", static_cast<int>(peakKb));
    // The floods stop by themselves only after 20 s.
    for (const auto& row : rows)
        ASSERT_NO_FATAL_FAILURE(ExpectFirstRecord(home, norvan, row.title, "Bad", row.reply, endedAt[row.title], 15.0));
    // What each flood got out before the client left (the server notes it once the send fails).
    std::map<std::string, std::vector<long long>> sent;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms)) {
        sent.clear();
        std::ifstream in(requests);
        for (std::string word, path; in >> word;)
            if (word == "sent" && in >> path) {
                long long bytes = 0;
                in >> bytes;
                sent[path].push_back(bytes);
            }
        if (sent["/trailers"].size() >= 2 && sent["/extension"].size() >= 2) break;
    }
    for (const auto& [path, most] : {std::pair<std::string, long long>{"/trailers", 16LL << 20},
                                     std::pair<std::string, long long>{"/extension", 40LL << 20}}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(sent[path].size(), 2u);
        for (size_t i = 0; i < sent[path].size(); ++i) {
            EXPECT_LT(sent[path][i], most);
            RecordProperty(path.substr(1) + "_sent_bytes_" + std::to_string(i + 1), std::to_string(sent[path][i]));
        }
    }
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb - startKb, 64 * 1024) << "the monitor's memory grew with what came beside the pages";
    ASSERT_EQ(::kill(norvan.Pid(), SIGTERM), 0);
    EXPECT_TRUE(norvan.Ended(5000)) << "SIGTERM was not served within 5 s";
}
#endif

#ifdef NV_NORVAN_PROGRAM
namespace {

// A fake FTP server (no real one answers so): its greeting is a multi-line control reply of "220-" lines
// that never ends, until the client goes, or 20 s or 128 MiB have passed; sent adds up what went out.
void SendEndlessFtpGreeting(int fd, std::atomic<long long>& sent) {
    std::string piece;
    for (int i = 0; i < 2048; ++i) piece += "220-more of the welcome\r\n";
    nvtest::SendAll(fd, "220-Welcome\r\n");
    for (const auto end = std::chrono::steady_clock::now() + 20s;
         sent < (128LL << 20) && std::chrono::steady_clock::now() < end;) {
        const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

}  // namespace

// Header text past libcurl's own bounds, which it meets before the monitor's 300 KB count: one header line
// over 100 KB (200 KB long, or without end), a trailer line without end, and an FTP greeting whose
// multi-line reply never ends. Each ends the URL test (reading the page or only its header) and the HTTP
// test (with a time-out of its own or without) Bad, its reply naming the bound, within seconds; never No
// answer or Unknown. The servers get out little more than the bounds.
TEST(PageChecksService, HeaderLinesAndControlRepliesPastTheirBoundsAreBad) {
    const PageServerHome env;
    ASSERT_FALSE(env.base.empty()) << "the page server did not start";
    const nvtest::TempHome& home = env.home;
    const std::string& base = env.base;
    std::atomic<long long> ftpSent{0};
    nvtest::FakeTcpServer ftp([&ftpSent](int fd) { SendEndlessFtpGreeting(fd, ftpSent); });
    const std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/file.txt";

    const std::string line = "Header too large: a line over 100 KB";
    const std::string trailer = "Header too large: a trailer line over 4 KB";
    const std::string whole = "Header too large: over 300 KB";
    const struct {
        int method;
        const char* title;
        std::string url;
        bool readBody;  // URL test: a content check, else only the header is read
        int ownMs;
        const std::string& reply;
    } rows[] = {
        {2, "long page", base + "/long-line", true, 0, line},
        {2, "long header", base + "/long-line", false, 0, line},
        {36, "long http", base + "/long-line", true, 0, line},
        {36, "long own http", base + "/long-line", true, 5000, line},
        {2, "endless page", base + "/endless-line", true, 0, line},
        {2, "endless header", base + "/endless-line", false, 3000, line},
        {36, "endless http", base + "/endless-line", true, 0, line},
        {36, "endless own http", base + "/endless-line", true, 5000, line},
        {2, "trailer page", base + "/endless-trailer", true, 0, trailer},
        {36, "trailer http", base + "/endless-trailer", true, 0, trailer},
        {2, "reply page", ftpUrl, true, 0, whole},
        {2, "reply header", ftpUrl, false, 3000, whole},
        {36, "reply http", ftpUrl, true, 0, whole},
    };
    const std::string list = home.File("pages.nvl");
    std::vector<std::string> titles;
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const auto& row : rows) {
            auto t = PageTest(row.method, row.title, row.url, row.ownMs);
            t->Interval = 3600.0 / 86400.0;
            if (row.method == 2) dynamic_cast<TURLTest&>(*t).Rec.CheckContents = row.readBody;
            tests.AddTest(std::move(t), false);
            titles.push_back(row.title);
        }
        SaveTestListFile(list, folders, tests);
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(StartServiceOnList(home, list, norvan));
    std::map<std::string, double> endedAt = WaitForRecords(home, titles, std::chrono::steady_clock::now(), 60s);
    // From the monitor's start; the floods themselves stop only after 20 s.
    for (const auto& row : rows)
        ASSERT_NO_FATAL_FAILURE(ExpectFirstRecord(home, norvan, row.title, "Bad", row.reply, endedAt[row.title], 15.0));
    // What the page server's floods got out before each client left (noted once the send fails): about
    // what loopback's socket buffers hold.
    const std::string requests = home.File("pages.port.log");
    std::vector<long long> sent;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms)) {
        sent.clear();
        std::ifstream in(requests);
        for (std::string word, path; in >> word;) {
            long long bytes = 0;
            if (word == "sent" && in >> path >> bytes) sent.push_back(bytes);
        }
        if (sent.size() >= 6) break;
    }
    EXPECT_EQ(sent.size(), 6u);  // four tests at the endless line, two at the endless trailer
    for (const long long bytes : sent) EXPECT_LT(bytes, 16LL << 20);
    RecordProperty("most_sent_by_page_server",
                   std::to_string(sent.empty() ? 0 : *std::max_element(sent.begin(), sent.end())));
    RecordProperty("sent_by_ftp_server", std::to_string(ftpSent.load()));
    EXPECT_LT(ftpSent.load(), 3 * (16LL << 20));
}
#endif
