// The custom HTML report: a page made of the profile's templates. Its bytes against a golden file
// (fixed clock and palette) and html5lib's reading of it; a hostile reply read back as itself in every
// place of the page, with node running the page's scripts; the folder statistics as a table; the
// places a template is cut into.
#include <gtest/gtest.h>

#include <sstream>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/strings.h"
#include "core/files/log_format.h"
#include "core/lists/palette_list.h"
#include "core/model/test_fields.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_macros.h"
#include "engine/reports/reports.h"
#include "engine/reports/template_places.h"
#include "tests/engine/reports/reports_fixture.h"
#include "tests/support/run_tool.h"

using namespace nv;
using namespace nvtest::reports;

namespace {

// A palette whose every entry differs, so each colour in the page tells its entry.
class CustomReportTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The page's dates in one fixed form, whatever another test or the locale left.
        formats_ = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        TPaletteRec own = DefaultPalette();
        own.ID = 3;
        own.Name = "distinct";
        for (int i = 0; i < kPaletteElements; ++i)
            own.Colors[size_t(i)] = {static_cast<TColor>(0x010203 * i), static_cast<TColor>(0x102030 + 0x030201 * i)};
        palettes_.Add(own, true);
        PalettesList = &palettes_;
    }
    void TearDown() override {
        PalettesList = nullptr;
        SetFormatSettings(*formats_);
        ReportsTest::TearDown();
    }
    static TReportProfile CustomProfile() {
        TReportProfile p = Profile(rkCustomHTML, {});
        p.PaletteID = 3;
        p.TemplatesSet = 1;
        return p;
    }
    std::string Color(int entry, bool background) const {
        return ReportPaletteOf(CustomProfile()).Color(entry, background);
    }
    TPalettesList palettes_;
    std::shared_ptr<const TFormatSettings> formats_;
};

// Every macro of the report templates, each status group's template telling its group.
TReportProfile EveryMacroProfile(TReportProfile p) {
    p.HeaderTemplate =
        "<html><head><meta charset=\"utf-8\"><title>%Folder% on %Date%</title>\n"
        "<style>body { color: %TextColor%; background: %BGColor% } .x { color: %ItemColor% }</style></head>\n"
        "<body data-item=\"%ItemColor%\" data-back=\"%Background%\" data-total=\"%FolderCurrent_TotalTests%\" "
        "data-ratio=\"%FolderAverage_AliveRatio%\" data-min=\"%FolderMin_MinReply%\">\n"
        "<p id=generated>%DateTime%|%Time%|%LinkColor%|%VLinkColor%|%ALinkColor%</p><table>";
    p.FolderTitleTemplate =
        "<tr class=folder><td bgcolor=\"%Background%\"><font color=\"%ItemColor%\">%Folder%</font></td>"
        "<td>%FullPath%</td></tr>";
    p.GapTemplate = "<tr class=gap><td>%Folder%|%ItemColor%|%FolderCurrent_TotalTests%</td></tr>";
    for (int g = 0; g < kReportStatusGroups; ++g)
        p.ItemTemplates[size_t(g)] = "<tr class=item" + std::to_string(g) +
                                     "><td bgcolor=\"%Background%\"><font color=\"%ItemColor%\">%TestName%</font></td>"
                                     "<td>%Status%</td><td>%Reply%</td><td>%LastReply%</td><td>%Recurrences%</td></tr>";
    p.FolderSummaryTemplate =
        "<tr class=summary><td>%FolderCurrent_TotalTests%/%FolderCurrent_GoodTests%/%FolderCurrent_BadTests%/"
        "%FolderCurrent_UnknownTests%</td><td>%FolderAverage_AliveRatio%|%FolderAverage_DeadRatio%|"
        "%FolderAverage_UnknownRatio%</td><td>%FolderAverage_AliveTime%|%FolderAverage_DeadTime%|"
        "%FolderAverage_UnknownTime%</td><td>%FolderTotal_PassedTests%|%FolderTotal_FailedTests%|"
        "%FolderTotal_UnknownTests%</td><td>%FolderAverage_PassedTests%|%FolderAverage_FailedTests%|"
        "%FolderAverage_UnknownTests%</td><td>%FolderMin_MinReply%|%FolderMax_MaxReply%|%FolderAverage_MinReply%|"
        "%FolderAverage_MaxReply%|%FolderAverage_AverageReply%</td><td>%ItemColor%</td></tr>";
    p.FooterTemplate =
        "</table><p id=totals>%TotalTests% %GoodTests% %BadTests% %UnknownTests% %DisabledTests% "
        "%WaitForMasterTests% %OutOfScheduleTests%|%ItemColor%|%Folder%</p></body></html>";
    return p;
}

