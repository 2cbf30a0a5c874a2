// The program as a process: `tessaly -script:<file> -log:<file>` with a text log written by the
// monitor's writer, report profiles built with Python, no display. Python's html.parser reads the
// reports and compares them with figures Python computes from the log; Pillow decodes every chart image
// to the pixels of the same chart drawn here; a block walker checks each GIF's layout; the failures of
// the script stand in the -log: file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "analyzer/chart_data.h"
#include "analyzer/test_list_model.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/list_file_py.h"
#include "tests/support/unopened_fifos.h"

namespace {

using nvtest::At;
using nvtest::kProfilesPy;

class TessalyProgramTest : public nvtest::AnalyzerFixture {
protected:
    // Runs the program without a display; returns its exit code, stdout in out, stderr in stderr.txt.
    // By default the program folder and the working folder are the test's folder.
    int Run(const std::vector<std::string>& args, std::string& out, const std::string& program = "", const std::string& work = "") {
        std::string cmd = "cd '" + (work.empty() ? home.Path() : work) +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM NORVANE_HOME='" +
                          (program.empty() ? home.Path() : program) + "' " NV_TESSALY_PROGRAM;
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " 2>" + home.File("stderr.txt") + "; echo \"rc=$?\"";
        out = nvtest::RunTool(cmd);
        const size_t rc = out.rfind("rc=");
        const int code = std::stoi(out.substr(rc + 3));
        out.erase(rc);
        return code;
    }
    // Dates and times in the forms the tests' logs are written in.
    void WriteFixedFormats() {
        nv::TIniFile ini(home.File("tessaly.ini"));
        ini.WriteBool("FixedFormats", "UseFixedFormats", true);
        ini.WriteString("FixedFormats", "FixedDateFormat", "dd/mm/yyyy");
        ini.WriteString("FixedFormats", "FixedTimeFormat", "hh:nn:ss");
        ini.WriteInteger("FixedFormats", "DateSeparator", '/');
        ini.WriteInteger("FixedFormats", "TimeSeparator", ':');
        ini.UpdateFile();
    }
    // What the program wrote on standard error, without the toolkit's notes about the environment.
    std::string Stderr() {
        std::string kept;
        for (const auto& l : nv::TextLines(nv::ReadWholeFile(home.File("stderr.txt"))))
            if (l.rfind("QStandardPaths: ", 0) != 0) kept += l + "\n";
        return kept;
    }
    // Every file and folder below the test's folder with its bytes ("/" for a folder), but what Run
    // captures.
    std::map<std::string, std::string> Tree() {
        std::map<std::string, std::string> tree;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.Path())) {
            const std::string rel = std::filesystem::relative(e.path(), home.Path()).string();
            if (rel == "stderr.txt") continue;
            tree[rel] = e.is_directory() ? "/" : nv::ReadWholeFile(e.path().string());
        }
        return tree;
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

// Python's reading of a text log's reply figures: per test name "name|average|min|max" (the average
// truncated), each reply's last word read as a number (else the word before it), rounded half to even,
// times 1024 after "Mb" and 1048576 after "Gb"; the lines holding the date of the second argument, when
// given, left out.
const char* const kFiguresPy = R"PY(
import sys
skip = sys.argv[2] if len(sys.argv) > 2 else None
tests = {}
for line in open(sys.argv[1], encoding="utf-8"):
    if "\t   \t" not in line or (skip and skip in line):
        continue
    name, status, reply, method = [f.strip() for f in line.split("\t   \t")[1].rstrip("\r\n").split("\t")[:4]]
    words = reply.split()
    v = None
    for w in reversed(words[-2:]):
        try:
            v = round(float(w)); break
        except ValueError:
            pass
    if v is not None and words and words[-1] in ("Mb", "Gb"):
        v *= 1024 if words[-1] == "Mb" else 1048576
    tests.setdefault(name, [])
    if v is not None:
        tests[name].append(v)
for name in sorted(tests):
    vs = tests[name]
    print("%s|%d|%d|%d" % (name, sum(vs) // len(vs), min(vs), max(vs)))
)PY";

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
    // Three commands failed: the caller is told by the exit status.
    ASSERT_EQ(Run({"-script:" + script, "-log:" + home.File("night.log")}, out), 1) << nv::ReadWholeFile(home.File("stderr.txt"));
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
    const std::string figures = nvtest::DebianPython(kFiguresPy, "'" + log + "' 05/03/2026");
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

// A Python expression for text, whatever it holds.
std::string PyText(const std::string& text) {
    std::string hex;
    char b[3];
    for (unsigned char c : text) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return "bytes.fromhex('" + hex + "').decode()";
}

// The reply figures of a report, in its table cells and through the macros of a table template, are the
// log's exact numbers as decimal integers, sizes in Kb included: 231 Gb of free space is 242221056, as
// Python reads the log on its own.
TEST_F(TessalyProgramTest, ReportCellsAndMacrosHoldTheExactFiguresOfTheLog) {
    WriteFixedFormats();
    const std::string log = Write("sizes.txt", nvtest::TextLogOf({
                                                   {At(2026, 3, 2, 10, 0, 0), "C: free", "Ok", "231 Gb", "Drive free space", ""},
                                                   {At(2026, 3, 2, 10, 0, 1), "data", "Ok", "512 Kb", "Folder size", ""},
                                                   {At(2026, 3, 2, 10, 0, 2), "gateway", "Host is alive", "15 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 10, 30, 0), "C: free", "Ok", "231 Gb", "Drive free space", ""},
                                                   {At(2026, 3, 2, 10, 30, 1), "data", "Ok", "12 Mb", "Folder size", ""},
                                                   {At(2026, 3, 2, 10, 30, 2), "gateway", "Host is alive", "22 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 11, 0, 1), "data", "Ok", "2 Gb", "Folder size", ""},
                                                   {At(2026, 3, 2, 11, 0, 2), "backup", "Ok", "2100 Gb", "Drive free space", ""},
                                               }));
    Write("row.htm", "<tr><td>%TestName%</td><td>%AverageReply%</td><td>%MinReply%</td><td>%MaxReply%</td></tr>");
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Plain', 1, 0, '" + home.File("r/p.htm") +
                                           "'), profile('Cells', 2, 0, '" + home.File("r/t.htm") + "', 1, '" + home.File("row.htm") +
                                           "')))\n"));
    const std::string script = Write("s.scr", "load " + log + "\ncreatereport plain\ncreatereport cells\n");
    std::string out;
    ASSERT_EQ(Run({"-script:" + script}, out), 0) << out << Stderr();
    const std::string figures = nvtest::DebianPython(kFiguresPy, "'" + log + "'");
    EXPECT_NE(figures.find("C: free|242221056|242221056|242221056\n"), std::string::npos) << figures;
    EXPECT_NE(figures.find("backup|2202009600|2202009600|2202009600\n"), std::string::npos) << figures;
    // Test name, average, min and max: columns 0, 5, 6 and 7 of the table, the four cells of the template.
    const struct {
        const char* file;
        std::array<size_t, 4> cells;
    } reports[] = {{"r/p.htm", {0, 5, 6, 7}}, {"r/t.htm", {0, 1, 2, 3}}};
    for (const auto& [file, cells] : reports) {
        SCOPED_TRACE(file);
        std::string seen;
        for (const auto& l : nv::TextLines(Py("report_check.py", home.File(file)))) {
            if (l.rfind("row ", 0) != 0) continue;
            std::vector<std::string> c;
            std::string rest = l.substr(4);
            for (size_t p; (p = rest.find(" | ")) != std::string::npos; rest.erase(0, p + 3)) c.push_back(rest.substr(0, p));
            c.push_back(rest);
            if (c.size() <= cells[3] || c[0] == "Test name") continue;
            seen += c[cells[0]] + "|" + c[cells[1]] + "|" + c[cells[2]] + "|" + c[cells[3]] + "\n";
        }
        EXPECT_EQ(seen, figures);
    }
}

// Where a report goes, by its name, its profile's name and the default folder: the program folder
// (prog) is not the working folder (work); nothing lands outside the program folder, and the file that
// stood above it keeps its bytes.
TEST_F(TessalyProgramTest, ReportsStayInTheProgramFolderWhateverTheirNames) {
    const std::string prog = home.File("prog"), work = home.File("work");
    const struct {
        const char* what;
        const char* name;    // of the profile
        bool particular;     // "Put report into particular file", else into the "Reports" folder
        std::string target;  // the particular file
        const char* folder;  // [Quillet] DefRepFolder
        const char* written; // below the test's folder; nullptr: refused
        const char* within;  // the folder a refused report had to stay in
    } cases[] = {
        {"a name with a folder", "p", true, "sub/x.htm", "", "prog/sub/x.htm", nullptr},
        {"a bare name", "p", true, "x.htm", "", "prog/x.htm", nullptr},
        {"a name above the folder", "p", true, "../x.htm", "", nullptr, "prog/"},
        {"a name out through a sub-folder", "p", true, "sub/../../x.htm", "", nullptr, "prog/"},
        {"an absolute name, the operator's place", "p", true, home.File("elsewhere/x.htm"), "", "elsewhere/x.htm", nullptr},
        {"the Reports folder", "daily", false, "", "", "prog/Reports/daily.htm", nullptr},
        {"a profile name holding a path", "../namepath", false, "", "", "prog/Reports/.._namepath.htm", nullptr},
        {"a profile name climbing far", "../../../x", false, "", "", "prog/Reports/.._.._.._x.htm", nullptr},
        {"a relative default folder", "daily", false, "", "out", "prog/out/daily.htm", nullptr},
        {"a default folder above", "daily", false, "", "../out", nullptr, "prog/"},
        {"an absolute default folder", "daily", false, "", "@/elsewhere/", "elsewhere/daily.htm", nullptr},
    };
    std::string code = kProfilesPy;
    for (size_t i = 0; i < std::size(cases); ++i)
        code += "emit(profiles(profile(" + PyText(cases[i].name) + ", 1, 0, " + PyText(cases[i].target) +
                ", part=" + (cases[i].particular ? "1" : "0") + ")), 'c" + std::to_string(i) + "')\n";
    auto lists = nvtest::PythonFiles(code);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        for (const char* f : {"prog", "work", "elsewhere"}) std::filesystem::remove_all(home.File(f));
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(work);
        Write("x.htm", "the file above the program folder");
        Write("prog/qlrep.lst", lists["c" + std::to_string(i)]);
        Write("prog/tessaly.ini", std::string("[Quillet]\nDefRepFolder=") + nv::ReplaceAll("@", home.Path(), c.folder, true) + "\n");
        const std::string script = Write("prog/r.scr", std::string("createreport ") + c.name + "\n");
        const auto before = Tree();
        std::string out;
        const int rc = Run({"-script:" + script}, out, prog, work);
        auto after = Tree();
        if (c.written) {
            EXPECT_EQ(rc, 0) << Stderr();
            EXPECT_EQ(out, std::string("createreport ") + c.name + ".. report generated. Destination file: " +
                               std::filesystem::path(home.File(c.written)).string() + "\n");
            EXPECT_EQ(Stderr(), "");
            ASSERT_TRUE(after.count(c.written)) << out;
            EXPECT_EQ(after[c.written].rfind("<html><head>", 0), 0u);
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(out, std::string("createreport ") + c.name + ".. error\n");
            EXPECT_NE(Stderr().find("Report generation error: Cannot create file \""), std::string::npos) << Stderr();
            EXPECT_NE(Stderr().find("\" outside the folder " + home.File(c.within) + "\n"), std::string::npos) << Stderr();
        }
        // Nothing else is new (but the folders of the written file), and nothing that was there changed.
        for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << path;
        for (const auto& [path, bytes] : after) {
            if (before.count(path)) continue;
            const bool expected = c.written && std::string(c.written).rfind(path, 0) == 0 &&
                                  (path == c.written || (bytes == "/" && c.written[path.size()] == '/'));
            EXPECT_TRUE(expected) << "new: " << path;
        }
    }
}

// The exit status and standard error of a script run: a failed command makes the status 1 and says
// why on standard error, with or without a -log: file; a damaged profile file, or a folder in its
// place, stops the run with its reason; the program folder keeps its bytes.
TEST_F(TessalyProgramTest, ExitStatusAndStandardErrorTellEveryFailure) {
    WriteFixedFormats();
    std::filesystem::create_directory(home.File("Logs"));
    Write("Logs/Common Log.txt", nvtest::TextLogOf(kLog));
    Write("Logs/other.html", "<html></html>");
    const std::string good = nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Daily', 1, 0, '" + home.File("r/d.htm") +
                                                 "'), profile('Blocked', 2, 0, '" + home.File("blocker/sub/b.htm") + "')))\n");
    Write("blocker", "a file where a folder would be");
    const std::string log = home.File("Logs/Common Log.txt");
    const struct {
        const char* what;
        std::string script;
        const char* profiles;  // "good", "junk", "folder" or "none"
        bool logFile;          // -log: given
        int rc;
        std::string out;
        std::string err;
    } cases[] = {
        {"every command works", "; comment\nload " + log + "\ncreatereport daily\n", "good", true, 0,
         "load " + log + "\ncreatereport daily.. report generated. Destination file: " + home.File("r/d.htm") + "\n", ""},
        {"every command fails", "bogus\nload " + home.File("none.txt") + "\ncreatereport nothere\n", "good", true, 1,
         "bogus .. Invalid command!\nload " + home.File("none.txt") + " .. file doesn`t exist\ncreatereport nothere .. report doesn`t exist\n",
         "Invalid command in line 1: bogus\nNon-existent file specified in line 2: load " + home.File("none.txt") +
             "\nNon-existent report specified in line 3: createreport nothere\n"},
        {"one failure without a log file", "load " + log + "\nbogus\n", "good", false, 1, "load " + log + "\nbogus .. Invalid command!\n",
         "Invalid command in line 2: bogus\n"},
        {"a kind of log the store refuses", "load " + home.File("Logs/other.html") + "\n", "good", true, 1,
         "load " + home.File("Logs/other.html") + "\n",
         "Sorry, the current version of Quillet does not support this type of log file (.html)\n"},
        {"a report that cannot be written", "createreport blocked\n", "good", true, 1, "createreport blocked.. error\n",
         "Report generation error: Cannot create directory " + home.File("blocker/sub/") + "\n"},
        {"one of the selected reports fails", "createselectedreport\n", "good", true, 1, "createselectedreport .. 1 report(s) generated\n",
         "Report generation error: Cannot create directory " + home.File("blocker/sub/") + "\n"},
        {"no profile file is no profile", "createallreport\n", "none", true, 0, "createallreport .. 0 report(s) generated\n", ""},
        {"a damaged profile file", "createallreport\n", "junk", true, 1, "",
         "Error: Cannot load report profiles\nFile is corrupt, or is not a report profile file\nRead: no record of the "
         "file's 18 bytes. Not read: the rest of the file; the next save keeps its bytes beside it.\n"},
        {"a damaged profile file without a log file", "createallreport\n", "junk", false, 1, "",
         "Error: Cannot load report profiles\nFile is corrupt, or is not a report profile file\nRead: no record of the "
         "file's 18 bytes. Not read: the rest of the file; the next save keeps its bytes beside it.\n"},
        {"a folder in place of the profile file", "createallreport\n", "folder", true, 1, "",
         "Error: Cannot load report profiles\n" + nv::NotRegularFileText(home.File("qlrep.lst")) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home.File("qlrep.lst"));
        std::filesystem::remove_all(home.File("r"));
        std::filesystem::remove(home.File("s.log"));
        if (std::string(c.profiles) == "good") Write("qlrep.lst", good);
        if (std::string(c.profiles) == "junk") Write("qlrep.lst", std::string("\x0c\0\0\0YqNvQlReporX\x07\0", 18));
        if (std::string(c.profiles) == "folder") std::filesystem::create_directory(home.File("qlrep.lst"));
        const std::string script = Write("s.scr", c.script);
        const auto before = Tree();
        std::string out;
        std::vector<std::string> args{"-script:" + script};
        if (c.logFile) args.push_back("-log:" + home.File("s.log"));
        EXPECT_EQ(Run(args, out), c.rc);
        EXPECT_EQ(out, c.out);
        const std::string err = Stderr();
        EXPECT_EQ(err, c.err);
        // The log file holds the same messages, each after its stamp and the script's name.
        if (c.logFile && c.rc == 1 && !c.out.empty()) {
            std::string logged;
            for (const auto& l : nv::TextLines(nv::ReadWholeFile(home.File("s.log")))) {
                const size_t at = l.find("]  Script: " + script + "  ");
                ASSERT_NE(at, std::string::npos) << l;
                logged += l.substr(at + 13 + script.size()) + "\n";
            }
            EXPECT_EQ(logged, c.err);
        }
        // The files around: only the report and the log file are new, nothing else changed.
        auto after = Tree();
        for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << path;
        for (const auto& [path, bytes] : after) {
            if (!before.count(path)) {
                EXPECT_TRUE(path == "s.log" || path == "r" || path == "r/d.htm") << "new: " << path;
            }
        }
    }
}

