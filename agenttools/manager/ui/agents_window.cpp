/*
 * Shows the agents as a table sorted by name, with the tests of the topmost selected agent below
 * it, and turns menu, toolbar and key commands into calls on its TAgentManager. The manager
 * reports back through its View pointer, and the rows are then redrawn from the list's records. A
 * row keeps its agent's ID, and lookups go by that ID because the row order differs from the list
 * order. The selection decides which commands are enabled and which agents they act on.
 */
#include "agenttools/manager/ui/agents_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "agenttools/manager/ui/cfg_form.h"
#include "agenttools/manager/ui/log_form.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "widgets/about_box.h"
#include "widgets/display_text.h"
#include "widgets/oxa_params_dlg.h"
#include "widgets/view_images.h"

namespace nv::mgr {

namespace {

// Column 0 of a row stores the agent ID under this role, which lies in the range Qt leaves to
// applications.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kColumns = 7;
// One width for each column, in the order of the header labels; used when the ini file has no
// value for that column.
constexpr int kDefaultWidths[kColumns] = {140, 60, 90, 70, 90, 130, 200};

// The row's order is its caption's, like the list view's sorting of the original window.
class TAgentRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares column 0 whatever column the view asks for. Ignoring case puts "alpha" before
    // "Beta", which a comparison by character code would reverse.
    bool operator<(const QTreeWidgetItem& other) const override {
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

// The folder must end with its separator, because file names are appended to it directly.
TAgentsForm::TAgentsForm(TOxaList& list, const std::string& folder, QWidget* parent)
    : QMainWindow(parent), list_(list), folder_(folder), manager_(list, folder + "agents.lst") {
    setObjectName("AgentsForm");
    setWindowTitle("OXA Manager");
    auto* split = new QSplitter(Qt::Vertical, this);
    view_ = new QTreeWidget(split);
    view_->setObjectName("ListView1");
    view_->setRootIsDecorated(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHeaderLabels({"Agent", "Port", "Platform", "Version", "Status", "Last test time", "Comment"});
    // With sorting on, setting a caption can move its row at once, so a row index must not be kept
    // across ShowAgentRow; the item pointer stays valid.
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    // A click would move the sort mark to another column while the rows still compare by name.
    view_->header()->setSectionsClickable(false);
    tests_ = new QListWidget(split);
    tests_->setObjectName("TestsListBox1");
    tests_->setFlow(QListView::TopToBottom);
    tests_->setWrapping(true);
    tests_->setResizeMode(QListView::Adjust);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    const TIniFile ini = ReadProgramIni(folder_ + "oxa_mgr.ini");
    for (int i = 0; i < kColumns; ++i)
        view_->setColumnWidth(i, ini.ReadInteger("ColumnsWidths", "MainWin" + std::to_string(i), kDefaultWidths[i]));

    log_ = new TLogForm(this);
    cfg_ = new TCfgForm(manager_, this);
    params_ = new ToxaParamsDlg(this);
    params_->HelpTopic = HelpFile() + "::/HTML/oxa-manager/index.htm#how_add";
    manager_.View = this;
    manager_.Log = log_;
    // The address, port, timeout and password come from the record passed in, so a request uses
    // the values the manager holds at that moment.
    manager_.Request = [](const TOXARec& a, const std::string& request) {
        return AgentRequestKeepingUiAlive(a.Address, a.Port, a.Timeout, a.Password, request);
    };
    manager_.EditAgent = [this](TOXARec& rec) { return params_->Execute(rec); };
    BuildActions();
    connect(view_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!SelectedIds().empty()) manager_.EditAgentParams(SelectedIds().front());
    });
    // Has to follow BuildActions, which fills the set of actions switched here; with no rows yet,
    // the commands that need a selection start disabled.
    SelectionChanged();
    resize(820, 520);
}

// Detaches the window first, so that the manager cannot call back into it while its members are
// being destroyed.
TAgentsForm::~TAgentsForm() { manager_.View = nullptr; }

// Finds an action by the object name given in BuildActions; null when no action has that name.
QAction* TAgentsForm::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TAgentsForm::BuildActions() {
    // Creates one action owned by the window and puts it in the menu. It is returned so that the
    // toolbar can share the same object, which makes one setEnabled call act on both places.
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint,
                            const QKeySequence& key, auto&& slot) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        if (!hint.isEmpty()) action->setToolTip(hint);
        if (!key.isEmpty()) action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add(file, "ExportItem", "&Export...", "", {}, [this] { manager_.ExportCsv(); });
    add(file, "ImportItem", "&Import...", "", {}, [this] { manager_.ImportCsv(); });
    file->addSeparator();
    add(file, "ExitItem", "E&xit", "", QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });

