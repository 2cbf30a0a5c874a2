// dBase tables: the layout checked by a struct-based Python reader, python3-dbf and dbview; header repair,
// field texts, memos, navigation and hostile headers against Python-built fixtures.
#include "engine/db/dbf.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace {

using nv::TDbf;
using nv::TFieldType;

// python3-dbf is a Debian package: it lives beside Debian's interpreter, whatever python3 is first.
std::string DebianPython(const std::string& code, const std::string& args = "") {
    // The dash makes Python read its program from standard input, and the quoted heredoc mark
    // keeps the shell from touching dollar signs and backslashes in it. The arguments are not
    // quoted: the shell splits them at blanks, and they arrive from sys.argv[1] on.
    return nvtest::RunTool("/usr/bin/python3 - " + args + " <<'NV_PY_EOF'\n" + code + "\nNV_PY_EOF\n");
}

// Writes a table byte by byte from the dBase III layout, so fixtures do not come from the code under test.
// make(path, fields=[(name, type, width, dec)], records=[(mark, text)], version, count, reclen, hdrlen)
const char* kFixtureWriter = R"PY(
import struct, sys
def make(path, fields, records, version=3, count=None, reclen=None, hdrlen=None, tail=b'\x1a'):
    long5 = version == 5
    desc = b''
    for name, typ, width, dec in fields:
        if long5:
            d = name.encode().ljust(32, b'\0') + typ.encode() + bytes([width, dec]) + b'\0' * 13
        else:
            d = name.encode().ljust(11, b'\0') + typ.encode() + b'\0' * 4 + bytes([width, dec]) + b'\0' * 14
        desc += d
    start = 68 if long5 else 32
    hl = start + len(desc) + 1 if hdrlen is None else hdrlen
    rl = 1 + sum(f[2] for f in fields) if reclen is None else reclen
    n = len(records) if count is None else count
    hdr = struct.pack('<B3BIHH', version, 124, 1, 2, n, hl, rl) + b'\0' * 17 + bytes([88]) + b'\0\0'
    body = b''.join(mark.encode() + text.encode() for mark, text in records)
    with open(path, 'wb') as f:
        f.write(hdr + (b'\0' * 36 if long5 else b'') + desc + b'\r' + body + tail)
)PY";

// Writes the fixture at path: makeArgs are the arguments of make() after the path.
void MakeFixture(const std::string& path, const std::string& makeArgs) {
    // makeArgs is Python source pasted into the call, so texts in it need their own quotes. The
    // path travels as an argument instead and needs none.
    nvtest::RunPython(std::string(kFixtureWriter) + "make(sys.argv[1], " + makeArgs + ")\n", {path});
}

// Every test gets a home folder of its own, a prompt that records the questions asked, and a clock
// standing at 14 March 2026, 10:20:30. The prompt shows whether opening a table reported a repair,
// and the clock makes the date written into a header predictable.
class DbfTest : public ::testing::Test {
protected:
    void SetUp() override {
        nv::SetPrompt(&prompt);
        nv::SetClock(&clock);
    }
    void TearDown() override {
        // Prompt and clock are installed as pointers to members of this object, so they have to be
        // taken out before the members are destroyed.
        nv::SetPrompt(nullptr);
        nv::SetClock(nullptr);
    }
    std::string Path(const std::string& name) const { return home.File(name); }

    // The fields of the DBF log.
    static void LogFields(TDbf& t) {
        // Fields without a width get one from their type: date 8, boolean 1, smallint 6, integer
        // 11, largeint 20. With the given widths this makes 187 bytes, and 188 with the mark byte
        // in front of each record.
        t.FieldDefs.clear();
        t.AddFieldDef("date", TFieldType::ftDate);
        t.AddFieldDef("time", TFieldType::ftString, 6);
        t.AddFieldDef("SysMsg", TFieldType::ftBoolean);
        t.AddFieldDef("host", TFieldType::ftString, 60);
        t.AddFieldDef("status_cod", TFieldType::ftSmallint);
        t.AddFieldDef("status_str", TFieldType::ftString, 20);
        t.AddFieldDef("reply", TFieldType::ftString, 15);
        t.AddFieldDef("replytime", TFieldType::ftInteger);
        t.AddFieldDef("diskspace", TFieldType::ftLargeint);
        t.AddFieldDef("testmethod", TFieldType::ftString, 40);
    }

    nvtest::TempHome home;
    nv::ScriptedPrompt prompt;
    nv::FixedClock clock{nv::EncodeDate(2026, 3, 14) + nv::EncodeTime(10, 20, 30)};
};

