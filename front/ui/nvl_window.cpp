/*
 * Shows two panes side by side, each with a folder tree above a list of tests, plus one
 * file-selection panel that can cover either pane. The controller form_ holds the data: user
 * actions are passed to it, it answers through OnChanged with a pane and a set of change bits, and
 * the window refills the views concerned. While views are refilled, filling_ is set so that the
 * signals this causes are not taken for user input. Menu commands are kept by name in commands_
 * and shared by the menu bar, shortcuts and pop-up menus. Widgets and commands have to exist
 * before options are applied or panes filled.
 */
#include "front/ui/nvl_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/base/prompt.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "widgets/about_box.h"
#include "widgets/printing.h"
#include "widgets/view_images.h"
#include "widgets/display_text.h"
#include "front/ui/diags_form.h"
#include "front/ui/editor_slots.h"
#include "front/ui/folder_tree.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/ui_colors.h"
#include "widgets/window_placement.h"

namespace nv::ui {

namespace {

// The index is the column number used throughout: for the header, the cell texts from ItemTexts,
// the saved widths and the "Sort tests by" commands. Reordering the titles alone would put them
// over the wrong data.
const char* const kColumnTitles[kNVLColumnCount] = {
    "Test Name", "Test Method", "Comment", "Interval", "Schedule", "Alert profile", "Master Test",
    "Related URL", "Private Log", "Creation Time", "Modification Time"};

// A cell, a file name or a caption read from a list file or a folder shows escaped, one line each.
QString Q(const std::string& s) { return DisplayText(s); }

// Both the constructor and closeEvent take the path from here, so the place is read from the file
// it was written to.
std::string PlacementFile() {
    return (std::filesystem::path(ProgramFolder()) / "NVL_Mgr.ini").lexically_normal().string();
}

}  // namespace

// --- the pane views ---

TNVLPaneView::TNVLPaneView(TNVLWindow& window, int pane, bool tests, QWidget* parent)
    : QTreeWidget(parent), window_(window), pane_(pane), tests_(tests) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // One class serves both views. The test view is a flat list with multiple selection; the
    // folder tree allows a single selection, because a pane has one CurrentFolder.
    if (tests) {
        setRootIsDecorated(false);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setColumnCount(kNVLColumnCount);
        QStringList titles;
        for (const char* t : kColumnTitles) titles << t;
        setHeaderLabels(titles);
        header()->setSectionsClickable(true);
        // The arrow is only drawn: Qt's own sorting is not switched on. The controller orders the
        // items and the view is refilled, because row i has to stay Items[i] for selection and
        // drops to hit the right test.
        header()->setSortIndicatorShown(true);
    } else {
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }
}

void TNVLPaneView::startDrag(Qt::DropActions) {
    // The base class version is not called, as it would remove the dragged rows by itself after a
    // move. Here the controller makes the change. A null result means there is nothing to drag.
    QMimeData* mime = tests_ ? window_.BeginTestsDrag(pane_) : window_.BeginFolderDrag(pane_);
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec() returns once the drag is dropped or cancelled. EndDrag then clears the payload in
    // both cases, so a cancelled drag leaves nothing behind for the next one.
    drag->exec(Qt::MoveAction);
    window_.EndDrag();
}

bool TNVLPaneView::Accepts(const QPoint& pos) const { return window_.AcceptDrop(*this, pos); }

void TNVLPaneView::dragEnterEvent(QDragEnterEvent* event) {
    // Only the format is checked on entry. If the event were ignored because of the position, Qt
    // would send this view no move events, and a valid row further on could not be reached.
    if (event->mimeData()->hasFormat(kNVLDragMimeType)) event->acceptProposedAction();
    else event->ignore();
}

