// The script commands in process: the failure table, quoted profile names, the swapped filter, comment
// lines, a missing script; and the command line and settings file of the program.
#include "analyzer/script_runner.h"

#include <gtest/gtest.h>

#include <map>

#include "analyzer/command_line.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"

namespace {

// Runs script commands in process against a session and a list holding one profile, then checks
// three outputs: the result of Run with its Failures, the Memo of executed commands, and the
// script log on disk. SetUp fills the profile list after the runner has been built, so the runner
// must work on the fixture's own list and not on an earlier copy.
class ScriptRunnerTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        AnalyzerFixture::SetUp();
        // These three globals steer where failures are written. The log lines carry ScriptFileName
        // as set here, "daily.scr", although the tests hand Run files with other names such as
        // s.scr.
        nv::tessaly::ScriptMode = true;
        nv::tessaly::ScriptFileName = "daily.scr";
        nv::tessaly::ScriptLogFileName = home.File("script.log");
        profiles.Add(nv::tessaly::TReportProfile::NewProfile("Daily Report"), false);
        // The target is set on the list's own entry after Add, so a createreport for this profile
        // writes out/daily.htm under the test's home folder.
        profiles.Item(0).ParticularFile = true;
        profiles.Item(0).TargetFile = home.File("out/daily.htm");
    }
    // Returns the messages of the script log without their varying date and time. A log that was
    // never written counts as no messages, which is how the tests see that nothing failed.
    std::vector<std::string> LogLines() {
        if (!nv::FileExists(home.File("script.log"))) return {};
        std::vector<std::string> out;
        for (const auto& l : nv::TextLines(nv::ReadWholeFile(home.File("script.log")))) {
            // "[" date time "]  Script: daily.scr  " message
            const size_t at = l.find("]  Script: daily.scr  ");
            EXPECT_TRUE(l.front() == '[' && at != std::string::npos) << l;
            // 22 is the length of "]  Script: daily.scr  ", so a change of the script name in
            // SetUp changes this number too.
            out.push_back(l.substr(at + 22));
        }
        return out;
    }
    // Members are built in the order of declaration, and the runner takes the three before it, so
    // it has to stay last.
    nv::tessaly::TAnalyzerSession session{store()};
    nv::tessaly::TReportsList profiles;
    nv::tessaly::TReportProgress progress;
    nv::tessaly::TScriptRunner runner{session, profiles, progress};
};

TEST_F(ScriptRunnerTest, FailureTable) {
    // The single record, of 10 January 2005, lies inside the range that the filter command below
    // sets, so its test is still listed at the end.
    const std::string log = Write("Mon.txt", nvtest::TextLogOf({{nvtest::At(2005, 1, 10, 10), "gw", "Ok", "5 ms", "Ping", ""}}));
    const std::string script = Write("s.scr", "; nightly\n"
                                              "  LOAD " + log + "  \n"
                                              "\n"
                                              "filter 31012005 01012005\n"
                                              "filter 01012005\n"
                                              "filter 32012005 01012005\n"
                                              "append /no/such/file.txt\n"
                                              "createreport \"daily report\"\n"
                                              "createreport weekly\n"
                                              "erase everything\n");
    // The script runs to its end; five commands failed, which the run's result tells.
    EXPECT_FALSE(runner.Run(script));
    EXPECT_EQ(runner.Failures, 5);
    EXPECT_EQ(runner.Memo, (std::vector<std::string>{
                               "LOAD " + log,
                               "filter 31012005 01012005 .. applied [01/01/2005 - 31/01/2005]",
                               "filter 01012005 .. missed parameter",
                               "filter 32012005 01012005 .. wrong date format",
                               "append /no/such/file.txt .. file doesn`t exist",
                               "createreport \"daily report\".. report generated. Destination file: " + home.File("out/daily.htm"),
                               "createreport weekly .. report doesn`t exist",
                               "erase everything .. Invalid command!",
                           }));
    // Only the failures reach the log, each with its line number in the script.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Missed parameter in line 5: filter 01012005",
                              "Wrong date format specified in line 6: filter 32012005 01012005",
                              "Non-existent file specified in line 7: append /no/such/file.txt",
                              "Non-existent report specified in line 9: createreport weekly",
                              "Invalid command in line 10: erase everything",
                          }));
    EXPECT_TRUE(nv::tessaly::FilterActive);
    EXPECT_EQ(store().DateFrom, nvtest::At(2005, 1, 1));
    // Two rows: the system row and "gw".
    EXPECT_EQ(session.TestList.Rows.size(), 2u);
}

