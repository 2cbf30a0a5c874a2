// The headless main controller: list files (load, partial loads, save as, append with its renumbering),
// the service's saving rules at stop, monitoring state and the tray icon rules of test operations.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

#include "core/base/atomic_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/files/test_list_file.h"
#include "core/model/test_methods.h"
#include "front/main_form/main_form.h"
#include "front/main_form/test_list_io.h"
#include "core/base/exceptions.h"
#include "platform/app_exceptions.h"
#include "engine/probes/process_list.h"
#include "tests/front/front_fixture.h"
#include "tests/support/first_tests_end.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

constexpr int kPing = 0;

TCustomTest& AddTest(TTestList& tests, const std::string& title, int32_t folderId) {
    auto t = CreateTestByMethod(kPing);
    t->Title = title;
    t->FolderId = folderId;
    const int i = tests.AddTest(std::move(t), false);
    return *tests.GetTest(i);
}

int32_t AddFolder(TFoldersList& folders, const std::string& name, int32_t parent) {
    TFolderRec f;
    f.Name = name;
    f.ParentId = parent;
    return folders.GetFolder(folders.AddCopy(f, false))->Id;
}

void SetFileTime(const std::string& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t FileSeconds(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}

class MainFormTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        NewTestList(folders, tests);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        form->Services.WriteSystemLog = [this](const std::string& m) { systemLog.push_back(m); };
    }
    void TearDown() override {
        form.reset();
        SetTestListFileIO({LoadTestListFile, SaveTestListFile});
        FrontTest::TearDown();
    }
    // A list file with a folder "Servers" and two tests, "db" a master of "web".
    std::string WriteSampleList(const std::string& name) {
        TFoldersList f;
        TTestList t;
        NewTestList(f, t);
        const int32_t servers = AddFolder(f, "Servers", 0);
        TCustomTest& db = AddTest(t, "db", servers);
        TCustomTest& web = AddTest(t, "web", servers);
        web.AddMasterTest(db, mcAlive);
        AddTest(t, "gateway", 0);
        const std::string path = Path(name);
        SaveTestListFile(path, f, t);
        return path;
    }

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> systemLog;
};

// The program's exception handler while the controller lives: an error event in service mode (no box),
// a box otherwise; after the controller, the default again.
TEST_F(MainFormTest, AnEscapedExceptionIsAnErrorEventAsAServiceAndABoxOtherwise) {
    const auto fail = [] { throw EInOutError("Cannot open file \"x.lst\": Permission denied"); };
    ServiceMode = true;
    EXPECT_FALSE(RunGuarded(fail));
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].text, "Cannot open file \"x.lst\": Permission denied");
    EXPECT_EQ(events.records[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events.records[0].eventId, 1002u);
    EXPECT_TRUE(prompt.asked.empty());
    ServiceMode = false;
    EXPECT_FALSE(RunGuarded(fail));
    EXPECT_EQ(events.records.size(), 1u);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{"Cannot open file \"x.lst\": Permission denied"});
}

TEST_F(MainFormTest, AppendKeepsMasterLinksUnderTheNewIds) {
    // The live list already uses ids that the appended file uses too.
    const int32_t office = AddFolder(folders, "Office", 0);
    AddTest(tests, "printer", office);
    AddTest(tests, "router", 0);
    const int32_t lastFolder = folders.LastId;
    const int32_t lastTest = tests.LastId;
    const std::string file = WriteSampleList("branch.nvl");

    form->AppendList(file, true);

    ASSERT_EQ(tests.Count(), 5);
    EXPECT_EQ(systemLog, std::vector<std::string>{"Append: added 3 test(s) and 2 folder(s)"});
    const TCustomTest* db = tests.GetTest(tests.IndexOfName("db", 0));
    const TCustomTest* web = tests.GetTest(tests.IndexOfName("web", 0));
    EXPECT_GT(db->TestId, lastTest);
    ASSERT_EQ(web->MasterCount, 1);
    EXPECT_EQ(web->Masters[0].MasterId, db->TestId);
    EXPECT_EQ(tests.FindById(web->Masters[0].MasterId), db);
    // Ids stay unique across the joined list.
    std::set<int32_t> ids;
    for (int i = 0; i < tests.Count(); ++i) ids.insert(tests.GetTest(i)->TestId);
    EXPECT_EQ(ids.size(), 5u);
    // The appended root is named after the file and hangs under the live root; its folders follow it.
    const TFolderRec* top = folders.FindById(form->FCurrentFolderId);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Name, "branch.nvl");
    EXPECT_EQ(top->ParentId, 0);
    EXPECT_GT(top->Id, lastFolder);
    const TFolderRec* servers = folders.FindById(db->FolderId);
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(servers->Name, "Servers");
    EXPECT_EQ(servers->ParentId, top->Id);
    EXPECT_EQ(tests.GetTest(tests.IndexOfName("gateway", 0))->FolderId, top->Id);
    EXPECT_TRUE(form->FModified);
}