void TNVLPaneView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(kNVLDragMimeType) && Accepts(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TNVLPaneView::dropEvent(QDropEvent* event) {
    // The target is tested again at the drop itself, with the same rule as in dragMoveEvent.
    if (!event->mimeData()->hasFormat(kNVLDragMimeType) || !Accepts(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    window_.Drop(*this, event->position().toPoint());
}

void TNVLPaneView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    window_.SetFocusedPane(pane_);
}

void TNVLPaneView::keyReleaseEvent(QKeyEvent* event) {
    // Only Delete without modifiers is taken here; Ctrl+Del is the shortcut of DeleteTests1 in the
    // menu. In the folder tree these keys go to the base class.
    if (tests_ && event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        window_.Form().DeleteSelectedTests(pane_);
        return;
    }
    if (tests_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        window_.Form().EditSelected(pane_);
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void TNVLPaneView::contextMenuEvent(QContextMenuEvent* event) {
    // The folder commands work on FocusedPane, so the pane clicked must be made current before the
    // menu opens. Otherwise a command could act on the other pane.
    setFocus();
    window_.SetFocusedPane(pane_);
    window_.UpdateMenus();
    QMenu menu(this);
    const QStringList names = tests_ ? QStringList{"Edit1", "DeleteTests1", "SelectAll1", "InvertSelection1", "Save1",
                                                   "Restore1"}
                                     : QStringList{"NewFolder1", "NewSubfolder1", "FolderProperties1", "RenameFolder1",
                                                   "DeleteFolder1", "Save1", "Restore1"};
    // The actions are the menu bar's own, borrowed by this local menu. Their enabled state is
    // therefore whatever UpdateMenus has just set.
    for (const QString& n : names) menu.addAction(window_.Command(n));
    menu.exec(event->globalPos());
}

// --- the window ---

TNVLWindow::TNVLWindow(QWidget* parent) : QMainWindow(parent), sink_(std::make_unique<TImportWindowSink>(this)) {
    setObjectName("NVLForm");
    setWindowTitle("NVL Manager");
    // Closing hides the window without deleting it, so its lifetime stays with its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The sink is registered globally but owned by this window, so the destructor has to take it
    // out again.
    SetImportMessageSink(sink_.get());
    // The import window takes the monitor's colours only with "Use Norvane's palette"; at the end of an
    // import it is shown modally, the file selection shown again first when one of its buttons is down.
    sink_->UseListColours = [this] { return form_.Options.UseNVPalette; };
    sink_->BeforeModalEnd = [this] {
        if (selectButtons_[0]->isChecked() || selectButtons_[1]->isChecked()) ShowFileSelection(form_.FPosition);
    };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    hsplit_ = new QSplitter(Qt::Horizontal, central);
    // Each side is a stack, so the file panel can cover a pane while the pane's widgets and their
    // state stay alive underneath.
    for (int pane = 0; pane < 2; ++pane) {
        sides_[pane] = new QStackedWidget(hsplit_);
        panes_[pane] = BuildPane(pane);
        sides_[pane]->addWidget(panes_[pane]);
        hsplit_->addWidget(sides_[pane]);
    }
    panel_ = BuildFilePanel();
    panel_->setParent(this);  // owned by the window until a side's stack takes it
    panel_->hide();
    layout->addWidget(hsplit_);
    setCentralWidget(central);
    // This has to come before the first fill and before ApplyOptions: both ApplyOptions and
    // UpdateMenus look actions up by name and use the result directly. UpdateMenus also searches
    // panel_, built just above.
    BuildMenus();

    // The editors reach the pane's own lists; the test dialog walks the active pane's view.
    form_.OpenEditTestDialog = [this](TCustomTest& test, TFoldersList& folders, TTestList& tests) {
        // The slot is looked up at each call, not when the window is built, so an editor installed
        // later is still found. An empty slot makes the command do nothing.
        const auto& open = EditorSlots().OpenEditTestDialog;
        if (!open) return;
        TTestDialogTargets targets;
        targets.Tests = &tests;
        targets.Folders = &folders;
        targets.IsMonitoring = [] { return false; };
        targets.NextTest = [this] { return form_.NextTestItem(); };
        targets.PreviousTest = [this] { return form_.PrevTestItem(); };
        open(test, targets);
    };
    form_.EditTestsTogether = [](const std::vector<int32_t>& ids, TFoldersList& folders, TTestList& tests) {
        const auto& together = EditorSlots().EditTestsTogether;
        if (!together) return;
        TTestDialogTargets targets;
        targets.Tests = &tests;
        targets.Folders = &folders;
        targets.IsMonitoring = [] { return false; };
        together(ids, targets);
    };
    form_.EditFolderProperties = [](int32_t folderId, TFoldersList& folders) {
        const auto& edit = EditorSlots().EditFolderProperties;
        // Without an installed editor the answer is false and the folder is left as it is.
        return edit ? edit(folderId, &folders) : false;
    };
    form_.OnChanged = [this](int pane, int what) { OnChanged(pane, what); };
    form_.OnFolderChanged = [this](const std::string& folder) {
        if (QTreeWidgetItem* node = shellTree_->FindPathNode(folder, true)) shellTree_->RefreshNode(node);
    };

    // Every activation from outside the program checks the rights again; closing one of its own boxes
    // is no activation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive) appWasInactive_ = true;
        // If the program becomes active while a check is still running, the flag stays set and the
        // next activation does the check. Before the first show nothing is checked here, since
        // event() starts that first check itself.
        if (state == Qt::ApplicationActive && appWasInactive_ && shown_ && !activating_) {
            appWasInactive_ = false;
            Activated();
        }
    });

    // The active pane follows the focus: a pane's file edit, tree or test view; elsewhere in the window
    // (the file-selection panel) none.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus that goes to nothing or to another window, such as a dialog, leaves the active
        // pane as it was. A command that opens a dialog thus keeps its pane.
        if (!now || now->window() != this) return;
        int pane = -1;
        for (int i = 0; i < 2 && pane < 0; ++i)
            if (panes_[i]->isAncestorOf(now)) pane = i;
        // An unchanged pane is skipped because SetFocusedPane runs UpdateMenus, which asks the
        // file system about the pane's files.
        if (pane != form_.FocusedPane) SetFocusedPane(pane);
    });

    // Loading comes first because the fills below read their folders, widths, sort order and
    // colours from form_.
    form_.LoadOptions();
    for (int pane = 0; pane < 2; ++pane) {
        FillTree(pane);
        FillTestView(pane);
        UpdateState(pane);
    }
    FillRecent();
    ApplyOptions();

    // The window's place of the last run, centred the first time.
    const TIniFile ini = ReadProgramIni(PlacementFile());
    // Missing entries give 1000 by 640. The std::max calls below hold the size at 400 by 300 or
    // more, so a saved width of 120 opens as 400.
    const int w = ini.ReadInteger("Placement", "Width", 1000), h = ini.ReadInteger("Placement", "Height", 640);
    if (ini.ValueExists("Placement", "Left")) {
        RestorePlace(this, {ini.ReadInteger("Placement", "Left", 0), ini.ReadInteger("Placement", "Top", 0),
                            std::max(400, w), std::max(300, h)});
    } else {
        RestorePlace(this, {std::nullopt, std::nullopt, std::max(400, w), std::max(300, h)});
        // move() takes the top left corner, so half the window is subtracted from the middle of
        // the screen. With 1920 by 1080 available from 0,0 and a window of 1000 by 640, the
        // centres are 959,539 and 499,319, which places it at 460,220.
        if (QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }
    // The splitter treats these numbers as proportions and scales them to its real width: a ratio
    // of 0.25 gives 250 to 750.
    hsplit_->setSizes({static_cast<int>(form_.HPanelRatio * 1000), static_cast<int>((1 - form_.HPanelRatio) * 1000)});
    // Each pane's tree takes its saved share of the pane's height.
    for (int pane = 0; pane < 2; ++pane) {
        const double r = pane == 0 ? form_.LeftPanelRatioV : form_.RightPanelRatioV;
        paneSplitters_[pane]->setSizes({static_cast<int>(r * 1000), static_cast<int>((1 - r) * 1000)});
    }
    connect(hsplit_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = hsplit_->sizes();
        // A share is kept rather than pixels, so it still fits after the window is resized: sizes
        // 300 and 900 give 0.25. Two zero sizes give 0.5 instead of a division by zero.
        const double r = s[0] + s[1] > 0 ? static_cast<double>(s[0]) / (s[0] + s[1]) : 0.5;
        form_.HPanelRatio = r < 0 || r > 1 ? 0.5 : r;
    });
}

TNVLWindow::~TNVLWindow() {
    // The child views go after the controller: nothing they signal while being torn down may reach it.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    // The application object outlives this window, and the handlers connected to it use the
    // window's members.
    disconnect(qApp, nullptr, this, nullptr);
    // The sink is taken out only if it is still this window's; one registered since by someone
    // else stays in place.
    if (ImportMessageSink() == sink_.get()) SetImportMessageSink(nullptr);
    form_.OnChanged = nullptr;
    form_.OnFolderChanged = nullptr;
}