    QMenu* agents = menuBar()->addMenu("&Agents");
    QToolBar* bar = addToolBar("Agents");
    bar->setObjectName("ToolBar1");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Evaluated when a command is triggered, not when the menu is built, so the command gets the
    // selection of that moment.
    const auto ids = [this] { return SelectedIds(); };
    // Ins and Enter belong to the list (its event filter); elsewhere they keep their usual meaning, so the
    // menu only names them.
    QAction* newItem = add(agents, "NewItem", "&New...\tIns", "New agent", {}, [this] { manager_.NewAgent(); });
    QAction* edit = add(agents, "EditItem", "&Edit connection params...\tEnter",
                        "Change connection parameters for agent(s)", {}, [this, ids] {
                            if (!ids().empty()) manager_.EditAgentParams(ids().front());
                        });
    QAction* remove = add(agents, "RemoveItem", "&Remove agent", "Remove agent", {},
                          [this, ids] { manager_.RemoveAgents(ids()); });
    agents->addSeparator();
    QAction* refresh = add(agents, "RefreshItem", "&Refresh info", "Refresh info", QKeySequence(Qt::CTRL | Qt::Key_I),
                           [this, ids] { manager_.RefreshInfo(ids()); });
    QAction* config = add(agents, "ConfigItem", "Agent &configuration...", "Agent configuration",
                          QKeySequence(Qt::CTRL | Qt::Key_C), [this] { AgentConfiguration(); });
    QAction* reloadCfg = add(agents, "ReloadCfgItem", "Reload &settings", "Reload agent settings", {},
                             [this, ids] { manager_.ReloadSettings(ids()); });
    QAction* reloadApp = add(agents, "ReloadAppItem", "Reload &agent", "Reload agent", {},
                             [this, ids] { manager_.ReloadAgents(ids()); });
    QAction* upgrade = add(agents, "UpgradeItem", "&Upgrade agent", "Upgrade agent", {},
                           [this, ids] { manager_.UpgradeSelected(ids()); });
    QAction* terminate = add(agents, "TerminateItem", "&Terminate agent", "Terminate agent", {},
                             [this, ids] { manager_.TerminateAgents(ids()); });
    agents->addSeparator();
    selectAll_ = add(agents, "SelectAllItem", "&Select all", "", QKeySequence(Qt::CTRL | Qt::Key_A),
                     [this] { view_->selectAll(); });
    // The tool buttons carry short captions; their hints are the long texts.
    const std::pair<QAction*, const char*> buttons[] = {
        {newItem, "New"},         {edit, "Edit"},        {remove, "Remove"},   {refresh, "Refresh"},
        {config, "Configuration"}, {reloadCfg, "Reload settings"}, {reloadApp, "Reload agent"},
        {upgrade, "Upgrade"},     {terminate, "Terminate"}};
    for (const auto& [a, caption] : buttons) {
        a->setIconText(caption);
        bar->addAction(a);
    }
    view_->installEventFilter(this);
    // SelectionChanged switches these together. "New" is left out because it works without a
    // selected agent.
    needSelection_ = {edit, remove, refresh, config, reloadCfg, reloadApp, upgrade, terminate};

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "HelpItem", "&Help", "", QKeySequence(Qt::Key_F1), [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/oxa-manager/index.htm");
        if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });
    add(help, "HomePageItem", "Home &page", "", {}, [this] { OpenWeb(ui::kHomePageUrl); });
    add(help, "ForumItem", "WWW Forum", "", {}, [this] { OpenWeb(ui::kForumUrl); });
    add(help, "SupportItem", "&Support", "", {}, [this] {
        // Only the subject is percent-encoded: its spaces become %20, while the "?subject=" before
        // it must stay plain to act as a separator.
        OpenWeb(QString(ui::kSupportMail) + "?subject=" +
                QUrl::toPercentEncoding("OXA Manager 1.02 question (" + QSysInfo::prettyProductName() + ")"));
    });
    help->addSeparator();
    add(help, "AboutItem", "&About...", "", {}, [this] { ShowAbout(); });
}

