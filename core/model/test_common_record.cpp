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

void TCustomTest::SaveCommonRecord(TFileStreamEx& s) const {
    s.WriteString(Title);
    s.WriteString(Comment);
    s.WriteString(GetScheduleName());
    s.WriteString(GetAlertProfileName());
    s.WriteString(RelatedURL);
    s.WriteString(PrivateLog);
    s.WriteByte(PrivLogMode);
    s.WriteDouble(Interval);
    s.WriteDouble(SavedInterval);
    s.WriteInt32(ScheduleId);
    s.WriteInt32(AlertProfileId);
    s.WriteBool(Disabled);
    s.WriteWord(ReportExclusion);
    s.WriteInt32(TestId);
    s.WriteInt32(FolderId);
    s.WriteDouble(CreatedTime);
    s.WriteDouble(ModifiedTime);
    s.WriteBool(UnknownIsBad);
    s.WriteBool(ReverseAlert);
    s.WriteInt32(MasterCount);
    static const char kPad[3] = {0, 0, 0};
    for (const TMasterRec& m : Masters) {
        s.WriteInt32(m.MasterId);
        s.WriteByte(m.Condition);
        s.WriteBuffer(kPad, 3);
    }
    s.WriteBool(SyncCounters);
    s.WriteBool(SyncAlerts);
    s.WriteBool(UseCommonLog);
    s.WriteBool(UsePrivateLog);
    s.WriteByte(ScheduleMode);
    s.WriteBool(WeeklyMode);
    s.WriteBool(MonthlyMode);
    s.WriteInt32(ScheduleDayWeek);
    s.WriteInt32(ScheduleDayMonth);
    s.WriteDouble(ScheduleTimeWeek);
    s.WriteDouble(ScheduleTimeMonth);
    s.WriteBuffer(Reserved.data(), Reserved.size());
    s.WriteByte(CommLogMode);
    s.WriteDouble(PrevStatusChangedTime);
    // Ids outside 0..INT32_MAX - 1 have no stored form: they are written as "no agent".
    s.WriteInt32(AgentId >= 0 && AgentId < INT32_MAX ? AgentId + 1 : 0);
    s.WriteByte(Status);
    s.WriteString(Reply);
    s.WriteString(LastReply);
    s.WriteInt32(Recurrences);
    s.WriteByte(LastStatus);
    s.WriteDouble(LastTestTime);
    s.WriteDouble(FirstTestTime);
    s.WriteInt32(TestsCount);
    s.WriteDouble(TotalTime);
    s.WriteInt32(FailedCount);
    s.WriteInt32(PassedCount);
    s.WriteInt32(UnknownCount);
    s.WriteDouble(AliveTime);
    s.WriteDouble(DeadTime);
    s.WriteDouble(UnknownTime);
    s.WriteDouble(StatusChangedTime);
    s.WriteInt32(StatusChanges);
    s.WriteInt32(RepliesCount);
    s.WriteDouble(AverageReply);
    s.WriteInt64(MinReply);
    s.WriteInt64(MaxReply);
    s.WriteByte(DependsOn);
    s.WriteString(DpExpression);
    s.WriteString(DpOStatus);
    s.WriteDouble(Reserved2);
    s.WriteDouble(Reserved3);
    s.WriteByte(HistoryCount);
    for (int i = 0; i < HistoryCount && i < kMaxHistory; ++i) {
        s.WriteDouble(History[i].Time);
        s.WriteByte(History[i].Status);
        s.WriteString(History[i].Reply);
    }
}

void TCustomTest::LoadFromStream(TFileStreamEx& stream, int version) { LoadCommonRecord(stream, version); }

void TCustomTest::SaveToStream(TFileStreamEx& stream) const { SaveCommonRecord(stream); }

}  // namespace nv