// Returns null for an unknown name. The names are those given to add() in BuildMenus, so a renamed
// command must be renamed at its lookups too.
QAction* TNVLWindow::Command(const QString& name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

// Builds one side, 0 for left and 1 for right, and stores its widgets in the arrays indexed by
// pane. The handlers capture the pane number by value, so each keeps acting on its own side. The
// caller gives the returned widget its parent by adding it to a stack.
QWidget* TNVLWindow::BuildPane(int pane) {
    auto* w = new QWidget;
    w->setObjectName(pane == 0 ? "PanelLeft" : "PanelRight");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(pane == 0 ? "Edit4" : "Edit3");
    edit->setReadOnly(true);
    edits_[pane] = edit;
    auto* select = new QToolButton;
    select->setObjectName(pane == 0 ? "SpeedButton10" : "SpeedButton5");
    select->setText("Select a file");
    select->setToolTip("Select a file");
    select->setCheckable(true);
    selectButtons_[pane] = select;
    // clicked reports the user's clicks, not setChecked, so ShowFileSelection can set these
    // buttons without coming back here. Pressing the left button asks for position 2, the right
    // one for position 1, and releasing either asks for 0.
    connect(select, &QToolButton::clicked, this, [this, pane](bool down) {
        // The panel covers the other pane and chooses this pane's file.
        ShowFileSelection(down ? (pane == 0 ? 2 : 1) : 0);
    });
    top->addWidget(edit, 1);
    top->addWidget(select);
    v->addLayout(top);

    // The pane's buttons; a narrow pane shows the rest behind the bar's extension arrow.
    auto* buttons = new QToolBar;
    buttons->setObjectName(pane == 0 ? "PaneBarL" : "PaneBarR");
    buttons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The name gets the suffix L or R, and UpdateState finds the action again by that full name.
    // The inner lambda drops the checked argument of triggered and keeps its own copy of fn.
    const auto button = [&](const char* name, const char* text, auto fn) {
        QAction* a = buttons->addAction(text);
        a->setObjectName(QString(name) + (pane == 0 ? "L" : "R"));
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [fn] { fn(); });
        return a;
    };
    button("NewFolderBtn", "New folder", [this, pane] { form_.NewFolder(pane, false); });
    button("NewSubfolderBtn", "New subfolder", [this, pane] { form_.NewFolder(pane, true); });
    button("FolderPropertiesBtn", "Folder properties", [this, pane] { form_.FolderProperties(pane); });
    button("RemoveFolderBtn", "Remove folder", [this, pane] { form_.DeleteFolder(pane); });
    buttons->addSeparator();
    button("EditTestBtn", "Edit test's properties", [this, pane] { form_.EditSelected(pane); });
    button("RemoveTestsBtn", "Remove test(s) from the list", [this, pane] { form_.DeleteSelectedTests(pane); });
    v->addWidget(buttons);

    auto* split = new QSplitter(Qt::Vertical);
    paneSplitters_[pane] = split;
    auto* tree = new TNVLPaneView(*this, pane, false);
    tree->setObjectName(pane == 0 ? "TreeViewLeft" : "TreeViewRight");
    auto* view = new TNVLPaneView(*this, pane, true);
    view->setObjectName(pane == 0 ? "TestViewLeft" : "TestViewRight");
    trees_[pane] = tree;
    views_[pane] = view;
    split->addWidget(tree);
    split->addWidget(view);
    v->addWidget(split, 1);
    connect(split, &QSplitter::splitterMoved, this, [this, pane] {
        const QList<int> s = paneSplitters_[pane]->sizes();
        // A splitter that has no height yet counts as an even split.
        double r = s[0] + s[1] > 0 ? static_cast<double>(s[0]) / (s[0] + s[1]) : 0.5;
        if (r < 0 || r > 1) r = 0.5;
        (pane == 0 ? form_.LeftPanelRatioV : form_.RightPanelRatioV) = r;
    });

    connect(tree, &QTreeWidget::currentItemChanged, this, [this, pane](QTreeWidgetItem* item) {
        // While the tree is being refilled its current item changes by itself; acting on that
        // would change the folder in the controller. A null item comes when the tree is emptied.
        if (filling_ || !item) return;
        // The folder is selected first because UpdateState reads the pane's CurrentFolder to set
        // the buttons.
        form_.SelectFolder(pane, FolderOfNode(item));
        UpdateState(pane);
    });
    connect(view, &QTreeWidget::itemSelectionChanged, this, [this, pane] {
        if (filling_) return;
        // Copies the selection into the controller's items, since menu states and commands work
        // from Item.Selected and not from the view. Rows and items are matched by index, and the
        // loop stops at the shorter of the two.
        auto& items = form_.Panes[pane].Items;
        for (int i = 0; i < views_[pane]->topLevelItemCount() && i < static_cast<int>(items.size()); ++i)
            items[static_cast<size_t>(i)].Selected = views_[pane]->topLevelItem(i)->isSelected();
        UpdateState(pane);
        UpdateMenus();
    });
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this, pane](QTreeWidgetItem* item) {
        // A double click can leave its row unselected, for example with Ctrl held. Then no editor
        // is opened, as the command works from the selection.
        if (item && item->isSelected()) form_.EditSelected(pane);
    });
    // The click goes to the controller, which sorts the items; the new order and the arrow come
    // back through a refill of the view.
    connect(view->header(), &QHeaderView::sectionClicked, this, [this, pane](int column) {
        form_.SortByColumn(pane, column);
    });
    connect(view->header(), &QHeaderView::sectionResized, this, [this, pane](int column, int, int size) {
        // Widths that FillTestView sets itself arrive with filling_ on and are not written back.
        if (!filling_ && column < kNVLColumnCount) form_.Panes[pane].ColumnWidths[column] = size;
    });
    return w;
}