// html5lib's view of a custom report: the title, the body's data attributes, and per row its class
// and cells (colour attributes and text).
const char* const kCustomReader = R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
print('TITLE', doc.find('.//title').text)
body = doc.find('.//body')
print('BODY', '|'.join(body.get(k) for k in ('data-item', 'data-back', 'data-total', 'data-ratio', 'data-min')))
for p in doc.iter('p'):
    print('P', p.get('id'), ''.join(p.itertext()))
for tr in doc.iter('tr'):
    cells = []
    for td in tr.findall('td'):
        font = td.find('font')
        colours = (td.get('bgcolor') or '') + (',' + font.get('color') if font is not None else '')
        cells.append((colours + ':' if colours else '') + ''.join(td.itertext()))
    print(tr.get('class'), '\t'.join(cells))
)PY";

TEST_F(CustomReportTest, GoldenPageWithEveryMacroReadByHtml5lib) {
    SetFolderFlags(true, true);
    TCustomTest& web = AddTest(1, "web", 1, "12 ms");
    web.MinReply = 30;
    web.MaxReply = 40;
    web.AverageReply = 35;
    web.TestsCount = 4;
    web.PassedCount = 3;
    web.FailedCount = 1;
    web.TotalTime = 1.0;
    web.AliveTime = 0.75;
    web.DeadTime = 0.25;
    web.Recurrences = 2;
    TCustomTest& mail = AddTest(1, "mail", 2, "timeout");
    mail.MinReply = 12;
    mail.MaxReply = 90;
    mail.AverageReply = 20;
    mail.TestsCount = 2;
    mail.FailedCount = 2;
    mail.TotalTime = 1.0;
    mail.DeadTime = 1.0;
    mail.LastReply = "11 ms";
    TCustomTest& unknown = AddTest(2, "dns", 3);
    unknown.UnknownCount = 5;  // no times: the shares are of the counts
    unknown.TestsCount = 5;
    AddTest(2, "slave", 11);
    AddTest(2, "night", 12);
    AddTest(3, "new", 0);
    TCustomTest& off = AddTest(3, "off", 9);
    off.Disabled = true;
    const TReportProfile p = EveryMacroProfile(CustomProfile());
    const std::string file = home_.File("custom.htm");

    ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
    const std::string text = ReadWholeFile(file);
    const std::string golden = std::string(NV_SOURCE_DIR) + "/tests/engine/reports/golden/custom_report.htm";
    EXPECT_EQ(text, ReadWholeFile(golden)) << "the page written is " << file;
    EXPECT_EQ(host_.lines, std::vector<std::string>{"HTML report created (file: " + file + ")"});

    // The same page as a browser's parser reads it: the colours by entry and status, the figures.
    const std::string f = Color(16, true) + "," + Color(16, false);
    const auto item = [&](uint8_t status) {
        const int e = LogStatusPaletteEntry(status);
        return Color(e, true) + "," + Color(e, false);
    };
    const std::string date = DateToStr(Now()), time = TimeToStr(Now());
    const std::string expected =
        "TITLE Net & <Co> on " + date + "\n"
        // The header names the folder, but its statistics are of no tests and its item colour stays.
        "BODY %ItemColor%|%Background%|0||0.00 %\n"
        "P generated " + date + " " + time + "|" + time + "|" + Color(13, false) + "|" + Color(14, false) + "|" +
        Color(15, false) + "\n"
        "P totals 7 1 1 1 1 1 1|%ItemColor%|%Folder%\n"
        "folder " + f + ":Net & <Co>\tRoot\\Net & <Co>\\\n"
        "item0 " + item(1) + ":web\tHost is alive\t12 ms\t\t2\n"
        "item1 " + item(2) + ":mail\tNo answer\ttimeout\t11 ms\t0\n"
        // Time shares: (0.75 + 0) / 2 of (1 + 1) / 2; replies: smallest 12, largest 90. Counts, averages
        // and replies are written as percentages ([Environ] DigitsAfterDotStat, 2 by default).
        "summary 2/1/1/0\t37.50 %|62.50 %|0.00 %\t09:00:00|15:00:00|00:00:00\t3|3|0\t1.50 %|1.50 %|0.00 %\t"
        "12.00 %|90.00 %|21.00 %|65.00 %|27.50 %\t" +
        Color(16, false) + "\n"
        // The gap has neither folder nor test: its folder and statistics macros stay.
        "gap %Folder%|%ItemColor%|%FolderCurrent_TotalTests%\n"
        "folder " + f + ":Inherits\tRoot\\Net & <Co>\\Inherits\\\n"
        "item2 " + item(3) + ":dns\tUnknown\t\t\t0\n"
        "item3 " + item(11) + ":slave\tWait for Master\t\t\t0\n"
        "item4 " + item(12) + ":night\tOut of schedule\t\t\t0\n"
        // Without times the shares are of the counts: 5 unknown of 5.
        "summary 3/0/0/1\t0.00 %|0.00 %|100.00 %\t00:00:00|00:00:00|00:00:00\t0|0|5\t0.00 %|0.00 %|1.67 %\t"
        "0.00 %|0.00 %|0.00 %|0.00 %|0.00 %\t" +
        Color(16, false) + "\n"
        "gap %Folder%|%ItemColor%|%FolderCurrent_TotalTests%\n"
        "folder " + f + ":Cut\tRoot\\Net & <Co>\\Cut\\\n"
        "item5 " + item(0) + ":new\tNot tested\t\t\t0\n"
        "item6 " + item(9) + ":off\tDisabled\t\t\t0\n"
        // No test with counters or times: the shares are empty.
        "summary 2/0/0/0\t||\t00:00:00|00:00:00|00:00:00\t0|0|0\t0.00 %|0.00 %|0.00 %\t"
        "0.00 %|0.00 %|0.00 %|0.00 %|0.00 %\t" +
        Color(16, false) + "\n";
    EXPECT_EQ(RunPython(kCustomReader, file), expected);
}

