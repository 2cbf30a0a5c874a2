/*
 * Works on the global AgentsList directly: adding, editing, deleting and querying agents change
 * its records at once, and the tree rows only mirror them. A row stores its record's ID, and the
 * handlers find the record again by that ID. Whether the changes last is decided at the end, when
 * Finish either saves the list to the file or replaces it with what the file holds. The required
 * order is Open, the modal loop, then Finish, since Open takes the snapshot that Finish may fall
 * back on and starts the timer that drives CheckFile.
 */
#include "dialogs/test_subdialogs/agents_form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "dialogs/test_subdialogs/subdialog_help.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "engine/agent/agent_info_reply.h"
#include "widgets/display_text.h"
#include "widgets/oxa_params_dlg.h"
#include "widgets/view_images.h"

namespace nv {

namespace {

// Item data role, used on column 0, that holds the record's ID. Lookups go by ID because a row
// keeps it even when deletions shift the positions in the list.
constexpr int kIdRole = Qt::UserRole + 1;

}  // namespace

// Builds the widgets and connections only. The rows and the running timer come with Open, so a
// form that was only constructed shows no agents and watches no file.
TAgentsForm::TAgentsForm(QWidget* parent) : QDialog(parent), params_(std::make_unique<ToxaParamsDlg>(this)) {
    setWindowTitle("Choose Remote Monitoring Agent (OXA)");
    params_->HelpTopic = HelpFile() + "::/HTML/mframe.htm#tests.htm#agent_how_add";
    // The default editor is the parameters dialog. NewAgent and EditSelected go through this
    // function object only, so a caller can replace it and run both without that dialog.
    EditAgent = [this](TOXARec& rec) { return params_->Execute(rec); };
    auto* layout = new QVBoxLayout(this);
    view_ = new QTreeWidget(this);
    view_->setRootIsDecorated(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);  // one agent at a time, whole rows
    view_->setHeaderLabels({"Agent", "Port", "Platform", "Version", "Status", "Last test time", "Comment"});
    view_->installEventFilter(this);
    layout->addWidget(view_, 2);
    layout->addWidget(new QLabel("Tests supported/enabled by agent", this));
    tests_ = new QListWidget(this);
    tests_->setFlow(QListView::TopToBottom);
    tests_->setWrapping(true);
    tests_->setEnabled(false);  // read-only: shows what the agent offers
    layout->addWidget(tests_, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton("&New", this);
    auto* params = new QPushButton("&Params", this);
    auto* del = new QPushButton("&Delete", this);
    auto* info = new QPushButton("&Get info", this);
    auto* infoAll = new QPushButton("Get info (&All)", this);
    for (auto* b : {add, params, del, info, infoAll}) row->addWidget(b);
    // SelectionChanged enables and disables these together. "Get info (All)" is among them, so it
    // too needs a selected row, although it then queries every row.
    needSelection_ = {params, del, info, infoAll};
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    ConnectHelpPage(buttons->button(QDialogButtonBox::Help), "::/HTML/mframe.htm#tests.htm#agentlist");
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { NewAgent(); });
    connect(params, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(info, &QPushButton::clicked, this, [this] { GetInfo(false); });
    connect(infoAll, &QPushButton::clicked, this, [this] { GetInfo(true); });
    connect(view_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    timer_ = new QTimer(this);
    timer_->setInterval(3000);
    connect(timer_, &QTimer::timeout, this, [this] { CheckFile(); });
    resize(720, 420);
}

// Defined here because the header only forward-declares ToxaParamsDlg, and the unique_ptr needs
// the complete type to destroy it.
TAgentsForm::~TAgentsForm() = default;

// Insert adds an agent and Enter edits the selected one. Returning true consumes the key;
// otherwise Enter would travel on to the dialog and could press its default button, closing the
// window.
bool TAgentsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            NewAgent();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TOXARec* TAgentsForm::RecordOf(QTreeWidgetItem* item) const {
    return item ? AgentsList->FindByID(item->data(0, kIdRole).toInt()) : nullptr;
}

void TAgentsForm::RefreshItem(QTreeWidgetItem* item, const TOXARec& rec) {
    item->setData(0, kIdRole, rec.ID);
    item->setText(0, EscapedText(rec.Name));
    item->setText(1, QString::number(rec.Port));
    item->setText(2, EscapedText(rec.AgentPlatform));
    item->setText(3, EscapedText(rec.AgentVersion));
    // A state beyond the known names gives an empty cell instead of reading past the end of the
    // table.
    item->setText(4, rec.InfoState < AgentStateNames.size() ? AgentStateNames[rec.InfoState] : "");
    // An InfoTime of 0 means no request has been made yet and leaves the cell blank.
    item->setText(5, rec.InfoTime == 0 ? QString() : QString::fromStdString(FormatDateTime("ddddd t", rec.InfoTime)));
    item->setText(6, EscapedText(rec.Comment));
    item->setIcon(0, ui::AgentStateImage(rec.InfoState));
}

// Creates the rows in list order, so right after it a row's number equals the record's index,
// which Open relies on. The view's signals are blocked meanwhile, so SelectionChanged does not run
// on a half-built tree, and the caller has to set the selection afterwards.
void TAgentsForm::Fill() {
    const QSignalBlocker block(view_);
    view_->clear();
    tests_->clear();
    for (int i = 0; i < AgentsList->Count(); ++i) RefreshItem(new QTreeWidgetItem(view_), *AgentsList->Item(i));
}

void TAgentsForm::Open(int32_t agentID) {
    if (FileName.empty()) FileName = ProgramFolder() + "agents.lst";
    // What Cancel comes back to when the file cannot be read then.
    opened_.clear();
    for (int i = 0; i < AgentsList->Count(); ++i) opened_.push_back(*AgentsList->Item(i));
    openedLastID_ = AgentsList->LastID;
    Fill();
    // The first row is the fallback: it stays current when agentID is -1 or not in the list. If
    // agentID belongs to the third record, index is 2 and row 2 replaces it.
    if (view_->topLevelItemCount() > 0) view_->setCurrentItem(view_->topLevelItem(0));
    const int index = AgentsList->IndexOfID(agentID);
    if (agentID != -1 && index >= 0) view_->setCurrentItem(view_->topLevelItem(index));
    // Called explicitly because an empty list selects nothing and so emits no signal; the buttons
    // that need a selection would otherwise stay enabled.
    SelectionChanged();
    timer_->start();
}

int TAgentsForm::Finish(bool ok) {
    // Stopped first, so that no tick can offer a newer file while the list is being saved or
    // restored, or while the error message is open.
    timer_->stop();
    if (!ok) {
        // Back to what the file holds; no file holds no agents. The file is read into a list of its own
        // first, so a load that fails changes nothing; the changes of the window are undone all the
        // same, back to the list as it was when the window opened, and the reason is said.
        TOxaList saved;
        std::string error;
        try {
            if (FileExists(FileName)) saved.LoadFromFile(FileName);
        } catch (const std::exception& e) {
            error = e.what();
            // A load that failed midway may have left some records behind; they must go before the
            // snapshot is added.
            saved.Clear();
            for (const TOXARec& rec : opened_) saved.Add(rec, true);
            saved.LastID = openedLastID_;
        }
        AgentsList->Swap(saved);
        if (!error.empty())
            CurrentPrompt().MessageDlg("Error: Cannot load OXA list\r\n" + error, TMsgDlgType::mtError, mbOK);
        return -1;
    }
    TOXARec* rec = RecordOf(view_->currentItem());
    // A row can be current without being selected, for instance after Ctrl+click clears the
    // selection. That counts as no choice, so -1 can also come back after OK, with the list saved
    // all the same.
    const int index = rec && view_->currentItem()->isSelected() ? AgentsList->IndexOfID(rec->ID) : -1;
    AgentsList->SaveToFile(FileName);
    return index;
}

// Brings the buttons and the test list in line with the selection. It is also called directly
// after edits, deletions and information requests, which can change the shown record without any
// selection signal.
void TAgentsForm::SelectionChanged() {
    const bool any = !view_->selectedItems().isEmpty();
    for (auto* b : needSelection_) b->setEnabled(any);
    tests_->clear();
    TOXARec* rec = any ? RecordOf(view_->currentItem()) : nullptr;
    if (!rec) return;
    QString available = EscapedText(rec->AvailableTests, TTextLines::Kept);  // as the agent named them
    available.replace("\r\n", "\n");
    int i = 0;
    for (const QString& name : available.split('\n', Qt::SkipEmptyParts)) {
        auto* item = new QListWidgetItem(name, tests_);
        // EnabledTests holds one character per test, matched by position. With the tests Ping,
        // Disk and CPU and the flags "10", Ping is checked, Disk is not, and CPU, which lies past
        // the end of the flags, counts as not enabled.
        const bool on = i < static_cast<int>(rec->EnabledTests.size()) && rec->EnabledTests[static_cast<size_t>(i)] == '1';
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        ++i;
    }
}

void TAgentsForm::NewAgent() {
    TOXARec rec{};
    // A negative result from Add means the name is taken. The editor then opens again with the
    // same rec, so the operator's entries are kept; only cancelling leaves the loop without a new
    // agent.
    while (EditAgent(rec)) {
        if (AgentsList->Add(rec, false) >= 0) {
            // The new record is the last in the list and its row is appended last too, which keeps
            // rows and records in the same order. Making the row current then updates the buttons
            // and tests through the selection signal.
            TOXARec& added = *AgentsList->Item(AgentsList->Count() - 1);
            auto* item = new QTreeWidgetItem(view_);
            RefreshItem(item, added);
            view_->setCurrentItem(item);
            return;
        }
        CurrentPrompt().MessageDlg("Agent named \"" + rec.Name + "\" already exists in the list",
                                   TMsgDlgType::mtWarning, mbOK);
    }
}

void TAgentsForm::EditSelected() {
    QTreeWidgetItem* item = view_->currentItem();
    TOXARec* original = RecordOf(item);
    if (!original || !item->isSelected()) return;
    // Editing works on a copy, so cancelling or choosing a taken name leaves the listed record
    // unchanged.
    TOXARec copy = *original;
    while (EditAgent(copy)) {
        const int other = AgentsList->IndexOfName(copy.Name);
        // An unchanged name is accepted first, because the lookup would find this very record and
        // report it as a duplicate. A new name passes only when no record has it.
        if (copy.Name == original->Name || other < 0) {
            *original = copy;
            RefreshItem(item, *original);
            SelectionChanged();
            return;
        }
        CurrentPrompt().MessageDlg("Agent named \"" + copy.Name + "\" already exists in the list",
                                   TMsgDlgType::mtWarning, mbOK);
    }
}

void TAgentsForm::DeleteSelected() {
    const auto selected = view_->selectedItems();
    if (selected.isEmpty()) return;
    if (CurrentPrompt().MessageDlg(std::to_string(selected.size()) + " record(s) will be deleted. Are you sure?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The selection was copied beforehand, so deleting rows does not disturb the loop. The
    // record's index is looked up anew for each row, as every deletion shifts those behind it.
    for (auto* item : selected) {
        const int index = AgentsList->IndexOfID(item->data(0, kIdRole).toInt());
        if (index >= 0) AgentsList->Delete(index);
        delete item;
    }
    SelectionChanged();
}

void TAgentsForm::GetInfo(bool all) {
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        if (all || view_->topLevelItem(i)->isSelected()) items.push_back(view_->topLevelItem(i));
    if (items.empty()) return;
    // Nine agents are queried without a question, ten or more only after a Yes.
    if (items.size() > 9 && CurrentPrompt().MessageDlg("Test " + std::to_string(items.size()) + " selected remote agents?",
                                                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (auto* item : items) {
        // The record is looked up again after each request: nothing else may edit the list meanwhile,
        // but the window repaints while it waits.
        const int32_t id = item->data(0, kIdRole).toInt();
        TOXARec* rec = AgentsList->FindByID(id);
        if (!rec) continue;
        // "Checking" is shown in the row only and never stored in the record; RefreshItem
        // overwrites it with the state found after the reply.
        item->setText(4, AgentStateNames[oisChecking]);
        item->setIcon(0, ui::AgentStateImage(oisChecking));
        // The request works from its own copy, so it does not depend on the list's record while
        // the window keeps processing events.
        const TOXARec target = *rec;
        const OxaResult result =
            AgentRequestKeepingUiAlive(target.Address, target.Port, target.Timeout, target.Password, "GetInfo\n\r");
        rec = AgentsList->FindByID(id);
        if (!rec) continue;
        // Stamped without looking at the result, so the time shown is that of the last attempt,
        // answered or not.
        rec->InfoTime = Now();
        std::string error;
        ApplyAgentInfoReply(*rec, result, error);
        RefreshItem(item, *rec);
    }
    QApplication::restoreOverrideCursor();
    // The selection has not changed, but the selected agent's tests may have, so the test list is
    // rebuilt.
    SelectionChanged();
}

void TAgentsForm::CheckFile() {
    try {
        struct stat st{};
        if (::stat(FileName.c_str(), &st) != 0) return;
        const TDateTime modified = UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
        // Only a file newer than the last load is offered; a missing file was already passed over
        // above, and the watch goes on.
        if (modified <= AgentsList->LoadTime) return;
        // The question runs its own event loop, in which further ticks would stack up more
        // questions. After a No the watch stays off until Open starts it again, so the operator is
        // not asked every three seconds.
        timer_->stop();
        if (CurrentPrompt().MessageDlg(
                "List of remote agents was changed (probably by another operator)\r\nLoad modified list?",
                TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        // Read into a list of its own: a file that cannot be read leaves the list in the window as it is.
        TOxaList fresh;
        fresh.LoadFromFile(FileName);
        AgentsList->Swap(fresh);
        // The next tick compares the file's time with this value, so the version just loaded is
        // not offered again.
        AgentsList->LoadTime = fresh.LoadTime;
        Fill();
        if (view_->topLevelItemCount() > 0) view_->setCurrentItem(view_->topLevelItem(0));
        timer_->start();
    } catch (const std::exception&) {
        // The watch is a convenience: a file being written is seen again at the next tick.
    }
}

// Closing the window in any way other than OK, Escape included, takes the Cancel path and undoes
// the changes.
int ShowAgentsChooser(int32_t agentID, QWidget* parent) {
    TAgentsForm form(parent);
    form.Open(agentID);
    return form.Finish(form.exec() == QDialog::Accepted);
}

}  // namespace nv
