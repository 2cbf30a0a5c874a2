// Script files on a real controller: the command table with its checks and exact log lines, the word
// splitting, folder selection, parameter changes, reports, saved files read back by independent readers,
// programs waited for (time-out, stop request, missing program), a script run by an alert action that
// replaces the list and deletes its own test, and quitmonitor.
#include "front/main_form/script_executor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/lists/report_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/deferred_free.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/base/atomic_file.h"
#include "engine/actions/actions_list.h"
#include "front/list_files.h"
#include "front/main_form/main_form.h"
#include "front/main_form/main_form_rci_host.h"
#include "tests/front/front_fixture.h"
#include "tests/support/fake_recording_action.h"
#include "tests/support/list_file_reader.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/unopened_fifos.h"

namespace nv::testing {
namespace {

// QCoreApplication keeps using argc and argv as long as it lives, so they are static like the
// application itself. The check for an existing instance runs on the first call only, and the
// object is never deleted, so later tests share it.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_front";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Builds the folders Root, Servers, Servers\Web, Desktops and Desktops\Web, at indexes 0 to 4,
// with a form on top of them. Tests write a script file, run it through the form and compare the
// lines caught in log.
class ScriptTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        EnsureApp();
        CreateActionsList();
        NewTestList(folders, tests);
        // The path tests begin with "root\", so the top folder needs a known name.
        folders.GetFolder(0)->Name = "Root";
        root = folders.GetFolder(0)->Id;
        servers = AddFolder("Servers", root);
        web = AddFolder("Web", servers);
        desktops = AddFolder("Desktops", root);
        // A second "Web" makes the bare name ambiguous, which the folder tests use.
        AddFolder("Web", desktops);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        // The lambda writes into this fixture's log. That member is declared after form and would
        // be destroyed before it, so TearDown resets the form first.
        form->Services.WriteSystemLog = [this](const std::string& m) { log.push_back(m); };
    }
    void TearDown() override {
        // A generator set by a test holds references to that test's local variables, so it must
        // not outlive the test.
        SetScriptReportGenerator(nullptr);
        // The form was built on folders and tests, so it goes before they are emptied.
        form.reset();
        tests.Clear(true);
        // Tests taken off the list may still wait to be freed; they are freed here, while the
        // actions list still exists.
        RunDeferredFrees();
        DestroyActionsList();
        FrontTest::TearDown();
    }
    int32_t AddFolder(const std::string& name, int32_t parent) {
        TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        return folders.GetFolder(folders.AddCopy(f, false))->Id;
    }
    // AddTest on the list gives an index, which is turned into a reference to the test the list
    // now owns. The reference ends with the test: a script that deletes it or replaces the list
    // makes it unusable.
    TCustomTest& AddTest(int method, const std::string& title, int32_t folder) {
        auto t = CreateTestByMethod(method);
        t->Title = title;
        t->FolderId = folder;
        return *tests.GetTest(tests.AddTest(std::move(t), false));
    }
    // Writes the script and runs it; the path of the script.
    std::string Run(const std::string& text, TCustomTest* test = nullptr, const std::string& name = "s.nvs") {
        const std::string path = Path(name);
        // The unnamed stream closes at the end of this statement, so the whole text is in the file
        // before the script is read.
        std::ofstream(path) << text;
        form->ExecuteScript(path, test);
        return path;
    }
    // Builds the line expected for a failed command. Lines count from 1.
    std::string Error(const std::string& text, int line, const std::string& script) {
        return "Error: " + text + " (line # " + std::to_string(line) + ", script: " + script + ")";
    }

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> log;
    int32_t root = 0, servers = 0, web = 0, desktops = 0;
};

