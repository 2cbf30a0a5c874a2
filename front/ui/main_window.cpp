#include "front/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QGuiApplication>
#include <QSessionManager>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "front/ui/reports_menu.h"
#include "core/model/test_list.h"
#include "core/lists/user_list.h"
#include "platform/registry.h"
#include "core/lists/user_variables_list.h"
#include "front/command_line.h"
#include "front/main_form/main_form.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/editor_slots.h"
#include "front/ui/folders_dlg.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_menu_file.h"
#include "front/ui/main_window_commands.h"
#include "front/ui/quick_log_view.h"
#include "front/ui/test_commands.h"
#include "widgets/view_images.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"
#include "widgets/window_placement.h"
#include "front/ui/test_list_model.h"
#include "front/ui/ui_colors.h"
#include "front/ui/pause_form.h"

namespace nv::ui {
namespace {

// Operator rights of the commands.
constexpr uint16_t kRightAdd = 1, kRightConfigure = 2, kRightRemove = 4, kRightMonitoring = 32, kRightAlerts = 2048;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const std::array<TTrayIconSetPictures, 3>& TrayIconSets() {
    // The fourth picture of each set shows twice, so the animation has six frames.
    static const std::array<TTrayIconSetPictures, 3> sets{{
        {6, {6, 7, 8, 9, 9, 10}},
        {1, {1, 2, 3, 4, 4, 5}},
        {11, {11, 12, 13, 14, 14, 15}},
    }};
    return sets;
}

TMainWindow::TMainWindow(TMainForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setObjectName("MainForm");
    commands_ = new TMainWindowCommands(*this, form_);
    testCommands_ = std::make_unique<TTestCommands>(*this, form_);
    BuildWidgets();
    const TMenuCommands commands = Commands();
    BuildMainMenu(*menuBar(), commands);
    // The Add button's drop-down offers the Test menu's "New" items, one per method.
    if (auto* add = findChild<QToolButton*>("AddBtn"))
        if (QAction* newItems = FindMenuItem(*menuBar(), "New1"); newItems && newItems->menu()) {
            add->setMenu(newItems->menu());
            add->setPopupMode(QToolButton::MenuButtonPopup);
        }
    InstallPanePopups(commands);
    InstallReportsMenu(*menuBar(), [this] { return form_.FCurrentFolderId; });
    fileMenu_ = new TFileMenu(*menuBar(), form_, [this] { return SelectedTests(); }, this);
    commands_->InstallOnList(*list_);
    commands_->InstallOnList(*icons_);
    // Enter or a double click on a test row opens its properties.
    if (EditorSlots().OpenEditTestDialog)
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(icons_)})
            connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
                if (model_->TestAt(index.row())) EditSelectedTest();
            });
    LoadLanguage();
#if QT_CONFIG(sessionmanager)
    // The session manager asks before the desktop session ends: the window closes as it would at a
    // system shutdown, so the list is kept by the close's rules rather than lost with the display.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!SessionEnding(manager.allowsInteraction())) manager.cancel();
        manager.release();
    }, Qt::DirectConnection);
#endif
    // The View menu holds the hand-over to the log analyser, whose program may come or go.
    for (const char* name : {"Test1", "View1"})
        if (QAction* menu = FindMenuItem(*menuBar(), name); menu && menu->menu())
            connect(menu->menu(), &QMenu::aboutToShow, this, [this] { testCommands_->UpdateMenuStates(nullptr); });
    trayMenu_ = new QMenu(this);
    BuildTrayMenu(*trayMenu_, Commands());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(trayMenu_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) RxTrayIcon1Click();
        });
    }
    animation_.setInterval(300);
    connect(&animation_, &QTimer::timeout, this, [this] { NextTrayFrame(); });
    LoadLayout();
    form_.SetView(this);
    // The tray icon is on while [Environ] MinToTray is; off, the window has its task-bar button only.
    SetTrayActive(Settings()->Environ.MinToTray);
    SettingsApplied(false);
    ListReplaced();
    StateChanged();
    form_.SetStayOnTop(Settings()->Environ.StayFormTop);
}

TMainWindow::~TMainWindow() {
    if (form_.View() == this) form_.SetView(nullptr);
}

