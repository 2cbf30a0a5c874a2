#pragma once
// The monitor's host for the benchmarks: no window, no tray, nothing drawn; only whether folder colours
// and the tray are worked out is chosen, as the benchmark's subject needs.
#include <cstdint>
#include <vector>

#include "engine/cycle/monitor_host.h"

namespace nvbench {

class QuietHost : public nv::TMonitorHost {
public:
    explicit QuietHost(bool folderColorsAndTray = false) : colorsAndTray_(folderColorsAndTray) {}
    bool IsServiceMode() const override { return false; }
    bool IsClosing() const override { return false; }
    bool IsMonitoring() const override { return true; }
    bool IsMonitoringStopped() const override { return false; }
    void StartMonitoring() override {}
    void EnableAlerts() override {}
    void ResetFolderStatistics(int32_t, bool) override {}
    bool HasBadTests(int32_t, bool) const override { return false; }
    bool HasUnknownTests(int32_t, bool) const override { return false; }
    void UpdateFolderCounters(int32_t) override {}
    bool CalculateFolderColors() const override { return colorsAndTray_; }
    bool TrayIconActive() const override { return colorsAndTray_; }
    int TrayIconSet() const override { return nv::kTrayBlue; }
    void SetBlueTrayIcon() override {}
    void SetRedTrayIcon() override {}
    void SetYellowTrayIcon() override {}
    bool DesktopShellExists() const override { return false; }
    void RecreateTrayIcon(bool) override {}
    void ShowTestsStarted(uint64_t) override {}
    void RefreshTestItem(nv::TCustomTest&, bool) override {}
    std::vector<int> CurrentSortKeys() const override { return {}; }
    void SortTestList() override {}

private:
    bool colorsAndTray_;
};

}  // namespace nvbench
