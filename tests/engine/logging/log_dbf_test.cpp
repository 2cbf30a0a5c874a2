// The DBF log as the writer makes it, read back by python3-dbf and dbview: field layout, the numbers
// taken from replies, cut texts, system messages; header repair through the prompt; no fallback file.
#include "engine/logging/log_dbf.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/prompt.h"
#include "platform/service_prompt.h"
#include "tests/support/log_fixture.h"
#include "tests/support/run_tool.h"

namespace {

// python3-dbf is a Debian package: it lives beside Debian's interpreter, whatever python3 is first.
std::string DebianPython(const std::string& code, const std::string& args) {
    // The code arrives on standard input through the "-", which leaves args to become sys.argv[1]
    // and on. Quoting the NV_PY_EOF delimiter keeps the shell from expanding $ or backslashes in
    // the code; args goes into the command line as it is, so the shell splits it at blanks.
    return nvtest::RunTool("/usr/bin/python3 - " + args + " <<'NV_PY_EOF'\n" + code + "\nNV_PY_EOF\n");
}

class DbfLogTest : public nvtest::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        settings.Norvan.LogFileName = file;
        settings.Norvan.LogFormat = nv::LogFormatDBF;
        Publish();
        nv::SetPrompt(&prompt);
    }
    void TearDown() override {
        // The installed pointer is to a member of the fixture, so it is cleared before the fixture
        // is destroyed.
        nv::SetPrompt(nullptr);
        LogFixture::TearDown();
    }
    std::string file = home.File("common.dbf");
    nv::ScriptedPrompt prompt;
};

// One leading number serves whatever units the reply holds: "40 ms 1 Kb" gives 40 for the time and
// 40 * 1024 = 40960 for the disk. In "7 Kb and 1 Mb" the 1 plays no part; the result is 7 *
// 1048576 = 7340032.
TEST(DbfLogReplyNumbers, FromTheReplyText) {
    const struct {
        const char* reply;
        std::optional<int64_t> time, disk;
    } cases[] = {
        {"123 ms", 123, {}},
        {"2 Gb", {}, int64_t(2147483648)},
        {"3 Kb", {}, 3072},
        {"5 Mb", {}, 5242880},
        {"-4 ms", -4, {}},
        {"7 Kb and 1 Mb", {}, 7340032},        // each unit on its own: the largest found wins
        {"40 ms 1 Kb", 40, 40960},
        {"12", {}, {}},                        // no blank
        {"Host is alive", {}, {}},             // not a number before the blank
        {"1.5 ms", {}, {}},
        {" 12 ms", {}, {}},
        {"9223372036854775807 Kb", {}, {}},    // the bytes do not fit 64 bits
        {"99999999999999999999 ms", {}, {}},   // n does not fit 64 bits
        {"77 hops", {}, {}},
    };
    for (const auto& c : cases) {
        const nv::TDbfLogReplyNumbers n = nv::DbfLogReplyNumbers(c.reply);
        EXPECT_EQ(n.ReplyTime, c.time) << c.reply;
        EXPECT_EQ(n.DiskSpace, c.disk) << c.reply;
    }
}

TEST_F(DbfLogTest, RecordsReadBackByIndependentReaders) {
    nv::TPingTest ping;
    ping.Rec.Host = "10.0.0.1";
    const std::string method = ping.GetShortMethodText();
    nv::WriteLog("Monitoring started");
    SetResult(ping, "web server", 1, "123 ms");
    // The ticks move the log time from 14:05:09 to 14:05:11; none follows the third record, so the
    // fourth shares its time.
    Tick(1);
    nv::WriteLog("", &ping);
    // The name is cut to the 60 characters of host and the reply to the 15 of its own field, yet
    // diskspace still gets 2 * 1024^3 = 2147483648.
    SetResult(ping, std::string(70, 'h'), 1, "2 Gb free, and a long reply");
    Tick(1);
    nv::WriteLog("", &ping);
    SetResult(ping, "mail", 3, "99999999999999 ms");  // too wide for replytime: the reply fields stay empty
    nv::WriteLog("", &ping);
    EventLoopTurn();  // the burst is over: the header holds the count

    const std::string layout = nvtest::RunPython(R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
v, y, m, d, n, hl, rl = struct.unpack('<B3BIHH', b[:12])
print(v, n, hl, rl, len(b) == hl + n * rl + 1, b[-1])
m = open(sys.argv[1][:-4] + '.dbt', 'rb').read()
print(len(m), struct.unpack('<I', m[:4])[0])
)PY",
                                                 {file});
    // The header takes 32 bytes, 32 for each of the 10 fields and an end byte: 353. A record is
    // the deletion flag plus 187 bytes of fields: 188. The file closes with byte 26, the DBF end
    // mark, and the .dbt is a single 512-byte block naming block 1 as the next free one.
    EXPECT_EQ(layout, "3 4 353 188 True 26\n512 1");

    const std::string viaDbf = DebianPython(R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.structure())
