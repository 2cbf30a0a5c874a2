// The "folderlist" and "testlist" reply bodies read back by a Python parser written from the record
// layouts alone: every field in order, strings as count and bytes, reserved bytes zero, nothing left
// over.
#include "core/files/test_snapshots.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/model/test_classes.h"
#include "tests/support/run_tool.h"
#include "tests/core/text_io_env.h"

using namespace nv;

namespace {

// Bodies built from in-memory lists are compared as raw hex or sent through Hex and Parse to this
// script, which prints one line per record for comparison as strings. Its single cursor, pos,
// moves forward with each read, so a field of the wrong width or in the wrong place shifts
// everything after it. In the layouts a letter is a struct code, s a counted string and a number a
// run of reserved bytes. The '<' prefix means little-endian without padding, so an i may directly
// follow a B.
const char* const kParser = R"PY(
import struct, sys
data = bytes.fromhex(sys.stdin.read().strip())
pos = 0
def take(fmt):
    global pos
    v = struct.unpack_from('<' + fmt, data, pos)[0]
    pos += struct.calcsize('<' + fmt)
    return v
def text():
    global pos
    n = take('i')
    assert n >= 0 and pos + n <= len(data), 'bad string length'
    b = data[pos:pos + n]
    pos += n
    return b.decode('latin-1')
FOLDER = 'name:s comment:s id:i parent:i valid:B good:i bad:i unknown:i spare1:s spare2:s reserved:16'
TEST = ('title:s comment:s schedule:s alerts:s url:s privlog:s method:s unknownisbad:B reverse:B master:s '
        'synccounters:B syncalerts:B commonlog:B useprivlog:B interval:d savedinterval:d disabled:B '
        'exclusion:H id:i folder:i created:d modified:d schedmode:B weekly:B monthly:B dayweek:i daymonth:i '
        'timeweek:d timemonth:d status:B reply:s lastreply:s prevchange:d recurrences:i laststatus:B '
        'lasttest:d firsttest:d tests:i totaltime:d failed:i passed:i unknowncount:i alive:d dead:d '
        'unknowntime:d changed:d changes:i replies:i average:d minreply:q maxreply:q spare1:s spare2:s '
        'reserved:56')
layout = FOLDER if sys.argv[1] == 'folders' else TEST
version = take('H')
count = take('i')
print('version=%d|count=%d' % (version, count))
for _ in range(count):
    out = []
    for item in layout.split():
        name, kind = item.split(':')
        if kind == 's':
            v = repr(text())
        elif kind.isdigit():
            n = int(kind)
            assert data[pos:pos + n] == bytes(n), 'reserved bytes not zero'
            pos += n
            v = 'zero'
        elif kind == 'd':
            v = repr(take('d'))
        else:
            v = str(take(kind))
        out.append(name + '=' + v)
    print('|'.join(out))
assert pos == len(data), 'bytes left over'
)PY";

// Two lower-case digits per byte, high half first, so 0x5A gives "5a". The loop variable is
// unsigned because a negative char would index before the digit table.
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

using Record = std::map<std::string, std::string>;

// Element 0 of the result is the header line with version and count, so list item n is found at n
// + 1. The kind is the script's first argument: "folders" picks the folder layout and any other
// value the test layout.
std::vector<Record> Parse(const std::string& kind, const std::string& body) {
    std::istringstream out(nvtest::RunPython(kParser, {kind}, Hex(body)));
    std::vector<Record> records;
    std::string line;
    // One line is one record even when a text holds a line break, because Python's repr prints it
    // as an escape. A '|' inside a text would still be split as a field separator, so test data
    // must not contain one. An '=' in a value is harmless, since only the first one divides name
    // from value.
    while (std::getline(out, line)) {
        Record r;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, '|')) r[f.substr(0, f.find('='))] = f.substr(f.find('=') + 1);
        records.push_back(r);
    }
    return records;
}

// Status is written directly to the field, so a test can be put in any state without being run.
std::unique_ptr<TCustomTest> NewTest(int method, const std::string& title, int32_t folder, uint8_t status) {
    auto t = CreateTestByMethod(method);
    t->Title = title;
    t->FolderId = folder;
    t->Status = status;
    return t;
}

}  // namespace

TEST(Snapshots, EmptyBodiesAreVersionAndCountAlone) {
    TTestList tests;
    // Version 5 as two little-endian bytes is 0500, and a count of zero in four bytes is 00000000.
    EXPECT_EQ(Hex(TestListBody(tests)), "050000000000");
    TFoldersList folders;
    EXPECT_EQ(Hex(FolderListBody(folders, tests)), "050000000000");
    TFileStreamEx s = TFileStreamEx::InMemory();
    // The stream has a key, yet the bytes expected below are plain: "ab" is the count 02000000
    // followed by 6162, and an empty string is its zero count alone.
    s.key = "a key the snapshots never use";
    WriteStreamString(s, "");
    WriteStreamString(s, "ab");
    EXPECT_EQ(Hex(s.Bytes()), "00000000" "02000000" "6162");
}