// The loop takes its names from the table itself, so it proves that no name is hidden by an
// earlier one, in lower or upper case, and that a tab ends the command word as a blank does.
TEST(ScriptCommands, EveryNameAliasAndCaseFindsItsIndex) {
    for (int i = 0; i < kScriptCommandCount; ++i) {
        EXPECT_EQ(ScriptCommandIndex(ScriptCommandNames[i]), i);
        std::string upper = ScriptCommandNames[i];
        // std::toupper is undefined for negative values, which a plain char can hold, hence the
        // cast.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(ScriptCommandIndex(upper + "\targ"), i) << upper;
    }
    // An unknown word gives the number of commands, one past the last index. The sum makes a
    // temporary, so EXPECT_EQ does not bind a reference to the constant itself.
    EXPECT_EQ(ScriptCommandIndex("frobnicate"), 0 + kScriptCommandCount);
    // These indexes are written out, so a reordered table fails here though it would pass the loop
    // above. "loadhostlistx" shows that a command's name must match the whole word, not just its
    // beginning.
    struct Case {
        const char* line;
        int index;
    } cases[] = {
        {"LoadTestList x.nvl", 4},   {"savetestlist", 2},  {"NewTestList", 3},
        {"appendTESTlist a b", 5},   {"setcurrentfolder  Root", 0}, {"", kScriptCommandCount},
        {"loadhostlistx a", kScriptCommandCount}, {"resettest", 24},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptCommandIndex(c.line), c.index) << c.line;
}

// The function cuts one word off the front of rest and skips the blanks after it. A quoted word
// ends at the same kind of quote, so the ' in "mixed' x closes nothing. When the closing quote is
// missing, the word is empty and rest stays as it was.
TEST(ScriptCommands, NextScriptArgSplitsQuotedAndPlainWords) {
    struct Case {
        const char* rest;
        const char* word;
        const char* after;
        const char* error;
    } cases[] = {
        {"web1 timeout 5", "web1", "timeout 5", ""},
        {"\"web server\" timeout 3000", "web server", "timeout 3000", ""},
        {"'a b c'   rest here", "a b c", "rest here", ""},
        {"\"one\" two", "one", "two", ""},
        {"single", "single", "", ""},
        {"\"lonely\"", "lonely", "", ""},
        {"\"web server timeout 5", "", "\"web server timeout 5", "Unterminated string, \" missing"},
        {"'web server timeout 5", "", "'web server timeout 5", "Unterminated string, ' missing"},
        {"\"mixed' x", "", "\"mixed' x", "Unterminated string, \" missing"},
    };
    for (const Case& c : cases) {
        // rest is both input and output, so each case needs its own copy.
        std::string rest = c.rest, error, word;
        NextScriptArg(rest, error, word);
        EXPECT_EQ(word, c.word) << c.rest;
        EXPECT_EQ(rest, c.after) << c.rest;
        EXPECT_EQ(error, c.error) << c.rest;
    }
}

