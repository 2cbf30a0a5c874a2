// Reports read back by independent readers: html5lib for the HTML kind, Python's csv with TAB for the
// text kind; the shared selection and recursion as tables; the folder slots and their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/files/log_format.h"
#include "core/lists/palette_list.h"
#include "core/lists/report_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"
#include "engine/reports/report_common.h"
#include "engine/reports/reports.h"
#include "tests/engine/reports/reports_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using namespace nvtest::reports;

namespace {

// html5lib's view of the report: per row its cells (attributes and text, links) as tab-separated lines.
const char* const kHtmlReader = R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
print('CHARSET', any('charset=utf-8' in (m.get('content') or '') for m in doc.iter('meta')))
for tr in doc.iter('tr'):
    cells = []
    for td in tr.findall('td'):
        links = ['LINK=' + a.get('href') for a in td.iter('a')]
        text = ''.join(td.itertext()).replace('\xa0', '').strip()
        brs = len(list(td.iter('br')))
        cells.append('|'.join([td.get('bgcolor') or '', td.get('align') or '', td.get('colspan') or '', text,
                               'BR=%d' % brs] + links))
    print('ROW\t' + '\t'.join(cells))
)PY";

// Folder 1 is "Net & <Co>", with 2 "Inherits" and 3 "Cut" below it and 4 "Below cut" under 3.
// Names and values carry markup characters, so a missing or doubled escape shows up as a different
// string once html5lib has decoded the page.
TEST_F(ReportsTest, HtmlReportReadsBackThroughHtml5lib) {
    TCustomTest& a = AddTest(1, "web <b>&\"'", 1, "<b>&\"'");
    a.RelatedURL = "http://example.org/?a=1&b=\"q\"";
    a.Comment = "first";
    AddTest(1, "down", 2, "time\r\nout");
    TCustomTest& checking = AddTest(2, "checking", 5, "now");
    // Status 5 is a check in progress. The row is expected to show LastStatus 1 and LastReply "12
    // ms", and "now" must not appear.
    checking.LastStatus = 1;
    checking.LastReply = "12 ms";
    AddTest(4, "under cut", 1);
    TCustomTest& hidden = AddTest(2, "hidden", 1);
    // Exclusion bit 1 takes a test out of the HTML kind; bit 8 below belongs to the text kind, so
    // "not in text" must still appear in this report.
    hidden.ReportExclusion = 1;
    TCustomTest& textOnly = AddTest(2, "not in text", 1);
    textOnly.ReportExclusion = 8;
    // A palette of its own whose every entry differs, so each colour tells its entry.
    TPalettesList palettes;
    TPaletteRec own = DefaultPalette();
    own.ID = 3;
    own.Name = "distinct";
    // The two colours of an entry also differ from each other. Entry 3, for example, gets 0x030609
    // and 0x102030 + 0x090603 = 0x192633, so a mix-up of entry or of foreground and background
    // changes the expected cell.
    for (int i = 0; i < kPaletteElements; ++i)
        own.Colors[size_t(i)] = {static_cast<TColor>(0x010203 * i), static_cast<TColor>(0x102030 + 0x030201 * i)};
    palettes.Add(own, true);
    PalettesList = &palettes;
    // Each pair is a field and its alignment flag: 1 centres the column, 0 leaves it left-aligned.
    // The fields here are name, status, reply, comment and related URL, in the order the captions
    // are expected.
    TReportProfile p = Profile(rkHTML, {{0, 1}, {1, 1}, {3, 1}, {9, 1}, {10, 0}});
    p.PaletteID = 3;
    const std::string file = home_.File("r.htm");

    // In the inheriting mode the walk covers folders 1 and 2 only. The fourth argument sends
    // messages to the host's log; with false they go to the prompt, as FileThatCannotBeCreated
    // shows.
    ASSERT_TRUE(GenerateReport(1, kReportInheritingSubfolders, p, true, file));
    const std::string out = RunPython(kHtmlReader, file);
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> rows;
    // The reader prints its CHARSET line before the rows, so it is taken off here and rows[0] is
    // the caption row.
    std::getline(lines, line);
    EXPECT_EQ(line, "CHARSET True");
    while (std::getline(lines, line)) rows.push_back(line);

    const TReportPalette pal = ReportPaletteOf(p);
    // Builds the line the reader prints for a row whose cells all have the background of one
    // palette entry. The caller gives the rest of each cell as alignment, colspan, text, the
    // number of line breaks and any links.
    const auto row = [&](int entry, const std::vector<std::string>& cells) {
        std::string r = "ROW";
        for (const std::string& c : cells) r += "\t" + pal.Color(entry, true) + "|" + c;
        return r;
    };
    const int g = LogStatusPaletteEntry(1), b = LogStatusPaletteEntry(2);
    // Seven rows are one of captions, two folder titles and two tests under each folder. The exact
    // count also catches a row for "hidden" or for the folders that were cut off.
    ASSERT_EQ(rows.size(), 7u) << out;
    // Captions in the profile's order, the excluded column absent.
    EXPECT_EQ(rows[0], row(12, {"center||Test name|BR=0", "center||Status|BR=0", "center||Reply|BR=0",
                                "center||Comment|BR=0", "left||Related URL|BR=0"}));
    // The folder title is a single cell spanning all five columns, so the 5 has to follow the
    // number of columns in the profile.
    EXPECT_EQ(rows[1], "ROW\t" + pal.Color(16, true) + "|left|5|Folder: Root\\Net & <Co>\\|BR=0") << rows[1];
    // Values read back as the text they were; the value with a line break is left-aligned; the URL
    // is a link whose target is the whole URL.
    EXPECT_EQ(rows[2], row(g, {"center||web <b>&\"'|BR=0", "center||Host is alive|BR=0", "center||<b>&\"'|BR=0",
                               "center||first|BR=0",
                               "left||http://example.org/?a=1&b=\"q\"|BR=0|LINK=http://example.org/?a=1&b=\"q\""}));
    // The line break in "time\r\nout" becomes one br element. The reader joins the text on both
    // sides of it, giving "timeout" with BR=1. The value is left-aligned although its column asks
    // for centring.
    EXPECT_EQ(rows[3], row(b, {"center||down|BR=0", "center||No answer|BR=0", "left||timeout|BR=1",
                               "center|||BR=0", "left|||BR=0"}));
    EXPECT_NE(rows[4].find("Folder: Root\\Net & <Co>\\Inherits"), std::string::npos) << rows[4];
    // A running check shows its last status and reply, in the colours of the last status.
    EXPECT_EQ(rows[5], row(g, {"center||checking|BR=0", "center||Host is alive|BR=0", "center||12 ms|BR=0",
                               "center|||BR=0", "left|||BR=0"}));
    EXPECT_NE(rows[6].find("not in text"), std::string::npos) << rows[6];
    // "Cut" does not inherit: neither it nor the folder below it is in the report.
    EXPECT_EQ(out.find("under cut"), std::string::npos);
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    EXPECT_EQ(host_.lines, std::vector<std::string>{"HTML report created (file: " + file + ")"});
    // The rows above were compared with colours taken from pal itself, so they would also match if
    // another palette had been picked. This ties pal to the "distinct" palette by a value computed
    // independently, 0x192633 for entry 3.
    EXPECT_EQ(pal.Color(3, true), ColorToHTML(0x102030 + 0x030201 * 3));
    PalettesList = nullptr;
}