TEST_F(DbfTest, LogTableLayoutReadByIndependentReaders) {
    const std::string file = Path("log.dbf");
    {
        TDbf t;
        t.FileName = file;
        LogFields(t);
        t.CreateTable();
        // Creating only writes the file; the table has to be opened before records can be added.
        EXPECT_FALSE(t.Active());
        t.Open();
        t.Append();
        t.FieldByName("date").SetAsDateTime(nv::Date());
        t.FieldByName("time").SetAsString("102030");
        t.FieldByName("SysMsg").SetAsBoolean(true);
        t.FieldByName("host").SetAsString("Monitoring started");
        // The number fields of this record are never set. They must be stored as blanks, not as 0,
        // which the outside readers below can tell apart.
        t.Post();
        t.Append();
        t.FieldByName("date").SetAsDateTime(nv::EncodeDate(2026, 3, 15));
        t.FieldByName("time").SetAsString("235959");
        t.FieldByName("SysMsg").SetAsBoolean(false);
        t.FieldByName("host").SetAsString("web server");
        t.FieldByName("status_cod").SetAsInteger(1);
        t.FieldByName("status_str").SetAsString("Host is alive");
        t.FieldByName("reply").SetAsString("12 ms");
        t.FieldByName("replytime").SetAsInteger(12);
        // This is 5497558138880, more than 32 bits hold, so a value cut short on the way would be
        // noticed.
        t.FieldByName("diskspace").SetAsInteger(int64_t(5) * 1024 * 1024 * 1024 * 1024);
        t.FieldByName("testmethod").SetAsString("Ping");
        t.Post();
        t.Close();
    }

    // The layout byte by byte.
    const std::string layout = nvtest::RunPython(R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
v, y, m, d, n, hl, rl = struct.unpack('<B3BIHH', b[:12])
print(v, 1900 + y, m, d, n, hl, rl, b[29], b[hl - 1], len(b) == hl + n * rl + 1, b[-1])
for i in range((hl - 33) // 32):
    f = b[32 + 32 * i: 64 + 32 * i]
    print(f[:11].rstrip(b'\0').decode(), chr(f[11]), f[16], f[17], f[12:16] + f[18:] == b'\0' * 18)
for i in range(n):
    print(repr(b[hl + i * rl: hl + (i + 1) * rl].decode()))
)PY",
                                                 {file});
    // The header length is 32 + 10 * 32 + 1 = 353: fixed part, ten descriptors and the closing
    // byte 13. The record length is 188, and the file ends with a single byte 26 after the last
    // record. In the records, texts are filled up with blanks on the right and numbers on the
    // left.
    EXPECT_EQ(layout,
              "3 2026 3 14 2 353 188 88 13 True 26\n"
              "date D 8 0 True\ntime C 6 0 True\nSysMsg L 1 0 True\nhost C 60 0 True\n"
              "status_cod N 6 0 True\nstatus_str C 20 0 True\nreply C 15 0 True\nreplytime N 11 0 True\n"
              "diskspace N 20 0 True\ntestmethod C 40 0 True\n"
              "' 20260314102030TMonitoring started" + std::string(42, ' ') + std::string(6 + 20 + 15 + 11 + 20 + 40, ' ') +
                  "'\n"
              "' 20260315235959Fweb server" + std::string(50, ' ') + "     1Host is alive       12 ms          " +
                  "         12" + "       5497558138880" + "Ping" + std::string(36, ' ') + "'");

    // python3-dbf: structure and values.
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
    // This reader gives None for the blank numbers of the first record, and it shows field names
    // in lower case.
    EXPECT_EQ(viaDbf,
              "['date D', 'time C(6)', 'sysmsg L', 'host C(60)', 'status_cod N(6,0)', 'status_str C(20)', "
              "'reply C(15)', 'replytime N(11,0)', 'diskspace N(20,0)', 'testmethod C(40)']\n"
              "[datetime.date(2026, 3, 14), '102030', True, 'Monitoring started', None, '', '', None, None, '']\n"
              "[datetime.date(2026, 3, 15), '235959', False, 'web server', 1, 'Host is alive', '12 ms', 12, "
              "5497558138880, 'Ping']\n");

    // dbview: the same records through a third reader.
    const std::string viaDbview = nvtest::RunTool("dbview -b -t -d '|' " + file);
    // The blanks that fill up a field are trimmed by the -t option, so the values stand directly
    // between the separators.
    EXPECT_NE(viaDbview.find("20260315|235959|F|web server|1|Host is alive|12 ms|12|5497558138880|Ping"),
              std::string::npos)
        << viaDbview;
    EXPECT_NE(viaDbview.find("20260314|102030|T|Monitoring started"), std::string::npos) << viaDbview;

    // And back through the table itself; a blank number reads 0, N 6 reads as an integer field.
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    // The field was made as a smallint, but the file keeps only the letter N and the width 6, and
    // the type is worked out again from these when the table is opened.
    EXPECT_EQ(t.FieldByName("status_cod").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(t.FieldByName("diskspace").DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(t.FieldByName("replytime").AsInteger(), 0);
    // The field was created as "SysMsg", so this also shows that names are found whatever their
    // case.
    EXPECT_TRUE(t.FieldByName("SYSMSG").AsBoolean());
    t.Next();
    EXPECT_EQ(t.FieldByName("diskspace").AsInteger(), int64_t(5) << 40);
    EXPECT_EQ(t.FieldByName("host").AsString(), "web server");
    EXPECT_EQ(t.FieldByName("date").AsDateTime(), nv::EncodeDate(2026, 3, 15));
    // An unknown name raises an error, so callers get no empty field back.
    EXPECT_THROW(t.FieldByName("nosuch"), nv::EDatabaseError);
    // A table written by this class must open without a single repair being reported.
    EXPECT_TRUE(prompt.asked.empty());
}


TEST_F(DbfTest, FieldTypesAndTextsFromDescriptors) {
    const std::string file = Path("types.dbf");
    // Each record is one text cut by the widths 4, 5, 9, 10, 8, 10, 1, 3 and 8. The first one
    // splits into "  12", "   -7", "123456789", "1234567890", "   -1.50", "     3.250", "T", "ABC"
    // and "20240229". A change to a width moves every field after it.
    MakeFixture(file, "[('S','N',4,0),('I','N',5,0),('I9','N',9,0),('L10','N',10,0),('F','N',8,2),"
                      "('FF','F',10,3),('B','L',1,0),('X','Q',3,0),('D','D',8,0)],"
                      "[(' ', '  12   -71234567891234567890   -1.50     3.250TABC20240229'),"
                      " (' ', '  xx     ' + ' ' * 19 + ' garbage' + ' ' * 10 + 'f   ' + ' ' * 8)]");
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    // For N without decimals the width decides: 4 is a smallint, 5 and 9 are integers, 10 is a
    // largeint. With decimals the field is a float, and the unknown letter Q falls back to a
    // string.
    const std::vector<std::pair<std::string, TFieldType>> types = {
        {"S", TFieldType::ftSmallint}, {"I", TFieldType::ftInteger},   {"I9", TFieldType::ftInteger},
        {"L10", TFieldType::ftLargeint}, {"F", TFieldType::ftFloat},   {"FF", TFieldType::ftFloat},
        {"B", TFieldType::ftBoolean},  {"X", TFieldType::ftString},    {"D", TFieldType::ftDate}};
    for (const auto& [name, type] : types) EXPECT_EQ(t.FieldByName(name).DataType(), type) << name;
    EXPECT_EQ(t.FieldByName("S").AsInteger(), 12);
    EXPECT_EQ(t.FieldByName("I").AsInteger(), -7);
    EXPECT_EQ(t.FieldByName("L10").AsInteger(), 1234567890);
    EXPECT_DOUBLE_EQ(t.FieldByName("F").AsFloat(), -1.5);
    EXPECT_DOUBLE_EQ(t.FieldByName("FF").AsFloat(), 3.25);
    EXPECT_TRUE(t.FieldByName("B").AsBoolean());
    EXPECT_EQ(t.FieldByName("X").AsString(), "ABC");
    EXPECT_EQ(t.FieldByName("D").AsDateTime(), nv::EncodeDate(2024, 2, 29));
    t.Next();
    // Not a number reads 0; only "T" is true; a blank date is 1 January 1900.
    EXPECT_EQ(t.FieldByName("S").AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("F").AsFloat(), 0.0);
    EXPECT_FALSE(t.FieldByName("B").AsBoolean());
    EXPECT_EQ(t.FieldByName("D").AsDateTime(), nv::EncodeDate(1900, 1, 1));
}

// A decimal field holds whatever the file says: a value no 64-bit integer holds, infinity or not a number
// reads as the integer 0, as text that is no number does; a value in range is rounded.
TEST_F(DbfTest, DecimalsOutsideTheIntegerRangeReadAsZero) {
    // Each text is exactly 8 characters, the width of the field. 2.5e18 still fits a signed 64-bit
    // integer, whose limit is about 9.22e18, while -9.3e+18 lies just outside. The last two show
    // the rounding: -1234.5 goes to -1235 and 7.49 to 7.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"  8.9e31", 0}, {"-9.3e+18", 0}, {"     inf", 0}, {"    -inf", 0}, {"     nan", 0},
        {"  2.5e18", 2500000000000000000}, {" -1234.5", -1235}, {"    7.49", 7}};
    std::string records;
    // Builds the Python list of records; Python accepts the comma left after the last one.
    for (const auto& c : cases) records += "(' ', '" + c.first + "'),";
    const std::string file = Path("decimals.dbf");
    MakeFixture(file, "[('F','F',8,2)], [" + records + "]");
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(t.Eof());
        EXPECT_EQ(t.FieldByName("F").AsInteger(), c.second) << c.first;
        t.Next();
    }
}