TEST_F(ScriptRunnerTest, CommentsOnlyAndMissingScript) {
    EXPECT_TRUE(runner.Run(Write("c.scr", "; only a comment\n")));
    EXPECT_TRUE(runner.Memo.empty());
    EXPECT_TRUE(LogLines().empty());
    // A script that cannot be opened is told through the message prompt, even in script mode.
    EXPECT_FALSE(runner.Run(home.File("missing.scr")));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot open script file \"" + home.File("missing.scr")});
}

// What the store said it was doing, in order ("Loading ..", "Sorting ..", "Analyzing ..").
class TOperations : public nv::tessaly::TLoadProgress {
public:
    void SetOperation(const std::string& text) override { Seen.push_back(text); }
    void SetMaximum(int64_t) override {}
    void SetPosition(int64_t) override {}
    void SetCount(const std::string&) override {}
    std::vector<std::string> Seen;
};

// The rows of the test list, each as its texts joined by "|", in display order.
std::vector<std::string> RowTexts(const nv::tessaly::TTestListModel& list) {
    // The texts are copied, so the result stays valid when the store is loaded again.
    std::vector<std::string> rows;
    for (const auto& row : list.Rows) {
        std::string text(row.Caption());
        for (size_t i = 0; i < row.SubItemCount(); ++i) text += "|" + std::string(row.SubItem(i));
        rows.push_back(text);
    }
    return rows;
}

// Every test's lines (name and method first), by its name and method.
std::map<std::string, std::vector<std::string>> TestLines(const nv::tessaly::TLogStorage& store) {
    std::map<std::string, std::vector<std::string>> tests;
    // Item 0 is left out here; the rows compared beside these lines do include the first one.
    for (int i = 1; i < store.Count(); ++i) {
        const auto& list = *store.Item(i);
        // Items with the same name and method run together under one key. A test that appending
        // had split in two would therefore show its name and method lines twice and differ from a
        // single load.
        auto& lines = tests[std::string(list[0]) + "|" + std::string(list[1])];
        for (int k = 0; k < list.Count(); ++k) lines.emplace_back(list[k]);
    }
    return tests;
}

// A script's appends each read their log; the lists are sorted and the rows made once, when the
// script ends. The test list and the store then hold what one load of the same records in date order
// gives (Python writes the days, out of order, one twice and one again with other statuses at the same
// times, and that one file), and what the window gives with the rows made after each append.
TEST_F(ScriptRunnerTest, AppendsAreSortedAndListedOnceAsOneLoadOfTheirRecords) {
    // Day 4 comes before 2 and 3, and 6 before 5, so later appends bring earlier records. Day 3
    // stands on both sides of 3b, which puts a repeat after the changed statuses as well as before
    // them.
    const std::string days = "1,4,2,3,3b,3,6,5,7";
    nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/appended_days.py"), "'" + home.Path() + "' " + days + " 30");
    std::vector<std::string> files;
    std::string script;
    for (const std::string& day : nv::TextLines(nv::ReplaceAll(",", "\n", days, true))) {
        files.push_back(home.File("day" + day + ".txt"));
        script += "append " + files.back() + "\n";
    }
    TOperations operations;
    store().Progress = &operations;
    EXPECT_TRUE(runner.Run(Write("a.scr", script)));
    // Nine files give nine "Loading .." and then one "Sorting .." and one "Analyzing ..". A sort
    // after each append would put further entries between them.
    std::vector<std::string> once(files.size(), "Loading ..");
    once.insert(once.end(), {"Sorting ..", "Analyzing .."});
    EXPECT_EQ(operations.Seen, once);
    // The recorder is a local of this test, so the store must let go of it; the loads below are
    // not recorded either.
    store().Progress = nullptr;
    // Both results are taken now because the sessions below load into the same store and replace
    // what it holds.
    const auto appendedRows = RowTexts(session.TestList);
    const auto appendedLines = TestLines(store());

    nv::tessaly::TAnalyzerSession window(store());
    // True starts the store afresh; the false in the loop adds each further file to it.
    window.LoadFile(files.front(), true);
    for (size_t i = 1; i < files.size(); ++i) window.LoadFile(files[i], false);
    const auto windowRows = RowTexts(window.TestList);
    const auto windowLines = TestLines(store());

    nv::tessaly::TAnalyzerSession one(store());
    one.LoadFile(home.File("all.txt"), true);
    const auto oneLoadRows = RowTexts(one.TestList);
    // Checked first, and fatally, so that the comparisons below cannot pass on lists that are all
    // empty.
    ASSERT_EQ(oneLoadRows.size(), 31u);
    EXPECT_EQ(appendedRows, oneLoadRows);
    EXPECT_EQ(windowRows, oneLoadRows);
    // The store still holds the single load of all.txt, so these two lines must come before any
    // other load. Comparing inside EXPECT_TRUE keeps a failure from printing every line of both
    // maps.
    EXPECT_TRUE(appendedLines == TestLines(store()));
    EXPECT_TRUE(windowLines == TestLines(store()));
    EXPECT_TRUE(LogLines().empty());
}