TEST_F(CustomReportTest, EmptyFoldersByTheSetting) {
    AddTest(2, "one", 1);
    TReportProfile p = CustomProfile();
    p.GapTemplate = "gap";
    p.FolderTitleTemplate = "[%Folder%]";
    p.ItemTemplates[0] = "%TestName%";
    p.FolderSummaryTemplate = "(%FolderCurrent_TotalTests%)";
    const std::string file = home_.File("e.htm");
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        SetFolderFlags(true, skip);
        ASSERT_TRUE(GenerateReport(1, kReportEverySubfolder, p, true, file));
        std::string text = ReadWholeFile(file);
        text = ReplaceAll("\r\n", "|", text, true);
        // The report's own folder has no gap before it, even when empty and shown.
        EXPECT_EQ(text, skip ? "|gap|[Inherits]|one|(1)||"
                             : "|[Net &amp; &lt;Co&gt;]|(0)|gap|[Inherits]|one|(1)|gap|[Cut]|(0)|gap|[Below cut]|(0)||");
    }
    // A folder that is gone: the header and the footer only.
    p.HeaderTemplate = "<h>%Folder%";
    ASSERT_TRUE(GenerateReport(99, kReportEverySubfolder, p, true, file));
    EXPECT_EQ(ReadWholeFile(file), "<h>%Folder%\r\n\r\n");
}