// A live list whose last ids are at the top of the range: the appended folders and tests cannot move past
// them, so they take the lowest free ids instead, each once, with their links to each other kept.
TEST_F(MainFormTest, AppendToAListWhoseIdsReachTheTopGivesFreeIdsAboveZero) {
    constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
    TFolderRec high;
    high.Name = "High";
    high.ParentId = 0;
    high.Id = kTop;
    folders.AddCopy(high, true);
    auto top = CreateTestByMethod(kPing);
    top->Title = "top";
    top->TestId = kTop;
    top->FolderId = kTop;
    tests.AddTest(std::move(top), true);
    AddTest(tests, "low", 0);  // takes id 1, the lowest free one
    const std::string file = WriteSampleList("branch.nvl");

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        form->AppendList(file, true);
        ASSERT_EQ(tests.Count(), 2 + 3 * round);
        std::set<int32_t> testIds, folderIds;
        for (int i = 0; i < tests.Count(); ++i) {
            const TCustomTest& t = *tests.GetTest(i);
            EXPECT_GT(t.TestId, 0) << t.Title;
            testIds.insert(t.TestId);
            EXPECT_NE(folders.FindById(t.FolderId), nullptr) << t.Title;
        }
        EXPECT_EQ(testIds.size(), static_cast<size_t>(tests.Count()));
        for (int i = 0; i < folders.Count(); ++i) {
            const TFolderRec& f = *folders.GetFolder(i);
            if (i > 0) {
                EXPECT_GT(f.Id, 0) << f.Name;
                EXPECT_TRUE(folders.IsSubfolderOf(f.Id, 0)) << f.Name;
            }
            folderIds.insert(f.Id);
        }
        EXPECT_EQ(folderIds.size(), static_cast<size_t>(folders.Count()));
        // The last append's folders and tests hang together as in the file.
        const TFolderRec* appended = folders.FindById(form->FCurrentFolderId);
        ASSERT_NE(appended, nullptr);
        EXPECT_EQ(appended->Name, "branch.nvl");
        EXPECT_EQ(appended->ParentId, 0);
        const TCustomTest& web = *tests.GetTest(tests.Count() - 2);
        const TCustomTest& db = *tests.GetTest(tests.Count() - 3);
        ASSERT_EQ(web.Title, "web");
        ASSERT_EQ(web.MasterCount, 1);
        EXPECT_EQ(tests.FindById(web.Masters[0].MasterId), &db);
        const TFolderRec* servers = folders.FindById(db.FolderId);
        ASSERT_NE(servers, nullptr);
        EXPECT_EQ(servers->Name, "Servers");
        EXPECT_EQ(servers->ParentId, appended->Id);
        EXPECT_EQ(tests.GetTest(tests.Count() - 1)->FolderId, appended->Id);
    }
    EXPECT_EQ(tests.LastId, kTop);
    EXPECT_EQ(folders.LastId, kTop);
}

TEST_F(MainFormTest, AppendFailureIsToldAndTheListStays) {
    WriteFileAtomic(Path("bad.nvl"), "garbage");
    AddTest(tests, "router", 0);
    form->AppendList(Path("bad.nvl"), false);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text.rfind("Cannot append data from file \"" + Path("bad.nvl") + "\"\r\n", 0), 0u);
    form->AppendList(Path("missing.nvl"), true);
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_EQ(systemLog[0].rfind("Error: Cannot append data from file \"" + Path("missing.nvl") + "\" (", 0), 0u);
    EXPECT_EQ(tests.Count(), 1);
    EXPECT_FALSE(form->FModified);
}

// Append takes a file read in part (its count one below its 38 tests) as loaded: the 37 tests read are
// added, and the counts are followed by the load's note (the file read in part, what was read), in the
// box or the system log, each on a line of its own.
TEST_F(MainFormTest, AppendAddsTheTestsOfAFileReadInPart) {
    const std::string file = Path("lower.nvl");
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                    "' 8 - lower");
    const std::string read =
        "TestList from file \"" + file + "\" was read in part\r\nRead: 4 folders and 37 of 37 tests, the first ";
    form->AppendList(file, false);
    EXPECT_EQ(tests.Count(), 37);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text.rfind("Added 37 test(s) and ", 0), 0u) << prompt.asked[0].text;
    EXPECT_NE(prompt.asked[0].text.find(" folder(s)\r\n" + read), std::string::npos) << prompt.asked[0].text;
    form->AppendList(file, true);
    EXPECT_EQ(tests.Count(), 74);
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_EQ(systemLog[0].rfind("Append: added 37 test(s) and ", 0), 0u) << systemLog[0];
    EXPECT_NE(systemLog[0].find(" folder(s)\r\n" + read), std::string::npos) << systemLog[0];
    EXPECT_TRUE(form->FModified);
}