QWidget* TNVLWindow::BuildFilePanel() {
    auto* w = new QWidget;
    w->setObjectName("Panel13");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setObjectName("FilesToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // These tools are not entered in commands_. UpdateMenus finds those it has to enable by their
    // object names inside the panel.
    const auto tool = [&](const char* name, const char* text, const char* hint, auto fn) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, fn);
    };
    tool("NewFileTool", "New", "Create new NVL file", [this] { form_.FileNew(); });
    tool("PrintTool", "Print", "Print", [this] { PrintFocused(); });
    tool("CopyTool", "Copy", "Copy file", [this] { form_.FileCopy(); });
    tool("RenameTool", "Rename", "Rename file", [this] { form_.FileRename(); });
    tool("DeleteTool", "Delete", "Delete file", [this] { form_.FileDelete(); });
    auto* close = new QPushButton("Close file selection");
    close->setObjectName("CloseSelectionBtn");
    connect(close, &QPushButton::clicked, this, [this] { ShowFileSelection(0); });
    auto* top = new QHBoxLayout;
    top->addWidget(bar, 1);
    top->addWidget(close);
    v->addLayout(top);

    fileSplit_ = new QSplitter(Qt::Vertical);
    shellTree_ = new TFolderTree;
    shellTree_->setObjectName("FolderTree1");
    shellTree_->SetFolderOptions(foNetworkNeighborhood | foShowFiles);
    shellTree_->SetActive(true);
    recent_ = new QTreeWidget;
    recent_->setObjectName("RecentList");
    recent_->setToolTip("Recent files");
    recent_->setRootIsDecorated(false);
    recent_->setHeaderLabels({"Recent File", "Full Path", "Created at", "Modified at"});
    fileSplit_->addWidget(shellTree_);
    fileSplit_->addWidget(recent_);
    v->addWidget(fileSplit_, 1);
    connect(fileSplit_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = fileSplit_->sizes();
        double r = s[0] + s[1] > 0 ? static_cast<double>(s[0]) / (s[0] + s[1]) : 0.5;
        form_.FilesPanelRatioV = r < 0 || r > 1 ? 0.5 : r;
    });

    // The pop-up menus of the file commands: the recent list's, and the shell tree's (New file where the
    // node's folder exists, the others on a list file).
    recent_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(recent_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu borrows the shared actions, so their states are brought up to date before it
        // opens.
        UpdateMenus();
        QMenu menu(recent_);
        for (const char* n : {"New1", "Copy1", "Rename1", "Delete1", "Restore1"}) menu.addAction(Command(n));
        menu.exec(recent_->viewport()->mapToGlobal(at));
    });
    shellTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(shellTree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const TFolderNode node = TFolderTree::NodeOf(shellTree_->currentItem());
        const bool file = node.Kind == fkListFile;
        std::error_code ec;
        // For a list file the folder is the one that holds it: /lists/a gives /lists. For other
        // nodes it is the node's own path.
        const std::string folder =
            file ? std::filesystem::path(node.FullPath).parent_path().string() : node.FullPath;
        QMenu menu(shellTree_);
        QAction* create = menu.addAction("&New file...", this, [this] { form_.FileNew(); });
        // With the error code argument a failed check counts as "not a directory" instead of
        // throwing. The path is tested again at each opening, since the folder may have gone since
        // the tree was read.
        create->setEnabled(form_.ActivePane() >= 0 && !folder.empty() && std::filesystem::is_directory(folder, ec));
        // These actions belong to this one menu and vanish with it, because their states depend on
        // the clicked node and not on the active pane. The member pointer is copied as f, since
        // the vector is gone by the time an action runs.
        for (const auto& [text, fn] : std::vector<std::pair<const char*, void (TNVLForm::*)()>>{
                 {"&Copy file...", &TNVLForm::FileCopy},
                 {"&Rename file...", &TNVLForm::FileRename},
                 {"&Delete file", &TNVLForm::FileDelete}})
            menu.addAction(text, this, [this, f = fn] { (form_.*f)(); })->setEnabled(file);
        menu.exec(shellTree_->viewport()->mapToGlobal(at));
    });

    connect(shellTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const TFolderNode node = TFolderTree::NodeOf(item);
        if (!item || node.Kind != fkListFile) return;
        if (TFolderTree::IsNetworkPath(node.FullPath)) {
            // The share client reads but never writes, and a list opened here is saved in place: such a
            // file is refused before it reaches the recent list, rather than loaded and lost at the save.
            CurrentPrompt().ShowMessage("Cannot open file \"" + node.FullPath +
                                        "\"\r\nList files on network shares are opened from a mounted share.");
            return;
        }
        // The order matters: SelectRecent(0) relies on the path just added being at the head of
        // the recent list.
        form_.AddRecentFile(node.FullPath, false, false);
        form_.SelectRecent(0);
    });
    connect(recent_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const QList<QTreeWidgetItem*> sel = recent_->selectedItems();
        // An emptied selection is reported as -1. Otherwise the row number is the index into
        // RecentFiles, as FillRecent adds the rows in that order.
        form_.SelectRecent(sel.isEmpty() ? -1 : recent_->indexOfTopLevelItem(sel.front()));
        UpdateMenus();
    });
    connect(recent_->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!filling_ && column < kRecentColumnCount) form_.RecentColumnWidths[column] = size;
    });
    return w;
}

