#pragma once
// Flat copies of a folder's and a test's values in the binary layout that the remote control
// interface's "folderlist" and "testlist" replies carry, and the builders of those reply bodies.
// Little-endian numbers; strings are an int32 byte count and the bytes (no key, no terminator).
#include <array>
#include <cstdint>
#include <string>

#include "core/files/list_file_stream.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

constexpr uint16_t kSnapshotVersion = 5;

// The int32 byte count of the text, then its bytes.
void WriteStreamString(TFileStreamEx& stream, const std::string& text);

struct TSimpleFolder {
    std::string Name;
    std::string Comment;
    int32_t Id = 0;
    int32_t ParentId = -1;
    bool CountsValid = false;
    int32_t GoodCount = 0;
    int32_t BadCount = 0;
    int32_t UnknownCount = 0;
    std::string Spare1;
    std::string Spare2;

    void WriteToStream(TFileStreamEx& stream) const;
};

struct TSimpleTest {
    std::string Title;
    std::string Comment;
    std::string ScheduleName;
    std::string AlertProfileName;
    std::string RelatedURL;
    std::string PrivateLog;
    std::string MethodText;
    bool UnknownIsBad = false;
    bool ReverseAlert = false;
    std::string MasterTitle;
    bool SyncCounters = false;
    bool SyncAlerts = false;
    bool UseCommonLog = false;
    bool UsePrivateLog = false;
    double Interval = 0.0;
    double SavedInterval = 0.0;
    bool Disabled = false;
    uint16_t ReportExclusion = 0;
    int32_t TestId = 0;
    int32_t FolderId = 0;
    TDateTime CreatedTime = 0.0;
    TDateTime ModifiedTime = 0.0;
    uint8_t ScheduleMode = 0;
    bool WeeklyMode = false;
    bool MonthlyMode = false;
    int32_t ScheduleDayWeek = 0;
    int32_t ScheduleDayMonth = 0;
    double ScheduleTimeWeek = 0.0;
    double ScheduleTimeMonth = 0.0;
    uint8_t Status = 0;  // effective: 9 while disabled
    std::string Reply;
    std::string LastReply;
    TDateTime PrevStatusChangedTime = 0.0;
    int32_t Recurrences = 0;
    uint8_t LastStatus = 0;
    TDateTime LastTestTime = 0.0;
    TDateTime FirstTestTime = 0.0;
    int32_t TestsCount = 0;
    double TotalTime = 0.0;
    int32_t FailedCount = 0;
    int32_t PassedCount = 0;
    int32_t UnknownCount = 0;
    double AliveTime = 0.0;
    double DeadTime = 0.0;
    double UnknownTime = 0.0;
    TDateTime StatusChangedTime = 0.0;
    int32_t StatusChanges = 0;
    int32_t RepliesCount = 0;
    double AverageReply = 0.0;
    int64_t MinReply = 0;
    int64_t MaxReply = 0;
    std::string Spare1;
    std::string Spare2;

    void WriteToStream(TFileStreamEx& stream) const;
};

// Copies a folder record's name, comment, id, parent id and counts.
void FolderToSimpleFolder(const TFolderRec& folder, TSimpleFolder& simple);
// Fills the snapshot from the test, the texts as the test view shows them.
void AssignToSimpleTest(const TCustomTest& test, TSimpleTest& simple);

// The "folderlist" body: version, count, one record per folder in list order. Folders whose counts
// are not valid are counted from tests first.
std::string FolderListBody(TFoldersList& folders, const TTestList& tests);
// The "testlist" body: version, count, one record per test in list order.
std::string TestListBody(const TTestList& tests);

}  // namespace nv
