#pragma once
// The monitor's main window: menus, tool bar, folder tree, test list, info pane or quick log, status bar
// and tray icon, drawing the headless controller TMainForm and forwarding commands to it. It keeps only
// layout (pane sizes, what is shown) and the tray icon's animation frame of its own.
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "front/main_form/main_form_view.h"
#include "front/ui/main_menu.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QListView;
class QTableView;
class QToolButton;
class QMenu;

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

class TFileMenu;
class TFolderTreeView;
class TInfoPane;
class TMainWindowCommands;
class TQuickLogView;
class TTestCommands;
class TTestListModel;

// Tray icon sets: the resting picture and the six animation frames (Image numbers), blue, red, yellow.
struct TTrayIconSetPictures {
    int Resting;
    std::array<int, 6> Frames;
};
const std::array<TTrayIconSetPictures, 3>& TrayIconSets();

// The user's registry key that marks the first run as done (value OptWizardVer).
inline constexpr char kFirstRunRegistryKey[] = "Software\\Tarnwell\\Norvane 4";

class TMainWindow final : public QMainWindow, public TMainFormView {
    Q_OBJECT
public:
    explicit TMainWindow(TMainForm& form, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // --- what the controller tells the window ---
    void ListReplaced() override;
    void TestChanged(TCustomTest& test, bool refreshPane) override;
    void TestAdded(TCustomTest& test) override;
    void TestDeleted(TCustomTest& test) override;
    void SortList() override;
    void FolderColorsChanged() override;
    void StateChanged() override;
    void SettingsApplied(bool reapplyColumns) override;
    bool TrayIconActive() const override { return trayActive_; }
    void SaveLayout(TIniFile& ini) override;
    // [Placement] Left, Top, Width, Height (the normal place, also of a maximised window) and State
    // (0 minimised, 1 maximised, 2 normal), read back by ShowInitialState.
    void SavePlacement(TIniFile& ini) override;
    // The shown columns' widths go into the current folder's layout.
    void StoreColumnWidths() override;
    // Stay-on-top switched on a shown window keeps its place, state and visibility.
    void SetStayOnTop(bool on) override;
    void ShowTrayIcon(bool on) override { SetTrayActive(on); }

    // Shows the window at its saved place, in the state of the first "/minimized", "/maximized" or
    // "/normal" of args, else of [Environ] WinStatusMode (3: the state saved at the last close).
    void ShowInitialState(const std::vector<std::string>& args);
    // 0 minimised, 1 maximised, 2 normal.
    int WindowStateNumber() const;
    // The info pane's heights of the normal and the maximised window (-1: none yet).
    int InfoPaneHeight() const { return infoPaneHeight_; }
    int InfoPaneHeightMax() const { return infoPaneHeightMax_; }

    // [Interface] view switches, pane sizes and column widths from the settings file.
    void LoadLayout();
    // Captions of the main menu from "language.ini" in the program folder.
    void LoadLanguage();
    // Refills the info pane and the quick log from the selection.
    void HostList1SelectItem();
    // A test joined or left the list: the info pane's summary counts again.
    void CountsChanged();
    void ShowSortMarker();
    // Once, at the first activation: the first-run question (the user's registry mark OptWizardVer)
    // with the options dialog at its first page.
    void FirstActivation();
    // The tray menu's "&Show": the window back from the tray or the task bar, in front.
    void RestoreFromTray();
    // A click on the tray icon: as "&Show", and the open trace, telnet, IP monitor and RCI status
    // windows come to the front as well.
    void RxTrayIcon1Click();
    // The desktop session ends (its session manager asks the program to save): the close runs as the
    // window's own close, with the save question for a modified list but without the exit question.
    // Without leave to ask the window stays and the session goes on without it. False when the close
    // was refused (the save question's Cancel).
    bool SessionEnding(bool mayAsk);
    // After the folder properties dialog's OK: the current folder's columns, sort marker and colours again.
    void FolderPropertiesChanged();

    // The parts, for the program's other windows and for tests.
    TTestListModel& ListModel() const { return *model_; }
    QTableView& HostList() const { return *list_; }
    // The list, large-icon and small-icon styles of the test list: the same lines and selection as the
    // report view, drawn by their first column.
    QListView& HostIcons() const { return *icons_; }
    // The view of the test list that [Norvan] MonitorStyle shows.
    QWidget* ShownListView() const;
    TFolderTreeView& FoldersTree() const { return *tree_; }
    TFileMenu& FileMenu() const { return *fileMenu_; }
    TInfoPane& InfoPane() const { return *info_; }
    TQuickLogView& QuickLogView() const { return *quickLog_; }
    // Tool windows, find, print, custom menu and hints (front/ui/main_window_commands.h).
    TMainWindowCommands& MoreCommands() const { return *commands_; }
    // Copy, disable, enable, refresh, reset and the related URL (front/ui/test_commands.h).
    TTestCommands& TestCommands() const { return *testCommands_; }
    // The selected tests, in list order.
    std::vector<TCustomTest*> SelectedTests() const;
    // The test of the row below (above) the selected one, which becomes the only selection; none at
    // the end. The test properties dialog walks the list with them.
    TCustomTest* NextTestItem();
    TCustomTest* PreviousTestItem();
    // The test commands that open the test properties dialog: a new test of the method (-1: the method
    // used last) and the selected test.
    void NewTest(int method);
    void EditSelectedTest();
    // The icon set the tray shows, its current picture (Image number) and whether it is animated.
    int ShownTrayIconSet() const { return shownSet_; }
    int TrayPicture() const { return trayPicture_; }
    bool TrayAnimating() const { return animation_.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The toolbar's Delete and the menu's: the selected tests, after the removal right is checked.
    void DeleteSelectedTests();
    void BuildWidgets();
    TMenuCommands Commands();
    // The commands of the editors the program has (EditorSlots).
    void AddEditorCommands(TMenuCommands& c);
    void ShowPane(bool quickLog);
    // The popup menus of the folder tree, the info pane and the quick log (front/ui/main_window_popups.cpp).
    void InstallPanePopups(const TMenuCommands& commands);
    // Asks the new folder's name and has the controller make it.
    void NewFolder(bool asSubfolder);
    void SetTrayActive(bool on);
    void UpdateTray();
    void NextTrayFrame();
    void ApplyPaletteColors();
    void ApplyFonts();
    void ApplyListViewStyle();
    void UpdateMenuStates();
    TCustomTest* SelectNeighbour(int step);
    // Runs fn when the acting operator holds the rights (the access question may be asked).
    void Guarded(uint16_t rights, const std::function<void()>& fn);
    // The alert commands: the operation, then the settings file keeps the new state.
    void AlertsChanged(bool enable);
    // "&Pause...": right 32 or 2048 held, else both asked for; the pause dialog, then the pause applied.
    void Pausemonitoring1Click();
    // The list's columns at the widths their layout gives (100 where it gives none).
    void SizeColumns();
    // The info pane's shown height into the slot of the window's state, and back.
    void NoteInfoPaneHeight();
    void ApplyInfoPaneHeight();

    TMainForm& form_;
    TMainWindowCommands* commands_ = nullptr;
    std::unique_ptr<TTestCommands> testCommands_;
    TTestListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QListView* icons_ = nullptr;
    QStackedWidget* listStyles_ = nullptr;
    TFolderTreeView* tree_ = nullptr;
    TInfoPane* info_ = nullptr;
    TQuickLogView* quickLog_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    QSplitter* hSplit_ = nullptr;
    QSplitter* vSplit_ = nullptr;
    QWidget* treePane_ = nullptr;   // Panel2
    QWidget* folderLine_ = nullptr; // Panel4
    QLineEdit* folderPath_ = nullptr;
    QToolButton* onOffBtn_ = nullptr;
    QAction* onOffBtnAction_ = nullptr;
    QAction* onOffSeparator_ = nullptr;
    QToolButton* alertBtn_ = nullptr;
    QToolButton* colorsBtn_ = nullptr;
    QToolButton* newFolderBtn_ = nullptr;
    QAction* alertBtnAction_ = nullptr;
    TFileMenu* fileMenu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;  // only where the desktop has a tray
    QMenu* trayMenu_ = nullptr;
    bool trayActive_ = false;
    int shownSet_ = -1;
    int trayPicture_ = 0;
    size_t frame_ = 0;
    QTimer animation_;
    bool closing_ = false;
    bool firstActivationDone_ = false;
    bool showingMarker_ = false;
    bool countsPending_ = false;
    int32_t shownColumnsFolder_ = -1;  // the folder whose layout the list's columns show
    uint64_t shownGeneration_ = 0;     // of this list
    int infoPaneHeight_ = 160;
    int infoPaneHeightMax_ = -1;
    bool paneHeightPending_ = false;  // the window's state changed: its pane height once the size follows
};

}  // namespace nv::ui