void TNVLWindow::BuildMenus() {
    // Creates the action and registers it under its name, which is how the pop-up menus,
    // UpdateMenus and ApplyOptions reach it. An empty key leaves it without a shortcut.
    const auto add = [this](QMenu* menu, const char* name, const char* text, auto fn,
                            QKeySequence key = QKeySequence()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        commands_[name] = a;
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    // The states depend on files on disk, which can change without any signal to this window, so
    // they are worked out again at each opening.
    connect(file, &QMenu::aboutToShow, this, &TNVLWindow::UpdateMenus);
    add(file, "New1", "New...", [this] { form_.FileNew(); });
    add(file, "Copy1", "&Copy...", [this] { form_.FileCopy(); });
    add(file, "Rename1", "Rename...", [this] { form_.FileRename(); });
    add(file, "Delete1", "Delete", [this] { form_.FileDelete(); });
    file->addSeparator();
    add(file, "Save1", "&Save", [this] { form_.FileSave(); }, QKeySequence("Ctrl+S"));
    add(file, "Restore1", "Restore from backup", [this] { form_.RestoreFromBackup(); });
    file->addSeparator();
    add(file, "Print1", "&Print", [this] { PrintFocused(); }, QKeySequence("Ctrl+P"));
    file->addSeparator();
    add(file, "Exit1", "Exit", [this] { close(); }, QKeySequence("Alt+X"));

    QMenu* test = menuBar()->addMenu("&Test");
    connect(test, &QMenu::aboutToShow, this, &TNVLWindow::UpdateMenus);
    add(test, "Edit1", "&Edit...", [this] { form_.EditSelected(form_.ActivePane()); });
    add(test, "DeleteTests1", "Delete", [this] { form_.DeleteSelectedTests(form_.ActivePane()); },
        QKeySequence("Ctrl+Del"));
    add(test, "SelectAll1", "Select All", [this] { form_.SelectAll(); }, QKeySequence("Ctrl+A"));
    add(test, "InvertSelection1", "Invert Selection", [this] { form_.InvertSelection(); }, QKeySequence("Ctrl+I"));
    test->addSeparator();
    add(test, "ImportText1", "Import from Text file...", [this] { form_.ImportFromTextFile(); });
    add(test, "ImportLintora1", "Import from Lintora...", [this] { form_.ImportFromLintora(); });

    // The folder commands live in the trees' pop-up menus.
    QMenu* folders = new QMenu(this);
    // These take FocusedPane, while the test commands take ActivePane(). UpdateMenus reads the two
    // separately for the same reason.
    add(folders, "NewFolder1", "New folder...", [this] { form_.NewFolder(form_.FocusedPane, false); });
    add(folders, "NewSubfolder1", "New subfolder...", [this] { form_.NewFolder(form_.FocusedPane, true); });
    add(folders, "FolderProperties1", "&Properties...", [this] { form_.FolderProperties(form_.FocusedPane); });
    add(folders, "RenameFolder1", "Rename...", [this] { form_.RenameFolder(form_.FocusedPane); });
    add(folders, "DeleteFolder1", "Delete", [this] { form_.DeleteFolder(form_.FocusedPane); });

    QMenu* view = menuBar()->addMenu("&View");
    connect(view, &QMenu::aboutToShow, this, &TNVLWindow::UpdateMenus);
    // The group is exclusive: checking one style unchecks the one before it, so ApplyOptions needs
    // to check just the current one.
    auto* styles = new QActionGroup(this);
    const char* styleNames[] = {"LargeIcons1", "SmallIcons1", "List1", "Details1"};
    const char* styleTexts[] = {"Large Icons", "Small Icons", "List", "Details"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = add(view, styleNames[i], styleTexts[i], [this, i] {
            // Styles are stored from 1 to 4 in the order of the arrays above, so Details is 4.
            form_.Options.ViewStyle = i + 1;
            ApplyOptions();
        });
        a->setCheckable(true);
        styles->addAction(a);
    }
    view->addSeparator();
    // By the time triggered arrives the action has already flipped, so isChecked() is the new
    // value. The name is kept as a bare pointer, which works because the callers pass string
    // literals; a temporary string would dangle.
    const auto toggle = [&](QMenu* menu, const char* name, const char* text, bool TNVLOptions::*field) {
        QAction* a = add(menu, name, text, [this, name, field] {
            form_.Options.*field = Command(name)->isChecked();
            // This option also changes which tests a pane lists, so the controller is told before
            // ApplyOptions refills the views from its items.
            if (field == &TNVLOptions::ShowSubfolders) form_.SetShowSubfolders(form_.Options.ShowSubfolders);
            ApplyOptions();
        });
        a->setCheckable(true);
    };
    toggle(view, "DisabledGray1", "Disabled tests - grey", &TNVLOptions::DisabledIsGray);
    toggle(view, "ShowSubfolders1", "Show tests in subfolders", &TNVLOptions::ShowSubfolders);
    toggle(view, "ShowGridLines1", "Show grid lines", &TNVLOptions::ShowGridLines);
    toggle(view, "UsePalette1", "Use Norvane's palette", &TNVLOptions::UseNVPalette);
    QMenu* sort = view->addMenu("Sort tests by");
    sort->setObjectName("SortBy1");
    auto* sortGroup = new QActionGroup(this);
    // The loop runs one past the last column for "Unsorted". With the eleven titles, SortBy0 to
    // SortBy10 name columns, and SortBy11 passes -1 to the controller.
    for (int c = 0; c <= kNVLColumnCount; ++c) {
        const QString name = "SortBy" + QString::number(c);
        // The temporary bytes live until this call ends, which is enough because add() makes its
        // own copies of the name.
        QAction* a = add(sort, name.toUtf8().constData(), c < kNVLColumnCount ? kColumnTitles[c] : "Unsorted",
                         [this, c] {
                             // With no active pane the left one is sorted.
                             const int pane = form_.ActivePane() < 0 ? TNVLForm::kLeft : form_.ActivePane();
                             form_.SortByColumn(pane, c < kNVLColumnCount ? c : -1);
                         });
        a->setCheckable(true);
        sortGroup->addAction(a);
    }
    QMenu* options = view->addMenu("&Options");
    toggle(options, "DeleteToRecycleBin1", "Delete to Recycle Bin", &TNVLOptions::DeleteToRecycleBin);
    toggle(options, "CreateBackupFiles1", "Create backup files", &TNVLOptions::CreateBackupFiles);

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "Help1", "Help", [this] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/nvl-manager/index.htm");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    }, QKeySequence(Qt::Key_F1));
    // The actions below hold copies of this lambda, because the local one is gone when BuildMenus
    // returns.
    const auto web = [this](const char* url) {
        const QString error = OpenAddress(url);
        if (!error.isEmpty()) CurrentPrompt().ShowMessage("Error: " + error.toStdString());
    };
    add(help, "HomePage1", "Home Page", [web] { web(kListManagerUrl); });
    add(help, "Forum1", "WWW Forum", [web] { web(kForumUrl); });
    add(help, "About1", "&About", [this] { ShowListManagerAbout(0, this); });
}

// Sets every command's state afresh from the controller and the disk, so it can be called at any
// time and in any order with other updates. Without an active pane p is null and the commands that
// depend on it are disabled.
void TNVLWindow::UpdateMenus() {
    const int pane = form_.ActivePane();
    const TNVLPane* p = pane < 0 ? nullptr : &form_.Panes[pane];
    std::error_code ec;
    // The error code overloads make an unreadable path count as missing instead of throwing. A
    // backup is looked for only when the file itself exists.
    const bool fileExists = p && !p->FileName.empty() && std::filesystem::exists(p->FileName, ec);
    const bool backup = fileExists && std::filesystem::exists(BackupFileName(p->FileName), ec);
    bool selection = false;
    if (p)
        for (const auto& item : p->Items) selection = selection || item.Selected;
    Command("New1")->setEnabled(p != nullptr);
    Command("Save1")->setEnabled(p && p->Modified);
    for (const char* n : {"Copy1", "Rename1", "Delete1"}) Command(n)->setEnabled(fileExists);
    Command("Restore1")->setEnabled(backup);
    Command("Edit1")->setEnabled(selection);
    Command("DeleteTests1")->setEnabled(selection);
    Command("SelectAll1")->setEnabled(p && !p->FileName.empty() && !p->Items.empty());
    Command("InvertSelection1")->setEnabled(p && !p->FileName.empty() && !p->Items.empty());
    Command("ImportText1")->setEnabled(p && !p->FileName.empty());
    Command("ImportLintora1")->setEnabled(p && !p->FileName.empty());
    const int focused = form_.FocusedPane;
    const TNVLPane* f = focused < 0 ? nullptr : &form_.Panes[focused];
    // No focused pane, or a folder id that is no longer in the list, gives null and turns the
    // folder commands off.
    const TFolderRec* current = f ? f->Folders->FindById(f->CurrentFolder) : nullptr;
    // A folder with ParentId -1 has no parent that could take a new folder beside it; a subfolder
    // can still be made.
    Command("NewFolder1")->setEnabled(current && current->ParentId != -1);
    Command("NewSubfolder1")->setEnabled(f && !f->FileName.empty());
    for (const char* n : {"FolderProperties1", "RenameFolder1", "DeleteFolder1"}) Command(n)->setEnabled(current != nullptr);
    for (int c = 0; c <= kNVLColumnCount; ++c) {
        QAction* a = Command("SortBy" + QString::number(c));
        a->setEnabled(p != nullptr);
        // Exactly one entry matches while there is a pane: SortColumn 3 checks SortBy3, and a
        // negative one checks "Unsorted".
        a->setChecked(p && (c < kNVLColumnCount ? p->SortColumn == c : p->SortColumn < 0));
    }
    // The panel's own tools follow the selection in the recent list, unlike the menu commands of
    // the same purpose, which follow the pane's file.
    const bool recentSelected = !recent_->selectedItems().isEmpty();
    for (QAction* a : panel_->findChildren<QAction*>())
        if (a->objectName() == "CopyTool" || a->objectName() == "RenameTool" || a->objectName() == "DeleteTool")
            a->setEnabled(recentSelected);
}

// A pane of -1 means that the focus is in neither pane, for example in the file panel.
void TNVLWindow::SetFocusedPane(int pane) {
    form_.FocusedPane = pane;
    UpdateMenus();
}

int32_t TNVLWindow::FolderOfNode(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kFolderIdRole).toInt() : -1;
}