TEST_F(ScriptTest, ChecksWriteTheirExactLinesCountingCommentsAndEmptyLines) {
    // The line "settestparam web1 timeout 12x" needs a test of that title to get as far as the
    // number check.
    AddTest(0, "web1", servers);
    const std::string script = Run(
        "; a comment\n"
        "\n"
        "setcurrentfolder\n"
        "includesubfolders maybe\n"
        "loadhostlist\n"
        "LoadTestList nothere.nvl\n"
        "appendhostlist nothere.nvl\n"
        "importfromfile\n"
        "importfromfile nothere.txt\n"
        "refreshtest\n"
        "deletetest\n"
        "disabletest\n"
        "enabletest\n"
        "startprogram\n"
        "executeprogram abc true\n"
        "executeprogram 100\n"
        "executealertprofile\n"
        "settestparam web1\n"
        "settestparam \"web server timeout 5\n"
        "setuservariable\n"
        "createreport onlyone\n"
        "createreport \"no end x\n"
        "createreport Nope out.html\n"
        "frobnicate now\n"
        "settestparam web1 timeout 12x\n"
        "savehostlist\n"
        "   ; indented comment\n"
        "includesubfolders YES\n");
    const std::vector<std::string> expected = {
        Error("Missing parameter: folder name", 3, script),
        Error("Missing parameter: yes/no", 4, script),
        Error("Missing parameter: file name", 5, script),
        Error("File does not exist", 6, script),
        Error("File does not exist", 7, script),
        Error("Missing parameter: file name", 8, script),
        Error("File does not exist or wrong parameter", 9, script),
        Error("Missing parameter: test name", 10, script),
        Error("Missing parameter: test name", 11, script),
        Error("Missing parameter: test name", 12, script),
        Error("Missing parameter: test name", 13, script),
        Error("Missing parameter: command line", 14, script),
        Error("Wrong timeout value", 15, script),
        Error("Missing parameter: command line", 16, script),
        Error("Missing parameter: profile name", 17, script),
        Error("Not enough parameters", 18, script),
        Error("Unterminated string, \" missing", 19, script),
        Error("Not enough parameters", 20, script),
        Error("Not enough parameters", 21, script),
        Error("Unterminated string, \" missing", 22, script),
        Error("Invalid report name", 23, script),
        Error("Wrong command", 24, script),
        Error("Wrong number format", 25, script),
        Error("Missing parameter: file name", 26, script),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(ScriptTest, MissingOrUnreadableScriptAndSuccessLine) {
    // A name of blanks counts as no name at all and has its own message, different from that for a
    // file that cannot be opened.
    form->ExecuteScript("   ", nullptr);
    form->ExecuteScript(Path("absent.nvs"), nullptr);
    Edit([](TSettings& s) { s.Logging.LogSuccessActions = true; });
    const std::string script = Run("; nothing\n");
    EXPECT_EQ(log, (std::vector<std::string>{"Error: Script file name not specified",
                                             "Error: Cannot open script file \"" + Path("absent.nvs") + "\"",
                                             "Script " + script + " executed."}));
    log.clear();
    // Success lines are still switched on from above. The wrong command now leaves no line, and
    // the script still counts as executed.
    Edit([](TSettings& s) { s.Logging.LogFailedActions = false; });
    Run("frobnicate\n");
    EXPECT_EQ(log, (std::vector<std::string>{"Script " + Path("s.nvs") + " executed."}));
}

// A script run in the main thread is read only from a regular file: a FIFO that no writer opens, a link
// to /dev/zero and a folder are refused at once with the reason, never waited on or read, and the
// program goes on.
TEST_F(ScriptTest, AScriptThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = Path("pipe.nvs");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", Path("zero.nvs"));
    std::filesystem::create_directory(Path("folder.nvs"));
    // With success lines on, a script that ran after all would leave a line in the log and fail
    // the comparison.
    Edit([](TSettings& s) { s.Logging.LogSuccessActions = true; });
    std::vector<std::string> expected;
    for (const std::string& name : {fifo, Path("zero.nvs"), Path("folder.nvs")}) {
        form->ExecuteScript(name, nullptr);
        expected.push_back("Error: Cannot open script file \"" + name + "\": File \"" + name + "\" is not a regular file");
    }
    EXPECT_EQ(log, expected);
    // A script read through a link to a regular file runs as before.
    std::filesystem::create_symlink(Run("setuservariable site north\n"), Path("link.nvs"));
    // The script that the link points to was itself run while the link was made and logged its own
    // success line, so the log is emptied before the run through the link.
    log.clear();
    form->ExecuteScript(Path("link.nvs"), nullptr);
    // The line names the path that was given, not the link's target.
    EXPECT_EQ(log, (std::vector<std::string>{"Script " + Path("link.nvs") + " executed."}));
    EXPECT_EQ(UDVList.ExpandVariables("%udv_site%"), "north");
    // UDVList is shared by the whole program, so the variable is removed before other tests see
    // it.
    UDVList.Clear();
}

TEST_F(ScriptTest, SetCurrentFolderByPathByNameAndNoMatchKeepsTheFolder) {
    TCustomTest& top = AddTest(0, "top", root);
    TCustomTest& s = AddTest(0, "s", servers);
    TCustomTest& w = AddTest(0, "w", web);
    TCustomTest& dw = AddTest(0, "dw", folders.GetFolder(4)->Id);  // Desktops\Web
    // disabled is the one test that the script should switch off, which shows the folder it ended
    // up in. A text with a backslash is a path from the root, so "servers\" fits nothing although
    // "servers" is a folder's name, and the root stays current. The bare "web" finds the one under
    // Servers, which comes first.
    struct Case {
        const char* folder;
        const TCustomTest* disabled;
    } cases[] = {
        {"root\\servers\\", &s}, {"ROOT\\Servers", &s}, {"web", &w},     {"Root\\Desktops\\Web\\", &dw},
        {"servers\\", &top},     {"nothing", &top},     {"Root", &top},  {"root\\web", &top},
    };
    for (const Case& c : cases) {
        // Flags left by the previous case would hide which folder this one chose.
        for (TCustomTest* t : {&top, &s, &w, &dw}) t->Disabled = false;
        // _AllPing reaches the ping tests of the current folder, and without subfolders that is
        // exactly one of the four.
        Run(std::string("setcurrentfolder ") + c.folder + "\nincludesubfolders no\ndisabletest _AllPing\n");
        for (const TCustomTest* t : {&top, &s, &w, &dw})
            EXPECT_EQ(t->Disabled, t == c.disabled) << c.folder << " " << t->Title;
    }
    // A folder that is not found is no error: half of the cases match nothing new or name the
    // root, and none of them logs a line.
    EXPECT_TRUE(log.empty());
    // The subfolders are included again by each new script.
    for (TCustomTest* t : {&top, &s, &w, &dw}) t->Disabled = false;
    // The earlier scripts ended with includesubfolders no. Here the test in Servers\Web is
    // disabled too, so that setting did not carry over.
    Run("setcurrentfolder servers\ndisabletest _AllPing\n");
    EXPECT_TRUE(s.Disabled && w.Disabled && !top.Disabled && !dw.Disabled);
}

TEST_F(ScriptTest, SetTestParamWithQuotedTitleAndLongValuesUncut) {
    // The two titles share their first word: if the quotes were ignored, "web" would be changed
    // instead of "web server".
    auto& ping = dynamic_cast<TPingTest&>(AddTest(0, "web server", servers));
    auto& other = dynamic_cast<TPingTest&>(AddTest(0, "web", servers));
    ping.Rec.Timeout = other.Rec.Timeout = 100;
    TCustomTest& db = AddTest(22, "db", servers);
    // The query is 7 + 300 + 7 = 314 characters long, and its blanks have to survive as well.
    const std::string query = "select " + std::string(300, 'x') + " from t";
    Run("settestparam \"web server\" timeout 3000\n"
        "settestparam db sqlquery \"" + query + "\"\n"
        "replacetestparam 'web server' timeout 3000 '4000'\n"
        "setuservariable \"my var\" 'two words'\n");
    // The first line takes the time-out from 100 to 3000; the third names 3000 as the value to
    // replace and takes it on to 4000. Had the first line failed, there would be no 3000 to
    // replace.
    EXPECT_EQ(ping.Rec.Timeout, 4000);
    EXPECT_EQ(other.Rec.Timeout, 100);
    EXPECT_EQ(dynamic_cast<TODBCTest&>(db).Rec.SQLQuery, query);
    const auto pairs = UDVList.Snapshot();
    // A variable is stored under its name with "udv_" in front, blanks included.
    const int i = pairs->IndexOf("udv_my var");
    ASSERT_GE(i, 0);
    EXPECT_EQ(pairs->Values[static_cast<size_t>(i)], "two words");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ScriptTest, CreateReportTakesAQuotedProfileAndTheFolderScope) {
    TReportsList reports;
    TReportProfile daily;
    daily.Name = "Daily Summary";
    reports.Add(daily, false);
    // ReportsList is a global pointer and is aimed at a local list for this test, so the old value
    // is kept to be put back.
    TReportsList* saved = ReportsList;
    ReportsList = &reports;
    const std::string script = Run("createreport \"daily summary\" out file.html\n");
    EXPECT_EQ(log, (std::vector<std::string>{Error("Invalid report name", 1, script)}));  // no builder yet
    log.clear();
    struct Call {
        int32_t folder;
        bool sub;
        std::string profile, file;
    };
    std::vector<Call> calls;
    SetScriptReportGenerator([&](int32_t f, bool sub, const std::string& p, const std::string& file) {
        calls.push_back({f, sub, p, file});
        return true;
    });
    Run("setcurrentfolder servers\nincludesubfolders no\ncreatereport \"daily summary\" out file.html\n"
        "createreport Weekly x.html\n");
    // Put back before the first ASSERT, which leaves the function on failure and would let the
    // pointer outlive the local list.
    ReportsList = saved;
    // "Weekly" is not in the list, so it is refused before the generator is called.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folder, servers);
    EXPECT_FALSE(calls[0].sub);
    // The generator gets the name as typed in the script, not as stored in the profile, so it has
    // to ignore case itself.
    EXPECT_EQ(calls[0].profile, "daily summary");
    // What follows the profile is taken whole as the file name, so its blank needs no quotes.
    EXPECT_EQ(calls[0].file, "out file.html");
    EXPECT_EQ(log, (std::vector<std::string>{Error("Invalid report name", 4, script)}));
}

// Once the monitor is created, createreport builds the profile's real report for the script's folder.
TEST_F(ScriptTest, CreateReportWritesTheRealReportOnceTheMonitorRuns) {
    AddTest(0, "web-inside", servers);
    AddTest(0, "desk-outside", desktops);
    TReportsList reports;
    TReportProfile text;
    text.Name = "Plain List";
    text.Kind = rkTXT;
    text.StatusFlags = 0x7F;
    text.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    text.Columns[0].Code = 0;  // the test's title
    text.Columns[0].Include = 1;
    reports.Add(text, false);
    TReportsList* saved = ReportsList;
    ReportsList = &reports;
    form->CreateMonitor();
    const std::string file = Path("plain list.txt");
    Run("setcurrentfolder servers\nincludesubfolders no\ncreatereport \"plain list\" " + file + "\n");
    // The local list is about to die, so the global pointer is put back before the checks.
    ReportsList = saved;
    EXPECT_TRUE(log.empty()) << log.front();
    std::ifstream in(file);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With subfolders off and Servers current, the test in Desktops must stay out of the report.
    EXPECT_NE(body.find("web-inside"), std::string::npos) << body;
    EXPECT_EQ(body.find("desk-outside"), std::string::npos) << body;
}

// setuservariable refuses a variable udvmacro.lst could not store, as the remote control's command does (501
// there): a name of 65,533 bytes, 65,537 with the "udv_" it is stored with, or a value of 65,536, each named in
// the log with its line; nothing is set, and saveuservariables still saves the list.
TEST_F(ScriptTest, SetUserVariableRefusesANameOrValueTheListCannotHold) {
    // With the 4 bytes of "udv_" the long name comes to 65,537 bytes, two over the limit, and the
    // fitting one to exactly 65,535, the longest that is accepted.
    const std::string longName(65533, 'n'), fittingName(65531, 'f');
    const std::string script = Run("setuservariable " + longName + " x\n"
                                   "setuservariable short " + std::string(65536, 'v') + "\n"
                                   "setuservariable " + fittingName + " kept\n"
                                   "saveuservariables\n");
    EXPECT_EQ(log, (std::vector<std::string>{
                       Error("The variable's name as stored (\"udv_\" and the name) is 65537 bytes long; a list file "
                             "holds texts of at most 65535 bytes",
                             1, script),
                       Error("The variable's value is 65536 bytes long; a list file holds texts of at most 65535 bytes",
                             2, script)}));
    const auto pairs = UDVList.Snapshot();
    EXPECT_LT(pairs->IndexOf("udv_" + longName), 0);
    EXPECT_LT(pairs->IndexOf("udv_short"), 0);
    EXPECT_GE(pairs->IndexOf("udv_" + fittingName), 0);
    // The saved list reads back with the variable whose name as stored is 65,535 bytes.
    const std::string udv = nvtest::ReadListFileJson("read_udv", UserVariablesFilePath());
    // The output is cut to 200 characters in a failure message, because the name alone is over
    // 65,000 long.
    EXPECT_NE(udv.find("udv_" + fittingName), std::string::npos) << udv.substr(0, 200);
    EXPECT_EQ(udv.find(longName), std::string::npos);
    UDVList.Clear();
}

TEST_F(ScriptTest, SavedListAndVariablesReadBackByIndependentReaders) {
    AddTest(0, "web1", servers);
    AddTest(0, "gone", web);
    const std::string list = Path("saved.nvl");
    Run("deletetest gone\nsetuservariable site north\nsavehostlist " + list + "\nsaveuservariables\n");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(form->FListFileName, list);
    // The file is read by code other than the program's own loader, so a mistake that its writer
    // and loader share would still show.
    const nvtest::TNvlFile file = nvtest::ReadNvlFileWithPython(list);
    ASSERT_EQ(file.Tests.size(), 1u);
    EXPECT_EQ(file.Tests[0].Common.at("Title"), "web1");
    const std::string udv = nvtest::ReadListFileJson("read_udv", UserVariablesFilePath());
    EXPECT_NE(udv.find("udv_site"), std::string::npos) << udv;
    EXPECT_NE(udv.find("north"), std::string::npos) << udv;
    // loaduservariables brings the saved value back.
    UDVList.SetValue("site", "south");
    // Memory holds "south" by now, so "north" can only come from the saved file.
    Run("loaduservariables\nloadhostlist " + list + "\n");
    const auto pairs = UDVList.Snapshot();
    EXPECT_EQ(pairs->Values[static_cast<size_t>(pairs->IndexOf("udv_site"))], "north");
    // Loading replaces the list: adding to it would give 2.
    EXPECT_EQ(tests.Count(), 1);
}

// Signal 0 sends nothing and only asks whether the process exists. An ended process counts as
// existing until it is reaped, so the check is repeated for up to 100 times 20 ms, about 2
// seconds.
bool ProcessGone(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (::kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Gives 0 when the file is missing or holds no number. Callers must check for that before using
// it, because kill with 0 addresses the caller's own process group.
pid_t ReadPid(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST_F(ScriptTest, ExecuteProgramEndsTheWholeGroupAfterItsTimeout) {
    const auto started = std::chrono::steady_clock::now();
    // The shell starts a sleep in the background and notes its pid, then notes its own and turns
    // into the second sleep by exec, which keeps that pid. Ending the direct child alone would
    // leave the background one running.
    Run("executeprogram 1500 sh -c \"sleep 60 & echo $! > " + Path("bg.pid") + "; echo $$ > " + Path("fg.pid") +
        "; exec sleep 60\"\n");
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The lower limit allows for timer inaccuracy around 1500 ms; the upper one is far below the
    // 60 seconds that either sleep would take.
    EXPECT_GE(secs, 1.4);
    EXPECT_LT(secs, 5.0);
    const pid_t bg = ReadPid(Path("bg.pid")), fg = ReadPid(Path("fg.pid"));
    ASSERT_GT(bg, 0);
    ASSERT_GT(fg, 0);
    EXPECT_TRUE(ProcessGone(bg));
    EXPECT_TRUE(ProcessGone(fg));
    // Running into the time-out is not logged as an error.
    EXPECT_TRUE(log.empty());
}

TEST_F(ScriptTest, ExecuteProgramZeroWaitsAndAMissingProgramIsReported) {
    const auto started = std::chrono::steady_clock::now();
    // A time-out of 0 sets no limit: the script waits the full second, and done.txt exists before
    // the next line runs.
    Run("executeprogram 0 sh -c \"sleep 1; echo done > " + Path("done.txt") + "\"\n"
        "executeprogram 10 /nonexistent/program --flag\n");
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.95);
    EXPECT_TRUE(nv::FileExists(Path("done.txt")));
    // This message carries no line number or script name, unlike those of the argument checks.
    EXPECT_EQ(log, (std::vector<std::string>{"Error: Cannot execute command \"/nonexistent/program --flag\""}));
}

TEST_F(ScriptTest, AStopRequestEndsTheWait) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The byte makes the pipe readable after 300 ms. The wait below has no time-out of its own, so
    // this is what ends it long before the 60 seconds.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        [[maybe_unused]] ssize_t n = ::write(fds[1], "x", 1);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunScriptProgram({"sleep", "60"}, 0, fds[0]), TScriptProgramEnd::Stopped);
    // Joined before the descriptors are closed, since the thread writes to one of them.
    stopper.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3.0);
    // With -1 there is no stop descriptor to watch, and the wait ends by the program's own end or
    // by the time-out.
    EXPECT_EQ(RunScriptProgram({"true"}, 0, -1), TScriptProgramEnd::Ended);
    EXPECT_EQ(RunScriptProgram({"sleep", "60"}, 200, -1), TScriptProgramEnd::TimedOut);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A reply holding quotes and blanks stays one argument: the words are split before the macros expand.
TEST_F(ScriptTest, ExpandedValuesNeverAddProgramArguments) {
    UDVList.SetValue("reply", "a \"b c\" d; touch " + Path("injected"));
    // The script prints a | after each argument, which makes the boundaries visible: the reply and
    // the x must give exactly two.
    std::ofstream(Path("args.sh")) << "printf '%s|' \"$@\" > " << Path("args.txt") << "\n";
    Run("executeprogram 0 sh " + Path("args.sh") + " %udv_reply% x\n");
    std::ifstream in(Path("args.txt"));
    std::string got;
    std::getline(in, got);
    EXPECT_EQ(got, "a \"b c\" d; touch " + Path("injected") + "|x|");
    // The text after the semicolon reached the program as data and was not run as a command.
    EXPECT_FALSE(nv::FileExists(Path("injected")));
}

TEST_F(ScriptTest, AScriptActionReplacingTheListAndDeletingItsTestStopsTheResultsOtherActions) {
    form->CreateMonitor();
    const int32_t profileId = ActionsList->Item(ActionsList->AddNew("Alerts"))->Id;
    TActionsProfile& profile = *ActionsList->Item(ActionsList->IndexOfID(profileId));
    // The list the script loads: it holds a test of the same title.
    AddTest(0, "web", servers);
    const std::string other = Path("other.nvl");
    ASSERT_TRUE(form->SaveListAs(other));
    // The list was filled just to be saved; the test that raises the alert is added later, so the
    // two with the same title never share the list.
    tests.Clear(true);
    RunDeferredFrees();

    const std::string script = Path("on_bad.nvs");
    // The first variable is set while the alert's test exists, so the macro gives its title. By
    // the last line that test is gone and the macro stays as written; the brackets show that
    // nothing else was put in its place.
    std::ofstream(script) << "setuservariable before %TestName%\nloadhostlist " << other
                          << "\ndeletetest web\nsetuservariable after [%TestName%]\n";
    auto run = CreateActionByMethod(13);
    dynamic_cast<TScriptAction&>(*run).Rec.ScriptFile = script;
    run->BadList = 1;
    run->RepeatCount = -1;
    profile.AddAction(std::move(run));
    nvtest::TActionJournal journal;
    // This action stands behind the script in the same profile, so it would write to the journal
    // if the run went on after the test had left.
    auto after = std::make_unique<nvtest::FakeRecordingAction>(&journal);
    after->Name = "after";
    after->BadList = 1;
    after->RepeatCount = -1;
    profile.AddAction(std::move(after));

    TCustomTest& test = AddTest(0, "web", servers);
    test.AlertProfileId = profileId;
    // The actions run inside this call, so the script removes the test while its own method is
    // still at work. Its memory therefore has to last until the call has returned, and test is not
    // used again below.
    test.SetStatus(8, "timeout", 0);
    EXPECT_TRUE(journal.empty());  // the test left the list: its other actions do not run
    // Loading replaced the list with the saved one, and deletetest then removed its single test.
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_TRUE(log.empty()) << log.front();
    const auto pairs = UDVList.Snapshot();
    EXPECT_EQ(pairs->Values[static_cast<size_t>(pairs->IndexOf("udv_before"))], "web");
    EXPECT_EQ(pairs->Values[static_cast<size_t>(pairs->IndexOf("udv_after"))], "[%TestName%]");
    // The frees wait for the event loop's next turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(DeferredFreeCount(), 0);
}

TEST_F(ScriptTest, QuitMonitorRunsTheRestThenEndsTheProgramUnasked) {
    // The global pointer is set for the quit and cleared at the end, before TearDown destroys the
    // form.
    SetMainForm(form.get());
    AddTest(0, "web1", servers);
    // Unsaved changes would be a reason to ask the user; the empty AskedTexts at the end shows
    // that no question came up.
    form->SetModified(true);
    Run("quitmonitor\nsetuservariable later yes\n");
    const auto pairs = UDVList.Snapshot();
    // quitmonitor does not cut the script short: the line after it still takes effect.
    EXPECT_EQ(pairs->Values[static_cast<size_t>(pairs->IndexOf("udv_later"))], "yes");
    EXPECT_TRUE(form->FSessionEnding);
    EXPECT_FALSE(form->FModified);
    bool timedOut = false;
    // The guard dies with the test: when the program ends the loop first, its time-out must not fire
    // later in another test's loop, writing to this test's gone stack and quitting that loop.
    QObject guard;
    QTimer::singleShot(5000, &guard, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    // The quit asked for by the script ends this loop. If it never comes, the timer ends it after
    // 5 seconds and the test fails instead of hanging.
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(AskedTexts().empty());
    SetMainForm(nullptr);
}

}  // namespace
}  // namespace nv::testing
