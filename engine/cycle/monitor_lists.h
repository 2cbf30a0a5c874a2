#pragma once
// The monitor's view of the global lists it walks: the test list, the folder tree (statistics resets and
// automatic reports), the schedules, the agents list and the report generator. The lists' owners adapt
// them; the monitor uses them only in the main thread.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"
#include "engine/cycle/test_thread.h"

namespace nv {

class TCustomTest;

constexpr int32_t kNoFolder = -1;
constexpr int32_t kRootFolder = 0;

class TMonitoredTests {
public:
    virtual ~TMonitoredTests() = default;
    virtual int Count() const = 0;
    virtual TCustomTest& GetTest(int index) const = 0;
    virtual TCustomTest* FindById(int32_t id) const = 0;
    // First test at or after start whose title equals name ignoring case; -1 when none.
    virtual int IndexOfName(const std::string& name, int start) const = 0;
};

// A folder's statistics-reset rule as its inheritance chain gives it.
struct TStatResetRule {
    int ResetMode = 0;  // 0 never, 1 daily, 2 weekly, 3 monthly, 4 quarterly
    TDateTime ResetTime = 0.0;
    int ResetDayOfWeek = 1;  // 1 Sunday .. 7 Saturday
    int ResetDayOfMonth = 1;
};

// What the cycle reads of one folder.
struct TFolderCycleInfo {
    int32_t FolderId = 0;
    TStatResetRule Reset;           // effective rule
    TDateTime LastResetTime = 0.0;  // the folder's own
    bool ResetRunActions = false;
    int32_t ResetActionProfileId = -1;
    bool OwnAutoReports = false;  // reports not inherited and AutoCreate on
    int ReportInterval = 10;      // minutes
    TDateTime LastReportTime = 0.0;
};

class TCycleFolders {
public:
    virtual ~TCycleFolders() = default;
    virtual int Count() const = 0;
    virtual TFolderCycleInfo Get(int index) const = 0;
    virtual int32_t IdAt(int index) const { return Get(index).FolderId; }
    // Whether the folder makes its own automatic reports; the once-a-second report job asks only this of
    // most folders, so a view may answer it without working out the inherited rules Get reads.
    virtual bool OwnAutoReports(int index) const { return Get(index).OwnAutoReports; }
    // Between BeginWalk and EndWalk, Get may remember what it worked out of the tree (the inherited
    // rules), so that a walk over every folder costs as many steps as there are folders. Call BeginWalk
    // again after anything that may have changed the tree (an action).
    virtual void BeginWalk() {}
    virtual void EndWalk() {}
    // The position of the folder with this id; -1 when none.
    virtual int IndexOfId(int32_t id) const = 0;
    virtual void SetLastResetTime(int index, TDateTime time) = 0;
    virtual void SetLastReportTime(int index, TDateTime time) = 0;
};

// Report recursion modes.
enum : int { kReportAllSubfolders = 1, kReportInheritedSubfolders = 2 };

class TMonitorServices {
public:
    virtual ~TMonitorServices() = default;
    // True when no schedule has the id, else whether that schedule allows now.
    virtual bool IsScheduleActive(int32_t scheduleId) const = 0;
    virtual bool FindAgent(int32_t id, TAgentRecord& agent) const = 0;
    // Reloads the agents list when its file is newer than the list in memory.
    virtual void ReloadAgentsIfChanged() = 0;
    // folderId kNoFolder: the global report settings; else that folder's own.
    virtual void GenerateFolderReports(int32_t folderId, int recursionMode) = 0;
    // Writes the settings snapshot to the settings file.
    virtual void SaveSettings() = 0;
};

}  // namespace nv
