// The drive, folder size, file exists, checksum, compare and count tests run here through the real
// test-thread frame, judged beside monitoring-plugins (check_disk, check_file_age), stat -f and Python.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/base/atomic_file.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/probes/size_text.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using namespace nvtest;

namespace {

// Callers fill in Rec and nothing else, so two cases of a table differ by their Rec alone. The
// agent id -1 stands for a test that runs here and not through an agent.
template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Title = "local";
    return t;
}

// The stream is a temporary and closes at the end of its statement, so the bytes are on file
// before the date is set back. With a stream still open, a later flush would move the date to now
// again. An age of 0 leaves the date of the write itself.
void Write(const std::string& path, const std::string& bytes, int ageMinutes = 0) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (ageMinutes)
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::minutes(ageMinutes));
}

}  // namespace

TEST(DriveTest, BesideCheckDiskOnATmpfs) {
    TempHome home;
    SetSettingsFileName("norvan.ini");
    // The mapping must be on file before the first run, and the temporary stream has closed by the
    // end of this line. S is the one letter mapped, which the run with Q at the end relies on.
    std::ofstream(home.File("norvan.ini")) << "[Drives]\nS=/dev/shm\n";
    const std::string checkDisk = PluginPath("check_disk");
    const std::string out = RunTool("stat -f -c '%f %S' /dev/shm");
    // The tool prints the free blocks and the block size with a space between. The first stoll
    // stops at that space, and the second starts on it and skips it. "1000 4096" gives 1000 * 4096
    // / 1024 = 4000 KB.
    const int64_t freeKb = std::stoll(out) * std::stoll(out.substr(out.find(' '))) / 1024;
    ASSERT_GT(freeKb, 0);
    // The limits lie a tenth above and below the free space, so small changes on the tmpfs during
    // the run do not turn the verdict. With 4000 KB free, the limit 4400 is not met and gives 8,
    // while 3600 is met and gives 7.
    for (const double factor : {1.1, 0.9}) {
        const int64_t limit = static_cast<int64_t>(static_cast<double>(freeKb) * factor);
        auto t = NewTest<TDiskSpaceTest>();
        t->Rec.Drive = "S";
        t->Rec.MinFreeSpace = static_cast<int32_t>(limit);
        const auto r = RunThroughFrame(*t);
        const uint8_t want = factor > 1 ? 8 : 7;
        EXPECT_EQ(r.Status, want) << factor;
        EXPECT_EQ(r.Reply, SizeText(freeKb)) << factor;
        // Without the plugin the test's own status and reply have still been judged; the
        // comparison alone drops out.
        if (checkDisk.empty()) continue;
        // check_disk: critical below the limit in KB of free space.
        const auto cd = RunProgram({checkDisk, "-u", "kB", "-c", std::to_string(limit), "-p", "/dev/shm"});
        // Exit code 2 is the plugin's critical state. Comparing two booleans asks that both sides
        // alert or neither does, whatever other code the plugin ends with.
        EXPECT_EQ(cd.ExitCode == 2, want == 8) << cd.Output;
    }
    // An unmapped letter gives 3 and not 8: the free space is unknown, which is no verdict on it.
    // The reply tells the user which ini line to add.
    auto missing = NewTest<TDiskSpaceTest>();
    missing->Rec.Drive = "Q";
    const auto r = RunThroughFrame(*missing);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "Drive Q: is not mapped to a folder here ([Drives] Q=<mount path> in norvan.ini)");
}

