// Export -> import -> export gives the same file for tests of all 38 methods, each filled twice from
// its own key table (the two variants take the other branch of every conditional line), with the
// common lines varied across the tests: schedules, weekly and monthly modes, agents, action
// profiles, private logs, masters named before and after their test, expressions.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/files/test_text_export.h"
#include "core/files/test_text_import.h"
#include "core/files/test_text_keys.h"
#include "tests/core/text_io_env.h"

using namespace nv;

namespace {

// Sets a condition's field so that the condition holds.
void Satisfy(const TKeyCond& c, TRecordView& rec, std::set<std::string>& fixed) {
    if (!c.Field || fixed.count(c.Field)) return;
    const size_t f = KeyFieldIndex(rec, c.Field);
    int64_t v = c.Negate ? 1 : (c.Lo == std::numeric_limits<int64_t>::min() ? c.Hi : c.Lo);
    rec.SetInt(f, v);
    fixed.insert(c.Field);
}

// A value for every row of the method's table; variant 1 walks the rows backwards when fixing the
// fields that conditions depend on, and picks the last word instead of the second.
void FillFromKeys(TCustomTest& t, int variant, const std::string& crcFile) {
    TRecordView rec = t.Params();
    const auto keys = MethodTextKeys(t.GetMethodId()).Keys;
    std::set<std::string> fixed;
    std::vector<const TTextKey*> order;
    for (const TTextKey& k : keys) order.push_back(&k);
    if (variant == 1) std::reverse(order.begin(), order.end());
    for (const TTextKey* k : order) {
        Satisfy(k->When, rec, fixed);
        Satisfy(k->When2, rec, fixed);
    }
    for (const TTextKey& k : keys) {
        if (fixed.count(k.Field)) continue;
        const size_t f = KeyFieldIndex(rec, k.Field);
        const std::string tag = std::string(k.Key) + "-" + std::to_string(variant);
        switch (k.Format) {
            case TTextFormat::Text:
                rec.SetText(f, k.Effect == TImportEffect::FileCrc ? crcFile : "value of " + tag);
                break;
            case TTextFormat::CrText: rec.SetText(f, "first " + tag + "\r\nsecond line"); break;
            case TTextFormat::ListText: rec.SetText(f, "\r\nalpha\r\nbeta " + tag + "\r\n"); break;
            case TTextFormat::YesNo:
            case TTextFormat::YesWhen1: rec.SetInt(f, variant == 0 ? 1 : 0); break;
            case TTextFormat::Int: rec.SetInt(f, k.Range.Used ? k.Range.Lo + 1 : 77 + variant); break;
            case TTextFormat::Int16: rec.SetInt(f, k.Range.Used ? k.Range.Lo + 1 : 65000); break;
            case TTextFormat::UInt32: rec.SetInt(f, variant == 0 ? -5 : 3306); break;
            case TTextFormat::Int64: rec.SetInt(f, variant == 0 ? -9000000000LL : 123456789012LL); break;
            case TTextFormat::Float2: rec.SetFloat(f, variant == 0 ? 12.5 : -0.25); break;
            case TTextFormat::KbSize: rec.SetInt(f, variant == 0 ? 1048576 : 1500); break;
            case TTextFormat::ByteSize: rec.SetInt(f, variant == 0 ? 3LL * 1073741824 : 1000); break;
            case TTextFormat::MailSize: rec.SetInt(f, 5LL * 1048576); break;
            case TTextFormat::Words:
                rec.SetInt(f, variant == 0 ? k.Words[std::min<size_t>(1, k.Words.size() - 1)].Value
                                           : k.Words[k.Words.size() - 1].Value);
                break;
            case TTextFormat::Bits: rec.SetInt(f, variant == 0 ? 0x15 : 0x0A); break;
            case TTextFormat::KbOrPercent:
                rec.SetInt(KeyFieldIndex(rec, k.Aux), variant == 0 ? 1 : 0);
                rec.SetInt(f, variant == 0 ? 42 : 2048);
                break;
            case TTextFormat::ProxyName: rec.SetInt(f, variant == 0 ? ProxiesList->Item(0)->ID : -1); break;
        }
    }
}

void FillCommon(TCustomTest& t, int n, const nvtest::TextIoEnv& env, const TTestList& list) {
    t.Title = "Test " + std::to_string(n) + " of " + MethodInfo(t.GetMethodId()).Keyword;
    t.Comment = n % 3 == 0 ? "" : "line a\r\nline b " + std::to_string(n);
    t.RelatedURL = "http://intra/" + std::to_string(n);
    t.Interval = (60.0 * (n % 7 + 1)) / kSecsPerDay;
    t.UnknownIsBad = n % 2 == 0;
    t.UseCommonLog = n % 3 != 1;
    t.ReverseAlert = n % 5 == 0;
    t.ScheduleId = n % 4 == 0 ? env.ScheduleId : -1;
    t.AlertProfileId = n % 3 == 0 ? nvtest::TextIoEnv::kPageAdmins : (n % 3 == 1 ? nvtest::TextIoEnv::kMailOps : -1);
    t.AgentId = n % 6 == 0 ? env.AgentId : -1;
    t.PrivLogMode = static_cast<uint8_t>(n % 4);
    t.CommLogMode = static_cast<uint8_t>((n + 1) % 4);
    if (n % 5 == 1) {
        t.UsePrivateLog = true;
        t.PrivateLog = "/var/log/norvane/t" + std::to_string(n) + ".log";
    }
    if (n % 9 == 2) {
        t.ScheduleMode = 1;
        t.WeeklyMode = true;
        t.ScheduleDayWeek = n % 7;
        t.ScheduleTimeWeek = EncodeTime(6, 30, 15);
    } else if (n % 9 == 4) {
        t.ScheduleMode = 1;
        t.MonthlyMode = true;
        t.ScheduleDayMonth = 30;
        t.ScheduleTimeMonth = EncodeTime(23, 59, 59);
    }
    if (n % 7 == 3) {
        t.DependsOn = 1;
        t.SyncCounters = true;
        t.SyncAlerts = n % 2 == 0;
        t.DpExpression = "%Test1% and not %Test2%";
        t.DpOStatus = "Unknown";
    }
    if (n % 2 == 1 && t.DependsOn == 0) t.SetDisabled(true);
    (void)list;
}

}  // namespace

