// The main window's text import and export and the host-list import, headless: the files go to disk
// and are read back by independent Python readers of the formats; questions are scripted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/settings/settings_helpers.h"
#include "core/files/test_text_export.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/logging/logging.h"
#include "front/main_form/file_commands.h"
#include "front/main_form/host_list_import.h"
#include "front/main_form/import_checks.h"
#include "front/main_form/import_messages.h"
#include "front/main_form/main_form.h"
#include "tests/front/front_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/unopened_fifos.h"

namespace nv::testing {
namespace {

// These tests run the text export, the text import and the host-list import the way the operator
// reaches them. A scripted prompt answers the questions and file dialogs, and a command or
// form->ImportFromText does the work. The results are then checked in the lists, the message
// window, the system log or the written file. The fixture puts its own users and message window
// behind pointers that the program shares, so TearDown has to put those back before the members
// go. Export files and host lists are also compared with what separate Python scripts read from
// the same bytes.
class RecordingImportWindow : public TImportMessageSink {
public:
    std::vector<std::string> lines;
    int finished = 0;
    // The returned index is that of the line just added, so the first line gives 0.
    int AddLine(const std::string& text) override {
        lines.push_back(text);
        return static_cast<int>(lines.size()) - 1;
    }
    void ImportFinished() override { ++finished; }
};

// Binary mode keeps each CR LF as it is on disk, which the checks for "\r\n" in an export depend
// on. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ImportExportTest : public FrontTest {
protected:
    // The base SetUp comes first, since Path and Edit are used below. NewTestList fills the pair
    // of lists before the form is built over them, because the form works on these same objects
    // rather than on lists of its own.
    void SetUp() override {
        FrontTest::SetUp();
        NewTestList(folders, tests);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        // The sink is a plain pointer to a member of this fixture, so TearDown must clear it
        // before the fixture is destroyed.
        SetImportMessageSink(&window);
        // The system log is a file of its own, read back as the operator would.
        Edit([this](TSettings& s) {
            s.Logging.SysLogSameFile = false;
            s.Logging.SysLogFileName = Path("system.txt");
        });
        addEvents = 0;
        // The counter shows whether an import reports its tests one by one. An import is expected
        // to leave it at 0 and to put the handler back, so that a plain AddTest afterwards makes
        // it 1.
        tests.OnAddTest = [this](TTestList&, TCustomTest&) { ++addEvents; };
        // The operator "local" holds every right.
        TUserRec local;
        local.ID = 1;
        local.Name = "local";
        local.Status = usEnabled;
        local.Rights = 0x1FFF;
        // The record must be in the list before CurrentUserID names it, as the id 1 is what ties
        // the two together. Rights 0x1FFF sets the low thirteen bits, and a test that needs a
        // refusal clears one of them in the stored record.
        users.Add(local, true);
        savedUsers = UsersList;
        UsersList = &users;
        CurrentUserID = 1;
        TempUserID = -1;
    }
    void TearDown() override {
        // UsersList points at a member of this fixture, so the earlier list goes back before that
        // member dies. The log files are closed and the form is released while the lists and the
        // base fixture are still there.
        UsersList = savedUsers;
        CurrentUserID = -1;
        TempUserID = -1;
        CloseLogFiles();
        SetImportMessageSink(nullptr);
        form.reset();
        FrontTest::TearDown();
    }
    int32_t Folder(const std::string& name, int32_t parent) {
        TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        // AddCopy gives a position in the list and GetFolder turns it into the folder. The id is
        // returned because ParentId and FolderId refer to folders by id, not by position.
        return folders.GetFolder(folders.AddCopy(f, false))->Id;
    }
    TCustomTest& Test(const std::string& title, int32_t folder) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = folder;
        // The list owns the test after the move. The reference points at the list's object, so it
        // must not be used once that test has been removed.
        return *tests.GetTest(tests.AddTest(std::move(t), false));
    }
    std::vector<std::string> SystemLogLines() {
        // Closing the log first puts on disk whatever the logger still holds, so the file read
        // below is complete. The CR is stripped from each line because the file is read in binary
        // mode.
        CloseLogFiles();
        std::vector<std::string> out;
        std::istringstream in(ReadFile(Path("system.txt")));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    bool LogHas(const std::string& text) {
        // The text may stand anywhere in a line, so a prefix that the logger adds does not matter.
        // The file is closed and read again on each call, so a call sees what was logged since the
        // last one.
        for (const std::string& l : SystemLogLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    QJsonObject ReadExport(const std::string& file) {
        const std::string out =
            nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/export_file_reader.py '" + file + "'");
        // If the script prints no valid JSON, the object is empty, and so is its "errors" array. A
        // test must therefore also check something that has to be present, such as the mode, the
        // count or the number of folders.
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    RecordingImportWindow window;
    int addEvents = 0;
    TUsersList users;
    TUsersList* savedUsers = nullptr;
};

std::vector<int> Numbers(const QJsonArray& a) {
    std::vector<int> v;
    for (const auto& x : a) v.push_back(x.toInt());
    return v;
}

// --- export ---

TEST_F(ImportExportTest, ExportFilesOfAllFourModesReadBackByAnIndependentReader) {
    // Web is created after Desktops but lies under Servers, so the expected paths show that the
    // export follows the tree and not the order of creation. The seven tests are three in Servers,
    // three in Desktops and one in Web. That gives 7 for all, 3 + 1 = 4 for Servers with its
    // subfolder, and 3 for Servers alone.
    const int32_t a = Folder("Servers", 0);
    const int32_t b = Folder("Desktops", 0);
    const int32_t a1 = Folder("Web", a);
    for (int i = 1; i <= 3; ++i) Test("srv" + std::to_string(i), a);
    for (int i = 1; i <= 3; ++i) Test("pc" + std::to_string(i), b);
    Test("nginx", a1);
    const std::string longName = Path(std::string(90, 'n') + ".nvl");
    form->FListFileName = longName;

    struct Case {
        const char* what;
        std::function<void()> run;
        std::string mode;
        std::vector<std::string> folderPaths;
        int count;
    };
    std::vector<const TCustomTest*> three = {tests.GetTest(0), tests.GetTest(4), tests.GetTest(6)};
    std::vector<Case> cases = {
        {"all tests", [&] { Exportalltests1Click(*form); }, "All_Tests",
         {"Root\\", "Root\\Servers\\", "Root\\Servers\\Web\\", "Root\\Desktops\\"}, 7},
        {"folder and subfolders", [&] { form->FCurrentFolderId = a; Exportcurrentfolderandsubfolders1Click(*form); },
         "Current_Folder_And_Subfolders", {"Root\\Servers\\", "Root\\Servers\\Web\\"}, 4},
        {"folder only", [&] { form->FCurrentFolderId = a; Exportcurrentfolderonly1Click(*form); },
         "Current_Folder_Only", {"Root\\Servers\\"}, 3},
        {"selected", [&] { Exportselectedtests1Click(*form, three); }, "Selected_Tests", {}, 3},
    };
    // Each case writes a file of its own and gets one scripted save answer, so a command cannot
    // pass on the output of the one before it.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string file = Path("export" + std::to_string(i) + ".txt");
        prompt.saveAnswers = {file};
        c.run();
        ASSERT_FALSE(prompt.saveRequests.empty()) << c.what;
        EXPECT_EQ(prompt.saveRequests.back().filter, "Text files|*.txt|All files|*.*");
        EXPECT_EQ(prompt.saveRequests.back().defaultExt, "txt");
        const QJsonObject r = ReadExport(file);
        EXPECT_TRUE(r["errors"].toArray().isEmpty()) << c.what << ": " << QJsonDocument(r["errors"].toArray()).toJson().toStdString();
        EXPECT_EQ(r["mode"].toString().toStdString(), c.mode) << c.what;
        EXPECT_EQ(r["source"].toString().toStdString(), longName) << c.what << ": a long name is not cut";
        EXPECT_EQ(r["count"].toInt(), c.count) << c.what;
        std::vector<std::string> paths;
        for (const auto& f : r["folders"].toArray()) paths.push_back(f.toObject()["path"].toString().toStdString());
        EXPECT_EQ(paths, c.folderPaths) << c.what;
        // A selection is written without a folder section, so its expected path list is empty and
        // each test carries its destination itself.
        if (c.mode == "Selected_Tests") {
            const QJsonArray t = r["tests"].toArray();
            ASSERT_EQ(t.size(), 3);
            EXPECT_EQ(t[1].toObject()["title"].toString(), "pc2");
            EXPECT_EQ(t[1].toObject()["dest"].toString(), "Root\\Desktops\\");
        }
    }
}

TEST_F(ImportExportTest, TwoFoldersOfThreeTestsNumberOneToSix) {
    const int32_t a = Folder("A", 0);
    const int32_t b = Folder("B", 0);
    for (int i = 0; i < 3; ++i) Test("a" + std::to_string(i), a);
    for (int i = 0; i < 3; ++i) Test("b" + std::to_string(i), b);
    prompt.saveAnswers = {Path("six.txt")};
    Exportalltests1Click(*form);
    const QJsonObject r = ReadExport(Path("six.txt"));
    EXPECT_TRUE(r["errors"].toArray().isEmpty());
    const QJsonArray f = r["folders"].toArray();
    // Root is listed although it holds no test, so A and B are entries 1 and 2. The numbers run on
    // across folders: B starts at 4 and not at 1 again.
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(Numbers(f[1].toObject()["tests"].toArray()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Numbers(f[2].toObject()["tests"].toArray()), (std::vector<int>{4, 5, 6}));
    const std::string text = ReadFile(Path("six.txt"));
    // Numbers below ten are padded to two digits in the heading, while the closing line has the
    // plain count.
    EXPECT_NE(text.find("; ------- Test #01 -------\r\n"), std::string::npos);
    EXPECT_NE(text.find("; ------- Test #06 -------\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\n; Exported 6 tests\r\n"));
}

TEST_F(ImportExportTest, ExportCommandsRefuseWithoutFolderSelectionOrRight) {
    Test("a", 0);
    // No folder has the id -1, so both folder commands must stop with a message. The empty
    // selection stops the third one, and in all three cases this happens before a file name is
    // asked for.
    form->FCurrentFolderId = -1;
    Exportcurrentfolderonly1Click(*form);
    Exportcurrentfolderandsubfolders1Click(*form);
    Exportselectedtests1Click(*form, {});
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"Please, select a folder", "Please, select a folder",
                                                      "Please, select a test(s)"}));
    EXPECT_TRUE(prompt.saveRequests.empty());

    // An operator without right 2 is asked to log in; refused, no file is asked for.
    users.FindByID(1)->Rights = 0x1FFF & ~2;
    // Exporting all tests needs neither a folder nor a selection, so only the missing right can
    // stop it here. 0x1FFF & ~2 is 0x1FFD: every other right is still held.
    Exportalltests1Click(*form);
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
    EXPECT_TRUE(prompt.saveRequests.empty());
}

// --- text import ---

// A file of three tests: two without a folder, one for "Root\Servers".
std::string ImportFile(const std::vector<std::string>& titles, const std::string& destFolder = "") {
    std::string text = "; written by hand\r\n";
    for (const std::string& t : titles) {
        text += "Method = Ping\r\nTitle = " + t + "\r\nHost = 127.0.0.1\r\n";
        if (!destFolder.empty()) text += "DestFolder = " + destFolder + "\r\n";
        text += "\r\n";
    }
    return text;
}

TEST_F(ImportExportTest, ImportedTestsWithoutFolderLandInTheCurrentFolder) {
    const int32_t servers = Folder("Servers", 0);
    const int32_t web = Folder("Web", servers);
    WriteFile(Path("in.nvi"), ImportFile({"one", "two"}) + ImportFile({"three"}, "Root\\Servers"));
    // The current folder is Web and "three" names Servers, so the question must count two folders:
    // Web for the two tests without a DestFolder, and Servers for the third.
    form->FCurrentFolderId = web;
    prompt.openAnswers = {Path("in.nvi")};
    prompt.answers = {mrYes};
    Importfromtxtfile1Click(*form);
    ASSERT_EQ(prompt.openRequests.size(), 1u);
    EXPECT_EQ(prompt.openRequests[0].filter, "Import files (NVI,Txt)|*.nvi;*.txt|All files|*.*");
    EXPECT_EQ(prompt.openRequests[0].defaultExt, "nvi");
    ASSERT_EQ(AskedTexts(), std::vector<std::string>{"3 test(s) will be imported into 2 folder(s).\r\nProceed?"});
    ASSERT_EQ(tests.Count(), 3);
    // The tests are looked up by name, so this check does not depend on the order in which the
    // import adds them.
    EXPECT_EQ(tests.GetTest(tests.IndexOfName("one", 0))->FolderId, web);
    EXPECT_EQ(tests.GetTest(tests.IndexOfName("two", 0))->FolderId, web);
    EXPECT_EQ(tests.GetTest(tests.IndexOfName("three", 0))->FolderId, servers);
    EXPECT_TRUE(form->FModified);
    EXPECT_EQ(addEvents, 0) << "the added-test event is off during the import";
    tests.AddTest(CreateTestByMethod(0), false);
    EXPECT_EQ(addEvents, 1) << "and on again afterwards";
    ASSERT_FALSE(window.lines.empty());
    EXPECT_EQ(window.lines.back(), "Done\r\n tasks imported: 3\r\n errors: 0\r\n warnings: 0\r\n");
    EXPECT_EQ(window.finished, 1);
}

TEST_F(ImportExportTest, ConfirmImportTexts) {
    const int32_t servers = Folder("Servers", 0);
    WriteFile(Path("current.nvi"), ImportFile({"a", "b"}));
    WriteFile(Path("two.nvi"), ImportFile({"a"}) + ImportFile({"b"}, "Root\\Servers"));
    WriteFile(Path("empty.nvi"), "; nothing here\r\n");
    WriteFile(Path("bad.nvi"), "DestFolder = Root\\Nowhere\r\n" + ImportFile({"a"}));
    prompt.answers = {mrYes, mrNo};
    EXPECT_TRUE(ConfirmImport(Path("current.nvi"), servers, folders));
    EXPECT_FALSE(ConfirmImport(Path("two.nvi"), 0, folders));
    EXPECT_FALSE(ConfirmImport(Path("empty.nvi"), servers, folders));
    EXPECT_FALSE(ConfirmImport(Path("bad.nvi"), servers, folders));
    EXPECT_EQ(AskedTexts(),
              (std::vector<std::string>{
                  "2 test(s) will be imported into current folder (\"Root\\Servers\\\").\r\nProceed?",
                  "2 test(s) will be imported into 2 folder(s).\r\nProceed?",
                  "Error: file does not contain any valid test record.\r\nList of tests cannot be imported",
                  "Error: Invalid folder name (line #1)\r\nList of tests cannot be imported"}));
}

TEST_F(ImportExportTest, DuplicatesAnsweredYesNoThenYesToAll) {
    for (const char* t : {"d1", "d2", "d3", "d4", "d5"}) Test(t, 0);
    // Names are compared without regard to case, so D5 clashes with d5, while "fresh" clashes with
    // nothing. Read from the end, d1, d2 and d3 each ask, and "Yes to all" at d3 then covers d4
    // and D5 without a question. Of six tests one is skipped, so five are added to the five
    // already there.
    WriteFile(Path("dup.nvi"), ImportFile({"D5", "d4", "fresh", "d3", "d2", "d1"}));
    // The check runs from the last imported test to the first: d1 Yes, d2 No, d3 Yes to all.
    prompt.answers = {mrYes, mrNo, mrYesToAll};
    form->ImportFromText(Path("dup.nvi"), 0, false, false, false);
    ASSERT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[0].text, "Test named \"d1\" already exists on the list\r\nAdd test anyway?");
    EXPECT_EQ(prompt.asked[0].buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
    EXPECT_EQ(prompt.asked[2].text, "Test named \"d3\" already exists on the list\r\nAdd test anyway?");
    EXPECT_EQ(tests.Count(), 5 + 5);  // d2 skipped
    const std::vector<std::string> expected = {
        "  Test named \"d1\" already exists on the list !  -  added",
        "  Test named \"d2\" already exists on the list !  -  skipped",
        "  Test named \"d3\" already exists on the list !  -  added",
        "  Test named \"d4\" already exists on the list !  -  added",
        "  Test named \"D5\" already exists on the list !  -  added",
        "Done\r\n tasks imported: 5\r\n errors: 0\r\n warnings: 5\r\n"};
    // The min keeps the start of the range inside the vector when fewer than six lines were
    // written. The comparison then fails with a readable difference instead of reading before the
    // first element.
    std::vector<std::string> tail(window.lines.end() - std::min<size_t>(window.lines.size(), 6), window.lines.end());
    EXPECT_EQ(tail, expected);
    // Ids stay unique.
    std::set<int32_t> ids;
    for (int i = 0; i < tests.Count(); ++i) ids.insert(tests.GetTest(i)->TestId);
    EXPECT_EQ(ids.size(), 10u);
}

// A list whose test ids reached the top of their range: the imported tests get ids above 0 that no
// other test holds, and the tests already there keep theirs.
TEST_F(ImportExportTest, ImportsIntoAListAtTheTopOfItsIdsGiveUniqueIdsAboveZero) {
    // One more than INT32_MAX does not fit an int32_t, so a new id cannot simply be the highest
    // plus one. Ids 1 and 2 are taken as well, so counting again from 1 has to step over them.
    for (int32_t id : {1, 2, INT32_MAX}) {
        auto t = CreateTestByMethod(0);
        t->Title = "held" + std::to_string(id);
        t->TestId = id;
        // With true the test keeps the id it was given. The last loop of this test relies on that
        // when it finds 1, 2 and INT32_MAX again.
        tests.AddTest(std::move(t), true);
    }
    WriteFile(Path("top.nvi"), ImportFile({"n1", "n2", "n3"}));
    EXPECT_EQ(form->ImportFromText(Path("top.nvi"), 0, false, false, true), 3);
    std::set<int32_t> ids;
    for (int i = 0; i < tests.Count(); ++i) {
        EXPECT_GT(tests.GetTest(i)->TestId, 0) << tests.GetTest(i)->Title;
        ids.insert(tests.GetTest(i)->TestId);
    }
    // Three held ids and three new ones make six. A smaller set would mean that two tests share an
    // id.
    EXPECT_EQ(ids.size(), 6u);
    for (int32_t id : {1, 2, INT32_MAX}) EXPECT_EQ(tests.FindById(id)->Title, "held" + std::to_string(id));
}

TEST_F(ImportExportTest, ScriptModeAsksNothingAndLogs) {
    Test("dup", 0);
    // The file has one test for each outcome: "dup" is already on the list and is skipped with a
    // warning, "new" is added, and the unknown method is an error. The return value counts only
    // the added test, so it is 1.
    WriteFile(Path("s.nvi"), ImportFile({"dup", "new"}) + "Method = NoSuchMethod\r\n");
    const int added = form->ImportFromText(Path("s.nvi"), 0, true, true, true);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(window.lines.empty());
    EXPECT_TRUE(LogHas("ImportWarning:  Test named \"dup\" already exists on the list !  -  skipped"));
    EXPECT_TRUE(LogHas("ImportError: "));
    EXPECT_TRUE(LogHas("Import done (tasks imported: 1,  errors: 1,  warnings: 1"));

    // Without WriteLog nothing goes to the log.
    const size_t before = SystemLogLines().size();
    form->ImportFromText(Path("s.nvi"), 0, false, false, true);
    // SystemLogLines closes the log again before it counts, so a line still held back by the
    // logger would show up here too.
    EXPECT_EQ(SystemLogLines().size(), before);
}

TEST_F(ImportExportTest, ATimeOutOutOfRangeIsNamedInTheImportWindowAndTheDefaultKept) {
    // Once "errors: 0, warnings: 0", and the TCP test stayed "Checking.." for ever against a silent peer.
    WriteFile(Path("t.nvi"),
              "Method = Tcp\r\nTitle = silent\r\nHost = 127.0.0.1\r\nPort = 7\r\nTimeout = -1\r\n"
              "Method = UDP\r\nTitle = echo\r\nServer = 127.0.0.1\r\nPort = 7\r\nTimeout = 2147484\r\n");
    const int before = tests.Count();
    form->ImportFromText(Path("t.nvi"), 0, false, false, false);
    ASSERT_EQ(tests.Count(), before + 2);
    // A wrong value costs only that value and not its test: two errors are counted, yet both tests
    // are imported.
    const std::vector<std::string> expected = {"  Wrong Timeout value in line #5", "  Wrong Timeout value in line #10",
                                               "Done\r\n tasks imported: 2\r\n errors: 2\r\n warnings: 0\r\n"};
    std::vector<std::string> tail(window.lines.end() - std::min<size_t>(window.lines.size(), 3), window.lines.end());
    EXPECT_EQ(tail, expected);
    // The cast to a reference throws if the object is of another class, so these lines also check
    // that the TCP test was added before the UDP test.
    EXPECT_EQ(dynamic_cast<TTCPTest&>(*tests.GetTest(before)).Rec.Timeout, 0);
    EXPECT_EQ(dynamic_cast<TUDPTest&>(*tests.GetTest(before + 1)).Rec.Timeout, 0);
}

// --- host lists ---

struct HostListCase {
    const char* what;
    std::string text;
};

TEST_F(ImportExportTest, HostListLinesAgreeWithAnIndependentReader) {
    const int32_t target = Folder("Lintora", 0);
    // Most cases name the rule they try. In "6O" the second character is the letter O and not a
    // zero. 86399 seconds is 23:59:59, the last interval that fits in a day, and 86400 is refused.
    // 3000000 seconds is 3000000000 milliseconds, more than an int32 can hold.
    const HostListCase cases[] = {
        {"the two examples", "server1 60 5 3 Mail server >RUN< notepad.exe\nserver2 3600 2 1\n"},
        {"tabs and blank runs", "\t host-a \t 120\t\t10   2   a  comment  with  blanks \n"},
        {"run marker only", "h 1 1 1 >RUN<prog\nh2 59 1 70000 before>RUN<after>RUN<x\n"},
        {"fewer than four words stop", "ok 60 1 1 fine\nbad 60 1\nnever 60 1 1\n"},
        {"a day stops", "ok 86399 1 1\nday 86400 1 1\nnever 60 1 1\n"},
        {"a non-number stops", "ok 60 1 1\nx 6O 1 1\n"},
        {"negative interval stops", "x -5 1 1\n"},
        {"CR LF line ends", "crlf1 60 5 3\r\ncrlf2 30 1 1 note\r\n"},
        {"blank lines are skipped", "a 1 1 1\n\n   \t \nb 2 2 2\n"},
        {"a huge time-out stops", "t 60 3000000 1\n"},
    };
    for (const HostListCase& c : cases) {
        const std::string file = Path("nvmonitor.lst");
        WriteFile(file, c.text);
        TTestList list;
        // The cases share one counter, so it starts again at 0 for each list.
        addEvents = 0;
        list.OnAddTest = [this](TTestList&, TCustomTest&) { ++addEvents; };
        std::string stop;
        try {
            // A bad line ends the reading with an exception, but the tests read before it stay in
            // the list. They are compared below together with the stop itself.
            ReadLintoraHostList(file, list, target);
        } catch (const EConvertError& e) {
            stop = e.what();
        }
        EXPECT_EQ(addEvents, 0) << c.what;
        ASSERT_TRUE(list.OnAddTest) << c.what << ": the event is back on";
        std::string ours;
        for (int i = 0; i < list.Count(); ++i) {
            auto& t = dynamic_cast<TPingTest&>(*list.GetTest(i));
            int h = 0, m = 0, s = 0, ms = 0;
            // The interval is held as a time of day, so it is split and added up to seconds again
            // for the comparison: 86399 comes back as 23 * 3600 + 59 * 60 + 59.
            DecodeTime(t.Interval, h, m, s, ms);
            ours += t.Title + "\t" + std::to_string(h * 3600 + m * 60 + s) + "\t" + std::to_string(t.Rec.Timeout) +
                    "\t" + std::to_string(t.Rec.Retries) + "\t" + t.Comment + "\n";
            EXPECT_EQ(t.Rec.Host, t.Title);
            EXPECT_EQ(t.Rec.MaxLostRatio, 100);
            EXPECT_EQ(t.Rec.DisplayMode, 1);
            EXPECT_EQ(t.Rec.PacketSize, 0);
            EXPECT_EQ(t.ScheduleId, -1);
            EXPECT_EQ(t.AlertProfileId, -1);
            EXPECT_EQ(t.AgentId, -1);
            EXPECT_EQ(t.FolderId, target);
            EXPECT_TRUE(t.UseCommonLog);
            EXPECT_GT(t.CreatedTime, 0.0);
        }
        ours += stop.empty() ? "END" : "STOP";
        std::string theirs = nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                             "/tests/support/host_list_reader.py '" + file + "'");
        while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
        // What follows STOP in the script's output is cut off, so the two readers must agree on
        // where they stop but not on the wording of the reason.
        if (const size_t p = theirs.rfind("STOP"); p != std::string::npos) theirs.resize(p + 4);
        EXPECT_EQ(ours, theirs) << c.what << (stop.empty() ? "" : " (" + stop + ")");
    }
}