TEST(CommandLine, ScriptAndWindowForms) {
    using nv::tessaly::ParseCommandLine;
    auto s = ParseCommandLine({"-SCRIPT:/s/Daily.scr", "-LOG:/l/Out.log"});
    EXPECT_TRUE(s.Script);
    EXPECT_EQ(s.ScriptFile, "/s/Daily.scr");
    EXPECT_EQ(s.LogFile, "/l/Out.log");
    // With a handle in front, the log and the test name move one place on; without it, as in the
    // next case, the log comes first.
    auto w = ParseCommandLine({"-nvh:1234", "/l/a.htm", "gateway", "Ping"});
    EXPECT_FALSE(w.Script);
    EXPECT_EQ(w.HandOverHandle, 1234);
    EXPECT_EQ(w.LogToLoad, "/l/a.htm");
    EXPECT_EQ(w.TestName, "gateway");
    auto e = ParseCommandLine({"/l/a.htm", "", ""});
    EXPECT_EQ(e.LogToLoad, "/l/a.htm");
    EXPECT_TRUE(e.TestName.empty());
    EXPECT_FALSE(ParseCommandLine({"", "-script:x"}).Script);  // an empty parameter ends the list
    // A handle is a whole integer or none.
    for (const auto& [given, handle] : std::vector<std::pair<std::string, int>>{
             {"-nvh:77", 77}, {"-nvh:12x", 0}, {"-nvh: 12", 0}, {"-nvh:", 0}, {"-nvh:99999999999", 0}})
        EXPECT_EQ(ParseCommandLine({given, "/l/a.htm"}).HandOverHandle, handle) << given;
}

class SettingsTest : public nvtest::AnalyzerFixture {};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndASaveWritesEveryKey) {
    nv::tessaly::LoadAnalyzerSettings();
    const auto& s = nv::tessaly::AnalyzerSettings();
    EXPECT_TRUE(s.RepFolderUseMacros);
    EXPECT_EQ(s.GrUnknownColor, 65535);
    EXPECT_EQ(s.RepColors[6].Background, 8388608);
    nv::tessaly::SaveAnalyzerSettings();
    // crudini reads the file on its own.
    const std::string ini = home.File("tessaly.ini");
    // With a section and no key, crudini lists the section's keys one to a line, so wc counts
    // them. A setting added to or removed from a section changes its number here.
    EXPECT_EQ(nvtest::RunTool("crudini --get " + ini + " Quillet | wc -l"), "21\n");
    EXPECT_EQ(nvtest::RunTool("crudini --get " + ini + " RepColors | wc -l"), "14\n");
    EXPECT_EQ(nvtest::RunTool("crudini --get " + ini + " FixedFormats | wc -l"), "5\n");
    EXPECT_EQ(nvtest::RunTool("crudini --get " + ini + " Quillet GrDeadColor"), "255\n");
}

TEST_F(SettingsTest, DateFormatCheckUsesThisProgramsTexts) {
    nv::tessaly::ScriptMode = true;
    nv::tessaly::ScriptFileName = "x.scr";
    nv::tessaly::ScriptLogFileName = home.File("x.log");
    auto& s = nv::tessaly::AnalyzerSettings();
    // Fixed formats make the outcome independent of the locale of the machine that runs the test.
    s.UseFixedFormats = true;
    s.FixedDateFormat = "dddd/mm/yyyy";
    s.FixedTimeFormat = "hh:nn:ss";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    const std::string warning = nv::tessaly::CheckDateFormat();
    // A near miss is corrected: "dddd" becomes "dd" while the order and separators stay. The
    // warning is both returned and written to the script log.
    EXPECT_NE(warning.find("Quillet will use the closest appropriate format: dd/mm/yyyy"), std::string::npos) << warning;
    EXPECT_NE(nv::ReadWholeFile(home.File("x.log")).find("Warning: Your system default date format \"dddd/mm/yyyy\""), std::string::npos);
    // With neither day nor month there is nothing close to fall back on, so the default is taken;
    // the last check looks at the format actually in force, not just at the text.
    s.FixedDateFormat = "yyyy";
    EXPECT_EQ(nv::tessaly::CheckDateFormat(), "Sorry, Quillet doesn`t support your system default date format \"yyyy\".\r\n"
                                              "The program will use its default date format: MM/DD/YYYY");
    EXPECT_EQ(nv::FormatSettings()->ShortDateFormat, "MM/DD/YYYY");
}

}  // namespace