// Walks the whole tree, so folders inside collapsed ones are found too. Returns null if the id has
// no node.
QTreeWidgetItem* TNVLWindow::FindFolderNode(int pane, int32_t folderId) const {
    for (QTreeWidgetItemIterator it(trees_[pane]); *it; ++it)
        if (FolderOfNode(*it) == folderId) return *it;
    return nullptr;
}

void TNVLWindow::FillTree(int pane) {
    filling_ = true;
    TNVLPaneView* tree = trees_[pane];
    // The refill replaces the nodes, so the open ones are remembered by folder id and opened again
    // afterwards. An id that has disappeared simply finds no match.
    std::set<int32_t> expanded;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded()) expanded.insert(FolderOfNode(*it));
    FillFolderTree(*tree, *form_.Panes[pane].Folders);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (expanded.count(FolderOfNode(*it))) (*it)->setExpanded(true);
    if (QTreeWidgetItem* node = FindFolderNode(pane, form_.Panes[pane].CurrentFolder)) {
        tree->setCurrentItem(node);
        // Opens the parents up to the top, so the current folder is visible even if it lay in a
        // collapsed branch.
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    }
    filling_ = false;
}

// Rebuilds the list so that row i shows Items[i]; the selection handler and the drop code count on
// that match.
void TNVLWindow::FillTestView(int pane) {
    // This is a plain flag, not a counter: a fill nested in another would clear it too early, so
    // fills must run one after the other.
    filling_ = true;
    TNVLPaneView* view = views_[pane];
    const TNVLPane& p = form_.Panes[pane];
    view->clear();
    const TPaletteRec palette = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    QList<QTreeWidgetItem*> rows;
    for (const TNVLViewItem& item : p.Items) {
        const std::vector<std::string> texts = form_.ItemTexts(pane, item);
        auto* row = new QTreeWidgetItem;
        for (size_t c = 0; c < texts.size() && c < kNVLColumnCount; ++c) row->setText(static_cast<int>(c), Q(texts[c]));
        // A null test marks a folder row, which gets the folder image and, with the palette on,
        // the folder colours.
        const TCustomTest* test = form_.ItemTest(pane, item);
        const auto& images = TestImageList();
        const int image = test ? MethodImageIndex(test->GetMethodId()) : kFolderImageIndex;
        // An index outside the image list leaves the row without an icon.
        if (image >= 0 && image < static_cast<int>(images.size())) row->setIcon(0, images[static_cast<size_t>(image)]);
        // With the palette on, folder rows and disabled tests get a palette element; the rest stay
        // at -1 and take the colours of the style sheet. With it off, disabled tests get the
        // button colour if DisabledIsGray is set.
        int element = -1;
        if (form_.Options.UseNVPalette) element = !test ? kFolderRowElement : test->Disabled ? 6 : -1;
        if (element >= 0) {
            const TColorPair& pair = palette.Colors[static_cast<size_t>(element)];
            for (int c = 0; c < kNVLColumnCount; ++c) {
                row->setBackground(c, ToQColor(pair.Background));
                row->setForeground(c, ToQColor(pair.Text));
            }
        } else if (!form_.Options.UseNVPalette && form_.Options.DisabledIsGray && test && test->Disabled) {
            for (int c = 0; c < kNVLColumnCount; ++c) row->setBackground(c, view->palette().button());
        }
        rows.push_back(row);
    }
    // The rows go in together before any is selected, since an item takes a selection only once it
    // belongs to a view. The selection is restored from the items because clear() has dropped it.
    view->addTopLevelItems(rows);
    for (int i = 0; i < static_cast<int>(p.Items.size()); ++i)
        if (p.Items[static_cast<size_t>(i)].Selected) view->topLevelItem(i)->setSelected(true);
    for (int c = 0; c < kNVLColumnCount; ++c) view->setColumnWidth(c, p.ColumnWidths[static_cast<size_t>(c)]);
    if (p.SortColumn >= 0)
        view->header()->setSortIndicator(p.SortColumn, p.SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    filling_ = false;
}

// Rows are added in the order of RecentFiles, so that a row number can be passed to SelectRecent
// as it stands.
void TNVLWindow::FillRecent() {
    filling_ = true;
    recent_->clear();
    for (const TRecentEntry& e : form_.RecentFiles)
        recent_->addTopLevelItem(new QTreeWidgetItem({Q(e.Caption), Q(e.Path), Q(e.Created), Q(e.Modified)}));
    // The range check covers both "nothing selected", -1, and an index left over from a longer
    // list.
    if (form_.RecentSelected >= 0 && form_.RecentSelected < recent_->topLevelItemCount())
        recent_->topLevelItem(form_.RecentSelected)->setSelected(true);
    for (int c = 0; c < kRecentColumnCount; ++c) recent_->setColumnWidth(c, form_.RecentColumnWidths[c]);
    filling_ = false;
}

// Refreshes one pane's caption and button bar from the controller; the shared menu commands are
// left to UpdateMenus. A star after the file name marks unsaved changes.
void TNVLWindow::UpdateState(int pane) {
    const TNVLPane& p = form_.Panes[pane];
    edits_[pane]->setText(Q(p.FileName) + (p.Modified ? " *" : ""));
    bool selection = false;
    for (const auto& item : p.Items) selection = selection || item.Selected;
    const QString side = pane == 0 ? "L" : "R";
    const TFolderRec* current = p.Folders->FindById(p.CurrentFolder);
    const auto enable = [&](const char* name, bool on) {
        // A name without a matching action is passed over silently, so a misspelt one here shows
        // up only as a button that does not change state.
        if (auto* a = panes_[pane]->findChild<QAction*>(name + side)) a->setEnabled(on);
    };
    enable("NewFolderBtn", current && current->ParentId != -1);
    enable("NewSubfolderBtn", !p.FileName.empty());
    // This button and "Edit test's properties" stay off while no editor is installed for them,
    // since a click would do nothing.
    enable("FolderPropertiesBtn", current != nullptr && static_cast<bool>(EditorSlots().EditFolderProperties));
    enable("RemoveFolderBtn", current != nullptr);
    enable("EditTestBtn", selection && static_cast<bool>(EditorSlots().OpenEditTestDialog));
    enable("RemoveTestsBtn", selection);
}

void TNVLWindow::OnChanged(int pane, int what) {
    // A negative pane means the change concerns the window and not one of its sides. The value of
    // what is a set of bits, so one call can ask for several refreshes.
    if (pane < 0) {
        if (what & ncRecent) FillRecent();
        if (what & ncOptions) ApplyOptions();
        return;
    }
    if (what & (ncTree | ncFolderText)) FillTree(pane);
    // The tree's selection follows the pane's folder (a load selects the root after filling the tree).
    if (FolderOfNode(trees_[pane]->currentItem()) != form_.Panes[pane].CurrentFolder) {
        // The controller already has this folder. Without the flag, moving the tree's current item
        // would send the choice back to it as if the user had clicked.
        filling_ = true;
        if (QTreeWidgetItem* node = FindFolderNode(pane, form_.Panes[pane].CurrentFolder))
            trees_[pane]->setCurrentItem(node);
        filling_ = false;
    }
    // The view is filled before the states are set, and after the tree has settled on the pane's
    // folder.
    if (what & ncView) FillTestView(pane);
    UpdateState(pane);
    // Shortcuts follow the same states as the menus.
    UpdateMenus();
}

// Brings the check marks, styles and rows in line with the options. setChecked does not emit
// triggered, so the option handlers that call this method are not started again.
void TNVLWindow::ApplyOptions() {
    const TNVLOptions& o = form_.Options;
    const char* styleNames[] = {"LargeIcons1", "SmallIcons1", "List1", "Details1"};
    // A style outside 1 to 4 leaves the check marks alone, and the views below then show names
    // only with small icons.
    if (o.ViewStyle >= 1 && o.ViewStyle <= 4) Command(styleNames[o.ViewStyle - 1])->setChecked(true);
    Command("DisabledGray1")->setChecked(o.DisabledIsGray);
    Command("ShowSubfolders1")->setChecked(o.ShowSubfolders);
    Command("ShowGridLines1")->setChecked(o.ShowGridLines);
    Command("UsePalette1")->setChecked(o.UseNVPalette);
    Command("DeleteToRecycleBin1")->setChecked(o.DeleteToRecycleBin);
    Command("CreateBackupFiles1")->setChecked(o.CreateBackupFiles);
    const QString grid = o.ShowGridLines ? "QTreeView::item { border: 1px solid palette(mid); }" : "";
    const TPaletteRec palette = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    const TColorPair& list = palette.Colors[kListBackgroundElement];
    const QString colours = o.UseNVPalette ? QString("QTreeView { background: %1; color: %2; }")
                                                 .arg(ToQColor(list.Background).name(),
                                                      ToQColor(palette.Colors[kListTextElement].Text).name())
                                           : QString();
    for (int pane = 0; pane < 2; ++pane) {
        TNVLPaneView* view = views_[pane];
        // Details shows every column; the other styles show the names only, large icons bigger.
        const bool details = o.ViewStyle == 4;
        // Starts at 1 so that column 0, the test name, is not hidden.
        for (int c = 1; c < kNVLColumnCount; ++c) view->setColumnHidden(c, !details);
        view->setHeaderHidden(!details);
        view->setIconSize(o.ViewStyle == 1 ? QSize(32, 32) : QSize(16, 16));
        // setStyleSheet replaces the previous sheet, so the grid and colour rules are joined and
        // set in one go; set one after the other, only the second would remain.
        view->setStyleSheet(grid + colours);
        trees_[pane]->setStyleSheet(colours);
        // Row colours are stored in the items and depend on the options, so the rows are built
        // again. This discards the old items, and pointers to them must not be kept across this
        // call.
        FillTestView(pane);
    }
    recent_->setStyleSheet(grid + colours);
    shellTree_->setStyleSheet(colours);
}

// Both sides are first put back to their panes, whatever was shown before, and then the requested
// one is covered. Position 0 therefore needs no more than hiding the panel.
void TNVLWindow::ShowFileSelection(int position) {
    form_.FPosition = position;
    for (int pane = 0; pane < 2; ++pane) {
        sides_[pane]->setCurrentWidget(panes_[pane]);
        selectButtons_[pane]->setChecked(false);
    }
    if (position == 0) {
        panel_->hide();
        return;
    }
    // Position 1 covers the left pane and chooses the right pane's file; 2 the other way round.
    const int covered = position == 1 ? TNVLForm::kLeft : TNVLForm::kRight;
    // There is a single panel, so it must leave the other stack before it joins this one.
    // removeWidget does not delete it. The expression 1 - covered relies on the sides being
    // numbered 0 and 1.
    if (sides_[covered]->indexOf(panel_) < 0) {
        if (QStackedWidget* other = sides_[1 - covered]; other->indexOf(panel_) >= 0) other->removeWidget(panel_);
        sides_[covered]->addWidget(panel_);
    }
    sides_[covered]->setCurrentWidget(panel_);
    panel_->show();
    // The button that shows as pressed is the one on the side still visible, whose file is being
    // chosen.
    selectButtons_[1 - covered]->setChecked(true);
    fileSplit_->setSizes({static_cast<int>(form_.FilesPanelRatioV * 1000),
                          static_cast<int>((1 - form_.FilesPanelRatioV) * 1000)});
    if (recent_->topLevelItemCount() > 0) recent_->setFocus();
    else shellTree_->setFocus();
    UpdateMenus();
}

bool TNVLWindow::Activated() {
    // Activate may show boxes of its own, and closing them can activate the program again; the
    // first flag stops that from nesting. After a refusal the second flag prevents further checks
    // while the close is pending.
    if (activating_ || closing_) return true;
    activating_ = true;
    const bool granted = form_.Activate();
    activating_ = false;
    if (!granted) {
        closing_ = true;
        // The close waits for the event loop, so the window is not closed from inside the
        // activation that is still being handled.
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    if (form_.FPosition == 1 || form_.FPosition == 2) ShowFileSelection(form_.FPosition);
    else trees_[0]->setFocus();
    ApplyOptions();
    return true;
}

bool TNVLWindow::event(QEvent* e) {
    // The first show starts the first check, once. It is deferred by a zero timer so that the show
    // is finished before a question can appear; later shows are ignored.
    if (e->type() == QEvent::Show && !shown_) {
        shown_ = true;
        QTimer::singleShot(0, this, [this] { Activated(); });
    }
    return QMainWindow::event(e);
}

void TNVLWindow::closeEvent(QCloseEvent* event) {
    // The window's place first: the options file is written by the close itself.
    if (!form_.CloseQuery()) {
        // The close was turned down, so the window lives on. Clearing the flag lets the next
        // activation check the rights again, which Activated would otherwise skip.
        closing_ = false;
        event->ignore();
        return;
    }
    // The file is read again before writing, so that entries other than these four are kept.
    TIniFile ini = ReadProgramIni(PlacementFile());
    ini.WriteInteger("Placement", "Left", x());
    ini.WriteInteger("Placement", "Top", y());
    ini.WriteInteger("Placement", "Width", width());
    ini.WriteInteger("Placement", "Height", height());
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        // A read-only program folder: the next run centres the window.
    }
    event->accept();
}

void TNVLWindow::PrintFocused() {
    QWidget* f = QApplication::focusWidget();
    // From either half of the file panel the recent list is printed, and from a pane's tree the
    // tests beside it. With the focus elsewhere nothing is printed.
    if (f == recent_ || f == shellTree_) {
        PrintListView(recent_, "Recent List", "NVL Manager  [RecentList]");
        return;
    }
    for (int pane = 0; pane < 2; ++pane)
        if (f == views_[pane] || f == trees_[pane]) {
            PrintListView(views_[pane], "Tests List", "NVL Manager  [TestsList]");
            return;
        }
}

// --- drag and drop ---

QMimeData* TNVLWindow::BeginTestsDrag(int pane) {
    TTestsDragObject drag = form_.StartTestsDrag(pane);
    // An empty drag gives null, and startDrag then stops.
    if (drag.Count() == 0) return nullptr;
    // The payload stays in this window and the mime data is just a marker. A drag from another
    // process with the same format therefore finds no payload here, and AcceptDrop refuses it.
    testsDrag_ = drag;
    // At most one of the two payloads is set. AcceptDrop and Drop look at the tests first, so
    // leftover tests would hide a folder being dragged.
    folderDrag_.reset();
    auto* mime = new QMimeData;
    mime->setData(kNVLDragMimeType, "tests");
    return mime;
}

QMimeData* TNVLWindow::BeginFolderDrag(int pane) {
    TFolderDragObject drag = form_.StartFolderDrag(pane);
    if (drag.FolderId < 0) return nullptr;
    folderDrag_ = drag;
    testsDrag_.reset();
    auto* mime = new QMimeData;
    mime->setData(kNVLDragMimeType, "folder");
    return mime;
}

// After a drop this runs twice, from Drop and again from startDrag, which does no harm; after a
// cancelled drag only the second call comes.
void TNVLWindow::EndDrag() {
    testsDrag_.reset();
    folderDrag_.reset();
}

bool TNVLWindow::AcceptDrop(const TNVLPaneView& view, const QPoint& pos) const {
    QTreeWidgetItem* item = view.itemAt(pos);
    const int pane = view.Pane();
    if (view.IsTestView()) {
        // Empty space below the rows is passed as -1, and the controller decides whether it may
        // take the tests. A folder drag is refused over a test view, as testsDrag_ is then empty.
        const int row = item ? view.indexOfTopLevelItem(item) : -1;
        return testsDrag_ && form_.AcceptTestsOnList(pane, row, *testsDrag_);
    }
    // In a tree a drop needs a folder under the pointer; empty space is refused.
    if (!item) return false;
    const int32_t folderId = FolderOfNode(item);
    if (testsDrag_) return form_.AcceptTestsOnTree(pane, folderId, *testsDrag_);
    if (folderDrag_) return form_.AcceptFolderOnTree(pane, folderId, *folderDrag_);
    return false;
}

void TNVLWindow::Drop(const TNVLPaneView& view, const QPoint& pos) {
    QTreeWidgetItem* item = view.itemAt(pos);
    const int pane = view.Pane();
    if (view.IsTestView()) {
        if (testsDrag_) form_.DropTestsOnList(pane, item ? view.indexOfTopLevelItem(item) : -1, *testsDrag_);
    } else if (item) {
        // The node is turned into its id before the controller is called, because the drop can
        // refill the tree through OnChanged and the node would then be gone.
        const int32_t folderId = FolderOfNode(item);
        if (testsDrag_) form_.DropTestsOnTree(pane, folderId, *testsDrag_);
        else if (folderDrag_) form_.DropFolderOnTree(pane, folderId, *folderDrag_);
    }
    EndDrag();
}

}  // namespace nv::ui
