#pragma once
// The monitor's main controller: what the main window does apart from drawing. It holds the loaded test
// list's file state, the monitoring and alert state, the tray icon set and the test operations, and it
// runs the same in service mode and in application mode; a window, when there is one, draws it and
// forwards commands to it. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/base/file_stamp.h"
#include "core/settings/recent_list.h"
#include "engine/cycle/monitor_host.h"
#include "front/main_form/main_form_view.h"

namespace nv {

class TCustomTest;
class TFoldersList;
class TMonitor;
class TAlertActions;
class TProgramAlertSink;
class TLoggingSink;
class TProgramMonitorServices;
class TTestList;
class TTestListView;
class TFoldersCycleView;

// Tray icon sets.
enum : uint8_t { kTrayIconBlue = 0, kTrayIconRed = 1, kTrayIconYellow = 2 };

// What the controller asks of the rest of the program (the logger, the actions, the monitoring cycle).
// Unset members do nothing.
struct TMainFormServices {
    std::function<void(const std::string& message)> WriteSystemLog;
    std::function<void(int32_t profileId)> ExecuteScheduledActions;
    // The monitoring timer on or off.
    std::function<void(bool on)> SetCycleActive;
    // The service timer, switched on once by InitMainForm.
    std::function<void()> StartServiceTimer;
};

class TMainForm final : public TMonitorHost {
public:
    TMainForm(TFoldersList& folders, TTestList& tests, std::vector<std::string> args);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    TMainFormServices Services;

    // The window that draws this controller, or none (service mode, tests without a window). The
    // controller tells it every change; the view must outlive its registration.
    void SetView(TMainFormView* view) { view_ = view; }
    TMainFormView* View() const { return view_; }

    TFoldersList& Folders() const { return folders_; }
    TTestList& Tests() const { return tests_; }

    // Creates the monitor (its timers, the test results handed back to the main thread) and binds the
    // test list's change event to it and its alerts to the action profiles; needs the event loop's application object. Without it (unit tests)
    // the controller runs the Services hooks alone.
    void CreateMonitor();
    TMonitor* Monitor() const { return monitor_.get(); }
    TProgramAlertSink* AlertSink() const { return alerts_.get(); }

    // --- start-up, layout, caption ---
    // The program's command-line parameters (without the program name).
    const std::vector<std::string>& Args() const { return args_; }
    void InitMainForm();
    // The form's first activation: a service logs on as its configured account here, once, so that
    // actions and scripts run as that account whether or not monitoring runs (the cycle's first tick
    // only logs on when this has not).
    void FormActivate();
    // The program's exception handler, installed while the controller lives: what escapes an event
    // handler, a menu command or a button is shown in a box, or in service mode written to the event log
    // as an error; the program goes on.
    static void HandleException(const std::string& message);
    void LoadLayout();
    void SaveLayout();
    void UpdateCaption();
    void SetModified(bool flag);
    // Alerts by [Norvan] AlertsDisabled (the rest of the settings concern the windows).
    void ApplySettings(bool reapplyColumns);
    const std::string& Caption() const { return caption_; }
    const std::string& TrayHint() const { return trayHint_; }
    // The text of the window's status bar (log errors, progress); any thread sets it, the view is told
    // in the main thread.
    void ShowStatusText(const std::string& text);
    std::string StatusText() const;

    // --- list files ---
    void LoadList(const std::string& fileName);
    // False when nothing was saved (no name chosen, or the save failed).
    bool SaveList();
    // Writes the list under a new name; the old name stays when that fails.
    bool SaveListAs(const std::string& fileName);
    void NewList();
    void AppendList(const std::string& fileName, bool silent);
    // Imports the tests of a text export file; tests naming no folder go into folderId. Interactive
    // (not scriptMode) the messages and the summary go to the import window and duplicates are asked
    // about; in script mode errors, warnings and the summary go to the system log when writeLog is set
    // and skipDuplicates decides. The number of tests added.
    int ImportFromText(const std::string& fileName, int32_t folderId, bool writeLog, bool skipDuplicates,
                       bool scriptMode);
    // Checks right 2, asks for the file and writes the export (modeName "All_Tests",
    // "Current_Folder_And_Subfolders", "Current_Folder_Only" or "Selected_Tests"). True when written.
    bool ExportTests(int32_t folderId, bool withSubfolders, const std::string& modeName, bool selectedOnly,
                     const std::vector<const TCustomTest*>& selected);
    // Reads a host list of the older product into new ping tests of the folder and reports the count;
    // a bad line stops the import with its message, keeping the tests read before. The number added.
    int ImportFromLintora(const std::string& fileName, int32_t folderId);
    // The save question before the list is replaced; the modal result (mrCancel stops the caller), 0 when
    // nothing was asked.
    int QuerySaveList();

