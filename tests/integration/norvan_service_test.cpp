// The monitor program as a service process: "norvan /service" on a temporary program folder starts,
// loads its test list, writes "Monitor started" to its system log, stops on SIGTERM and saves its list
// by the service's rules, judged on the list file's bytes and time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "engine/logging/log_file.h"
#include "core/files/test_list_file.h"
#include "core/lists/schedule_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "tests/integration/script_test_list.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/damaged_list_folder.h"
#include "tests/support/dbus_mock.h"
#include "tests/support/list_file_py.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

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
        nvtest::WriteListLoadingServiceSettings(ini, list);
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
    // The exit status; -1 when the process is still there after the time given.
    int StopWithSigterm(std::chrono::milliseconds within = 30s) {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (auto end = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < end;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
    std::string Output() const { return nv::ReadWholeFile(home.File("out.txt")); }
    // Whether the service's events can be read here: they go to the journal, else to syslog (not read
    // here), else to the service's output.
    static bool EventsSeen() {
        return ::access("/run/systemd/journal/socket", F_OK) == 0 || ::access("/dev/log", F_OK) != 0;
    }
    // What the service of process started said: its output, then its entries in the journal where a
    // journal runs.
    std::string EventsOf(pid_t started) const {
        std::string events = Output();
        if (::access("/run/systemd/journal/socket", F_OK) == 0)
            events += nvtest::RunTool("journalctl --no-pager -o cat _PID=" + std::to_string(started) + " 2>/dev/null");
        return events;
    }
    // A list file at path with one test (method 0) in the root, set as set makes it.
    static void WriteOneTestList(const std::string& path, const std::function<void(nv::TCustomTest&)>& set) {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto t = nv::CreateTestByMethod(0);
        set(*t);
        tests.AddTest(std::move(t), false);
        nv::SaveTestListFile(path, folders, tests);
    }
    // The lines of the text log at path that hold text (none while there is no such file).
    static std::vector<std::string> LinesHolding(const std::string& path, const std::string& text) {
        std::vector<std::string> out;
        std::istringstream lines(nv::FileExists(path) ? nv::ReadWholeFile(path) : "");
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
    // Waits until a line of the text log at path holds text, 30 s at most.
    static void WaitForLineHolding(const std::string& path, const std::string& text) {
        for (auto end = std::chrono::steady_clock::now() + 30s;
             LinesHolding(path, text).empty() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(100ms);
    }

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

// A list file's test named with a TAB and a line break: every record of the common text log has its six
// fields, the name in the third with blanks and "<cr> " in their place, so every reader of the log (the
// viewer, tessaly, velmora) finds the test, its status and its reply where they belong.
TEST_F(NorvanService, ANameWithATabKeepsEveryRecordsFieldsInTheCommonLog) {
    WriteOneTestList(list, [](nv::TCustomTest& t) {
        t.Title = "tab\there\r\nnext";
        t.Interval = 10.0 / 86400.0;
        t.ScheduleId = -1;
        t.AlertProfileId = -1;
        t.AgentId = -1;
        t.UseCommonLog = true;
        t.CommLogMode = 2;  // every result, not only changes
    });
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    const std::string common = home.File("Logs/nvmonitor.txt");
    WaitForLineHolding(common, "\t   \t");
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    const std::vector<std::string> found = LinesHolding(common, "\t   \t");
    ASSERT_FALSE(found.empty()) << (nv::FileExists(common) ? nv::ReadWholeFile(common) : "<no common log>");
    for (const std::string& line : found) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\r');
        std::vector<std::string> fields;
        std::istringstream parts(line.substr(0, line.size() - 1));
        for (std::string f; std::getline(parts, f, '\t');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 6u);
        EXPECT_EQ(fields[2], "tab   here<cr> next ");
        EXPECT_EQ(fields[1], "   ");
    }
}

// A list of 20,000 folders each inside the previous one starts, monitors and stops on SIGTERM like
// any other (the folder repair at load was once cubic: minutes before "Monitor started"; a tick's
// folder jobs once walked to the root for every folder, seconds of work each tick that kept SIGTERM
// waiting). The folders take the root's statistics rule and every tick walks them.
TEST_F(NorvanService, ADeeplyNestedListStartsMonitorsAndStopsPromptly) {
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
    std::this_thread::sleep_for(3s);  // a few ticks, the folders' statistics and report walks among them
    EXPECT_EQ(StopWithSigterm(5s), 0) << Output();
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(list, folders, tests, false);
    EXPECT_EQ(folders.Count(), 20001);
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(folders.FindById(tests.GetTest(0)->FolderId)->Name, "level19999");
}

// A list whose root's parent id lost its first byte (saved FF FF FF FF, on disk 00 FF FF FF), started
// with monitoring on and stopped twice. Each start runs both tests (their results reach the common log)
// with no "Folder not found!", the root back where it was; the first stop keeps the damaged bytes in one
// copy and the second adds none; both stops leave the list the same size, with its two folders, one
// root, and the runs of both starts counted.
TEST_F(NorvanService, AListWhoseRootLostItsParentRunsItsTestsAndIsKeptOnceAtStop) {
    const std::string copy = home.File("watch.damaged.~nv");
    std::string good, damaged;
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        nv::TFolderRec servers;
        servers.Name = "Servers";
        servers.ParentId = 0;
        const int32_t serversId = folders.GetFolder(folders.AddCopy(servers, false))->Id;
        nv::WriteFileAtomic(home.File("present.flag"), "x");
        // Replies and statuses the same at every run: the list's size tells only the folders apart.
        for (const char* name : {"present", "missing"}) {
            auto t = std::make_unique<nv::TFileExistsTest>();
            t->Title = std::string(name) + " flag";
            t->Rec.File = home.File(std::string(name) + ".flag");
            t->Rec.OkIfExists = true;
            t->FolderId = name[0] == 'p' ? serversId : 0;
            t->Interval = 1.0 / 86400;
            t->AgentId = -1;
            t->UseCommonLog = true;
            t->CommLogMode = 2;  // every result
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
        good = nv::ReadWholeFile(list);
        folders.GetFolder(0)->ParentId = static_cast<int32_t>(0xFFFFFF00);
        nv::SaveTestListFile(list, folders, tests);
        damaged = nv::ReadWholeFile(list);
    }
    ASSERT_EQ(good.size(), damaged.size());
    size_t changed = 0;
    for (size_t i = 0; i < good.size(); ++i)
        if (good[i] != damaged[i]) {
            ++changed;
            EXPECT_EQ(good[i], '\xFF');
            EXPECT_EQ(damaged[i], '\0');
        }
    ASSERT_EQ(changed, 1u);
    WriteSettings(true, 1);
    const std::string common = home.File("Logs/nvmonitor.txt");
    const auto results = [&](const std::string& title) {
        const std::string log = nv::FileExists(common) ? nv::ReadWholeFile(common) : "";
        int n = 0;
        for (size_t at = log.find(title); at != std::string::npos; at = log.find(title, at + 1)) ++n;
        return n;
    };
    const bool eventsOnOutput = ::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0;
    std::vector<size_t> sizes;
    std::vector<nvtest::TNvlFile> saved;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const int present = results("present flag"), missing = results("missing flag");
        Start();
        ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (results("present flag") > present && results("missing flag") > missing) break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_GT(results("present flag"), present) << Output();
        EXPECT_GT(results("missing flag"), missing) << Output();
        EXPECT_EQ(StopWithSigterm(), 0) << Output();
        EXPECT_EQ(Output().find("Folder not found!"), std::string::npos) << Output();
        EXPECT_EQ(SystemLog().find("Folder not found!"), std::string::npos) << SystemLog();
        // Where the event log is standard error, the warning of the repair shows at the first start only.
        if (eventsOnOutput) {
            EXPECT_EQ(Output().find("Error detected in NVL file. No folder is the root of the list.") != std::string::npos,
                      run == 1)
                << Output();
        }
        EXPECT_EQ(nv::ReadWholeFile(copy), damaged);
        EXPECT_FALSE(std::filesystem::exists(home.File("watch.damaged-2.~nv")));
        sizes.push_back(nv::ReadWholeFile(list).size());
        saved.push_back(nvtest::ReadNvlFileWithPython(list));
        const nvtest::TNvlFile& file = saved.back();
        ASSERT_EQ(file.Folders.size(), 2u);
        EXPECT_EQ(file.Folders[0].Fields.at("Name"), "Root");
        EXPECT_EQ(file.Folders[0].Fields.at("ParentId"), "-1");
        EXPECT_EQ(file.Folders[1].Fields.at("ParentId"), "0");
        ASSERT_EQ(file.Tests.size(), 2u);
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[0], good.size() + 2 * 13) << "one history entry per test";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GT(std::stoi(saved[0].Tests[i].Common.at("TestsCount")), 0);
        EXPECT_GT(std::stoi(saved[1].Tests[i].Common.at("TestsCount")), std::stoi(saved[0].Tests[i].Common.at("TestsCount")));
    }
    const std::string log = SystemLog();
    const std::string kept = "The damaged list file \"" + list + "\" was saved";
    EXPECT_EQ(log.find(kept), log.rfind(kept)) << log;
    EXPECT_NE(log.find(kept), std::string::npos) << log;
}

// schedule.lst files put in one program folder in turn, each started with and stopped (Python's struct
// builds them): two signed files whose signature is damaged, and 100 bytes without a signature (no whole
// record of the oldest format: an empty file of it), are left byte for byte as they were, no backup copy
// is made for them and the start names their error; three files of the oldest format, the last with 100
// bytes after its two records, are converted, each keeping its bytes in a backup copy of its own.
TEST_F(NorvanService, ScheduleFilesAreConvertedOnlyWhenTheyAreOfTheOldestFormat) {
    WriteSettings(false, 0);
    const auto files = nvtest::PythonFiles(R"(
def v7(name, sid):
    return frame("YqNvSched", 7, 1, sid) + ks(name) + struct.pack("<i", sid) + bytes(16) + struct.pack("<i", 1) + struct.pack("<BHH", 1, 540, 1079) + bytes(16)
def damaged(data, at, ch):
    data = bytearray(data)
    data[at] = ord(ch)
    return bytes(data)
emit(damaged(v7("Work hours", 4), 4, "X"), "first")
emit(damaged(v7("Nights", 9), 12, "x"), "second")
def rec(name, cells):
    g = bytearray(b"0" * 192)
    for hour in cells:
        g[hour * 8] = ord("1")
    return bytes([len(name)]) + name.encode().ljust(255, b"\0") + bytes(g)
emit(rec("Mornings", range(6, 9)), "oldest")
emit(rec("Evenings", range(18, 21)) + rec("Nights", range(0, 5)), "oldest2")
emit(rec("Dawn", range(5, 7)) + rec("Dusk", range(19, 21)) + bytes(range(100)), "oldest_tail")
emit(bytes(range(100, 200)), "short")
)");
    const std::string schedules = home.File("schedule.lst");
    const bool eventsSeen = EventsSeen();
    const std::string wrongSignature = "File is corrupt, or is not a schedule file\nRead: no record of the file's ";
    const struct {
        const char* file;
        const char* copy;  // the backup copy of a converted file; nullptr: none, the file stays as it is
        const char* names;  // the schedules of the converted file, as the monitor wrote it
        std::string refused;  // what the start says after "Error: Cannot load schedules\n" of a file left as it is
    } steps[] = {
        {"first", nullptr, nullptr, wrongSignature + std::to_string(files.at("first").size()) + " bytes."},
        {"second", nullptr, nullptr, wrongSignature + std::to_string(files.at("second").size()) + " bytes."},
        {"short", nullptr, nullptr, "File \"" + schedules + "\" is empty"},
        {"oldest", "schedule.~ls", "Mornings", ""},
        {"oldest2", "schedule-2.~ls", "Evenings,Nights", ""},
        {"oldest_tail", "schedule-3.~ls", "Dawn,Dusk", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file);
        const std::string bytes = files.at(step.file);
        nv::WriteFileAtomic(schedules, bytes);
        std::filesystem::remove(home.File("Logs/system.txt"));  // "Monitor started" of this run only
        Start();
        const pid_t started = pid;
        ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
        EXPECT_EQ(StopWithSigterm(), 0) << Output();
        const std::string events = EventsOf(started);
        const std::string refused = "Error: Cannot load schedules\n" + step.refused;
        if (!step.copy) {
            EXPECT_EQ(nv::ReadWholeFile(schedules), bytes);
            EXPECT_FALSE(nv::FileExists(home.File("schedule.~ls")));
            if (eventsSeen) {
                EXPECT_NE(events.find(refused), std::string::npos) << events;
            }
            continue;
        }
        EXPECT_EQ(nv::ReadWholeFile(home.File(step.copy)), bytes);
        EXPECT_EQ(events.find("Cannot load schedules"), std::string::npos) << events;
        nv::TSchedulesList converted;
        converted.LoadFromFile(schedules, false);
        std::string names;
        for (int i = 0; i < converted.Count(); ++i) names += (i ? "," : "") + converted.Item(i)->Name;
        EXPECT_EQ(names, step.names);
    }
    // The damaged files were never copied under a backup's name; the first converted file's copy stays.
    EXPECT_EQ(nv::ReadWholeFile(home.File("schedule.~ls")), files.at("oldest"));
    EXPECT_FALSE(nv::FileExists(home.File("schedule-4.~ls")));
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

// A restore from backup while the service runs ("cp -p old.nvl x && mv x watch.nvl"): the copy is older
// than the list the service loaded, yet it is someone else's file, and its bytes survive the stop.
TEST_F(NorvanService, ARestoredOlderCopyIsNotOverwritten) {
    WriteSettings(true, 1);
    const std::string backup = home.File("old.nvl");
    WriteOneTestList(backup, [](nv::TCustomTest& t) { t.Title = "restored"; });
    SetFileTime(backup, 1500000000);  // older than the list loaded (1600000000)
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    nvtest::RunTool("cd '" + home.Path() + "' && cp -p old.nvl x && mv x watch.nvl");
    ASSERT_EQ(FileSeconds(list), 1500000000);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_EQ(nv::ReadWholeFile(list), nv::ReadWholeFile(backup));
    EXPECT_EQ(FileSeconds(list), 1500000000);
}

// A save at stop that fails (the list's folder is gone) is reported, and the service ends with a status
// that says so.
TEST_F(NorvanService, AFailedSaveAtStopEndsWithANonZeroStatus) {
    std::filesystem::create_directory(home.File("lists"));
    const std::string moved = home.File("lists/watch.nvl");
    std::filesystem::rename(list, moved);
    list = moved;
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    std::filesystem::remove_all(home.File("lists"));
    EXPECT_EQ(StopWithSigterm(), 1) << Output();
    // The monitor's own log names the failed save too, wherever the service's events went.
    EXPECT_NE(SystemLog().find("\tCannot save TestList to file \"" + list + "\": Cannot create file"),
              std::string::npos)
        << SystemLog();
    if (::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0) {
        const std::string out = Output();
        EXPECT_NE(out.find("Cannot save TestList to file \"" + list + "\"\nCannot create file"), std::string::npos)
            << out;
        EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    }
}

// A script test whose reply is far longer than a list file holds: the run's results are still saved at
// stop, with the reply cut on a character boundary and marked, as an independent reader finds them.
TEST_F(NorvanService, AReplyLongerThanTheListHoldsIsSavedCutWithTheRunsCounts) {
    const std::string privateLog = home.File("Logs/long-reply.txt");
    // "ab" and 66,666 three-byte characters: 200,000 bytes, the bound falling inside a character.
    nvtest::WriteScriptTestList(list, "long reply", "function performtest() { return 'ok:ab' + '\u20ac'.repeat(66666); }",
                                privateLog);
    WriteSettings(true, 1);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    const auto resultLogged = [&] { return nv::FileExists(privateLog) && std::filesystem::file_size(privateLog) > 0; };
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end && !resultLogged();)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(nv::FileExists(privateLog)) << Output();
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_EQ(SystemLog().find("Cannot save TestList"), std::string::npos) << SystemLog();

    const std::vector<nvtest::TNvlTest> saved = nvtest::ReadNvlWithPython(list);
    ASSERT_EQ(saved.size(), 1u);
    std::string expected = "ab";
    for (int i = 0; i < 21843; ++i) expected += "\xE2\x82\xAC";  // whole characters up to the bound
    expected += "...";
    ASSERT_LE(expected.size(), 65535u);
    const std::map<std::string, std::string>& common = saved[0].Common;
    EXPECT_EQ(common.at("Reply").size(), expected.size());
    EXPECT_EQ(common.at("Reply"), expected);
    EXPECT_GE(std::stoi(common.at("TestsCount")), 1);
    EXPECT_EQ(common.at("TestsCount"), common.at("PassedCount"));
    EXPECT_EQ(common.at("History0Reply"), expected);
}

// kill -9 in the middle of saves: the writer's temporary file of the save that was cut short is all that
// is left, and the next start removes it.
TEST_F(NorvanService, KillsDuringSavesLeaveAtMostOneTemporaryFile) {
    {
        // Large enough that a save takes a moment to write.
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (int i = 0; i < 5000; ++i) {
            auto t = nv::CreateTestByMethod(0);
            t->Title = "host" + std::to_string(i);
            t->Comment = std::string(200, 'c');
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    WriteSettings(true, 1);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Environ", "StartStopMode", 1);  // loaded, not monitored: only the save matters
        ini.UpdateFile();
    }
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(home.Path()))
            n += e.path().filename().string().rfind(std::string("watch.nvl") + nv::kTemporaryMark, 0) == 0;
        return n;
    };
    auto started = [&] {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (nv::FileExists(home.File("out.txt")) && Output().find("Service started") != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(::inotify_add_watch(inotify, home.Path().c_str(), IN_CREATE), 0);
    int kills = 0;
    for (int attempt = 0; kills < 30 && attempt < 60; ++attempt) {
        Start();
        ASSERT_TRUE(started()) << Output();
        EXPECT_LE(temporaries(), 0) << "the start did not remove what the last kill left";
        // Stopped, and killed the moment its save creates the temporary file.
        char events[4096];
        while (::read(inotify, events, sizeof events) > 0) {
            // what the previous round left unread
        }
        ::kill(pid, SIGTERM);
        bool seen = false;
        for (auto end = std::chrono::steady_clock::now() + 30s; !seen && std::chrono::steady_clock::now() < end;) {
            pollfd p{inotify, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(inotify, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len && std::string(e->name).rfind(std::string("watch.nvl") + nv::kTemporaryMark, 0) == 0)
                    seen = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if (seen) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
        EXPECT_LE(temporaries(), 1);
    }
    ::close(inotify);
    EXPECT_EQ(kills, 30);
    // The next start removes the one left; the list is whole, old or new.
    Start();
    ASSERT_TRUE(started()) << Output();
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(list, folders, tests, false);
    EXPECT_EQ(tests.Count(), 5000);
}

// The network share library and the seventy-odd libraries under it are loaded by the first share
// request, not at start-up: a monitor without share tests does not carry them.
TEST_F(NorvanService, StartsAndMonitorsWithoutTheShareLibraryLoaded) {
    WriteSettings(false, 0);
    Start();
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    std::this_thread::sleep_for(1500ms);  // a tick or two of checks
    const std::string maps = nv::ReadSystemFile("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_NE(maps.find("libc.so"), std::string::npos);
    EXPECT_EQ(maps.find("libsmbclient"), std::string::npos);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
}

// systemd stops a service with SIGTERM whether the operator stopped it or the computer goes down; the
// system's state tells the two apart. On a private bus, python3-dbusmock's fakes of logind and of the
// service manager say it: logind preparing for a shutdown, or the manager's state "stopping", make the
// stop the service's shutdown ("Service shutdown"); a running system, or no bus at all, a plain stop
// ("Service stopped"). A bus that takes the connection and then says nothing (a fake: silent from the
// start, or silent after the authentication, at its greeting) costs the stop about a second and no more:
// it is a plain stop, done well within the unit's stop time-out. Either way the list is saved by the same
// rules.
TEST_F(NorvanService, AStopAtSystemShutdownIsToldApartFromAStop) {
    if (::access("/run/systemd/journal/socket", F_OK) == 0 || ::access("/dev/log", F_OK) == 0)
        GTEST_SKIP() << "the service's events go to this computer's log, not to standard error";
    enum class TBus { Mock, None, Silent, NoHello };
    struct TCase {
        const char* name;
        TBus bus;
        bool logindPreparing;
        const char* managerState;  // nullptr: the fake manager has no such property
        const char* event;
        const char* fakeReached;  // the last step the mute fake bus saw; nullptr for the other buses
    } const cases[] = {
        {"logind prepares for a shutdown", TBus::Mock, true, "running", "Service shutdown", nullptr},
        {"the service manager is stopping", TBus::Mock, false, "stopping", "Service shutdown", nullptr},
        {"both, the manager without a state", TBus::Mock, true, nullptr, "Service shutdown", nullptr},
        {"a running system", TBus::Mock, false, "running", "Service stopped", nullptr},
        {"a running system, the manager without a state", TBus::Mock, false, nullptr, "Service stopped", nullptr},
        {"no system bus", TBus::None, false, nullptr, "Service stopped", nullptr},
        {"a bus that accepts and never answers", TBus::Silent, false, nullptr, "Service stopped", "accepted"},
        {"a bus that authenticates and never answers Hello", TBus::NoHello, false, nullptr, "Service stopped",
         "message bytes"},
    };
    const bool mockable = nvtest::DbusMockBus::Available();
    WriteSettings(true, 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bus == TBus::Mock && !mockable) {
            std::cout << c.name << ": skipped, dbus-daemon or python3-dbusmock is not installed\n";
            continue;
        }
        // The bus's own folder; NORVANE_HOME stays the program folder's.
        nvtest::TempHome busHome;
        ::setenv("NORVANE_HOME", home.Path().c_str(), 1);
        std::optional<nvtest::DbusMockBus> bus;
        std::optional<nvtest::ChildServer> fakeBus;
        if (c.bus == TBus::Mock) {
            bus.emplace(busHome);
            ASSERT_EQ(bus->StartLogind(), "");
            ASSERT_EQ(bus->StartSystemd(), "");
            ASSERT_EQ(bus->Call("org.freedesktop.login1", "/org/freedesktop/login1",
                                std::string("dbus.Interface(bus.get_object('org.freedesktop.login1', "
                                            "'/org/freedesktop/login1'), 'org.freedesktop.DBus.Properties').Set("
                                            "'org.freedesktop.login1.Manager', 'PreparingForShutdown', ") +
                                    (c.logindPreparing ? "True" : "False") + ")"),
                      "");
            if (c.managerState) {
                ASSERT_EQ(bus->Call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                    std::string("mock().AddProperty('org.freedesktop.systemd1.Manager', "
                                                "'SystemState', '") +
                                        c.managerState + "')"),
                          "");
            }
        } else if (c.bus == TBus::None) {
            // A bus named but not there: asked, no answer, a plain stop.
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + busHome.File("none")).c_str(), 1);
        } else {
            const std::string fake = std::string(NV_SOURCE_DIR) + "/tests/support/fake_mute_bus.py";
            fakeBus.emplace(std::vector<std::string>{"/usr/bin/python3", fake, busHome.File("bus"),
                                                     c.bus == TBus::Silent ? "silent" : "no-hello"},
                            busHome.File("fake-bus.log"));
            for (int i = 0; i < 100 && !std::filesystem::exists(busHome.File("bus")); ++i)
                std::this_thread::sleep_for(50ms);
            ASSERT_TRUE(std::filesystem::exists(busHome.File("bus")));
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + busHome.File("bus")).c_str(), 1);
        }
        SetFileTime(list, 1600000000);
        std::filesystem::remove(home.File("Logs/system.txt"));
        Start();
        ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
        // Well within the installed unit's stop time-out, whatever the bus does.
        const auto asked = std::chrono::steady_clock::now();
        const int status = StopWithSigterm(5s);
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        std::cout << c.name << ": SIGTERM to exit " << took << " s\n";
        if (c.bus != TBus::Mock) ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        EXPECT_EQ(status, 0) << Output();
        if (status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
            continue;
        }
        const std::string out = Output();
        EXPECT_NE(out.find("Service started"), std::string::npos) << out;
        EXPECT_NE(out.find(c.event), std::string::npos) << out;
        const char* other = std::string(c.event) == "Service stopped" ? "Service shutdown" : "Service stopped";
        EXPECT_EQ(out.find(other), std::string::npos) << out;
        // The stop request runs as at a stop: monitoring ends and the statistics are saved.
        EXPECT_NE(SystemLog().find("\tSys\tMonitor stopped"), std::string::npos);
        EXPECT_GT(FileSeconds(list), 1600000000);
        if (c.fakeReached) {
            // The question did reach the step where the fake bus fell silent.
            const std::string seen = nv::ReadWholeFile(busHome.File("fake-bus.log"));
            EXPECT_NE(seen.find(c.fakeReached), std::string::npos) << seen;
        }
    }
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

