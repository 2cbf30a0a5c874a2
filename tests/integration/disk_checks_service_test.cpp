// The disk and file tests in the running program: "norvan /service" on a temporary program folder loads a
// list with a drive test, a file-exists test and a file-count test, runs them and keeps their results in
// the list it writes back when stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"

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

#endif