void TMainWindow::BuildWidgets() {
    auto* bar = addToolBar("ToolBar1");
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    const auto button = [bar, this](const char* name, const QString& text, bool enabled) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setEnabled(enabled);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    // Add and Edit need the test editors, which the monitor installs at start-up; where none are installed
    // they stay disabled, as their menu items do.
    auto* add = button("AddBtn", "Add", static_cast<bool>(EditorSlots().OpenNewTestDialog));
    auto* edit = button("EditBtn", "Edit", static_cast<bool>(EditorSlots().OpenEditTestDialog));
    connect(add, &QToolButton::clicked, this, [this] { NewTest(-1); });
    connect(edit, &QToolButton::clicked, this, [this] { EditSelectedTest(); });
    auto* del = button("DelBtn", "Remove", true);
    auto* refresh = button("RefreshBtn", "Refresh", true);
    auto* reset = button("ResetBtn", "Reset", true);
    onOffSeparator_ = bar->addSeparator();  // ToolButton8: goes with the start button
    onOffBtn_ = button("NorvanOnOffBtn", "Start", true);
    onOffBtnAction_ = bar->actions().back();
    alertBtn_ = new QToolButton(this);
    alertBtn_->setObjectName("AlertBtn");
    alertBtn_->setText("Enable Alerts");
    alertBtnAction_ = bar->addWidget(alertBtn_);
    bar->addSeparator();
    colorsBtn_ = button("FolderColorsBtn", "Use color palette", true);
    colorsBtn_->setCheckable(true);
    newFolderBtn_ = button("NewFolderBtn", "New folder", false);
    connect(newFolderBtn_, &QToolButton::clicked, this, [this] { NewFolder(false); });

    connect(del, &QToolButton::clicked, this, [this] { DeleteSelectedTests(); });
    // Refresh and Reset act on the current folder (with its subfolders when they are shown), not on
    // the selection: the menu's items serve the selection.
    connect(refresh, &QToolButton::clicked, this, [this] { testCommands_->Refreshthisfolder1Click(); });
    connect(reset, &QToolButton::clicked, this, [this] { testCommands_->ResetBtnClick(); });
    connect(onOffBtn_, &QToolButton::clicked, this, [this] { Guarded(kRightMonitoring, [this] { form_.ToggleMonitoring(); }); });
    connect(alertBtn_, &QToolButton::clicked, this, [this] { Guarded(kRightAlerts, [this] { AlertsChanged(true); }); });
    connect(colorsBtn_, &QToolButton::toggled, this, [this](bool on) {
        if (on != form_.CalculateFolderColors()) form_.SetCalculateFolderColors(on);
    });

    hSplit_ = new QSplitter(Qt::Horizontal, this);
    hSplit_->setObjectName("Splitter1");
    treePane_ = new QWidget(hSplit_);
    treePane_->setObjectName("Panel2");
    auto* treeLayout = new QVBoxLayout(treePane_);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tree_ = new TFolderTreeView(form_, treePane_);
    treeLayout->addWidget(tree_);
    connect(tree_, &TFolderTreeView::FolderChosen, this, [this](int32_t id) { form_.SetCurrentFolder(id); });

    auto* right = new QWidget(hSplit_);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    folderLine_ = new QWidget(right);
    folderLine_->setObjectName("Panel4");
    auto* lineLayout = new QHBoxLayout(folderLine_);
    lineLayout->setContentsMargins(2, 2, 2, 2);
    folderPath_ = new QLineEdit(folderLine_);
    folderPath_->setObjectName("FolderLine");
    folderPath_->setReadOnly(true);
    lineLayout->addWidget(folderPath_);
    auto* chooser = new QToolButton(folderLine_);
    chooser->setObjectName("FoldersTreeBtn");
    chooser->setText("...");
    connect(chooser, &QToolButton::clicked, this, [this] {
        const int32_t id = SelectFolderDialog(form_.Folders(), form_.FCurrentFolderId, {}, this);
        if (id >= 0) form_.SetCurrentFolder(id);
    });
    lineLayout->addWidget(chooser);
    rightLayout->addWidget(folderLine_);

    vSplit_ = new QSplitter(Qt::Vertical, right);
    vSplit_->setObjectName("Splitter2");
    model_ = new TTestListModel(form_, this);
    listStyles_ = new QStackedWidget(vSplit_);
    list_ = new QTableView(listStyles_);
    list_->setObjectName("HostList1");
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->horizontalHeader()->setHighlightSections(false);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { form_.SortByColumnField(model_->FieldOfColumn(column)); });
    // The header flips its own marker on a click; the marker shows the folder's first key instead.
    connect(list_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        if (!showingMarker_) ShowSortMarker();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        HostList1SelectItem();
        testCommands_->UpdateMenuStates(nullptr);
    });
    icons_ = new QListView(listStyles_);
    icons_->setObjectName("HostIcons");
    icons_->setModel(model_);
    icons_->setModelColumn(0);
    icons_->setSelectionModel(list_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setDragEnabled(true);
    icons_->setDragDropMode(QAbstractItemView::DragOnly);
    icons_->setDefaultDropAction(Qt::MoveAction);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    listStyles_->addWidget(list_);
    listStyles_->addWidget(icons_);

    bottom_ = new QStackedWidget(vSplit_);
    info_ = new TInfoPane(form_, bottom_);
    quickLog_ = new TQuickLogView(form_, bottom_);
    bottom_->addWidget(info_);
    bottom_->addWidget(quickLog_);
    vSplit_->addWidget(listStyles_);
    vSplit_->addWidget(bottom_);
    // A new window size goes to the list: the pane below keeps its height.
    vSplit_->setStretchFactor(0, 1);
    vSplit_->setStretchFactor(1, 0);
    // A height set by hand is the one of the window's state (normal or maximised).
    connect(vSplit_, &QSplitter::splitterMoved, this, [this] { NoteInfoPaneHeight(); });
    rightLayout->addWidget(vSplit_);
    hSplit_->addWidget(treePane_);
    hSplit_->addWidget(right);
    hSplit_->setStretchFactor(1, 1);
    setCentralWidget(hSplit_);
    statusBar()->setObjectName("StatusBar1");
    resize(1000, 640);
}