TEST_F(ImportExportTest, HostListExamplesGiveTheirFields) {
    TPingTest t;
    ParseLintoraLine("server1 60 5 3 Mail server >RUN< notepad.exe", t, 7);
    EXPECT_EQ(t.Title, "server1");
    // 60 seconds becomes one minute as a time of day, and the time-out of 5 seconds is stored as
    // 5000 milliseconds. The comment ends before the run marker, without the blank in front of it.
    EXPECT_DOUBLE_EQ(t.Interval, EncodeTime(0, 1, 0, 0));
    EXPECT_EQ(t.Rec.Timeout, 5000);
    EXPECT_EQ(t.Rec.Retries, 3);
    EXPECT_EQ(t.Comment, "Mail server");
    TPingTest u;
    ParseLintoraLine("server2 3600 2 1", u, 7);
    EXPECT_DOUBLE_EQ(u.Interval, EncodeTime(1, 0, 0, 0));
    EXPECT_EQ(u.Rec.Timeout, 2000);
    EXPECT_EQ(u.Rec.Retries, 1);
    EXPECT_EQ(u.Comment, "");
    TPingTest v;
    // Four words are the least a line may have: name, interval, time-out and retries. This one has
    // three.
    EXPECT_THROW(ParseLintoraLine("x 60 1", v, 7), EConvertError);
    try {
        ParseLintoraLine("x 6O 1 1", v, 7);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'6O' is not a valid integer value");
    }
    // A line whose comment the test list could not save is refused as a malformed one is; one at the
    // bound is read whole.
    TPingTest w;
    try {
        // The part "h 60 1 1 " is nine bytes long, so with 65527 more the line has 65536 bytes,
        // one too many. The next call has 65526 more and reaches exactly 65535.
        ParseLintoraLine("h 60 1 1 " + std::string(65527, 'c'), w, 7);
        ADD_FAILURE() << "no refusal";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "The line is 65536 bytes long; a list file holds texts of at most 65535 bytes");
    }
    ParseLintoraLine("h 60 1 1 " + std::string(65526, 'c'), w, 7);
    EXPECT_EQ(w.Comment, std::string(65526, 'c'));
}