TEST(Snapshots, FolderBodyCountsTestsByStatusGroup) {
    TFoldersList folders;
    TTestList tests;
    // Sets up the root folder that the assertions expect at index 0, with id 0 and parent -1.
    NewTestList(folders, tests);
    folders.GetFolder(0)->Comment = "top\r\nlevel";
    TFolderRec web;
    web.Name = "Web";
    web.ParentId = 0;
    // AddCopy returns an index, while tests refer to their folder by id, so the id is read back
    // from the stored folder.
    const int32_t webId = folders.GetFolder(folders.AddCopy(web, false))->Id;
    tests.AddTest(NewTest(0, "good", webId, 1), false);
    tests.AddTest(NewTest(0, "good too", webId, 7), false);
    tests.AddTest(NewTest(0, "bad", webId, 10), false);
    tests.AddTest(NewTest(0, "unknown", webId, 4), false);
    // A test with status 5 is counted by the status it had before. With StatusBefore 2 it joins
    // the status 10 test, which makes two bad ones.
    auto checking = NewTest(0, "checking, was bad", webId, 5);
    checking->StatusBefore = 2;
    tests.AddTest(std::move(checking), false);
    // Disabling takes this test out of the good count although it was created with status 1: the
    // folder shows 2 good, from statuses 1 and 7, and not 3.
    auto off = NewTest(0, "disabled good", webId, 1);
    off->SetDisabled(true);
    tests.AddTest(std::move(off), false);
    tests.AddTest(NewTest(0, "root test", 0, 3), false);

    const auto r = Parse("folders", FolderListBody(folders, tests));
    // One header line and two folders.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].at("version"), "5");
    EXPECT_EQ(r[0].at("count"), "2");
    EXPECT_EQ(r[1].at("name"), "'Root'");
    // The backslashes are doubled because the script prints the escapes \r and \n as visible
    // characters, not as real line breaks.
    EXPECT_EQ(r[1].at("comment"), "'top\\r\\nlevel'");
    EXPECT_EQ(r[1].at("id"), "0");
    EXPECT_EQ(r[1].at("parent"), "-1");
    EXPECT_EQ(r[1].at("valid"), "1");
    // Only the root's own test with status 3 is counted. The unknown test in the Web subfolder is
    // not added to its parent.
    EXPECT_EQ(r[1].at("unknown"), "1");
    EXPECT_EQ(r[2].at("name"), "'Web'");
    EXPECT_EQ(r[2].at("comment"), "''");
    EXPECT_EQ(r[2].at("id"), std::to_string(webId));
    EXPECT_EQ(r[2].at("parent"), "0");
    EXPECT_EQ(r[2].at("good"), "2");
    EXPECT_EQ(r[2].at("bad"), "2");
    EXPECT_EQ(r[2].at("unknown"), "1");
    EXPECT_EQ(r[2].at("spare1"), "''");
}