TEST(FileExistsTest, AgeLimitsBesideCheckFileAge) {
    TempHome home;
    const std::string young = home.File("young.log"), old = home.File("old.log");
    // The ages 10 and 120 minutes lie on either side of both limits used below, 30 and 60, and far
    // enough from them that the time the test itself takes cannot matter.
    Write(young, "y", 10);
    Write(old, "o", 120);
    const std::string checkAge = PluginPath("check_file_age");
    // For a file that exists the age decides, and OkIfExists changes nothing in these rows: the
    // old file over a maximum of 60 gives 8 with either setting. The flag shows on the missing
    // file, which gives 8 when the file has to exist and 7 when it must not.
    struct Case {
        std::string file;
        bool okIfExists, useMax, useMin;
        int maxAge, minAge;
        uint8_t status;
    } cases[] = {
        {old, true, true, false, 60, 0, 8},      // too old
        {young, true, true, false, 60, 0, 7},
        {old, false, true, false, 60, 0, 8},     // not to exist: only files outside the limit alert
        {young, false, true, false, 60, 0, 7},
        {young, true, false, true, 0, 30, 8},    // too young
        {old, true, false, true, 0, 30, 7},
        {young, false, false, true, 0, 30, 8},
        {old, false, false, true, 0, 30, 7},
        {home.File("none.log"), true, true, false, 60, 0, 8},
        {home.File("none.log"), false, true, false, 60, 0, 7},
        {home.Path() + "/", true, false, false, 0, 0, 7},  // a folder counts, one trailing separator dropped
        {home.Path() + "/*.log", true, false, false, 0, 0, 7},
    };
    for (const auto& c : cases) {
        auto t = NewTest<TFileExistsTest>();
        t->Rec.File = c.file;
        t->Rec.OkIfExists = c.okIfExists;
        t->Rec.UseMaxAge = c.useMax;
        t->Rec.MaxAge = c.maxAge;
        t->Rec.UseMinAge = c.useMin;
        t->Rec.MinAge = c.minAge;
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.file << " ok-if-exists " << c.okIfExists << " max " << c.useMax;
        // The reply stays empty for good and bad results alike, the missing file included.
        EXPECT_EQ(r.Reply, "");
    }
    // The skip stands after the loop so that the cases above run on a machine without the plugin
    // too. A failure recorded there still fails the test, as a skip does not hide it.
    if (checkAge.empty()) GTEST_SKIP() << "check_file_age not installed";
    // The plugin's verdict on the same files with the same hour limit.
    EXPECT_EQ(RunProgram({checkAge, "-w", "3600", "-c", "3600", "-f", old}).ExitCode, 2);
    // The plugin counts in seconds, so 3600 is the 60 minutes of the table. Equal warning and
    // critical limits leave no warning band between them, and the result can be told by 0 or 2.
    EXPECT_EQ(RunProgram({checkAge, "-w", "3600", "-c", "3600", "-f", young}).ExitCode, 0);
}

TEST(FileExistsTest, DateMacrosInThePath) {
    TempHome home;
    // The file gets its name from the same date mask that stands between the percent signs in the
    // tested path, so both come to one name for the day.
    Write(home.File("app-" + FormatDateTime("yyyymmdd", Now()) + ".log"), "x");
    auto t = NewTest<TFileExistsTest>();
    t->Rec.File = home.Path() + "/app-%yyyymmdd%.log";
    t->Rec.OkIfExists = true;
    EXPECT_EQ(RunThroughFrame(*t).Status, 8);  // without the flag the name is taken as written
    // The same test object runs again with this flag as the one change, so the step from 8 to 7
    // can come from nothing else.
    t->Rec.UseMacros = true;
    EXPECT_EQ(RunThroughFrame(*t).Status, 7);
}

TEST(FolderSizeTest, SizeLimitAndMissingPath) {
    TempHome home;
    std::filesystem::create_directories(home.File("d/sub"));
    // The folder itself holds 3000 bytes and its subfolder 20000, so 3000 or 23000 shows whether
    // SubFolders was followed.
    Write(home.File("d/a.bin"), std::string(3000, 'a'));
    Write(home.File("d/sub/b.bin"), std::string(20000, 'b'));
    // The limit is compared in bytes and a size equal to it still passes: 3000 against 3000 gives
    // 7, against 2999 gives 8. The reply is cut to whole units, 3000 / 1024 = 2.9 becoming "2 Kb"
    // and 23000 / 1024 = 22.5 becoming "22 Kb", so the verdict must not be taken from the reply's
    // number.
    struct Case {
        std::string path;
        bool sub;
        int64_t max;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {home.File("d"), false, 3000, 7, "2 Kb"},
        {home.File("d"), false, 2999, 8, "2 Kb"},
        {home.File("d"), true, 23000, 7, "22 Kb"},
        {home.File("d"), true, 22999, 8, "22 Kb"},
        {home.File("d/*.bin"), false, 100000, 7, "2 Kb"},
        {home.File("missing"), true, 0, 3, ""},
    };
    for (const auto& c : cases) {
        auto t = NewTest<TFolderSizeTest>();
        t->Rec.File = c.path;
        t->Rec.SubFolders = c.sub;
        t->Rec.MaxSize = c.max;
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.path << " " << c.max;
        EXPECT_EQ(r.Reply, c.reply) << c.path;
    }
}