TEST_F(ImportExportTest, LintoraMenuImportKeepsTestsBeforeABadLine) {
    const int32_t current = Folder("Hosts", 0);
    form->FCurrentFolderId = current;
    // The third line has the interval that does not fit in a day. Tests a and b must stay, and d
    // must not be read although its own line is good.
    WriteFile(Path("nvmonitor.lst"), "a 60 1 1\nb 60 1 1\nc 86400 1 1\nd 60 1 1\n");
    // A folder to the user's registry: the dialog starts in Lintora's folder.
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    WriteFile(Path("reg.tmp"), "");
    std::filesystem::create_directories(Path("config/norvane"));
    WriteFile(Path("config/norvane/registry.ini"), "[Software\\Tarnwell\\Lintora]\nLastRunPath=/opt/lintora/lintora.bin\n");
    // The registry value names the program file. The folder is that path without the file name,
    // with its closing slash kept.
    EXPECT_EQ(GetLintoraFolder(), "/opt/lintora/");

    // The first answer declines a new folder, so the tests go into the current one. The second
    // closes the message about the bad line.
    prompt.answers = {mrNo, mrOk};
    prompt.openAnswers = {Path("nvmonitor.lst")};
    ImportfromLintora1Click(*form);
    ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(prompt.openRequests.size(), 1u);
    EXPECT_EQ(prompt.openRequests[0].initialDir, "/opt/lintora/");
    EXPECT_EQ(prompt.openRequests[0].fileName, "nvmonitor.lst");
    EXPECT_EQ(prompt.openRequests[0].filterIndex, 2);
    EXPECT_EQ(tests.Count(), 2);
    EXPECT_TRUE(form->FModified) << "the tests read before the bad line stay and must be saved";
    ASSERT_EQ(AskedTexts().size(), 2u);
    EXPECT_EQ(AskedTexts()[0], "You can import tests into the current folder or create a new one.\r\nCreate new folder ?");
    // The file, the line (blank and skipped lines counted) and what the line should hold.
    EXPECT_EQ(AskedTexts()[1], "File \"" + Path("nvmonitor.lst") + "\", line 3: Invalid argument to time encode\r\n" +
                                   kLintoraLineFormat);
    tests.AddTest(CreateTestByMethod(0), false);
    EXPECT_EQ(addEvents, 1) << "the added-test event is back on";
}

