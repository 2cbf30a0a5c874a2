// The monitor program as a service process: "norvan /service" on a temporary program folder starts,
// loads its test list, writes "Monitor started" to its system log, stops on SIGTERM and saves its list
// by the service's rules, judged on the list file's bytes and time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/model/folders_list.h"
#include "core/base/ini_file.h"
#include "core/model/test_list.h"
#include "core/files/test_list_file.h"
#include "core/model/test_methods.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class NorvanService : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
        list = home.File("watch.nvl");
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (const char* title : {"gateway", "mail"}) {
            auto t = nv::CreateTestByMethod(0);
            t->Title = title;
            t->TestsCount = 3;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
        SetFileTime(list, 1600000000);  // long ago: a rewrite shows in the time
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::unsetenv("NORVANE_REGISTRY");
    }
    void WriteSettings(bool storeStatistics, int saveMode) {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Environ", "FileLoadMode", 1);
        ini.WriteString("Environ", "LoadFileName", list);
        ini.WriteInteger("Environ", "StartStopMode", 0);
        ini.WriteInteger("Logging", "SysLogSameFile", 0);
        ini.WriteString("Logging", "SysLogFileName", "system.txt");
        ini.WriteBool("Misc", "StoreStatistics", storeStatistics);
        ini.WriteInteger("Service", "SaveMode", saveMode);
        ini.UpdateFile();
    }
    static void SetFileTime(const std::string& path, time_t seconds) {
        timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static time_t FileSeconds(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mtim.tv_sec;
    }
    std::string SystemLog() const {
        return nv::FileExists(home.File("Logs/system.txt")) ? nv::ReadWholeFile(home.File("Logs/system.txt")) : "";
    }
    void Start() {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, home.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        char* argv[] = {const_cast<char*>(NV_NORVAN_PROGRAM), const_cast<char*>("/service"), nullptr};
        ASSERT_EQ(::posix_spawn(&pid, NV_NORVAN_PROGRAM, &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    // Waits until the system log holds text; false after 30 s or when the process ended.
    bool WaitForLog(const std::string& text) {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (SystemLog().find(text) != std::string::npos) return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    int StopWithSigterm() {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
    std::string Output() const { return nv::ReadWholeFile(home.File("out.txt")); }

    nvtest::TempHome home;
    std::string list;
    pid_t pid = -1;
};

TEST_F(NorvanService, StartsLoadsMonitorsAndStopsOnSigtermSavingStatistics) {
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_NE(SystemLog().find("\tSys\tMonitor stopped"), std::string::npos);

    // The list it loaded is what the stop handler wrote back (statistics kept), under a new time.
    EXPECT_GT(FileSeconds(list), 1600000000);
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(list, folders, tests, false);
    ASSERT_EQ(tests.Count(), 2);
    EXPECT_EQ(tests.GetTest(0)->Title, "gateway");
    EXPECT_EQ(tests.GetTest(1)->Title, "mail");
    EXPECT_GE(tests.GetTest(0)->TestsCount, 3);
    // The layout names the list it had loaded and that monitoring ran.
    nv::TIniFile ini(home.File("norvan.ini"));
    EXPECT_EQ(ini.ReadString("Norvane", "FileList", ""), list);
    EXPECT_EQ(ini.ReadInteger("Norvane", "Start", -1), 1);
    // Without a journal the service's events reach standard error.
    if (::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0) {
        EXPECT_NE(Output().find("Service started"), std::string::npos) << Output();
        EXPECT_NE(Output().find("Service stopped"), std::string::npos) << Output();
        // Said once, then every event plainly.
        const std::string out = Output();
        const std::string notice = "No system log is reachable";
        EXPECT_NE(out.find(notice), std::string::npos) << out;
        EXPECT_EQ(out.find(notice), out.rfind(notice)) << out;
        EXPECT_EQ(out.find("Service stopped ("), std::string::npos) << out;
    }
}

// A list of 20,000 folders each inside the previous one starts, monitors and stops on SIGTERM like
// any other (the folder repair at load was once cubic: minutes before "Monitor started").
TEST_F(NorvanService, ADeeplyNestedListStartsAndStops) {
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        int32_t parent = folders.GetFolder(0)->Id;
        for (int i = 0; i < 20000; ++i) {
            nv::TFolderRec f;
            f.Name = "level" + std::to_string(i);
            f.ParentId = parent;
            f.InheritColumns = f.InheritColors = f.InheritReports = f.InheritStatistics = f.InheritComment = true;
            parent = folders.GetFolder(folders.AddCopy(f, false))->Id;
        }
        auto t = nv::CreateTestByMethod(0);
        t->Title = "deep";
        t->FolderId = parent;
        tests.AddTest(std::move(t), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(list, folders, tests, false);
    EXPECT_EQ(folders.Count(), 20001);
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(folders.FindById(tests.GetTest(0)->FolderId)->Name, "level19999");
}

TEST_F(NorvanService, WithoutStoredStatisticsTheFileStaysAsItWas) {
    WriteSettings(false, 0);
    const std::string before = nv::ReadWholeFile(list);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_EQ(nv::ReadWholeFile(list), before);
    EXPECT_EQ(FileSeconds(list), 1600000000);
}

TEST_F(NorvanService, AFileChangedByOthersWhileRunningIsNotOverwritten) {
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    // Someone else writes the file while the service runs.
    nv::WriteFileAtomic(list, "edited elsewhere");
    const time_t later = time(nullptr) + 3600;
    SetFileTime(list, later);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_EQ(nv::ReadWholeFile(list), "edited elsewhere");
    EXPECT_EQ(FileSeconds(list), later);
}

// The network share library and the seventy-odd libraries under it are loaded by the first share
// request, not at start-up: a monitor without share tests does not carry them.
TEST_F(NorvanService, StartsAndMonitorsWithoutTheShareLibraryLoaded) {
    WriteSettings(false, 0);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    std::this_thread::sleep_for(1500ms);  // a tick or two of checks
    const std::string maps = nv::ReadWholeFile("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_NE(maps.find("libc.so"), std::string::npos);
    EXPECT_EQ(maps.find("libsmbclient"), std::string::npos);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
}

TEST_F(NorvanService, PauseAndContinueArriveAsSignals) {
    WriteSettings(false, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor stopped")) << Output();
    ::kill(pid, SIGUSR2);
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        const std::string log = SystemLog();
        if (log.find("Monitor started") != log.rfind("Monitor started")) break;
        std::this_thread::sleep_for(50ms);
    }
    const std::string log = SystemLog();
    EXPECT_NE(log.find("Monitor started"), log.rfind("Monitor started")) << log;
    EXPECT_EQ(StopWithSigterm(), 0);
}

}  // namespace
