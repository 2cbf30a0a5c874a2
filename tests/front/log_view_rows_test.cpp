#include "front/log_view_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "tests/support/log_fixture.h"
#include "tests/support/run_tool.h"

namespace nv {
namespace {

// The rows in one line each: caption, the five fields, number and image, joined by "|".
std::string Show(const std::vector<TLogViewRow>& rows) {
    std::string out;
    for (const TLogViewRow& r : rows) {
        out += r.Caption();
        for (size_t i = 0; i < 5; ++i) (out += "|") += r.Field(i);
        out += "|" + std::to_string(r.number) + "|" + std::to_string(r.image) + "\n";
    }
    return out;
}

// An independent reader written from the text log's description: CRLF lines, TAB fields, the first the
// time, then Sys?, host, status, reply, method; the image is the last status name found in the status.
std::string PythonRows(const std::string& file) {
    std::string names;
    for (const char* n : StatusNames) names += std::string(n) + "\t";
    const std::string cmd =
        "python3 -c \"import sys\n"
        "names=sys.argv[2].split('\\t')[:13]\n"
        "lines=open(sys.argv[1],'rb').read().decode().split('\\n')\n"
        "lines=[l[:-1] if l.endswith('\\r') else l for l in lines]\n"
        "if lines and lines[-1].strip()=='': lines.pop()\n"
        "for n,l in enumerate(lines,1):\n"
        "  f=l.split('\\t'); f=(f+['']*6)[:6]\n"
        "  img=max([i for i,s in enumerate(names) if s in f[3]] or [-1])\n"
        "  print('|'.join(f+[str(n),str(img)]))\" '" + file + "' '" + names + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The same from the HTML log's description: a record is a run of lines with a field marker; the
// first holds the time with its DDMMYYYYHHNNSS stamp, the others the fields. The writer escapes system
// messages as it does test values, so both are read back unescaped.
std::string PythonHtmlRows(const std::string& file) {
    std::string names;
    for (const char* n : StatusNames) names += std::string(n) + "\t";
    const std::string cmd =
        "python3 -c \"import sys,re,datetime\n"
        "names=sys.argv[2].split('\\t')[:13]\n"
        "rows=[]; cur=None\n"
        "for line in open(sys.argv[1],'rb').read().decode().split('\\n'):\n"
        "  m=re.search('<!--YQ(IM|SM)-->(.*?)(<!--YQ(IM|SM)-->|$)',line)\n"
        "  if not m:\n"
        "    cur=None; continue\n"
        "  t=m.group(2)\n"
        "  t=t.replace('&lt','<').replace('&gt','>')\n"
        "  if cur is None:\n"
        "    s=re.search('<!--YQFD-(.+?)-->',t)\n"
        "    cap=datetime.datetime.strptime(s.group(1),'%d%m%Y%H%M%S').strftime('%d/%m/%Y %H:%M:%S')\n"
        "    cur=[cap,'Sys' if m.group(1)=='SM' else '']; rows.append(cur)\n"
        "  else: cur.append(t.strip())\n"
        "for n,r in enumerate(rows,1):\n"
        "  f=(r+['']*6)[:6] if r[1]=='' else (r[:3]+['']*6)[:6]\n"
        "  img=max([i for i,s in enumerate(names) if s in f[3]] or [-1])\n"
        "  print('|'.join(f+[str(n),str(img)]))\" '" + file + "' '" + names + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

// python3-dbf is a Debian package: it lives beside Debian's interpreter, whatever python3 is first.
std::string DebianPython(const std::string& code, const std::string& args) {
    return nvtest::RunTool("/usr/bin/python3 - " + args + " <<'NV_PY_EOF'\n" + code + "\nNV_PY_EOF\n");
}

// The DBF log's rows as python3-dbf reads the table, from the log's description: the caption is the
// date (dd/mm/yyyy, the fixture's form), a blank and the HHNNSS time as hh:nn:ss (an impossible time as
// its pairs joined by the separator); "Sys" for a system message; the reply, or in an older table
// without it the reply time, else the disk space, else "0" for status 7, 8, 10 or a named 1; the
// image is the status code when the status has a name.
std::string PythonDbfRows(const std::string& file, char timeSeparator = ':') {
    std::string names;
    for (const char* n : StatusNames) names += std::string(n) + "\t";
    return DebianPython(R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
sep = sys.argv[2]
def txt(r, f): return (r[f] or '').strip() if f in t.field_names else ''
def num(r, f): return (r[f] or 0) if f in t.field_names else 0
for n, r in enumerate(t, 1):
    d = r['date']; tm = txt(r, 'time')
    ok = len(tm) == 6 and tm.isdigit() and int(tm[:2]) < 24 and int(tm[2:4]) < 60 and int(tm[4:]) < 60
    cap = (d.strftime('%d/%m/%Y') if d else '') + ' ' + (sep.join([tm[:2], tm[2:4], tm[4:]]))
    status = txt(r, 'status_str'); code = num(r, 'status_cod')
    if 'reply' in t.field_names: reply = txt(r, 'reply')
    elif num(r, 'replytime'): reply = str(num(r, 'replytime'))
    elif num(r, 'diskspace'): reply = str(num(r, 'diskspace'))
    elif code in (7, 8, 10) or (code == 1 and status): reply = '0'
    else: reply = ''
    img = code if status else -1
    print('|'.join([cap, 'Sys' if r['sysmsg'] else '', txt(r, 'host'), status, reply, txt(r, 'testmethod'), str(n), str(img)]))
t.close()
)PY",
                        "'" + file + "' '" + std::string(1, timeSeparator) + "'");
}

class LogViewRowsTest : public nvtest::LogFixture {};

TEST_F(LogViewRowsTest, HtmlLogWrittenByTheLoggerReadsAsPythonReadsIt) {
    settings.Norvan.LogFormat = 0;
    settings.Norvan.LogFileName = home.File("common.htm");
    Publish();
    TPingTest t;
    WriteLog("Monitoring <started>");
    for (uint8_t status : {uint8_t(10), uint8_t(4), uint8_t(1)}) {
        SetResult(t, "web <" + std::to_string(status) + ">", status, std::to_string(status * 100) + " ms");
        Tick(5);
        WriteLog("", &t);
    }
    ReleaseLogLocks();
    const std::vector<TLogViewRow> rows = HtmlLogRows(Read(home.File("common.htm")));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Show(rows), PythonHtmlRows(home.File("common.htm")));
    EXPECT_EQ(rows[0].Caption(), "15/03/2026 14:05:09");
    EXPECT_EQ(rows[0].Field(1), "Monitoring <started>");
    EXPECT_EQ(rows[1].Field(1), "web <10>");
    EXPECT_EQ(rows[1].image, 10);
    EXPECT_EQ(rows[2].image, 4);
    EXPECT_EQ(rows[0].image, -1);
}

TEST_F(LogViewRowsTest, TextLogWrittenByTheLoggerReadsAsPythonReadsIt) {
    settings.Norvan.LogFormat = 1;
    Publish();
    TPingTest t;
    const struct {
        uint8_t status;
        const char* reply;
    } results[] = {{1, "15 ms"}, {10, "2 Gb"}, {4, ""}, {2, "Request timed out"}, {7, "900 Mb"}};
    WriteLog("Monitoring started");
    for (const auto& r : results) {
        SetResult(t, "host " + std::to_string(r.status), r.status, r.reply);
        Tick(5);
        WriteLog("", &t);
    }
    ReleaseLogLocks();
    const std::vector<TLogViewRow> rows = TextLogRows(Read(home.File("common.txt")));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Show(rows), PythonRows(home.File("common.txt")));
    EXPECT_EQ(rows[0].image, -1);  // a system message
    EXPECT_EQ(rows[2].image, 10);  // "Bad contents", not "Bad"
    EXPECT_EQ(rows[3].image, 4);   // "Unknown host", not "Unknown"