TEST_F(ImportExportTest, LintoraIntoANewFolder) {
    form->FCurrentFolderId = 0;
    WriteFile(Path("hosts.lst"), "a 60 1 1\r\nb 60 1 1\r\n");
    prompt.answers = {mrYes};
    // The backslash separates folders in a path, so it is dropped from the typed name: the result
    // is the one folder OldHosts and not Hosts inside Old. The import also makes the new folder
    // the current one, which is how the test learns its id.
    prompt.inputAnswers = {"Old\\Hosts"};
    prompt.openAnswers = {Path("hosts.lst")};
    ImportfromLintora1Click(*form);
    const int32_t id = form->FCurrentFolderId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(folders.GetFolderPath(id), "Root\\OldHosts\\");
    ASSERT_EQ(tests.Count(), 2);
    EXPECT_EQ(tests.GetTest(1)->FolderId, id);
    EXPECT_EQ(AskedTexts().back(),
              "Imported 2 tests\r\rIn Norvane, more test properties are available than in Lintora. Use the Test "
              "Properties dialog to re-configure your tests");

    // An empty name makes no folder and imports nothing.
    prompt.answers = {mrYes};
    prompt.inputAnswers = {""};
    prompt.openAnswers = {Path("hosts.lst")};
    ImportfromLintora1Click(*form);
    EXPECT_EQ(tests.Count(), 2);
    // The count is still 1, from the first import: an empty name stops the command before the file
    // dialog, and the scripted file answer is not used.
    EXPECT_EQ(prompt.openRequests.size(), 1u);

    // A file that cannot be opened.
    prompt.answers = {mrNo};
    prompt.openAnswers = {Path("missing.lst")};
    ImportfromLintora1Click(*form);
    EXPECT_EQ(AskedTexts().back(), "Error: Cannot open file \"" + Path("missing.lst") + "\" !");
}

