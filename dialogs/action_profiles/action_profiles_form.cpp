/*
 * Builds the window that edits alert action profiles and turns clicks, keys and menu choices into
 * commands on the model. Showing a profile records its index in shownProfile_, then fills the bad
 * and good lists, and each fill ends by describing the selected action and refreshing the buttons.
 * Rows are sorted for display, so each item carries its action's position in the profile, and
 * commands go by that position, not by the row. Adding and editing pass through a single-action
 * editor supplied by a hook; without one only those two are switched off. The functions at the end
 * check the user right and run the window over the global list.
 */
#include "dialogs/action_profiles/action_profiles_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/action_profiles/action_description.h"
#include "dialogs/editor_entry.h"
#include "engine/actions/action_kinds.h"
#include "core/model/folders_list.h"
#include "front/main_form/main_form.h"

namespace nv::dialogs {

namespace {

constexpr TUserRights kRightActionProfiles = 2048;
constexpr int kInsertKey = Qt::Key_Insert;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Passed to DescribeActionLines to resolve folder ids; without a main form the path is empty.
std::string FolderPath(int32_t id) {
    TMainForm* form = MainForm();
    return form ? form->Folders().GetFolderPath(id) : std::string();
}

}  // namespace

// The function-local static gives the program one shared set of hooks. The form reads it while
// being constructed, so Open has to be set before then; a later change reaches only windows opened
// afterwards.
TActionEditorHooks& ActionEditorHooks() {
    static TActionEditorHooks hooks;
    return hooks;
}

// The numbers are the action ids that AddActionOfKind hands to CreateActionByMethod, so an entry
// can move freely but must keep its id. Ids 0 to 24 each appear once, grouped by purpose and not
// in numeric order. A null caption marks a separator, and its -1 is never used as an id.
const std::vector<std::pair<const char*, int>>& TActionProfilesForm::AddMenuEntries() {
    static const std::vector<std::pair<const char*, int>> entries{
        {"Show popup window", 0},          {"Play sound", 1},
        {"Generate reports", 2},           {"Execute external program", 3},
        {nullptr, -1},                     {"Send e-mail (SMTP)", 4},
        {"Send message to pager (TAP)", 5}, {"Send message to pager (SNPP)", 6},
        {"Send message to beeper", 7},     {"Send message to ICQ", 21},
        {nullptr, -1},                     {"Stop service", 8},
        {"Start service", 9},              {"Restart service", 10},
        {"Reboot remote system", 11},      {"Reboot local machine", 12},
        {nullptr, -1},                     {"Log Event", 24},
        {"SQL Query", 16},                 {"Send data to TCP/UDP port", 17},
        {"Syslog", 15},                    {"SNMP Set", 20},
        {"SNMP Trap", 23},                 {nullptr, -1},
        {"Dial-up to the network", 14},    {"Disconnect dial-up connection", 22},
        {nullptr, -1},                     {"Repeat test", 18},
        {"Change test interval", 19},      {"Run NVS script", 13},
    };
    return entries;
}

// Builds the widgets of one list and returns them by value. The connected lambdas capture only the
// flag and look the side up through Side() when they run, because the local struct is gone by
// then; the caller must therefore store the result in the member that matches the flag.
TActionProfilesForm::TSide TActionProfilesForm::MakeSide(bool bad, QWidget* parent) {
    TSide s;
    const QString word = bad ? "Bad" : "Good";
    s.Box = new QGroupBox("\"" + word + "\" status actions", parent);
    s.View = new QTreeWidget(s.Box);
    s.View->setObjectName(bad ? "DeadListView" : "AliveListView");
    s.View->setHeaderLabels({"Action", "Start after", "Repeat"});
    s.View->setRootIsDecorated(false);
    s.View->setSelectionBehavior(QAbstractItemView::SelectRows);
    s.View->setSelectionMode(QAbstractItemView::SingleSelection);
    s.View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets this form see the Insert key while the list has the focus; see eventFilter.
    s.View->installEventFilter(this);
    s.Memo = new QPlainTextEdit(s.Box);
    s.Memo->setObjectName(bad ? "DeadMemo" : "AliveMemo");
    s.Memo->setReadOnly(true);
    s.Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    s.View->setMinimumWidth(300);
    s.View->header()->resizeSection(0, 160);
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, s.Box);
        b->setObjectName(QString(name) + (bad ? "Dead" : "Alive") + "Btn");
        // Push buttons in a dialog are auto-default, so without this Enter could trigger Add, Edit
        // or Del.
        b->setAutoDefault(false);
        return b;
    };
    s.Add = button("Add", "Add");
    s.Edit = button("Edit", "Edit");
    s.Del = button("Del", "Del");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(s.Add);
    buttons->addWidget(s.Edit);
    buttons->addWidget(s.Del);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(s.View, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(s.Box);
    layout->addLayout(top, 3);
    layout->addWidget(s.Memo, 2);
    connect(s.Add, &QPushButton::clicked, this, [this, bad] { AddTo(bad); });
    connect(s.Edit, &QPushButton::clicked, this, [this, bad] { EditSelected(bad); });
    connect(s.Del, &QPushButton::clicked, this, [this, bad] { DeleteSelected(bad); });
    connect(s.View, &QTreeWidget::itemSelectionChanged, this, [this, bad] { ShowSelectedAction(bad); });
    connect(s.View, &QTreeWidget::itemDoubleClicked, this, [this, bad] {
        // A double click bypasses the button, so its enabled state is checked here; with no
        // single-action editor the click does nothing instead of reaching EditSelected.
        if (Side(bad).Edit->isEnabled()) EditSelected(bad);
    });
    return s;
}

