// The log-watch tests in a real "norvan /service" process: a text-log test on a growing text file and an
// event-log test on a journal file written by systemd-journal-remote report the lines and entries that
// arrive while the service runs, seen in the program's common log.
#include <gtest/gtest.h>

#include <chrono>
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
#include "tests/support/journal_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// Each test works in its own temporary program folder and compares what a separate service process
// writes there. The test list and settings go to disk first, then the process starts, and both
// watched logs grow only after each watch has reported once. That order matters because a watch's
// first run only marks where its log ends, so text added earlier would count as old. The common
// log is reread from disk at each poll, as nothing is shared with the process in memory.
class LogWatchService : public ::testing::Test {
protected:
    // The spawned program inherits this process's environment, so the variable must be set before
    // Start.
    void SetUp() override {
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("NORVANE_REGISTRY"); }

    // Gives an empty string until the log exists, so polling can begin before the service has
    // written anything.
    std::string CommonLog() const {
        const std::string path = home.File("Logs/nvmonitor.txt");
        return nv::FileExists(path) ? nv::ReadWholeFile(path) : "";
    }
    // Searches the whole log every 50 ms for up to 30 s, so a match from an earlier record counts
    // too.
    bool WaitForCommonLog(const std::string& text) {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (CommonLog().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    nvtest::TempHome home;
};

TEST_F(LogWatchService, NewLinesAndEntriesAreReported) {
    const std::string textLog = home.File("app.log");
    const std::string journal = home.File("events.journal");
    std::ofstream(textLog) << "boot\n";
    nvtest::AppendJournal(journal, {{.t = 1700000000000000, .msg = "before start", .ident = "app"}});

    const std::string list = home.File("watch.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto text = std::make_unique<nv::TTextLogTest>();
        text->Title = "textwatch";
        text->Rec.File = textLog;
        text->Rec.LookFor = "ERROR";
        // Intervals are fractions of a day, so 1.0 / kSecsPerDay means one second.
        text->Interval = 1.0 / nv::kSecsPerDay;
        text->UseCommonLog = true;
        text->CommLogMode = 2;  // every result
        tests.AddTest(std::move(text), false);
        auto events = std::make_unique<nv::TNTLogTest>();
        events->Title = "eventwatch";
        events->Rec.Log = journal;
        events->Rec.Source = "app";
        events->Rec.ReportMode = 1;
        events->Interval = 1.0 / nv::kSecsPerDay;
        events->UseCommonLog = true;
        events->CommLogMode = 2;
        tests.AddTest(std::move(events), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteBool("Misc", "ShowNTEventDescr", true);
        ini.UpdateFile();
    }

    // If an ASSERT leaves the test early, the destructor kills the process while the fixture's
    // folder still exists.
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    // Both have run once (the first run of each only marks where its log ends).
    ASSERT_TRUE(WaitForCommonLog("textwatch")) << CommonLog();
    ASSERT_TRUE(WaitForCommonLog("eventwatch")) << CommonLog();

    // The temporary stream closes at the end of the statement, so all three lines are flushed
    // before the waits begin.
    std::ofstream(textLog, std::ios::app) << "ERROR disk full\nquiet\nERROR disk still full\n";
    nvtest::AppendJournal(journal, {{.t = 1700000001000000, .msg = "quota hit", .ident = "app"},
                                    {.t = 1700000002000000, .msg = "quota hit again", .ident = "app"}});
    for (const char* reported : {"ERROR disk full", "ERROR disk still full", "quota hit", "quota hit again"})
        EXPECT_TRUE(WaitForCommonLog(reported)) << reported << "\n" << CommonLog();
    // Checked only after the new entries have appeared, when both watches have read past their
    // starting marks.
    EXPECT_EQ(CommonLog().find("before start"), std::string::npos);
    EXPECT_EQ(CommonLog().find("boot"), std::string::npos);
    // Stop gives 128 plus the signal number if a signal ended the process, and -1 after 30 s
    // without an exit.
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
}

}  // namespace