TEST_F(ImportExportTest, ListManagerImportOverAPaneOfItsOwn) {
    TFoldersList paneFolders;
    TTestList paneTests;
    NewTestList(paneFolders, paneTests);
    WriteFile(Path("pane.lst"), "p1 60 1 1\np2 60 1 1\n");
    int32_t target = -1;
    // Folder 55 does not exist in the pane, so the call returns -1 with a message before any
    // question or file dialog.
    EXPECT_EQ(ImportLintoraHostList(paneFolders, paneTests, 55, target), -1);
    EXPECT_EQ(AskedTexts().back(), "Please, select a folder");
    prompt.openAnswers = {Path("pane.lst")};
    prompt.answers = {mrCancel};
    EXPECT_EQ(ImportLintoraHostList(paneFolders, paneTests, 0, target), -1);
    prompt.openAnswers = {Path("pane.lst")};
    prompt.answers = {mrNo};
    // The return value is the number of imported tests, or -1 when nothing was done. The folder
    // that received the tests comes back through target, here the given folder 0, since the answer
    // declined a new one.
    EXPECT_EQ(ImportLintoraHostList(paneFolders, paneTests, 0, target), 2);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(prompt.openRequests.back().initialDir, ProgramFolder()) << "no Lintora key: the program folder";
    EXPECT_EQ(prompt.openRequests.back().filter, "LST files|*.lst|All files|*.*");
    EXPECT_EQ(paneTests.Count(), 2);
    EXPECT_EQ(tests.Count(), 0) << "the main lists are untouched";
}