void TAgentsForm::OpenWeb(const QString& address) {
    const QString error = ui::OpenAddress(address);
    if (!error.isEmpty()) CurrentPrompt().MessageDlg("Error: " + error.toStdString(), TMsgDlgType::mtError, mbOK);
}

void TAgentsForm::ShowAbout() {
    ui::TAboutTexts texts;
    texts.Caption = "OXA Manager";
    texts.Title = "OXA Manager";
    texts.Version = "Version: 1.02";
    ui::TAboutBox box(texts, this);
    box.exec();
}

// Sees the list's keys before the list does. Returning true consumes the key; other keys go on to
// their usual handling.
bool TAgentsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            manager_.NewAgent();
            return true;
        }
        // The main and the keypad Enter are different key codes. With nothing selected the key is
        // passed on, since front() needs a non-empty vector.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !SelectedIds().empty()) {
            manager_.EditAgentParams(SelectedIds().front());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TAgentsForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends this event at each showing, but the list is loaded at the first one only. The flag
    // is set before loading, so a show event arriving meanwhile does not start a second load.
    if (loaded_) return;
    loaded_ = true;
    LoadAgentList();
}

void TAgentsForm::closeEvent(QCloseEvent* event) {
    try {
        TIniFile ini = ReadProgramIni(folder_ + "oxa_mgr.ini");
        // Writes the same keys, "MainWin0" to "MainWin6", that the constructor reads.
        for (int i = 0; i < kColumns; ++i)
            ini.WriteInteger("ColumnsWidths", "MainWin" + std::to_string(i), view_->columnWidth(i));
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The widths are a convenience; closing must not fail on them.
    }
    log_->hide();
    QMainWindow::closeEvent(event);
}

void TAgentsForm::LoadAgentList() {
    tests_->clear();
    manager_.LoadAgentList();
}

void TAgentsForm::ListReloaded() {
    {
        // Clearing and refilling would otherwise run SelectionChanged on a half-built table. The
        // signals return at the end of this scope, and SelectionChanged is then called once by
        // hand.
        const QSignalBlocker block(view_);
        view_->clear();
        tests_->clear();
        // Constructing a row with the view as parent inserts it, and the view owns it from then
        // on.
        for (int i = 0; i < list_.Count(); ++i) ShowAgentRow(*list_.Item(i), new TAgentRow(view_));
        view_->sortItems(0, Qt::AscendingOrder);
        // Making the first row current also selects it, so the commands are usable straight after
        // a load.
        if (view_->topLevelItemCount() > 0) view_->setCurrentItem(view_->topLevelItem(0));
    }
    SelectionChanged();
}

// Searches all rows, as they are sorted by name and not by ID. Null means the agent has no row,
// which RowChanged takes as a new agent.
QTreeWidgetItem* TAgentsForm::ItemOf(int32_t id) const {
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        if (view_->topLevelItem(i)->data(0, kIdRole).toInt() == id) return view_->topLevelItem(i);
    return nullptr;
}

void TAgentsForm::ShowAgentRow(const TOXARec& rec, QTreeWidgetItem* item) {
    item->setData(0, kIdRole, rec.ID);
    item->setText(0, EscapedText(rec.Name));
    item->setText(1, QString::number(rec.Port));
    item->setText(2, EscapedText(rec.AgentPlatform));
    item->setText(3, EscapedText(rec.AgentVersion));
    // A state past the end of the name table gives an empty cell instead of an out-of-range read.
    item->setText(4, rec.InfoState < AgentStateNames.size() ? AgentStateNames[rec.InfoState] : "");
    // A zero time stands for no test time and leaves the cell empty.
    item->setText(5, rec.InfoTime == 0 ? QString() : QString::fromStdString(FormatDateTime("ddddd t", rec.InfoTime)));
    item->setText(6, EscapedText(rec.Comment));
    item->setIcon(0, ui::AgentStateImage(rec.InfoState));
}

