/*
 * Two modal pickers: one returns a method id chosen from a fixed tree of methods, the other a test
 * chosen from a tree of folders and tests, with a condition beside it. Both trees keep plain ids
 * in item data roles and turn the current item back into a result only after exec() is accepted.
 * The method tree is filled once in its constructor, so Execute alone is enough there. The test
 * chooser is filled by FillTree, and the folder that Execute expands is whatever item is current
 * by then, so the order is FillTree, SelectFolder, Execute. Both windows store their placement on
 * closing and restore it in the constructor.
 */
#include "dialogs/test_properties/test_pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <unordered_map>
#include <vector>

#include "core/base/prompt.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "widgets/form_placement.h"
#include "widgets/view_images.h"

namespace nv::dialogs {

namespace {

// Item data roles. In the test chooser a row is a test exactly when kTestRole is set and a folder
// when kFolderRole is set; code asks isValid() first, because a missing role would read as 0
// through toInt().
constexpr int kMethodRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kTestRole = Qt::UserRole + 2;

// The settings file's sections that keep the two windows' places and sizes.
constexpr char kTreeWinPlacement[] = "TestsTreeWin";
constexpr char kTestListPlacement[] = "TestListForm";

// A method's picture; a folder's (also a group's of the method tree).
QIcon MethodIcon(int method) { return ui::TestImageList()[static_cast<size_t>(ui::MethodImageIndex(method))]; }
QIcon FolderIcon() { return ui::TestImageList()[ui::kFolderImageIndex]; }

// One row of the method tree. The rows are flat and in display order; Level decides the nesting
// while the tree is built.
struct TMethodNode {
    const char* Text;
    int Method;  // -1: a group
    int Level;   // 1: a child of the group above
    const char* About;
};

// The method tree, by absolute node index; a description per node.
const std::array<TMethodNode, 42>& MethodNodes() {
    // Holds the 38 methods, ids 0 to 37, once each, plus four groups with Method -1, which makes
    // 42. A Level 1 row hangs under the nearest group above it, and a Level 0 row returns to the
    // top: "Trace test" follows the Internet Services children but stands beside that group.
    // Moving a row changes its index, which NodeDescription relies on.
    static const std::array<TMethodNode, 42> nodes = {{
        {"Ping test", 0, 0, "Sends ICMP echo requests to a host and checks that it answers."},
        {"TCP test", 1, 0, "Connects to a TCP port of a host, optionally sends data and checks the reply."},
        {"UDP test", 33, 0, "Sends a UDP packet to a server and checks the reply."},
        {"URL test", 2, 0, "Requests a URL (HTTP, HTTPS, FTP) and checks the answer and its contents."},
        {"UNC test (availability/free space)", 10, 0, "Checks that a network share is available and has free space."},
        {"Internet Services", -1, 0, "Tests of the common Internet services."},
        {"NTP/SNTP test", 34, 1, "Asks a time server for the time and compares it with the local clock."},
        {"SMTP test", 23, 1, "Talks to a mail server as a mail sender would."},
        {"POP3 test", 24, 1, "Logs in to a POP3 mailbox and checks its messages."},
        {"IMAP test", 25, 1, "Logs in to an IMAP server and checks a mailbox."},
        {"DNS test", 26, 1, "Asks a name server to resolve a host name and checks the result."},
        {"LDAP test", 27, 1, "Binds to a directory server and optionally searches it."},
        {"RADIUS test", 35, 1, "Sends an authentication request to a RADIUS server."},
        {"HTTP test", 36, 1, "Sends an HTTP request and checks the headers and contents of the reply."},
        {"Trace test", 28, 0, "Traces the route to a host and checks hops, times or the route itself."},
        {"RAS test", 30, 0, "Dials a remote access connection and checks that it connects."},
        {"Disk/Files", -1, 0, "Tests of drives, folders and files."},
        {"Drive Free Space test", 3, 1, "Checks the free space of a drive."},
        {"Folder/File Size test", 4, 1, "Checks the size of a folder or file."},
        {"Count Files test", 29, 1, "Counts the files of a folder that match a mask."},
        {"File/Folder Availability test", 5, 1, "Checks that a file or folder exists, and its age."},
        {"File Integrity test", 8, 1, "Checks that a file still has the checksum it had."},
        {"Text Log test", 37, 1, "Looks for new lines in a text log file."},
        {"Compare Files test", 21, 1, "Compares two files, or looks for a text in a file."},
        {"Process test", 16, 0, "Checks that a process runs, and how many copies of it."},
        {"Service test", 17, 0, "Checks that a service runs."},
        {"NT Events Log test", 19, 0, "Looks for new entries in the system's event log."},
        {"CPU Usage test", 20, 0, "Checks the processor load of a computer."},
        {"Performance Counter", 31, 0, "Checks the value of a performance counter."},
        {"SNMP test", 18, 0, "Reads a value from an SNMP agent and compares it."},
        {"Databases", -1, 0, "Tests of database servers."},
        {"ODBC Query", 22, 1, "Runs a query through an ODBC data source and checks the result."},
        {"Interbase", 11, 1, "Connects to an Interbase or Firebird server."},
        {"MS SQL Server", 12, 1, "Connects to a Microsoft SQL server."},
        {"MySQL", 13, 1, "Connects to a MySQL server."},
        {"Oracle", 9, 1, "Connects to an Oracle server."},
        {"PostgreSQL", 14, 1, "Connects to a PostgreSQL server."},
        {"Sybase", 15, 1, "Connects to a Sybase server."},
        {"Custom", -1, 0, "Runs an external program; its exit code gives the status."},
        {"Script", 32, 1, "Runs a script; the script sets the status."},
        {"External program", 6, 1, "Runs an external program; its exit code gives the status."},
        {"plug-in (DLL)", 7, 1, ""},
    }};
    return nodes;
}

// Text for the memo: the caption, a line break and the About text. Index 41, the last row, has an
// empty About and gets a fixed text instead, so that number must follow the row if rows are added
// or moved above it.
QString NodeDescription(size_t node) {
    const TMethodNode& n = MethodNodes()[node];
    if (node == 41) return "Check by plug-in DLL\r\ntest does not implemented in this version";
    return QString(n.Text) + "\r\n" + n.About;
}

}  // namespace

// ---------------------------------------------------------------- method tree

TTestsTreeWin::TTestsTreeWin(QWidget* parent) : QDialog(parent) {
    setObjectName("TestsTreeWin");
    setWindowTitle("Select test method");
    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical);
    tree_ = new QTreeWidget;
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    split->addWidget(tree_);
    split->addWidget(memo_);
    v->addWidget(split);
    auto* row = new QHBoxLayout;
    row->addStretch();
    ok_ = new QPushButton("OK");
    ok_->setObjectName("OKBtn");
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelBtn");
    row->addWidget(ok_);
    row->addWidget(cancel);
    v->addLayout(row);

