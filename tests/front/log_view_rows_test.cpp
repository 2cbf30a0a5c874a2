#include "front/log_view_rows.h"

#include <algorithm>
#include <cstdio>

#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "tests/support/log_fixture.h"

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

}  // namespace
}  // namespace nv
