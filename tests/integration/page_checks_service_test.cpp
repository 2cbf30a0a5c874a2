// URL and HTTP tests in a real "norvan /service" process: the program's start-up wires the page checks
// in, runs them from the test list against nginx on loopback, and nginx's access log shows the requests.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"

using namespace nv;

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
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    struct UnsetRegistry {
        ~UnsetRegistry() { ::unsetenv("NORVANE_REGISTRY"); }
    } unsetRegistry;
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
    {
        TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        // A CI machine may have no default route; the check of it is tested on its own.
        ini.WriteBool("Norvan", "CheckInternetConnection", false);
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    // The URL test sends the program's agent name and walks its image; the HTTP test sends its own.
    EXPECT_GE(web.CountLog({"GET ", "/url.html ", "ua=YQNorvane:/1.0 "}, 1, 30000), 1);
    EXPECT_GE(web.CountLog({"GET ", "/pic.gif ", "ua=YQNorvane:/1.0 "}, 1, 30000), 1);
    EXPECT_GE(web.CountLog({"GET ", "/http.html ", "ua=ServiceHttpTest "}, 1, 30000), 1);
}
#endif
