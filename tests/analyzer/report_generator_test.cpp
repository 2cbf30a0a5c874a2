// HTML report generation: test selection, template rows, the placement of chart images and detailed
// pages, escaping of log texts, overwriting, and a failed report leaving the last good one.
#include "analyzer/report_generator.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>

#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"

namespace {

using nv::tessaly::TReportProfile;
using nv::tessaly::TTestRow;

TTestRow Row(const std::string& caption, std::vector<std::string> subItems) { return TTestRow{caption, std::move(subItems)}; }

class ReportGeneratorTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        AnalyzerFixture::SetUp();
        nvtest::EnsureGuiApplication();
        store().LoadLog(Write("log.txt", nvtest::TextLogOf({
                                             {nvtest::At(2026, 3, 1, 10), "web server #1", "Ok", "5 ms", "HTTP", ""},
                                             {nvtest::At(2026, 3, 1, 11), "web server #1", "Bad", "<b>x & y</b>", "HTTP", ""},
                                             {nvtest::At(2026, 3, 1, 12), "a<b>", "Ok", "1 ms", "Ping", ""},
                                             {nvtest::At(2026, 3, 1, 13), "web server #1", "No answer", "", "HTTP", ""},
                                         })));
        list.RefreshTestList(store());
    }
    TReportProfile Profile(const std::string& target) {
        TReportProfile p = TReportProfile::NewProfile("Daily");
        p.ParticularFile = true;
        p.TargetFile = target;
        return p;
    }
    nv::tessaly::TReportContext Context(bool script = true) {
        return {store(), list.Rows, script, nv::tessaly::AnalyzerSettings(), progress};
    }
    nv::tessaly::TTestListModel list;
    nv::tessaly::TReportProgress progress;
};

TEST(ClassifyTestMethod, FirstMatchingRuleWins) {
    const struct {
        const char* method;
        int id;
    } cases[] = {{"", -1},          {"Ping", 0},           {"MS SQL server", 12},     {"Folder/file availability", 4},
                 {"File exists", 5}, {"Compare files", 21}, {"Postgre SQL server", 14}, {"PerlScript", 32},
                 {"Perl", -1},       {"Text Log", 37},      {"HTTP", 36},             {"NT Events log", 19},
                 {"whatever", -1}};
    for (const auto& c : cases) EXPECT_EQ(nv::tessaly::ClassifyTestMethod(Row("t", {c.method})), c.id) << c.method;
}

TEST(ProfileIncludesRow, TypesAndWholeExclusionEntries) {
    TReportProfile p = TReportProfile::NewProfile("x");
    p.ExclusionList = "web1\nPing\nother\nHTTP\n";
    EXPECT_FALSE(nv::tessaly::ProfileIncludesRow(Row("web1", {"Ping"}), p));
    EXPECT_TRUE(nv::tessaly::ProfileIncludesRow(Row("b1", {"Ping"}), p));  // not a part of "web1"
    EXPECT_FALSE(nv::tessaly::ProfileIncludesRow(Row("other", {"HTTP"}), p));
    EXPECT_FALSE(nv::tessaly::ProfileIncludesRow(Row("-- SysLog --", {""}), p));
    p.TestTypes &= ~uint64_t{1};  // no Ping tests
    EXPECT_FALSE(nv::tessaly::ProfileIncludesRow(Row("b1", {"Ping"}), p));
}

