// The disk and file tests in the running program: "norvan /service" on a temporary program folder loads a
// list with a drive test, a file-exists test and a file-count test, runs them and keeps their results in
// the list it writes back when stopped; tests whose own file is a FIFO or a link to /dev/zero give their
// results at once and leave the service's stop and memory alone, as do walks over the whole tree.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/memory_figures.h"
#include "tests/support/unopened_fifos.h"

#ifdef NV_NORVAN_PROGRAM

TEST(DiskChecksService, ResultsOfARealRun) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    std::filesystem::create_directories(home.File("watched/sub"));
    for (const char* f : {"watched/a.xml", "watched/b.xml", "watched/sub/c.xml"}) std::ofstream(home.File(f)) << "x";
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string list = home.File("disk.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto drive = std::make_unique<nv::TDiskSpaceTest>();
        drive->Title = "shm";
        drive->Rec.Drive = "S";
        drive->Rec.MinFreeSpace = 2147483647;  // more than any tmpfs here has free
        auto exists = std::make_unique<nv::TFileExistsTest>();
        exists->Title = "flag file";
        exists->Rec.File = home.File("missing.flag");
        exists->Rec.OkIfExists = true;
        auto count = std::make_unique<nv::TCountFilesTest>();
        count->Title = "queue";
        count->Rec.Folder = home.File("watched");
        count->Rec.Mask = "*.xml";
        count->Rec.SubFolders = true;
        count->Rec.FilesLimit = 10;
        for (auto* t : std::initializer_list<nv::TCustomTest*>{drive.get(), exists.get(), count.get()}) {
            t->Interval = 1.0;  // one day: each runs once
            t->AgentId = -1;
        }
        tests.AddTest(std::move(drive), false);
        tests.AddTest(std::move(exists), false);
        tests.AddTest(std::move(count), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteBool("Misc", "StoreStatistics", true);
        ini.WriteInteger("Service", "SaveMode", 1);
        ini.WriteString("Drives", "S", "/dev/shm");
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");

    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::LoadTestListFile(list, folders, tests, false);
    ASSERT_EQ(tests.Count(), 3);
    EXPECT_EQ(tests.GetTest(0)->Status, 8);  // too little free space
    EXPECT_TRUE(tests.GetTest(0)->Reply.find(" Mb") != std::string::npos ||
                tests.GetTest(0)->Reply.find(" Gb") != std::string::npos)
        << tests.GetTest(0)->Reply;
    EXPECT_EQ(tests.GetTest(1)->Status, 8);  // the file is missing
    EXPECT_EQ(tests.GetTest(2)->Status, 7);
    EXPECT_EQ(tests.GetTest(2)->Reply, "3");
}

namespace {

// The peak resident size of a process in KB (VmHWM); -1 when it is gone.
long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Saves tests as the list "norvan /service" loads at its start, with the settings that load it; each test
// runs every second on this computer, every result in the common log.
void WriteEverySecondServiceList(nvtest::TempHome& home, std::vector<std::unique_ptr<nv::TCustomTest>> tests) {
    const std::string list = home.File("every-second.nvl");
    nv::TFoldersList folders;
    nv::TTestList saved;
    nv::NewTestList(folders, saved);
    for (auto& t : tests) {
        t->Interval = 1.0 / 86400;
        t->AgentId = -1;
        t->UseCommonLog = true;
        t->CommLogMode = 2;  // every result
        saved.AddTest(std::move(t), false);
    }
    nv::SaveTestListFile(list, folders, saved);
    nv::TIniFile ini(home.File("norvan.ini"));
    nvtest::WriteListLoadingServiceSettings(ini, list);
    ini.UpdateFile();
}

// Stops the service, expecting it to end well; the seconds the stop took.
double TimedStop(nvtest::NorvanProcess& norvan) {
    const auto stopAt = std::chrono::steady_clock::now();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
}

// The first common-log record of a test: "<status>\t<reply>".
std::string FirstResult(const std::string& log, const std::string& title) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("\t" + title + " ");
        if (at == std::string::npos) continue;
        const size_t status = line.find('\t', at + 1) + 1;
        const size_t method = line.rfind('\t');
        return line.substr(status, method - status);
    }
    return {};
}

}  // namespace