// Append of a file whose tests are missing (a 10-test list cut in its sixth test, or ending after its
// fifth while its count says 10) adds nothing: "Cannot append data from file" with the load's error
// and what was read (the folders and the tests, no save named: nothing of the file is kept), in a box
// from the menu, in the system log from a script.
TEST_F(MainFormTest, AppendOfAListWithTestsMissingAddsNothing) {
    const std::string five = Path("five.nvl");
    const std::string six = Path("six.nvl");
    {
        TFoldersList f;
        TTestList t;
        NewTestList(f, t);
        for (int i = 0; i < 10; ++i) AddTest(t, "t" + std::to_string(i), 0);
        SaveTestListFile(five, f, t);
        const std::string ten = ReadWholeFile(five);
        // The first five and six tests alone, under the same header: where the fifth and the sixth end.
        const size_t sixEnd = nvtest::FirstTestsEnd(six, f, t, 6);
        const size_t fiveEnd = nvtest::FirstTestsEnd(five, f, t, 5);
        WriteFileAtomic(six, ten.substr(0, (fiveEnd + sixEnd) / 2));
        WriteFileAtomic(five, ten.substr(0, fiveEnd));
    }
    AddTest(tests, "router", 0);
    const struct {
        std::string file;
        const char* error;
        const char* read;  // what the error says was read
    } cases[] = {{six, "Unexpected end of file.", "Read: 1 folder and 5 of 10 tests, the first "},
                 {five, "Cannot read list of tests. File may be damaged",
                  "which hold 1 folder and 5 of the 10 tests it announces."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        prompt.asked.clear();
        systemLog.clear();
        form->AppendList(c.file, false);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text.rfind("Cannot append data from file \"" + c.file + "\"\r\n" + c.error +
                                                 "\r\nRead: ",
                                             0),
                  0u)
            << prompt.asked[0].text;
        EXPECT_NE(prompt.asked[0].text.find(c.read), std::string::npos) << prompt.asked[0].text;
        EXPECT_EQ(prompt.asked[0].text.find("save"), std::string::npos) << prompt.asked[0].text;
        form->AppendList(c.file, true);
        ASSERT_EQ(systemLog.size(), 1u);
        EXPECT_EQ(systemLog[0].rfind("Error: Cannot append data from file \"" + c.file + "\" (" + c.error, 0), 0u)
            << systemLog[0];
        EXPECT_EQ(tests.Count(), 1);
        EXPECT_EQ(folders.Count(), 1);
        EXPECT_FALSE(form->FModified);
    }
}

// Files whose folder block yields no root (the root's parent id 00 FF FF FF; a folder count of 0), built by
// the independent generator: loaded, the list has its root first; appended, the file's root (back or
// made) hangs under the live root, named after the file. Either way one root, every folder below it,
// each test in a folder the list holds, and every folder's settings found.
TEST_F(MainFormTest, ListsWithoutARootLoadAndAppendUnderOneRoot) {
    const auto oneRoot = [&] {
        ASSERT_GT(folders.Count(), 0);
        const TFolderRec& root = *folders.GetFolder(0);
        EXPECT_EQ(root.ParentId, -1);
        for (int i = 1; i < folders.Count(); ++i) {
            const TFolderRec& f = *folders.GetFolder(i);
            EXPECT_NE(f.ParentId, -1) << f.Name;
            EXPECT_TRUE(folders.IsSubfolderOf(f.Id, root.Id)) << f.Name;
            EXPECT_NO_THROW(folders.GetColumnsById(f.Id)) << f.Name;
        }
        for (int i = 0; i < tests.Count(); ++i) EXPECT_NE(folders.FindById(tests.GetTest(i)->FolderId), nullptr);
    };
    for (const char* damage : {"rootparent", "nofolders"}) {
        SCOPED_TRACE(damage);
        const std::string file = Path(std::string(damage) + ".nvl");
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                        "' 8 - " + damage);
        form->LoadList(file);
        ASSERT_EQ(tests.Count(), 38);
        EXPECT_EQ(form->FCurrentFolderId, 0);
        EXPECT_EQ(folders.GetFolder(0)->Name, "Root");
        oneRoot();
        const int before = folders.Count();
        form->AppendList(file, true);
        ASSERT_EQ(tests.Count(), 76);
        EXPECT_EQ(folders.Count(), 2 * before);
        oneRoot();
        const TFolderRec* top = folders.FindById(form->FCurrentFolderId);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->Name, std::string(damage) + ".nvl");
        EXPECT_EQ(top->ParentId, 0);
    }
}

TEST_F(MainFormTest, LoadSetsNameTimeCaptionAndTray) {
    const std::string file = WriteSampleList("mon.nvl");
    form->LoadList(file);
    EXPECT_EQ(tests.Count(), 3);
    EXPECT_EQ(form->FListFileName, file);
    EXPECT_GT(form->FListFileTime, 0.0);
    EXPECT_EQ(form->Caption(), "YQ-Norvane  [" + file + "]");
    EXPECT_EQ(form->TrayHint(), "Norvane\r\nmon.nvl");
    EXPECT_EQ(form->FCurrentFolderId, 0);
    EXPECT_FALSE(form->FModified);
    form->LoadList("");
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(form->Caption(), "YQ-Norvane  [new list]");
    EXPECT_EQ(form->TrayHint(), "Norvane\r\n(new list)");
}

