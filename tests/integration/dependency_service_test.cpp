// Dependency expressions in the running program: "norvan /service" evaluates an expression that
// references two other tests by title, or the test's own folder macros, and runs the dependant exactly
// when it holds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// A loopback socket on a free port: listening (connections succeed) or closed again (refused).
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listening) {
            ::listen(fd_, 64);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LoopbackPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

std::unique_ptr<nv::TTCPTest> TcpTest(const char* title, uint16_t port) {
    auto t = std::make_unique<nv::TTCPTest>();
    t->Title = title;
    t->Interval = 2.0 / 86400;
    t->UseCommonLog = true;
    t->CommLogMode = 2;  // every result
    t->Rec.Host = "127.0.0.1";
    t->Rec.Port = port;
    t->Rec.Timeout = 3;
    return t;
}

// Lines of the log whose title column (padded with blanks) is the title and that hold the text.
int LinesWith(const std::string& log, const std::string& title, const std::string& text) {
    int n = 0;
    size_t at = 0;
    while ((at = log.find("\t" + title, at)) != std::string::npos) {
        const size_t after = at + 1 + title.size();
        const size_t end = log.find('\n', at);
        if (after < log.size() && (log[after] == ' ' || log[after] == '\t') &&
            log.substr(after, end - after).find(text) != std::string::npos)
            ++n;
        at = after;
    }
    return n;
}

}  // namespace

TEST(DependencyService, DependantRunsExactlyWhenItsExpressionOverTwoTestsHolds) {
    const LoopbackPort open(true);
    const LoopbackPort closed(false);
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("deps.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        tests.AddTest(TcpTest("M open", open.Port()), false);
        tests.AddTest(TcpTest("M closed", closed.Port()), false);
        auto holds = TcpTest("holds", open.Port());
        holds->DependsOn = 1;
        holds->DpExpression = "%::M open::STATUSID% == 1 and %::M closed::STATUSID% == 2";
        tests.AddTest(std::move(holds), false);
        auto fails = TcpTest("fails", open.Port());
        fails->DependsOn = 1;
        fails->DpExpression = "%::M open::STATUSID% == 1 and %::M closed::STATUSID% == 1";
        tests.AddTest(std::move(fails), false);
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
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        log = nv::FileExists(common) ? nv::ReadWholeFile(common) : "";
        if (LinesWith(log, "holds", "Host is alive") >= 2) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    EXPECT_GE(LinesWith(log, "M open", "Host is alive"), 1) << log;
    EXPECT_GE(LinesWith(log, "M closed", "No answer"), 1) << log;
    EXPECT_GE(LinesWith(log, "holds", "Host is alive"), 2) << log;
    EXPECT_EQ(LinesWith(log, "fails", "Host is alive"), 0) << log;
    EXPECT_GE(LinesWith(log, "fails", "Wait for Master"), 1) << log;
}

// The folder macros of a test expand in the running program: a dependant whose expression compares
// %FOLDER% and %FULLPATH% with its own folder runs, one comparing them with another folder waits. The
// one that runs writes its private log under the name its date macro gives; a private log that cannot be
// created is reported in the system log, as a service has no status bar.
TEST(DependencyService, FolderMacrosExpandAndPrivateLogsGoWhereTheirNamesSay) {
    const LoopbackPort open(true);
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("folders.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto folder = [&](const std::string& name, int32_t parent) {
            nv::TFolderRec f;
            f.Name = name;
            f.ParentId = parent;
            return folders.GetFolder(folders.AddCopy(f, false))->Id;
        };
        const int32_t web = folder("Web", folder("Servers", folders.GetFolder(0)->Id));
        auto here = TcpTest("here", open.Port());
        here->FolderId = web;
        here->DependsOn = 1;
        here->DpExpression = "'%FOLDER%' == 'Web' and '%FULLPATH%' == 'Root\\Servers\\Web\\'";
        here->UsePrivateLog = true;
        here->PrivLogMode = 2;  // every result
        here->PrivateLog = home.File("Logs/web-%yyyymmdd%.txt");
        tests.AddTest(std::move(here), false);
        auto elsewhere = TcpTest("elsewhere", open.Port());
        elsewhere->FolderId = web;
        elsewhere->DependsOn = 1;
        elsewhere->DpExpression = "'%FULLPATH%' == 'Root\\Servers\\'";
        tests.AddTest(std::move(elsewhere), false);
        auto blocked = TcpTest("blocked", open.Port());
        blocked->UsePrivateLog = true;
        blocked->PrivLogMode = 2;
        blocked->PrivateLog = home.File("blocker/log.txt");
        tests.AddTest(std::move(blocked), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteInteger("Norvan", "LogNameMethod", 0);
        ini.WriteString("Norvan", "LogFileName", home.File("Logs/common.txt"));
        ini.UpdateFile();
    }
    // Today's name, by the clock of the test (either side of a midnight that falls in between).
    auto dated = [&] {
        char day[16];
        const std::time_t now = std::time(nullptr);
        std::strftime(day, sizeof day, "%Y%m%d", std::localtime(&now));
        return home.File(std::string("Logs/web-") + day + ".txt");
    };
    const std::string before = dated();
    std::ofstream(home.File("blocker")) << "a file, not a folder";
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    const std::string common = home.File("Logs/common.txt");
    std::string log;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        log = nv::FileExists(common) ? nv::ReadWholeFile(common) : "";
        if (LinesWith(log, "here", "Host is alive") >= 2) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(norvan.WaitForLog("Error: Cannot create log file \"" + home.File("blocker/log.txt") + "\""))
        << norvan.SystemLog();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    const std::string after = dated();
    EXPECT_GE(LinesWith(log, "here", "Host is alive"), 2) << log;
    EXPECT_EQ(LinesWith(log, "elsewhere", "Host is alive"), 0) << log;
    EXPECT_GE(LinesWith(log, "elsewhere", "Wait for Master"), 1) << log;
    const std::string priv = nv::FileExists(before) ? before : after;
    ASSERT_TRUE(nv::FileExists(priv)) << before;
    EXPECT_GE(LinesWith(nv::ReadWholeFile(priv), "here", "Host is alive"), 1) << nv::ReadWholeFile(priv);
    // Only the dated name was written: nothing under the pattern itself.
    EXPECT_FALSE(nv::FileExists(home.File("Logs/web-%yyyymmdd%.txt")));
}