for r in t:
    print([r[f] if not isinstance(r[f], str) else r[f].strip() for f in t.field_names])
t.close()
)PY",
                                            file);
    // A system message puts its text into host and leaves the status, reply and method blank.
    // Blank numbers read back as None, blank texts as ''.
    EXPECT_EQ(viaDbf,
              "['date D', 'time C(6)', 'sysmsg L', 'host C(60)', 'status_cod N(6,0)', 'status_str C(20)', "
              "'reply C(15)', 'replytime N(11,0)', 'diskspace N(20,0)', 'testmethod C(40)']\n"
              "[datetime.date(2026, 3, 15), '140509', True, 'Monitoring started', None, '', '', None, None, '']\n"
              "[datetime.date(2026, 3, 15), '140510', False, 'web server', 1, 'Host is alive', '123 ms', 123, None, '" +
                  method + "']\n"
                           "[datetime.date(2026, 3, 15), '140511', False, '" +
                  std::string(60, 'h') + "', 1, 'Host is alive', '2 Gb free, and', None, 2147483648, '" + method +
                  "']\n"
                  "[datetime.date(2026, 3, 15), '140511', False, 'mail', 3, 'Unknown', '', None, None, '" + method +
                  "']\n");

    const std::string viaDbview = nvtest::RunTool("dbview -b -t -d '|' " + file);
    EXPECT_NE(viaDbview.find("20260315|140510|F|web server|1|Host is alive|123 ms|123||" + method), std::string::npos)
        << viaDbview;
    EXPECT_NE(viaDbview.find("20260315|140509|T|Monitoring started|"), std::string::npos) << viaDbview;
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(DbfLogTest, DamagedHeaderIsReportedThroughThePromptAndRepaired) {
    nv::WriteLog("one");
    nv::WriteLog("two");
    // Ends the burst, so the count of 2 is on disk before the script overwrites its low byte at
    // offset 4.
    EventLoopTurn();
    // The header claims a third record.
    nvtest::RunPython("import sys\nf = open(sys.argv[1], 'r+b')\nf.seek(4)\nf.write(bytes([3]))\n", {file});
    nv::WriteLog("three");
    EventLoopTurn();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Invalid Record Count,\rRecordCount in Hdr : 3\rexpected : 2");
    // The new record follows the two real ones, with no gap for the third that the header claimed.
    EXPECT_EQ(DebianPython("import dbf, sys\nt = dbf.Table(sys.argv[1])\nt.open(dbf.READ_ONLY)\n"
                           "print([r['host'].strip() for r in t])\n",
                           file),
              "['one', 'two', 'three']\n");
}

TEST_F(DbfLogTest, InServiceModeTheHeaderMessageBecomesAnEvent) {
    struct RecordingLog : nv::EventLog {
        std::vector<nv::EventRecord> events;
        void Write(const nv::EventRecord& r) override { events.push_back(r); }
    } log;
    nv::EventLogPrompt service(log);
    nv::SetPrompt(&service);
    nv::WriteLog("one");
    EventLoopTurn();
    nvtest::RunPython("import sys\nf = open(sys.argv[1], 'r+b')\nf.seek(4)\nf.write(bytes([7]))\n", {file});
    nv::WriteLog("two");
    // No event loop turn comes first: the header is checked within WriteLog itself.
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_NE(log.events[0].text.find("RecordCount in Hdr : 7"), std::string::npos) << log.events[0].text;
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(DbfLogTest, NoFallbackToTheProgramFolder) {
    const std::string decoy = home.File("common.dbf");
    nv::WriteLog("in the program folder");
    const std::string before = nv::ReadWholeFile(decoy);
    // The folder "gone" was not created, so opening the log fails while a writable file of the
    // same name exists one level up. That file must stay byte for byte the same, and the failure
    // is reported once in the status bar.
    settings.Norvan.LogFileName = home.File("gone/common.dbf");
    Publish();
    nv::WriteLog("lost");
    EXPECT_EQ(nv::ReadWholeFile(decoy), before);
    ASSERT_EQ(statusBar.size(), 1u);
    EXPECT_EQ(statusBar[0], "Error: Cannot create log file \"" + home.File("gone/common.dbf") + "\"");
}

TEST_F(DbfLogTest, SizeLimitStartsTheTableOver) {
    settings.Norvan.LogSizeMode = 0;
    // Three records make 353 + 3 * 188 + 1 = 918 bytes, still under the limit; the fourth makes
    // 1106. The write of m4 therefore begins an empty table, and m0 to m3 are gone.
    settings.Norvan.LogMaxSize = 1;  // 1024 bytes: reached after four records
    Publish();
    for (int i = 0; i < 6; ++i) nv::WriteLog("m" + std::to_string(i));
    EventLoopTurn();
    EXPECT_EQ(DebianPython("import dbf, sys\nt = dbf.Table(sys.argv[1])\nt.open(dbf.READ_ONLY)\n"
                           "print([r['host'].strip() for r in t])\n",
                           file),
              "['m4', 'm5']\n");
}

}  // namespace