TEST_F(ReportsTest, TextReportReadsBackThroughCsvWithTabs) {
    AddTest(1, "one", 1, "5 ms");
    TCustomTest& t = AddTest(1, "not in text", 1);
    t.ReportExclusion = 8;
    TCustomTest& h = AddTest(3, "html-excluded", 2, "x");
    // Bit 1 concerns the HTML kind only, so this test must be in the text report and keeps folder
    // "Cut" from counting as empty.
    h.ReportExclusion = 1;
    const TReportProfile p = Profile(rkTXT, {{0, 0}, {3, 0}});
    const std::string file = home_.File("r.txt");
    // The second flag decides whether folders without a selected test keep their title. With skip
    // on, "Inherits" and "Below cut" vanish, while "Cut" stays for its one test.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        SetFolderFlags(true, skip);
        ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
        // Opening with newline='' hands the line ends to the csv module untouched, so a stray line
        // break inside a value would be seen as an extra row.
        const std::string out = RunPython(R"PY(
import csv, sys
for r in csv.reader(open(sys.argv[1], newline=''), delimiter='\t'):
    print(repr(r))
)PY", file);
        // Every caption and test line ends with a TAB, which csv reads as a last empty field, and
        // a blank line reads as []. One backslash of the path is doubled by Python's repr and
        // again by the C++ literal, hence four.
        const std::string expected = std::string("['Test name', 'Reply', '']\n[]\n") +
                                     "['Folder: Root\\\\Net & <Co>\\\\']\n['one', '5 ms', '']\n[]\n" +
                                     (skip ? "" : "['Folder: Root\\\\Net & <Co>\\\\Inherits\\\\']\n[]\n") +
                                     "['Folder: Root\\\\Net & <Co>\\\\Cut\\\\']\n['html-excluded', 'x', '']\n[]\n" +
                                     (skip ? "" : "['Folder: Root\\\\Net & <Co>\\\\Cut\\\\Below cut\\\\']\n[]\n");
        EXPECT_EQ(out, expected);
    }
}