// A reply that would end every place it stands in and holds a macro: html5lib reads each place, node
// runs the event handler and the script, and each gives the reply back as it was.
TEST_F(CustomReportTest, HostileReplyReadsBackAsItselfInEveryPlace) {
    const std::string reply = "<b>&\"'\\ `${x}` */ // %TotalTests% </script></style> -->\r\nnext";
    TCustomTest& t = AddTest(1, "name'\"<i>", 1, reply);
    t.Comment = "c";
    t.TestsCount = 4;  // in a test's item %TotalTests% is the test's own count
    TReportProfile p = CustomProfile();
    p.HeaderTemplate = "<html><head><style>.r { content: \"%Reply%\" } /* %Reply% */</style>"
                       "<script>var shown = [];\nfunction showinfo(info) { shown.push(info); }</script></head><body>";
    p.ItemTemplates[0] =
        "<p id=text>%Reply%</p><!-- %Reply% --><div id=after-comment></div>"
        "<input id=quoted value=\"%Reply%\"><input id=single value='%Reply%'><input id=bare value=%Reply% name=x>"
        "<button id=js onclick=\"showinfo('%TestName%:%Reply%')\"></button>"
        "<button id=jsdouble onclick='showinfo(\"%Reply%\")'></button>"
        "<button id=jsref onclick=\"showinfo(&quot;%Reply%&quot;)\"></button>"
        "<button id=jscode onclick=\"showinfo(%Reply%)\"></button>"
        "<button id=jstemplate onclick=\"showinfo(`%Reply%`)\"></button>"
        "<script>showinfo('%Reply%'); showinfo(%Reply%); // %Reply%\n/* %Reply% */ showinfo(\"%TotalTests%\");</script>"
        "<p id=total>%TotalTests%</p>";
    p.FooterTemplate = "</body></html>";
    const std::string file = home_.File("hostile.htm");
    ASSERT_TRUE(GenerateReport(1, kReportFolderOnly, p, true, file));

    const std::string out = RunPython(R"PY(
import sys, json, subprocess, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
byid = {e.get('id'): e for e in doc.iter() if e.get('id')}
print('TEXT', json.dumps(''.join(byid['text'].itertext())), len(byid['text'].findall('br')))
print('TOTAL', ''.join(byid['total'].itertext()))
print('AFTER-COMMENT', 'after-comment' in byid)
for k in ('quoted', 'single', 'bare'):
    print(k.upper(), json.dumps(byid[k].get('value')), byid[k].get('name'))
styles = [s.text for s in doc.iter('style')]
print('STYLES', len(styles), all('<' not in s for s in styles))
js = ['var shown = [];']
for k in ('js', 'jsdouble', 'jsref', 'jscode', 'jstemplate'):
    js.append('showinfo(' + json.dumps(k) + '); (function() {' + byid[k].get('onclick') + '})();')
scripts = [s.text for s in doc.iter('script')]
js = scripts[:1] + js[1:] + scripts[1:]
js.append('for (const s of shown) console.log(JSON.stringify(s));')
r = subprocess.run(['node', '-e', '\n'.join(js)], capture_output=True, text=True)
print(r.stdout + r.stderr, end='')
)PY", file);
    const std::string asJson = "\"<b>&\\\"'\\\\ `${x}` */ // %TotalTests% </script></style> -->\\r\\nnext\"";
    // A browser reads a line end in an attribute as LF (CR LF and CR are made LF before parsing); the
    // unquoted value writes it as references, which stay as written.
    const std::string asJsonLf = "\"<b>&\\\"'\\\\ `${x}` */ // %TotalTests% </script></style> -->\\nnext\"";
    const std::string inText = "\"<b>&\\\"'\\\\ `${x}` */ // %TotalTests% </script></style> -->next\"";
    EXPECT_EQ(out, "TEXT " + inText + " 1\n"
                   "TOTAL 4\n"
                   "AFTER-COMMENT True\n"
                   "QUOTED " + asJsonLf + " None\n"
                   "SINGLE " + asJsonLf + " None\n"
                   "BARE " + asJson + " x\n"
                   "STYLES 1 True\n"
                   "\"js\"\n"
                   "\"name'\\\"<i>:<b>&\\\"'\\\\ `${x}` */ // %TotalTests% </script></style> -->\\r\\nnext\"\n"
                   "\"jsdouble\"\n" + asJson + "\n"
                   "\"jsref\"\n" + asJson + "\n"
                   "\"jscode\"\n" + asJson + "\n"
                   "\"jstemplate\"\n" + asJson + "\n" +
                   asJson + "\n" + asJson + "\n"
                   "\"4\"\n")
        << out;
}

TEST(ReportTemplates, StatusGroups) {
    // Status 0-15: good 1, 7; bad 2, 8, 10; unknown 3, 4; wait 11; schedule 12; disabled 9; the rest
    // (0, checking 5, resolving 6, values above 12) not tested.
    const int want[] = {5, 0, 1, 2, 2, 5, 5, 0, 1, 6, 1, 3, 4, 5, 5, 5};
    for (uint8_t s = 0; s < std::size(want); ++s) EXPECT_EQ(TemplateIndexOfStatus(s), want[s]) << int(s);
}

