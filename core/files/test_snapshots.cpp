/*
 * Builds the binary bodies of the folder and test lists in memory. A body starts with the snapshot
 * version and a record count; then each folder or test is copied into a flat record and that
 * record is appended. The copy functions turn live objects into plain values, while the write
 * methods alone fix the order of the fields. A record carries no field names and no total length,
 * so a reader must take the fields in just this order, and changing their order, type or number
 * changes the format.
 */
#include "core/files/test_snapshots.h"

namespace nv {

namespace {
// Zero bytes that close a record. Their number is part of the layout, as a reader has to step over
// them to reach the next record.
constexpr size_t kFolderReserved = 16;
constexpr size_t kTestReserved = 56;

void WriteZeros(TFileStreamEx& s, size_t count) { s.WriteRaw(std::string(count, '\0')); }
}  // namespace

void WriteStreamString(TFileStreamEx& s, const std::string& text) {
    // The count is written for an empty text too, so the field keeps its place: "abc" takes 7
    // bytes, an empty text 4.
    s.WriteInt32(static_cast<int32_t>(text.size()));
    // The stream's list-file key is not applied to these strings.
    if (!text.empty()) s.WriteRaw(text);
}

void TSimpleFolder::WriteToStream(TFileStreamEx& s) const {
    WriteStreamString(s, Name);
    WriteStreamString(s, Comment);
    s.WriteInt32(Id);
    s.WriteInt32(ParentId);
    s.WriteBool(CountsValid);
    s.WriteInt32(GoodCount);
    s.WriteInt32(BadCount);
    s.WriteInt32(UnknownCount);
    // FolderToSimpleFolder leaves both spares alone, so in a folder list each is just a zero
    // count.
    WriteStreamString(s, Spare1);
    WriteStreamString(s, Spare2);
    WriteZeros(s, kFolderReserved);
}

// Strings vary in length, so no field after the first has a fixed offset; a field added, dropped
// or moved here shifts everything behind it.
void TSimpleTest::WriteToStream(TFileStreamEx& s) const {
    WriteStreamString(s, Title);
    WriteStreamString(s, Comment);
    WriteStreamString(s, ScheduleName);
    WriteStreamString(s, AlertProfileName);
    WriteStreamString(s, RelatedURL);
    WriteStreamString(s, PrivateLog);
    WriteStreamString(s, MethodText);
    s.WriteBool(UnknownIsBad);
    s.WriteBool(ReverseAlert);
    WriteStreamString(s, MasterTitle);
    s.WriteBool(SyncCounters);
    s.WriteBool(SyncAlerts);
    s.WriteBool(UseCommonLog);
    s.WriteBool(UsePrivateLog);
    s.WriteDouble(Interval);
    s.WriteDouble(SavedInterval);
    s.WriteBool(Disabled);
    s.WriteWord(ReportExclusion);
    s.WriteInt32(TestId);
    s.WriteInt32(FolderId);
    s.WriteDouble(CreatedTime);
    s.WriteDouble(ModifiedTime);
    s.WriteByte(ScheduleMode);
    s.WriteBool(WeeklyMode);
    s.WriteBool(MonthlyMode);
    s.WriteInt32(ScheduleDayWeek);
    s.WriteInt32(ScheduleDayMonth);
    s.WriteDouble(ScheduleTimeWeek);
    s.WriteDouble(ScheduleTimeMonth);
    s.WriteByte(Status);
    WriteStreamString(s, Reply);
    WriteStreamString(s, LastReply);
    s.WriteDouble(PrevStatusChangedTime);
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
    WriteStreamString(s, Spare1);
    WriteStreamString(s, Spare2);
    WriteZeros(s, kTestReserved);
}

void FolderToSimpleFolder(const TFolderRec& f, TSimpleFolder& simple) {
    simple.Name = f.Name;
    simple.Comment = f.Comment;
    simple.Id = f.Id;
    simple.ParentId = f.ParentId;
    simple.CountsValid = f.CountsValid;
    simple.GoodCount = f.GoodCount;
    simple.BadCount = f.BadCount;
    simple.UnknownCount = f.UnknownCount;
}

// Sets every field but the two spares, which lets TestListBody reuse one record for all tests
// without a value of the previous test staying behind. A field added to TSimpleTest has to be set
// here too.
void AssignToSimpleTest(const TCustomTest& t, TSimpleTest& s) {
    s.Title = t.Title;
    s.Comment = t.Comment;
    s.ScheduleName = t.GetScheduleName();
    s.AlertProfileName = t.GetAlertProfileName();
    s.RelatedURL = t.RelatedURL;
    s.PrivateLog = t.PrivateLog;
    s.MethodText = t.GetFieldText(8);
    s.UnknownIsBad = t.UnknownIsBad;
    s.ReverseAlert = t.ReverseAlert;
    s.MasterTitle = t.GetFieldText(11);
    s.SyncCounters = t.SyncCounters;
    s.SyncAlerts = t.SyncAlerts;
    s.UseCommonLog = t.UseCommonLog;
    s.UsePrivateLog = t.UsePrivateLog;
    s.Interval = t.Interval;
    s.SavedInterval = t.SavedInterval;
    s.Disabled = t.Disabled;
    s.ReportExclusion = t.ReportExclusion;
    s.TestId = t.TestId;
    s.FolderId = t.FolderId;
    s.CreatedTime = t.CreatedTime;
    s.ModifiedTime = t.ModifiedTime;
    s.ScheduleMode = t.ScheduleMode;
    s.WeeklyMode = t.WeeklyMode;
    s.MonthlyMode = t.MonthlyMode;
    s.ScheduleDayWeek = t.ScheduleDayWeek;
    s.ScheduleDayMonth = t.ScheduleDayMonth;
    s.ScheduleTimeWeek = t.ScheduleTimeWeek;
    s.ScheduleTimeMonth = t.ScheduleTimeMonth;
    // Taken through the getter because the snapshot holds the effective status, which is 9 while
    // the test is disabled.
    s.Status = t.GetStatus();
    s.Reply = t.GetFieldText(3);
    s.LastReply = t.GetFieldText(6);
    s.PrevStatusChangedTime = t.PrevStatusChangedTime;
    s.Recurrences = t.Recurrences;
    s.LastStatus = t.LastStatus;
    s.LastTestTime = t.LastTestTime;
    s.FirstTestTime = t.FirstTestTime;
    s.TestsCount = t.TestsCount;
    s.TotalTime = t.TotalTime;
    s.FailedCount = t.FailedCount;
    s.PassedCount = t.PassedCount;
    s.UnknownCount = t.UnknownCount;
    s.AliveTime = t.AliveTime;
    s.DeadTime = t.DeadTime;
    s.UnknownTime = t.UnknownTime;
    s.StatusChangedTime = t.StatusChangedTime;
    s.StatusChanges = t.StatusChanges;
    s.RepliesCount = t.RepliesCount;
    s.AverageReply = t.AverageReply;
    s.MinReply = t.MinReply;
    s.MaxReply = t.MaxReply;
}

std::string FolderListBody(TFoldersList& folders, const TTestList& tests) {
    TFileStreamEx s = TFileStreamEx::InMemory();
    s.WriteWord(kSnapshotVersion);
    s.WriteInt32(folders.Count());
    TSimpleFolder simple;
    for (int i = 0; i < folders.Count(); ++i) {
        TFolderRec& f = *folders.GetFolder(i);
        // Done before the copy, so the record gets the new counts. f refers to the entry in the
        // caller's list, which is why folders is not const here.
        if (!f.CountsValid) CountFolderTests(f, tests);
        FolderToSimpleFolder(f, simple);
        simple.WriteToStream(s);
    }
    return s.Bytes();
}

std::string TestListBody(const TTestList& tests) {
    TFileStreamEx s = TFileStreamEx::InMemory();
    s.WriteWord(kSnapshotVersion);
    // The count comes before the records, and the loop runs to the same Count(), so a reader knows
    // how many records follow.
    s.WriteInt32(tests.Count());
    TSimpleTest simple;
    for (int i = 0; i < tests.Count(); ++i) {
        AssignToSimpleTest(*tests.GetTest(i), simple);
        simple.WriteToStream(s);
    }
    return s.Bytes();
}

}  // namespace nv