// Every list file of the program folder damaged at once (tests/support/damaged_list_folder.h: bytes after
// the records, the schedules' count -1): every record announced is there, so the service starts with
// what it read, and each file is named in its event log by its path as read in part, with what was read
// of it, never under its list's error text. None of these texts reaches the system log. Without a
// journal or a syslog the event log is the service's output.
TEST_F(NorvanService, EveryListFileReadInPartIsNamedWithWhatWasReadInTheEventLog) {
    WriteSettings(false, 1);
    const auto files = nvtest::WriteEveryListDamaged(home.File(""));
    Start();
    const pid_t started = pid;
    ASSERT_TRUE(WaitForLog("\tSys\tMonitor started")) << Output();
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    const std::string log = SystemLog();
    const bool eventsSeen = EventsSeen();
    const std::string events = EventsOf(started);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = "The list file \"" + home.File(f.name) + "\" was read in part";
        EXPECT_EQ(log.find(f.error), std::string::npos) << log;
        EXPECT_EQ(log.find(path), std::string::npos) << log;
        EXPECT_EQ(log.find(f.whatWasRead), std::string::npos) << log;
        if (!eventsSeen) continue;
        const size_t named = events.find("Warning: " + path);
        ASSERT_NE(named, std::string::npos) << events;
        EXPECT_NE(events.find(f.whatWasRead, named), std::string::npos) << events;
        EXPECT_EQ(events.find(f.error), std::string::npos) << events;
    }
}