TEST_F(MainFormTest, FailedLoadsTellHowManyTestsWereRead) {
    // A reader that keeps what it read before the fault (twelve tests).
    SetTestListFileIO({[](const std::string&, TFoldersList& f, TTestList& t, bool) -> std::string {
                           NewTestList(f, t);
                           for (int i = 0; i < 12; ++i) AddTest(t, "t" + std::to_string(i), 0);
                           throw EInOutError("Unexpected end of file.");
                       },
                       SaveTestListFile});
    const std::string file = Path("damaged.nvl");
    const std::string head = "Cannot load TestList from file \"" + file + "\"\rUnexpected end of file.";

    prompt.answers = {mrYes};
    form->LoadList(file);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, head + "\r\n\r\nOnly 12 tests was loaded\r\nDo you want to see saved tests");
    EXPECT_EQ(prompt.asked[0].buttons, mbYes | mbNo);
    EXPECT_EQ(tests.Count(), 12);
    EXPECT_EQ(form->FListFileName, file);

    prompt.answers = {mrNo};
    form->LoadList(file);
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(form->FListFileName, "");

    // The core's reader leaves nothing behind: "0 tests was loaded".
    SetTestListFileIO({LoadTestListFile, SaveTestListFile});
    prompt.asked.clear();
    form->LoadList(Path("nothing-here.nvl"));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_NE(prompt.asked[0].text.find("\r\n\r\n0 tests was loaded"), std::string::npos);

    // A service tells the event log and starts with an empty list.
    ServiceMode = true;
    prompt.asked.clear();
    form->LoadList(Path("nothing-here.nvl"));
    EXPECT_TRUE(prompt.asked.empty());
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].text.rfind("Cannot load TestList from file \"" + Path("nothing-here.nvl") + "\"\r", 0),
              0u);
    // No file: none is left as it is.
    EXPECT_TRUE(events.records[0].text.ends_with("\r\nThe service runs with no tests.")) << events.records[0].text;
    EXPECT_EQ(form->Caption(), "YQ-Norvane  [new list]       started as service");
}