    // Runs a script file (.nvs) to its end for test (or none); problems go to the system log.
    void ExecuteScript(const std::string& fileName, TCustomTest* test);

    // --- monitoring and alerts ---
    bool IsServiceMode() const override;
    bool IsClosing() const override;
    bool IsMonitoring() const override { return monitoring_; }
    bool IsMonitoringStopped() const override { return !monitoring_; }
    void StartMonitoring() override;
    void StopMonitoring();
    void ToggleMonitoring();
    bool AlertsDisabled() const;
    // The "Enable Alerts" button is shown: alerts were disabled by this run.
    bool AlertButtonVisible() const { return alertButtonVisible_; }
    void EnableAlerts() override;
    void DisableAlerts();
    // Applies new pause settings: wasMonitorPaused and wasAlertsPaused are the states noted before.
    void ApplyPause(bool wasMonitorPaused, bool wasAlertsPaused);
    // Whether the pause settings say that monitoring (alerts) is paused now.
    static bool MonitorPausedNow();
    static bool AlertsPausedNow();

    // --- tray icon ---
    int TrayIconSet() const override { return FTrayIconSet; }
    bool TrayAnimated() const { return trayAnimated_; }
    void SetBlueTrayIcon() override;
    void SetRedTrayIcon() override;
    void SetYellowTrayIcon() override;
    // Red when a test is bad, else yellow when one is unknown, else blue.
    void SetTrayIconByTests();
    // folderId kAllFolders (or 0 with subfolders): every test.
    bool HasBadTests(int32_t folderId, bool withSubfolders) const override;
    bool HasUnknownTests(int32_t folderId, bool withSubfolders) const override;
    // Without a window there is no tray and no desktop shell to show one in.
    bool TrayIconActive() const override { return view_ && view_->TrayIconActive(); }
    bool DesktopShellExists() const override { return view_ != nullptr; }
    void RecreateTrayIcon(bool) override {}
    // What the options' Save applies at once: the window stays on top of others (not in service mode), the
    // tray icon animates while monitoring runs, and the tray icon shows.
    void SetStayOnTop(bool on);
    void SetTrayAnimation(bool animate);
    void ShowTrayIcon(bool on);

    // --- what the monitor tells the views ---
    // Recounts the folder; the view repaints its tree when a counter changed between zero and non-zero.
    void UpdateFolderCounters(int32_t folderId) override;
    bool CalculateFolderColors() const override { return FCalculateFolderColors; }
    // Switching folder colours marks every folder's counters for a recount.
    void SetCalculateFolderColors(bool on);
    void ShowTestsStarted(uint64_t count) override { testsStarted_ = count; }
    uint64_t TestsStarted() const { return testsStarted_; }
    void RefreshTestItem(TCustomTest& test, bool refreshPane) override;
    std::vector<int> CurrentSortKeys() const override;
    void SortTestList() override;

    // --- the shown folder and the tests' folders ---
    // Makes the folder current (none: -1); an unknown id changes nothing.
    void SetCurrentFolder(int32_t folderId);
    // Moves the tests that still exist into the folder; true when one moved. The list is marked modified.
    bool MoveTestsToFolder(const std::vector<int32_t>& testIds, int32_t folderId);
    // A new folder named name (backslashes dropped) beside the selected folder, or below it with
    // asSubfolder or when the selected one is the top folder; its id, or -1 when none was made (no
    // folder selected, an empty name, a sibling of that name). The list is marked modified.
    int32_t AddFolder(int32_t selectedId, bool asSubfolder, std::string name);
    // The same with the name asked ("New folder", "Folder name"); Cancel or an empty answer makes none.
    int32_t AddFolder(int32_t selectedId, bool asSubfolder);
    // A non-empty name that differs renames the folder; true when renamed.
    bool RenameFolder(int32_t folderId, const std::string& name);
    // Removes the folder with its subfolders and their tests after asking when tests would go; the top
    // folder stays. The parent becomes current when the current folder went. True when removed.
    bool RemoveFolder(int32_t folderId);
    // A folder dropped on another becomes its sibling at its place in the list; refused for the top
    // folder, onto the top folder and into its own subtree ("You cannot move folder into its subfolder").
    bool MoveFolder(int32_t folderId, int32_t targetId);
    // The widths the user gave the shown columns (the visible entries of the folder's layout, in order)
    // go back into that layout, so the folder keeps them.
    void StoreColumnWidths(int32_t folderId, const std::vector<int>& widths);
    // Counts the lists loaded, cleared or appended: folder ids of another generation name other folders.
    uint64_t ListGeneration() const { return listGeneration_; }
    // The list is what could be read of its damaged file, kept under that file's name: a save writes it
    // whole (keeping the damaged bytes aside), even without a change since.
    bool HoldsDamagedList() const { return !damagedListFile_.empty() && damagedListFile_ == FListFileName; }
    // A click on the header of the column showing field: it becomes the current folder's first sort key
    // with its direction inverted (one descending key is made first when the folder has none).
    void SortByColumnField(int field);
    // The test list's events, bound by InitMainForm.
    void BindTestListEvents();