TEST(Snapshots, TestBodyCarriesEveryFieldInOrder) {
    // Supplies the schedule and alert profile whose ids are set below. The body carries their
    // names, 'Work hours' and 'Page admins', in place of the ids.
    nvtest::TextIoEnv env;
    TTestList tests;
    auto master = NewTest(1, "first master", 0, 1);
    tests.AddTest(std::move(master), false);
    tests.AddTest(NewTest(1, "second master", 0, 1), false);

    auto t = NewTest(0, "Ping web", 4, 2);
    // The cast relies on method 0 creating a TPingTest, so the method number and this type must
    // change together.
    auto& ping = static_cast<TPingTest&>(*t);
    ping.Rec.Host = "www.example.org";
    t->Comment = "a\r\nb";
    t->ScheduleId = env.ScheduleId;
    t->AlertProfileId = nvtest::TextIoEnv::kPageAdmins;
    t->RelatedURL = "http://x/";
    t->PrivateLog = "p.log";
    t->UsePrivateLog = true;
    t->UnknownIsBad = true;
    t->ReverseAlert = false;
    t->SyncCounters = true;
    t->SyncAlerts = false;
    t->UseCommonLog = true;
    t->Interval = 0.25;
    t->SavedInterval = 0.5;
    // 0xBEEF is 48879, above the signed 16-bit limit of 32767, so reading or writing the field as
    // signed would show.
    t->ReportExclusion = 0xBEEF;
    t->CreatedTime = 45000.75;
    t->ModifiedTime = 45001.5;
    t->ScheduleMode = 1;
    t->WeeklyMode = true;
    t->MonthlyMode = false;
    t->ScheduleDayWeek = 6;
    t->ScheduleDayMonth = 29;
    t->ScheduleTimeWeek = 0.125;
    t->ScheduleTimeMonth = 0.375;
    t->Reply = "15 ms";
    t->LastReply = "12 ms";
    t->PrevStatusChangedTime = 44999.25;
    t->Recurrences = 3;
    t->LastStatus = 1;
    t->LastTestTime = 45002.0;
    t->FirstTestTime = 44990.0;
    t->TestsCount = 100;
    t->TotalTime = 12.5;
    t->FailedCount = 7;
    t->PassedCount = 90;
    t->UnknownCount = 3;
    t->AliveTime = 10.25;
    t->DeadTime = 2.0;
    t->UnknownTime = 0.25;
    t->StatusChangedTime = 45001.0;
    t->StatusChanges = 4;
    t->RepliesCount = 90;
    t->AverageReply = 13.5;
    // A negative minimum and a maximum beyond 32 bits show that both reply fields are signed
    // 64-bit values.
    t->MinReply = -2;
    t->MaxReply = 5000000000LL;
    t->SetDisabled(true);
    t->Recurrences = 3;  // after disabling, which starts the count again
    t->Status = 2;       // the stored byte says bad; the snapshot shows the effective 9
    // The reference is taken before the move, which empties t but leaves the object at its
    // address. From here on the test is reached through added.
    TCustomTest& added = *t;
    tests.AddTest(std::move(t), false);
    // Two masters are attached in this order, and the body has room for one title, so 'first
    // master' is expected.
    added.AddMasterTest(*tests.GetTest(0), mcAlive);
    added.AddMasterTest(*tests.GetTest(1), mcDead);
    const std::string method = added.GetShortMethodText();

    auto r = Parse("tests", TestListBody(tests));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].at("count"), "3");
    // The whole record is compared, so a missing or extra field fails as well as a wrong value.
    // The map itself ignores order; order is checked by the script reading the bytes in layout
    // sequence.
    const Record want = {
        {"title", "'Ping web'"}, {"comment", "'a\\r\\nb'"}, {"schedule", "'Work hours'"},
        {"alerts", "'Page admins'"}, {"url", "'http://x/'"}, {"privlog", "'p.log'"},
        {"method", "'" + method + "'"}, {"unknownisbad", "1"}, {"reverse", "0"}, {"master", "'first master'"},
        {"synccounters", "1"}, {"syncalerts", "0"}, {"commonlog", "1"}, {"useprivlog", "1"},
        {"interval", "0.25"}, {"savedinterval", "0.5"}, {"disabled", "1"}, {"exclusion", "48879"},
        {"id", "3"}, {"folder", "4"}, {"created", "45000.75"}, {"modified", "45001.5"}, {"schedmode", "1"},
        {"weekly", "1"}, {"monthly", "0"}, {"dayweek", "6"}, {"daymonth", "29"}, {"timeweek", "0.125"},
        {"timemonth", "0.375"}, {"status", "9"}, {"reply", "'15 ms'"}, {"lastreply", "'12 ms'"},
        {"prevchange", "44999.25"}, {"recurrences", "3"}, {"laststatus", "1"}, {"lasttest", "45002.0"},
        {"firsttest", "44990.0"}, {"tests", "100"}, {"totaltime", "12.5"}, {"failed", "7"}, {"passed", "90"},
        {"unknowncount", "3"}, {"alive", "10.25"}, {"dead", "2.0"}, {"unknowntime", "0.25"},
        {"changed", "45001.0"}, {"changes", "4"}, {"replies", "90"}, {"average", "13.5"}, {"minreply", "-2"},
        {"maxreply", "5000000000"}, {"spare1", "''"}, {"spare2", "''"}, {"reserved", "zero"},
    };
    // Index 3 is the third test, after the header and the two masters.
    EXPECT_EQ(r[3], want);
    EXPECT_EQ(r[1].at("status"), "1");
    // A test without masters writes an empty string, so the field is still present and later ones
    // keep their place.
    EXPECT_EQ(r[1].at("master"), "''");

    // The first master deleted: an empty master text although a second one is left.
    tests.Delete(0, true);
    // The body is built again from the shortened list. Ping web moves up from r[3] to r[2], behind
    // the header and 'second master'.
    r = Parse("tests", TestListBody(tests));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].at("master"), "''");
}
