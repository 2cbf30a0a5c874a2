// The common part of a test's record in the test-list file, and the rules applied when it is read
// (statistics kept or reset, a test saved while checking, the older layouts).
#include <algorithm>
#include <cmath>

#include "core/model/custom_test.h"
#include "core/base/product_basics.h"
#include "core/model/test_settings.h"

namespace nv {

namespace {

// The file keeps the agent id plus one (0 = no agent). A negative stored value is damage: the test
// then runs without an agent rather than with an id computed from it.
int32_t StoredAgentId(int32_t stored) { return stored <= 0 ? -1 : stored - 1; }

}  // namespace

void TCustomTest::LoadCommonRecord(TFileStreamEx& s, int version) {
    Title = s.ReadString();
    Comment = s.ReadString();
    s.ReadString();  // schedule name, informational
    s.ReadString();  // alert profile name, informational
    RelatedURL = s.ReadString();
    PrivateLog = s.ReadString();
    PrivLogMode = s.ReadByte();
    Interval = s.ReadDouble();
    SavedInterval = s.ReadDouble();
    ScheduleId = s.ReadInt32();
    AlertProfileId = s.ReadInt32();
    Disabled = s.ReadBool();
    ReportExclusion = s.ReadWord();
    TestId = s.ReadInt32();
    FolderId = s.ReadInt32();
    CreatedTime = CheckedDateTime(s.ReadDouble());
    ModifiedTime = CheckedDateTime(s.ReadDouble());
    UnknownIsBad = s.ReadBool();
    ReverseAlert = s.ReadBool();
    // A count outside 0..20 would index past the master table.
    MasterCount = std::clamp(s.ReadInt32(), 0, kMaxMasters);
    for (TMasterRec& m : Masters) {
        m.MasterId = s.ReadInt32();
        m.Condition = s.ReadByte();
        s.ReadBytes(3);
    }
    SyncCounters = s.ReadBool();
    SyncAlerts = s.ReadBool();
    UseCommonLog = s.ReadBool();
    UsePrivateLog = s.ReadBool();
    ScheduleMode = s.ReadByte();
    WeeklyMode = s.ReadBool();
    MonthlyMode = s.ReadBool();
    ScheduleDayWeek = s.ReadInt32();
    ScheduleDayMonth = s.ReadInt32();
    ScheduleTimeWeek = CheckedDateTime(s.ReadDouble());
    ScheduleTimeMonth = CheckedDateTime(s.ReadDouble());
    s.ReadBuffer(Reserved.data(), Reserved.size());
    if (version >= 7) {
        CommLogMode = s.ReadByte();
        PrevStatusChangedTime = s.ReadDouble();
        AgentId = StoredAgentId(s.ReadInt32());
        // Older writers left garbage here: a time before 1899 or in the future (more than a day
        // after this load, which allows for clocks and time zones) cannot be a past status change.
        if (!std::isfinite(PrevStatusChangedTime) || PrevStatusChangedTime < 0.0 ||
            PrevStatusChangedTime > Now() + 1.0)
            PrevStatusChangedTime = 0.0;
    } else {
        AgentId = StoredAgentId(s.ReadInt32());
        CommLogMode = s.ReadByte();
        PrevStatusChangedTime = CheckedDateTime(s.ReadDouble());
    }
    Status = s.ReadByte();
    Reply = s.ReadString();
    LastReply = s.ReadString();
    Recurrences = s.ReadInt32();
    LastStatus = s.ReadByte();
    StatusBefore = LastStatus;
    LastTestTime = CheckedDateTime(s.ReadDouble());
    LastRunTime = LastTestTime;
    RunLead = 0.0;
    FirstTestTime = CheckedDateTime(s.ReadDouble());
    TestsCount = s.ReadInt32();
    TotalTime = s.ReadDouble();
    FailedCount = s.ReadInt32();
    PassedCount = s.ReadInt32();
    UnknownCount = s.ReadInt32();
    AliveTime = s.ReadDouble();
    DeadTime = s.ReadDouble();
    UnknownTime = s.ReadDouble();
    StatusChangedTime = CheckedDateTime(s.ReadDouble());
    StatusChanges = s.ReadInt32();
    RepliesCount = s.ReadInt32();
    AverageReply = s.ReadDouble();
    if (version <= 5) {
        MinReply = s.ReadInt32();
        MaxReply = s.ReadInt32();
    } else {
        MinReply = s.ReadInt64();
        MaxReply = s.ReadInt64();
    }

    const TTestModelSettings st = TestModelSettings();
    if (st.StoreStatistics) {
        if (IsStatusChecking(GetStatus())) {
            Status = LastStatus;
            Reply = LastReply;
        }
        if (!st.StoreIterations) {
            Recurrences = 0;
            RefreshNow = true;
        }
    } else {
        ResetStatistics(true);
    }
    if ((!st.StoreStatistics || !st.StoreIterations) && SavedInterval != 0.0) {
        Interval = SavedInterval;
        SavedInterval = 0.0;
    }

    if (version >= 7) {
        DependsOn = s.ReadByte();
        DpExpression = s.ReadString();
        DpOStatus = s.ReadString();
        Reserved2 = s.ReadDouble();
        Reserved3 = s.ReadDouble();
        const int count = s.ReadByte();
        // Every stored entry is read so the records after it stay in step; the ten newest are kept.
        for (int i = 0; i < count; ++i) {
            THistoryRec h;
            h.Time = CheckedDateTime(s.ReadDouble());
            h.Status = s.ReadByte();
            h.Reply = s.ReadString();
            if (i < kMaxHistory) History[i] = std::move(h);
        }
        HistoryCount = static_cast<uint8_t>(std::min(count, kMaxHistory));
        if (!st.StoreStatistics) HistoryCount = 0;
    } else {
        DependsOn = 0;
        DpExpression.clear();
        DpOStatus.clear();
        HistoryCount = 0;
    }
}

template <class Out>
void TCustomTest::PutCommonRecord(Out& out, const std::string& scheduleName, const std::string& alertProfileName) const {
    // Written through a local copy of the cursor: the compiler keeps it in a register, where a
    // cursor behind a reference would be stored and loaded again around every byte written.
    Out s = out;
    s.String(Title);
    s.String(Comment);
    s.String(scheduleName);
    s.String(alertProfileName);
    s.String(RelatedURL);
    s.String(PrivateLog);
    s.Byte(PrivLogMode);
    s.Double(Interval);
    s.Double(SavedInterval);
    s.Int32(ScheduleId);
    s.Int32(AlertProfileId);
    s.Bool(Disabled);
    s.Word(ReportExclusion);
    s.Int32(TestId);
    s.Int32(FolderId);
    s.Double(CreatedTime);
    s.Double(ModifiedTime);
    s.Bool(UnknownIsBad);
    s.Bool(ReverseAlert);
    s.Int32(MasterCount);
    // Each master: its id, its condition and three zero bytes, as one little-endian number.
    for (const TMasterRec& m : Masters)
        s.Int64(static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(m.MasterId)) |
                                     static_cast<uint64_t>(m.Condition) << 32));
    s.Bool(SyncCounters);
    s.Bool(SyncAlerts);
    s.Bool(UseCommonLog);
    s.Bool(UsePrivateLog);
    s.Byte(ScheduleMode);
    s.Bool(WeeklyMode);
    s.Bool(MonthlyMode);
    s.Int32(ScheduleDayWeek);
    s.Int32(ScheduleDayMonth);
    s.Double(ScheduleTimeWeek);
    s.Double(ScheduleTimeMonth);
    s.Buffer(Reserved.data(), Reserved.size());
    s.Byte(CommLogMode);
    s.Double(PrevStatusChangedTime);
    // Ids outside 0..INT32_MAX - 1 have no stored form: they are written as "no agent".
    s.Int32(AgentId >= 0 && AgentId < INT32_MAX ? AgentId + 1 : 0);
    s.Byte(Status);
    s.String(Reply);
    s.String(LastReply);
    s.Int32(Recurrences);
    s.Byte(LastStatus);
    s.Double(LastTestTime);
    s.Double(FirstTestTime);
    s.Int32(TestsCount);
    s.Double(TotalTime);
    s.Int32(FailedCount);
    s.Int32(PassedCount);
    s.Int32(UnknownCount);
    s.Double(AliveTime);
    s.Double(DeadTime);
    s.Double(UnknownTime);
    s.Double(StatusChangedTime);
    s.Int32(StatusChanges);
    s.Int32(RepliesCount);
    s.Double(AverageReply);
    s.Int64(MinReply);
    s.Int64(MaxReply);
    s.Byte(DependsOn);
    s.String(DpExpression);
    s.String(DpOStatus);
    s.Double(Reserved2);
    s.Double(Reserved3);
    s.Byte(HistoryCount);
    for (int i = 0; i < HistoryCount && i < kMaxHistory; ++i) {
        s.Double(History[i].Time);
        s.Byte(History[i].Status);
        s.String(History[i].Reply);
    }
    out = s;
}

void TCustomTest::SaveCommonRecord(TFileStreamEx& s) const {
    // The names are looked up once: the sizing pass and the writing pass see the same texts.
    const std::string scheduleName = GetScheduleName();
    const std::string alertProfileName = GetAlertProfileName();
    WriteBlock(s, [&](auto& out) { PutCommonRecord(out, scheduleName, alertProfileName); });
}

void TCustomTest::LoadFromStream(TFileStreamEx& stream, int version) { LoadCommonRecord(stream, version); }

void TCustomTest::SaveToStream(TFileStreamEx& stream) const { SaveCommonRecord(stream); }

}  // namespace nv