TEST_F(DbfTest, DateTextsReadWithTheirRepairs) {
    // A part that cannot be read, or is zero, is replaced on its own: "abcd0700" keeps month 7 and
    // gets year 1900 and day 1. The years 1800 and 2101 also become 1900. A month 13 or a 29
    // February in 2023 is not repaired, and the whole date reads as 0.
    const std::vector<std::pair<std::string, nv::TDateTime>> cases = {
        {"20240229", nv::EncodeDate(2024, 2, 29)}, {"        ", nv::EncodeDate(1900, 1, 1)},
        {"18001212", nv::EncodeDate(1900, 12, 12)}, {"21010101", nv::EncodeDate(1900, 1, 1)},
        {"abcd0700", nv::EncodeDate(1900, 7, 1)},  {"2024xx05", nv::EncodeDate(2024, 1, 5)},
        {"20241301", 0.0},                          {"20230229", 0.0}};
    std::string records;
    for (const auto& c : cases) records += "(' ', '" + c.first + "'),";
    const std::string file = Path("dates.dbf");
    MakeFixture(file, "[('D','D',8,0)], [" + records + "]");
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(t.Eof());
        EXPECT_EQ(t.FieldByName("D").AsDateTime(), c.second) << c.first;
        t.Next();
    }
    // One record per case and no more: the end mark of the file must not be taken for another
    // record.
    EXPECT_TRUE(t.Eof());
}