TEST_F(ReportsTest, StatusFlagsByStatus) {
    // Statuses 5 and 6 are judged by the last status: {6, 2, 2} is selected by the flag of status
    // 2. When the last status is itself 5 or 6, no flag selects the test.
    struct Case {
        uint8_t status;
        uint8_t last;
        uint8_t flag;  // the one flag that selects it; 0 none
    } cases[] = {{1, 0, 1}, {7, 0, 1}, {2, 0, 2}, {8, 0, 2}, {10, 0, 2}, {3, 0, 4}, {4, 0, 4}, {11, 0, 8},
                 {12, 0, 16}, {0, 0, 32}, {5, 1, 1}, {6, 2, 2}, {5, 5, 0}, {6, 6, 0}};
    for (const Case& c : cases) {
        TCustomTest& t = AddTest(1, "t", c.status);
        t.LastStatus = c.last;
        // One flag is set at a time and all seven are tried, so each case proves both that its own
        // flag selects the test and that the other six do not. Bit 6 must never match here, as it
        // stands for disabled tests.
        for (int bit = 0; bit < 7; ++bit) {
            TReportProfile p = Profile(rkHTML, {{0, 0}});
            p.StatusFlags = static_cast<uint8_t>(1 << bit);
            EXPECT_EQ(TestMatchesProfile(t, p), c.flag == (1 << bit))
                << "status " << int(c.status) << " last " << int(c.last) << " bit " << bit;
        }
    }
    TCustomTest& disabled = AddTest(1, "d", 1);
    disabled.Disabled = true;
    TReportProfile p = Profile(rkHTML, {{0, 0}});
    p.StatusFlags = 64;
    EXPECT_TRUE(TestMatchesProfile(disabled, p));
    // The test-type set: the method's bit must be set.
    p.StatusFlags = 0x7F;
    // All seven status flags are on at this point, so only the type set can refuse the test. 0xFE
    // clears bit 0, the bit of this test's method.
    p.TestTypes[0] = 0xFE;
    EXPECT_FALSE(TestMatchesProfile(disabled, p));
}

TEST_F(ReportsTest, RecursionModes) {
    const std::vector<std::pair<int, std::vector<int32_t>>> cases = {
        {kReportFolderOnly, {1}}, {kReportEverySubfolder, {1, 2, 3, 4}}, {kReportInheritingSubfolders, {1, 2}}};
    for (const auto& [mode, want] : cases) {
        std::vector<int32_t> seen;
        // The ids are collected in the order of the visits, so the comparison checks the order as
        // well as the set. The inheriting mode stops at folder 3 and therefore never gets to 4
        // below it.
        WalkReportFolders(1, mode, [&](int32_t id) { seen.push_back(id); });
        EXPECT_EQ(seen, want) << "mode " << mode;
    }
}

TEST_F(ReportsTest, SortKeysOrderStablyAndExclusionBitsApply) {
    for (const char* n : {"b", "a", "b", "c", "a"}) AddTest(1, n, 1);
    TFolderRec* f = folders_.FindById(1);
    // The key is put on the folder itself, with inheritance switched off so that its own settings
    // are the ones in force. {0, 0} means the name, ascending.
    f->InheritColumns = false;
    f->SortKeyCount = 1;
    f->SortKeys[0] = {0, 0};
    const TReportProfile p = Profile(rkHTML, {{0, 0}});
    const std::vector<TCustomTest*> sel = SelectReportTests(1, kExcludeHTML, p);
    std::vector<std::pair<std::string, int32_t>> got;
    // The id is kept beside the title because the two "a" and the two "b" cannot be told apart by
    // title. Ids rise in the order of adding, so they show whether a tie kept the list order.
    for (const TCustomTest* t : sel) got.push_back({t->Title, t->TestId});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].first, "a");
    EXPECT_LT(got[0].second, got[1].second);  // equal keys keep the list order
    EXPECT_EQ(got[2].first, "b");
    EXPECT_LT(got[2].second, got[3].second);
    EXPECT_EQ(got[4].first, "c");
    // Three bits are set, but not the one for HTML. The same selection therefore still gives five
    // tests for HTML and four for text, where the bit asked for is among those set.
    sel[0]->ReportExclusion = kExcludeWML | kExcludeDBF | kExcludeText;
    EXPECT_EQ(SelectReportTests(1, kExcludeHTML, p).size(), 5u);
    EXPECT_EQ(SelectReportTests(1, kExcludeText, p).size(), 4u);
}