    QTreeWidgetItem* group = nullptr;
    for (size_t i = 0; i < MethodNodes().size(); ++i) {
        const TMethodNode& n = MethodNodes()[i];
        // The group test guards a Level 1 row that comes before any group: it would go to the top
        // level instead of under a null parent.
        auto* item = n.Level == 1 && group ? new QTreeWidgetItem(group) : new QTreeWidgetItem(tree_);
        item->setText(0, n.Text);
        // Groups carry -1, which is no method id, so they take the folder picture and never reach
        // the image lookup by method.
        item->setIcon(0, n.Method < 0 ? FolderIcon() : MethodIcon(n.Method));
        item->setData(0, kMethodRole, n.Method);
        // The index into MethodNodes, kept under UserRole + 3, the first role after the three
        // named ones. SelectionChanged uses it to find the description, which the method id could
        // not give for groups, as they all share -1.
        item->setData(0, kMethodRole + 3, static_cast<int>(i));
        if (n.Method < 0) group = item;
    }
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // The first click of a double click has already made the row current, so the OK button's state
    // tells whether it is a method. On a group the double click does not close the dialog.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ok_->setEnabled(false);
    resize(360, 440);
    // Comes after resize, so that the default size cannot overwrite a restored one.
    RestoreFormPlacement(*this, kTreeWinPlacement);
}

// accept() and reject() both end here in QDialog, so the placement is stored whichever way the
// dialog closes.
void TTestsTreeWin::done(int result) {
    StoreFormPlacement(*this, kTreeWinPlacement);
    QDialog::done(result);
}

// The method id of a leaf; -1 for no item and for a group. A group is recognised by its children,
// so a group left without rows would count as a leaf, though its stored id is -1 as well.
int TTestsTreeWin::MethodOfNode(const QTreeWidgetItem* item) {
    return item && item->childCount() == 0 ? item->data(0, kMethodRole).toInt() : -1;
}

// Shows the current node's description, groups included, and enables OK only on a leaf. With no
// current item the memo is emptied and OK is disabled.
void TTestsTreeWin::SelectionChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    memo_->setPlainText(item ? NodeDescription(static_cast<size_t>(item->data(0, kMethodRole + 3).toInt())) : QString());
    ok_->setEnabled(item && item->childCount() == 0);
}

