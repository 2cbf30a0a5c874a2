#pragma once
// The list manager "NVL Manager": two panes, each showing one test-list file (.nvl) as a folder tree
// and a test view, edited without monitoring. This is the window's logic without drawing: the panes
// and their lists, the file-selection panel's recent files, the file commands, the view options and
// NVL_Mgr.ini. The window in front/ui draws it and forwards the user's commands here; it learns of
// changes through OnChanged.
//
// Items of a test view hold test ids, never test pointers: a test can leave its list (a delete in the
// twin pane, a drop into the other file) while an item still names it.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

class TCustomTest;
class TFoldersList;
class TTestList;

constexpr int kNVLColumnCount = 11;
constexpr int kRecentColumnCount = 4;

// One line of a test view: a test (TestId >= 0) or a folder line (TestId -1, FolderId its folder).
struct TNVLViewItem {
    int32_t TestId = -1;
    int32_t FolderId = -1;
    bool Selected = false;
};

struct TNVLPane {
    TFoldersList* Folders = nullptr;  // the lists shown: the own ones, or the twin's
    TTestList* Tests = nullptr;
    std::unique_ptr<TFoldersList> OwnFolders;
    std::unique_ptr<TTestList> OwnTests;
    std::string FileName;
    bool Modified = false;
    int32_t CurrentFolder = -1;  // -1: none selected
    bool SortAscending = false;
    int SortColumn = 0;  // -1 unsorted
    std::vector<TNVLViewItem> Items;
    std::array<int, kNVLColumnCount> ColumnWidths{};
};

struct TRecentEntry {
    std::string Caption;  // the file name
    std::string Path;
    std::string Created;   // "ddddd t", empty when unknown
    std::string Modified;
};

// What changed, for the window (bits).
enum TNVLChange : int {
    ncTree = 1,    // the pane's folder tree is to be filled again
    ncView = 2,    // its test view's items
    ncState = 4,   // file name, modified flag
    ncRecent = 8,  // the recent list (pane -1)
    ncOptions = 16,
    ncFolderText = 32,  // a folder's name (pane's CurrentFolder or the twin's node)
};

struct TNVLOptions {
    bool ShowSubfolders = true;
    bool DeleteToRecycleBin = true;
    bool ShowGridLines = false;
    bool UseNVPalette = false;
    bool CreateBackupFiles = false;
    bool DisabledIsGray = true;
    int ViewStyle = 4;  // 1 large icons, 2 small icons, 3 list, 4 details
};

// The drag of selected tests: the source pane, its folder and the test ids.
struct TTestsDragObject {
    int SourcePane = -1;
    int32_t FolderId = -1;
    std::vector<int32_t> TestIds;
    int Count() const { return static_cast<int>(TestIds.size()); }
    void AddTest(const TCustomTest* test);
};

// The drag of a folder: the source pane and the folder's id.
struct TFolderDragObject {
    int SourcePane = -1;
    int32_t FolderId = -1;
};

class TNVLForm {
public:
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    TNVLForm();
    ~TNVLForm();
    TNVLForm(const TNVLForm&) = delete;
    TNVLForm& operator=(const TNVLForm&) = delete;

    std::array<TNVLPane, 2> Panes;
    std::vector<TRecentEntry> RecentFiles;
    int RecentSelected = -1;
    TNVLOptions Options;
    int FPosition = 0;  // 0 none, 1 the file selection covers the left pane, 2 the right one
    double HPanelRatio = 0.5, LeftPanelRatioV = 0.5, RightPanelRatioV = 0.5, FilesPanelRatioV = 0.5;
    std::array<int, kRecentColumnCount> RecentColumnWidths{};
    TDateTime ActivatedAt = 0.0;
    // The same moment on the file system's clock, so backups compare with it to the nanosecond.
    std::chrono::time_point<std::chrono::file_clock> ActivatedAtFile{};
    // The pane whose panel, file edit, tree or test view has the focus; -1 none. Set by the window.
    int FocusedPane = -1;

    // pane (-1 for the window), bits of TNVLChange.
    std::function<void(int pane, int what)> OnChanged;

    // --- window, panes and files ---
    void LoadOptions();
    void SaveOptions();
    // The window's activation: notes the time and checks the operator's rights (all of 4047, asking
    // for a login). False: the window is to close.
    bool Activate();
    // The close: SaveOptions, then both panes unloaded (asking to save; after a request from outside to
    // end, a changed list is saved without a question). False: the window stays.
    bool CloseQuery();