TEST_F(ReportGeneratorTest, TemplateRowsAndDetailedPages) {
    TReportProfile p = Profile(home.File("r/a.htm"));
    p.TableTemplate = true;
    p.TableFile = Write("row.htm", "<tr><td>%TestName%</td><td>%UnknownRatio%</td><td><a href=\"%DetailedLogFile%\">log</a></td></tr>");
    const std::vector<TTestRow> rows = {Row("web server #1", {"HTTP", "1 hour", "50.00%", "30.00%", "5", "5", "5"}),
                                        Row("a<b>", {"Ping", "", "", "", "1", "1", "1"})};
    std::string file;
    ASSERT_TRUE(nv::tessaly::CreateReport(p, {store(), rows, true, nv::tessaly::AnalyzerSettings(), progress}, file));
    EXPECT_EQ(file, home.File("r/a.htm"));
    const std::string html = nv::ReadWholeFile(file);
    EXPECT_NE(html.find("<tr><td>web server #1</td><td>20.00%</td><td><a href=\"webserver1_HTTP.htm\">log</a></td></tr>"),
              std::string::npos);
    // Empty shares leave the macro; the name is escaped for where it stands.
    EXPECT_NE(html.find("<tr><td>a&lt;b&gt;</td><td>%UnknownRatio%</td><td><a href=\"ab_Ping.htm\">log</a></td></tr>"),
              std::string::npos);
    const std::string page = nv::ReadWholeFile(home.File("r/webserver1_HTTP.htm"));
    EXPECT_NE(page.find("<b>Test: web server #1</b><br>"), std::string::npos);
    EXPECT_NE(page.find("<td>&lt;b&gt;x &amp; y&lt;/b&gt;</td>"), std::string::npos);
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    // An empty last field gets no cell.
    EXPECT_NE(page.find(" <tr><td>01/03/2026 13:00:00</td><td width=10></td><td>No answer</td><td width=10></td> </tr>\r\n"),
              std::string::npos)
        << page;
    EXPECT_EQ(progress.ItemCount, 2);
    EXPECT_EQ(progress.ItemPosition, 2);

    // Macros in any letter case; one that a name brings in, though not in the template, is filled in
    // the macros' order: %Period% after %TestName%, but not %TestName% after %Period%.
    p.TableFile = Write("row2.htm", "[%testNAME%]");
    const std::vector<TTestRow> odd = {Row("a %PERIOD% b", {"Ping", "%TestName% 2 days"})};
    ASSERT_TRUE(nv::tessaly::CreateReport(p, {store(), odd, true, nv::tessaly::AnalyzerSettings(), progress}, file));
    EXPECT_NE(nv::ReadWholeFile(file).find("[a %TestName% 2 days b]"), std::string::npos) << nv::ReadWholeFile(file);
}