// A list file broken off after its twelfth test (written by the independent generator), read by the real
// reader: the load raises, and the question offers the twelve; No gives an empty list; Yes keeps them
// under the file's name, and a save keeps the damaged file's bytes in "cut.damaged.~nv" before it writes
// the twelve; a service says it in the event log with that it runs with no tests and leaves the file as
// it is (no save named), starts empty and never writes over the file, whose name the settings keep.
TEST_F(MainFormTest, AListCutAfterItsTwelfthTestIsOfferedAndSavedOnlyAfterABackup) {
    const std::string file = Path("cut.nvl");
    const std::string backup = Path("cut.damaged.~nv");
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                    "' 8 12");
    const std::string original = ReadWholeFile(file);
    // The error's text, then what was read.
    const std::string head = "Cannot load TestList from file \"" + file +
                             "\"\rCannot read list of tests. File may be damaged\r\nRead: all " +
                             std::to_string(original.size()) +
                             " bytes of the file, which hold 4 folders and 12 of the 38 tests it announces.";

    prompt.answers = {mrNo};
    form->LoadList(file);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{head +
                                                     "\r\n\r\nOnly 12 tests was loaded\r\nDo you want to see saved tests"});
    EXPECT_EQ(prompt.asked[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(form->FListFileName, "");
    EXPECT_EQ(form->Caption(), "YQ-Norvane  [new list]");
    EXPECT_TRUE(systemLog.empty()) << systemLog.front();

    prompt.asked.clear();
    prompt.answers = {mrYes};
    form->LoadList(file);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].buttons, mbYes | mbNo);
    ASSERT_EQ(tests.Count(), 12);
    EXPECT_EQ(form->FListFileName, file);
    EXPECT_FALSE(form->FModified);
    EXPECT_TRUE(form->HoldsDamagedList());
    EXPECT_FALSE(std::filesystem::exists(backup));  // the load itself writes nothing

    form->DisableTest(*tests.GetTest(0));
    ASSERT_TRUE(form->SaveList());
    EXPECT_EQ(ReadWholeFile(backup), original);
    // The file now holds the twelve, as the independent reader sees it.
    const auto saved = nvtest::ReadNvlWithPython(file);
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0].Common.at("Disabled"), "1");
    // A second save writes the list again and leaves the backup of the damaged file alone.
    form->DisableTest(*tests.GetTest(1));
    ASSERT_TRUE(form->SaveList());
    EXPECT_EQ(ReadWholeFile(backup), original);

    // A service: the event log, an empty list, and nothing written at its stop.
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                    "' 8 12");
    std::filesystem::remove(backup);
    ServiceMode = true;
    prompt.asked.clear();
    Edit([](TSettings& s) { s.Service.SaveMode = 0; });
    form->LoadList(file);
    EXPECT_TRUE(prompt.asked.empty());
    ASSERT_FALSE(events.records.empty());
    EXPECT_EQ(events.records.back().text,
              head + "\r\nThe service runs with no tests and leaves the file as it is.");
    EXPECT_EQ(events.records.back().type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(form->FListFileName, "");
    form->ServiceStopRequest();
    EXPECT_EQ(ReadWholeFile(file), original);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

// A list whose header and bytes disagree, built by the independent generator: the test count one below
// the tests written, -1 or 0x80000000, bytes after the last test; and a folder whose parent is missing,
// which the load repairs into "Lost&Found". Each loads the tests read (none past a lowered count) with
// one box, the load's note (naming the four folders and the tests) or the repair's warning, and nothing in
// the system log; the quiet statistics save at exit keeps the file's former bytes byte for byte in
// "cut.damaged.~nv" and says so in the log.
TEST_F(MainFormTest, AListWhoseCountAndBytesDisagreeKeepsItsTestsAndItsBytes) {
    const std::string file = Path("cut.nvl");
    const std::string copy = Path("cut.damaged.~nv");
    const struct {
        const char* damage;
        int tests;         // the tests kept
        const char* told;  // what the load says
    } cases[] = {
        {"lower", 37, "\r\nRead: 4 folders and 37 of 37 tests, the first "},
        {"-1", 38, "\r\nRead: 4 folders and 38 tests of a file whose header announces -1 tests, all "},
        {"0x80000000", 38, "\r\nRead: 4 folders and 38 tests of a file whose header announces -2147483648 tests, all "},
        {"append", 38, "\r\nRead: 4 folders and 38 of 38 tests, the first "},
        {"orphan", 38, "following subfolder(s) do not belong to any parent folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove(copy);
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                        "' 8 - " + c.damage);
        const std::string original = ReadWholeFile(file);
        prompt.asked.clear();
        systemLog.clear();
        form->LoadList(file);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_NE(prompt.asked[0].text.find(c.told), std::string::npos) << prompt.asked[0].text;
        EXPECT_EQ(prompt.asked[0].type, TMsgDlgType::mtWarning);
        if (std::string(c.damage) != "orphan") {
            EXPECT_EQ(prompt.asked[0].text.rfind("TestList from file \"" + file + "\" was read in part\r\n", 0), 0u)
                << prompt.asked[0].text;
        }
        ASSERT_EQ(tests.Count(), c.tests);
        // The box says it, as a failed load's would; the system log does not.
        EXPECT_TRUE(systemLog.empty()) << ::testing::PrintToString(systemLog);
        EXPECT_EQ(form->FListFileName, file);
        EXPECT_TRUE(form->HoldsDamagedList());
        EXPECT_GT(form->FListFileTime, 0.0);
        EXPECT_FALSE(std::filesystem::exists(copy));  // the load itself writes nothing

        if (std::string(c.damage) == "lower") {
            // Someone else changes the file: the quiet save leaves it alone.
            SetFileTime(file, time(nullptr) + 3600);
            EXPECT_EQ(form->QuerySaveList(), 0);
            EXPECT_EQ(ReadWholeFile(file), original);
            EXPECT_FALSE(std::filesystem::exists(copy));
            prompt.asked.clear();
            form->LoadList(file);
            ASSERT_EQ(prompt.asked.size(), 1u);
            ASSERT_EQ(tests.Count(), c.tests);
        }
        // The statistics save at exit, no change made.
        EXPECT_EQ(form->QuerySaveList(), 0);
        EXPECT_EQ(ReadWholeFile(copy), original);
        EXPECT_EQ(nvtest::ReadNvlWithPython(file).size(), static_cast<size_t>(c.tests));
        const std::string line = "The damaged list file \"" + file + "\" was saved with the " +
                                 std::to_string(c.tests) + " tests read; its former bytes are kept in \"" + copy +
                                 "\"";
        EXPECT_NE(std::find(systemLog.begin(), systemLog.end(), line), systemLog.end()) << ::testing::PrintToString(systemLog);
        // The list saved is the list read: a second save keeps no other copy.
        ASSERT_TRUE(form->SaveList());
        EXPECT_EQ(ReadWholeFile(copy), original);
        EXPECT_FALSE(std::filesystem::exists(Path("cut.damaged-2.~nv")));
    }
}

// Lists refused: one cut inside its folders (no test read), and one broken off after its twelfth test,
// whose question the operator answers No. The monitor goes on with a new list, and a later save under
// the damaged file's name (Save As, or a script's "savehostlist" naming it) still keeps the file's former
// bytes beside it first.
TEST_F(MainFormTest, ASaveOverARefusedDamagedListKeepsItsBytes) {
    const std::string file = Path("cut.nvl");
    const std::string copy = Path("cut.damaged.~nv");
    const struct {
        const char* damage;
        const char* told;   // the end of the load's box
        const char* saved;  // the log line's account of the save
    } cases[] = {
        {"folders cut", "\r\n\r\n0 tests was loaded", "with no tests, as none was read"},
        {"cut after the twelfth test", "\r\n\r\nOnly 12 tests was loaded\r\nDo you want to see saved tests",
         "with 0 tests (12 read from it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove(copy);
        const bool foldersCut = std::string(c.damage) == "folders cut";
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                        (foldersCut ? "' 8" : "' 8 12"));
        if (foldersCut) WriteFileAtomic(file, ReadWholeFile(file).substr(0, 700));
        const std::string original = ReadWholeFile(file);
        prompt.asked.clear();
        prompt.answers = {mrNo};
        form->LoadList(file);
        ASSERT_EQ(prompt.asked.size(), 1u);
        const std::string& told = prompt.asked[0].text;
        EXPECT_EQ(told.substr(told.size() - std::string(c.told).size()), c.told) << told;
        ASSERT_EQ(tests.Count(), 0);
        EXPECT_EQ(form->FListFileName, "");
        systemLog.clear();
        ASSERT_TRUE(form->SaveListAs(file));
        EXPECT_EQ(ReadWholeFile(copy), original);
        const std::string line = "The damaged list file \"" + file + "\" was saved " + c.saved +
                                 "; its former bytes are kept in \"" + copy + "\"";
        EXPECT_EQ(systemLog, std::vector<std::string>{line});
    }
}

// The damaged bytes never go over a different file, nor under the backup's name "<name>.~nv", which the
// list manager's backups write over: an older backup of the operator's there stays, and they take the
// first of "<name>.damaged.~nv", "<name>.damaged-2.~nv", ... that is free or already holds them; the
// system log says where, and that the twelve tests read (kept with Yes) were saved. A save needs no
// change first: the list in memory is not what the file holds.
TEST_F(MainFormTest, TheDamagedBytesTakeANameOfTheirOwnBesideAnOlderBackup) {
    struct TCase {
        const char* name;
        std::vector<std::pair<const char*, const char*>> before;  // file, contents ("*" the damaged bytes)
        const char* keptIn;
    } const cases[] = {
        {"no backup yet", {}, "cut.damaged.~nv"},
        {"the same bytes in the backup already", {{"cut.~nv", "*"}}, "cut.damaged.~nv"},
        {"an older backup of the operator's", {{"cut.~nv", "older backup"}}, "cut.damaged.~nv"},
        {"that name taken too", {{"cut.~nv", "older backup"}, {"cut.damaged.~nv", "other"}}, "cut.damaged-2.~nv"},
        {"an earlier save's copy", {{"cut.~nv", "older backup"}, {"cut.damaged.~nv", "*"}}, "cut.damaged.~nv"},
    };
    const std::string file = Path("cut.nvl");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"cut.~nv", "cut.damaged.~nv", "cut.damaged-2.~nv"}) std::filesystem::remove(Path(name));
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                        "' 8 12");
        const std::string damaged = ReadWholeFile(file);
        for (const auto& [name, contents] : c.before)
            WriteFileAtomic(Path(name), std::string(contents) == "*" ? damaged : std::string(contents));
        prompt.answers = {mrYes};
        systemLog.clear();
        form->LoadList(file);
        ASSERT_EQ(tests.Count(), 12);
        EXPECT_TRUE(form->HoldsDamagedList());
        ASSERT_TRUE(form->SaveList());
        EXPECT_FALSE(form->HoldsDamagedList());
        EXPECT_EQ(ReadWholeFile(Path(c.keptIn)), damaged);
        for (const auto& [name, contents] : c.before)
            EXPECT_EQ(ReadWholeFile(Path(name)), std::string(contents) == "*" ? damaged : std::string(contents)) << name;
        for (const char* name : {"cut.~nv", "cut.damaged.~nv", "cut.damaged-2.~nv"}) {
            const bool given = std::any_of(c.before.begin(), c.before.end(),
                                           [&](const auto& b) { return std::string(b.first) == name; });
            EXPECT_EQ(std::filesystem::exists(Path(name)), given || std::string(name) == c.keptIn) << name;
        }
        EXPECT_EQ(nvtest::ReadNvlWithPython(file).size(), 12u);
        EXPECT_EQ(systemLog, std::vector<std::string>{"The damaged list file \"" + file +
                                                      "\" was saved with the 12 tests read; its former bytes are "
                                                      "kept in \"" +
                                                      Path(c.keptIn) + "\""});
        // Saved whole: a second save writes the list only, and says nothing.
        systemLog.clear();
        ASSERT_TRUE(form->SaveList());
        EXPECT_TRUE(systemLog.empty());
    }
}

