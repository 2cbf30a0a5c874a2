#pragma once
// TCustomTest: what all 38 test methods share. The common properties the operator edits, the
// run-time state (status, reply, recurrences) and the statistics (counts, times, reply minimum,
// maximum and mean, ten-entry history), the status rules of a new result (SetStatus), the
// due-time rule (IsTimeToTest) and the common part of the test-list record.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/files/list_file_stream.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/model/test_record_fields.h"
#include "core/model/tests_changed.h"

namespace nv {

class TCustomTest;
class TFoldersList;

// What a test needs of the list that holds it: finding another test by id (master chains).
class TTestOwner {
public:
    virtual ~TTestOwner() = default;
    virtual TCustomTest* FindById(int32_t testId) const = 0;
};

// Names of schedules and action profiles live in lists kept elsewhere; until those lists install
// their lookups, the names are empty.
struct TTestNameLookups {
    std::function<std::string(int32_t)> ScheduleName;
    std::function<std::string(int32_t)> AlertProfileName;
};
void SetTestNameLookups(TTestNameLookups lookups);
// The name of an agent of the agents list by id; empty when the id names none. Installed by the
// agents list; until then every test runs locally as far as the views know.
void SetTestAgentNameLookup(std::function<std::string(int32_t)> lookup);

constexpr int kMaxMasters = 20;
constexpr int kMaxPeriods = 16;
constexpr int kMaxHistory = 10;
constexpr int kTestReservedSize = 52;

// Master conditions.
enum : uint8_t { mcAlive = 0, mcAliveOrUnknown = 1, mcDead = 2, mcDeadOrUnknown = 3 };

struct TMasterRec {
    int32_t MasterId = 0;
    uint8_t Condition = 0;
    bool operator==(const TMasterRec&) const = default;
};

struct TPeriodRec {
    uint16_t Bad = 0;
    uint16_t Good = 0;
    bool operator==(const TPeriodRec&) const = default;
};

struct THistoryRec {
    TDateTime Time = 0.0;
    uint8_t Status = 0;
    std::string Reply;
    bool operator==(const THistoryRec&) const = default;
};

class TCustomTest {
public:
    using TChangeEvent = std::function<void(TCustomTest&)>;

    TCustomTest() = default;
    TCustomTest(const TCustomTest&) = delete;
    TCustomTest& operator=(const TCustomTest&) = delete;
    virtual ~TCustomTest() = default;

    // Properties (stored in the test-list file).
    uint8_t Status = 0;
    bool Disabled = false;
    std::string Title;
    std::string Comment;
    double Interval = 0.0;
    double SavedInterval = 0.0;
    int32_t ScheduleId = 0;
    int32_t AlertProfileId = 0;
    uint16_t ReportExclusion = 0;
    int32_t TestId = 0;
    int32_t FolderId = 0;
    TDateTime CreatedTime = 0.0;
    TDateTime ModifiedTime = 0.0;
    std::string RelatedURL;
    bool UnknownIsBad = false;
    bool ReverseAlert = false;
    int32_t MasterCount = 0;
    std::array<TMasterRec, kMaxMasters> Masters{};
    bool SyncCounters = false;
    bool SyncAlerts = false;
    uint8_t DependsOn = 0;
    std::string DpExpression;
    std::string DpOStatus;
    bool UseCommonLog = false;
    bool UsePrivateLog = false;
    std::string PrivateLog;
    uint8_t PrivLogMode = 0;
    uint8_t CommLogMode = 0;
    uint8_t ScheduleMode = 0;
    bool WeeklyMode = false;
    bool MonthlyMode = false;
    int32_t ScheduleDayWeek = 0;
    int32_t ScheduleDayMonth = 0;
    double ScheduleTimeWeek = 0.0;
    double ScheduleTimeMonth = 0.0;
    int32_t AgentId = 0;
    std::array<uint8_t, kTestReservedSize> Reserved{};

    // Run-time state.
    uint8_t LastStatus = 0;
    uint8_t StatusBefore = 0;
    std::string Reply;
    std::string LastReply;
    TDateTime LastTestTime = 0.0;
    int32_t Recurrences = 0;
    TDateTime FirstTestTime = 0.0;
    TRefreshRequest RefreshNow = false;
    // The status "Not tested" was given as a result (a dependency's substitute status), not because the
    // test never ran: it then waits for its interval like any other result.
    bool NotTestedResult = false;
    TTestOwner* Owner = nullptr;
    TDateTime LastRunTime = 0.0;
    // When the run now checking started (0 when none), and how long before LastRunTime the last run
    // started: the interval counts from a run's start, so that a result landing a few ms after the tick
    // does not push the next run a whole tick later.
    TDateTime RunStartTime = 0.0;
    TDateTime RunLead = 0.0;
    int32_t BadRunMax = 0;
    int32_t GoodRun = 0;
    std::array<TPeriodRec, kMaxPeriods> Periods{};
    uint16_t PeriodCount = 0;
    uint8_t HistoryCount = 0;
    std::array<THistoryRec, kMaxHistory> History{};
    double Reserved2 = 0.0;
    double Reserved3 = 0.0;