// What is there but is no regular file - a FIFO no writer opens, a folder, a device that never ends, a
// link to a FIFO - is named so by the script, on standard error and in the -log: file, and never read (a
// FIFO would hold the program forever, the device would fill its memory); the log loaded before stays
// loaded, whether the command loads or appends, as the report made after it shows.
TEST_F(TessalyProgramTest, WhatIsNoRegularFileIsNamedSoAndNeverRead) {
    WriteFixedFormats();
    std::filesystem::create_directory(home.File("Logs"));
    const std::string log = Write("Logs/Common Log.txt", nvtest::TextLogOf(kLog));
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Daily', 1, 0, '" + home.File("r/d.htm") + "')))\n"));
    ASSERT_EQ(::mkfifo(home.File("Logs/pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(home.File("Logs/folder.txt"));
    std::filesystem::create_symlink(home.File("Logs/pipe.txt"), home.File("Logs/link.htm"));
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a FIFO", home.File("Logs/pipe.txt")},
        {"a folder", home.File("Logs/folder.txt")},
        {"a device", "/dev/zero"},
        {"a link to a FIFO", home.File("Logs/link.htm")},
    };
    for (const auto& c : cases) {
        for (const std::string command : {"load", "append"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + command);
            std::filesystem::remove_all(home.File("r"));
            std::filesystem::remove(home.File("s.log"));
            const std::string script = Write("s.scr", "load " + log + "\n" + command + " " + c.path + "\ncreatereport daily\n");
            std::string out;
            EXPECT_EQ(Run({"-script:" + script, "-log:" + home.File("s.log")}, out), 1);
            EXPECT_EQ(out, "load " + log + "\n" + command + " " + c.path + " .. not a regular file\ncreatereport daily.. report generated. " +
                               "Destination file: " + home.File("r/d.htm") + "\n");
            const std::string said = "Not a regular file specified in line 2: " + command + " " + c.path + "\n";
            EXPECT_EQ(Stderr(), said);
            const std::string logged = nv::ReadWholeFile(home.File("s.log"));
            EXPECT_NE(logged.find("]  Script: " + script + "  " + said), std::string::npos) << logged;
            // The log loaded first is the one reported.
            const std::string report = Py("report_check.py", home.File("r/d.htm"));
            EXPECT_NE(report.find("row gateway | "), std::string::npos) << report;
        }
    }
}

// A profile's header, footer or table template that is no regular file - a FIFO no writer opens,
// /dev/zero through a link, a folder - or that is larger than any template, is refused at once and
// unread: the report is made with the built-in part in its place (the design's answer to a template that
// cannot be read), and standard error and the -log: file give the warning, the reason on a line of its
// own. Should the run ever wait on the FIFO, a writer opens it after 15 s, which the time shows.
TEST_F(TessalyProgramTest, ATemplateThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    WriteFixedFormats();
    const std::string log = Write("common.txt", nvtest::TextLogOf(kLog));
    const std::string fifo = home.File("pipe.htm"), zero = home.File("zero.htm"), folder = home.File("folder.htm"),
                      huge = home.File("huge.htm");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    Write("huge.htm", "<p>%Date%</p>" + std::string(16 * 1024 * 1024, ' '));
    const struct {
        const char* what;
        std::string args;  // of profile() after the target
        const char* word;
        std::string file, reason;
    } rows[] = {
        {"a header that is a FIFO", "hfile='" + fifo + "'", "header", fifo, nv::NotRegularFileText(fifo)},
        {"a footer that is a link to /dev/zero", "ffile='" + zero + "'", "footer", zero, nv::NotRegularFileText(zero)},
        {"a table template that is a folder", "1, '" + folder + "'", "table template", folder, nv::NotRegularFileText(folder)},
        {"a header past the bound", "hfile='" + huge + "'", "header", huge,
         "Cannot read file \"" + huge + "\": it is larger than 16 MB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Daily', 1, 0, '" +
                                               home.File("r/d.htm") + "', " + row.args + ")))\n"));
        std::filesystem::remove_all(home.File("r"));
        std::filesystem::remove(home.File("s.log"));
        const std::string script = Write("s.scr", "load " + log + "\ncreatereport daily\n");
        std::string out;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Run({"-script:" + script, "-log:" + home.File("s.log")}, out), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(out, "load " + log + "\ncreatereport daily.. report generated. Destination file: " + home.File("r/d.htm") + "\n");
        const std::string said = "Report generation error: (warning) Cannot read HTML " + std::string(row.word) + ". File \"" +
                                 row.file + "\"\r\n" + row.reason;
        EXPECT_EQ(Stderr(), nv::ReplaceAll("\r\n", "\n", said, true) + "\n");
        const std::string logged = nv::ReadWholeFile(home.File("s.log"));
        EXPECT_NE(logged.find("]  Script: " + script + "  " + said + "\n"), std::string::npos) << logged;
        // The built-in part stands in: the report reads as a whole, with the log's rows.
        const std::string report = Py("report_check.py", home.File("r/d.htm"));
        EXPECT_NE(report.find("row gateway | "), std::string::npos) << report;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// tessaly's -log: file is written only when it is a regular file or a new one. A FIFO - with no reader,
// or with one (a writer could then open it without waiting) -, /dev/null through a link and a folder get
// no line and hold nothing up: the script's messages still reach standard error, which names the file
// once, and the run ends with the status its commands give.
TEST_F(TessalyProgramTest, AScriptLogThatIsNoRegularFileGetsNoLineAndHoldsNothingUp) {
    const std::string lonely = home.File("lonely.log"), read = home.File("read.log"), null = home.File("null.log"),
                      folder = home.File("folder.log");
    const nvtest::UnopenedFifos fifos({lonely, read});
    ASSERT_TRUE(fifos.Ok());
    const int reader = ::open(read.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::filesystem::create_symlink("/dev/null", null);
    std::filesystem::create_directory(folder);
    const std::string script = Write("s.scr", "bogus\nload " + home.File("none.txt") + "\n");
    for (const std::string& file : {lonely, read, null, folder}) {
        SCOPED_TRACE(file);
        std::string out;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Run({"-script:" + script, "-log:" + file}, out), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(out, "bogus .. Invalid command!\nload " + home.File("none.txt") + " .. file doesn`t exist\n");
        EXPECT_EQ(Stderr(), "Invalid command in line 1: bogus\n" + nv::NotRegularFileText(file) +
                                "\nNon-existent file specified in line 2: load " + home.File("none.txt") + "\n");
    }
    // No writer has it open and nothing waits in it: a line written and left would be read here.
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "written into the FIFO";
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A stop request (SIGTERM) ends a script run at once wherever the run is held: here the report's first
// chart is to be written where a FIFO stands, whose open waits for a reader that never comes. The run is
// ended by the signal itself, within the second.
TEST_F(TessalyProgramTest, AStopEndsAScriptRunAtOnceWhereverItIsHeld) {
    WriteFixedFormats();
    const std::string log = Write("common.txt", nvtest::TextLogOf(kLog));
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Charts', 1, 2, '" +
                                           home.File("r/c.htm") + "')))\n"));
    std::filesystem::create_directory(home.File("r"));
    ASSERT_EQ(::mkfifo(home.File("r/c-1.gif").c_str(), 0600), 0);
    const std::string script = Write("s.scr", "load " + log + "\ncreatereport charts\ncreatereport charts\n");
    const std::string scriptArg = "-script:" + script, outFile = home.File("out.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(v);
        ::setenv("NORVANE_HOME", home.Path().c_str(), 1);
        if (::chdir(home.Path().c_str()) != 0) ::_exit(126);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) ::dup2(out, STDOUT_FILENO);
        ::execl(NV_TESSALY_PROGRAM, "tessaly", scriptArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool held = nvtest::WaitForFifoOpenHeld(pid);
    const auto stop = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - stop < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto took = std::chrono::steady_clock::now() - stop;
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(held) << "the run never reached the FIFO";
    EXPECT_EQ(done, pid) << "tessaly outlived the stop";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(std::filesystem::is_fifo(home.File("r/c-1.gif")));
}

// qlrep.lst whose header and bytes disagree (Python's struct). A byte after its profiles, or a count
// below them: the script runs with the profiles read and its report is written, the status is 0, and the
// script log names the file and what of it was read. A count of 3 over 1 profile, or a file cut inside
// its second profile: the script stops before its first command with "Error: Cannot load report
// profiles" and the load's error, status 1, and no report is made. The file is left as it was.
TEST_F(TessalyProgramTest, ProfilesReadInPartRunTheScriptAndProfilesMissingStopIt) {
    WriteFixedFormats();
    std::filesystem::create_directory(home.File("Logs"));
    const std::string log = Write("Logs/Common Log.txt", nvtest::TextLogOf(kLog));
    const std::string daily = "profile('Daily', 1, 0, '" + home.File("r/d.htm") + "')";
    const std::string weekly = "profile('Weekly', 2, 0, '" + home.File("r/w.htm") + "')";
    const auto files = nvtest::PythonFiles(std::string(kProfilesPy) + "emit(profiles(" + daily + ") + b'\\0', 'byte_after')\n"
                                           "emit(frame('YqNvQlReport', 7, 1, 2) + " + daily + " + " + weekly + ", 'count_below')\n"
                                           "emit(frame('YqNvQlReport', 7, 3, 2) + " + daily + ", 'count_above')\n"
                                           "emit((frame('YqNvQlReport', 7, 2, 2) + " + daily + " + " + weekly + ")[:-30], 'cut')\n"
                                           "emit(str(len(profiles(" + daily + "))).encode(), 'one')\n");
    const std::string path = home.File("qlrep.lst");
    const auto size = [&](const char* f) { return std::to_string(files.at(f).size()); };
    const std::string notRead = " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.";
    const struct {
        const char* file;
        int rc;
        std::string said;  // on standard error and in the log, with LF for CR LF
    } cases[] = {
        {"byte_after", 0,
         "Report profiles read in part from \"" + path + "\"\nRead: 1 of 1 records, the first " + files.at("one") + " of " +
             size("byte_after") + notRead},
        {"count_below", 0,
         "Report profiles read in part from \"" + path + "\"\nRead: 1 of 1 records, the first " + files.at("one") + " of " +
             size("count_below") + notRead},
        {"count_above", 1,
         "Error: Cannot load report profiles\nCannot read list of report profiles. File may be corrupt\nRead: all " +
             size("count_above") +
             " bytes of the file, which hold 1 of the 3 records it announces. The next save keeps its bytes beside it."},
        {"cut", 1, "Error: Cannot load report profiles\nUnexpected end of file.\nRead: 1 of 2 records, the first " +
                       files.at("one") + " of " + size("cut") + notRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = files.at(c.file);
        Write("qlrep.lst", bytes);
        std::filesystem::remove_all(home.File("r"));
        std::filesystem::remove(home.File("s.log"));
        const std::string script = Write("s.scr", "load " + log + "\ncreatereport daily\n");
        std::string out;
        EXPECT_EQ(Run({"-script:" + script, "-log:" + home.File("s.log")}, out), c.rc) << Stderr();
        EXPECT_EQ(Stderr(), c.said + "\n");
        const std::string logged = nv::ReadWholeFile(home.File("s.log"));
        EXPECT_NE(logged.find("]  Script: " + script + "  " + nv::ReplaceAll("\n", "\r\n", c.said, true) + "\n"),
                  std::string::npos)
            << logged;
        if (c.rc == 0) {
            EXPECT_EQ(out, "load " + log + "\ncreatereport daily.. report generated. Destination file: " + home.File("r/d.htm") + "\n");
            const std::string report = Py("report_check.py", home.File("r/d.htm"));
            EXPECT_NE(report.find("row gateway | "), std::string::npos) << report;
        } else {
            EXPECT_EQ(out, "");
            EXPECT_FALSE(std::filesystem::exists(home.File("r")));
        }
        EXPECT_EQ(nv::ReadWholeFile(path), bytes);
    }
}

// qlrep.lst of seven profiles whose fifth repeats the second's name in other letter case (Python's
// struct): the script drops it without a word, so its report is not made, the six others are, the status
// is 0, nothing is said on standard error or in the script log, and the file is left as it was.
TEST_F(TessalyProgramTest, AProfileRepeatingAnothersNameIsDroppedSilently) {
    WriteFixedFormats();
    std::filesystem::create_directory(home.File("Logs"));
    const std::string log = Write("Logs/Common Log.txt", nvtest::TextLogOf(kLog));
    const char* names[] = {"Daily", "Weekly", "Monthly", "Hosts", "WEEKLY", "Web", "Yearly"};
    std::string items;
    for (int i = 0; i < 7; ++i)
        items += std::string(i ? ", " : "") + "profile('" + names[i] + "', " + std::to_string(i + 1) + ", 0, '" +
                 home.File("r/p" + std::to_string(i + 1) + ".htm") + "')";
    const std::string bytes = nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(" + items + "))\n");
    const std::string path = Write("qlrep.lst", bytes);
    const std::string script = Write("s.scr", "load " + log + "\ncreateallreport\n");
    std::string out;
    EXPECT_EQ(Run({"-script:" + script, "-log:" + home.File("s.log")}, out), 0) << Stderr();
    EXPECT_EQ(Stderr(), "");
    const std::string logged = nv::FileExists(home.File("s.log")) ? nv::ReadWholeFile(home.File("s.log")) : "";
    EXPECT_EQ(logged.find("Report profiles"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("left out"), std::string::npos) << logged;
    EXPECT_NE(out.find("createallreport"), std::string::npos) << out;
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(names[i - 1]);
        EXPECT_EQ(std::filesystem::exists(home.File("r/p" + std::to_string(i) + ".htm")), i != 5);
    }
    EXPECT_NE(Py("report_check.py", home.File("r/p7.htm")).find("row gateway | "), std::string::npos);
    EXPECT_EQ(nv::ReadWholeFile(path), bytes);
    EXPECT_FALSE(nv::FileExists(home.File("qlrep.damaged.~nv")));
}

// Every kind of report, and a detailed page, as html5lib reads them from their bytes: the only
// complaint is the missing document type of the page layout, and the declared encoding is UTF-8, so a
// test name beyond ASCII reads back as written.
TEST_F(TessalyProgramTest, ReportsDeclareUtf8AndParseWithoutStrayTags) {
    WriteFixedFormats();
    std::vector<nvtest::TLogEntry> entries = kLog;
    entries.push_back({At(2026, 3, 2, 12, 30, 0), "Zürich gw", "Host is alive", "12 ms", "Ping", ""});
    entries.push_back({At(2026, 3, 2, 12, 40, 0), "Zürich gw", "No answer", "", "Ping", ""});
    entries.push_back({At(2026, 3, 2, 12, 50, 0), "Zürich gw", "Host is alive", "14 ms", "Ping", ""});
    // A name and replies from outside: control bytes, an escape sequence and a direction override, which a
    // browser would apply (turning the text after it around) or hide.
    const std::string weird = "Weird \x01\x07\x1b[31mRED\x1b[0m \xe2\x80\xae" "end";
    entries.push_back({At(2026, 3, 2, 12, 30, 1), weird, "Host is alive", "3 ms \x1b[2J", "Ping", ""});
    entries.push_back({At(2026, 3, 2, 12, 40, 1), weird, "No answer", "\xe2\x80\xae\x07", "Ping", ""});
    entries.push_back({At(2026, 3, 2, 12, 50, 1), weird, "Host is alive", "4 ms", "Ping", ""});
    std::filesystem::create_directory(home.File("Logs"));
    const std::string log = Write("Logs/Common Log.txt", nvtest::TextLogOf(entries));
    Write("row.htm", "<tr><td>%TestName%</td><td>%DetailedLogFile%</td></tr>");
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Plain', 1, 0, '" + home.File("r/plain.htm") +
                                           "'), profile('Linked', 2, 1, '" + home.File("r/linked.htm") + "'), profile('Inline', 3, 2, '" +
                                           home.File("r/inline.htm") + "'), profile('Template', 4, 0, '" + home.File("r/template.htm") +
                                           "', 1, '" + home.File("row.htm") + "')))\n"));
    std::string out;
    ASSERT_EQ(Run({"-script:" + Write("s.scr", "load " + log + "\ncreateallreport\n")}, out), 0) << Stderr();
    const std::string verdict = nvtest::DebianPython(R"PY(
import sys, html5lib
for path in sys.argv[1:]:
    parser = html5lib.HTMLParser()
    with open(path, "rb") as f:
        doc = parser.parse(f)
    text = "".join(doc.itertext())
    print(path.rsplit("/", 1)[1], parser.documentEncoding, ",".join(sorted({e[1] for e in parser.errors})), "Zürich gw" in text)
)PY", home.File("r/plain.htm") + " " + home.File("r/linked.htm") + " " + home.File("r/inline.htm") + " " + home.File("r/template.htm") + " " +
                                                         home.File("r/Zrichgw_Ping.htm"));
    EXPECT_EQ(verdict, "plain.htm utf-8 expected-doctype-but-got-start-tag True\n"
                       "linked.htm utf-8 expected-doctype-but-got-start-tag True\n"
                       "inline.htm utf-8 expected-doctype-but-got-start-tag True\n"
                       "template.htm utf-8 expected-doctype-but-got-start-tag True\n"
                       "Zrichgw_Ping.htm utf-8 expected-doctype-but-got-start-tag True\n");
    // Every page, the detailed one of that test too, shows its bytes as \xNN and holds none of them raw.
    const std::string shown = nvtest::DebianPython(R"PY(
import sys, re, html
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    raw = re.findall(rb"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]|\xc2[\x80-\x9f]|\xe2\x80[\x8e\x8f\xaa-\xae]|\xe2\x81[\xa6-\xa9]", data)
    text = html.unescape(data.decode("utf-8"))
    print(path.rsplit("/", 1)[1], len(raw), "Weird \\x01\\x07\\x1B[31mRED\\x1B[0m \\xE2\\x80\\xAEend" in text)
)PY", home.File("r/plain.htm") + " " + home.File("r/template.htm") + " " + home.File("r/Weird31mRED0mend_Ping.htm"));
    EXPECT_EQ(shown, "plain.htm 0 True\ntemplate.htm 0 True\nWeird31mRED0mend_Ping.htm 0 True\n");
    const std::string page = nv::ReadWholeFile(home.File("r/Weird31mRED0mend_Ping.htm"));
    EXPECT_NE(page.find("3 ms \\x1B[2J"), std::string::npos) << page;
    EXPECT_NE(page.find("\\xE2\\x80\\xAE\\x07"), std::string::npos) << page;
}

// A log of thousands of tests, each logged one to five times under methods of their own (more
// methods than tests share a method line by), in a table report of the program in script mode: every
// row's figures are those Python computes from the log file - the reply figures exactly, the shares to
// their last digit.
TEST_F(TessalyProgramTest, ManyTestsReportTheFiguresPythonComputesFromTheLog) {
    WriteFixedFormats();
    const char* const statuses[] = {"Host is alive", "Ok", "No answer", "Bad", "Unknown"};
    constexpr int kTests = 3000;
    std::vector<nvtest::TLogEntry> entries;
    int minutes = 0;
    for (int round = 0; round < 5; ++round)
        for (int t = 0; t < kTests; ++t) {
            if (t % 5 < round) continue;  // test t is logged t % 5 + 1 times
            const int v = (t * 31 + round * 17) % 1000;
            entries.push_back({At(2026, 3, 2, 0, 0, 0) + (minutes += 1 + (t + round) % 3) / 1440.0, "host-" + std::to_string(t % 1500),
                               statuses[(t + round * 3) % 5], (t * 7 + round * 13) % 5 == 0 ? "" : std::to_string(v) + " ms",
                               "Ping " + std::to_string(t % 83), ""});
        }
    const std::string log = Write("many.txt", nvtest::TextLogOf(entries));
    Write("row.htm", "<tr><td>%TestName%</td><td>%TestMethod%</td><td>%AverageReply%</td><td>%MinReply%</td><td>%MaxReply%</td>"
                     "<td>%AliveRatio%</td><td>%DeadRatio%</td></tr>");
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Table', 1, 0, '" + home.File("r/t.htm") +
                                           "', 1, '" + home.File("row.htm") + "')))\n"));
    std::string out;
    ASSERT_EQ(Run({"-script:" + Write("s.scr", "load " + log + "\ncreatereport table\n")}, out), 0) << Stderr();
    ASSERT_TRUE(nv::FileExists(home.File("r/t.htm"))) << out;

    const std::string expected = nvtest::DebianPython(R"PY(
import sys, datetime
tests = {}
for line in open(sys.argv[1], encoding="utf-8"):
    date, rest = line.rstrip("\r\n").split("\t   \t")
    name, status, reply, method = [f.strip() for f in rest.split("\t")]
    d = datetime.datetime.strptime(date.strip("[]"), "%d/%m/%Y %H:%M:%S")
    # The date as days since 30/12/1899 and the time of day in milliseconds, as the program keeps one.
    when = float((d.date() - datetime.date(1899, 12, 30)).days) + (d.hour * 3600000 + d.minute * 60000 + d.second * 1000) / 86400000
    tests.setdefault((name, method), []).append((when, status, int(reply.split()[0]) if reply else None))
for (name, method), lines in sorted(tests.items()):
    values = [v for _, _, v in lines if v is not None]
    figures = ["%d" % (sum(values) // len(values)), "%d" % min(values), "%d" % max(values)] if values else ["", "", ""]
    alive = dead = total = 0.0
    for (t0, s0, _), (t1, _, _) in zip(lines, lines[1:]):
        total += t1 - t0
        if s0 in ("Host is alive", "Ok"):
            alive += t1 - t0
        if s0 in ("No answer", "Bad"):
            dead += t1 - t0
    shares = ["%.2f%%" % (alive * 100 / total), "%.2f%%" % (dead * 100 / total)] if alive > 0.00001 or dead > 0.00001 else ["", ""]
    print("|".join([name, method] + figures + shares))
)PY", "'" + log + "'");
    std::vector<std::string> seen;
    for (const auto& l : nv::TextLines(Py("report_check.py", home.File("r/t.htm")))) {
        if (l.rfind("row host-", 0) != 0) continue;
        std::string row = l.substr(4);
        for (size_t p; (p = row.find(" | ")) != std::string::npos;) row.replace(p, 3, "|");
        seen.push_back(row);
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> want = nv::TextLines(expected);
    std::sort(want.begin(), want.end());
    ASSERT_EQ(seen.size(), static_cast<size_t>(kTests));
    ASSERT_EQ(want.size(), static_cast<size_t>(kTests));
    // The shares may differ by one in their last digit where Python rounds a sum taken in another order.
    auto share = [](const std::string& row, int k) {
        std::vector<std::string> cells(1);
        for (char c : row) {
            if (c == '|')
                cells.emplace_back();
            else
                cells.back().push_back(c);
        }
        return cells.size() == 7 && !cells[static_cast<size_t>(k)].empty() ? std::stod(cells[static_cast<size_t>(k)]) : -1.0;
    };
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string fixed = seen[i].substr(0, seen[i].rfind('|', seen[i].rfind('|') - 1));
        EXPECT_EQ(fixed, want[i].substr(0, want[i].rfind('|', want[i].rfind('|') - 1))) << want[i];
        for (int k : {5, 6}) EXPECT_NEAR(share(seen[i], k), share(want[i], k), 0.011) << seen[i] << " / " << want[i];
    }
}

// A date filter over a log of more tests than the list makes one at a time (they are then made on
// several threads): tests of several methods and statuses logged over three days, the script filtering
// on the middle day before it loads the log and makes a table report. Every test keeps its row, in the
// order of names and then methods, byte by byte; its period, reply figures and shares are those Python
// computes from the records of that day (the shares from each interval that ends on it, by the status
// that begins it) - empty where the day holds too few records.
TEST_F(TessalyProgramTest, AFilteredListOfManyTestsHoldsWhatPythonReadsInTheRange) {
    WriteFixedFormats();
    constexpr int kTests = 12000;
    const std::string log = Write("days.txt", nvtest::TextLogOf(nvtest::ThreeDaysOfManyTests(kTests)));
    Write("row.htm", "<tr><td>%TestName%</td><td>%TestMethod%</td><td>%Period%</td><td>%AverageReply%</td><td>%MinReply%</td>"
                     "<td>%MaxReply%</td><td>%AliveRatio%</td><td>%DeadRatio%</td></tr>");
    Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Table', 1, 0, '" + home.File("r/t.htm") +
                                           "', 1, '" + home.File("row.htm") + "')))\n"));
    std::string out;
    ASSERT_EQ(Run({"-script:" + Write("s.scr", "filter 03032026 03032026\nload " + log + "\ncreatereport table\n")}, out), 0) << Stderr();
    ASSERT_TRUE(nv::FileExists(home.File("r/t.htm"))) << out;

    const std::string expected = Py("filtered_rows.py", "'" + log + "' 2026-03-03");
    std::vector<std::string> seen;
    for (const auto& l : nv::TextLines(Py("report_check.py", home.File("r/t.htm")))) {
        if (l.rfind("row host-", 0) != 0) continue;
        std::string row = l.substr(4);
        for (size_t p; (p = row.find(" | ")) != std::string::npos;) row.replace(p, 3, "|");
        seen.push_back(row);
    }
    const std::vector<std::string> want = nv::TextLines(expected);
    ASSERT_EQ(want.size(), static_cast<size_t>(kTests));
    ASSERT_EQ(seen.size(), want.size());
    auto cells = [](const std::string& row) {
        std::vector<std::string> c(1);
        for (char ch : row) {
            if (ch == '|')
                c.emplace_back();
            else
                c.back().push_back(ch);
        }
        return c;
    };
    size_t withFigures = 0, withPeriod = 0, withShares = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const auto got = cells(seen[i]), exp = cells(want[i]);
        ASSERT_EQ(got.size(), 8u) << seen[i];
        ASSERT_EQ(exp.size(), 8u) << want[i];
        // Name, method, period and reply figures exactly, in this order.
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6), std::vector<std::string>(exp.begin(), exp.begin() + 6))
            << "row " << i << ": " << seen[i] << " / " << want[i];
        // The shares to their last digit (Python sums the intervals in another order).
        for (size_t k : {6, 7}) {
            ASSERT_EQ(got[k].empty(), exp[k].empty()) << seen[i] << " / " << want[i];
            if (!exp[k].empty()) {
                EXPECT_NEAR(std::stod(got[k]), std::stod(exp[k]), 0.011) << seen[i] << " / " << want[i];
            }
        }
        withFigures += !exp[3].empty();
        withPeriod += !exp[2].empty();
        withShares += !exp[6].empty();
    }
    // The fixture holds every case: tests with and without records that day, a period or none, shares
    // or none.
    EXPECT_GT(withFigures, 1000u);
    EXPECT_LT(withFigures, want.size() - 1000);
    EXPECT_GT(withPeriod, 1000u);
    EXPECT_GT(withShares, 1000u);
    EXPECT_LT(withShares, want.size() - 1000);
}