// Keys taken once per test give the order of the comparison itself, for text keys (name, comment line)
// and others (recurrences, reply) mixed, ascending and descending; ties keep the list order.
TEST_F(ReportsTest, SortKeysTakenOncePerTestOrderAsTheComparison) {
    const char* names[] = {"b", "A", "b", "c", "a", "B"};
    // Different periods mix the fields: six names, five replies, three recurrence counts and two
    // comments that differ only in their second line. For i = 3 the test is "c" with "1 ms", 0
    // recurrences and "odd". No key alone separates all twelve, so ties occur.
    for (int i = 0; i < 12; ++i) {
        TCustomTest& t = AddTest(1, names[i % 6], 1, std::to_string((i * 7) % 5) + " ms");
        t.Recurrences = i % 3;
        t.Comment = std::string("x\r\n") + (i % 2 ? "odd" : "even");
    }
    TFolderRec* f = folders_.FindById(1);
    f->InheritColumns = false;
    const TReportProfile p = Profile(rkHTML, {{0, 0}});
    // A key is a field and a direction, 1 for descending. The set {{3, 1}} sorts by reply alone:
    // twelve tests share five replies, so most of its order rests on ties being left in list
    // order.
    const std::vector<std::vector<TSortKey>> keySets = {
        {{0, 0}, {2, 1}}, {{2, 0}, {0, 1}}, {{34, 1}, {3, 0}, {0, 0}}, {{3, 1}}, {{9, 0}, {2, 0}}};
    for (const auto& set : keySets) {
        f->SortKeyCount = static_cast<uint8_t>(set.size());
        for (size_t k = 0; k < set.size(); ++k) f->SortKeys[k] = set[k];
        std::vector<TCustomTest*> want;
        for (int i = 0; i < tests_.Count(); ++i) want.push_back(tests_.GetTest(i));
        // The expected order comes from the pairwise comparison run through a stable sort that
        // starts from the list order. Any shortcut SelectReportTests takes with precomputed keys
        // has to give the same sequence.
        std::stable_sort(want.begin(), want.end(), [&](const TCustomTest* a, const TCustomTest* b) {
            return CompareTestsBySortKeys(*a, *b, f->SortKeys, f->SortKeyCount) < 0;
        });
        // The vectors hold pointers, so two tests with equal fields that changed places would
        // still make this fail.
        EXPECT_EQ(SelectReportTests(1, kExcludeHTML, p), want) << "first key " << int(set[0].FieldId);
    }
}

