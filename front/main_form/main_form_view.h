#pragma once
// What a window draws of the main controller. The controller calls these after its state changed; a
// window redraws from the controller's state and keeps none of its own beyond layout. Without a view
// (service mode, unit tests) nothing is drawn. Main thread only.
#include <cstdint>

namespace nv {

class TCustomTest;
class TIniFile;

class TMainFormView {
public:
    virtual ~TMainFormView() = default;

    // The folders or the tests were replaced as a whole (a list loaded, appended or cleared, tests moved
    // between folders), or the current folder changed.
    virtual void ListReplaced() = 0;
    // One test's line and, when refreshPane is set and it is the only selection, the information pane.
    virtual void TestChanged(TCustomTest& test, bool refreshPane) = 0;
    // A test came into the list, or is about to leave it.
    virtual void TestAdded(TCustomTest& test) = 0;
    virtual void TestDeleted(TCustomTest& test) = 0;
    // The current folder's lines are sorted again.
    virtual void SortList() = 0;
    // A folder's counters changed between zero and non-zero, or the folder colours were switched.
    virtual void FolderColorsChanged() = 0;
    // Monitoring, alerts, the caption, the modified flag or the tray icon set changed.
    virtual void StateChanged() = 0;
    // The settings were applied again (fonts, colours, list style; the columns too when reapplyColumns).
    virtual void SettingsApplied(bool reapplyColumns) = 0;
    // The tray icon is switched on (what the monitor's tray rules ask before they change the icon set).
    virtual bool TrayIconActive() const = 0;
    // The window's part of the layout, written with the controller's when [Environ] AutoSave is on.
    virtual void SaveLayout(TIniFile& ini) = 0;
    // The window's place and state, written at every close (whatever [Environ] AutoSave says).
    virtual void SavePlacement(TIniFile& /*ini*/) {}
    // The widths of the shown columns go into the current folder's layout (at close, before the list
    // may be saved).
    virtual void StoreColumnWidths() {}
    // The window stays above the others, or not.
    virtual void SetStayOnTop(bool /*on*/) {}
    // The tray icon is shown or hidden.
    virtual void ShowTrayIcon(bool /*on*/) {}
};

}  // namespace nv