TEST(FileCRCTest, RegisterBesidePythonZlib) {
    TempHome home;
    std::string data;
    // As 31 is odd, the low byte runs through all 256 values before it repeats. Zero bytes, line
    // ends and bytes above 127 are therefore in the data, and a reader that stops at or converts
    // one of them gets another checksum.
    for (int i = 0; i < 50000; ++i) data += static_cast<char>(i * 31 + 7);
    Write(home.File("f.bin"), data);
    // The stored form is the register without final inversion: the complement of zlib's CRC-32.
    const int64_t crc = std::stoll(RunPython("import sys, zlib\nprint(~zlib.crc32(open(sys.argv[1],'rb').read()) & 0xFFFFFFFF)",
                                             {home.File("f.bin")}));
    auto t = NewTest<TFileCRCTest>();
    t->Rec.File = home.File("f.bin");
    t->Rec.CRC = crc;
    EXPECT_EQ(RunThroughFrame(*t).Status, 7);
    // Flipping one bit gives a value that is surely different. A mismatch has its own status 10,
    // apart from the 3 of a file that cannot be read.
    t->Rec.CRC = crc ^ 1;
    const auto bad = RunThroughFrame(*t);
    EXPECT_EQ(bad.Status, 10);
    EXPECT_EQ(bad.Reply, "");
    t->Rec.File = home.File("none.bin");
    EXPECT_EQ(RunThroughFrame(*t).Status, 3);
}