// Logs appended one by one by a script, or one load of a file holding their records out of date order
// (the days joined by hand, or shuffled), make the reports of one load of a file holding the same
// records in date order (Python writes the days and those files): the table of every column, the
// linked charts and the detailed page of each test, byte for byte but the time they were made. The
// days come in order; out of it, one of them twice and one again at the same times with other
// statuses (records of one second keep the order they were appended in); and so with a date filter.
TEST_F(TessalyProgramTest, RecordsInAnyOrderReportWhatOneLoadOfThemInDateOrderReports) {
    WriteFixedFormats();
    const std::string settings = nv::ReadWholeFile(home.File("tessaly.ini"));
    Write("row.htm", "<tr><td>%TestName%</td><td>%TestMethod%</td><td>%Period%</td><td>%AliveRatio%</td><td>%DetailedLogFile%</td></tr>");
    const std::string profiles = nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Plain', 1, 0, 'r/plain.htm'), " +
                                                     "profile('Charts', 2, 1, 'r/charts.htm'), profile('Pages', 3, 0, 'r/pages.htm', 1, '" +
                                                     home.File("row.htm") + "')))\n");
    // The files of a report folder, the time each report was made taken out.
    auto reports = [&](const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (e.is_directory()) continue;
            std::string bytes = nv::ReadWholeFile(e.path().string());
            if (const size_t at = bytes.find("Generated on "); at != std::string::npos) bytes.erase(at, bytes.find("</font>", at) - at);
            files[std::filesystem::relative(e.path(), folder).string()] = bytes;
        }
        return files;
    };
    const struct {
        const char* what;
        const char* days;
        const char* filter;
        const char* file;  // one load of this file of the days; none: each day appended
    } cases[] = {
        {"days in order", "1,2,3,4,5,6", "", nullptr},
        {"days out of order, one twice, one again with other statuses", "1,4,2,3,3b,3,6,5,7", "", nullptr},
        {"the same with a date filter", "1,4,2,3,3b,3,6,5,7", "filter 02032026 05032026\n", nullptr},
        {"one load of the days joined by hand out of order", "1,4,2,3,3b,3,6,5,7", "", "joined.txt"},
        {"one load of the records shuffled", "1,4,2,3,3b,3,6,5,7", "", "shuffled.txt"},
        {"one load of the records shuffled, with a date filter", "1,4,2,3,3b,3,6,5,7", "filter 02032026 05032026\n", "shuffled.txt"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string logs = home.File("logs" + std::to_string(i));
        std::filesystem::create_directories(logs);
        Py("appended_days.py", "'" + logs + "' " + c.days + " 40");
        std::string appends = c.filter, listed, out;
        for (const std::string& day : nv::TextLines(nv::ReplaceAll(",", "\n", c.days, true))) {
            if (c.file) break;
            appends += "append " + logs + "/day" + day + ".txt\n";
            listed += "append " + logs + "/day" + day + ".txt\n";
        }
        if (c.file) {
            appends += "load " + logs + "/" + c.file + "\n";
            listed += "load " + logs + "/" + c.file + "\n";
        }
        const std::string appended = home.File("appended" + std::to_string(i)), loaded = home.File("loaded" + std::to_string(i));
        for (const std::string& program : {appended, loaded}) {
            std::filesystem::create_directories(program);
            Write(std::filesystem::relative(program + "/tessaly.ini", home.Path()).string(), settings);
            Write(std::filesystem::relative(program + "/qlrep.lst", home.Path()).string(), profiles);
        }
        ASSERT_EQ(Run({"-script:" + Write("a.scr", appends + "createallreport\n")}, out, appended), 0) << out << Stderr();
        EXPECT_NE(out.find(listed + "createallreport .. 3 report(s) generated\n"), std::string::npos) << out;
        ASSERT_EQ(Run({"-script:" + Write("l.scr", std::string(c.filter) + "load " + logs + "/all.txt\ncreateallreport\n")}, out, loaded), 0)
            << out << Stderr();
        const auto byAppends = reports(appended + "/r"), byOneLoad = reports(loaded + "/r");
        // Every test has a row, a chart and a page of its own.
        EXPECT_EQ(byOneLoad.size(), 3u + 40u + 40u) << c.what;
        ASSERT_EQ(byAppends.size(), byOneLoad.size());
        for (const auto& [file, bytes] : byOneLoad) EXPECT_TRUE(byAppends.at(file) == bytes) << file;
    }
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

// A script named by what is no regular file - a FIFO no writer opens, a link to it, /dev/zero, a link to
// it, a folder - or one larger than any script, ends the run with status 1 and no command run, never
// waited on or read; standard error and the -log: file say why. Should the run ever wait on the FIFO, a
// writer opens it after a while: the run then finds an empty script, and the status shows it.
TEST_F(TessalyProgramTest, AScriptThatIsNoRegularFileEndsTheRunAtOnce) {
    const std::string fifo = home.File("pipe.scr");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink(fifo, home.File("pipelink.scr"));
    std::filesystem::create_symlink("/dev/zero", home.File("zerolink.scr"));
    std::filesystem::create_directory(home.File("folder.scr"));
    // One past the bound of a script is refused unread too, named with the bound.
    const std::string huge = Write("huge.scr", "bogus\n" + std::string(16 * 1024 * 1024, ';'));
    for (const std::string& script : {fifo, home.File("pipelink.scr"), std::string("/dev/zero"), home.File("zerolink.scr"),
                                      home.File("folder.scr"), huge}) {
        SCOPED_TRACE(script);
        std::filesystem::remove(home.File("s.log"));
        std::string out;
        EXPECT_EQ(Run({"-script:" + script, "-log:" + home.File("s.log")}, out), 1);
        EXPECT_EQ(out, "");
        const std::string said = "Cannot open script file \"" + script + "\r\n" +
                                 (script == huge ? "Cannot read file \"" + huge + "\": it is larger than 16 MB"
                                                 : nv::NotRegularFileText(script));
        EXPECT_EQ(Stderr(), nv::ReplaceAll("\r\n", "\n", said, true) + "\n");
        const std::string logged = nv::ReadWholeFile(home.File("s.log"));
        EXPECT_NE(logged.find("]  Script: " + script + "  " + said + "\n"), std::string::npos) << logged;
    }
}

}  // namespace

