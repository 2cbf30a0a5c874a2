/*
 * Carries out the main window's menu and popup commands: it opens tool windows, prints, searches
 * lists and texts, and shows hints for the tests under the mouse. AddCommands enters the handlers
 * in the menu's table, while InstallOnList ties a list view to the popup menu and the hints. Tool
 * windows are made at first use and then reused, and those with text get their colours and fonts
 * from ApplyToolLook. Printing and searching pick their target from the active window, with the
 * main window's list as the fallback. Find and Search again share the remembered text and options,
 * and their searches may ask before they go on elsewhere.
 */
#include "front/ui/main_window_commands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/lists/user_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/settings_helpers.h"
#include "front/custom_menus.h"
#include "front/tool_host.h"
#include "front/main_form/main_form.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/main_form/main_window_texts.h"
#include "widgets/about_box.h"
#include "front/ui/custom_menu_editor.h"
#include "widgets/find_dialog.h"
#include "front/ui/info_form.h"
#include "front/ui/ip_monitor_form.h"
#include "front/ui/log_viewer.h"
#include "front/ui/main_window.h"
#include "widgets/display_text.h"
#include "widgets/printing.h"
#include "front/ui/rci_status_window.h"
#include "front/ui/telnet_form.h"
#include "front/ui/trace_form.h"
#include "front/ui/test_commands.h"
#include "front/ui/test_list_model.h"
#include "front/ui/ui_colors.h"
#include "front/ui/vt_terminal.h"
#include "core/settings/settings.h"
#include "widgets/widget_helpers.h"