TEST_F(DbfTest, WritingTextsAndNumbers) {
    nv::TFormatSettings comma;
    comma.DecimalSeparator = ',';
    // The format settings are global. They are changed to show that a decimal comma affects the
    // text given to the user but not the file, which keeps the point.
    nv::SetFormatSettings(comma);
    const std::string file = Path("w.dbf");
    TDbf t;
    t.FileName = file;
    t.AddFieldDef("name", TFieldType::ftString, 10);
    t.AddFieldDef("utf", TFieldType::ftString, 4);
    t.AddFieldDef("value", TFieldType::ftFloat);
    t.AddFieldDef("small", TFieldType::ftSmallint);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("name").SetAsString("abcdefghijk");  // 11 characters into 10
    t.FieldByName("utf").SetAsString("a\xC3\xA9\xC3\xA9");  // "aéé": the second é does not fit whole
    t.FieldByName("value").SetAsFloat(-12.5);
    // Six characters with the sign, which fills the field to its full width.
    t.FieldByName("small").SetAsInteger(-32768);
    // A float whose fixed-point text is wider than the field is refused and the old value stays.
    try {
        // With four decimals this is 17 digits, the point and 4 more digits, 22 characters for a
        // field of 20.
        t.FieldByName("value").SetAsFloat(1e16);
        ADD_FAILURE() << "no error";
    } catch (const nv::EFieldToLongError& e) {
        EXPECT_STREQ(e.what(), "Field too long :22 (must be between 1 and 20).");
    }
    // The refused value has not ended the edit, so the record can still be posted with -12.5 in
    // it.
    t.Post();
    EXPECT_THROW(t.FieldByName("name").SetAsString("x"), nv::EDatabaseError);  // not in edit state
    EXPECT_EQ(t.FieldByName("name").AsString(), "abcdefghij");
    // The width counts bytes: "a" takes one and the first é two. The byte left over is filled with
    // a blank, because half a character would make the text invalid UTF-8.
    EXPECT_EQ(t.FieldByName("utf").AsString(), "a\xC3\xA9");
    EXPECT_EQ(t.FieldByName("value").AsString(), "-12,5");
    t.Close();
    // Put back before anything else runs, as later tests share these settings.
    nv::SetFormatSettings(nv::TFormatSettings());
    // Skips the header of 32 + 4 * 32 + 1 bytes and the record's mark byte, then takes the four
    // fields with their 40 bytes.
    const std::string raw = nvtest::RunPython(
        "import sys\nb=open(sys.argv[1],'rb').read()\nprint(repr(b[32+4*32+1+1:][:10+4+20+6]))", {file});
    EXPECT_EQ(raw, "b'abcdefghija\\xc3\\xa9             -12.5000-32768'");
}