TActionProfilesForm::TActionProfilesForm(TActionProfilesModel& model, QWidget* parent)
    : TListEditorFrame(model, "TActionProfilesForm", "Action profiles", "actions.htm", "Profile", parent),
      profiles_(model) {
    // Override cursors form a stack, so this one is matched by the restoreOverrideCursor at the
    // end of the constructor, after all actions have been fed to the histories.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    panel_ = new QWidget(this);
    panel_->setObjectName("ActionsPanel");
    dead_ = MakeSide(true, panel_);
    alive_ = MakeSide(false, panel_);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dead_.Box, 1);
    layout->addWidget(alive_.Box, 1);
    SetEditorPanel(panel_);

    sort_ = new QPushButton("&Sort", this);
    sort_->setObjectName("SortBtn");
    sort_->setAutoDefault(false);
    ButtonRow()->insertWidget(0, sort_);
    connect(sort_, &QPushButton::clicked, this, [this] { Guard([this] { SortProfiles(); }); });
    CopyButton()->setText("&Copy");
    resize(860, 620);

    menu_ = new QMenu(this);
    menu_->setObjectName("PopupMenu1");
    for (const auto& [caption, id] : AddMenuEntries()) {
        if (!caption) {
            menu_->addSeparator();
            continue;
        }
        // The id is stored as the entry's data and also captured by the handler, which works from
        // the captured one.
        QAction* a = menu_->addAction(caption);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { Guard([this, id] { AddActionOfKind(id); }); });
    }

    // A negative setting leaves the column layout as the frame has it.
    const int columns = Settings()->Misc.APColumns;
    if (columns >= 0) SetColumns(columns);

    // This opening's own single-action editor; every value in use is offered in its histories.
    if (ActionEditorHooks().Open) editor_ = ActionEditorHooks().Open(this);
    // Tested once here to spare walking every profile when the editor keeps no histories;
    // FeedHistory repeats the test for its later callers.
    if (editor_.FillHistory) {
        TActionsList& list = profiles_.List();
        for (int i = 0; i < list.Count(); ++i) {
            for (const auto& a : list.Item(i)->BadActions) FeedHistory(*a);
            for (const auto& a : list.Item(i)->GoodActions) FeedHistory(*a);
        }
    }
    QApplication::restoreOverrideCursor();
}

void TActionProfilesForm::FeedHistory(const TCustomAction& action) const {
    if (editor_.FillHistory) editor_.FillHistory(action);
}

// An empty or unknown name falls back to index 0, and an empty list leaves the index at -1. A
// given name puts the focus in the bad list, since the caller already chose the profile; otherwise
// it goes to the profile list, or to the New button when nothing is selected.
int TActionProfilesForm::Execute(const std::string& profileName) {
    int index = profileName.empty() ? -1 : profiles_.IndexOfName(profileName);
    if (index < 0 && profiles_.Count() > 0) index = 0;
    Refill(index);
    QWidget* focus = List();
    if (!profileName.empty())
        focus = dead_.View;
    else if (SelectedIndex() < 0)
        focus = NewButton();
    // The window is shown first so that the name question appears over it, then hidden again
    // because exec() below shows it modally.
    if (profileName == kNewProfileRequest) {
        show();
        NewEntry();
        hide();
    }
    focus->setFocus();
    return exec() == QDialog::Accepted ? SelectedIndex() : -1;
}