TEST_F(ReportsTest, EscapingByPlace) {
    // In element text the quotes may stay as they are, and both "\r\n" and a lone "\n" become
    // exactly one <br>.
    EXPECT_EQ(ReportHtmlText("<b>&\"'\r\nx\ny"), "&lt;b&gt;&amp;\"'<br>x<br>y");
    EXPECT_EQ(ReportHtmlAttr("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
    // The string is a JavaScript literal inside an HTML attribute and is decoded twice. HTML
    // decoding gives a\\\'b\"\x3C/ and the script engine then reads a\'b"</, the original. The "<"
    // is written as \x3C so that "</" never stands in the page.
    EXPECT_EQ(ReportJsString("a\\'b\"</"), "a\\\\\\&#39;b\\&quot;\\x3C/");
    // The limit counts characters, not bytes: each umlaut takes two bytes in UTF-8, so a cut after
    // two bytes would leave only "Ä".
    EXPECT_EQ(FirstCharacters("ÄÖÜ abc", 2), "ÄÖ");
    EXPECT_EQ(FirstCharacters("ab", 20), "ab");
}

TEST_F(ReportsTest, FolderSlots) {
    AddTest(1, "one", 1);
    reports_.Add(Profile(rkTXT, {{0, 0}}), true);
    TReportProfile custom = Profile(rkCustomHTML, {{0, 0}});
    custom.ID = 8;
    custom.Name = "Table";
    custom.FolderTitleTemplate = "<p>%Folder%</p>";
    reports_.Add(custom, true);
    TReportProfile unknown = Profile(9, {{0, 0}});  // a kind from a damaged or newer list file
    unknown.ID = 9;
    unknown.Name = "Unknown";
    reports_.Add(unknown, true);
    TReportsRec rec;
    rec.Reports[0] = {true, 7, "rel-%DD%.txt"};  // relative: in the program folder
    rec.Reports[1] = {true, 99, "gone.txt"};      // a deleted profile: nothing
    rec.Reports[2] = {true, 7, "  "};             // no file name
    rec.Reports[3] = {false, 7, "off.txt"};
    rec.Reports[4] = {true, 8, home_.File("t.htm")};
    rec.Reports[5] = {true, 9, home_.File("u.htm")};

    // Two of six slots yield a report: 0 and 4. Slot 1 names no existing profile, 2 has a blank
    // file name, 3 is switched off and 5 has an unknown kind.
    EXPECT_EQ(GenerateFolderReports(1, rec, kReportFolderOnly, true), 2);
    EXPECT_TRUE(prompt_.asked.empty());
    // %DD% has become the two-digit day, and the relative name was placed in home_, which serves
    // as the program folder.
    const std::string made = home_.File("rel-04.txt");
    EXPECT_TRUE(FileExists(made));
    EXPECT_FALSE(FileExists(home_.File("gone.txt")));
    EXPECT_FALSE(FileExists(home_.File("off.txt")));
    // %Folder% gives the folder's own name, not its path, and is escaped, while the markup of the
    // template goes out unchanged. The rest of the file is bare line ends.
    EXPECT_EQ(ReadWholeFile(home_.File("t.htm")), "\r\n<p>Net &amp; &lt;Co&gt;</p>\r\n\r\n\r\n\r\n");
    EXPECT_FALSE(FileExists(home_.File("u.htm")));
    // One line for each report made and one for the unknown kind. In this quiet mode the blank
    // file name leaves no line at all.
    ASSERT_EQ(host_.lines.size(), 3u);
    EXPECT_EQ(host_.lines[1], "HTML report created (file: " + home_.File("t.htm") + ")");
    EXPECT_EQ(host_.lines[2], "Report creation error: unknown report kind 9");

    host_.lines.clear();
    // The same slots again, now with prompts and over the files of the first run. The blank file
    // name is reported this time; the deleted profile and the slot that is off stay silent in both
    // modes.
    EXPECT_EQ(GenerateFolderReports(1, rec, kReportFolderOnly, false), 2);
    ASSERT_EQ(prompt_.asked.size(), 2u);
    EXPECT_EQ(prompt_.asked[0].text, "File name not specified for report \"Everything\"");
    EXPECT_EQ(prompt_.asked[1].text, "Error: unknown report kind 9");
    // The report replaced the old one whole, leaving no temporary file beside it.
    for (const auto& e : std::filesystem::directory_iterator(home_.Path()))
        EXPECT_EQ(e.path().filename().string().find(kTemporaryMark), std::string::npos);
}

TEST_F(ReportsTest, FileThatCannotBeCreated) {
    const TReportProfile p = Profile(rkHTML, {{0, 0}});
    const std::string file = home_.File("no/such/folder/r.htm");
    // The parent folders do not exist and are not created. With the quiet flag off the error goes
    // to the prompt, and the false result tells the caller that no report was made.
    EXPECT_FALSE(GenerateReport(0, 0, p, false, file));
    ASSERT_EQ(prompt_.asked.size(), 1u);
    EXPECT_EQ(prompt_.asked[0].text, "Error: Cannot create file \"" + file + "\"");
}

}  // namespace

namespace {

TEST_F(ReportsTest, GenerateReportsActionChoosesItsFolder) {
    reports_.Add(Profile(rkTXT, {{0, 0}}), true);
    TCustomTest& t = AddTest(1, "one", 1);
    // Each possible source writes to a file of its own, so the file that appears tells which
    // folder's slots the action used.
    folders_.FindById(1)->ReportSettings.Reports[0] = {true, 7, home_.File("f1.txt")};
    folders_.FindById(3)->ReportSettings.Reports[0] = {true, 7, home_.File("f3.txt")};
    TSettings s = *Settings();
    s.Reports.CreateReport[0] = true;
    s.Reports.ReportType[0] = 7;
    s.Reports.ReportFile[0] = home_.File("root.txt");
    PublishSettings(s);

    TReportsAction a;
    // With this flag the folder comes from what the action is run on: the test's folder, else the
    // folder passed in. With neither, the report slots of the program settings are used.
    a.Rec.ContainingFolder = 1;
    a.Execute(nullptr, &t);
    EXPECT_TRUE(FileExists(home_.File("f1.txt")));
    a.Execute(folders_.FindById(3), nullptr);
    EXPECT_TRUE(FileExists(home_.File("f3.txt")));
    a.Execute(nullptr, nullptr);
    EXPECT_TRUE(FileExists(home_.File("root.txt")));
    // Without the flag the stored folder; one that is gone does nothing.
    std::filesystem::remove(home_.File("f3.txt"));
    // f3.txt was removed just before, so its return proves a new run. The test passed in lies in
    // folder 1, yet the stored id 3 decides now that the flag is off.
    a.Rec.ContainingFolder = 0;
    a.Rec.FolderId = 3;
    a.Execute(nullptr, &t);
    EXPECT_TRUE(FileExists(home_.File("f3.txt")));
    a.Rec.FolderId = 99;
    // Clearing the log first makes an empty list mean that the unknown folder 99 led to neither a
    // report nor an error line.
    host_.lines.clear();
    a.Execute(nullptr, &t);
    EXPECT_TRUE(host_.lines.empty());
}

}  // namespace

namespace {

TEST_F(ReportsTest, WmlDeckIsWellFormedAndLinksNameCards) {
    // The title has 26 characters. The link text is expected to be cut to 20, counted as
    // characters and not bytes, while the card's title and text keep it whole. The "$" is doubled
    // in the deck because WML uses it to start a variable.
    TCustomTest& a = AddTest(1, "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß long", 1, "<b>&\"'$x");
    a.Comment = "c";
    AddTest(3, "second", 2, "two\r\nlines");
    const TReportProfile p = Profile(rkWML, {{0, 0}, {3, 0}});
    const std::string file = home_.File("r.wml");
    ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
    // The complaints of xmllint are merged into the output, so anything before rc=0 fails the
    // comparison. --nonet keeps it from fetching the DTD over the network.
    EXPECT_EQ(nvtest::RunTool("xmllint --noout --nonet " + file + " 2>&1; echo rc=$?"), "rc=0\n");
    // Every link is followed by stripping the "#" and looking the id up among the cards. A link to
    // a card that does not exist raises a KeyError and so spoils the output.
    const std::string out = RunPython(R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
cards = {c.get('id'): c for c in root.findall('card')}
first = cards['NVWapRep']
paras = first.findall('p')
for p in paras:
    t = p.find('table')
    if t is None:
        print('P', ''.join(p.itertext()).strip())
    else:
        print('TABLE', len(t.findall('tr')))
for a in first.iter('a'):
    target = a.get('href')[1:]
    card = cards[target]
    print('LINK', a.text, '->', card.get('title'), '|', '/'.join(s.strip() for s in card.find('p').itertext()))
)PY", file);
    EXPECT_EQ(out,
              "P Folder: Root\\Net & <Co>\\\n"
              "TABLE 1\n"
              "P Folder: Root\\Net & <Co>\\Inherits\\\n"
              "TABLE 0\n"
              "P Folder: Root\\Net & <Co>\\Cut\\\n"
              "TABLE 1\n"
              "P Folder: Root\\Net & <Co>\\Cut\\Below cut\\\n"
              "TABLE 0\n"
              "P " + FormatDateTime("ddddd tt", Now()) + "\n"
              "LINK ÄÖÜäöüßÄÖÜäöüßÄÖÜäöü -> ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß long | Test name: ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß long/Reply: <b>&\"'$$x//\n"
              "LINK second -> second | Test name: second/Reply: two/lines//\n");
    EXPECT_EQ(host_.lines, std::vector<std::string>{"WML report created (file: " + file + ")"});
}

}  // namespace

namespace {

TEST_F(ReportsTest, DbfTableReadByPythonDbfAndDbview) {
    TCustomTest& a = AddTest(1, "web <b>&\"'", 1, "12 ms");
    // 3 of 4 passed and 1 failed, which has to read back as the ratios 75.0 and 25.0. The second
    // test has no counts, and its ratios must come out as 0.0 with no division by zero.
    a.TestsCount = 4;
    a.PassedCount = 3;
    a.FailedCount = 1;
    a.MinReply = 5000000000LL;  // beyond 32 bits
    a.MaxReply = 7000000000LL;
    a.Recurrences = 2;
    AddTest(2, "zero", 2);
    const TReportProfile p = Profile(rkDBF, {{0, 0}, {3, 0}, {15, 0}, {16, 0}, {2, 0}, {27, 0}, {28, 0}});
    const std::string file = home_.File("r.dbf");
    ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
    const std::string out = RunPython(R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.field_names)
print([t.field_info(f)[0] for f in t.field_names])
for r in t:
    print([r[f].strip() if isinstance(r[f], str) else r[f] for f in t.field_names])
)PY", file);
    // The types 67 and 78 are the letters C and N, character and numeric. The folder name is an
    // eighth column the profile does not list, and the names keep to the ten characters a DBF
    // field name may have.
    EXPECT_EQ(out,
              "['testname', 'reply', 'aliveratio', 'deadratio', 'recurrence', 'minreply', 'maxreply', 'foldername']\n"
              "[67, 67, 78, 78, 78, 78, 78, 67]\n"
              "['web <b>&\"\\'', '12 ms', 75.0, 25.0, 2, 5000000000, 7000000000, 'Root\\\\Net & <Co>\\\\']\n"
              "['zero', '', 0.0, 0.0, 0, 0, 0, 'Root\\\\Net & <Co>\\\\Inherits\\\\']\n") << out;
    // A second, independent reader guards against a file that only the Python library is lenient
    // enough to accept.
    const std::string viaDbview = nvtest::RunTool("dbview -b -t -d '|' " + file);
    EXPECT_NE(viaDbview.find("zero|"), std::string::npos) << viaDbview;
    for (const auto& e : std::filesystem::directory_iterator(home_.Path()))
        EXPECT_EQ(e.path().filename().string().find(kTemporaryMark), std::string::npos) << e.path();
    EXPECT_EQ(host_.lines, std::vector<std::string>{"DBF report created (file: " + file + ")"});
}

}  // namespace