// Making a table where another writer may have made one since it was looked for: the size limit is
// read under the table's lock. A table below it (with its records) is left as it is; an empty file or
// one at the limit is made anew.
TEST_F(DbfTest, CreateTableLeavesATableAnotherWriterMadeBelowTheLimit) {
    const std::string file = Path("shared.dbf");
    // Returns what CreateTable returns: true when the table was made anew, false when the one
    // found was kept.
    const auto make = [&](int64_t keepBelow) {
        TDbf t;
        t.FileName = file;
        t.AddFieldDef("name", TFieldType::ftString, 10);
        return t.CreateTable(keepBelow);
    };
    const auto records = [&] {
        TDbf t;
        t.FileName = file;
        t.Open();
        return t.RecordCount();
    };
    std::ofstream(file).close();  // empty: nobody's table yet
    ASSERT_TRUE(make(1000));
    {
        // There is no Close here: leaving the block has to close the table and free its lock, or
        // the next call of make would throw.
        TDbf t;
        t.FileName = file;
        t.Open();
        t.Append();
        t.FieldByName("name").SetAsString("kept");
        t.Post();
    }
    const auto size = int64_t(std::filesystem::file_size(file));
    // The limit is exclusive. With size + 1 the file is below it and keeps its record; with size
    // itself it has reached the limit and is replaced by an empty table.
    EXPECT_FALSE(make(size + 1));
    EXPECT_EQ(records(), 1);
    EXPECT_TRUE(make(size));
    EXPECT_EQ(records(), 0);
    // Another writer inside a record holds the lock: nothing is emptied under it.
    TDbf holder;
    holder.FileName = file;
    holder.Open();
    // Every file is below this limit, so the table would have been kept anyway. The call still
    // fails, because it needs the lock before it may look at the size.
    EXPECT_THROW(make(INT64_MAX), nv::EInOutError);
}

TEST_F(DbfTest, UnsupportedTypeAndFieldCountRefused) {
    TDbf t;
    t.FileName = Path("bad.dbf");
    t.AddFieldDef("t", TFieldType::ftTime);
    try {
        t.CreateTable();
        ADD_FAILURE() << "no error";
    } catch (const nv::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "InitFieldsDefs: Unsupported field type");
    }
    // A table without any field is refused as well.
    t.FieldDefs.clear();
    EXPECT_THROW(t.CreateTable(), nv::EDatabaseError);
}

TEST_F(DbfTest, HeaderRepairsAreReportedAndWrittenAtClose) {
    const std::string file = Path("repair.dbf");
    // The records really take 4 bytes each, the mark and three characters, and there are two of
    // them. The header claims 9 bytes and 3 records.
    MakeFixture(file, "[('A','C',3,0)], [(' ','abc'),(' ','def')], count=3, reclen=9");
    {
        TDbf t;
        t.FileName = file;
        t.Open();
        // The record size is put right first, as the count depends on it: the file has 74 bytes,
        // and the 9 after the header of 65 hold two records of 4 and the end byte.
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[0].text, "Invalid Record Size,\rRecord Size in Hdr : 9\rExpected : 4");
        EXPECT_EQ(prompt.asked[1].text, "Invalid Record Count,\rRecordCount in Hdr : 3\rexpected : 2");
        EXPECT_EQ(t.RecordCount(), 2);
        // The second record is found only if the corrected length is used to step to it.
        t.Last();
        EXPECT_EQ(t.FieldByName("A").AsString(), "def");
        t.Close();
    }
    const std::string hdr = nvtest::RunPython(
        "import sys,struct\nb=open(sys.argv[1],'rb').read()\nprint(struct.unpack('<B3BIHH',b[:12]), len(b))", {file});
    // Closing has written the right count and length and today's date by the fixed clock, in place
    // of the fixture's 124, 1, 2. The file size is still 74, so the records were left alone.
    EXPECT_EQ(hdr, "(3, 126, 3, 14, 2, 65, 4) 74");
    prompt.asked.clear();
    TDbf again;
    again.FileName = file;
    again.Open();
    // Nothing is asked the second time, which shows that the repair reached the file.
    EXPECT_TRUE(prompt.asked.empty());
}