TEST_F(CustomReportTest, FolderStatisticsFigures) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 8>> tests;  // min, max, average reply, total, alive, passed, failed, unknown
        const char* want;
    } cases[] = {
        {"no tests", {}, "0|0.00 %|0.00 %|||"},
        {"smallest minimum and largest maximum", {{30, 40, 0, 0, 0, 0, 0, 0}, {12, 90, 0, 0, 0, 0, 0, 0}},
         "2|12.00 %|90.00 %|||"},
        {"a negative maximum counts as 0", {{-5, -3, 0, 0, 0, 0, 0, 0}}, "1|-5.00 %|0.00 %|||"},
        {"shares of the time first", {{0, 0, 0, 2, 1, 9, 0, 0}, {0, 0, 0, 2, 0.5, 0, 9, 0}}, "2|0.00 %|0.00 %|37.50 %|62.50 %|0.00 %"},
        {"then of the counts", {{0, 0, 0, 0, 0, 1, 2, 1}}, "1|0.00 %|0.00 %|25.00 %|50.00 %|25.00 %"},
    };
    const std::string templ =
        "%FolderCurrent_TotalTests%|%FolderMin_MinReply%|%FolderMax_MaxReply%|%FolderAverage_AliveRatio%|"
        "%FolderAverage_DeadRatio%|%FolderAverage_UnknownRatio%";
    const TReportProfile p = CustomProfile();
    for (const Case& c : cases) {
        std::vector<TCustomTest*> tests;
        for (const auto& v : c.tests) {
            TCustomTest& t = AddTest(1, "t", 1);
            t.MinReply = static_cast<int64_t>(v[0]);
            t.MaxReply = static_cast<int64_t>(v[1]);
            t.AverageReply = v[2];
            t.TotalTime = v[3];
            t.AliveTime = v[4];
            t.DeadTime = v[3] - v[4];
            t.PassedCount = static_cast<int32_t>(v[5]);
            t.FailedCount = static_cast<int32_t>(v[6]);
            t.UnknownCount = static_cast<int32_t>(v[7]);
            tests.push_back(&t);
        }
        TReportTemplateContext context(p, 1, kReportFolderOnly);
        EXPECT_EQ(ExpandReportTemplate(templ, folders_.FindById(1), nullptr, FolderStatistics(tests), context), c.want)
            << c.what;
    }
}

TEST(ReportTemplates, PlacesOfAMacro) {
    using Q = TMacroQuoting;
    const struct {
        const char* templ;
        Q place;  // of the run that holds %M%
    } cases[] = {
        {"<p>%M%</p>", Q::HtmlText},
        {"a < b %M%", Q::HtmlText},
        {"<!-- <td title=\"%M%\"> -->", Q::HtmlText},
        {"<td title=\"x %M%\">", Q::HtmlAttr},
        {"<td title='%M%'>", Q::HtmlAttr},
        {"<td title = %M%>", Q::HtmlBareAttr},
        {"<td %M%>", Q::HtmlBareAttr},
        {"</td %M%>", Q::HtmlBareAttr},
        {"<td style=\"color: %M%\">", Q::Css},
        {"<style>p { color: %M% }</style>", Q::Css},
        {"<STYLE>p { content: '</p>%M%' }</STYLE>", Q::Css},
        {"<a onclick=\"f('%M%')\">", Q::JsString},
        {"<a onClick='f(\"%M%\")'>", Q::JsString},
        {"<a onclick=\"f(&quot;%M%&quot;)\">", Q::JsString},
        {"<a onclick=\"f('it\\'s %M%')\">", Q::JsString},
        {"<a onclick=\"f(`${a} %M%`)\">", Q::JsString},
        {"<a onclick=\"f(%M%)\">", Q::JsCode},
        {"<a onclick=\"f('x') + %M%\">", Q::JsCode},
        {"<a onclick=f(%M%)>", Q::JsCode},
        {"<script>var s = '%M%';</script>", Q::JsString},
        {"<script>var s = \"a'b %M%\";</script>", Q::JsString},
        {"<script>var n = %M%;</script>", Q::JsCode},
        {"<script>// '%M%\n</script>", Q::JsString},
        {"<script>/* ' */ f(%M%)</script>", Q::JsCode},
        {"<script>var s = '</script><p>%M%", Q::HtmlText},
        {"<SCRIPT type=\"text/javascript\">f(%M%)</SCRIPT>", Q::JsCode},
        {"<input value=\"a\" title=%M% disabled>", Q::HtmlBareAttr},
        {"<input disabled title=\"%M%\">", Q::HtmlAttr},
        {"<td title=\"unclosed %M%", Q::HtmlAttr},
    };
    for (const auto& c : cases) {
        const std::vector<TTemplateRun> runs = SplitTemplateByPlace(c.templ);
        std::string joined;
        int found = 0;
        for (const TTemplateRun& r : runs) {
            joined += r.Text;
            if (r.Text.find("%M%") != std::string::npos) {
                ++found;
                EXPECT_EQ(static_cast<int>(r.Place), static_cast<int>(c.place)) << c.templ;
            }
        }
        EXPECT_EQ(found, 1) << c.templ;
        EXPECT_EQ(joined, c.templ);
    }
}

}  // namespace