    // --- test operations (the callers check rights) ---
    void DisableTest(TCustomTest& test);
    void EnableTest(TCustomTest& test);
    void ResetTest(TCustomTest& test);
    void ResetFolderStatistics(int32_t folderId, bool withSubfolders) override;
    void ResetAllTests();
    void RefreshFolder(int32_t folderId, bool withSubfolders);
    void RefreshTest(TCustomTest& test);
    void RefreshAllTests();
    // Copies of the tests (properties, not state) in the folder, with new ids.
    void CopyTests(const std::vector<TCustomTest*>& tests, int32_t folderId);
    // Asks "<n> test(s) will be deleted. Are you sure?"; on Yes deletes them. True when deleted.
    bool RemoveTests(const std::vector<TCustomTest*>& tests);
    // Called when a test's properties changed (statistics reset, edits).
    std::function<void(TCustomTest&)> OnTestUpdated;
    // The test list's edit event: refreshes the test and marks the list modified, except for an edit
    // made by an alert action.
    void TestUpdated(TCustomTest& test);

    // --- closing ---
    // The close query; canClose comes in true.
    void FormCloseQuery(bool& canClose);
    // The service's stop and shutdown: the close query, then the list saved by the service's rules.
    void ServiceStopRequest();
    // Whether a save that closing made (the list, or the settings file's layout) failed; the failure has
    // been reported, and the program ends with a status that says so.
    bool SaveFailedAtClose() const { return closeSaveFailed_; }

    // --- state (public as the other parts of the program read it) ---
    std::string FListFileName;
    TDateTime FListFileTime = 0.0;
    // The list file as this program last loaded or saved it; any other state on disk is someone else's.
    TFileStamp FListFileStamp;
    bool FModified = false;
    int32_t FCurrentFolderId = -1;  // none
    std::unique_ptr<TRecentList> FRecentList;
    bool FStartOnLoad = false;
    TDateTime FServiceStartTime = 0.0;
    uint8_t FTrayIconSet = kTrayIconBlue;
    bool FSessionEnding = false;
    std::string FSavedDateFormat;
    std::string FSavedTimeFormat;
    TDateTime FStartedAt = 0.0;
    // Folder colours follow the test states ([Interface] CalculateFolderColors).
    bool FCalculateFolderColors = true;

private:
    void NotifyState() const;
    void SetTrayIconSet(uint8_t set);
    void NotifyListReplaced() const;
    void WriteLog(const std::string& message) const;
    bool InScope(const TCustomTest& test, int32_t folderId, bool withSubfolders) const;
    bool ListFileChangedOnDisk() const;
    // False when a save was due and failed.
    bool SaveStatisticsIfAllowed();
    // Notes the list file's state just loaded or saved (also after a load that kept a part of it: a
    // later change on disk is someone else's).
    void StampListFile();
    void ClearToNewList();
    void TrayIconsAfterRemoval();

    TFoldersList& folders_;
    TTestList& tests_;
    std::vector<std::string> args_;
    std::string caption_;
    std::string trayHint_;
    mutable std::mutex statusLock_;
    std::string statusText_;
    bool monitoring_ = false;
    bool alertButtonVisible_ = false;
    bool trayAnimated_ = false;
    uint64_t testsStarted_ = 0;
    TMainFormView* view_ = nullptr;
    uint64_t listGeneration_ = 0;
    // A list file of which only a part was read and kept: its bytes go to a backup before a save
    // replaces them with that part.
    std::string damagedListFile_;
    // The list a service could not load and runs without: the settings keep naming it (as the list last
    // used) until another list is loaded or a new one is made, so the next start tries it again.
    std::string unloadedListFile_;
    bool closeSaveFailed_ = false;
    bool layoutSaveFailed_ = false;
    // The monitor and the parts it is given; the monitor goes first.
    std::unique_ptr<TTestListView> testsView_;
    std::unique_ptr<TFoldersCycleView> foldersView_;
    std::unique_ptr<TProgramMonitorServices> services_;
    std::unique_ptr<TLoggingSink> log_;
    std::unique_ptr<TProgramAlertSink> alerts_;
    std::unique_ptr<TMonitor> monitor_;
    // The dispatcher bound to alerts_; unbound first.
    std::unique_ptr<TAlertActions> alertActions_;
};

// The controller of the running program (none before start-up creates it).
TMainForm* MainForm();
void SetMainForm(TMainForm* form);

}  // namespace nv