// Headers that are cut short or hold garbage fail with an error or open repaired; none may crash.
TEST_F(DbfTest, TruncatedAndGarbageHeaders) {
    struct Case {
        const char* name;
        std::string python;  // writes sys.argv[1]
        const char* error;   // expected message start; nullptr when the table opens, "" for either
    };
    const std::string fx = kFixtureWriter;
    // The field count follows from the header length: 33 gives none and 32 + 32 * 300 + 1 gives
    // 300, both outside 1 to 255. Forty fields are allowed, but the file ends before their
    // descriptors do. The version 5 row does the same with nine descriptors of 48 bytes, where
    // only one is present.
    const std::vector<Case> cases = {
        {"empty file", "open(sys.argv[1],'wb').close()", "Open: Invalid table header : "},
        {"10 bytes", "open(sys.argv[1],'wb').write(b'\\x03' * 10)", "Open: Invalid table header : "},
        {"no fields", "make(sys.argv[1], [('A','C',3,0)], [], hdrlen=33)",
         "Invalid Field count : 0 (must be between 1 and 255)"},
        {"too many fields", "make(sys.argv[1], [('A','C',3,0)], [], hdrlen=32 + 32 * 300 + 1)",
         "Invalid Field count : 300 (must be between 1 and 255)"},
        {"descriptors cut", "make(sys.argv[1], [('A','C',3,0)], [], hdrlen=32 + 32 * 40 + 1)",
         "Open: Invalid table header : "},
        {"header longer than file", "make(sys.argv[1], [('A','C',3,0)] * 3, [], hdrlen=129, tail=b'')", nullptr},
        {"record length zero, zero widths", "make(sys.argv[1], [('A','C',0,0)], [(' ','')] * 5, reclen=0)", nullptr},
        {"huge count", "make(sys.argv[1], [('A','N',9,0)], [(' ','1'*9)], count=0xFFFFFFFF)", nullptr},
        {"random bytes", "import random\nrandom.seed(7)\nopen(sys.argv[1],'wb').write(bytes(random.randrange(256) for _ in range(3000)))",
         ""},
        {"version 5 cut", "make(sys.argv[1], [('LONGNAME','C',3,0)], [(' ','abc')], version=5, hdrlen=68 + 48 * 9 + 1)",
         "Open: Invalid table header : "},
        {"memo block beyond file", "make(sys.argv[1], [('M','M',10,0)], [(' ','    999999')])\n"
                                   "open(sys.argv[1][:-4] + '.dbt','wb').write(b'\\x02' + b'\\0' * 511 + b'x')", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("g.dbf");
        nvtest::RunPython(fx + c.python, {file});
        TDbf t;
        t.FileName = file;
        try {
            t.Open();
            // Opening is right for a row with nullptr and allowed for the random bytes; a row that
            // names an error must not get here.
            EXPECT_TRUE(c.error == nullptr || *c.error == 0) << "opened";
            // Reads each field of each visible record, so that a wrong width, count or memo block
            // number is really used and not just accepted by Open.
            for (t.First(); !t.Eof(); t.Next())
                for (int i = 0; i < t.FieldCount(); ++i) (void)t.Fields(i).AsString();
            t.Close();
        } catch (const nv::Exception& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            // Tests that the message starts with the expected text. An empty one fits any message,
            // which is how the random bytes may fail in whatever way they like.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
        // The table's name is reused by every row, so a memo file must not stay beside it.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(Path("g.dbt"));
    }
}

TEST_F(DbfTest, LongDescriptorForm) {
    const std::string file = Path("v5.dbf");
    // This form has a start of 68 bytes and descriptors of 48, with 32 bytes for the name. The 13
    // letters used here would not fit the 11 bytes of the short form.
    MakeFixture(file, "[('LONGFIELDNAME','C',5,0),('N','N',3,0)], [(' ','hello 42')], version=5");
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    EXPECT_EQ(t.FieldByName("LONGFIELDNAME").AsString(), "hello");
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 42);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(DbfTest, DeletedFilteredAndWalkedRecords) {
    const std::string file = Path("walk.dbf");
    MakeFixture(file, "[('N','N',2,0)], [(' ',' 1'),('*',' 2'),(' ',' 3'),('x',' 4'),(' ',' 5'),(' ',' 6')]");
    // Gives the numbers seen from first to last, a slash, and those seen from last to first, so
    // both directions are checked for skipping the same records.
    auto walk = [](TDbf& t) {
        std::string seen;
        for (t.First(); !t.Eof(); t.Next()) seen += t.FieldByName("N").AsString();
        std::string back;
        for (t.Last(); !t.Bof(); t.Prior()) back += t.FieldByName("N").AsString();
        return seen + "/" + back;
    };
    TDbf t;
    t.FileName = file;
    t.Open();
    EXPECT_EQ(walk(t), "1356/6531");  // any mark other than a blank hides the record
    // The count covers the hidden records too, so it must not be used as the number of steps in a
    // walk.
    EXPECT_EQ(t.RecordCount(), 6);
    t.ShowDeleted = true;
    EXPECT_EQ(walk(t), "123456/654321");
    t.ShowDeleted = false;
    t.Filtered = true;
    // Applied on top of the deletion marks: of the visible 1, 3, 5 and 6 only 1 and 5 are not
    // divisible by 3.
    t.OnFilterRecord = [](TDbf& d) { return d.FieldByName("N").AsInteger() % 3 != 0; };
    EXPECT_EQ(walk(t), "15/51");
    t.Filtered = false;

    // Bookmarks count from 0 and RecNo from 1, so bookmark 2 is the third record.
    t.GotoBookmark(2);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 3);
    try {
        // This record carries the mark "*". A bookmark does not get round the hiding: it raises an
        // error and does not move on to the next visible record.
        t.GotoBookmark(1);
        ADD_FAILURE();
    } catch (const nv::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "GetRecord: Invalid record");
    }
    try {
        // Six records have the bookmarks 0 to 5, so this is the first one past the end.
        t.GotoBookmark(6);
        ADD_FAILURE();
    } catch (const nv::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Bookmark 6 not found");
    }

    // Delete marks the current record and moves on; Edit rewrites in place.
    t.GotoBookmark(2);
    t.Delete();
    // From 3 the table goes to 5, because record 4 is hidden by its "x".
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 5);
    t.Edit();
    t.FieldByName("N").SetAsInteger(50);
    t.Post();
    t.Close();
    const std::string marks = nvtest::RunPython(R"PY(
import sys, struct
b = open(sys.argv[1], 'rb').read()
n, hl, rl = struct.unpack('<IHH', b[4:12])
print(n, [b[hl + i * rl: hl + (i + 1) * rl].decode() for i in range(n)])
)PY",
                                                {file});
    // Deleting changes only the mark byte. The record keeps its text and its place, and the count
    // stays at 6.
    EXPECT_EQ(marks, "6 ['  1', '* 2', '* 3', 'x 4', ' 50', '  6']");
}