// A script test (time-out 3 s) whose script file is a link to /dev/zero, and the checksum, compare (with
// contents) and text-log tests on a FIFO that no writer opens: each gives its result within its time-out
// (the others have none: at once), the reply naming the file where it has room for a reason; the
// program stays small and SIGTERM ends it at once, though the tests run every second.
TEST(DiskChecksService, TestsOfFilesThatAreNoRegularFilesEndAtOnceAndLetTheServiceStop) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string fifo = home.File("watched.fifo"), zero = home.File("script.js");
    const auto fifos = nvtest::NoRegularFileAt(fifo, true);
    ASSERT_TRUE(fifos->Ok());
    nvtest::NoRegularFileAt(zero, false);
    std::ofstream(home.File("plain.txt")) << "";
    auto script = std::make_unique<nv::TScriptTest>();
    script->Title = "zero-script";
    script->Rec.Language = "JScript";
    script->Rec.ExternalFile = true;
    script->Rec.ScriptFile = zero;
    script->Rec.Timeout = 3000;
    auto crc = std::make_unique<nv::TFileCRCTest>();
    crc->Title = "fifo-crc";
    crc->Rec.File = fifo;
    auto compare = std::make_unique<nv::TFileCompareTest>();
    compare->Title = "fifo-compare";
    compare->Rec.AlertMode = 1;
    compare->Rec.File1 = fifo;
    compare->Rec.File2 = home.File("plain.txt");
    compare->Rec.CheckContent = true;
    auto textLog = std::make_unique<nv::TTextLogTest>();
    textLog->Title = "fifo-textlog";
    textLog->Rec.File = fifo;
    textLog->Rec.LookFor = "error";
    std::vector<std::unique_ptr<nv::TCustomTest>> tests;
    tests.push_back(std::move(script));
    tests.push_back(std::move(crc));
    tests.push_back(std::move(compare));
    tests.push_back(std::move(textLog));
    WriteEverySecondServiceList(home, std::move(tests));
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    const auto started = std::chrono::steady_clock::now();
    const std::string commonLog = home.File("Logs/nvmonitor.txt");
    const struct {
        const char* title;
        double within;  // seconds after the monitor started
        std::string result;
    } rows[] = {
        {"zero-script", 3.0 + 1.0, "Unknown\t"},
        {"fifo-crc", 3.0, "Unknown\t"},
        {"fifo-compare", 3.0, "Bad\tError: " + nv::NotRegularFileText(fifo)},
        {"fifo-textlog", 3.0, "Unknown\t" + nv::NotRegularFileText(fifo)},
    };
    std::map<std::string, double> firstAt;
    std::string log;
    for (auto end = started + std::chrono::seconds(20);
         firstAt.size() < std::size(rows) && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        log = nv::FileExists(commonLog) ? nv::ReadWholeFile(commonLog) : "";
        for (const auto& row : rows)
            if (!firstAt.count(row.title) && !FirstResult(log, row.title).empty())
                firstAt[row.title] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        ASSERT_TRUE(firstAt.count(row.title)) << log << norvan.Output();
        EXPECT_LT(firstAt[row.title], row.within);
        EXPECT_EQ(FirstResult(log, row.title), row.result);
    }
    // The tests run again every second meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long peakKb = PeakResidentKb(norvan.Pid());
    std::cout << "[ measured ] peak resident " << peakKb / 1024 << " MB; first results after";
    for (const auto& [title, at] : firstAt) std::cout << " " << title << " " << at << " s";
    if (nvtest::kMemoryFiguresHold) {
        EXPECT_LT(peakKb, 200 * 1024);
    }
    const double stopSeconds = TimedStop(norvan);
    std::cout << "; stop " << stopSeconds << " s" << std::endl;
    EXPECT_LT(stopSeconds, 2.0);
    ::unsetenv("NORVANE_REGISTRY");
}

// Folder-size and file-count tests walking the whole tree from "/" with its subfolders: a stop in the
// middle of the walks ends each at the folder entry in hand, so SIGTERM ends the service at once instead
// of after the walks or the workers' deadline.
TEST(DiskChecksService, WalksOverTheWholeTreeLetTheServiceStopAtOnce) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    // Three of each, so that on a fast machine the walks still take seconds.
    std::vector<std::unique_ptr<nv::TCustomTest>> tests;
    for (int n = 0; n < 3; ++n) {
        auto size = std::make_unique<nv::TFolderSizeTest>();
        size->Title = "whole-size-" + std::to_string(n);
        size->Rec.File = "/";
        size->Rec.SubFolders = true;
        size->Rec.MaxSize = 1;
        auto count = std::make_unique<nv::TCountFilesTest>();
        count->Title = "whole-count-" + std::to_string(n);
        count->Rec.Folder = "/";
        count->Rec.Mask = "*.*";
        count->Rec.SubFolders = true;
        count->Rec.FilesLimit = 1;
        tests.push_back(std::move(size));
        tests.push_back(std::move(count));
    }
    WriteEverySecondServiceList(home, std::move(tests));
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    // The walks begin at the first tick, about a second after the start, and last seconds: stop amid them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const std::string commonLog = home.File("Logs/nvmonitor.txt");
    const std::string log = nv::FileExists(commonLog) ? nv::ReadWholeFile(commonLog) : "";
    const double stopSeconds = TimedStop(norvan);
    std::cout << "[ measured ] stop " << stopSeconds << " s; walks done before the stop: size "
              << (FirstResult(log, "whole-size-0").empty() ? "no" : "yes") << ", count "
              << (FirstResult(log, "whole-count-0").empty() ? "no" : "yes") << std::endl;
    EXPECT_LT(stopSeconds, 1.0);
    ::unsetenv("NORVANE_REGISTRY");
}

#endif