    // Statistics.
    int32_t TestsCount = 0;
    double TotalTime = 0.0;
    int32_t FailedCount = 0;
    int32_t PassedCount = 0;
    int32_t UnknownCount = 0;
    double AliveTime = 0.0;
    double DeadTime = 0.0;
    double UnknownTime = 0.0;
    TDateTime StatusChangedTime = 0.0;
    TDateTime PrevStatusChangedTime = 0.0;
    int32_t StatusChanges = 0;
    int32_t RepliesCount = 0;
    double AverageReply = 0.0;
    int64_t MinReply = 0;
    int64_t MaxReply = 0;

    TChangeEvent OnChange;

    // A number no other test object of this process ever had: a result that comes back for a test tells
    // by it whether the object in the list is still the one it was run for, even when a reloaded list
    // put another object with the same id at the same address.
    uint64_t InstanceId() const { return instanceId_; }

    // Virtual operations.
    // The common record, then the method's parameter record (the test-list file of the given version).
    virtual void LoadFromStream(TFileStreamEx& stream, int version);
    virtual void SaveToStream(TFileStreamEx& stream) const;
    // Copies the properties (not the state) into dest; the method classes add their record when dest
    // is of their own class.
    virtual void AssignTo(TCustomTest& dest) const;
    // Copies the run-time state and statistics (not Status, GoodRun, Periods or History).
    virtual void AssignStateTo(TCustomTest& dest) const;
    // A new test of the same class, with the properties copied when asked; not in any list.
    virtual std::unique_ptr<TCustomTest> Clone(bool copyProperties) const = 0;
    virtual std::string GetShortMethodText() const = 0;
    virtual std::string GetMethodText() const = 0;
    virtual int GetMethodId() const = 0;
    // The method's parameter record seen through its descriptor.
    virtual TRecordView Params() = 0;

    // Writes the test's block of the text export file (core/files/test_text_export.h): the method keyword,
    // the common lines and the method's keys. With a folder list the block names its folder in a
    // ";DestFolder = " comment line. One implementation serves every method through its key table.
    void ExportAsText(TFileStreamEx& stream, const TFoldersList* folders) const;

    // Effective status: 9 "Disabled" while disabled.
    uint8_t GetStatus() const { return Disabled ? 9 : Status; }
    bool IsGood() const;
    bool IsBad() const;
    bool IsUnknown() const;
    bool IsChecking() const;
    // "Not tested" because the test has not run since it was loaded, enabled again or reset.
    bool AwaitsFirstRun() const { return GetStatus() == 0 && !NotTestedResult; }

    std::string GetScheduleName() const;
    std::string GetAlertProfileName() const;
    // "Norvane" for a local test or an agent the agents list no longer holds.
    std::string GetAgentName() const;

    // The text of display field 0..37 of the test view; "unknown field!" for other ids.
    std::string GetFieldText(int field) const;
    // The test's %NAME% macros in text replaced (core/text/test_macros.h has the quoting variants).
    std::string ExpandTestMacros(const std::string& text) const;

    void SetStatus(uint8_t status, const std::string& reply, uint8_t masterStatus);
    void SetDisabled(bool flag);
    void ResetStatistics(bool all);
    bool IsTimeToTest() const;
    // The same at the time given: a walk over many tests reads the clock once.
    bool IsTimeToTest(TDateTime now) const;
    // No sooner than this moment can IsTimeToTest hold by the interval (a refresh request and the end of a
    // run in progress aside); 0 for a test on a weekly or monthly time, which may be due at any tick.
    TDateTime EarliestDueTime() const;

    // 1-based position of the master entry naming test's id, -1 when absent.
    int IndexOfMaster(const TCustomTest& test) const;
    void AddMasterTest(const TCustomTest& test, uint8_t condition);
    void DeleteMaster(int index);

protected:
    // The common part of the test-list record.
    void LoadCommonRecord(TFileStreamEx& stream, int version);
    void SaveCommonRecord(TFileStreamEx& stream) const;
    // The common record's fields into a TBlockSize or a TBlockCursor (see WriteBlock).
    template <class Out>
    void PutCommonRecord(Out& out, const std::string& scheduleName, const std::string& alertProfileName) const;

private:
    static uint64_t NextInstanceId();
    const uint64_t instanceId_ = NextInstanceId();

    void UpdateStatistics(uint8_t status, const std::string& reply);
    void AddHistory(uint8_t status, const std::string& reply);
    void Changed();
};

// Colour group 1-9 of a status in a colour profile.
int StatusColorGroup(uint8_t status);

}  // namespace nv
