/*
 * Shows a dialog that edits the custom menu items directly in the list it is given. The fields on
 * the right belong to the item whose ID is in shownId_: ShowItem loads them and sets the ID,
 * StoreEdits writes them back, and this must happen before another item is shown or the fields are
 * refilled. The buttons that change the list end in FillItems, which rebuilds the tree and shows
 * the selected item. EditCustomMenus runs the dialog, writes the list to its file on OK and puts
 * the earlier list back on Cancel.
 */
#include "front/ui/custom_menu_editor.h"

#include "core/files/keyed_string_bound.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "core/base/prompt.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/files/list_file_stream.h"
#include "core/lists/user_list.h"
#include "core/settings/settings_helpers.h"
#include "front/custom_menus.h"
#include "widgets/widget_helpers.h"
#include "widgets/window_placement.h"
#include "widgets/text_fields.h"

namespace nv::ui {
namespace {

// The window-mode combo's entries and the modes they stand for.
constexpr struct {
    const char* Text;
    // Kept as the combo entry's data and stored in TMenuRec::WindowMode, so the entries may be
    // reordered without changing stored items.
    int32_t Mode;
} kWindowModes[] = {{"SW_SHOWNORMAL", 1},      {"SW_HIDE", 0},           {"SW_SHOWMAXIMIZED", 3},
                    {"SW_SHOWMINIMIZED", 2},   {"SW_SHOWMINNOACTIVE", 7}, {"SW_SHOWNOACTIVATE", 4}};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where the window was last closed in this run.
std::optional<QPoint>& LastPosition() {
    // Empty until TPMenuForm::done first sets it.
    static std::optional<QPoint> pos;
    return pos;
}

}  // namespace

// Builds the widgets, then fills them from the list. Edits go straight into the caller's list, so
// undoing them on Cancel is left to the caller.
TPMenuForm::TPMenuForm(TMenuList& list, QWidget* parent) : QDialog(parent), list_(list) {
    setObjectName("PMenuForm");
    setWindowTitle("Custom menu profiles");

    items_ = new QTreeWidget(this);
    items_->setObjectName("ListBox1");
    items_->setColumnCount(2);
    items_->setHeaderLabels({"Menu items", "Command line"});
    items_->setRootIsDecorated(false);
    items_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* newBtn = new QPushButton("&New", this);
    newBtn->setObjectName("NewBtn");
    copy_ = new QPushButton("&Copy", this);
    copy_->setObjectName("CopyBtn");
    rename_ = new QPushButton("&Rename", this);
    rename_->setObjectName("RenameBtn");
    delete_ = new QPushButton("&Delete", this);
    delete_->setObjectName("DeleteBtn");
    connect(newBtn, &QPushButton::clicked, this, &TPMenuForm::NewItem);
    connect(copy_, &QPushButton::clicked, this, &TPMenuForm::CopyItem);
    connect(rename_, &QPushButton::clicked, this, &TPMenuForm::RenameItem);
    connect(delete_, &QPushButton::clicked, this, &TPMenuForm::DeleteItem);

    cmdLine_ = new QComboBox(this);
    cmdLine_->setObjectName("CmdLineEdit");
    SetEditableAnyLength(cmdLine_);
    // Text confirmed with Enter does not become an entry of its own; the entries come from the
    // items' command lines below.
    cmdLine_->setInsertPolicy(QComboBox::NoInsert);
    mode_ = new QComboBox(this);
    mode_->setObjectName("WindowModeBox");
    for (const auto& m : kWindowModes) mode_->addItem(m.Text, m.Mode);

    anyTest_ = new QRadioButton("Menu item applicable for any test", this);
    someTests_ = new QRadioButton("Menu item applicable for the following tests only", this);
    // Radio buttons with one parent exclude each other, so without the two groups the four buttons
    // here would allow a single choice between them instead of one for tests and one for
    // operators.
    auto* testGroup = new QButtonGroup(this);
    testGroup->addButton(anyTest_);
    testGroup->addButton(someTests_);
    tests_ = new QListWidget(this);
    tests_->setObjectName("TestsList");
    // The row number serves as the test kind in HasTestKind and SetTestKind, so the rows must keep
    // the order of TestMethodNames.
    for (const char* name : TestMethodNames) {
        auto* item = new QListWidgetItem(QString::fromUtf8(name), tests_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is also what makes the check box appear.
        item->setCheckState(Qt::Unchecked);
    }
    anyOp_ = new QRadioButton("Menu item applicable for any operator", this);
    someOps_ = new QRadioButton("Menu item applicable for the following operators only", this);
    auto* opGroup = new QButtonGroup(this);
    opGroup->addButton(anyOp_);
    opGroup->addButton(someOps_);
    users_ = new QListWidget(this);
    users_->setObjectName("UserList");
    for (int i = 0; UsersList && i < UsersList->Count(); ++i) {
        const TUserRec* u = UsersList->Item(i);
        auto* item = new QListWidgetItem(Q(u->Name), users_);
        // Menu items refer to operators by ID, not by row or name, so the ID travels with the row.
        item->setData(Qt::UserRole, u->ID);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // One button of each pair is enough: choosing the other one switches this one off, which also
    // emits toggled.
    connect(someTests_, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(someOps_, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto help = [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#rci.htm#custmenu");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    };
    connect(buttons, &QDialogButtonBox::helpRequested, this, help);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, help);

    auto* left = new QVBoxLayout;
    left->addWidget(items_);
    auto* itemButtons = new QHBoxLayout;
    for (QPushButton* b : {newBtn, copy_, rename_, delete_}) itemButtons->addWidget(b);
    left->addLayout(itemButtons);
    auto* right = new QGridLayout;
    right->addWidget(new QLabel("Command line", this), 0, 0);
    right->addWidget(cmdLine_, 0, 1);
    right->addWidget(new QLabel("Window mode", this), 1, 0);
    right->addWidget(mode_, 1, 1);
    right->addWidget(anyTest_, 2, 0, 1, 2);
    right->addWidget(someTests_, 3, 0, 1, 2);
    right->addWidget(tests_, 4, 0, 1, 2);
    right->addWidget(anyOp_, 5, 0, 1, 2);
    right->addWidget(someOps_, 6, 0, 1, 2);
    right->addWidget(users_, 7, 0, 1, 2);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addWidget(buttons);
    resize(760, 520);

    for (int i = 0; i < list_.Count(); ++i) AddComboHistory(cmdLine_, Q(list_.Item(i).CommandLine));
    FillItems(0);
    // When the selection changes, shownId_ still names the item being left, so StoreEdits writes
    // the fields to that one before ShowItem loads the newly selected item.
    connect(items_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (StoreEdits()) {
            ShowItem();
            return;
        }
        // A refused command line keeps its item shown as typed: the selection goes back to it.
        const QSignalBlocker block(items_);
        // Tree rows follow the order of list_, so an index in the list is also a row.
        if (QTreeWidgetItem* shown = items_->topLevelItem(list_.IndexOfID(shownId_))) items_->setCurrentItem(shown);
    });
    PlaceKeptForRun(this, LastPosition());
}

// Finds the record through the ID kept in the selected row; null when nothing is selected or the
// ID is no longer in the list. The pointer leads into list_, so changes made through it are edits
// of the list itself.
TMenuRec* TPMenuForm::Selected() const {
    const auto sel = items_->selectedItems();
    if (sel.isEmpty()) return nullptr;
    const int i = list_.IndexOfID(sel.front()->data(0, Qt::UserRole).toInt());
    return i < 0 ? nullptr : &list_.Item(i);
}

void TPMenuForm::FillItems(int select) {
    // Signals are blocked so that clearing and selecting do not run the selection handler and its
    // StoreEdits; ShowItem is called at the end instead.
    const QSignalBlocker block(items_);
    items_->clear();
    for (int i = 0; i < list_.Count(); ++i) {
        const TMenuRec& r = list_.Item(i);
        auto* item = new QTreeWidgetItem(items_, {Q(r.Name), Q(r.CommandLine)});
        item->setData(0, Qt::UserRole, r.ID);
    }
    // The clamp lets a caller pass an index that no longer exists: after deleting row 2 of three,
    // select is 2, the count is 2, and row 1 is selected. An empty list is skipped, as it has no
    // row to select.
    if (list_.Count() > 0) items_->topLevelItem(std::clamp(select, 0, list_.Count() - 1))->setSelected(true);
    ShowItem();
}

void TPMenuForm::ShowItem() {
    const TMenuRec* r = Selected();
    // From here on StoreEdits writes to this item; -1 means no item, which leaves the fields blank
    // and disabled.
    shownId_ = r ? r->ID : -1;
    cmdLine_->setEditText(r ? Q(r->CommandLine) : QString());
    // A mode that no entry carries leaves the first entry shown.
    int modeIndex = 0;
    for (int i = 0; r && i < mode_->count(); ++i)
        if (mode_->itemData(i).toInt() == r->WindowMode) modeIndex = i;
    mode_->setCurrentIndex(modeIndex);
    (r && !r->AnyTest ? someTests_ : anyTest_)->setChecked(true);
    (r && !r->AnyOperator ? someOps_ : anyOp_)->setChecked(true);
    for (int i = 0; i < tests_->count(); ++i)
        tests_->item(i)->setCheckState(r && r->HasTestKind(i) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < users_->count(); ++i) {
        const int32_t id = users_->item(i)->data(Qt::UserRole).toInt();
        users_->item(i)->setCheckState(r && TMenuList::HasOperator(*r, id) ? Qt::Checked : Qt::Unchecked);
    }
    // Called directly because setChecked emits toggled only when the button changes, while
    // shownId_ may have changed without that.
    UpdateEnabled();
}

// The two check lists need both an item to edit and their "only" button chosen; the other controls
// need just the item. The New button is left out, so an empty list can still get its first item.
void TPMenuForm::UpdateEnabled() {
    const bool on = shownId_ >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdLine_, mode_, anyTest_, someTests_, anyOp_, someOps_, copy_,
                                                      rename_, delete_})
        w->setEnabled(on);
    tests_->setEnabled(on && someTests_->isChecked());
    users_->setEnabled(on && someOps_->isChecked());
}

// Returns false only when the command line is refused, and callers must then stop before they
// refill the fields. With no item shown there is nothing to store, which counts as success.
bool TPMenuForm::StoreEdits() {
    const int index = list_.IndexOfID(shownId_);
    if (index < 0) return true;
    // A command line longer than the list file stores is refused, the bound named; nothing of the item is
    // stored, and its fields stay as typed with the focus in the command line.
    const std::string command = Trim(cmdLine_->currentText().toStdString());
    if (RefuseLongText({{"The command line", &command}})) {
        cmdLine_->setFocus();
        return false;
    }
    TMenuRec& r = list_.Item(index);
    r.CommandLine = command;
    r.WindowMode = mode_->currentData().toInt();
    r.AnyTest = anyTest_->isChecked() ? 1 : 0;
    // The marks are stored whichever radio button is chosen, so the record keeps them even while
    // AnyTest is 1.
    for (int i = 0; i < tests_->count(); ++i) r.SetTestKind(i, tests_->item(i)->checkState() == Qt::Checked);
    r.AnyOperator = anyOp_->isChecked() ? 1 : 0;
    // The operators are rebuilt from the check marks: clearing first leaves 0 in the slots past
    // OperatorCount, and an ID without a row in users_ is not carried over.
    r.Operators.fill(0);
    r.OperatorCount = 0;
    // Stops at kMaxMenuOperators, so OperatorCount cannot pass that bound.
    for (int i = 0; i < users_->count() && r.OperatorCount < kMaxMenuOperators; ++i)
        if (users_->item(i)->checkState() == Qt::Checked)
            r.Operators[static_cast<size_t>(r.OperatorCount++)] = users_->item(i)->data(Qt::UserRole).toInt();
    // Only the command column can have changed here; a new name reaches the tree through
    // RenameItem and FillItems.
    if (QTreeWidgetItem* shown = items_->topLevelItem(index)) shown->setText(1, Q(r.CommandLine));
    return true;
}

// An empty result tells NewItem and CopyItem to do nothing: the prompt was cancelled, or the name
// was blank, too long or already taken.
QString TPMenuForm::AskNewName(const QString& caption, const QString& label) {
    // A name is taken without its surrounding blanks; one of blanks only is no name. The prompt's line
    // takes a name of any length, so a longer paste is refused below, never cut to fit a line edit.
    std::string answer;
    if (!AskTextLine(caption, label, answer)) return {};
    const QString name = Q(answer).trimmed();
    if (name.isEmpty()) return {};
    if (const std::string text = name.toStdString(); RefuseLongText({{"Menu name", &text}})) return {};
    if (list_.IndexOfName(name.toStdString()) >= 0) {
        CurrentPrompt().ShowMessage("Menu item \"" + name.toStdString() + "\" already exists");
        return {};
    }
    return name;
}

void TPMenuForm::NewItem() {
    // The fields are stored before the prompt, as FillItems below replaces them with those of the
    // new item.
    if (!StoreEdits()) return;
    const QString name = AskNewName("New menu item", "Menu name");
    if (name.isEmpty()) return;
    TMenuRec r;
    r.Name = name.toStdString();
    r.WindowMode = 1;
    r.AnyTest = r.AnyOperator = 1;
    // Add gives the index of the new item, which selects its row.
    FillItems(list_.Add(r, false));
}

void TPMenuForm::CopyItem() {
    if (!Selected() || !StoreEdits()) return;
    const QString name = AskNewName("Copy menu item", "New item name");
    if (name.isEmpty()) return;
    // Copied after StoreEdits, so the new item also gets what was just typed into the fields. It
    // is a copy by value, so changing its name leaves the original alone.
    TMenuRec r = *Selected();
    r.Name = name.toStdString();
    FillItems(list_.Add(r, false));
}

void TPMenuForm::RenameItem() {
    TMenuRec* r = Selected();
    if (!r || !StoreEdits()) return;
    // The prompt starts with the current name; an answer equal to it, or blank, changes nothing.
    std::string answer = r->Name;
    if (!AskTextLine("Rename menu item", "Rename to", answer)) return;
    const QString name = Q(answer).trimmed();
    if (name.isEmpty() || name.toStdString() == r->Name) return;
    if (const std::string text = name.toStdString(); RefuseLongText({{"Menu name", &text}})) return;
    r->Name = name.toStdString();
    // The row is found again by ID, so the renamed item stays selected.
    FillItems(list_.IndexOfID(r->ID));
}

void TPMenuForm::DeleteItem() {
    const TMenuRec* r = Selected();
    if (!r) return;
    // Taken before Delete, while r still points at the record. The same index then selects the
    // item that followed: with row 1 of three deleted, the former row 2 is now row 1.
    const int index = list_.IndexOfID(r->ID);
    shownId_ = -1;  // its edits go with it
    list_.Delete(index);
    FillItems(index);
}

// Both OK and Cancel come through here. OK has to store the fields itself, since the edits of the
// item on show are otherwise written only when another item is selected or a button is used.
void TPMenuForm::done(int result) {
    if (result == QDialog::Accepted && !StoreEdits()) return;  // the window stays open with the input
    LastPosition() = pos();
    QDialog::done(result);
}

// Returns true only when the list was written to its file; missing rights, Cancel and a failed
// save all give false.
bool EditCustomMenus(QWidget* parent) {
    const int32_t tempUser = TempUserID;
    if (!CheckUserRights(urChangeOptions, true)) return false;
    // The list as it was, for a Cancel when there is no file to read it back from.
    auto before = TFileStreamEx::InMemory();
    MenuList().SaveToStream(before);
    bool saved = false;
    {
        TPMenuForm form(MenuList(), parent);
        if (form.exec() == QDialog::Accepted) {
            try {
                // A save that throws is reported and leaves saved false, while the list in memory
                // keeps the edits.
                MenuList().SaveToFile(CustomMenuFilePath());
                saved = true;
            } catch (const std::exception& e) {
                CurrentPrompt().ShowMessage(std::string("Error: ") + e.what());
            }
        } else {
            try {
                // The dialog has already changed MenuList() itself, so Cancel has to load the old
                // contents over it: from the file when there is one, else from the copy taken
                // before the dialog opened.
                if (std::filesystem::exists(CustomMenuFilePath())) {
                    LoadCustomMenuFile(CustomMenuFilePath());
                } else {
                    auto s = TFileStreamEx::FromBytes(before.Bytes());
                    MenuList().LoadFromStream(s);
                }
            } catch (const std::exception& e) {
                CurrentPrompt().ShowMessage(std::string("Error: ") + e.what());
            }
        }
    }
    TempUserID = tempUser;
    return saved;
}

}  // namespace nv::ui