TEST(FileCompareTest, ModesAndNotFoundTexts) {
    TempHome home;
    const std::string a = home.File("a.txt"), same = home.File("same.txt"), other = home.File("other.txt"),
                      half = home.File("half.txt"), part = home.File("part.txt");
    // Each date comes from its own clock reading, so a.txt and same.txt can differ by a fraction
    // of a second. The rows with the time check still expect them to count as equal, while the 25
    // minutes to part.txt must count as a difference.
    Write(a, "Hello world, disk error here", 30);
    Write(same, "Hello world, disk error here", 30);
    Write(other, "Hello World, disk error HERE", 30);  // same size, other bytes
    Write(half, "Hello world, ", 30);
    Write(part, "disk error", 5);
    // Mode 0 alerts when the selected checks find a difference, mode 1 when they find none. Modes
    // 2 and 3 look for the second file's contents in the first and alert when they are found or
    // not found; 4 and 5 do the same with File2 as the text itself. CaseSensitive off lets mode 4
    // find "ERROR", but mode 2 still compares exact bytes: other.txt differs from a.txt in case
    // alone and is not found.
    struct Case {
        int mode;
        std::string f1, f2;
        bool time, size, content, cs, ww;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {0, a, same, true, true, true, false, false, 7, ""},
        {0, a, other, false, true, false, false, false, 7, ""},  // only the size is checked: equal
        {0, a, other, false, true, true, false, false, 8, ""},
        {0, a, half, false, false, true, false, false, 8, ""},   // a truncated copy differs
        {0, a, part, true, false, false, false, false, 8, ""},   // other dates
        {1, a, same, true, true, true, false, false, 8, ""},
        {1, a, same, false, false, false, false, false, 8, ""},  // no check selected: identical
        {1, a, other, false, false, true, false, false, 7, ""},
        {2, a, part, false, false, false, false, false, 8, ""},
        {2, a, other, false, false, false, false, false, 7, ""},
        {3, a, part, false, false, false, false, false, 7, ""},
        {3, a, other, false, false, false, false, false, 8, ""},
        {4, a, "ERROR", false, false, false, false, false, 8, ""},
        {4, a, "ERROR", false, false, false, true, false, 7, ""},
        {5, a, "disk", false, false, false, true, true, 7, ""},
        {5, a, "dis", false, false, false, true, true, 8, ""},
        {0, home.File("no1.txt"), a, true, true, true, false, false, 3, "File \"no1.txt\" not found"},
        {2, a, home.File("no2.txt"), false, false, false, false, false, 3, "File \"no2.txt\" not found"},
        {4, home.File("no3.txt"), "x", false, false, false, false, false, 3, "File \"no3.txt\" not found"},
        {4, a, "", false, false, false, false, false, 7, ""},  // modes 4 and 5 take the text as it is
    };
    for (const auto& c : cases) {
        auto t = NewTest<TFileCompareTest>();
        t->Rec.AlertMode = c.mode;
        t->Rec.File1 = c.f1;
        t->Rec.File2 = c.f2;
        t->Rec.CheckTime = c.time;
        t->Rec.CheckSize = c.size;
        t->Rec.CheckContent = c.content;
        t->Rec.CaseSensitive = c.cs;
        t->Rec.WholeWords = c.ww;
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << "mode " << c.mode << " " << c.f2;
        EXPECT_EQ(r.Reply, c.reply) << "mode " << c.mode << " " << c.f2;
    }
    // A second file over 8 MB: the error as the reply.
    Write(home.File("big.bin"), std::string(8388609, 'b'));
    // The file is 8 * 1024 * 1024 + 1 bytes, one over the limit. Unlike a missing second file,
    // which gives 3, one that is too large gives 8.
    auto t = NewTest<TFileCompareTest>();
    t->Rec.AlertMode = 2;
    t->Rec.File1 = a;
    t->Rec.File2 = home.File("big.bin");
    const auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "Error: The size of the second file cannot exceed 8Mb");
}

// A FIFO that no writer opens and a link to /dev/zero end each test at once: the checksum test Unknown
// with its empty reply, a compare test that reads contents Bad with the reason naming the file; the
// checks that only look at a name (its size and date, its existence, a folder's size) answer as for any.
TEST(FileTests, WhatIsNoRegularFileEndsEachTestAtOnce) {
    TempHome home;
    // The object for the FIFO is held for the whole test and asked whether it was set up. The one
    // for the link is dropped at once, and the loop still uses its path.
    const auto fifo = NoRegularFileAt(home.File("fifo"), true);
    ASSERT_TRUE(fifo->Ok());
    NoRegularFileAt(home.File("zero"), false);
    const std::string empty = home.File("empty.txt"), text = home.File("text.txt");
    Write(empty, "");
    Write(text, "some text");
    for (const std::string& odd : {home.File("fifo"), home.File("zero")}) {
        SCOPED_TRACE(odd);
        const std::string reason = "Error: " + NotRegularFileText(odd);
        // The checksum of no bytes is 0, and its complement is the value set below. A test that
        // took the odd file for an empty one would therefore report 7, so the expected 3 tells a
        // refusal from an empty read.
        auto crc = NewTest<TFileCRCTest>();
        crc->Rec.File = odd;
        crc->Rec.CRC = 0xFFFFFFFF;  // what nothing read would give
        const struct Compare {
            int mode;
            std::string f1, f2;
            bool size, content;
            uint8_t status;
            std::string reply;
        } compares[] = {
            {0, odd, empty, false, true, 8, reason},   // equal sizes (0): the contents decide, unread
            {1, empty, odd, false, true, 8, reason},
            {0, odd, empty, true, false, 7, ""},      // the sizes alone: no content is read
            {2, text, odd, false, false, 8, reason},  // the second file's contents
            {3, odd, empty, false, false, 8, reason},
            {4, odd, "x", false, false, 8, reason},
        };
        auto exists = NewTest<TFileExistsTest>();
        exists->Rec.File = odd;
        exists->Rec.OkIfExists = true;
        auto size = NewTest<TFolderSizeTest>();
        size->Rec.File = odd;
        size->Rec.MaxSize = 10;
        // The clock starts after the tests are set up, so the limit at the end of the loop covers
        // the runs alone. Opening a FIFO for reading can wait for a writer without end, and
        // /dev/zero never comes to an end of file.
        const auto t0 = std::chrono::steady_clock::now();
        const auto crcResult = RunThroughFrame(*crc);
        EXPECT_EQ(crcResult.Status, 3);
        EXPECT_EQ(crcResult.Reply, "");
        for (const Compare& c : compares) {
            auto t = NewTest<TFileCompareTest>();
            t->Rec.AlertMode = c.mode;
            t->Rec.File1 = c.f1;
            t->Rec.File2 = c.f2;
            t->Rec.CheckSize = c.size;
            t->Rec.CheckContent = c.content;
            const auto r = RunThroughFrame(*t);
            EXPECT_EQ(r.Status, c.status) << "mode " << c.mode << " " << c.f1 << " " << c.f2;
            EXPECT_EQ(r.Reply, c.reply) << "mode " << c.mode << " " << c.f1 << " " << c.f2;
        }
        EXPECT_EQ(RunThroughFrame(*exists).Status, 7);
        const auto sized = RunThroughFrame(*size);
        EXPECT_EQ(sized.Status, 7);
        // The odd file adds nothing to the folder size, so the reply is that of 0 bytes and stays
        // below the limit of 10.
        EXPECT_EQ(sized.Reply, SizeText(0));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    }
}