    // Sorting: by Host, then by Time gives file order back; Reply ascending puts units before numbers.
    std::vector<TLogViewRow> sorted = rows;
    const auto sortBy = [&](int column) {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const TLogViewRow& a, const TLogViewRow& b) { return CompareLogRows(a, b, column) < 0; });
    };
    sortBy(2);
    sortBy(0);
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i].number, int(i) + 1);
    sortBy(4);
    std::vector<std::string> replies;
    for (const TLogViewRow& r : sorted)
        if (r.Field(3) == "15 ms" || r.Field(3) == "900 Mb" || r.Field(3) == "2 Gb") replies.emplace_back(r.Field(3));
    EXPECT_EQ(replies, (std::vector<std::string>{"15 ms", "900 Mb", "2 Gb"}));
}

TEST_F(LogViewRowsTest, TextEdgeCases) {
    const struct {
        const char* name;
        std::string content;
        std::string rows;
    } cases[] = {
        {"ending in an empty line", "[a]\tSys\r\n\r\n", "[a]|Sys|||||1|-1\n"},
        {"empty line in the middle", "[a]\r\n\r\n[b]\t\th\tBad\r\n", "[a]||||||1|-1\n||||||2|-1\n[b]||h|Bad|||3|8\n"},
        {"blank last line", "x\n   \t ", "x||||||1|-1\n"},
        {"no line end", "x\ty", "x|y|||||1|-1\n"},
        {"more fields than columns", "t\t1\t2\tOk\t4\t5\t6", "t|1|2|Ok|4|5|1|7\n"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(TextLogRows(c.content)), c.rows) << c.name;
}

// A stamp that cannot be read shows the text after it; fields past the method are dropped; a line
// without a marker ends a record; a system message takes one field only.
TEST_F(LogViewRowsTest, HtmlEdgeCases) {
    const std::string im = kLogRecordMarker, sm = kLogSystemMarker;
    const std::string log = "<table>\r\n" + im + "<!--YQFD-99999999999999-->bad stamp" + im + "\r\n" + im + "web" + im +
                            "\r\n" + im + " Bad contents " + im + "\r\n" + im + "2 Gb" + im + "\r\n" + im + "Ping" +
                            im + "\r\n" + im + "extra" + im + "\r\n</tr>\r\n" + sm + "no stamp" + sm + "\r\n" + sm +
                            "one" + sm + "\r\n" + sm + "two" + sm + "\r\n</tr>\r\n" + im + "<!--YQFD-->x" + im + "\r\n";
    EXPECT_EQ(Show(HtmlLogRows(log)),
              "bad stamp||web|Bad contents|2 Gb|Ping|1|10\n"
              "no stamp|Sys|one||||2|-1\n"
              "<!--YQFD-->x||||||3|-1\n");
}

TEST_F(LogViewRowsTest, DbfLogWrittenByTheLoggerReadsAsPythonDbfReadsIt) {
    settings.Norvan.LogFormat = 2;
    settings.Norvan.LogFileName = home.File("common.dbf");
    Publish();
    TPingTest t;
    WriteLog("Monitoring started");
    for (const auto& [status, reply] : std::vector<std::pair<uint8_t, std::string>>{
             {1, "15 ms"}, {10, "2 Gb"}, {4, ""}, {2, "Request timed out"}}) {
        SetResult(t, "host " + std::to_string(status), status, reply);
        Tick(5);
        WriteLog("", &t);
    }
    ReleaseLogLocks();
    const std::vector<TLogViewRow> rows = DbfLogRows(home.File("common.dbf"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Show(rows), PythonDbfRows(home.File("common.dbf")));
    EXPECT_EQ(rows[0].Caption(), "15/03/2026 14:05:09");
    EXPECT_EQ(rows[0].Field(0), "Sys");
    EXPECT_EQ(rows[0].image, -1);
    EXPECT_EQ(rows[2].image, 10);
    EXPECT_EQ(rows[3].image, 4);
}

// An older DBF log without "reply", made by python3-dbf: the reply comes from the reply time, the disk
// space or the status; an impossible time shows its three pairs; the extension's case does not matter.
TEST_F(LogViewRowsTest, DbfEdgeCases) {
    const std::string file = home.File("OLD.DBF");
    DebianPython(R"PY(
import dbf, sys, datetime
t = dbf.Table(sys.argv[1], 'date D; time C(6); sysmsg L; host C(60); status_cod N(6,0); status_str C(20); '
              'replytime N(11,0); diskspace N(19,0); testmethod C(40)', dbf_type='db3')
t.open(dbf.READ_WRITE)
d = datetime.date(2026, 3, 15)
for row in [(d, '140509', False, 'timed', 1, 'Host is alive', 123, 0, 'Ping'),
            (d, '251000', False, 'late', 1, 'Host is alive', 0, 2147483648, 'Disk'),
            (d, '140511', False, 'seven', 7, 'Bad', 0, 0, 'HTTP'),
            (d, '140512', False, 'one', 1, 'Host is alive', 0, 0, 'TCP'),
            (d, '140513', False, 'nameless', 1, '', 0, 0, 'TCP'),
            (d, '140514', False, 'three', 3, 'Unknown', 0, 0, 'DNS'),
            (d, '1405', True, 'Monitoring stopped', 0, '', 0, 0, '')]:
    t.append(row)
t.close()
)PY",
                 "'" + file + "'");
    ASSERT_EQ(LogViewFormOfFile(file), TLogViewForm::Dbf);
    TLogRowReader reader;
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(reader.Size(), 7);
    std::vector<TLogViewRow> rows;
    while (reader.Read(rows, 3)) {
    }
    EXPECT_EQ(reader.Position(), 7);
    EXPECT_EQ(Show(rows), PythonDbfRows(file));
    EXPECT_EQ(Show(rows),
              "15/03/2026 14:05:09||timed|Host is alive|123|Ping|1|1\n"
              "15/03/2026 25:10:00||late|Host is alive|2147483648|Disk|2|1\n"
              "15/03/2026 14:05:11||seven|Bad|0|HTTP|3|7\n"
              "15/03/2026 14:05:12||one|Host is alive|0|TCP|4|1\n"
              "15/03/2026 14:05:13||nameless|||TCP|5|-1\n"
              "15/03/2026 14:05:14||three|Unknown||DNS|6|3\n"
              "15/03/2026 14:05:|Sys|Monitoring stopped||||7|-1\n");

    // Another time separator joins the pairs of the impossible time too.
    TFormatSettings dots = *FormatSettings();
    dots.TimeSeparator = '.';
    dots.LongTimeFormat = "hh.nn.ss";
    SetFormatSettings(dots);
    const std::vector<TLogViewRow> dotted = DbfLogRows(file);
    EXPECT_EQ(dotted[1].Caption(), "15/03/2026 25.10.00");
    EXPECT_EQ(dotted[0].Caption(), "15/03/2026 14.05.09");
    EXPECT_EQ(Show(dotted), PythonDbfRows(file, '.'));

    // A table cut short under its header (a copy taken while records were added): the whole records
    // before the cut, nothing raised.
    SetFormatSettings(dots);
    const std::string whole = ReadWholeFile(file);
    WriteFileAtomic(home.File("cut.dbf"), whole.substr(0, whole.size() - 150));
    TLogRowReader cut;
    if (cut.Open(home.File("cut.dbf"))) {
        std::vector<TLogViewRow> some;
        while (cut.Read(some, 2)) {
        }
        ASSERT_LT(some.size(), dotted.size());
        for (size_t i = 0; i < some.size(); ++i) EXPECT_EQ(Show({some[i]}), Show({dotted[i]})) << i;
    }
}

TEST_F(LogViewRowsTest, FormOfTheFileByItsExtension) {
    const struct {
        const char* name;
        TLogViewForm form;
    } cases[] = {
        {"/a/log.dbf", TLogViewForm::Dbf},   {"/a/LOG.DBF", TLogViewForm::Dbf},    {"/a/log.Dbf", TLogViewForm::Dbf},
        {"/a/log.htm", TLogViewForm::Html},  {"/a/log.HTML", TLogViewForm::Html},  {"/a/log.htmx", TLogViewForm::Html},
        {"/a/log.txt", TLogViewForm::Text},  {"/a/log.plg", TLogViewForm::Text},   {"/a/log.dbf2", TLogViewForm::Text},
        {"/a.dbf/log", TLogViewForm::Text},  {"/a/log.ht", TLogViewForm::Text},    {"log", TLogViewForm::Text},
    };
    for (const auto& c : cases) EXPECT_EQ(LogViewFormOfFile(c.name), c.form) << c.name;
}

// The reader gives the same rows in small steps as at once, reports its progress in bytes, and fails to
// open what is not there (or, for a DBF log, not a table).
TEST_F(LogViewRowsTest, ReaderInStepsMatchesTheWholeRead) {
    std::string text, html;
    const std::string im = kLogRecordMarker;
    for (int i = 0; i < 100; ++i) {
        text += "[15/03/2026 14:05:" + std::to_string(10 + i % 50) + "]\t\th" + std::to_string(i) + "\tOk\t" +
                std::to_string(i) + " ms\tPing\r\n";
        html += im + "<!--YQFD-15032026140509-->x" + im + "\r\n" + im + "h" + std::to_string(i) + im + "\r\n</tr>\r\n";
    }
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"steps.txt", text}, {"steps.htm", html}}) {
        WriteFileAtomic(home.File(name), content);
        TLogRowReader reader;
        ASSERT_TRUE(reader.Open(home.File(name)));
        EXPECT_EQ(reader.Size(), int64_t(content.size()));
        std::vector<TLogViewRow> rows;
        int64_t last = 0;
        while (reader.Read(rows, 7)) {
            EXPECT_GT(reader.Position(), last) << name;
            last = reader.Position();
        }
        EXPECT_EQ(reader.Position(), reader.Size()) << name;
        const auto whole = name == "steps.txt" ? TextLogRows(content) : HtmlLogRows(content);
        EXPECT_EQ(Show(rows), Show(whole)) << name;
        EXPECT_EQ(rows.size(), 100u) << name;
    }
    TLogRowReader missing;
    EXPECT_FALSE(missing.Open(home.File("none.txt")));
    EXPECT_FALSE(missing.NotRegular());
    EXPECT_FALSE(missing.Open(home.File("none.dbf")));
    EXPECT_FALSE(missing.NotRegular());
    WriteFileAtomic(home.File("text.dbf"), "not a table");
    EXPECT_FALSE(missing.Open(home.File("text.dbf")));
    EXPECT_FALSE(missing.NotRegular());
}