namespace {

// html5lib's view of a compact report: per button its class, value and the showinfo argument decoded
// as one JavaScript string literal (the pattern admits exactly one literal and nothing after it).
const char* const kCompactReader = R"PY(
import sys, re, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
lit = re.compile(r"^showinfo\('((?:[^'\\\n]|\\.)*)'\)$")
def decode(s):
    return re.sub(r"\\(x..|.)", lambda m: {'n': '\n', 't': '\t'}.get(m.group(1), chr(int(m.group(1)[1:], 16)) if m.group(1).startswith('x') else m.group(1)), s)
for i in doc.iter('input'):
    oc = i.get('onclick')
    if oc is None:
        print('BUTTON', i.get('class'), repr(i.get('value')), 'NOCLICK')
        continue
    m = lit.match(oc)
    print('BUTTON', i.get('class'), repr(i.get('value')), repr(decode(m.group(1))) if m else 'NOT ONE LITERAL ' + oc)
rows = [''.join(td.itertext()).strip() for td in doc.iter('td')]
print('CELLS', rows)
)PY";

TEST_F(ReportsTest, CompactButtonsCarryOneJavaScriptLiteral) {
    // The title holds a backslash, a quote and what would be further script if the literal ended
    // early. The reader's pattern accepts one literal and nothing after it, so a lost escape
    // prints NOT ONE LITERAL.
    TCustomTest& a = AddTest(1, "a\\b'); alert(1); ('", 1, "<b>&\"'");
    // A finished test is coloured by its own status: the class is Alive although the last status
    // was 2. The test being checked below has no result yet and takes NoAnswer from its last
    // status.
    a.LastStatus = 2;
    TCustomTest& c = AddTest(2, "checking", 5, "");
    c.LastStatus = 2;
    AddTest(4, "deep", 3);
    TReportProfile p = Profile(rkCompactHTML, {{0, 0}, {3, 0}});
    p.DisplayField = 0;
    p.ItemHeight = 20;
    p.ItemWidth = 40;
    p.CompactLayout = 1;
    const std::string file = home_.File("c.htm");
    ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
    const std::string out = RunPython(kCompactReader, file);
    // Captions are padded to 18 characters before the tab, so values line up in the information
    // box. The button text is the name, because DisplayField is 0, and the closing cells count one
    // test each as good, bad and unknown.
    EXPECT_EQ(out,
              "BUTTON Alive \"a\\\\b'); alert(1); ('\" 'Test name:        \\ta\\\\b\\'); alert(1); (\\'\\nReply:            "
              "\\t<b>&\"\\'\\n'\n"
              "BUTTON NoAnswer 'checking' 'Test name:        \\tchecking\\nReply:            \\t\\n'\n"
              "BUTTON Unknown 'deep' 'Test name:        \\tdeep\\nReply:            \\t\\n'\n"
              "CELLS ['Net & <Co>', '', '', 'Inherits', '', '', 'Below cut', '', '', 'Tests with \"Good\" status', '1', "
              "'Tests with \"Bad\" status', '1', 'Tests with \"Unknown\" status', '1']\n")
        << out;
    // Without columns no onclick; layout 1 writes no row for a folder without tests ("Cut" above).
    p.Columns = {};
    ASSERT_TRUE(GenerateReport(1, kReportFolderOnly, p, true, file));
    EXPECT_NE(RunPython(kCompactReader, file).find("BUTTON Alive \"a\\\\b'); alert(1); ('\" NOCLICK"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ReportsTest, ExternalHeaderMacrosAndAnEmptyFooter) {
    AddTest(1, "one", 1);
    AddTest(2, "two", 2);
    // The three macros expand to 2/1/1, since one of the two tests is alive and one is not. The
    // stream is a temporary, so the file is flushed and closed before the report reads it.
    std::ofstream(home_.File("head.htm")) << "<html><body bgcolor=\"%bgcolor%\"><p>%TotalTests%/%GoodTests%/%BadTests%</p><table>";
    // An empty footer file counts as one that cannot be read: a warning is logged and the built-in
    // footer takes its place.
    std::ofstream(home_.File("foot.htm")) << "";
    TReportProfile p = Profile(rkHTML, {{0, 0}});
    p.UseExtHeader = p.UseExtFooter = 1;
    p.ExtHeaderFile = "head.htm";  // relative: in the program folder
    p.ExtFooterFile = home_.File("foot.htm");
    const std::string file = home_.File("x.htm");
    ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
    const std::string text = ReadWholeFile(file);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix: nothing may precede the external header.
    EXPECT_EQ(text.rfind("<html><body bgcolor=\"" + ReportPaletteOf(p).Color(0, true) + "\"><p>2/1/1</p><table>", 0), 0u)
        << text;
    EXPECT_NE(text.find("This report was generated by"), std::string::npos);  // the built-in footer
    ASSERT_EQ(host_.lines.size(), 2u);
    EXPECT_EQ(host_.lines[0], "Warning: Cannot read HTML footer file \"" + home_.File("foot.htm") + "\"");
}

// A header or footer that is no regular file - a FIFO no writer opens, /dev/zero through a link, a
// folder - or that is larger than any template, is refused at once and unread (the monitor makes its
// reports in the main thread): the report is made with the built-in part, and the warning carries the
// reason on a line of its own. Should the report ever wait on the FIFO, a writer opens it after 15 s,
// which the time shows.
TEST_F(ReportsTest, AHeaderOrFooterThatIsNoRegularFileIsRefusedAtOnceWithTheReason) {
    AddTest(1, "one", 1);
    const std::string fifo = home_.File("pipe.htm"), zero = home_.File("zero.htm"), folder = home_.File("folder.htm"),
                      huge = home_.File("huge.htm");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    // The 12 characters of markup in front of 16 MB of blanks put the file just over the limit. It
    // begins like a real template, so only its size can be the reason for refusing it.
    std::ofstream(huge) << "<html><body>" << std::string(16 * 1024 * 1024, ' ');
    const struct {
        std::string path;
        bool footer;
        std::string reason;
    } rows[] = {
        {fifo, false, NotRegularFileText(fifo)},
        {zero, true, NotRegularFileText(zero)},
        {folder, false, NotRegularFileText(folder)},
        {huge, true, "Cannot read file \"" + huge + "\": it is larger than 16 MB"},
    };
    // One clock runs over all four files. Its limit of 10 s lies below the 15 s after which a
    // writer would open the FIFO, so a report that waited there cannot pass.
    const auto started = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        host_.lines.clear();
        TReportProfile p = Profile(rkHTML, {{0, 0}});
        (row.footer ? p.UseExtFooter : p.UseExtHeader) = 1;
        (row.footer ? p.ExtFooterFile : p.ExtHeaderFile) = row.path;
        const std::string file = home_.File("x.htm");
        ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
        const std::string text = ReadWholeFile(file);
        EXPECT_EQ(text.rfind("<html>", 0), 0u) << text.substr(0, 200);
        EXPECT_NE(text.find("This report was generated by"), std::string::npos);
        ASSERT_EQ(host_.lines.size(), 2u);
        EXPECT_EQ(host_.lines[0], "Warning: Cannot read HTML " + std::string(row.footer ? "footer" : "header") + " file \"" +
                                      row.path + "\"\r\n" + row.reason);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