// shownProfile_ must be set before anything is filled, as the fills and the button updates read
// it. An index of -1 means no profile: the panel is disabled and both lists stay empty.
void TActionProfilesForm::ShowCurrent(int index) {
    shownProfile_ = index;
    const bool any = index >= 0;
    panel_->setEnabled(any);
    sort_->setEnabled(profiles_.Count() > 0);
    // Both lists are emptied first: neither may show an action of the profile shown before.
    for (bool bad : {true, false}) {
        // Filling the bad side also updates the buttons of both sides. An item left in the good
        // list would then have its old position looked up in the new profile, where it may name
        // another action or none. Signals are blocked so that clearing does not start such a
        // lookup itself.
        Side(bad).View->blockSignals(true);
        Side(bad).View->clear();
        Side(bad).View->blockSignals(false);
    }
    FillSide(true);
    FillSide(false);
}

// Rebuilds one list and selects the action at selectPosition, a position in the profile's list and
// not a row. The default -1 matches no item, so the first row is selected.
void TActionProfilesForm::FillSide(bool bad, int selectPosition) {
    const TSide& s = Side(bad);
    s.View->blockSignals(true);
    s.View->clear();
    if (shownProfile_ >= 0) {
        TActionsProfile& p = *profiles_.List().Item(shownProfile_);
        for (int pos : profiles_.DisplayOrder(shownProfile_, bad)) {
            const TCustomAction& a = bad ? *p.BadAction(pos) : *p.GoodAction(pos);
            const TActionRow row = TActionProfilesModel::RowOf(a);
            auto* item = new QTreeWidgetItem(s.View, {Q(row.Caption), Q(row.StartAfter), Q(row.Repeat)});
            // Display order differs from storage order, so the position travels with the item.
            // With "Start after" values 10 and 2 at positions 0 and 1, the top row shows 2 and
            // carries position 1.
            item->setData(0, Qt::UserRole, pos);
        }
    }
    s.View->blockSignals(false);
    if (s.View->topLevelItemCount() > 0) {
        int row = 0;
        for (int i = 0; i < s.View->topLevelItemCount(); ++i)
            if (s.View->topLevelItem(i)->data(0, Qt::UserRole).toInt() == selectPosition) row = i;
        s.View->setCurrentItem(s.View->topLevelItem(row));
    }
    // Needed for an empty list, where no selection signal comes and the memo and buttons would
    // keep their former state.
    ShowSelectedAction(bad);
}

// position is written only when an action is found. The pointer refers to the action inside the
// profile, so it must not be used after that action is deleted.
TCustomAction* TActionProfilesForm::SelectedAction(bool bad, int* position) const {
    if (shownProfile_ < 0) return nullptr;
    const QList<QTreeWidgetItem*> items = Side(bad).View->selectedItems();
    if (items.isEmpty()) return nullptr;
    const int pos = items.first()->data(0, Qt::UserRole).toInt();
    if (position) *position = pos;
    TActionsProfile& p = *profiles_.List().Item(shownProfile_);
    return bad ? p.BadAction(pos) : p.GoodAction(pos);
}

void TActionProfilesForm::ShowSelectedAction(bool bad) {
    const TSide& s = Side(bad);
    if (TCustomAction* a = SelectedAction(bad))
        DescribeAction(*a, s.Memo);
    else
        s.Memo->clear();
    UpdateActionButtons();
}

// Del needs just a selection, while Add and Edit also need the single-action editor. Both sides
// are refreshed whichever one changed.
void TActionProfilesForm::UpdateActionButtons() {
    const bool editor = static_cast<bool>(editor_.EditAction);
    for (bool bad : {true, false}) {
        const TSide& s = Side(bad);
        s.Add->setEnabled(editor && shownProfile_ >= 0);
        const bool selected = SelectedAction(bad) != nullptr;
        s.Edit->setEnabled(editor && selected);
        s.Del->setEnabled(selected);
    }
}

void TActionProfilesForm::DescribeAction(TCustomAction& action, QPlainTextEdit* memo) const {
    QStringList lines;
    for (const std::string& l : DescribeActionLines(action, FolderPath)) lines << Q(l);
    memo->setPlainText(lines.join('\n'));
    QTextCursor c = memo->textCursor();
    c.movePosition(QTextCursor::Start);
    memo->setTextCursor(c);
}

// SortByName returns the new index of the selected profile, so the selection follows the profile
// and not the row.
void TActionProfilesForm::SortProfiles() {
    if (profiles_.Count() == 0) return;
    Refill(profiles_.SortByName(SelectedIndex()));
}