// A backup that cannot be written stops the save over the damaged file: the file keeps its bytes and
// the list stays modified.
TEST_F(MainFormTest, NoSaveOverADamagedListWithoutItsBackup) {
    const std::string file = Path("cut.nvl");
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                    "' 8 12");
    const std::string original = ReadWholeFile(file);
    prompt.answers = {mrYes};
    form->LoadList(file);
    ASSERT_EQ(tests.Count(), 12);
    // A folder where the copy would go: it cannot be replaced by a file.
    std::filesystem::create_directory(Path("cut.damaged.~nv"));
    form->DisableTest(*tests.GetTest(0));
    EXPECT_FALSE(form->SaveList());
    EXPECT_TRUE(form->FModified);
    EXPECT_EQ(ReadWholeFile(file), original);
    EXPECT_EQ(prompt.asked.back().text.rfind("Cannot save TestList to file \"" + file + "\"\r", 0), 0u);
    ASSERT_FALSE(systemLog.empty());
    EXPECT_EQ(systemLog.back().rfind("Cannot save TestList to file \"" + file + "\": ", 0), 0u) << systemLog.back();
}

TEST_F(MainFormTest, SaveAsThatFailsKeepsTheOldFileAndName) {
    const std::string file = WriteSampleList("mon.nvl");
    form->LoadList(file);
    const std::string before = ReadWholeFile(file);
    form->DisableTest(*tests.GetTest(0));
    EXPECT_FALSE(form->SaveListAs(Path("no-such-folder/copy.nvl")));
    EXPECT_EQ(form->FListFileName, file);
    EXPECT_TRUE(form->FModified);
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text.rfind("Cannot save TestList to file \"" + Path("no-such-folder/copy.nvl") + "\"\r", 0),
              0u);
    // The monitor's own log names the failed save as well, not only the message to the operator.
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_EQ(systemLog[0].rfind("Cannot save TestList to file \"" + Path("no-such-folder/copy.nvl") + "\": ", 0), 0u)
        << systemLog[0];

    EXPECT_TRUE(form->SaveListAs(Path("copy.nvl")));
    EXPECT_EQ(form->FListFileName, Path("copy.nvl"));
    EXPECT_FALSE(form->FModified);
    EXPECT_EQ(ReadWholeFile(file), before);
}