// Runs the dialog with methodId preselected and returns the chosen id, or -1 when cancelled. A
// negative or unknown id opens it with nothing selected.
int TTestsTreeWin::Execute(int methodId) {
    tree_->setFocus();
    // Drops the choice left from an earlier run, which would otherwise stay current when methodId
    // matches no node.
    tree_->setCurrentItem(nullptr);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (methodId >= 0 && MethodOfNode(*it) == methodId) {
            tree_->setCurrentItem(*it);
            tree_->scrollToItem(*it);
            break;
        }
    // Called directly because currentItemChanged does not fire when the current item was null and
    // stays null; the memo and OK must still match.
    SelectionChanged();
    if (exec() != QDialog::Accepted) return -1;
    return MethodOfNode(tree_->currentItem());
}

// ---------------------------------------------------------------- test chooser

TTestListForm::TTestListForm(TTestList& tests, TFoldersList& folders, QWidget* parent)
    : QDialog(parent), tests_(&tests), folders_(&folders) {
    // The form keeps pointers to both lists and owns neither, so they must outlive it or be
    // replaced through SetLists.
    setObjectName("TestListForm");
    setWindowTitle("Select a test");
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    tree_ = new QTreeWidget;
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setSortingEnabled(false);
    v->addWidget(tree_);
    auto* masterRow = new QHBoxLayout;
    masterRow->addWidget(new QLabel("Master test:"));
    master_ = new QLabel("<not selected>");
    master_->setObjectName("MasterLabel");
    masterRow->addWidget(master_, 1);
    v->addLayout(masterRow);
    v->addWidget(new QLabel("Condition to test"));
    condition_ = new QComboBox;
    condition_->setObjectName("ConditionCombo");
    // The order matters: Condition() returns the item's index, so 0 is "alive", 1 "alive" or
    // "unknown", 2 "dead" and 3 "dead" or "unknown".
    condition_->addItems({"Perform test when Master test has \"alive\" status",
                          "Perform test when Master test has \"alive\" or \"unknown\" status",
                          "Perform test when Master test has \"dead\" status",
                          "Perform test when Master test has \"dead\" or \"unknown\" status"});
    v->addWidget(condition_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton("OK");
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelBtn");
    auto* help = new QPushButton("Help");
    help->setObjectName("HelpBtn");
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    v->addLayout(row);
    connect(help, &QPushButton::clicked, this, [] {
        // An empty result means there is nothing to report; otherwise the returned text is shown
        // and the chooser stays open.
        if (const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#tests.htm#Master"); !error.empty())
            CurrentPrompt().ShowMessage(error);
    });
    connect(ok, &QPushButton::clicked, this, &TTestListForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // Only test rows carry kTestRole, so a double click on a folder does not try to accept.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kTestRole).isValid()) accept();
    });
    resize(420, 480);
    RestoreFormPlacement(*this, kTestListPlacement);
}

void TTestListForm::done(int result) {
    StoreFormPlacement(*this, kTestListPlacement);
    QDialog::done(result);
}

// Only swaps the pointers. The tree keeps the ids of the former lists until FillTree runs again,
// while TestOfNode already searches the new list.
void TTestListForm::SetLists(TTestList& tests, TFoldersList& folders) {
    tests_ = &tests;
    folders_ = &folders;
}

namespace {

// The folders and tests of each folder, gathered in one pass over each list.
struct TTreeContent {
    // Keyed by the parent folder's id; the values keep the folder list's order. The record
    // pointers are used only while FillTree runs.
    std::unordered_map<int32_t, std::vector<const TFolderRec*>> Folders;
    struct TTestNode {
        QString Title;
        int32_t Id;
        int Method;
    };
    // Keyed by the id of the folder that holds the tests.
    std::unordered_map<int32_t, std::vector<TTestNode>> Tests;
};

// Adds the folders and then the tests of folderId under parent, going down into each subfolder
// first. Grouping by parent beforehand saves a search through both lists for each folder. content
// is not const because each test group is sorted in place.
void AddChildren(QTreeWidgetItem* parent, int32_t folderId, int depth, int maxDepth, TTreeContent& content) {
    // A damaged folder list whose parents form a loop must not recurse for ever.
    if (depth > maxDepth) return;
    QList<QTreeWidgetItem*> children;
    if (const auto it = content.Folders.find(folderId); it != content.Folders.end())
        for (const TFolderRec* f : it->second) {
            // A folder recorded as its own parent appears among its own children; it is skipped so
            // that it is not nested inside itself.
            if (f->Id == folderId) continue;
            auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(f->Name)});
            item->setIcon(0, FolderIcon());
            item->setData(0, kFolderRole, f->Id);
            AddChildren(item, f->Id, depth + 1, maxDepth, content);
            children.append(item);
        }
    // Tests sort by title, case-insensitively, after the folders.
    if (const auto it = content.Tests.find(folderId); it != content.Tests.end()) {
        auto& tests = it->second;
        // Stable, so tests whose titles differ only in case, or not at all, keep the order of the
        // test list.
        std::stable_sort(tests.begin(), tests.end(), [](const auto& a, const auto& b) {
            return a.Title.compare(b.Title, Qt::CaseInsensitive) < 0;
        });
        for (const auto& t : tests) {
            auto* item = new QTreeWidgetItem(QStringList{t.Title});
            item->setIcon(0, MethodIcon(t.Method));
            item->setData(0, kTestRole, t.Id);
            children.append(item);
        }
    }
    // The children are collected first and attached in one call, in the order gathered.
    parent->addChildren(children);
}

}  // namespace

