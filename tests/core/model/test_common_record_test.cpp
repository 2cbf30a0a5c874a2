// The common part of a test's record against records built by a Python struct script: field order
// of the current and older list versions, the statistics settings applied on load, and a byte-for-
// byte write-back of the current version with reserved bytes and informational names.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <utility>

#include "core/model/test_classes.h"
#include "core/model/test_settings.h"
#include "tests/support/run_tool.h"

using namespace nv;

namespace {

const char kKey[] = "common-key-42";

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Fixture(int version, const std::string& variant = "") {
    static std::map<std::pair<int, std::string>, std::string> cache;
    auto it = cache.find({version, variant});
    if (it != cache.end()) return it->second;
    const std::string hex = nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                            "/tests/support/test_common_record_fixture.py '" + kKey + "' " +
                                            std::to_string(version) + " " + variant);
    return cache[{version, variant}] = FromHex(hex);
}

struct Scope {
    TTestModelSettings saved = TestModelSettings();
    explicit Scope(const TTestModelSettings& s) {
        SetTestModelSettings(s);
        SetTestNameLookups({[](int32_t id) { return id == 4 ? std::string("Workdays") : std::string(); },
                            [](int32_t id) { return id == 6 ? std::string("Mail admin") : std::string(); }});
    }
    ~Scope() {
        SetTestModelSettings(saved);
        SetTestNameLookups({});
    }
};

std::unique_ptr<TCustomTest> Load(const std::string& bytes, int version) {
    auto t = CreateTestByMethod(0);
    auto in = TFileStreamEx::FromBytes(bytes);
    in.key = kKey;
    t->LoadFromStream(in, version);
    EXPECT_EQ(in.ReadInt32(), 0x5EA7) << "reader out of step";
    return t;
}

TEST(TestCommonRecord, CurrentVersionReadsEveryFieldAndWritesTheSameBytes) {
    Scope scope(TTestModelSettings{});
    const std::string bytes = Fixture(8);
    auto t = Load(bytes, 8);
    EXPECT_EQ(t->Title, "Web server");
    EXPECT_EQ(t->Comment, "first\r\nsecond");
    EXPECT_EQ(t->RelatedURL, "http://intra/wiki");
    EXPECT_EQ(t->PrivLogMode, 2);
    EXPECT_EQ(t->Interval, 0.0125);
    EXPECT_EQ(t->SavedInterval, 0.5);
    EXPECT_EQ(t->ScheduleId, 4);
    EXPECT_EQ(t->AlertProfileId, 6);
    EXPECT_EQ(t->ReportExclusion, 5);
    EXPECT_EQ(t->TestId, 42);
    EXPECT_EQ(t->FolderId, 7);
    EXPECT_TRUE(t->UnknownIsBad);
    EXPECT_EQ(t->MasterCount, 2);
    EXPECT_EQ(t->Masters[1], (TMasterRec{12, 3}));
    EXPECT_TRUE(t->SyncCounters);
    EXPECT_TRUE(t->UsePrivateLog);
    EXPECT_EQ(t->ScheduleDayMonth, 14);
    EXPECT_EQ(t->Reserved[51], (51 * 5 + 3) % 256);
    EXPECT_EQ(t->CommLogMode, 3);
    EXPECT_EQ(t->PrevStatusChangedTime, 40100.5);
    EXPECT_EQ(t->AgentId, 8);
    EXPECT_EQ(t->Status, 8);
    EXPECT_EQ(t->Reply, "No route");
    EXPECT_EQ(t->LastReply, "15 ms");
    EXPECT_EQ(t->Recurrences, 4);
    EXPECT_EQ(t->LastStatus, 1);
    EXPECT_EQ(t->StatusBefore, 1);
    EXPECT_EQ(t->LastRunTime, t->LastTestTime);
    EXPECT_EQ(t->TestsCount, 100);
    EXPECT_EQ(t->PassedCount, 85);
    EXPECT_EQ(t->StatusChangedTime, 45002.25);
    EXPECT_EQ(t->AverageReply, 17.5);
    EXPECT_EQ(t->MinReply, -3);
    EXPECT_EQ(t->MaxReply, 5000000000);
    EXPECT_EQ(t->DependsOn, 1);
    EXPECT_EQ(t->DpExpression, "%t1% and %t2%");
    EXPECT_EQ(t->DpOStatus, "Bad");
    EXPECT_EQ(t->Reserved3, -2.5);
    EXPECT_EQ(t->HistoryCount, 2);
    EXPECT_EQ(t->History[1].Reply, "15 ms");
    EXPECT_EQ(dynamic_cast<TPingTest&>(*t).Rec.Host, "gate");
    EXPECT_EQ(dynamic_cast<TPingTest&>(*t).Rec.Reserved2.Bytes[14], 15);

    auto out = TFileStreamEx::InMemory();
    out.key = kKey;
    t->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), bytes.substr(0, bytes.size() - 4));
}

TEST(TestCommonRecord, OlderVersions) {
    Scope scope(TTestModelSettings{});
    auto v7 = Load(Fixture(7), 7);
    EXPECT_EQ(v7->HistoryCount, 2);
    auto v6 = Load(Fixture(6), 6);
    EXPECT_EQ(v6->AgentId, 8);
    EXPECT_EQ(v6->CommLogMode, 3);
    EXPECT_EQ(v6->PrevStatusChangedTime, 40100.5);
    EXPECT_EQ(v6->DependsOn, 0);
    EXPECT_EQ(v6->HistoryCount, 0);
    EXPECT_EQ(v6->MaxReply, 5000000000);
    auto v5 = Load(Fixture(5), 5);
    EXPECT_EQ(v5->MinReply, -3);
    EXPECT_EQ(v5->MaxReply, 300000);
}