// The service's stop: SaveMode (0 save changes, 1 drop them) x StoreStatistics, on the file's bytes and time.
TEST_F(MainFormTest, ServiceStopFollowsTheSavingRules) {
    const struct {
        const char* name;
        bool modify;
        int saveMode;
        bool storeStatistics;
        bool changedOnDisk;
        bool rewritten;
    } cases[] = {
        {"edited, save changes", true, 0, false, false, true},
        {"edited, discard changes", true, 1, true, false, false},
        {"statistics only, stored", false, 1, true, false, true},
        {"statistics only, not stored", false, 1, false, false, false},
        {"statistics, file changed by someone else", false, 0, true, true, false},
    };
    ServiceMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteSampleList("svc.nvl");
        SetFileTime(file, 1600000000);  // long ago, so a rewrite shows in the time
        Edit([&](TSettings& s) {
            s.Service.SaveMode = c.saveMode;
            s.Misc.StoreStatistics = c.storeStatistics;
        });
        form->LoadList(file);
        const std::string before = ReadWholeFile(file);
        tests.GetTest(0)->TestsCount = 41;  // statistics change without marking the list modified
        if (c.modify) form->DisableTest(*tests.GetTest(1));
        if (c.changedOnDisk) SetFileTime(file, time(nullptr) + 3600);
        const time_t stampBefore = FileSeconds(file);

        form->ServiceStopRequest();

        EXPECT_EQ(ReadWholeFile(file) != before, c.rewritten);
        EXPECT_EQ(FileSeconds(file) != stampBefore, c.rewritten);
        if (c.rewritten) {
            TFoldersList f;
            TTestList t;
            LoadTestListFile(file, f, t, false);
            if (c.storeStatistics) {
                EXPECT_EQ(t.GetTest(0)->TestsCount, 41);
            }
            EXPECT_EQ(t.GetTest(1)->Disabled, c.modify);
        }
    }
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(MainFormTest, NewListNeverSavesAtServiceStop) {
    ServiceMode = true;
    AddTest(tests, "router", 0);
    form->SetModified(true);
    Edit([](TSettings& s) { s.Service.SaveMode = 0; });
    form->ServiceStopRequest();
    EXPECT_TRUE(prompt.saveRequests.empty());
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(MainFormTest, MonitoringWritesTheSystemLogAndRunsPauseProfiles) {
    std::vector<int32_t> profiles;
    std::vector<bool> cycle;
    form->Services.ExecuteScheduledActions = [&](int32_t id) { profiles.push_back(id); };
    form->Services.SetCycleActive = [&](bool on) { cycle.push_back(on); };
    Edit([](TSettings& s) {
        s.MonitorPause = {0.0, true, true, true, 7, 8};
    });
    form->StartMonitoring();
    EXPECT_TRUE(form->IsMonitoring());
    EXPECT_FALSE(Settings()->MonitorPause.Paused);
    form->StopMonitoring();
    EXPECT_TRUE(form->IsMonitoringStopped());
    EXPECT_EQ(systemLog, (std::vector<std::string>{"Monitor started", "Monitor stopped"}));
    EXPECT_EQ(profiles, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(cycle, (std::vector<bool>{true, false}));
}

TEST_F(MainFormTest, AlertProfilesRunOnlyOnARealChange) {
    std::vector<int32_t> profiles;
    form->Services.ExecuteScheduledActions = [&](int32_t id) { profiles.push_back(id); };
    Edit([](TSettings& s) { s.AlertsPause = {0.0, false, true, true, 3, 4}; });
    form->DisableAlerts();
    form->DisableAlerts();
    EXPECT_TRUE(form->AlertsDisabled());
    form->EnableAlerts();
    form->EnableAlerts();
    EXPECT_FALSE(form->AlertsDisabled());
    EXPECT_EQ(profiles, (std::vector<int32_t>{3, 4}));
}

TEST_F(MainFormTest, TrayIconFollowsEnableAndRemove) {
    TCustomTest& bad = AddTest(tests, "bad", 0);
    TCustomTest& unknown = AddTest(tests, "unknown", 0);
    AddTest(tests, "good", 0);
    bad.SetStatus(2, "down", 0);  // a bad status
    ASSERT_TRUE(bad.IsBad());
    unknown.SetStatus(3, "?", 0);
    ASSERT_TRUE(unknown.IsUnknown());
    form->SetTrayIconByTests();
    EXPECT_EQ(form->TrayIconSet(), kTrayIconRed);

    // Enabling a test whose last result was bad turns the icon red before it runs again.
    form->DisableTest(bad);
    form->SetBlueTrayIcon();
    form->EnableTest(bad);
    EXPECT_EQ(form->TrayIconSet(), kTrayIconRed);

    // Removing the only bad test leaves yellow while an unknown one remains, then blue.
    prompt.answers = {mrYes};
    EXPECT_TRUE(form->RemoveTests({&bad}));
    EXPECT_EQ(prompt.asked.back().text, "1 test(s) will be deleted. Are you sure?");
    EXPECT_EQ(form->TrayIconSet(), kTrayIconYellow);
    prompt.answers = {mrNo};
    EXPECT_FALSE(form->RemoveTests({&unknown}));
    EXPECT_EQ(tests.Count(), 2);
    prompt.answers = {mrYes};
    form->RemoveTests({&unknown});
    EXPECT_EQ(form->TrayIconSet(), kTrayIconBlue);
}

// A test that is checking counts by the result of its last completed run, whatever state came between
// (waiting for its master, out of schedule): the tray does not turn blue while a bad test is checked
// again.
TEST_F(MainFormTest, ACheckingTestCountsByItsLastCompletedResult) {
    struct Case {
        const char* what;
        uint8_t last;     // the last completed result
        uint8_t between;  // the state before the check (0: none)
        bool unknownIsBad;
        bool bad, unknown;
    } cases[] = {
        {"bad", 8, 0, false, true, false},
        {"bad, then waiting for its master", 8, 11, false, true, false},
        {"bad, then out of schedule", 2, 12, false, true, false},
        {"unknown, then waiting for its master", 3, 11, false, false, true},
        {"unknown counted as bad, then out of schedule", 4, 12, true, true, false},
        {"good, then waiting for its master", 7, 11, false, false, false},
    };
    for (const Case& c : cases) {
        tests.Clear(true);
        TCustomTest& t = AddTest(tests, c.what, 0);
        t.UnknownIsBad = c.unknownIsBad;
        t.SetStatus(c.last, "", 0);
        if (c.between) t.SetStatus(c.between, "", 0);
        t.SetStatus(5, "", 0);  // "Checking.."
        ASSERT_TRUE(t.IsChecking()) << c.what;
        EXPECT_EQ(form->HasBadTests(0, true), c.bad) << c.what;
        EXPECT_EQ(form->HasUnknownTests(0, true), c.unknown) << c.what;
    }
}

TEST_F(MainFormTest, ResetAllLeavesDisabledTestsButAFolderResetDoesNot) {
    TCustomTest& on = AddTest(tests, "on", 0);
    TCustomTest& off = AddTest(tests, "off", 0);
    on.TestsCount = off.TestsCount = 9;
    off.SetDisabled(true);
    form->ResetAllTests();
    EXPECT_EQ(on.TestsCount, 0);
    EXPECT_EQ(off.TestsCount, 9);
    form->ResetFolderStatistics(0, false);
    EXPECT_EQ(off.TestsCount, 0);
}

TEST_F(MainFormTest, CopiesGetNewIdsAndTheTargetFolder) {
    const int32_t target = AddFolder(folders, "Target", 0);
    TCustomTest& a = AddTest(tests, "a", 0);
    a.TestsCount = 5;
    form->CopyTests({&a}, target);
    ASSERT_EQ(tests.Count(), 2);
    const TCustomTest& copy = *tests.GetTest(1);
    EXPECT_EQ(copy.Title, "a");
    EXPECT_EQ(copy.FolderId, target);
    EXPECT_NE(copy.TestId, a.TestId);
    EXPECT_EQ(copy.TestsCount, 0);
    EXPECT_TRUE(form->FModified);
}

TEST_F(MainFormTest, StartUpSwitchesTheProcessListCacheOn) {
    EXPECT_FALSE(ProcessListCacheOn()) << "no cache before the start-up";
    form->InitMainForm();
    EXPECT_TRUE(ProcessListCacheOn());
    SetProcessListCache(false);
}

}  // namespace
}  // namespace nv::testing