TEST(TextRoundTrip, AllMethodsBothVariantsComeBackLineForLine) {
    nvtest::TextIoEnv env;
    const std::string crcFile = env.Write("crc.bin", std::string(5000, 'x'));
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    TFolderRec sub;
    sub.Name = "Servers";
    sub.ParentId = 0;
    const int32_t subId = folders.GetFolder(folders.AddCopy(sub, false))->Id;

    int n = 0;
    for (int variant = 0; variant < 2; ++variant) {
        for (int m = 0; m < kTestMethodsCount; ++m) {
            auto t = CreateTestByMethod(m);
            FillFromKeys(*t, variant, crcFile);
            FillCommon(*t, ++n, env, tests);
            t->FolderId = n % 2 == 0 ? subId : 0;
            tests.AddTest(std::move(t), false);
        }
    }
    // Masters: one named before its own test, one after it (resolved at the end of the import), and
    // one test with four masters of every condition.
    TCustomTest* last = tests.GetTest(tests.Count() - 1);
    for (int c = 0; c < 4; ++c) last->AddMasterTest(*tests.GetTest(c * 2), static_cast<uint8_t>(c));
    last->SyncCounters = true;
    tests.GetTest(4)->AddMasterTest(*tests.GetTest(40), mcDeadOrUnknown);

    std::vector<const TCustomTest*> all;
    for (int i = 0; i < tests.Count(); ++i) all.push_back(tests.GetTest(i));
    const std::string first = env.Home().File("first.txt");
    ASSERT_EQ(ExportTestsToFile(first, TExportMode::SelectedTests, tests, folders, 0, all, "tests.lst"), 76);

    // The operator's way of importing into the source folders: uncommenting the folder lines.
    std::string text = nvtest::TextIoEnv::Read(first);
    for (size_t p = 0; (p = text.find("\r\n;DestFolder = ", p)) != std::string::npos;) text.erase(p + 2, 1);
    const std::string edited = env.Write("edited.txt", text);

    // The new tests get ids above the target's, as the importing command does; the target is left
    // empty so that the master named before its test has to wait for the end of the file.
    TTestList imported;
    imported.LastId = tests.LastId;
    const TTestList target;
    std::vector<std::string> messages;
    const int32_t errors = ImportTestsFromFile(
        edited, imported, target, [&](const std::string& m, bool isError) { if (isError) messages.push_back(m); },
        folders);
    EXPECT_EQ(errors, 0);
    for (const std::string& m : messages) ADD_FAILURE() << m;
    ASSERT_EQ(imported.Count(), 76);

    std::vector<const TCustomTest*> back;
    for (int i = 0; i < imported.Count(); ++i) back.push_back(imported.GetTest(i));
    const std::string second = env.Home().File("second.txt");
    ExportTestsToFile(second, TExportMode::SelectedTests, imported, folders, 0, back, "tests.lst");
    const std::string a = nvtest::TextIoEnv::Read(first);
    const std::string b = nvtest::TextIoEnv::Read(second);
    EXPECT_EQ(a, b);
    // Sanity: the file really holds the method keywords, the masters and the agent.
    EXPECT_NE(a.find("Method      = Plugin-DLL\r\n"), std::string::npos);
    EXPECT_NE(a.find("MasterTest-DeadOrUnknown  = " + tests.GetTest(6)->Title + "\r\n"), std::string::npos);
    EXPECT_NE(a.find("MasterTest-DeadOrUnknown  = " + tests.GetTest(40)->Title + "\r\n"), std::string::npos);
    EXPECT_EQ(imported.GetTest(4)->MasterCount, 1);
    EXPECT_EQ(imported.GetTest(4)->Masters[0].MasterId, imported.GetTest(40)->TestId);
    EXPECT_NE(a.find("OXAgent     = Agent One\r\n"), std::string::npos);
    EXPECT_NE(a.find(";DestFolder = Root\\Servers\\\r\n"), std::string::npos);
    // The imported checksum test computed its file's checksum on the way in.
    const auto* crc = dynamic_cast<const TFileCRCTest*>(imported.GetTest(8));
    ASSERT_NE(crc, nullptr);
    EXPECT_NE(crc->Rec.CRC, 0);
}