// Rebuilds the whole tree from the current lists. Folder 0 is the root, and only what hangs from
// it through parent ids is shown. Without folders the tree stays empty.
void TTestListForm::FillTree() {
    tree_->clear();
    if (folders_->Count() == 0) return;
    // The wait cursor appears from 301 tests up.
    const bool busy = tests_->Count() > 300;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the function is left, also by an exception, but only if it was set:
    // override cursors form a stack, so each set needs exactly one restore.
    struct Cursor {
        bool on;
        ~Cursor() {
            if (on) QApplication::restoreOverrideCursor();
        }
    } cursor{busy};
    TTreeContent content;
    for (int i = 0; i < folders_->Count(); ++i) {
        const TFolderRec* f = folders_->GetFolder(i);
        content.Folders[f->ParentId].push_back(f);
    }
    for (int i = 0; i < tests_->Count(); ++i) {
        const TCustomTest* t = tests_->GetTest(i);
        content.Tests[t->FolderId].push_back({QString::fromStdString(t->Title), t->TestId, t->GetMethodId()});
    }
    const TFolderRec* root = folders_->GetFolder(0);
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(root->Name)});
    item->setIcon(0, FolderIcon());
    item->setData(0, kFolderRole, root->Id);
    // The folder count is a sufficient depth limit: three folders in one chain lie at depths 0, 1
    // and 2, below the limit of 3, so a tree without loops is never cut short.
    AddChildren(item, root->Id, 0, folders_->Count(), content);
    // Attached last, so the view receives the finished branch at once and not item by item.
    tree_->addTopLevelItem(item);
}

// Makes that folder's row current, which Execute then expands. An id not in the tree leaves the
// current item as it was. The isValid() test matters for folder id 0, which test rows would
// otherwise match.
void TTestListForm::SelectFolder(int32_t folderId) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kFolderRole).isValid() && (*it)->data(0, kFolderRole).toInt() == folderId) {
            tree_->setCurrentItem(*it);
            return;
        }
}

// Finds the test by its stored id at each call, since rows hold no pointers. Gives nullptr for no
// item and for a folder row.
TCustomTest* TTestListForm::TestOfNode(const QTreeWidgetItem* item) const {
    if (!item || !item->data(0, kTestRole).isValid()) return nullptr;
    return tests_->FindById(item->data(0, kTestRole).toInt());
}

// A combo without a selection reports -1; that becomes 0, the first condition.
int TTestListForm::Condition() const { return std::max(0, condition_->currentIndex()); }

void TTestListForm::SelectionChanged() {
    const TCustomTest* t = TestOfNode(tree_->currentItem());
    master_->setText(t ? QString::fromStdString(t->Title + "  (method: " + t->GetShortMethodText() + ")")
                       : QString("<not selected>"));
}

// Replaces QDialog's accept, so OK and the double click both pass through this check. With a
// folder or nothing current the message is shown and the dialog stays open.
void TTestListForm::accept() {
    if (!TestOfNode(tree_->currentItem())) return CurrentPrompt().ShowMessage("Please, select a test");
    QDialog::accept();
}

// Opens the chooser on the current item and returns the chosen test, or nullptr when cancelled.
// With ShowSubfolders set the item's whole subtree is expanded, otherwise just the item itself.
TCustomTest* TTestListForm::Execute() {
    if (QTreeWidgetItem* item = tree_->currentItem()) {
        if (Settings()->Interface.ShowSubfolders) {
            tree_->expandItem(item);
            for (QTreeWidgetItemIterator it(item); *it; ++it) {
                // The walk leaves the subtree at the next sibling of item.
                const QTreeWidgetItem* p = *it;
                while (p && p != item) p = p->parent();
                // The iterator runs on through the rest of the tree. Climbing from a row inside
                // the subtree ends at item, while from a row outside it ends at null, which stops
                // the loop.
                if (!p) break;
                tree_->expandItem(*it);
            }
        } else {
            tree_->expandItem(item);
        }
    }
    if (exec() != QDialog::Accepted) return nullptr;
    // Looked up again: the test may have gone while the chooser was open.
    return TestOfNode(tree_->currentItem());
}

}  // namespace nv::dialogs