TEST(CountFilesTest, LimitMasksAndMissingFolder) {
    TempHome home;
    std::filesystem::create_directories(home.File("c/s1/s2"));
    // The files hold 1, 2, 3 and 4 bytes and 2.log alone is young, so a wrong choice by size, age,
    // mask or depth changes the count.
    Write(home.File("c/1.log"), "1", 120);
    Write(home.File("c/2.log"), "22", 5);
    Write(home.File("c/s1/3.log"), "333", 120);
    Write(home.File("c/s1/s2/4.txt"), "4444", 120);
    // A count equal to the limit passes: 2 of 2 gives 7, 3 of 2 gives 8. Modes 1 and 2 count files
    // older and younger than the value in minutes. Modes 3 and 4 count those larger and smaller
    // than it in bytes, and both are strict: with the value 2 the two-byte file is in neither.
    // Mode 5 gives 2 here, as many as there are subfolders.
    struct Case {
        std::string folder, mask;
        bool sub;
        int mode;
        int64_t value;
        int limit;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {home.File("c"), "*.*", false, 0, 0, 2, 7, "2"},
        {home.File("c") + "/", "*.log", true, 0, 0, 2, 8, "3"},
        {home.File("c"), "*.log", true, 1, 60, 5, 7, "2"},
        {home.File("c"), "*.*", true, 2, 60, 5, 7, "1"},
        {home.File("c"), "*.*", true, 3, 2, 5, 7, "2"},
        {home.File("c"), "*.*", true, 4, 2, 5, 7, "1"},
        {home.File("c"), "*.*", true, 5, 0, 1, 8, "2"},
        {home.File("none"), "*.*", true, 0, 0, 5, 3, ""},
        {home.File("c/1.log"), "*.*", true, 0, 0, 5, 3, ""},  // a file is no folder
    };
    for (const auto& c : cases) {
        auto t = NewTest<TCountFilesTest>();
        t->Rec.Folder = c.folder;
        t->Rec.Mask = c.mask;
        t->Rec.SubFolders = c.sub;
        t->Rec.CountMode = c.mode;
        t->Rec.CountValue = c.value;
        t->Rec.FilesLimit = c.limit;
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.folder << " " << c.mask << " mode " << c.mode;
        EXPECT_EQ(r.Reply, c.reply) << c.folder << " " << c.mask << " mode " << c.mode;
    }
}
