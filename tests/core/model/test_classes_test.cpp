// The 38 test classes: factory, method texts, size texts, copying and cloning, master lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/model/test_classes.h"
#include "core/model/test_settings.h"

using namespace nv;

namespace {

// Checks the monitoring test classes through their public interface, with GoogleTest cases that
// each build their own objects. A method id is the thread through the first cases: it indexes the
// method table, selects the class that the factory creates, and picks the row of expected texts.
// Later cases follow one object's data as it is cloned, assigned to another class or linked to
// masters. The model settings are global state that the short texts depend on, so a case that
// changes them has to put them back before other checks run.
static_assert(std::is_base_of_v<TCustomSQLServerTest, TOracleTest>);
static_assert(std::is_base_of_v<TCustomSQLServerTest, TSybaseTest>);
static_assert(!std::is_base_of_v<TCustomSQLServerTest, TPingTest>);
static_assert(!std::is_same_v<TOracleTest, TMsSQLTest>);
// Two distinct classes share one record type here, so equal record types do not mean equal
// classes. The assignment case below relies on this pair.
static_assert(std::is_same_v<TOracleTest::RecordType, TMsSQLTest::RecordType>);

struct SettingsScope {
    // The default initializer runs before the constructor body, so the old settings are captured
    // before the new ones replace them. The destructor then restores them on every way out of the
    // scope, including an early return from a fatal assertion.
    TTestModelSettings saved = TestModelSettings();
    explicit SettingsScope(const TTestModelSettings& s) { SetTestModelSettings(s); }
    ~SettingsScope() { SetTestModelSettings(saved); }
};

using Value = std::variant<int64_t, std::string>;

// Sets record fields by their names, as the import and the editors do.
void SetFields(TCustomTest& t, const std::map<std::string, Value>& fields) {
    // Goes through the record's descriptor, not the concrete class, so one helper serves all
    // methods. The map is sorted, so fields are written in name order and not in the order a row
    // lists them. Flags such as ExternalFile also go in as integers.
    TRecordView v = t.Params();
    for (const auto& [name, value] : fields) {
        const int i = v.Desc().IndexOf(name);
        // A misspelt field name stops here, before a negative index reaches the setters. The fatal
        // assertion leaves only this helper; the calling test continues.
        ASSERT_GE(i, 0) << name;
        if (std::holds_alternative<int64_t>(value)) v.SetInt(i, std::get<int64_t>(value));
        else v.SetText(i, std::get<std::string>(value));
    }
}

TEST(TestClasses, MethodTableNamesEveryClass) {
    // The position in this array is the method id, so the order matters: TPingTest is 0 and
    // TTextLogTest is 37. If the count grew without a new name here, the extra slots would be null
    // and the name comparison would fail.
    const char* names[kTestMethodsCount] = {
        "TPingTest", "TTCPTest", "TURLTest", "TDiskSpaceTest", "TFolderSizeTest", "TFileExistsTest",
        "TExternalProgTest", "TDLLTest", "TFileCRCTest", "TOracleTest", "TUNCTest", "TIBSQLTest",
        "TMsSQLTest", "TMySQLTest", "TPgSQLTest", "TSybaseTest", "TProcessTest", "TServiceTest",
        "TSNMPTest", "TNTLogTest", "TCPUTest", "TFileCompareTest", "TODBCTest", "TSMTPTest",
        "TPopTest", "TIMapTest", "TDnsTest", "TLDapTest", "TTraceTest", "TCountFilesTest",
        "TRasTest", "TPerfTest", "TScriptTest", "TUDPTest", "TNTPTest", "TRadiusTest",
        "THTTPTest", "TTextLogTest"};
    for (int m = 0; m < kTestMethodsCount; ++m) {
        const TTestMethodInfo& info = MethodInfo(m);
        EXPECT_EQ(info.Id, m);
        EXPECT_STREQ(info.ClassName, names[m]);
        auto t = CreateTestByMethod(m);
        EXPECT_EQ(t->GetMethodId(), m);
        // Compares addresses, not contents: the table entry and the object created for that id
        // must refer to the same descriptor object.
        EXPECT_EQ(&t->Params().Desc(), info.Record);
        // Of all the methods, only 18 (SNMP) and 31 (performance counter) may be marked as giving
        // fractional replies.
        EXPECT_EQ(info.FloatReplies, m == 18 || m == 31) << m;
    }
    EXPECT_STREQ(MethodInfo(7).Keyword, "Plugin-DLL");
    EXPECT_STREQ(MethodInfo(14).Keyword, "Postgre");
    EXPECT_EQ(MethodInfo(11).Record, &TSQLServerRec::Desc());
}

TEST(TestClasses, UnknownMethodIsRefused) {
    // Tries both edges of the valid range 0 to 37, where 38 is the first id past the end, and one
    // value far outside it.
    for (int id : {-1, 38, 1000}) {
        try {
            CreateTestByMethod(id);
            // Reached only when no exception was thrown. The failure is not fatal, so the
            // remaining ids are still tried.
            ADD_FAILURE() << id;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Unknown test method");
        }
    }
}

TEST(TestClasses, MethodTexts) {
    struct Row {
        int method;
        std::map<std::string, Value> fields;
        const char* shortText;
        const char* longText;
    };
    // Sizes take different routes to text. Drive space 2048 gives "2 Mb" by exact division, while
    // the folder limit is in bytes: 3000 * 1024 + 5 drops to 3000 Kb. The UNC value 9217 becomes
    // "9 Mb" by the truncating 64-bit formatter. Other rows cover trimming of the computer name,
    // file names cut at either kind of slash, the last segment of a counter path, and a host taken
    // out of a URL with user and port.
    const std::vector<Row> rows = {
        {0, {{"Timeout", int64_t{1000}}, {"Retries", int64_t{3}}}, "ping (timeout - 1000 ms)", "test by ping (timeout - 1000 ms, retries - 3 times)"},
        {1, {{"Port", int64_t{8080}}}, "TCP (port - 8080)", "test by TCP connect (port - 8080)"},
        {2, {}, "URL request", "test by URL request"},
        {3, {{"Drive", std::string("C:")}, {"MinFreeSpace", int64_t{2048}}}, "Drive space", "Drive free space (C: - 2 Mb)"},
        {4, {{"File", std::string("/var/log")}, {"MaxSize", int64_t{3000 * 1024 + 5}}}, "Folder size", "Folder size (/var/log - 3000 Kb)"},
        {5, {{"File", std::string("/x")}}, "File not exists", "File not exists (/x)"},
        {6, {{"CommandLine", std::string("check.sh -a")}}, "External prog", "by External program (check.sh -a)"},
        {7, {{"DLLFile", std::string("/opt/p/plug.so")}}, "plug-in (DLL - plug.so)", "test by plug-in (DLL - /opt/p/plug.so)"},
        {8, {{"File", std::string("/f")}}, "check file CRC", "check file CRC (/f)"},
        {9, {{"Server", std::string("ora1")}}, "check Oracle server", "check Oracle server (ora1)"},
        {10, {{"UNC", std::string("\\\\srv\\share")}, {"TestMode", int64_t{1}}, {"MinFreeSpace", int64_t{9217}}}, "check UNC (9 Mb)", "check UNC (\\\\srv\\share)"},
        {11, {{"Server", std::string("ib")}}, "check Interbase server", "check Interbase server (ib)"},
        {12, {{"Server", std::string("ms")}}, "check MS SQL server", "check MS SQL server (ms)"},
        {13, {{"Server", std::string("my")}}, "check MySQL server", "check MySQL server (my)"},
        {14, {{"Server", std::string("pg")}}, "check PostgreSQL server", "check PostgreSQL server (pg)"},
        {15, {{"Server", std::string("sy")}}, "check SybaseSQL server", "check SybaseSQL server (sy)"},
        {16, {{"Process", std::string("sshd")}}, "check process", "check process (sshd)"},
        {17, {{"Service", std::string("cron")}}, "check service", "check service (cron)"},
        {18, {{"OID", std::string("1.3.6.1")}}, "SNMP test", "SNMP test (1.3.6.1)"},
        {19, {{"Computer", std::string("pc")}, {"Source", std::string("kernel")}}, "check NT Event Log", "check NT Event Log (pc : kernel)"},
        {20, {{"Computer", std::string("  host1 ")}}, "CPU Usage", "CPU Usage on host1"},
        {21, {{"File1", std::string("/a/one.txt")}, {"File2", std::string("c:\\b\\two.txt")}}, "file compare", "file compare (one.txt & two.txt)"},
        {22, {{"Datasource", std::string("dsn")}}, "ODBC test (dsn)", "ODBC test (dsn)"},
        {23, {{"Server", std::string("mx")}}, "SMTP test (mx)", "SMTP test (mx)"},
        {24, {{"Server", std::string("pop")}}, "POP3 test (pop)", "POP3 test (pop)"},
        {25, {{"Server", std::string("imap")}}, "IMAP test (imap)", "IMAP test (imap)"},
        {26, {{"Server", std::string("ns")}}, "DNS test (ns)", "DNS test (ns)"},
        {27, {{"Server", std::string("ldap")}}, "LDAP test (ldap)", "LDAP test (ldap)"},
        {28, {{"Host", std::string("h")}}, "Trace test (h)", "Trace test (h)"},
        {29, {{"Folder", std::string("/tmp")}}, "Count Files", "Count Files test (/tmp)"},
        {30, {{"Connection", std::string("isp")}}, "RAS test (isp)", "RAS test (isp)"},
        {31, {{"PerfCounter", std::string("\\Processor(_Total)\\% Processor Time")}}, "Perf Counter test (% Processor Time)",
         "Perf Counter test (\\Processor(_Total)\\% Processor Time)"},
        {32, {{"Language", std::string("JScript")}, {"ScriptFile", std::string("/s/check.js")}, {"ExternalFile", int64_t{1}}}, "JScript", "JScriptcheck.js"},
        {33, {{"Server", std::string("u")}}, "UDP test (u)", "UDP test (u)"},
        {34, {{"Server", std::string("time")}}, "NTP test (time)", "NTP test (time)"},
        {35, {{"Server", std::string("rad")}}, "Radius test (rad)", "Radius test (rad)"},
        {36, {{"URL", std::string("https://user@web.example:8443/a")}}, "HTTP test (web.example)", "HTTP test (web.example)"},
        {37, {{"LookFor", std::string("ERROR")}}, "Text Log test", "Text Log test (ERROR)"},
    };
    // Stops the case if a method has no row, since the loop would otherwise skip it silently.
    ASSERT_EQ(rows.size(), 38u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        // A new object per row keeps fields of one row from reaching the next; whatever a row
        // omits stays at its default.
        auto t = CreateTestByMethod(r.method);
        SetFields(*t, r.fields);
        EXPECT_EQ(t->GetShortMethodText(), r.shortText);
        EXPECT_EQ(t->GetMethodText(), r.longText);
    }
}

TEST(TestClasses, MethodTextVariants) {
    TTestModelSettings s;
    // Mode 0 drops the details from the short text: with the same timeout, "ping (timeout - 1000
    // ms)" in the table above becomes plain "ping". That table therefore needs a different mode to
    // be in force.
    s.TestHintMode = 0;
    {
        SettingsScope scope(s);
        TPingTest ping;
        ping.Rec.Timeout = 1000;
        EXPECT_EQ(ping.GetShortMethodText(), "ping");
        TTCPTest tcp;
        EXPECT_EQ(tcp.GetShortMethodText(), "TCP");
    }
    TUNCTest unc;
    unc.Rec.MinFreeSpace = 15;
    EXPECT_EQ(unc.GetShortMethodText(), "check UNC");  // availability only
    // The size appears once the mode goes beyond the availability check; InPercent then makes the
    // same 15 read as a percentage instead of kilobytes.
    unc.Rec.TestMode = 2;
    unc.Rec.InPercent = true;
    EXPECT_EQ(unc.GetShortMethodText(), "check UNC (15%)");
    TFileExistsTest fe;
    fe.Rec.OkIfExists = true;
    EXPECT_EQ(fe.GetShortMethodText(), "File exists");
    // ExternalFile stays unset, so the script file name is left out although it is filled in. The
    // table row for method 32 sets the flag and gets the name appended.
    TScriptTest sc;
    sc.Rec.Language = "JScript";
    sc.Rec.ScriptFile = "/s/x.js";
    EXPECT_EQ(sc.GetMethodText(), "JScript");  // inline script
}

TEST(TestClasses, FormatKbSize) {
    // This formatter moves to a larger unit only when the division is exact. 3000 is no multiple
    // of 1024 and stays in Kb, 1048576 + 1024 is 1025 whole Mb, and 0 divides by everything, so it
    // ends up as "0 Gb".
    const std::pair<int32_t, const char*> rows[] = {
        {0, "0 Gb"}, {5, "5 Kb"}, {1024, "1 Mb"}, {2048, "2 Mb"}, {3000, "3000 Kb"},
        {1048576, "1 Gb"}, {1048576 + 1024, "1025 Mb"}, {-2048, "-2 Mb"}};
    for (const auto& [n, text] : rows) EXPECT_EQ(FormatKbSize(n), text) << n;
    // The 64-bit variant goes by magnitude and truncates: a value must exceed 9 of the larger unit
    // to move up. 9216 is exactly 9 Mb and stays in Kb, while 9217 becomes "9 Mb"; the step to Gb
    // behaves the same way around 9437184.
    const std::pair<int64_t, const char*> rows64[] = {
        {9216, "9216 Kb"}, {9217, "9 Mb"}, {9437185, "9 Gb"}, {9437184, "9216 Mb"}, {-5, "-5 Kb"},
        {int64_t{5} << 40, "5242880 Gb"}};
    for (const auto& [n, text] : rows64) EXPECT_EQ(FormatKbSize64(n), text) << n;
}

void FillCommon(TCustomTest& t) {
    t.Title = "web";
    t.Comment = "line1\r\nline2";
    t.TestId = 17;
    t.FolderId = 3;
    t.Interval = 0.01;
    t.AgentId = -1;
    t.DpExpression = "%a% and %b%";
    // Non-zero on purpose, so that the clone case can tell a copied reserved byte from a default
    // one.
    t.Reserved[0] = 0xAB;
}

TEST(TestClasses, CloneIsIndependentWithoutStateOrHandler) {
    TPingTest src;
    FillCommon(src);
    src.Rec.Host = "alpha";
    src.Rec.Reserved2.Bytes[3] = 9;
    // Gives the source a run count, a reply and a history entry for the clone to leave behind. It
    // comes before the handler is attached, so the event counter starts from zero afterwards.
    src.SetStatus(1, "12 ms", 0);
    int events = 0;
    src.OnChange = [&](TCustomTest&) { ++events; };

    auto clone = src.Clone(true);
    auto& c = dynamic_cast<TPingTest&>(*clone);
    EXPECT_EQ(c.Title, "web");
    EXPECT_EQ(c.TestId, 17);
    EXPECT_EQ(c.DpExpression, "%a% and %b%");
    EXPECT_EQ(c.Rec, src.Rec);
    EXPECT_EQ(c.Reserved[0], 0) << "the reserved bytes of the common record are not copied";
    EXPECT_EQ(c.Status, 0);
    EXPECT_EQ(c.TestsCount, 0);
    EXPECT_EQ(c.HistoryCount, 0);
    EXPECT_FALSE(c.OnChange);

    c.Rec.Host = "beta";
    c.Title = "other";
    // Gives the clone a status and history entry of its own, which lets the checks after
    // AssignStateTo tell kept values from copied ones.
    c.SetStatus(2, "", 0);
    EXPECT_EQ(src.Rec.Host, "alpha");
    EXPECT_EQ(src.Title, "web");
    EXPECT_EQ(events, 0);

    src.AssignStateTo(c);
    EXPECT_EQ(c.TestsCount, 1);
    EXPECT_EQ(c.Reply, "12 ms");
    EXPECT_EQ(c.MinReply, 12);
    EXPECT_EQ(c.Status, 2) << "AssignStateTo leaves Status";
    EXPECT_EQ(c.HistoryCount, 1) << "AssignStateTo leaves the history (the clone's own entry stays)";
    EXPECT_EQ(c.History[0].Status, 2);

    // With false the result has the same class but default contents, with neither the common
    // properties nor the record taken over.
    auto empty = src.Clone(false);
    EXPECT_EQ(empty->GetMethodId(), 0);
    EXPECT_EQ(empty->Title, "");
    EXPECT_EQ(empty->TestId, 0);
    EXPECT_EQ(dynamic_cast<TPingTest&>(*empty).Rec, TPingRec{});
}

TEST(TestClasses, AssignToAnotherClassCopiesOnlyCommonProperties) {
    TPingTest ping;
    FillCommon(ping);
    ping.Rec.Host = "alpha";
    ping.Disabled = true;
    ping.Status = 9;
    TTCPTest tcp;
    tcp.Rec.Host = "beta";
    tcp.Rec.Port = 25;
    int events = 0;
    // The handler sits on the target, and the whole assignment must raise exactly one event there,
    // however many properties it writes.
    tcp.OnChange = [&](TCustomTest&) { ++events; };
    ping.AssignTo(tcp);
    EXPECT_EQ(tcp.Rec.Host, "beta");
    EXPECT_EQ(tcp.Rec.Port, 25);
    EXPECT_EQ(tcp.Title, "web");
    EXPECT_EQ(tcp.Comment, "line1\r\nline2");
    EXPECT_TRUE(tcp.Disabled);
    EXPECT_EQ(tcp.GetStatus(), 9);
    EXPECT_EQ(tcp.Status, 9) << "disabled through SetDisabled";
    EXPECT_EQ(events, 1);

    TOracleTest ora;
    ora.Rec.Server = "ora";
    ora.Rec.User = "scott";
    ora.Rec.Password = "tiger";
    ora.Title = "db";
    // Both classes use TSQLServerRec, yet the record must stay at its defaults: the class decides
    // whether it is copied, not the record type. Assigning to a second TOracleTest below does
    // carry the password over.
    TMsSQLTest ms;
    ora.AssignTo(ms);
    EXPECT_EQ(ms.Title, "db");
    EXPECT_EQ(ms.Rec, TSQLServerRec{});
    TOracleTest ora2;
    ora.AssignTo(ora2);
    EXPECT_EQ(ora2.Rec.Password, "tiger");
}

// A stand-in for the test list: finds tests by id.
class FakeOwner : public TTestOwner {
public:
    // Holds plain pointers without owning them; the vector in the test case keeps the objects
    // alive.
    std::map<int32_t, TCustomTest*> tests;
    TCustomTest* FindById(int32_t id) const override {
        auto it = tests.find(id);
        return it == tests.end() ? nullptr : it->second;
    }
};

TEST(TestClasses, Masters) {
    // Declared before the tests, so it is destroyed after them and their Owner pointers stay valid
    // throughout.
    FakeOwner owner;
    std::vector<std::unique_ptr<TCustomTest>> tests;
    // Ids start at 1 while the vector starts at 0, so tests[k] has id k + 1 and title "t" followed
    // by that number.
    for (int i = 1; i <= 25; ++i) {
        auto t = CreateTestByMethod(0);
        t->TestId = i;
        t->Title = "t" + std::to_string(i);
        t->Owner = &owner;
        // Taken before the move below; moving the unique_ptr does not move the object, so the
        // pointer remains good.
        owner.tests[i] = t.get();
        tests.push_back(std::move(t));
    }
    TCustomTest& a = *tests[0];
    a.AddMasterTest(*tests[1], mcAlive);
    // Positions of masters count from 1, and -1 means not found.
    EXPECT_EQ(a.IndexOfMaster(*tests[1]), 1);
    EXPECT_EQ(a.IndexOfMaster(*tests[2]), -1);
    try {
        a.AddMasterTest(*tests[1], mcDead);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Test t2 already set as a Masters test");
    }
    EXPECT_THROW(a.AddMasterTest(a, mcAlive), Exception);
    // The refused duplicate and the refused self-reference must leave the list as it was.
    EXPECT_EQ(a.MasterCount, 1);

    // t2 -> t3 -> t1 would close a loop through t1 -> t2.
    tests[2]->AddMasterTest(a, mcAlive);
    EXPECT_THROW(tests[1]->AddMasterTest(*tests[2], mcAlive), Exception);
    EXPECT_EQ(tests[1]->MasterCount, 0);
    tests[1]->AddMasterTest(*tests[3], mcAliveOrUnknown);  // no loop

    TCustomTest& b = *tests[4];
    // Adds ids 6 to 25, which fills the list to its limit of 20, and cycles the condition through
    // the values 0 to 3.
    for (int i = 5; i < 25; ++i) b.AddMasterTest(*tests[i], static_cast<uint8_t>(i % 4));
    EXPECT_EQ(b.MasterCount, 20);
    try {
        // Test t4 is neither in this list nor dependent on b, so the full list is the only reason
        // left to refuse it.
        b.AddMasterTest(*tests[3], mcAlive);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Too many master tests");
    }
    // Position 1 is id 6. The rest move down one place, so id 7 becomes Masters[0] and id 25
    // Masters[18], and the vacated last slot is reset to a default record.
    b.DeleteMaster(1);
    EXPECT_EQ(b.MasterCount, 19);
    EXPECT_EQ(b.Masters[0].MasterId, 7);
    EXPECT_EQ(b.Masters[18].MasterId, 25);
    EXPECT_EQ(b.Masters[19], TMasterRec{});
    try {
        // Only 19 masters remain, so 20 is just past the end, although the array still has a slot
        // there. Position 0 is refused below because counting starts at 1.
        b.DeleteMaster(20);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Index out of range");
    }
    EXPECT_THROW(b.DeleteMaster(0), Exception);
}

}  // namespace