namespace {

// A ping of this computer every 10 seconds under the schedule of the id given, every result in the
// common log (Logs/nvmonitor.txt).
void WriteScheduledPingList(const std::string& list, int32_t scheduleId) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto t = std::make_unique<nv::TPingTest>();
    t->Title = "scheduled-ping";
    t->Rec.Host = "127.0.0.1";
    t->Interval = 10.0 / 86400.0;
    t->ScheduleId = scheduleId;
    t->AlertProfileId = -1;
    t->AgentId = -1;
    t->UseCommonLog = true;
    t->CommLogMode = 2;  // every result, not only changes
    tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(list, folders, tests);
}

}  // namespace

// holidays.lst with bytes after its three records (yesterday, today and tomorrow; Python's struct) and a
// schedule active on holidays only: every holiday announced is there, so the start names the file as read
// in part with what was read (a warning, not "Error: Cannot load list of holidays") and the holidays are
// used: the scheduled ping runs. With three other days in the same damaged file, the ping is out of
// schedule. The file stays byte for byte: nothing saves it.
TEST_F(NorvanService, HolidaysWithBytesAfterThemAreNamedAsReadInPartAndUsed) {
    WriteSettings(false, 0);
    WriteScheduledPingList(list, 1);
    const auto today = static_cast<int32_t>(nv::DateOf(nv::Now()));
    const auto files = nvtest::PythonFiles(R"(
today = )" + std::to_string(today) + R"(
tail = b"\x07\x00\x00\x00tail"
emit(frame("YqNvDList", 5, 3) + struct.pack("<iii", today - 1, today, today + 1) + tail, "around_today")
emit(frame("YqNvDList", 5, 3) + struct.pack("<iii", today - 30, today + 30, today + 60) + tail, "other_days")
emit(frame("YqNvSched", 7, 1, 1) + ks("Holidays only") + struct.pack("<i", 1) + bytes(16) + struct.pack("<i", 1) +
     struct.pack("<BHH", 8, 0, 1439) + bytes(16), "schedules")
)");
    nv::WriteFileAtomic(home.File("schedule.lst"), files.at("schedules"));
    const std::string holidays = home.File("holidays.lst");
    const std::string common = home.File("Logs/nvmonitor.txt");
    const bool eventsSeen = EventsSeen();
    for (const bool holiday : {true, false}) {
        SCOPED_TRACE(holiday ? "today a holiday" : "other days");
        const std::string bytes = files.at(holiday ? "around_today" : "other_days");
        ASSERT_EQ(bytes.size(), 39u);  // the signature (13 bytes), the version (2), the count (4), 3 days (12), the tail (8)
        nv::WriteFileAtomic(holidays, bytes);
        std::filesystem::remove(common);
        Start();
        const pid_t started = pid;
        WaitForLineHolding(common, "\tscheduled-ping");
        EXPECT_EQ(StopWithSigterm(), 0) << Output();
        const std::vector<std::string> lines = LinesHolding(common, "\tscheduled-ping");
        ASSERT_FALSE(lines.empty()) << (nv::FileExists(common) ? nv::ReadWholeFile(common) : "<no common log>");
        for (const std::string& line : lines) {
            if (holiday) {
                EXPECT_EQ(line.find("Out of schedule"), std::string::npos) << line;
            } else {
                EXPECT_NE(line.find("Out of schedule"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(nv::ReadWholeFile(holidays), bytes);
        EXPECT_FALSE(nv::FileExists(home.File("holidays.damaged.~nv")));
        const std::string events = EventsOf(started);
        if (!eventsSeen) continue;
        EXPECT_NE(events.find("Warning: The list file \"" + holidays + "\" was read in part\nRead: 3 of 3 records, the first " +
                              std::to_string(bytes.size() - 8) + " of " + std::to_string(bytes.size()) +
                              " bytes. Not read: the rest of the file; the next save keeps its bytes beside it."),
                  std::string::npos)
            << events;
        EXPECT_EQ(events.find("Error: Cannot load list of holidays"), std::string::npos) << events;
    }
}

// schedule.lst of version 5 (Python's struct) whose conversion copy cannot be made: a folder stands
// under the copy's name (the service runs as root, which file modes would not stop). The start says the
// copy could not be made (a warning, not "Error: Cannot load schedules"), the schedule is used
// unconverted (its empty grid keeps the scheduled ping out of schedule) and the file stays byte for byte.
TEST_F(NorvanService, AVersionFiveScheduleWhoseCopyCannotBeMadeIsUsedUnconverted) {
    WriteSettings(false, 0);
    WriteScheduledPingList(list, 1);  // the converted schedule's new id
    const std::string v5 = nvtest::PythonBytes(R"(
emit(frame("YqNvSched", 5, 1) + ks("Never") + struct.pack("<i", 40) + b"0" * 192)
)");
    const std::string schedules = home.File("schedule.lst");
    nv::WriteFileAtomic(schedules, v5);
    std::filesystem::create_directory(home.File("schedule.~ls"));
    const std::string common = home.File("Logs/nvmonitor.txt");
    Start();
    const pid_t started = pid;
    const auto read = [&] { return nv::FileExists(common) ? nv::ReadWholeFile(common) : std::string(); };
    WaitForLineHolding(common, "\tscheduled-ping");
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    EXPECT_EQ(nv::ReadWholeFile(schedules), v5);
    EXPECT_TRUE(std::filesystem::is_directory(home.File("schedule.~ls")));
    EXPECT_FALSE(nv::FileExists(home.File("schedule-2.~ls")));
    const std::string log = read();
    const size_t ping = log.find("\tscheduled-ping");
    ASSERT_NE(ping, std::string::npos) << log;
    EXPECT_NE(log.find("Out of schedule", ping), std::string::npos) << log;
    const std::string events = EventsOf(started);
    if (EventsSeen()) {
        const size_t said = events.find("Warning: The file \"" + schedules +
                                        "\" was not converted: no backup copy of it could be kept (");
        ASSERT_NE(said, std::string::npos) << events;
        EXPECT_NE(events.find(")\nThe list is used as the file holds it; the next save keeps its bytes beside it.", said),
                  std::string::npos)
            << events;
        EXPECT_EQ(events.find("Cannot load schedules"), std::string::npos) << events;
    }
}

// schedule.lst of three schedules whose second's interval count is -1 (Python's struct): the start names
// the file as read in part (a warning, not "Error: Cannot load schedules") and the schedules after the
// damaged one are used: a ping tied to the third, whose only interval is a whole day three days off, is
// out of schedule. Nothing saves the schedules, so the file stays byte for byte and no copy is made.
TEST_F(NorvanService, AScheduleWithANegativeIntervalCountIsReadOnPastAndTheStartNamesTheFile) {
    WriteSettings(false, 0);
    WriteScheduledPingList(list, 12);
    const int farDay = (nv::DayOfWeek(nv::DateOf(nv::Now())) + 5 + 3) % 7 + 1;  // Monday = 1, three days on
    const std::string bytes = nvtest::PythonBytes(R"(
def sched(name, sid, ivs, count=None):
    return ks(name) + struct.pack("<i", sid) + bytes(16) + struct.pack("<i", len(ivs) if count is None else count) + \
        b"".join(struct.pack("<BHH", d, s, e) + bytes(16) for (d, s, e) in ivs)
emit(frame("YqNvSched", 7, 3, 12) + sched("Always", 5, [(d, 0, 1439) for d in range(1, 9)]) +
     sched("Broken", 7, [], count=-1) + sched("Far day", 12, [()" + std::to_string(farDay) + R"(, 0, 1439)]))
)");
    const std::string schedules = home.File("schedule.lst");
    nv::WriteFileAtomic(schedules, bytes);
    const std::string common = home.File("Logs/nvmonitor.txt");
    Start();
    const pid_t started = pid;
    WaitForLineHolding(common, "\tscheduled-ping");
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    const std::vector<std::string> lines = LinesHolding(common, "\tscheduled-ping");
    ASSERT_FALSE(lines.empty()) << (nv::FileExists(common) ? nv::ReadWholeFile(common) : "<no common log>");
    for (const std::string& line : lines) EXPECT_NE(line.find("Out of schedule"), std::string::npos) << line;
    EXPECT_EQ(nv::ReadWholeFile(schedules), bytes);
    EXPECT_FALSE(nv::FileExists(home.File("schedule.damaged.~nv")));
    const std::string events = EventsOf(started);
    if (EventsSeen()) {
        EXPECT_NE(events.find("Warning: The list file \"" + schedules + "\" was read in part\nRead: all " +
                              std::to_string(bytes.size()) +
                              " bytes of the file, which hold the 3 records it announces. The next save keeps its "
                              "bytes beside it."),
                  std::string::npos)
            << events;
        EXPECT_EQ(events.find("Cannot load schedules"), std::string::npos) << events;
    }
}

// A program folder without its list files, the system messages in the common log (as by default) and a
// test whose stored status ("Bad") does not run while the service does (tested a moment ago, once a
// day). The start-up's "Cannot open file" texts go to the service's event log and none to the common
// log; the start of monitoring creates the common log, which begins with that record followed by the
// test's state.
TEST_F(NorvanService, ACommonLogWithTheSystemMessagesStartsWithItsCreatingRecordAndTheTestsStates) {
    WriteOneTestList(list, [](nv::TCustomTest& t) {
        t.Title = "stored-bad";
        t.Interval = 1.0;
        t.UseCommonLog = true;
        t.Status = 8;
        t.LastStatus = 8;
        t.LastTestTime = nv::Now();
    });
    const std::string common = home.File("Logs/common.txt");
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Environ", "FileLoadMode", 1);
        ini.WriteString("Environ", "LoadFileName", list);
        ini.WriteInteger("Environ", "StartStopMode", 0);
        ini.WriteString("Norvan", "LogFileName", common);
        ini.WriteInteger("Norvan", "LogFormat", 1);
        ini.WriteBool("Logging", "SysLogSameFile", true);
        ini.UpdateFile();
    }
    for (const char* file : {"holidays.lst", "schedule.lst", "users.lst", "agents.lst"})
        ASSERT_FALSE(nv::FileExists(home.File(file))) << file;
    Start();
    const pid_t started = pid;
    const auto read = [&] { return nv::FileExists(common) ? nv::ReadWholeFile(common) : std::string(); };
    for (auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end && read().find("stored-bad") == std::string::npos;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();
    const std::vector<std::string> lines = nv::TextLines(read());
    ASSERT_GE(lines.size(), 2u) << read() << Output();
    EXPECT_NE(lines[0].find("\tSys\tMonitor started"), std::string::npos) << read();
    EXPECT_NE(lines[1].find("\tstored-bad"), std::string::npos) << read();
    EXPECT_NE(lines[1].find("\tBad\t"), std::string::npos) << read();
    EXPECT_EQ(read().find("Cannot open file"), std::string::npos) << read();
    EXPECT_EQ(read().find("Cannot load"), std::string::npos) << read();
    // The texts went to the event log: the journal, else syslog (not read here), else the output.
    const std::string events = EventsOf(started);
    if (EventsSeen()) {
        const size_t said = events.find("Error: Cannot load list of holidays\n");
        ASSERT_NE(said, std::string::npos) << events;
        EXPECT_NE(events.find("Cannot open file", said), std::string::npos) << events;
    }
}

// The test list and every list file of the program folder as a FIFO that no writer opens, then as a link
// to /dev/zero: the service starts, names each under its start-up text with the reason "is not a regular
// file" in its event log (the journal, else syslog, not read here, else its output; never the system
// log, as every start-up text about the lists), runs
// with empty lists, and ends at SIGTERM; nothing read them, and nothing was written in their place. The
// custom menus fail silently, as any unreadable custmenu.lst does. Should a load ever wait on a FIFO, a
// writer opens each after a while: the start then goes on past it, and what is said shows it.
TEST_F(NorvanService, ListFilesThatAreNoRegularFilesAreNamedAndNeverRead) {
    const std::pair<const char*, const char*> lists[] = {
        {"holidays.lst", "Error: Cannot load list of holidays"},
        {"schedule.lst", "Error: Cannot load schedules"},
        {"Palettes.lst", "Error: Cannot load color palettes"},
        {"MailList.lst", "Error: Cannot load mail templates"},
        {"RepPList.lst", "Error: Cannot load report profiles"},
        {"prbypass.lst", "Error: Cannot load file \"prbypass.lst\""},
        {"proxies.lst", "Error: Cannot load proxies list"},
        {"actions.lst", "Error: Cannot load action profiles"},
        {"users.lst", "Error: Cannot load user list"},
        {"udvmacro.lst", "Error: Cannot load user defined variables"},
        {"agents.lst", "Error: Cannot load OXA list"},
        {"custmenu.lst", nullptr},
    };
    const bool eventsSeen = EventsSeen();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFOs" : "links to /dev/zero");
        std::filesystem::remove_all(home.File("Logs"));
        std::filesystem::create_directories(home.File("Logs"));
        std::vector<std::string> paths{list};
        for (const auto& [name, text] : lists) paths.push_back(home.File(name));
        for (const std::string& path : paths) std::filesystem::remove(path);
        std::optional<nvtest::UnopenedFifos> fifos;
        if (fifo) {
            fifos.emplace(paths);
            ASSERT_TRUE(fifos->Ok());
        } else {
            for (const std::string& path : paths) std::filesystem::create_symlink("/dev/zero", path);
        }
        WriteSettings(true, 0);
        const auto started = std::chrono::steady_clock::now();
        Start();
        const pid_t service = pid;
        const bool running = WaitForLog("\tSys\tMonitor started");
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << (fifo ? "FIFOs" : "links to /dev/zero") << ": monitoring started after " << seconds << " s\n";
        const int status = running ? StopWithSigterm() : -1;
        ASSERT_TRUE(running) << Output() << SystemLog();
        EXPECT_EQ(status, 0) << Output();
        const std::string log = SystemLog();
        const std::string events = EventsOf(service);
        for (const auto& [name, text] : lists) {
            SCOPED_TRACE(name);
            const std::string why = nv::NotRegularFileText(home.File(name));
            // The start-up's texts about the lists stay out of the system log.
            EXPECT_EQ(log.find(why), std::string::npos) << log;
            if (!text) {
                EXPECT_EQ(events.find(why), std::string::npos) << events;
                continue;
            }
            // Its start-up text, then the reason on the entry's next line.
            if (eventsSeen) {
                EXPECT_NE(events.find(std::string(text) + "\n" + why), std::string::npos) << events;
            }
        }
        if (eventsSeen) {
            EXPECT_NE(events.find("Cannot load TestList from file \"" + list + "\"\n" + nv::NotRegularFileText(list)),
                      std::string::npos)
                << events;
            EXPECT_NE(events.find("Service started"), std::string::npos) << events;
        }
        // Nothing took their place at the stop: the layout names the list that could not be loaded.
        for (const std::string& path : paths) {
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
            EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << path;
        }
        for (const auto& e : std::filesystem::directory_iterator(home.Path()))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
        EXPECT_EQ(nv::TIniFile(home.File("norvan.ini")).ReadString("Norvane", "FileList", ""), list);
    }
}

// A disk that fills up under the common log of the running program (a small tmpfs; the system log on
// another disk): records the disk cannot take are said lost in the system log, and the log holds whole
// records only, also after room came back and the records went on (judged by Python on the file's
// bytes: the text log's lines, the HTML log's rows, the DBF table's length against its count).
struct DiskKind {
    const char* name;
    int format;
    const char* file;
};

class NorvanServiceFullDisk : public NorvanService, public ::testing::WithParamInterface<DiskKind> {};

TEST_P(NorvanServiceFullDisk, TheCommonLogKeepsWholeRecords) {
    nvtest::SmallDisk disk(home.File("disk"), 64 * 1024);
    if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::ofstream(disk.File("room")) << std::string(16 * 1024, 'x');  // freed once the disk is full
    const std::string common = disk.File(GetParam().file);
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        const int port = nvtest::ClosedTcpPort();
        for (int i = 0; i < 100; ++i) {
            auto t = std::make_unique<nv::TTCPTest>();
            char title[8];
            std::snprintf(title, sizeof title, "t%03d", i);
            t->Title = title;
            t->Interval = 1.0 / 86400;
            t->UseCommonLog = true;
            t->CommLogMode = 2;  // a record for every result
            t->Rec.Host = "127.0.0.1";
            t->Rec.Port = static_cast<uint16_t>(port);
            t->Rec.Timeout = 3;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    WriteSettings(false, 0);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteString("Norvan", "LogFileName", common);
        ini.WriteInteger("Norvan", "LogFormat", GetParam().format);
        ini.WriteInteger("Norvan", "MaxThreads", 100);
        ini.UpdateFile();
    }
    const std::string full = std::strerror(ENOSPC);
    Start();
    ASSERT_TRUE(WaitForLog(full)) << SystemLog() << Output();
    std::this_thread::sleep_for(1500ms);  // more results on the full disk
    const int64_t sizeWhenFull = nv::LogFileSize(common);
    std::filesystem::remove(disk.File("room"));
    for (auto end = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < end && nv::LogFileSize(common) <= sizeWhenFull;)
        std::this_thread::sleep_for(50ms);
    EXPECT_GT(nv::LogFileSize(common), sizeWhenFull);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(StopWithSigterm(), 0) << Output();

    const std::string verdict = nvtest::RunPython(R"PY(
import re, struct, sys
kind, b = sys.argv[1], open(sys.argv[2], 'rb').read()
bad = []
if kind == 'Text':
    assert b.endswith(b'\r\n'), b[-80:]
    lines = b[:-2].split(b'\r\n')
    rec = re.compile(rb'\[[^\]\t]+\]\t   \tt\d{3} {16}\t[^\t]+\t[^\t]*\t[^\t]+')
    bad = [l for l in lines if not rec.fullmatch(l)]
    n = len(lines)
elif kind == 'Html':
    body = b[b.index(b'  </tr>\r\n') + 9:]
    row = rb'  <tr>\r\n(?:    <td [^\r\n]*<!--YQIM-->[^\r\n]*\r\n){5}  </tr>\r\n'
    n = len(re.findall(row, body))
    if not re.fullmatch(rb'(?:' + row + rb')*</table>\r\n', body):
        bad = [body[-200:]]
else:
    n, hl, rl = struct.unpack('<IHH', b[4:12])
    if len(b) != hl + n * rl + 1 or b[-1] != 26:
        bad = [(len(b), hl, n, rl)]
    for i in range(n):
        r = b[hl + i * rl: hl + (i + 1) * rl]
        if r[0] != 0x20 or not re.fullmatch(rb't\d{3} *', r[16:76]):
            bad.append(r[:80])
print('records', n, 'malformed', len(bad), 'bytes', len(b))
for x in bad[:3]:
    print(repr(x))
)PY",
                                                  {GetParam().name, common});
    const std::string log = SystemLog();
    int said = 0;
    for (size_t at = log.find(full); at != std::string::npos; at = log.find(full, at + 1)) ++said;
    std::cout << GetParam().name << ": " << verdict << "  lost and said in the system log " << said << " times\n";
    EXPECT_NE(verdict.find(" malformed 0 "), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("records 0 "), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NorvanServiceFullDisk,
                         ::testing::Values(DiskKind{"Text", 1, "common.txt"}, DiskKind{"Html", 0, "common.htm"},
                                           DiskKind{"Dbf", 2, "common.dbf"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