void TMainWindow::Guarded(uint16_t rights, const std::function<void()>& fn) {
    if (!CheckUserRights(rights, true)) return;
    TempUserID = -1;  // a temporary login serves one command
    fn();
}

void TMainWindow::Pausemonitoring1Click() {
    const bool either = CheckUserRights(kRightMonitoring, false) || CheckUserRights(kRightAlerts, false);
    if (!either && !CheckUserRights(kRightMonitoring | kRightAlerts, true)) return;
    // Read before the temporary login is given up: the groups follow the rights of whoever opened it.
    const bool monitoring = CheckUserRights(kRightMonitoring, false);
    const bool alerting = CheckUserRights(kRightAlerts, false);
    TempUserID = -1;
    TPauseForm dialog(this);
    dialog.EnableGroups(monitoring, alerting);
    const bool wasMonitorPaused = TMainForm::MonitorPausedNow();
    const bool wasAlertsPaused = TMainForm::AlertsPausedNow();
    if (dialog.exec() != QDialog::Accepted) return;
    form_.ApplyPause(wasMonitorPaused, wasAlertsPaused);
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

void TMainWindow::AlertsChanged(bool enable) {
    if (enable)
        form_.EnableAlerts();
    else
        form_.DisableAlerts();
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

TMenuCommands TMainWindow::Commands() {
    TMenuCommands c;
    AddFileMenuCommands(c, form_, [this] { return SelectedTests(); });
    c["Exit1"] = c["Exit2"] = [this] { close(); };
    c["FoldersTree1"] = [this] {
        treePane_->setVisible(treePane_->isHidden());
        if (treePane_->isHidden() && folderLine_->isHidden()) folderLine_->show();
        UpdateMenuStates();
    };
    c["FolderLine1"] = [this] {
        folderLine_->setVisible(folderLine_->isHidden());
        UpdateMenuStates();
    };
    c["InfoPane1"] = [this] {
        const bool shown = !bottom_->isHidden() && bottom_->currentWidget() == info_;
        ShowPane(false);
        bottom_->setVisible(!shown);
        UpdateMenuStates();
    };
    c["QuickLog1"] = [this] {
        const bool shown = !bottom_->isHidden() && bottom_->currentWidget() == quickLog_;
        ShowPane(true);
        bottom_->setVisible(!shown);
        UpdateMenuStates();
    };
    c["StatusBar2"] = [this] {
        statusBar()->setVisible(statusBar()->isHidden());
        UpdateMenuStates();
    };
    c["StartMonitoring1"] = [this] { Guarded(kRightMonitoring, [this] { form_.StartMonitoring(); }); };
    c["StopMonitoring1"] = [this] { Guarded(kRightMonitoring, [this] { form_.StopMonitoring(); }); };
    // The tray's item works for whoever sits at the machine: no rights check.
    c["StartStop1"] = [this] { form_.ToggleMonitoring(); };
    c["EnableAlerts1"] = [this] { Guarded(kRightAlerts, [this] { AlertsChanged(true); }); };
    c["Pausemonitoring1"] = [this] { Pausemonitoring1Click(); };
    c["DisableAlerts1"] = [this] { Guarded(kRightAlerts, [this] { AlertsChanged(false); }); };
    c["Delete1"] = [this] { DeleteSelectedTests(); };
    testCommands_->AddCommands(c);
    c["Restore1"] = [this] { RestoreFromTray(); };
    c["SetBlueIcon1"] = [this] { form_.SetBlueTrayIcon(); };
    c["NewFolder1"] = [this] { NewFolder(false); };
    c["NewSubfolder1"] = [this] { NewFolder(true); };
    c["RenameFolder1"] = [this] {
        const TFolderRec* f = form_.Folders().FindById(form_.FCurrentFolderId);
        if (!f) return CurrentPrompt().ShowMessage("Please, select a folder");
        Guarded(kRightConfigure, [this, id = f->Id, old = f->Name] {
            // The prompt's line takes a name of any length: one longer than the test list holds is
            // refused by the rename, never cut to fit a line edit and saved so.
            std::string name = old;
            if (AskTextLine("Rename folder", "Rename to", name)) form_.RenameFolder(id, name);
        });
    };
    c["RemoveFolder1"] = [this] { Guarded(kRightRemove, [this] { form_.RemoveFolder(form_.FCurrentFolderId); }); };
    AddEditorCommands(c);
    commands_->AddCommands(c);
    return c;
}

void TMainWindow::AddEditorCommands(TMenuCommands& c) {
    // An item whose editor is not in the program (an empty slot) gets no command and stays disabled.
    // The editors check the operator's rights themselves.
    const TEditorSlots& table = EditorSlots();
    if (table.ShowColorProfiles)
        c["Colorschemes1"] = [fn = table.ShowColorProfiles] { fn(Settings()->Interface.DefaultMonPaletteID); };
    if (table.EditMailTemplates) c["Mailprofiles1"] = [fn = table.EditMailTemplates] { fn(-1); };
    // The Reports menu's manager keeps the same report profiles the Reports menu lists.
    if (table.EditReportProfiles)
        c["Reportprofiles1"] = c["ReportManager1"] = [fn = table.EditReportProfiles] { fn(-1); };
    if (table.ShowOptions) {
        // The menu opens the page used last; the automatic reports command opens its page.
        c["Options1"] = [fn = table.ShowOptions] { fn(-1); };
        c["AutoGenerate1"] = [fn = table.ShowOptions] { fn(14); };
    }
    if (table.EditFolderProperties)
        c["FolderProperties1"] = [this, fn = table.EditFolderProperties] {
            const TFolderRec* f = form_.Folders().FindById(form_.FCurrentFolderId);
            if (!f) return CurrentPrompt().ShowMessage("Please, select a folder");
            if (!fn(f->Id, nullptr)) return;
            form_.SetModified(true);
            FolderPropertiesChanged();
        };
    if (table.EditSchedules) c["Schedules1"] = [fn = table.EditSchedules] { fn(-1); };
    if (table.EditActionProfiles) c["Actionsprofiles1"] = [fn = table.EditActionProfiles] { fn(""); };
    if (table.OpenNewTestDialog)
        for (int m = 0; m < kTestMethodCount; ++m) c[NewTestItemName(m)] = [this, m] { NewTest(m); };
    if (table.OpenEditTestDialog) c["Edit1"] = [this] { EditSelectedTest(); };
    if (table.EditUsers) c["Operators1"] = [fn = table.EditUsers] { fn(CurrentUserID); };
    if (table.EditUserVariables)
        c["Globalmacrovariables1"] = [fn = table.EditUserVariables] {
            if (!fn(UDVList)) return;
            try {
                UDVList.SaveToFile(ProgramFolder() + "udvmacro.lst");
            } catch (const std::exception& e) {
                CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
            }
        };
}

void TMainWindow::FolderPropertiesChanged() {
    // The current folder's columns and sort order may have changed, and any folder's colours.
    model_->ApplyColumns();
    SizeColumns();
    ShowSortMarker();
    FolderColorsChanged();
}

void TMainWindow::SizeColumns() {
    QHeaderView* header = list_->horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int w = model_->WidthOfColumn(c);
        header->resizeSection(c, w > 0 ? w : 100);
    }
}

void TMainWindow::FirstActivation() {
    if (firstActivationDone_) return;
    firstActivationDone_ = true;
    const auto& firstRun = EditorSlots().OpenOptionsFirstRun;
    if (!firstRun) return;
    // The question is asked once per user: the mark lives in the user's own registry store.
    TRegistry reg(TRegistryScope::User);
    if (!reg.OpenKey(kFirstRunRegistryKey, true)) return;
    if (reg.ValueExists("OptWizardVer") && reg.ReadInteger("OptWizardVer") > 0) return;
    reg.WriteInteger("OptWizardVer", 1);
    reg.Commit();
    CurrentPrompt().ShowMessage("Before using the software it is recommended that you take time to customize some basic "
                                "options.");
    firstRun();
    FolderPropertiesChanged();
}

void TMainWindow::NewFolder(bool asSubfolder) {
    Guarded(kRightAdd, [this, asSubfolder] { form_.AddFolder(form_.FCurrentFolderId, asSubfolder); });
}

void TMainWindow::ShowPane(bool quickLog) {
    // The info pane and the quick log share the place below the list; one of them shows.
    bottom_->setCurrentWidget(quickLog ? static_cast<QWidget*>(quickLog_) : static_cast<QWidget*>(info_));
    if (quickLog) HostList1SelectItem();
}

void TMainWindow::LoadLanguage() { ApplyLanguageFile(*menuBar(), ProgramFolder() + "/language.ini"); }

void TMainWindow::LoadLayout() {
    try {
        const TIniFile ini = SettingsIni();
        treePane_->setVisible(ini.ReadBool("Interface", "ViewFolders", true));
        folderLine_->setVisible(ini.ReadBool("Interface", "ViewFolderLine", false));
        const bool infoPane = ini.ReadBool("Interface", "ViewInfoPane", true);
        const bool quickLog = ini.ReadBool("Interface", "ViewQuickLog", false);
        statusBar()->setVisible(ini.ReadBool("Interface", "ViewStatusBar", true));
        infoPaneHeight_ = ini.ReadInteger("Interface", "InfoPaneHeight", infoPaneHeight_);
        infoPaneHeightMax_ = ini.ReadInteger("Interface", "InfoPaneHeightMax", infoPaneHeightMax_);
        const int quickLogHeight = ini.ReadInteger("Interface", "QuickLogHeight", 120);
        const int treeWidth = ini.ReadInteger("Interface", "TreePaneWidth", 200);
        for (int i = 0; i < 5; ++i)
            if (const int w = ini.ReadInteger("Interface", "QLColumn" + std::to_string(i) + "Width", -1); w > 0)
                quickLog_->setColumnWidth(i, w);
        ShowPane(quickLog);
        bottom_->setVisible(quickLog || infoPane);
        hSplit_->setSizes({treeWidth, width() - treeWidth});
        const int paneHeight = quickLog ? quickLogHeight : infoPaneHeight_;
        vSplit_->setSizes({height() - paneHeight, paneHeight});
    } catch (const std::exception&) {
        // A settings file that cannot be read leaves the built-in layout.
    }
    UpdateMenuStates();
}

void TMainWindow::SaveLayout(TIniFile& ini) {
    ini.WriteBool("Interface", "ViewFolders", !treePane_->isHidden());
    ini.WriteBool("Interface", "ViewFolderLine", !folderLine_->isHidden());
    const bool quickLog = bottom_->currentWidget() == quickLog_;
    ini.WriteBool("Interface", "ViewInfoPane", !bottom_->isHidden() && !quickLog);
    ini.WriteBool("Interface", "ViewQuickLog", !bottom_->isHidden() && quickLog);
    ini.WriteBool("Interface", "ViewStatusBar", !statusBar()->isHidden());
    const QList<int> v = vSplit_->sizes();
    if (v.size() == 2 && !bottom_->isHidden() && quickLog) ini.WriteInteger("Interface", "QuickLogHeight", v[1]);
    NoteInfoPaneHeight();
    ini.WriteInteger("Interface", "InfoPaneHeight", infoPaneHeight_);
    ini.WriteInteger("Interface", "InfoPaneHeightMax", infoPaneHeightMax_);
    const QList<int> h = hSplit_->sizes();
    if (!h.isEmpty() && !treePane_->isHidden()) ini.WriteInteger("Interface", "TreePaneWidth", h[0]);
    for (int i = 0; i < quickLog_->columnCount(); ++i)
        ini.WriteInteger("Interface", "QLColumn" + std::to_string(i) + "Width", quickLog_->columnWidth(i));
}

void TMainWindow::UpdateMenuStates() {
    const auto check = [this](const char* name, bool on) {
        if (QAction* a = FindMenuItem(*menuBar(), name)) a->setChecked(on);
    };
    check("FoldersTree1", !treePane_->isHidden());
    check("FolderLine1", !folderLine_->isHidden());
    check("InfoPane1", !bottom_->isHidden() && bottom_->currentWidget() == info_);
    check("QuickLog1", !bottom_->isHidden() && bottom_->currentWidget() == quickLog_);
    check("StatusBar2", !statusBar()->isHidden());
    const auto enable = [this](const char* name, bool on) {
        if (QAction* a = FindMenuItem(*menuBar(), name)) a->setEnabled(on);
    };
    const bool monitoring = form_.IsMonitoring();
    const bool alertsOff = form_.AlertsDisabled();
    enable("StartMonitoring1", !monitoring);
    enable("StopMonitoring1", monitoring);
    enable("EnableAlerts1", alertsOff);
    enable("DisableAlerts1", !alertsOff);
    enable("Save1", form_.FModified || form_.HoldsDamagedList());
    if (testCommands_) testCommands_->UpdateMenuStates(nullptr);
    for (QAction* a : trayMenu_ ? trayMenu_->actions() : QList<QAction*>())
        if (a->objectName() == "SetBlueIcon1") a->setEnabled(form_.TrayIconSet() != 0);
}

// --- what the controller tells the window ---

void TMainWindow::StoreColumnWidths() {
    // The folder whose columns are shown keeps the widths the user set.
    if (shownColumnsFolder_ >= 0 && shownGeneration_ == form_.ListGeneration() && model_->columnCount() > 0) {
        std::vector<int> widths;
        for (int c = 0; c < model_->columnCount(); ++c) widths.push_back(list_->horizontalHeader()->sectionSize(c));
        form_.StoreColumnWidths(shownColumnsFolder_, widths);
    }
}

void TMainWindow::ListReplaced() {
    StoreColumnWidths();
    shownColumnsFolder_ = form_.FCurrentFolderId;
    shownGeneration_ = form_.ListGeneration();
    tree_->FillFolderTree();
    model_->ApplyColumns();
    if (!form_.Folders().FindById(form_.FCurrentFolderId)) model_->RebuildList();
    SizeColumns();
    const TFolderRec* current = form_.Folders().FindById(form_.FCurrentFolderId);
    // "New folder" makes a sibling of the current folder: the top folder has none.
    newFolderBtn_->setEnabled(current && current->ParentId != -1);
    folderPath_->setText(Q(form_.Folders().FindById(form_.FCurrentFolderId)
                               ? form_.Folders().GetFolderPath(form_.FCurrentFolderId)
                               : std::string()));
    ShowSortMarker();
    HostList1SelectItem();
    StateChanged();
}

void TMainWindow::TestChanged(TCustomTest& test, bool refreshPane) {
    model_->UpdateTest(test);
    if (!refreshPane) return;
    const auto selected = list_->selectionModel()->selectedRows();
    if (selected.size() == 1 && model_->TestAt(selected.front().row()) == &test) {
        HostList1SelectItem();
    } else if (selected.size() != 1 || !model_->TestAt(selected.front().row())) {
        // The summary counts the tests performed: it follows every result.
        info_->ShowTestsPerformed();
    }
}

void TMainWindow::TestAdded(TCustomTest& test) {
    model_->AddTest(test);
    CountsChanged();
}

void TMainWindow::TestDeleted(TCustomTest& test) {
    model_->RemoveTest(test);
    CountsChanged();
}

void TMainWindow::CountsChanged() {
    // The summary counts the list's tests and rows: one refresh after a burst of adds (an import), once
    // the event loop turns, rather than one per test.
    if (countsPending_) return;
    countsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        countsPending_ = false;
        const auto selected = list_->selectionModel()->selectedRows();
        if (selected.size() != 1 || !model_->TestAt(selected.front().row())) HostList1SelectItem();
    });
}