// Serves changed and new agents alike: an ID without a row gets one, which becomes the only
// selected row. An ID that is not in the list is ignored.
void TAgentsForm::RowChanged(int32_t id) {
    const TOXARec* rec = list_.FindByID(id);
    if (!rec) return;
    QTreeWidgetItem* item = ItemOf(id);
    const bool added = !item;
    if (added) item = new TAgentRow(view_);
    ShowAgentRow(*rec, item);
    if (added) {
        view_->clearSelection();
        view_->setCurrentItem(item);
    }
    // New data in a row that was already current raises no selection signal, so the tests have to
    // be refreshed here.
    if (view_->currentItem() == item) ShowEnabledTests();
}

void TAgentsForm::RowRemoved(int32_t id) {
    // Deleting an item takes it out of its tree, and deleting null does nothing, so an ID without
    // a row is harmless.
    delete ItemOf(id);
    SelectionChanged();
}

// Lets the window repaint during a long operation. Key and mouse events are held back until later,
// so the user cannot start another command in the middle of it.
void TAgentsForm::ProcessMessages() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Counts nested calls, so only the outermost pair touches the cursor: on, on, off, off takes the
// count through 1, 2, 1, 0. A surplus off is ignored and cannot make the count negative.
void TAgentsForm::Busy(bool on) {
    if (on) {
        if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

// Gives the IDs from the top row down, not in the order they were clicked, so front() is the
// topmost selected agent.
std::vector<int32_t> TAgentsForm::SelectedIds() const {
    std::vector<int32_t> ids;
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        if (view_->topLevelItem(i)->isSelected()) ids.push_back(view_->topLevelItem(i)->data(0, kIdRole).toInt());
    return ids;
}

void TAgentsForm::SelectionChanged() {
    const bool any = !view_->selectedItems().isEmpty();
    for (QAction* a : needSelection_) a->setEnabled(any);
    // Depends on the number of rows and not on the selection, so it must be updated after rows
    // come or go as well.
    if (selectAll_) selectAll_->setEnabled(view_->topLevelItemCount() > 0);
    ShowEnabledTests();
}

void TAgentsForm::ShowEnabledTests() {
    tests_->clear();
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < view_->topLevelItemCount() && !first; ++i)
        if (view_->topLevelItem(i)->isSelected()) first = view_->topLevelItem(i);
    const TOXARec* rec = first ? list_.FindByID(first->data(0, kIdRole).toInt()) : nullptr;
    if (!rec) return;
    // The names the agent gave, its control bytes escaped (line breaks part the names).
    QString available = EscapedText(rec->AvailableTests, TTextLines::Kept);
    available.replace("\r\n", "\n");
    int i = 0;
    // The n-th non-empty name belongs to the n-th character of EnabledTests. With three names and
    // "10", the first is checked, the second is not, and the third is unchecked because the string
    // has ended. Empty lines take no position.
    for (const QString& name : available.split('\n', Qt::SkipEmptyParts)) {
        auto* item = new QListWidgetItem(name, tests_);
        item->setFlags(Qt::ItemIsEnabled);  // read-only: what the agent offers
        const bool on = i < static_cast<int>(rec->EnabledTests.size()) && rec->EnabledTests[static_cast<size_t>(i)] == '1';
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        ++i;
    }
}

void TAgentsForm::AgentConfiguration() {
    // Taken before the editor opens, so the rows redrawn afterwards are those it was opened for,
    // whatever it returned.
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return;
    cfg_->Execute(ids);
    // The editor may have given the agents a new port and password.
    for (int32_t id : ids) RowChanged(id);
}

}  // namespace nv::mgr