TEST_F(ReportGeneratorTest, CancelStopsTheRowsAtTheNextYieldAndKeepsThePreviousReport) {
    // Without charts the generator yields to the message loop after every tenth row; a "Cancel" seen
    // there ends the rows. The pages are written ten rows at a time, so none beyond the tenth row may
    // exist. The report itself is not made: the previous one stays as it was, and no temporary file
    // is left beside it.
    std::vector<nvtest::TLogEntry> entries;
    for (int i = 0; i < 25; ++i)
        for (int k = 0; k < 3; ++k)
            entries.push_back({nvtest::At(2026, 3, 1, 10, i, k), "t" + std::to_string(100 + i), "Ok", std::to_string(k) + " ms", "Ping", ""});
    store().Clear();
    store().LoadLog(Write("many.txt", nvtest::TextLogOf(entries)));
    list.RefreshTestList(store());
    struct CancellingProgress : nv::tessaly::TReportProgress {
        int yields = 0;
        void ProcessMessages() override { Cancelled = ++yields == 1; }
    } cancelling;
    TReportProfile p = Profile(home.File("c/a.htm"));
    p.TableTemplate = true;
    p.TableFile = Write("row.htm", "<tr><td>%TestName%</td><td>%DetailedLogFile%</td></tr>");
    // The last report's page, longer than the new one: nothing of it may stay behind the new page.
    std::filesystem::create_directories(home.File("c"));
    std::string stale;
    while (stale.size() < 20000) stale += "stale page ";
    Write("c/t100_Ping.htm", stale);
    Write("c/a.htm", "the previous report");
    std::string file;
    EXPECT_FALSE(nv::tessaly::CreateReport(p, {store(), list.Rows, true, nv::tessaly::AnalyzerSettings(), cancelling}, file));
    EXPECT_EQ(file, home.File("c/a.htm"));
    EXPECT_EQ(nv::ReadWholeFile(file), "the previous report");
    for (const auto& entry : std::filesystem::directory_iterator(home.File("c")))
        EXPECT_EQ(entry.path().filename().string().find(nv::kTemporaryMark), std::string::npos) << entry.path();
    for (int i = 0; i < 25; ++i) {
        const std::string name = "t" + std::to_string(100 + i);
        EXPECT_EQ(nv::FileExists(home.File("c/" + name + "_Ping.htm")), i < 10) << name;
    }
    EXPECT_EQ(cancelling.yields, 1);
    EXPECT_EQ(cancelling.ItemPosition, 10);
    // Each page holds its own test's lines, whichever thread wrote it.
    const std::string page = nv::ReadWholeFile(home.File("c/t107_Ping.htm"));
    EXPECT_NE(page.find("<b>Test: t107</b>"), std::string::npos);
    EXPECT_NE(page.find("<td>01/03/2026 10:07:02</td><td width=10></td><td>Ok</td><td width=10></td><td>2 ms</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("10:08:"), std::string::npos);
    const std::string rewritten = nv::ReadWholeFile(home.File("c/t100_Ping.htm"));
    EXPECT_EQ(rewritten.find("stale"), std::string::npos);
    EXPECT_EQ(rewritten.substr(rewritten.size() - 24), "</table></body></html>\r\n");

    // Without a previous report, a cancelled one leaves none.
    std::filesystem::remove(file);
    cancelling.yields = 0;
    cancelling.Cancelled = false;
    EXPECT_FALSE(nv::tessaly::CreateReport(p, {store(), list.Rows, true, nv::tessaly::AnalyzerSettings(), cancelling}, file));
    EXPECT_FALSE(nv::FileExists(file));
}

TEST_F(ReportGeneratorTest, DetailedPageCellsForRepliesWithManyTabsAndSpecialCharacters) {
    // An HTML log's field may hold TABs: each one opens a cell on the page, so a reply of TABs makes a
    // page many times its size. Replies of every length around the 16-byte blocks in which the page
    // is copied put TABs and special characters at each place of a block.
    std::vector<std::string> replies = {std::string("a") + std::string(400, '\t') + "b", "", "\t", "<&>\"'"};
    for (size_t n = 1; n < 40; ++n) {
        std::string r;
        for (size_t k = 0; k < n; ++k) r += "xyz<&\t'\""[(k * 5 + n) % 9];
        replies.push_back(r);
    }
    std::vector<nvtest::TLogEntry> entries;
    for (size_t i = 0; i < replies.size(); ++i)
        entries.push_back({nvtest::At(2026, 3, 1, 10, 0, static_cast<int>(i)), "tabs", "Ok", "R" + std::to_string(i), "Ping", ""});
    std::string log = nvtest::HtmlLogOf(entries);
    for (size_t i = replies.size(); i-- > 0;) {  // the longest numbers first: "R1" is a part of "R12"
        const std::string key = ">R" + std::to_string(i) + "<";
        std::string escaped;
        for (char c : replies[i]) escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        log.replace(log.find(key), key.size(), ">" + escaped + "<");
    }
    store().Clear();
    store().LoadLog(Write("tabs.htm", log));
    list.RefreshTestList(store());
    TReportProfile p = Profile(home.File("t/a.htm"));
    p.TableTemplate = true;
    p.TableFile = Write("row.htm", "<tr><td>%DetailedLogFile%</td></tr>");
    std::string file;
    ASSERT_TRUE(nv::tessaly::CreateReport(p, Context(), file));
    // The page's cells as Python's html.parser reads them, against the stored lines split at TABs.
    const std::string cells = nvtest::DebianPython(R"PY(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag == "td" and not attrs: self.cell = ""
    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None: self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read())
for r in p.rows: print("|".join(r))
)PY", home.File("t/tabs_Ping.htm"));
    const auto& stored = *store().Item(store().FindTest("tabs", "Ping"));
    std::string expected;
    for (int k = 2; k < stored.Count(); ++k) {
        // The cells: the fields between TABs, without an empty last one; a control byte (the NUL that
        // ends the table of characters above) shows as \xNN.
        std::string line(stored[k]);
        if (!line.empty() && line.back() == '\t') line.pop_back();
        for (char c : line) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            expected += c == '\t' ? std::string(1, '|') : (c >= 0 && c < 0x20) || c == 0x7F ? std::string(escape) : std::string(1, c);
        }
        expected += "\n";
    }
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(stored.Count(), static_cast<int>(replies.size()) + 2);
}