namespace {

// A profile file from outside may ask for charts of any size: one that cannot be drawn is refused with
// the reason and the report counts as failed (exit status 1, ".. error"), the previous report left as it
// was; the same size without charts is no matter; a size that can be drawn gives GIFs of that size, as
// Python reads their headers.
TEST_F(TessalyProgramTest, AChartSizeThatCannotBeDrawnFailsTheReport) {
    WriteFixedFormats();
    const std::string log = Write("common.txt", nvtest::TextLogOf(kLog));
    struct TRow {
        const char* name;
        int kind, width, height;
        int status;
        const char* said;  // in the -log: file; "" nothing
    };
    const TRow rows[] = {
        {"inline charts 100000x100000", 2, 100000, 100000, 1,
         "Report generation error: Cannot draw the charts of report \"Charts\" at 100000x100000 pixels: a chart is 1 to "
         "6000 pixels wide and 1 to 5000 high"},
        {"linked charts 6001x600", 1, 6001, 600, 1, "at 6001x600 pixels"},
        {"inline charts 0x-5", 2, 0, -5, 1, "at 0x-5 pixels"},
        {"no charts 100000x100000", 0, 100000, 100000, 0, ""},
        {"inline charts 6000x40", 2, 6000, 40, 0, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(home.File("r"));
        std::filesystem::create_directories(home.File("r"));
        Write("r/a.htm", "the previous report");
        std::filesystem::remove(home.File("s.log"));
        Write("qlrep.lst", nvtest::PythonBytes(std::string(kProfilesPy) + "emit(profiles(profile('Charts', 1, " +
                                               std::to_string(row.kind) + ", '" + home.File("r/a.htm") + "', w=" +
                                               std::to_string(row.width) + ", h=" + std::to_string(row.height) + ")))\n"));
        std::string out;
        EXPECT_EQ(Run({"-script:" + Write("s.scr", "load " + log + "\ncreatereport Charts\n"), "-log:" + home.File("s.log")}, out),
                  row.status)
            << out << Stderr();
        const std::string said = std::filesystem::exists(home.File("s.log")) ? nv::ReadWholeFile(home.File("s.log")) : "";
        std::vector<std::string> gifs;
        for (const auto& e : std::filesystem::directory_iterator(home.File("r")))
            if (e.path().extension() == ".gif") gifs.push_back(e.path().string());
        if (row.status != 0) {
            EXPECT_NE(out.find("createreport Charts.. error"), std::string::npos) << out;
            EXPECT_NE(said.find(row.said), std::string::npos) << said;
            EXPECT_EQ(nv::ReadWholeFile(home.File("r/a.htm")), "the previous report");
            EXPECT_TRUE(gifs.empty());
            for (const auto& e : std::filesystem::directory_iterator(home.File("r")))
                EXPECT_EQ(e.path().filename().string().find(nv::kTemporaryMark), std::string::npos) << e.path();
            continue;
        }
        EXPECT_NE(out.find("createreport Charts.. report generated. Destination file: " + home.File("r/a.htm")), std::string::npos) << out;
        EXPECT_EQ(said.find("rror"), std::string::npos) << said;
        EXPECT_NE(nv::ReadWholeFile(home.File("r/a.htm")), "the previous report");
        if (row.kind == 0) {
            EXPECT_TRUE(gifs.empty());
            continue;
        }
        ASSERT_FALSE(gifs.empty());
        for (const std::string& gif : gifs)
            EXPECT_EQ(nvtest::RunPython("import struct,sys\nd=open(sys.argv[1],'rb').read(10)\nprint(d[:6].decode(), *struct.unpack('<HH', d[6:10]))",
                                        {gif}),
                      "GIF89a " + std::to_string(row.width) + " " + std::to_string(row.height))
                << gif;
    }
}

}  // namespace

