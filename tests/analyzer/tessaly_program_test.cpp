// The program as a process: `tessaly -script:<file> -log:<file>` with a text log written by the
// monitor's writer, report profiles built with Python, no display. Python's html.parser reads the
// reports and compares them with figures Python computes from the log; Pillow decodes every chart image
// to the pixels of the same chart drawn here; a block walker checks each GIF's layout; the failures of
// the script stand in the -log: file.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>

#include "analyzer/chart_data.h"
#include "analyzer/test_list_model.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/list_file_py.h"

namespace {

using nvtest::At;

class TessalyProgramTest : public nvtest::AnalyzerFixture {
protected:
    // Runs the program without a display; returns its exit code, stdout in out.
    int Run(const std::vector<std::string>& args, std::string& out) {
        std::string cmd = "cd " + home.Path() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM NORVANE_HOME=" +
                          home.Path() + " " NV_TESSALY_PROGRAM;
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " 2>" + home.File("stderr.txt") + "; echo \"rc=$?\"";
        out = nvtest::RunTool(cmd);
        const size_t rc = out.rfind("rc=");
        const int code = std::stoi(out.substr(rc + 3));
        out.erase(rc);
        return code;
    }
    std::string Py(const std::string& file, const std::string& args) {
        return nvtest::DebianPython(nv::ReadWholeFile(std::string(NV_SOURCE_DIR "/tests/analyzer/") + file), args);
    }
};

const std::vector<nvtest::TLogEntry> kLog = {
    {At(2026, 3, 2, 10, 0, 0), "", "", "", "", "Monitoring started"},
    {At(2026, 3, 2, 10, 0, 5), "gateway", "Host is alive", "15 ms", "Ping", ""},
    {At(2026, 3, 2, 10, 0, 6), "web server #1", "Ok", "1234 Kb", "HTTP", ""},
    {At(2026, 3, 2, 10, 30, 5), "gateway", "No answer", "", "Ping", ""},
    {At(2026, 3, 2, 10, 30, 6), "web server #1", "Bad contents", "12 Mb", "HTTP", ""},
    {At(2026, 3, 2, 11, 0, 5), "gateway", "Host is alive", "22 ms", "Ping", ""},
    {At(2026, 3, 2, 11, 0, 6), "web server #1", "Unknown", "", "HTTP", ""},
    {At(2026, 3, 2, 12, 0, 6), "web server #1", "Ok", "3 Kb", "HTTP", ""},
    {At(2026, 3, 2, 12, 0, 7), "<script>x</script>", "Ok", "1 ms", "TCP", ""},
    {At(2026, 3, 5, 12, 0, 7), "gateway", "Host is alive", "99 ms", "Ping", ""},  // outside the filter
};

TEST_F(TessalyProgramTest, ScriptMakesReportsThatIndependentReadersAccept) {
    nvtest::EnsureGuiApplication();
    std::filesystem::create_directory(home.File("Logs"));
    const std::string log = Write("Logs/Common Log.txt", nvtest::TextLogOf(kLog));
    // Fixed formats, and images into a folder below the report's.
    {
        nv::TIniFile ini(home.File("tessaly.ini"));
        ini.WriteBool("FixedFormats", "UseFixedFormats", true);
        ini.WriteString("FixedFormats", "FixedDateFormat", "dd/mm/yyyy");
        ini.WriteString("FixedFormats", "FixedTimeFormat", "hh:nn:ss");
        ini.WriteInteger("FixedFormats", "DateSeparator", '/');
        ini.WriteInteger("FixedFormats", "TimeSeparator", ':');
        ini.WriteString("Quillet", "RepImagesFolder", "img/");
        ini.UpdateFile();
    }
    const std::string r = home.File("r");
    Write("row.htm", "<tr><td>%TestName%</td><td>%AverageReply%</td><td>%UnknownRatio%</td><td>%DetailedLogFile%</td></tr>");
    const std::string lst = nvtest::PythonBytes(R"PY(
QKEY = b"7xhpRUewsvZcRbYm1OEPE77vTaT460d9kHaAbkwpC2khgPHNaUgroPuUpW"
def profile(name, pid, kind, target, tbl=0, tfile=""):
    k = QKEY
    d = ks(name, k) + struct.pack("<i", pid) + bytes([1, 0, 0, tbl]) + ks("", k) + ks("", k) + ks(tfile, k)
    d += ((1 << 38) - 1).to_bytes(5, "little") + bytes([0xFF]) + ks("", k) + bytes([kind])
    d += struct.pack("<ii", 200, 150) + bytes([1]) + ks(target, k) + bytes([1, 0, 0]) + ks("", k) + ks("", k) + bytes(37)
    return d
home = ")PY" + home.Path() + R"PY("
emit(frame("YqNvQlReport", 7, 3, 3) + profile("Inline", 1, 2, home + "/r/a.htm") + profile("Popup", 2, 1, home + "/r2/a.htm")
     + profile("Template", 3, 0, home + "/r/t.htm", 1, home + "/row.htm"))
)PY");
    Write("qlrep.lst", lst);
    const std::string script = Write("night.scr", "; the night's reports\n"
                                                  "filter 01032026 03032026\n"
                                                  "LOAD " + log + "\n"
                                                  "load " + home.File("Logs/none.txt") + "\n"
                                                  "createreport \"INLINE\"\n"
                                                  "createreport popup\n"
                                                  "createreport template\n"
                                                  "createreport nothere\n"
                                                  "bogus\n");
    std::string out;
    ASSERT_EQ(Run({"-script:" + script, "-log:" + home.File("night.log")}, out), 0) << nv::ReadWholeFile(home.File("stderr.txt"));
    EXPECT_NE(out.find("createreport \"INLINE\".. report generated. Destination file: " + r + "/a.htm"), std::string::npos) << out;

    // The failures, one line each, in the -log: file.
    std::vector<std::string> logLines;
    for (const auto& l : nv::TextLines(nv::ReadWholeFile(home.File("night.log"))))
        logLines.push_back(l.substr(l.find("]  Script: ") + 11));
    EXPECT_EQ(logLines, (std::vector<std::string>{
                            script + "  Non-existent file specified in line 4: load " + home.File("Logs/none.txt"),
                            script + "  Non-existent report specified in line 8: createreport nothere",
                            script + "  Invalid command in line 9: bogus",
                        }));

    // Python computes the reply figures from the log file on its own.
    const std::string figures = nvtest::DebianPython(R"PY(
import sys
tests = {}
for line in open(sys.argv[1], encoding="utf-8"):
    if "\t   \t" not in line or "05/03/2026" in line:
        continue
    name, status, reply, method = [f.strip() for f in line.split("\t   \t")[1].rstrip("\r\n").split("\t")[:4]]
    words = reply.split()
    v = None
    for w in reversed(words[-2:]):
        try:
            v = round(float(w)); break
        except ValueError:
            pass
    if v is not None and words and words[-1] == "Mb":
        v *= 1024
    tests.setdefault(name, [])
    if v is not None:
        tests[name].append(v)
for name in sorted(tests):
    vs = tests[name]
    print("%s|%d|%d|%d" % (name, sum(vs) // len(vs), min(vs), max(vs)))
)PY", "'" + log + "'");
    std::string seen;
    for (const auto& l : nv::TextLines(Py("report_check.py", r + "/a.htm"))) {
        if (l.rfind("row ", 0) != 0) continue;
        const auto cells = [&] {
            std::vector<std::string> c;
            std::string rest = l.substr(4);
            for (size_t p; (p = rest.find(" | ")) != std::string::npos; rest.erase(0, p + 3)) c.push_back(rest.substr(0, p));
            c.push_back(rest);
            return c;
        }();
        if (cells.size() == 8 && cells[0] != "Test name") seen += cells[0] + "|" + cells[5] + "|" + cells[6] + "|" + cells[7] + "\n";
    }
    EXPECT_EQ(seen, figures);  // the script tag came through as text

    const std::string inlineReport = Py("report_check.py", r + "/a.htm");
    EXPECT_NE(inlineReport.find("img img/a-1.gif\nimg img/a-2.gif\nimg img/a-3.gif"), std::string::npos) << inlineReport;
    EXPECT_NE(Py("report_check.py", home.File("r2/a.htm")).find("click openWin('img/a-3.gif'); return false"), std::string::npos);
    const std::string templ = Py("report_check.py", r + "/t.htm");
    EXPECT_NE(templ.find("row web server #1 | 4508 | 50.00% | img/webserver1_HTTP.htm"), std::string::npos) << templ;
    EXPECT_TRUE(nv::FileExists(r + "/img/webserver1_HTTP.htm"));

    // Every chart: the layout of its blocks, and Pillow's pixels equal to the chart drawn here.
    store().LoadLog(log);
    store().DateFrom = At(2026, 3, 1);
    store().DateTo = At(2026, 3, 3);
    nv::tessaly::FilterActive = true;
    nv::tessaly::TTestListModel rows;
    rows.RefreshTestList(store());
    int images = 0;
    for (const std::string& folder : {r, home.File("r2")}) {
        for (size_t n = 1; n < rows.Rows.size(); ++n) {
            const std::string gif = folder + "/img/a-" + std::to_string(n) + ".gif";
            ASSERT_TRUE(nv::FileExists(gif)) << gif;
            ++images;
            const std::string walk = Py("gif_walker.py", gif);
            EXPECT_EQ(walk.substr(0, walk.find(" global=1 ")), "sig=GIF89a screen=200x150") << walk;
            EXPECT_NE(walk.find("\next f9 00000000\nimage 0,0 200x150 local=0 interlace=0 lzw="), std::string::npos) << walk;
            EXPECT_EQ(std::count(walk.begin(), walk.end(), '\n'), 4) << walk;
            nv::tessaly::TChartData data;
            ASSERT_TRUE(nv::tessaly::FillChart(store(), rows.Rows[n], data));
            QImage drawn(200, 150, QImage::Format_RGB32);
            nv::tessaly::DrawChart(drawn, data, nv::tessaly::TAnalyzerSettings(), true);
            std::string hex;
            char buf[8];
            for (uint32_t p : nv::tessaly::ToRgbImage(drawn).Pixels) {
                std::snprintf(buf, sizeof buf, "%06x", p);
                hex += buf;
            }
            EXPECT_EQ(nvtest::DebianPython("import sys\nfrom PIL import Image\n"
                                           "sys.stdout.write(''.join('%02x%02x%02x' % px for px in Image.open(sys.argv[1]).convert('RGB').getdata()))",
                                           gif),
                      hex)
                << gif;
            if (n == 2 && folder == r) drawn.save(QString::fromStdString(home.File("chart.png")));
        }
    }
    EXPECT_EQ(images, 6);
    if (const char* shots = std::getenv("NORVANE_UI_SHOTS"))
        std::filesystem::copy_file(home.File("chart.png"), std::string(shots) + "/tessaly_report_chart.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST_F(TessalyProgramTest, MissingScriptAndDamagedProfiles) {
    std::string out;
    EXPECT_EQ(Run({"-script:" + home.File("none.scr"), "-log:" + home.File("x.log")}, out), 1);
    EXPECT_NE(nv::ReadWholeFile(home.File("x.log")).find("Cannot open script file \"" + home.File("none.scr")), std::string::npos);
    EXPECT_NE(nv::ReadWholeFile(home.File("stderr.txt")).find("Cannot open script file"), std::string::npos);
    // A damaged profile file stops script mode.
    Write("qlrep.lst", "damaged");
    EXPECT_EQ(Run({"-script:" + Write("s.scr", "bogus\n"), "-log:" + home.File("y.log")}, out), 1);
    EXPECT_NE(nv::ReadWholeFile(home.File("y.log")).find("Error: Cannot load report profiles\r\n"), std::string::npos);
    EXPECT_EQ(nv::ReadWholeFile(home.File("y.log")).find("Invalid command"), std::string::npos);
}

}  // namespace