TEST_F(DbfTest, MemosWrittenAndReadBackByPythonDbf) {
    const std::string file = Path("memo.dbf");
    // Longer than one memo block of 512 bytes, so it takes two.
    const std::string longText(700, 'L');
    {
        TDbf t;
        t.FileName = file;
        t.AddFieldDef("name", TFieldType::ftString, 8);
        t.AddFieldDef("note", TFieldType::ftMemo);
        t.CreateTable();
        t.Open();
        for (const std::string& text : {std::string("first memo"), longText, std::string("third")}) {
            t.Append();
            // The record being added is not counted until Post, so the names run from r0 to r2.
            t.FieldByName("name").SetAsString("r" + std::to_string(t.RecordCount()));
            t.FieldByName("note").SetAsString(text);
            t.Post();
        }
        // A shorter text stays in its blocks; a longer one moves to the free end.
        t.First();
        t.Edit();
        t.FieldByName("note").SetAsString("short");
        t.Post();
        t.Last();
        t.Edit();
        // The old text "third" has a single block, which 600 characters do not fit into.
        t.FieldByName("note").SetAsString(std::string(600, 'x'));
        t.Post();
        t.Close();
    }
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    std::vector<std::string> notes;
    // The walk starts without First, because Open already stands on the first record.
    for (; !t.Eof(); t.Next()) notes.push_back(t.FieldByName("note").AsString());
    EXPECT_EQ(notes, (std::vector<std::string>{"short", longText, std::string(600, 'x')}));
    t.Close();

    // The last line printed holds the number of the next free block and the size of the memo file.
    // Block 0 is the header and 1 to 6 are taken, so these are 7 and 7 * 512 = 3584.
    const std::string viaDbf = DebianPython(R"PY(
import dbf, sys, struct
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print([(r.name.strip(), len(r.note), r.note[:5]) for r in t])
t.close()
m = open(sys.argv[1][:-4] + '.dbt', 'rb').read()
print(struct.unpack('<I', m[:4])[0], len(m))
)PY",
                                            file);
    // Blocks: 1 first/short, 2-3 the long text, 4 third, 5-6 the 600 x's.
    EXPECT_EQ(viaDbf, "[('r0', 5, 'short'), ('r1', 700, 'LLLLL'), ('r2', 600, 'xxxxx')]\n7 3584\n");
}

TEST_F(DbfTest, LengthPrefixedMemosOfOtherVersions) {
    const std::string file = Path("m4.dbf");
    // The memo field holds a block number as text. The second record leaves it blank, which means
    // that it has no memo.
    MakeFixture(file, "[('M','M',10,0)], [(' ','         1'),(' ','          '),(' ','         2')], version=0x8B");
    // The block size, 128 here, stands at byte 20 of the memo header. Each memo starts with four
    // marker bytes and a length that includes these first 8 bytes, so the reader has to subtract 8
    // to get the length of the text.
    nvtest::RunPython(R"PY(
import sys, struct
def memo(t): return (b'\xff\xff\x08\x00' + struct.pack('<I', len(t) + 8) + t).ljust(128, b'\0')
hdr = struct.pack('<I', 3).ljust(20, b'\0') + struct.pack('<H', 128)
open(sys.argv[1], 'wb').write(hdr.ljust(128, b'\0') + memo(b'with\x1a\x1a and \x00 inside') + memo(b'two'))
)PY",
                      {Path("m4.dbt")});
    TDbf t;
    t.FileName = file;
    t.ReadOnly = true;
    t.Open();
    // The length decides where the text ends, so the two 0x1A bytes and the zero byte belong to
    // it. The 19 is given because a string built from the literal alone would stop at the zero.
    EXPECT_EQ(t.FieldByName("M").AsString(), std::string("with\x1a\x1a and \0 inside", 19));
    t.Next();
    EXPECT_EQ(t.FieldByName("M").AsString(), "");
    t.Next();
    EXPECT_EQ(t.FieldByName("M").AsString(), "two");
}