namespace nv::ui {
namespace {

// The popup's items on the selected tests: their own captions over the Test menu's commands.
struct TSelectionPopupItem {
    // Object name of the action looked up in the menu bar; it is also the key of this table.
    const char* MenuName;
    // Object name given to the popup's own action, so it differs from that of the menu bar's
    // action.
    const char* PopupName;
    const char* Caption;
};

// A null result means the popup has no caption of its own for this name, and NorvanMenu then adds
// the menu bar's action itself. A found pointer stays valid because the table is static.
const TSelectionPopupItem* SelectionPopupItem(const std::string& menuName) {
    static const TSelectionPopupItem kItems[] = {
        {"DisableTest1", "Disablehost1", "&Disable selected test(s)"},
        {"EnableTest1", "Enablehost1", "E&nable selected test(s)"},
        {"Refresh1", "Refreshthishost1", "Refresh selected test(s)"},
        {"Reset1", "ResetHost", "Reset selected host(s)"},
    };
    for (const TSelectionPopupItem& item : kItems)
        if (menuName == item.MenuName) return &item;
    return nullptr;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Callers compare the result with mrYes, so every other result, such as a closed box, counts as a
// refusal.
int Ask(const std::string& text) {
    return CurrentPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation, mbYes | mbNo);
}

}  // namespace

// The window is the QObject parent, and both references are kept, so the window and the form must
// outlive the use of this object.
TMainWindowCommands::TMainWindowCommands(TMainWindow& window, TMainForm& form)
    : QObject(&window), window_(window), form_(form) {
    // Only a starting value: the member is public and is read when the list manager is started, so
    // it can be replaced until then.
    ProgramFile = QCoreApplication::applicationFilePath().toStdString();
}

// Defined here, where RciStatusWindow is a complete type; the header only declares it, and the
// unique_ptr member could not delete it there.
TMainWindowCommands::~TMainWindowCommands() = default;

// Null until RSIStatus1Click has made the window.
QWidget* TMainWindowCommands::RciStatus() const { return rciStatus_.get(); }
TIPMonForm* TMainWindowCommands::IPMonForm() const { return ipMon_; }

// The handlers capture this object, so the table must not be used after it is gone. Assigning by
// name replaces an entry already stored under the same name.
void TMainWindowCommands::AddCommands(TMenuCommands& c) {
    c["LocalInfo1"] = [this] { LocalInfo1Click(); };
    c["IPMonitor1"] = [this] { IPMonitor1Click(); };
    c["Telnet1"] = [this] { Telnet1Click(); };
    c["Telnet2"] = [this] { Telnet2Click(); };
    c["Trace1"] = [this] { Trace1Click(); };
    c["Trace2"] = [this] { Trace2Click(); };
    // The remote control exists from start-up on; a window without one (tests) leaves the item off.
    if (RemoteControl()) c["RSIStatus1"] = [this] { RSIStatus1Click(); };
    c["Loginas1"] = [] { LoginAs(); };
    c["About1"] = [this] { ShowAbout(0, &window_); };
    c["Help2"] = [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    };
    c["HomePage1"] = [this] { OpenWebPage(kHomePageUrl); };
    c["WWWForum1"] = [this] { OpenWebPage(kForumUrl); };
    // Does not go through OpenWebPage, because a failure here also has to tell the user where to
    // write by hand.
    c["Support1"] = [] {
        const QString error = OpenAddress(kSupportMail);
        if (!error.isEmpty())
            CurrentPrompt().ShowMessage("Error: " + error.toStdString() + "\r\n" +
                                        "Sorry, cannot start default mail program\r\n" +
                                        "Please send your message to support@example.org");
    };
    c["StartNVLManager1"] = [this] { StartNVLManager1Click(); };
    c["Print1"] = [this] { Print1Click(); };
    c["Find1"] = [this] { Find1Click(); };
    c["Searchagain1"] = [this] { Searchagain1Click(); };
    c["Resort1"] = [this] { Resort1Click(); };
    c["Popupmenuprofiles1"] = [this] { EditCustomMenus(&window_); };
}

// Showing comes first, since a hidden window cannot become active; raising then changes the
// stacking order and activating asks for the keyboard focus.
void TMainWindowCommands::Bring(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

void TMainWindowCommands::LocalInfo1Click() {
    if (!info_) {
        info_ = new TInfoForm(&window_);
        // Has to follow the assignment to the member, because ApplyToolLook reaches the window
        // through it. Later changes of the settings arrive through SettingsApplied.
        ApplyToolLook();
    }
    Bring(info_);
}

void TMainWindowCommands::IPMonitor1Click() {
    // The QPointer turns null if the window is destroyed, so the next call makes a new one instead
    // of using a dead pointer.
    if (!ipMon_) ipMon_ = new TIPMonForm(&window_);
    Bring(ipMon_);
}

TTelnetForm& TMainWindowCommands::TelnetForm() {
    if (!telnet_) {
        telnet_ = new TTelnetForm(&window_);
        ApplyToolLook();
    }
    return *telnet_;
}

void TMainWindowCommands::Telnet1Click() { Bring(&TelnetForm()); }

// Works on the first selected test only. With no selection, or a test without a host for the
// tools, it returns before a window is made or shown.
void TMainWindowCommands::Telnet2Click() {
    const std::vector<TCustomTest*> selected = window_.SelectedTests();
    if (selected.empty() || !HasToolHost(*selected.front())) return;
    TTelnetForm& telnet = TelnetForm();
    telnet.TelnetHost()->setEditText(QString::fromStdString(ToolHostOfTest(*selected.front())));
    Bring(&telnet);
    // A running session is not interrupted: the host box then holds the new host, but no new
    // session starts.
    if (!telnet.Running()) telnet.Start();
}

TTraceForm& TMainWindowCommands::TraceForm() {
    if (!trace_) {
        trace_ = new TTraceForm(&window_);
        ApplyToolLook();
    }
    return *trace_;
}

void TMainWindowCommands::Trace1Click() { Bring(&TraceForm()); }

// Follows the same steps as Telnet2Click: check the first selected test, fill in its host, bring
// the window forward, then start.
void TMainWindowCommands::Trace2Click() {
    const std::vector<TCustomTest*> selected = window_.SelectedTests();
    if (selected.empty() || !HasToolHost(*selected.front())) return;
    TTraceForm& trace = TraceForm();
    trace.TraceHost()->setEditText(QString::fromStdString(ToolHostOfTest(*selected.front())));
    Bring(&trace);
    // The start button serves as the state: once it is hidden, no second start is made. isHidden
    // tests the button's own flag, which does not depend on whether the window around it is
    // visible.
    if (!trace.StartTrace()->isHidden()) trace.Start();
}

// Null also while a dialog is active, so a caller that opens one must ask beforehand, as
// Find1Click does.
TTraceForm* TMainWindowCommands::ActiveTrace() const {
    return trace_ && QApplication::activeWindow() == trace_ ? trace_.data() : nullptr;
}

TTxtLogViewer& TMainWindowCommands::LogViewer() {
    if (!logViewer_) {
        logViewer_ = new TTxtLogViewer(&window_);
        // Its popup runs the main window's commands, which act on it while it is the active window.
        logViewer_->OnPrint = [this] { Print1Click(); };
        logViewer_->OnFind = [this] { Find1Click(); };
        logViewer_->OnSearchAgain = [this] { Searchagain1Click(); };
    }
    return *logViewer_;
}

void TMainWindowCommands::ShowLogInViewer(const std::string& fileName) { LogViewer().OpenFile(fileName); }

TTxtLogViewer* TMainWindowCommands::ActiveLogViewer() const {
    return logViewer_ && QApplication::activeWindow() == logViewer_ ? logViewer_.data() : nullptr;
}

void TMainWindowCommands::SettingsApplied() {
    if (ipMon_) ipMon_->ApplySettings();
    if (logViewer_) logViewer_->ApplyGridLines();
    ApplyToolLook();
}

// May be called at any time: windows that do not exist are skipped. It runs when a window is made
// and again after each change of the settings.
void TMainWindowCommands::ApplyToolLook() {
    const auto s = Settings();
    const TPaletteRec p = PaletteOrDefault(s->Interface.DefaultMonPaletteID);
    // With a white list background and black list text the sheet reads "QPlainTextEdit {
    // background: #ffffff; color: #000000; }".
    const QString sheet = QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                              .arg(ToQColor(p.Colors[kListBackgroundElement].Background).name(),
                                   ToQColor(p.Colors[kListTextElement].Text).name());
    // A point size must be above zero, so a stored 0 or negative size becomes 8, while 11 stays
    // 11.
    const QFont font(Q(s->Environ.FontName), s->Environ.FontSize > 0 ? s->Environ.FontSize : 8);
    // The cast gives both entries the same pointer type, which the braced list needs; a window not
    // made yet contributes a null that the loop skips.
    for (QPlainTextEdit* memo : {trace_ ? trace_->TraceMemo() : nullptr,
                                 telnet_ ? static_cast<QPlainTextEdit*>(telnet_->TelnetMemo()) : nullptr}) {
        if (!memo) continue;
        memo->setStyleSheet(sheet);
        memo->setFont(font);
    }
    if (telnet_) {
        // Starts from the font the terminal has now, so an empty name or a size of 0 leaves that
        // part as it is.
        QFont terminal = telnet_->EmulVT1()->font();
        if (!s->Environ.TelnetFontName.empty()) terminal.setFamily(Q(s->Environ.TelnetFontName));
        if (s->Environ.TelnetFontSize > 0) terminal.setPointSize(s->Environ.TelnetFontSize);
        telnet_->EmulVT1()->setFont(terminal);
    }
    if (info_) info_->setFont(font);
}

// Hidden windows are left out because Bring would show them. The last visible one in the list is
// activated last, so with trace and telnet open, telnet is brought forward after trace.
void TMainWindowCommands::RaiseToolWindows() {
    for (QWidget* w : {static_cast<QWidget*>(trace_.data()), static_cast<QWidget*>(telnet_.data()),
                       static_cast<QWidget*>(ipMon_.data()), static_cast<QWidget*>(rciStatus_.get())})
        if (w && w->isVisible()) Bring(w);
}

// The window is made without the main window as parent and belongs to the unique_ptr, unlike the
// other tool windows.
void TMainWindowCommands::RSIStatus1Click() {
    TRemoteControl* remote = RemoteControl();
    if (!remote) return;
    if (!rciStatus_) {
        rciStatus_ = std::make_unique<RciStatusWindow>(remote->Form());
        rciStatus_->setWindowTitle("RCI Status");
    }
    Bring(rciStatus_.get());
}

void TMainWindowCommands::OpenWebPage(const char* address) {
    const QString error = OpenAddress(address);
    if (!error.isEmpty()) CurrentPrompt().ShowMessage("Error: " + error.toStdString());
}

// Only a cancelled save question stops the start; any other answer goes on to it.
void TMainWindowCommands::StartNVLManager1Click() {
    if (form_.QuerySaveList() == mrCancel) return;
    // The error text is taken from errno, so no other call that could change it may come between
    // the failed start and this message.
    if (!StartProgramArgs({ProgramFile, "/nvlmanager"}, ProgramFolder(), false))
        CurrentPrompt().ShowMessage("Cannot start NVL Manager\r\n" + SystemErrorText(errno));
}

// The tests run from the special windows to the general case. With an active window that is none
// of these three, the main window's list is printed.
void TMainWindowCommands::Print1Click() {
    QWidget* active = QApplication::activeWindow();
    if (info_ && active == info_) {
        PrintListView(&info_->InfoTree(), "Norvane [Local Info]", "Print  [Local Info]");
        return;
    }
    if (TTxtLogViewer* viewer = ActiveLogViewer()) {
        PrintListView(&viewer->LogView(), "Norvane [Log Viewer]", "Print  [Log Viewer]");
        return;
    }
    if (TTraceForm* trace = ActiveTrace()) {
        PrintMemo(trace->TraceMemo(), "Norvane [Trace]", "Print  [Trace]");
        return;
    }
    const std::string caption = window_.windowTitle().toStdString();
    // The cast gives null when the shown widget is not an item view, and the host list is printed
    // instead.
    auto* view = qobject_cast<QAbstractItemView*>(window_.ShownListView());
    PrintListView(view ? view : &window_.HostList(), Q(caption), Q(PrintDialogCaption(caption)));
}

// One dialog serves all searches; Find1Click fills it with the remembered values before each
// showing.
TFindDialog& TMainWindowCommands::FindDialog() {
    if (!find_) find_ = new TFindDialog(&window_);
    return *find_;
}

void TMainWindowCommands::Find1Click() {
    // The target is the window that was active when Find was asked for.
    const bool inTrace = ActiveTrace() != nullptr;
    // A QPointer, because the viewer could be destroyed while the dialog is open; trace_ is tested
    // again after the dialog for the same reason.
    const QPointer<TTxtLogViewer> viewer = ActiveLogViewer();
    TFindDialog& dlg = FindDialog();
    dlg.SetText(findText_);
    dlg.SetOptions(findMatchCase_, findWholeWord_);
    // Cancelling returns before anything is stored, so Search again keeps the earlier text and
    // options.
    if (!dlg.Execute()) return;
    findText_ = dlg.Text();
    findMatchCase_ = dlg.MatchCase();
    findWholeWord_ = dlg.WholeWord();
    // An accepted empty text is remembered too, which makes the next Search again open the dialog.
    if (findText_.isEmpty()) return;
    if (inTrace && trace_) return SearchTraceMemo(true);
    if (viewer) return SearchList(&viewer->LogView(), true, false);
    SearchTestList(true);
}

// The target is the window active now, not the one Find used, so the same text can be carried from
// the trace to the log viewer or the test list.
void TMainWindowCommands::Searchagain1Click() {
    if (findText_.isEmpty()) return Find1Click();
    if (ActiveTrace()) return SearchTraceMemo(false);
    if (TTxtLogViewer* viewer = ActiveLogViewer()) return SearchList(&viewer->LogView(), false, false);
    SearchTestList(false);
}

// The trace window must exist, as the member is used unchecked; both callers make sure of it.
void TMainWindowCommands::SearchTraceMemo(bool fromStart) {
    QPlainTextEdit* memo = trace_->TraceMemo();
    const std::string text = findText_.toStdString();
    const auto search = [&](bool top) { return FindInMemo(memo, findText_, top, findMatchCase_, findWholeWord_, true); };
    // Worked out before the search, which may move the cursor. A start at position 0 has already
    // covered the whole text, so a miss needs no question; a start at 40 leaves 40 characters
    // unsearched.
    const bool fromTop = fromStart || memo->textCursor().selectionStart() == 0;
    int pos = search(fromStart);
    if (pos < 0 && !fromTop) {
        // A refusal ends the search quietly, without the "not found" message.
        if (Ask(StartOverQuestion(text)) != mrYes) return;
        pos = search(true);
    }
    if (pos < 0) {
        CurrentPrompt().MessageDlg(NotFoundText(text), TMsgDlgType::mtError, mbOK);
        return;
    }
    memo->setFocus();
}

void TMainWindowCommands::SearchTestList(bool fromStart) {
    auto* view = qobject_cast<QAbstractItemView*>(window_.ShownListView());
    if (!view) view = &window_.HostList();
    SearchList(view, fromStart, true);
}

// Up to three passes: from the start point, again from the top if the user agrees, then in another
// folder if otherFolders allows it. Each later pass runs only after a miss.
void TMainWindowCommands::SearchList(QAbstractItemView* view, bool fromStart, bool otherFolders) {
    const std::string text = findText_.toStdString();
    const auto search = [&](bool top) { return FindInListView(view, findText_, top, findMatchCase_, findWholeWord_, true); };
    // A search that starts below the first item may find something above it. From the last item the
    // list search itself starts again at the first, so that search did start at the top.
    const QItemSelectionModel* sel = view->selectionModel();
    // Must be read before the search changes the current item. In a list of 10, row 9 gives 10 >=
    // 10 and counts as a start from the top, while row 8 gives 9 and leads to the question after a
    // miss.
    const bool fromTop = fromStart || !sel || !sel->hasSelection() || !sel->currentIndex().isValid() ||
                         sel->currentIndex().row() + 1 >= view->model()->rowCount(view->rootIndex());
    int row = search(fromStart);
    if (row < 0 && !fromTop) {
        if (Ask(StartOverQuestion(text)) != mrYes) return;
        row = search(true);
    }
    // The question is asked only when there is another folder to look in and at least one test to
    // find.
    if (row < 0 && otherFolders && form_.Folders().Count() > 1 && form_.Tests().Count() > 0) {
        if (Ask(ExtendSearchQuestion(text)) != mrYes) return;
        const int32_t folder = FindTitleFolder(form_.Tests(), text, findMatchCase_, findWholeWord_);
        if (folder >= 0) {
            // The folder is switched first, so that the pass from the top runs over the tests of
            // the folder where the title was found. A negative folder skips this and ends in the
            // "not found" message.
            form_.SetCurrentFolder(folder);
            row = search(true);
        }
    }
    if (row < 0) {
        CurrentPrompt().MessageDlg(NotFoundText(text), TMsgDlgType::mtError, mbOK);
        return;
    }
    view->setFocus();
}

// The list is marked as modified only when the resort reports true, but the window is refreshed
// either way.
void TMainWindowCommands::Resort1Click() {
    if (ResortFolders(form_.Folders())) form_.SetModified(true);
    window_.ListReplaced();
}

// Built once and then reused; the aboutToShow connection at the end makes NorvanMenuPopup refresh
// it before each showing.
QMenu& TMainWindowCommands::NorvanMenu() {
    if (popup_) return *popup_;
    popup_ = new QMenu(&window_);
    popup_->setObjectName("NorvanMenu");
    // The Test menu's own items, so that both show the same states; the items on the selection carry
    // captions of their own here and run the Test menu's command.
    for (const char* name : {"Edit1", "Copy1", "Delete1", "-", "DisableTest1", "EnableTest1", "Disablethisfolder1",
                             "Enablethisfolder1", "-", "Refresh1", "Refreshthisfolder1", "Refreshthisfolder2",
                             "Refreshcurrentfolderandsubfolders1", "RefreshAllTests1", "-", "Reset1", "ResetFolder1",
                             "ResetSubfolders1", "ResetAll1"}) {
        if (std::string(name) == "-") {
            popup_->addSeparator();
            continue;
        }
        // A name absent from the menu bar is passed over, so the popup simply lacks that item.
        QAction* a = FindMenuItem(*window_.menuBar(), name);
        if (!a) continue;
        const TSelectionPopupItem* own = SelectionPopupItem(name);
        // "Refreshthisfolder1" is not in the table, so the menu's action is shared; "Refresh1" is,
        // so a separate action named "Refreshthishost1" is made that triggers it.
        if (!own) {
            popup_->addAction(a);
            continue;
        }
        QAction* item = popup_->addAction(QString::fromUtf8(own->Caption));
        item->setObjectName(own->PopupName);
        connect(item, &QAction::triggered, a, &QAction::trigger);
        // A separate action does not follow the enabled state of its source, so the pair is kept
        // for NorvanMenuPopup to copy it.
        mirrored_.emplace_back(item, a);
    }
    popup_->addSeparator();
    QAction* statistics = popup_->addAction("&Statistics...");
    statistics->setObjectName("Statistics1");
    connect(statistics, &QAction::triggered, this, [this] { window_.TestCommands().Statistics1Click(); });
    // Shown only for a selected test of a network method: its host goes to the tool window.
    QAction* trace = popup_->addAction("&Trace");
    trace->setObjectName("Trace2");
    trace->setVisible(false);
    connect(trace, &QAction::triggered, this, [this] { Trace2Click(); });
    QAction* telnet = popup_->addAction("T&elnet");
    telnet->setObjectName("Telnet2");
    telnet->setVisible(false);
    connect(telnet, &QAction::triggered, this, [this] { Telnet2Click(); });
    // Shown, and captioned with the address, only for a selected test that has one.
    QAction* url = popup_->addAction(QString());
    url->setObjectName("RelatedURL1");
    url->setVisible(false);
    connect(url, &QAction::triggered, this, [this] { window_.TestCommands().RelatedURL1Click(); });
    custom_ = popup_->addMenu("Custom");
    custom_->setObjectName("CustomMenu");
    custom_->menuAction()->setObjectName("Custom1");
    connect(popup_, &QMenu::aboutToShow, this, &TMainWindowCommands::NorvanMenuPopup);
    return *popup_;
}

// Also callable directly, hence the first call, which makes sure the menu and its sub-menu exist.
void TMainWindowCommands::NorvanMenuPopup() {
    NorvanMenu();
    window_.TestCommands().UpdateMenuStates(popup_);
    // Copied after UpdateMenuStates, so for these items the state of the Test menu's action is the
    // one that stays.
    for (const auto& [item, source] : mirrored_) item->setEnabled(source->isEnabled());
    // Removes the entries of the last showing along with their connections; without it they would
    // pile up.
    custom_->clear();
    const auto selected = window_.SelectedTests();
    if (!selected.empty()) {
        // The entries are built for the first selected test, even when several are selected.
        for (const TCustomMenuEntry& e : CustomMenuEntries(MenuList(), *selected.front(), CurrentUserID)) {
            QAction* a = custom_->addAction(Q(e.Caption));
            // The id is copied for the handler because the entry is gone by the time of a click,
            // and an index could have shifted; an id no longer found ends the click without
            // action.
            const int32_t itemId = e.ItemId;
            connect(a, &QAction::triggered, this, [this, itemId] {
                // The item and the selection as they are at the click.
                const int index = MenuList().IndexOfID(itemId);
                const auto tests = window_.SelectedTests();
                if (index < 0 || tests.empty()) return;
                if (!RunCustomMenuItem(MenuList().Item(index), *tests.front()))
                    CurrentPrompt().ShowMessage("Error: " + SystemErrorText(errno));
            });
        }
    }
    // With no selection or no fitting entry the sub-menu is empty, and its item is hidden.
    custom_->menuAction()->setVisible(!custom_->isEmpty());
}

// Meant to be called once per view: a second call would connect the popup request again.
void TMainWindowCommands::InstallOnList(QAbstractItemView& view) {
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates, so the viewport has to do
    // the mapping or the menu would be off by headers and frame.
    connect(&view, &QWidget::customContextMenuRequested, this,
            [this, &view](const QPoint& pos) { NorvanMenu().popup(view.viewport()->mapToGlobal(pos)); });
    // Without tracking, move events come only while a button is held, and the hints would not
    // follow the mouse.
    view.setMouseTracking(true);
    view.viewport()->setMouseTracking(true);
    // The filter sits on the viewport, which receives the mouse events of an item view.
    view.viewport()->installEventFilter(this);
    // Leads eventFilter from the viewport back to its view; it is stored as a QObject pointer
    // because it is read back as that type.
    view.viewport()->setProperty("nvListView", QVariant::fromValue(static_cast<QObject*>(&view)));
}

// Only watches: the event goes on to the view in every case. An object without the property gives
// a null view and no hint.
bool TMainWindowCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (auto* view = qobject_cast<QAbstractItemView*>(watched->property("nvListView").value<QObject*>()))
            ShowListHint(*view, static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

void TMainWindowCommands::ShowListHint(QAbstractItemView& view, const QPoint& pos) {
    const QModelIndex index = view.indexAt(pos);
    // Below the last row the index is invalid, so there is no test and the hint is made from the
    // number of all tests and of the rows listed.
    const TCustomTest* test = index.isValid() ? window_.ListModel().TestAt(index.row()) : nullptr;
    std::string hint = test ? TestHint(*test) : ListSpaceHint(form_.Tests().Count(), window_.ListModel().rowCount());
    // The comment is the operator's own text of lines: on the one line of the status bar each line break
    // and each TAB shows as a blank. The other control bytes of the name and comment show escaped.
    hint = PlainLineBreaks(hint);
    // Has to run before EscapedText, which would otherwise turn these characters into escapes;
    // "web\tup" becomes "web up".
    std::replace_if(hint.begin(), hint.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    // No timeout is given, so the hint stays until another message replaces it or it is cleared.
    window_.statusBar()->showMessage(EscapedText(hint));
}

}  // namespace nv::ui