// Every File menu command that reads a file the operator chose, with a file that is missing or cannot be
// read (a folder in its place; mode 000 where the test is not root; a FIFO no writer opens, or a link to
// /dev/zero, neither waited on nor read): a message names the file, the list in memory stays, and nothing
// escapes to end the program.
TEST_F(ImportExportTest, MenuCommandsOverAFileThatCannotBeReadSayWhyAndKeepTheList) {
    struct Entry {
        const char* name;
        std::vector<int> answers;  // to the questions before the file is read
        // This is a plain function pointer, so all four commands must take the form as their only
        // argument. The export commands that need a selection would not fit.
        void (*run)(TMainForm&);
    };
    const std::vector<Entry> entries = {
        {"Open", {}, LoadHostList1Click},
        {"Append", {}, AppendHostList1Click},
        {"Import from text file", {mrYes}, Importfromtxtfile1Click},
        {"Import host list", {mrNo, mrOk}, ImportfromLintora1Click},
    };
    struct State {
        const char* name;
        // On false the state cannot be set up on this machine, and the loop goes on to the next
        // one. The FIFO has no function here because its object must stay alive while the command
        // runs, so the loop holds it.
        bool (*make)(const std::string& path);  // nullptr: a FIFO that no writer opens
    };
    const std::vector<State> states = {
        {"missing", [](const std::string&) { return true; }},
        {"FIFO", nullptr},
        {"link to /dev/zero",
         [](const std::string& path) {
             std::filesystem::create_symlink("/dev/zero", path);
             return true;
         }},
        {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
        {"mode 000",
         [](const std::string& path) {
             if (::geteuid() == 0) return false;  // root reads it anyway
             WriteFileAtomic(path, "bytes");
             return ::chmod(path.c_str(), 0) == 0;
         }},
    };
    for (const Entry& entry : entries) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(entry.name) + ", " + state.name);
            const std::string path = Path("chosen.file");
            std::filesystem::remove_all(path);
            // Declared outside the branch, the FIFO lives until the end of this round, beyond the
            // command that tries to read it. In the other states it stays empty.
            std::optional<nvtest::UnopenedFifos> fifo;
            if (!state.make) {
                fifo.emplace(std::vector<std::string>{path});
                ASSERT_TRUE(fifo->Ok());
            } else if (!state.make(path)) {
                continue;
            }
            const int32_t current = folders.GetFolder(0)->Id;
            // The rounds share one list, so the marker test is added only if it is no longer
            // there. Without this check each round would add one more.
            if (tests.IndexOfName("kept", 0) < 0) Test("kept", current);
            form->FCurrentFolderId = current;
            prompt.asked.clear();
            prompt.answers = {entry.answers.begin(), entry.answers.end()};
            prompt.openAnswers = {path};
            ASSERT_NO_THROW(entry.run(*form));
            bool named = false;
            // Either place will do: some commands report in a message box and others in the import
            // window. Only the file's own name is looked for, so the wording around it is free to
            // change.
            for (const std::string& text : AskedTexts()) named = named || text.find("chosen.file") != std::string::npos;
            for (const std::string& line : window.lines) named = named || line.find("chosen.file") != std::string::npos;
            EXPECT_TRUE(named) << ::testing::PrintToString(AskedTexts()) << ::testing::PrintToString(window.lines);
            if (std::string(entry.name) != "Open") {
                EXPECT_GE(tests.IndexOfName("kept", 0), 0);
            }
            std::error_code ec;
            // The overload with an error code is used because in the "missing" state there may be
            // nothing at this path, and the other overload would throw.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(path);
        }
    }
}

}  // namespace
}  // namespace nv::testing