TEST_F(DbfTest, ProgramFolderFallbackOnlyWhenOpening) {
    const std::string inHome = Path("shared.dbf");
    MakeFixture(inHome, "[('A','C',3,0)], [(' ','abc')]");
    const auto cwd = std::filesystem::current_path();
    const std::string elsewhere = Path("sub");
    std::filesystem::create_directory(elsewhere);
    // The working folder belongs to the whole process, so it is put back at the end of the test.
    std::filesystem::current_path(elsewhere);
    {
        TDbf t;
        t.FileName = "shared.dbf";  // missing in the current folder
        t.ReadOnly = true;
        // The table is not in the current folder, so this succeeds only through the second place
        // that is searched.
        t.Open();
        EXPECT_EQ(t.FieldByName("A").AsString(), "abc");
        t.Close();

        TDbf missing;
        missing.FileName = "nothere.dbf";
        try {
            missing.Open();
            ADD_FAILURE();
        } catch (const nv::EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "Open: Table file not found : nothere.dbf");
        }

        // Creating where the folder does not exist fails instead of replacing the program folder's table.
        TDbf create;
        // The last part of the path matches the existing table on purpose. If creating used the
        // same fallback as opening, it would overwrite that table.
        create.FileName = Path("no/such/folder/shared.dbf");
        create.AddFieldDef("B", TFieldType::ftString, 1);
        EXPECT_THROW(create.CreateTable(), nv::EInOutError);
    }
    std::filesystem::current_path(cwd);
    // The fixture is unchanged: start, one descriptor, closing byte, a record of 4 bytes and the
    // end byte make 70.
    EXPECT_EQ(std::filesystem::file_size(inHome), 32u + 32 + 1 + 4 + 1);
}

TEST_F(DbfTest, SecondWriterKeptOutReadersAllowed) {
    const std::string file = Path("lock.dbf");
    TDbf a;
    a.FileName = file;
    a.AddFieldDef("A", TFieldType::ftString, 1);
    a.CreateTable();
    a.Open();
    TDbf writer;
    writer.FileName = file;
    // Table a is open for writing and keeps its lock until Close, so a second writer fails at
    // once.
    EXPECT_THROW(writer.Open(), nv::EInOutError);
    TDbf reader;
    reader.FileName = file;
    reader.ReadOnly = true;
    EXPECT_NO_THROW(reader.Open());
    // The reader may open the table beside the writer, but it cannot start a record.
    EXPECT_THROW(reader.Append(), nv::EDatabaseError);
    a.Close();
    // The same object that was refused before now opens, so a failed Open leaves it usable.
    EXPECT_NO_THROW(writer.Open());
}

// A table name that leads to a FIFO no writer opens, to /dev/zero or to a folder, read-only or not, and
// a memo file that is a FIFO beside a sound table: each open is refused at once as no regular file, and
// nothing is left open. Should an open wait on a FIFO, a writer comes after a while and the test fails
// instead of hanging.
TEST_F(DbfTest, ATableOrMemoThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = Path("pipe.dbf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.dbf"));
    MakeFixture(Path("memo.dbf"), "[('M','M',10,0)], [(' ','         1')]");
    ASSERT_EQ(::mkfifo(Path("memo.dbt").c_str(), 0600), 0);
    std::atomic<bool> done{false};
    // Looks every 10 ms for up to about 10 seconds whether the test is done, and only then opens
    // the FIFOs for writing, which lets a blocked reader go on. With O_NONBLOCK that open fails at
    // once when nobody is reading, so the helper cannot hang itself.
    std::thread rescuer([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string& f : {fifo, Path("memo.dbt")})
            if (!done)
                if (const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); w >= 0) ::close(w);
    });
    const struct {
        const char* name;
        std::string file;
        std::string refused;  // the name given in the reason
    } rows[] = {
        {"FIFO", fifo, fifo},
        {"device", "/dev/zero", "/dev/zero"},
        {"folder", Path("folder.dbf"), Path("folder.dbf")},
        {"memo FIFO", Path("memo.dbf"), Path("memo.dbt")},
    };
    // Checks in this loop must not leave the function early: destroying a std::thread that has not
    // been joined ends the whole program.
    for (const auto& row : rows) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (readOnly ? ", read-only" : ", read-write"));
            TDbf t;
            t.FileName = row.file;
            t.ReadOnly = readOnly;
            try {
                t.Open();
                ADD_FAILURE() << "opened";
            } catch (const nv::ENotRegularFile& e) {
                // In the memo row the message names the memo file and not the table, so the user
                // learns which of the two is at fault.
                EXPECT_EQ(std::string(e.what()), "File \"" + row.refused + "\" is not a regular file");
            }
            EXPECT_FALSE(t.Active());
        }
    }
    // Set before the join, so that the helper stops after its current wait and does not use up its
    // 10 seconds.
    done = true;
    rescuer.join();
    // The sound table opens once its memo file is one.
    std::filesystem::remove(Path("memo.dbt"));
    TDbf t;
    t.FileName = Path("memo.dbf");
    t.ReadOnly = true;
    EXPECT_NO_THROW(t.Open());
}

}  // namespace