TEST_F(ReportGeneratorTest, ChartImagesFollowTheImagesFolder) {
    nv::tessaly::AnalyzerSettings().RepImagesFolder = "img/";
    TReportProfile p = Profile(home.File("r/a.htm"));
    p.ChartWidth = 120;
    p.ChartHeight = 90;
    for (int kind : {1, 2}) {
        p.ChartKind = static_cast<uint8_t>(kind);
        std::string file;
        ASSERT_TRUE(nv::tessaly::CreateReport(p, Context(), file));
        const std::string html = nv::ReadWholeFile(file);
        // Rows: 0 the system row, then "a<b>" and "web server #1" in name order.
        EXPECT_TRUE(nv::FileExists(home.File("r/img/a-2.gif")));
        if (kind == 1)
            EXPECT_NE(html.find("onClick=\"openWin('img/a-2.gif'); return false\">web server #1</a>"), std::string::npos)
                << html;
        else
            EXPECT_NE(html.find("<img src=\"img/a-2.gif\"></td></tr>"), std::string::npos) << html;
        EXPECT_NE(html.find("a&lt;b&gt;"), std::string::npos);
    }
    // An absolute images folder is linked by its full path.
    nv::tessaly::AnalyzerSettings().RepImagesFolder = home.File("abs") + "/";
    p.ChartKind = 2;
    std::string file;
    ASSERT_TRUE(nv::tessaly::CreateReport(p, Context(), file));
    EXPECT_NE(nv::ReadWholeFile(file).find("<img src=\"" + home.File("abs/a-2.gif") + "\">"), std::string::npos);
}

TEST_F(ReportGeneratorTest, OverwriteQuestionOnlyOutsideScriptMode) {
    TReportProfile p = Profile(Write("old.htm", "old report"));
    p.OverwritePrompt = true;
    std::string file;
    prompt.answers.push_back(nv::mrNo);
    EXPECT_FALSE(nv::tessaly::CreateReport(p, Context(false), file));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "File \"" + home.File("old.htm") + "\" already present. Overwrite ?");
    EXPECT_EQ(nv::ReadWholeFile(file), "old report");
    EXPECT_TRUE(nv::tessaly::CreateReport(p, Context(true), file));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_NE(nv::ReadWholeFile(file), "old report");
}

TEST_F(ReportGeneratorTest, AFailureMidWriteKeepsTheLastGoodReport) {
    struct FailingProgress : nv::tessaly::TReportProgress {
        void ProcessMessages() override { throw nv::Exception("disk is full"); }
    } failing;
    TReportProfile p = Profile(Write("good.htm", "the last good report"));
    p.ChartKind = 1;  // messages are processed after every row
    std::string file;
    EXPECT_FALSE(nv::tessaly::CreateReport(p, {store(), list.Rows, false, nv::tessaly::AnalyzerSettings(), failing}, file));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: disk is full"});
    EXPECT_EQ(nv::ReadWholeFile(file), "the last good report");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.Path()))
        files += e.path().filename().string().rfind("good.htm", 0) == 0 || e.path().filename().string().rfind(".good", 0) == 0;
    EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST_F(ReportGeneratorTest, FolderErrorsAndSeveralReports) {
    nv::tessaly::ScriptMode = true;
    nv::tessaly::ScriptFileName = "s.txt";
    nv::tessaly::ScriptLogFileName = home.File("script.log");
    Write("blocker", "a file where a folder should be");
    TReportProfile p = Profile(home.File("blocker/sub/a.htm"));
    std::string file;
    EXPECT_FALSE(nv::tessaly::CreateReport(p, Context(), file));
    EXPECT_NE(nv::ReadWholeFile(home.File("script.log")).find("Report generation error: Cannot create directory " + home.File("blocker/sub/")),
              std::string::npos);

    nv::tessaly::TReportsList profiles;
    TReportProfile a = Profile(home.File("one.htm")), b = Profile(home.File("two.htm"));
    b.Name = "Other";
    profiles.Add(a, false);
    profiles.Add(b, false);
    std::string names;
    EXPECT_EQ(nv::tessaly::CreateSelectedReports(profiles, Context(), names), 0);
    EXPECT_EQ(progress.ReportCount, 0);  // the progress was not even set up
    EXPECT_EQ(nv::tessaly::CreateAllReports(profiles, Context(), names), 2);
    EXPECT_EQ(names, "\r\n" + home.File("one.htm") + "\r\n" + home.File("two.htm"));
}

}  // namespace