TEST(TestCommonRecord, StatisticsSettingsOnLoad) {
    {
        TTestModelSettings s;
        s.StoreStatistics = false;
        Scope scope(s);
        auto t = Load(Fixture(8), 8);
        EXPECT_EQ(t->Status, 0);
        EXPECT_EQ(t->TestsCount, 0);
        EXPECT_EQ(t->Reply, "");
        EXPECT_EQ(t->LastTestTime, 0.0);
        EXPECT_EQ(t->HistoryCount, 0);
        EXPECT_EQ(t->Interval, 0.5);
        EXPECT_EQ(t->SavedInterval, 0.0);
    }
    {
        TTestModelSettings s;
        s.StoreIterations = false;
        Scope scope(s);
        auto t = Load(Fixture(8), 8);
        EXPECT_EQ(t->Recurrences, 0);
        EXPECT_TRUE(t->RefreshNow);
        EXPECT_EQ(t->TestsCount, 100);
        EXPECT_EQ(t->Interval, 0.5);
    }
    {
        Scope scope(TTestModelSettings{});
        auto t = Load(Fixture(8, "checking"), 8);  // saved while checking
        EXPECT_EQ(t->Status, 1);
        EXPECT_EQ(t->Reply, "15 ms");
        EXPECT_EQ(t->Interval, 0.0125);
    }
}

TEST(TestCommonRecord, OverfullMastersAndHistoryStayInBounds) {
    Scope scope(TTestModelSettings{});
    auto t = Load(Fixture(8, "overfull"), 8);  // the reader stays in step with the ping record
    EXPECT_EQ(t->MasterCount, kMaxMasters);
    EXPECT_EQ(t->HistoryCount, kMaxHistory);
    EXPECT_EQ(t->History[0].Reply, "entry 0");
    EXPECT_EQ(t->History[9].Reply, "entry 9");
    EXPECT_EQ(dynamic_cast<TPingTest&>(*t).Rec.Host, "gate");
}

// The previous status-change time is kept when it lies in the past (old dates included) or up to
// a day after the moment of loading; negative, later and non-finite values become 0.
TEST(TestCommonRecord, PrevStatusChangedTimeIsCheckedAgainstTheLoadTime) {
    Scope scope(TTestModelSettings{});
    const TDateTime now = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0);
    FixedClock clock(now);
    SetClock(&clock);
    struct Case {
        double stored;
        double loaded;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {EncodeDate(2026, 1, 2), EncodeDate(2026, 1, 2)},  // recent: kept (an early-2010 cut-off would drop it)
        {40100.5, 40100.5},                                // 2009: kept
        {0.0, 0.0},
        {now, now},
        {now + 1.0, now + 1.0},      // one day ahead: still accepted
        {now + 1.001, 0.0},          // beyond: dropped
        {EncodeDate(2100, 1, 1), 0.0},
        {-0.5, 0.0},
        {nan, 0.0},
        {inf, 0.0},
    };
    for (const Case& c : cases) {
        TPingTest t;
        t.PrevStatusChangedTime = c.stored;
        auto out = TFileStreamEx::InMemory();
        t.SaveToStream(out);
        for (int version : {7, 8}) {
            TPingTest back;
            auto in = TFileStreamEx::FromBytes(out.Bytes());
            back.LoadFromStream(in, version);
            EXPECT_EQ(back.PrevStatusChangedTime, c.loaded) << c.stored << " version " << version;
            EXPECT_TRUE(in.AtEnd());
        }
    }
    SetClock(nullptr);
}

// Dates no calendar holds (1e103, NaN, infinities, past 9999) read as "no date" and show as empty
// texts; the lowest stored agent id reads as "no agent" instead of overflowing. The reader stays in
// step with the records after it.
TEST(TestCommonRecord, DamagedDatesAndAgentIdsAreRefusedOnLoad) {
    Scope scope(TTestModelSettings{});
    for (int version : {8, 7, 6}) {
        auto t = Load(Fixture(version, "damaged"), version);
        EXPECT_EQ(t->CreatedTime, 0.0) << version;
        EXPECT_EQ(t->ModifiedTime, 0.0) << version;
        EXPECT_EQ(t->LastTestTime, 0.0) << version;
        EXPECT_EQ(t->FirstTestTime, 0.0) << version;
        EXPECT_EQ(t->StatusChangedTime, 0.0) << version;
        EXPECT_EQ(t->PrevStatusChangedTime, version >= 7 ? 40100.5 : 0.0) << version;
        EXPECT_EQ(t->AgentId, -1) << version;
        for (int field : {4, 29, 31}) EXPECT_EQ(t->GetFieldText(field), "") << field;
        if (version >= 7) {
            EXPECT_EQ(t->History[0].Time, 0.0);
            EXPECT_EQ(t->History[1].Time, 45002.4);
        }
        // Written back, the agent id is the stored "no agent" again.
        auto out = TFileStreamEx::InMemory();
        out.key = kKey;
        t->SaveToStream(out);
        auto back = Load(out.Bytes() + std::string("\xA7\x5E\0\0", 4), 8);
        EXPECT_EQ(back->AgentId, -1);
    }
    // An id the stored form cannot hold is written as "no agent".
    TPingTest t;
    t.AgentId = std::numeric_limits<int32_t>::max();
    auto out = TFileStreamEx::InMemory();
    t.SaveToStream(out);
    TPingTest back;
    auto in = TFileStreamEx::FromBytes(out.Bytes());
    back.LoadFromStream(in, 8);
    EXPECT_EQ(back.AgentId, -1);
}

}  // namespace