void TMainWindow::SortList() {
    model_->Sort();
    ShowSortMarker();
}

void TMainWindow::FolderColorsChanged() {
    tree_->RefreshColors();
    model_->FolderColorsChanged();
    if (!bottom_->isHidden() && bottom_->currentWidget() == quickLog_) HostList1SelectItem();
}

void TMainWindow::StateChanged() {
    setWindowTitle(WindowTitle(form_.Caption()));
    const bool monitoring = form_.IsMonitoring();
    onOffBtn_->setText(monitoring ? "Stop" : "Start");
    // While monitoring runs the start button leaves the tool bar; the menus and the tray stop it.
    onOffBtnAction_->setVisible(!monitoring);
    onOffSeparator_->setVisible(!monitoring);
    alertBtnAction_->setVisible(form_.AlertButtonVisible());
    {
        const QSignalBlocker block(colorsBtn_);
        colorsBtn_->setChecked(form_.CalculateFolderColors());
    }
    UpdateMenuStates();
    UpdateTray();
    const QString status = EscapedText(form_.StatusText());  // it names the selected test
    if (statusBar()->currentMessage() != status) statusBar()->showMessage(status);
}

void TMainWindow::SettingsApplied(bool) {
    ApplyPaletteColors();
    ApplyFonts();
    ApplyListViewStyle();
    // Folder rows come and go with [Interface] ShowSubfolders; the columns follow the folder's layout.
    ListReplaced();
    if (commands_) commands_->SettingsApplied();
}