// Both sides share one menu and popup() returns at once, so the chosen side is kept in addToBad_
// until an entry is triggered.
void TActionProfilesForm::AddTo(bool bad) {
    if (shownProfile_ < 0 || !editor_.EditAction) return;
    addToBad_ = bad;
    const QPushButton* b = Side(bad).Add;
    menu_->popup(b->mapToGlobal(QPoint(b->width(), 0)));
}

bool TActionProfilesForm::RunActionEditor(TCustomAction& action, bool loadValues) {
    if (!editor_.EditAction || shownProfile_ < 0) return false;
    return editor_.EditAction(action, loadValues, profiles_.PairingChoices(shownProfile_), this);
}

// The new action belongs to this function until the editor is closed with OK; on Cancel the
// unique_ptr frees it and the profile stays untouched.
void TActionProfilesForm::AddActionOfKind(int actionId) {
    if (shownProfile_ < 0) return;
    std::unique_ptr<TCustomAction> action = CreateActionByMethod(actionId);
    action->BadList = addToBad_ ? 1 : 0;
    if (!RunActionEditor(*action, false)) return;
    // Read after the editor has run, so the refreshed side follows the flag as the editor left it,
    // and before the action is moved away below.
    const bool bad = action->BadList != 0;
    FeedHistory(*action);
    const int pos = profiles_.AddAction(shownProfile_, std::move(action));
    FillSide(bad, pos);
}

// The stored action itself is edited, so its position stays the same. The refill is still needed
// because a new start value or name can move its row; passing pos keeps it selected.
void TActionProfilesForm::EditSelected(bool bad) {
    int pos = -1;
    TCustomAction* a = SelectedAction(bad, &pos);
    if (!a) return CurrentPrompt().ShowMessage("Please, select an action");
    if (!RunActionEditor(*a, true)) return;
    FeedHistory(*a);
    FillSide(bad, pos);
}

void TActionProfilesForm::DeleteSelected(bool bad) {
    int pos = -1;
    if (!SelectedAction(bad, &pos)) return CurrentPrompt().ShowMessage("Please, select an action");
    // The row is taken before the refill, which destroys the items.
    const int row = Side(bad).View->indexOfTopLevelItem(Side(bad).View->selectedItems().first());
    profiles_.DeleteAction(shownProfile_, bad, pos);
    FillSide(bad);
    // The item now at the same row, else the last.
    QTreeWidget* v = Side(bad).View;
    // Deleting row 2 of three leaves two rows, and min(2, 1) selects row 1; deleting row 0 selects
    // the new row 0.
    if (v->topLevelItemCount() > 0) v->setCurrentItem(v->topLevelItem(std::min(row, v->topLevelItemCount() - 1)));
    // The good list shows the renumbered pairings' descriptions.
    if (bad) ShowSelectedAction(false);
}

// Insert released in either list acts as its Add button, and only while that button is enabled.
// Returning true keeps the event from the list; everything else goes on to the frame.
bool TActionProfilesForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == kInsertKey) {
        for (bool bad : {true, false})
            if (watched == Side(bad).View && Side(bad).Add->isEnabled()) {
                AddTo(bad);
                return true;
            }
    }
    return TListEditorFrame::eventFilter(watched, event);
}

void TActionProfilesForm::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat also produces release events, so a held F1 would otherwise open the help again
    // and again.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        Guard([] {
            const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#actions.htm#profiles");
            if (!error.empty()) CurrentPrompt().ShowMessage(error);
        });
        return;
    }
    TListEditorFrame::keyReleaseEvent(event);
}

// The model and form live only for this call, and the model edits the global list directly. The
// check for a loaded list comes first because the model takes a reference to it.
int EditActionProfiles(const std::string& profileName) {
    return RunEditorEntry(kRightActionProfiles, -1, [&profileName] {
        if (!ActionsList) throw std::runtime_error("The action profiles are not loaded");
        TActionProfilesModel model(*ActionsList, ProgramFolder() + "actions.lst");
        TActionProfilesForm form(model, QApplication::activeWindow());
        return form.Execute(profileName);
    });
}

// An unknown id, or a list not yet loaded, becomes an empty name, with which Execute starts at the
// first profile.
int EditActionProfilesById(int32_t profileId) {
    const int index = ActionsList ? ActionsList->IndexOfID(profileId) : -1;
    return EditActionProfiles(index >= 0 ? ActionsList->Item(index)->Name : std::string());
}

}  // namespace nv::dialogs