// In each of the three forms, a name that leads to a FIFO no writer opens, to a folder or to /dev/zero is
// refused at once as no regular file; a link to a regular log reads as the log. Should the reader wait on
// a FIFO, a writer comes after a while and the case fails instead of hanging.
TEST_F(LogViewRowsTest, ReaderRefusesWhatIsNoRegularFile) {
    const std::string text = "[15/03/2026 14:05:10]\t\th1\tOk\t1 ms\tPing\r\n";
    WriteFileAtomic(home.File("real.txt"), text);
    std::vector<std::string> fifos;
    for (const char* ext : {".txt", ".htm", ".dbf"}) {
        fifos.push_back(home.File("pipe" + std::string(ext)));
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
        std::filesystem::create_directory(home.File("folder" + std::string(ext)));
        std::filesystem::create_symlink("/dev/zero", home.File("zero" + std::string(ext)));
    }
    std::filesystem::create_symlink(home.File("real.txt"), home.File("link.txt"));
    std::atomic<bool> done{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string& f : fifos)
            if (!done)
                if (const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); w >= 0) ::close(w);
    });
    for (const char* ext : {".txt", ".htm", ".dbf"}) {
        for (const char* kind : {"pipe", "folder", "zero"}) {
            const std::string name = home.File(kind + std::string(ext));
            SCOPED_TRACE(name);
            TLogRowReader reader;
            EXPECT_FALSE(reader.Open(name));
            EXPECT_TRUE(reader.NotRegular());
            std::vector<TLogViewRow> rows;
            EXPECT_FALSE(reader.Read(rows, 10));
            EXPECT_TRUE(rows.empty());
        }
    }
    TLogRowReader zero;
    EXPECT_FALSE(zero.Open("/dev/zero"));
    EXPECT_TRUE(zero.NotRegular());
    done = true;
    rescuer.join();
    // The same reader opens a sound log afterwards, and a link to it.
    for (const char* name : {"real.txt", "link.txt"}) {
        ASSERT_TRUE(zero.Open(home.File(name))) << name;
        EXPECT_FALSE(zero.NotRegular());
        std::vector<TLogViewRow> rows;
        zero.Read(rows, 10);
        EXPECT_EQ(Show(rows), Show(TextLogRows(text))) << name;
    }
}

}  // namespace
}  // namespace nv