void TMainWindow::ApplyPaletteColors() {
    const TPaletteRec p = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    const QColor bg = ToQColor(p.Colors[kListBackgroundElement].Background);
    const QColor text = ToQColor(p.Colors[kListTextElement].Text);
    for (QWidget* w : std::initializer_list<QWidget*>{list_, icons_, tree_, info_, quickLog_}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, bg);
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::WindowText, text);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

void TMainWindow::ApplyFonts() {
    const auto s = Settings();
    QFont font(Q(s->Environ.FontName), s->Environ.FontSize > 0 ? s->Environ.FontSize : 8);
    for (QWidget* w : std::initializer_list<QWidget*>{list_, icons_, tree_, quickLog_}) w->setFont(font);
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void TMainWindow::ApplyListViewStyle() {
    // [Norvan] MonitorStyle: 0 the report view (a table with the folder's columns; the grid follows
    // [Norvan] ShowGrid), 1 a list of names in columns, 2 large icons, 3 small icons in rows.
    const auto s = Settings();
    list_->setShowGrid(s->Norvan.ShowGrid);
    const int style = s->Norvan.MonitorStyle;
    if (style < 1 || style > 3) {
        listStyles_->setCurrentWidget(list_);
        return;
    }
    const int small = list_->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int large = list_->style()->pixelMetric(QStyle::PM_LargeIconSize);
    icons_->setViewMode(style == 2 ? QListView::IconMode : QListView::ListMode);
    icons_->setFlow(style == 1 ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setIconSize(QSize(style == 2 ? large : small, style == 2 ? large : small));
    icons_->setGridSize(style == 2 ? QSize(large * 3, large * 2 + icons_->fontMetrics().height()) : QSize());
    icons_->setSpacing(style == 2 ? 0 : 2);
    icons_->setMovement(QListView::Static);
    icons_->setWordWrap(style == 2);
    icons_->doItemsLayout();
    listStyles_->setCurrentWidget(icons_);
}

QWidget* TMainWindow::ShownListView() const { return listStyles_->currentWidget(); }

void TMainWindow::ShowSortMarker() {
    QHeaderView* header = list_->horizontalHeader();
    const QSignalBlocker block(header);
    showingMarker_ = true;
    TSortKeys keys{};
    const int count = form_.Folders().FindById(form_.FCurrentFolderId)
                          ? form_.Folders().GetSortKeysById(form_.FCurrentFolderId, keys)
                          : 0;
    int column = -1;
    for (int c = 0; count > 0 && c < model_->columnCount() && column < 0; ++c)
        if (model_->FieldOfColumn(c) == keys[0].FieldId) column = c;
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0) header->setSortIndicator(column, keys[0].Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    showingMarker_ = false;
    header->viewport()->update();
}

std::vector<TCustomTest*> TMainWindow::SelectedTests() const {
    std::vector<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<TCustomTest*> out;
    for (int r : rows)
        if (TCustomTest* t = model_->TestAt(r)) out.push_back(t);
    return out;
}

TCustomTest* TMainWindow::SelectNeighbour(int step) {
    const QModelIndex current = list_->selectionModel()->currentIndex();
    int row = current.isValid() ? current.row() : -1;
    if (row < 0) {
        const auto selected = list_->selectionModel()->selectedRows();
        if (selected.isEmpty()) return nullptr;
        row = selected.front().row();
    }
    for (int r = row + step; r >= 0 && r < model_->rowCount(); r += step) {
        if (TCustomTest* t = model_->TestAt(r)) {
            const QModelIndex index = model_->index(r, 0);
            list_->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            list_->scrollTo(index);
            return t;
        }
    }
    return nullptr;
}

TCustomTest* TMainWindow::NextTestItem() { return SelectNeighbour(1); }
TCustomTest* TMainWindow::PreviousTestItem() { return SelectNeighbour(-1); }

void TMainWindow::NewTest(int method) {
    const auto& open = EditorSlots().OpenNewTestDialog;
    if (!open) return;
    if (!form_.Folders().FindById(form_.FCurrentFolderId)) return CurrentPrompt().ShowMessage("Please, select a folder");
    // A single selected test puts the new test beside it.
    const auto selected = list_->selectionModel()->selectedRows();
    int32_t folder = form_.FCurrentFolderId;
    if (selected.size() == 1)
        if (const TCustomTest* t = model_->TestAt(selected.front().row())) folder = t->FolderId;
    TTestDialogTargets targets;
    targets.Tests = &form_.Tests();
    targets.Folders = &form_.Folders();
    targets.IsMonitoring = [this] { return form_.IsMonitoring(); };
    open(folder, method, targets);
}

void TMainWindow::EditSelectedTest() {
    const auto& open = EditorSlots().OpenEditTestDialog;
    if (!open) return;
    const std::vector<TCustomTest*> tests = SelectedTests();
    if (tests.empty()) return CurrentPrompt().ShowMessage("Please, select a test");
    TTestDialogTargets targets;
    targets.Tests = &form_.Tests();
    targets.Folders = &form_.Folders();
    targets.IsMonitoring = [this] { return form_.IsMonitoring(); };
    // Several tests are edited together; the editor holds them by id.
    if (const auto& together = EditorSlots().EditTestsTogether; together && tests.size() > 1) {
        std::vector<int32_t> ids;
        ids.reserve(tests.size());
        for (const TCustomTest* t : tests) ids.push_back(t->TestId);
        together(ids, targets);
        return;
    }
    targets.NextTest = [this] { return NextTestItem(); };
    targets.PreviousTest = [this] { return PreviousTestItem(); };
    open(*tests.front(), targets);
}

void TMainWindow::HostList1SelectItem() {
    const auto selected = list_->selectionModel()->selectedRows();
    TCustomTest* only = selected.size() == 1 ? model_->TestAt(selected.front().row()) : nullptr;
    if (only) {
        info_->ShowTest(*only);
    } else {
        TListSummary s;
        s.FolderRows = model_->FolderRowCount();
        s.TestRows = model_->rowCount() - s.FolderRows;
        for (const QModelIndex& i : selected) ++(model_->TestAt(i.row()) ? s.SelectedTests : s.SelectedFolders);
        info_->ShowSummary(s);
    }
    if (bottom_->isHidden() || bottom_->currentWidget() != quickLog_) return;
    if (only) {
        quickLog_->ShowTest(*only);
    } else {
        std::vector<const TCustomTest*> tests;
        for (int r = 0; r < model_->rowCount(); ++r)
            if (const TCustomTest* t = model_->TestAt(r)) tests.push_back(t);
        quickLog_->ShowTests(tests);
    }
}

void TMainWindow::SetStayOnTop(bool on) {
    if (on == windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    // The toolkit hides a window whose flags change; a shown one comes back as it was.
    const bool shown = isVisible();
    const Qt::WindowStates state = windowState();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        setWindowState(state);
        show();
    }
}

// --- tray icon ---

void TMainWindow::SetTrayActive(bool on) {
    trayActive_ = on;
    if (tray_) tray_->setVisible(on);
    UpdateTray();
}

void TMainWindow::UpdateTray() {
    const int set = std::clamp(form_.TrayIconSet(), 0, 2);
    const bool animate = trayActive_ && form_.TrayAnimated() && form_.IsMonitoring();
    if (set != shownSet_) {
        // A new set starts at its resting picture; the animation goes on as it was.
        shownSet_ = set;
        animation_.stop();
        frame_ = 0;
        trayPicture_ = TrayIconSets()[static_cast<size_t>(set)].Resting;
    }
    if (animate && !animation_.isActive()) animation_.start();
    if (!animate && animation_.isActive()) {
        animation_.stop();
        trayPicture_ = TrayIconSets()[static_cast<size_t>(set)].Resting;
    }
    if (tray_) {
        tray_->setIcon(QIcon(TrayImage(trayPicture_)));
        // The hint names tests and folders: shown as written, whatever they look like.
        tray_->setToolTip(EscapedText(form_.TrayHint(), TTextLines::Kept).replace("\r\n", "\n"));
    }
    setWindowIcon(QIcon(TrayImage(TrayIconSets()[static_cast<size_t>(set)].Resting)));
}

void TMainWindow::NextTrayFrame() {
    const auto& frames = TrayIconSets()[static_cast<size_t>(shownSet_ < 0 ? 0 : shownSet_)].Frames;
    trayPicture_ = frames[frame_ % frames.size()];
    ++frame_;
    if (tray_) tray_->setIcon(QIcon(TrayImage(trayPicture_)));
}

void TMainWindow::DeleteSelectedTests() {
    const auto tests = SelectedTests();
    if (tests.empty()) return CurrentPrompt().ShowMessage("Please, select a test(s)");
    Guarded(kRightRemove, [this, tests] { form_.RemoveTests(tests); });
}

void TMainWindow::RestoreFromTray() {
    // Back from the tray or the task bar in the state it had before: a maximised window stays maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainWindow::RxTrayIcon1Click() {
    RestoreFromTray();
    commands_->RaiseToolWindows();
}

// --- placement and window state ---

void TMainWindow::NoteInfoPaneHeight() {
    const QList<int> v = vSplit_->sizes();
    if (v.size() != 2 || bottom_->isHidden() || bottom_->currentWidget() != info_ || isMinimized() || !isVisible())
        return;
    (isMaximized() ? infoPaneHeightMax_ : infoPaneHeight_) = v[1];
}

void TMainWindow::ApplyInfoPaneHeight() {
    if (bottom_->isHidden() || bottom_->currentWidget() != info_ || isMinimized()) return;
    const int h = isMaximized() ? infoPaneHeightMax_ : infoPaneHeight_;
    if (h < 0) return;  // none saved for this state yet
    const QList<int> v = vSplit_->sizes();
    if (v.size() == 2) vSplit_->setSizes({std::max(0, v[0] + v[1] - h), h});
}

int TMainWindow::WindowStateNumber() const {
    if (isMinimized()) return 0;
    return isMaximized() ? 1 : 2;
}

void TMainWindow::ShowInitialState(const std::vector<std::string>& args) {
    // Where the window was at the last close, as long as it was of a usable size.
    int lastState = 2;
    bool restored = false;
    try {
        const TIniFile ini(SettingsFilePath(), TIniFile::TUnreadable::AsEmpty);
        const int w = ini.ReadInteger("Placement", "Width", 0), h = ini.ReadInteger("Placement", "Height", 0);
        if (w >= 100 && h >= 100) {
            RestorePlace(this, {ini.ReadInteger("Placement", "Left", x()), ini.ReadInteger("Placement", "Top", y()), w, h});
            restored = true;
        }
        lastState = ini.ReadInteger("Placement", "State", 2);
    } catch (const std::exception&) {
        // The built-in place.
    }
    // The built-in place is fitted to the screen before the window shows in any state: without a window
    // manager a maximised window keeps this size, and a restored one comes back to it. A saved place was
    // fitted as it was restored, and comes back as it was left.
    if (!restored) KeepOnScreen(this);
    switch (InitialWindowState(args, Settings()->Environ.WinStatusMode, lastState)) {
    case 0: showMinimized(); break;
    case 1: showMaximized(); break;
    default: showNormal(); break;
    }
}

void TMainWindow::SavePlacement(TIniFile& ini) {
    NoteInfoPaneHeight();
    // The normal place also of a maximised or minimised window, so that it comes back to it.
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (g.isValid()) {
        ini.WriteInteger("Placement", "Left", g.x());
        ini.WriteInteger("Placement", "Top", g.y());
        ini.WriteInteger("Placement", "Width", g.width());
        ini.WriteInteger("Placement", "Height", g.height());
    }
    ini.WriteInteger("Placement", "State", WindowStateNumber());
}

// --- window events ---

bool TMainWindow::SessionEnding(bool mayAsk) {
    form_.FSessionEnding = true;
    if (!mayAsk || closing_) return true;
    return close();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        bool canClose = true;
        form_.FormCloseQuery(canClose);
        if (!canClose) {
            event->ignore();
            return;
        }
        closing_ = true;
    }
    SetTrayActive(false);
    event->accept();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The panes have their new sizes here: the pane height of the new state goes over the share the
    // splitter gave it.
    if (paneHeightPending_) {
        paneHeightPending_ = false;
        ApplyInfoPaneHeight();
    }
}

void TMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The info pane has a height of its own for the maximised and for the normal window; the new size
    // is laid out first.
    if (!isMinimized()) {
        paneHeightPending_ = true;
        QTimer::singleShot(0, this, [this] { ApplyInfoPaneHeight(); });
    }
    const bool minToTray = Settings()->Environ.MinToTray;
    if (isMinimized()) {
        // Minimized to the tray: the window leaves the task bar while the tray icon shows.
        if (minToTray && tray_) {
            SetTrayActive(true);
            QTimer::singleShot(0, this, [this] { hide(); });
        }
    } else {
        SetTrayActive(minToTray);
    }
}

}  // namespace nv::ui