    int ActivePane() const;
    int Twin(int pane) const;  // the other pane when both share lists, else -1
    bool LoadPane(const std::string& fileName, int pane, bool force);
    bool SavePane(int pane);
    void BackupListFile(const std::string& fileName);
    void AddRecentFile(const std::string& fileName, bool keepExisting, bool atEnd);
    // The recent list's selection: loads that file into the active pane (-1 unloads).
    void SelectRecent(int index);
    void SetModified(int pane, bool modified);

    // --- file commands (of the active pane) ---
    void FileNew();
    void FileCopy();
    void FileRename();
    void FileDelete();
    void FileSave();
    void RestoreFromBackup();
    // A folder whose files a command changed (new, copied, renamed, deleted), for the shell tree.
    std::function<void(const std::string& folder)> OnFolderChanged;

    // --- view ---
    void SetShowSubfolders(bool on);
    // A click on a column header (a second one reverses the direction); -1: unsorted.
    void SortByColumn(int pane, int column);
    void SortView(int pane);
    // The texts of an item's 11 columns (a folder line: its path and nothing more).
    std::vector<std::string> ItemTexts(int pane, const TNVLViewItem& item) const;
    TCustomTest* ItemTest(int pane, const TNVLViewItem& item) const;

    // --- tests and folders of a pane ---
    void SelectFolder(int pane, int32_t folderId);
    void FillTestView(int pane);
    void AddTestItem(int pane, const TCustomTest& test);
    void TestUpdated(TCustomTest& test);
    void RefreshTwinTree(int pane);
    void RefreshTwinTests(int pane);
    int DeleteSelectedTests(int pane);
    TCustomTest* NextTestItem();
    TCustomTest* PrevTestItem();
    void SelectAll();
    void InvertSelection();
    void EditSelected(int pane);
    void ImportFromTextFile();
    void ImportFromLintora();
    void NewFolder(int pane, bool asSubfolder);
    void FolderProperties(int pane);
    void RenameFolder(int pane);
    void DeleteFolder(int pane);
    // The folders of a pane in tree order (depth first below the root, list order among siblings).
    std::vector<int32_t> TreeOrder(int pane) const;

    // --- drag and drop ---
    TTestsDragObject StartTestsDrag(int pane);
    TFolderDragObject StartFolderDrag(int pane);
    // The folder id for a drop on a test view at item index row (-1 below the items).
    int32_t FolderAtListPoint(int pane, int row) const;
    bool AcceptTestsOnTree(int pane, int32_t folderId, const TTestsDragObject& drag) const;
    bool AcceptFolderOnTree(int pane, int32_t folderId, const TFolderDragObject& drag) const;
    bool AcceptTestsOnList(int pane, int row, const TTestsDragObject& drag) const;
    void DropTestsOnTree(int pane, int32_t folderId, const TTestsDragObject& drag);
    void DropFolderOnTree(int pane, int32_t folderId, const TFolderDragObject& drag);
    void DropTestsOnList(int pane, int row, const TTestsDragObject& drag);
    void SetTestsFolder(const TTestsDragObject& drag, int32_t folderId);
    static void MoveTestToList(TCustomTest& test, TTestList& source, TTestList& target, int32_t folderId);
    int MoveFolderToList(int sourcePane, int32_t folderId, int targetPane, int32_t newParentId);

    // The window's hooks for the editors: filled by the window from the editor table.
    std::function<void(TCustomTest& test, TFoldersList& folders, TTestList& tests)> OpenEditTestDialog;
    std::function<void(const std::vector<int32_t>& ids, TFoldersList& folders, TTestList& tests)> EditTestsTogether;
    std::function<bool(int32_t folderId, TFoldersList& folders)> EditFolderProperties;

private:
    void Changed(int pane, int what);
    void ClearLists(TNVLPane& p);
    void AttachEvents(TNVLPane& p);
    void AddFolderItems(int pane, int32_t folderId);
    bool SameLists(int a, int b) const;
    int ActivePaneOrSay();
    void RemoveMissingRecent();
    int FindRecent(const std::string& path) const;
    std::vector<int> ActiveSelection(int pane) const;
};

// The backup of a list file: the name with the extension ".~nv".
std::string BackupFileName(const std::string& fileName);

// Rights the list manager needs on activation (1, 2, 4, 8, 64, 128, 256, 512, 1024 and 2048).
constexpr uint16_t kNVLManagerRights = 4047;

}  // namespace nv
