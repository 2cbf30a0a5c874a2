#pragma once
// What the monitor asks of the program's main controller: the monitoring and alert state, the tray icon,
// the main list and the folder counters. The controller (and through it the window, when there is one)
// implements it; in service mode the drawing parts do nothing.
#include <cstdint>
#include <vector>

namespace nv {

class TCustomTest;

// Tray icon sets.
enum : int { kTrayBlue = 0, kTrayRed = 1, kTrayYellow = 2 };

// Folder argument meaning "all tests".
constexpr int32_t kAllFolders = -1;

class TMonitorHost {
public:
    virtual ~TMonitorHost() = default;

    // Process state.
    virtual bool IsServiceMode() const = 0;
    virtual bool IsClosing() const = 0;

    // Monitoring and alerts.
    virtual bool IsMonitoring() const = 0;
    virtual bool IsMonitoringStopped() const = 0;
    virtual void StartMonitoring() = 0;
    virtual void EnableAlerts() = 0;

    // Tests of a folder (kAllFolders: every test).
    virtual void ResetFolderStatistics(int32_t folderId, bool withSubfolders) = 0;
    virtual bool HasBadTests(int32_t folderId, bool withSubfolders) const = 0;
    virtual bool HasUnknownTests(int32_t folderId, bool withSubfolders) const = 0;
    virtual void UpdateFolderCounters(int32_t folderId) = 0;
    // Folder colours follow the test states ([Interface] CalculateFolderColors, the window's switch).
    virtual bool CalculateFolderColors() const = 0;

    // Tray icon.
    virtual bool TrayIconActive() const = 0;
    virtual int TrayIconSet() const = 0;
    virtual void SetBlueTrayIcon() = 0;
    virtual void SetRedTrayIcon() = 0;
    virtual void SetYellowTrayIcon() = 0;
    // A desktop session exists to show a tray icon in (service mode waits for one after a logon).
    virtual bool DesktopShellExists() const = 0;
    // Switches the tray icon off and on again, animated as asked.
    virtual void RecreateTrayIcon(bool animate) = 0;

    // Main list.
    virtual void ShowTestsStarted(uint64_t count) = 0;
    // Refreshes the test's line (image, columns) when the list shows it, and the information pane when
    // refreshPane is set and it is the only selected line.
    virtual void RefreshTestItem(TCustomTest& test, bool refreshPane) = 0;
    // The current folder's sort keys (field ids, at most ten).
    virtual std::vector<int> CurrentSortKeys() const = 0;
    virtual void SortTestList() = 0;
};

}  // namespace nv
