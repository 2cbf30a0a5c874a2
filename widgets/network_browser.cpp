/*
 * Fills a tree of network levels on demand. Expanding an item makes Populate hand the listing to a
 * worker thread; the answer is queued back to the main thread, where ShowLevel turns it into child
 * items. A read is known by its number, kept both in reading_ and on the item, and an answer whose
 * number has been removed is ignored. SelectPath walks down a path with the same reads: WalkOn
 * stops at a level still being read and resumes when its answer arrives. While walking_ is set,
 * expansions and selections count as the browser's own and do not drop the walk.
 */
#include "widgets/network_browser.h"

#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <utility>
#include <vector>

#include "core/base/system_helpers.h"
#include "engine/cycle/synchronize.h"
#include "engine/probes/share_access.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The state of an item lives in these data roles. kLoadedRole turns true only after a successful
// read, so a failed level can be read again.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kLoadedRole = Qt::UserRole + 2;
constexpr int kReadingRole = Qt::UserRole + 3;  // the number of the read under way, 0: none
// These two share kKindRole with the TNetItemKind values and must differ from them.
constexpr int kEntireNetwork = 100;  // the root of the tree
constexpr int kPlaceholder = 101;    // stands in for children not read yet, or for a reading error

// Gives -1 for no item, so callers can pass currentItem() without a check.
int KindOf(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : -1; }
int Kind(TNetItemKind k) { return static_cast<int>(k); }

}  // namespace

TNetworkBrowser::TNetworkBrowser(QWidget* parent, const QString& caption, const QString& status, bool computers,
                                 bool onlyFolders, bool stopAtDomain)
    : QDialog(parent), computers_(computers), onlyFolders_(onlyFolders), stopAtDomain_(stopAtDomain),
      open_(std::make_shared<bool>(true)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(status, this);
    status_->setObjectName("StatusLabel");
    status_->setVisible(!status.isEmpty());
    layout->addWidget(status_);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("NetworkTree");
    tree_->setHeaderHidden(true);
    layout->addWidget(tree_);
    auto* hostRow = new QHBoxLayout;
    auto* hostLabel = new QLabel(tr("Computer:"), this);
    hostEdit_ = AnyLength(new QLineEdit(this));
    hostEdit_->setObjectName("HostEdit");
    hostLabel->setBuddy(hostEdit_);
    auto* goButton = new QPushButton(tr("Go"), this);
    goButton->setObjectName("GoButton");
    // Keeps Enter from pressing Go as an automatic default button; Enter in the edit field comes
    // through returnPressed instead.
    goButton->setAutoDefault(false);
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(hostEdit_, 1);
    hostRow->addWidget(goButton);
    layout->addLayout(hostRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    resize(380, 420);

    auto openTyped = [this] {
        const QString name = hostEdit_->text().trimmed();
        if (name.isEmpty()) return;
        if (QTreeWidgetItem* item = OpenComputer(name)) tree_->setCurrentItem(item);
    };
    connect(hostEdit_, &QLineEdit::returnPressed, this, openTyped);
    connect(goButton, &QPushButton::clicked, this, openTyped);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The user opening, closing or choosing another item meanwhile drops the rest of a start path's walk.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!walking_) DropWalk();
        // Runs for the walk's expansions as well as the user's; Populate itself skips a level
        // already loaded or being read.
        Populate(item);
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this] {
        if (!walking_) DropWalk();
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!walking_) DropWalk();
        UpdateOk();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // An item with children opens or closes on a double click, so only a childless one is
        // accepted. An unread share still has its placeholder and does not count as childless; a
        // folder read and found empty does.
        if (Choosable(item) && item->childCount() == 0) accept();
    });

    AddItem(nullptr, tr("Entire network").toStdString(), kEntireNetwork, "");
    UpdateOk();
}

TNetworkBrowser::~TNetworkBrowser() {
    // What is still read ends by the share library's time-out; its answer finds no browser.
    *open_ = false;
}

// One level as the share library gave it.
struct TNetworkBrowser::TRead {
    // Error is the errno after the listing and counts only when Ok is false; it may be 0 even
    // then, which ShowLevel shows as EIO.
    bool Ok = false;
    int Error = 0;
    std::vector<TNetItem> Found;
};

QTreeWidgetItem* TNetworkBrowser::AddItem(QTreeWidgetItem* parent, const std::string& name, int kind,
                                          const std::string& path) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(name)));
    item->setData(0, kKindRole, kind);
    item->setData(0, kPathRole, QString::fromStdString(path));
    item->setData(0, kLoadedRole, false);
    // Only a kind that may be opened gets a placeholder, because the tree offers expansion only
    // for items with children. With computers_ set, for example, a server gets none and so stays a
    // leaf.
    const bool opens = kind == kEntireNetwork || kind == Kind(TNetItemKind::Share) ||
                       kind == Kind(TNetItemKind::Folder) ||
                       (kind == Kind(TNetItemKind::Workgroup) && !stopAtDomain_) ||
                       (kind == Kind(TNetItemKind::Server) && !computers_);
    if (opens) {
        auto* placeholder = new QTreeWidgetItem(QStringList(QString()));
        placeholder->setData(0, kKindRole, kPlaceholder);
        placeholder->setFlags(Qt::NoItemFlags);
        item->addChild(placeholder);
    }
    if (parent) parent->addChild(item);
    else tree_->addTopLevelItem(item);
    return item;
}

void TNetworkBrowser::Populate(QTreeWidgetItem* item) {
    if (item->data(0, kLoadedRole).toBool() || item->data(0, kReadingRole).toInt() != 0) return;
    const std::string path = item->data(0, kPathRole).toString().toStdString();
    // The path is captured as a copy, so the worker does not touch the tree item.
    const auto readLevel = [path](TShareSession& session) {
        TRead read;
        // Cleared first so that an error left from an earlier call is not taken for this one's,
        // and read right after the listing before another call can change it.
        errno = 0;
        read.Ok = session.ListNetwork(path, [&read](const TNetItem& it) { read.Found.push_back(it); });
        read.Error = errno;
        return read;
    };
    // Numbers start at 1, which leaves 0 free to mean that no read is under way. A level read
    // again gets a new number, so a late answer to the old read cannot be mistaken for the new
    // one.
    const int number = ++lastRead_;
    item->setData(0, kReadingRole, number);
    reading_[number] = item;
    setCursor(Qt::BusyCursor);
    // A session of its own for the worker thread.
    const bool started = ProcessWorkers().Start([readLevel, number, browser = QPointer<TNetworkBrowser>(this),
                                                 open = open_] {
        TShareSession session;
        TRead read = readLevel(session);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // The call is posted to the application object, not to the browser, which the main thread
        // may destroy while the worker is still reading.
        QMetaObject::invokeMethod(
            app,
            [browser, open, number, read = std::move(read)] {
                // This runs on the main thread, as the destructor does, so the flag needs no lock.
                // The item pointer is used only while its number is still registered.
                if (!*open || !browser) return;
                const auto at = browser->reading_.find(number);
                if (at == browser->reading_.end()) return;
                QTreeWidgetItem* item = at->second;
                // The read is struck off before the walk resumes: WalkOn would take a number left
                // on the item for a read still under way and go on waiting.
                browser->reading_.erase(at);
                item->setData(0, kReadingRole, 0);
                if (browser->reading_.empty()) browser->unsetCursor();
                browser->ShowLevel(item, read);
                if (browser->walkItem_ == item) browser->WalkOn();
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        // The program is stopping: the level stays unread.
        reading_.erase(number);
        item->setData(0, kReadingRole, 0);
        if (reading_.empty()) unsetCursor();
    }
}

void TNetworkBrowser::ShowLevel(QTreeWidgetItem* item, const TRead& read) {
    const int kind = KindOf(item);
    const std::string path = item->data(0, kPathRole).toString().toStdString();
    // Removes the placeholder, or the error text left by an earlier attempt.
    qDeleteAll(item->takeChildren());
    if (!read.Ok) {
        // The reason in place of the children; opening the item again tries again.
        auto* error =
            new QTreeWidgetItem(QStringList(QString::fromStdString(SystemErrorText(read.Error ? read.Error : EIO))));
        error->setData(0, kKindRole, kPlaceholder);
        error->setFlags(Qt::ItemIsEnabled);
        item->addChild(error);
        return;
    }
    item->setData(0, kLoadedRole, true);
    for (const TNetItem& it : read.Found) {
        int childKind = -1;
        std::string childPath;
        switch (it.Kind) {
            case TNetItemKind::Workgroup:
                // Workgroups are shown only directly below the root.
                if (kind != kEntireNetwork) continue;
                childKind = Kind(it.Kind);
                childPath = "\\\\" + it.Name;
                break;
            case TNetItemKind::Server:
                childKind = Kind(it.Kind);
                // A server's path starts afresh, without the workgroup above it, while shares and
                // folders extend their parent's: "docs" below "\\host" becomes "\\host\docs".
                childPath = "\\\\" + it.Name;
                break;
            case TNetItemKind::Share:
            case TNetItemKind::Folder:
                childKind = Kind(it.Kind);
                childPath = path + "\\" + it.Name;
                break;
            default:
                continue;  // files and printers are not browsed
        }
        AddItem(item, it.Name, childKind, childPath);
    }
    item->sortChildren(0, Qt::AscendingOrder);
}

QTreeWidgetItem* TNetworkBrowser::OpenComputer(const QString& name) {
    // Leading separators are dropped, so "\\host" and "host" lead to the same item; a name of
    // separators alone gives null.
    QString bare = name;
    while (bare.startsWith('\\') || bare.startsWith('/')) bare.remove(0, 1);
    if (bare.isEmpty()) return nullptr;
    QTreeWidgetItem* item = nullptr;
    // Only top-level items are compared, ignoring case. A server listed inside a workgroup is not
    // found here and gets a second item at the top.
    for (int i = 0; i < tree_->topLevelItemCount() && !item; ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        if (KindOf(top) == Kind(TNetItemKind::Server) && top->text(0).compare(bare, Qt::CaseInsensitive) == 0)
            item = top;
    }
    if (!item) item = AddItem(nullptr, bare.toStdString(), Kind(TNetItemKind::Server), "\\\\" + bare.toStdString());
    // Expanding emits itemExpanded, which starts the read; the item is returned without waiting
    // for its level.
    if (!computers_) item->setExpanded(true);
    return item;
}

bool TNetworkBrowser::SelectPath(const std::string& path) {
    if (!IsSharePath(path)) return false;
    QString rest = QString::fromStdString(path.substr(2));
    rest.replace('/', '\\');
    // "\\srv\pub\a" gives srv, pub and a; doubled or trailing separators add no parts.
    const QStringList parts = rest.split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    // A path refused above leaves an earlier walk running; from here on the new one replaces it.
    DropWalk();
    QTreeWidgetItem* item = nullptr;
    {
        // The computer is shown chosen while the levels below it are read.
        const QScopedValueRollback<bool> own(walking_, true);
        item = OpenComputer(parts[0]);
        if (!item) return false;
        tree_->setCurrentItem(item);
    }
    walkItem_ = item;
    walkParts_ = parts;
    // Part 0 is the computer just opened, so the search below it begins with part 1. A path of one
    // part ends inside this WalkOn call, and PathOpened is then sent before SelectPath returns.
    walkNext_ = 1;
    WalkOn();
    return true;
}

// For "\\srv\pub\a" this opens srv and returns; the answer calls it again, it selects pub, opens
// that and returns; the next answer lets it select a. Then walkNext_ is 3, equal to the number of
// parts, and the walk ends with a itself not expanded.
void TNetworkBrowser::WalkOn() {
    const QScopedValueRollback<bool> own(walking_, true);
    while (walkItem_) {
        QTreeWidgetItem* item = walkItem_;
        // Computers are not opened further.
        if (walkNext_ >= walkParts_.size() || computers_) return EndWalk(true);
        if (!item->isExpanded()) item->setExpanded(true);  // reads the level unless it was read before
        if (item->data(0, kReadingRole).toInt() != 0) return;  // goes on when the answer comes
        QTreeWidgetItem* next = nullptr;
        // Placeholders are passed over, so an error text cannot match a part of the path. A level
        // that could not be read therefore has no match and ends the walk as not found.
        for (int c = 0; c < item->childCount() && !next; ++c)
            if (item->child(c)->text(0).compare(walkParts_[walkNext_], Qt::CaseInsensitive) == 0 &&
                KindOf(item->child(c)) != kPlaceholder)
                next = item->child(c);
        if (!next) return EndWalk(false);
        ++walkNext_;
        walkItem_ = next;
        tree_->setCurrentItem(next);
    }
}

void TNetworkBrowser::EndWalk(bool found) {
    QTreeWidgetItem* item = walkItem_;
    // The walk is cleared before the signal goes out, so a slot may call SelectPath again. On
    // failure the last item found stays selected.
    walkItem_ = nullptr;
    walkParts_.clear();
    {
        const QScopedValueRollback<bool> own(walking_, true);
        tree_->setCurrentItem(item);
    }
    Q_EMIT PathOpened(found);
}

// Ends the walk without sending PathOpened. The worker is not stopped; only its answer is
// disowned, by removing the number.
void TNetworkBrowser::DropWalk() {
    QTreeWidgetItem* item = walkItem_;
    if (!item) return;
    walkItem_ = nullptr;
    walkParts_.clear();
    const int number = item->data(0, kReadingRole).toInt();
    if (number == 0) return;
    // The level the walk still reads is forgotten: its answer fills nothing, opening it again reads anew.
    reading_.erase(number);
    item->setData(0, kReadingRole, 0);
    if (reading_.empty()) unsetCursor();
    const QScopedValueRollback<bool> own(walking_, true);
    // The placeholder is still below the item, so it can be expanded again, and that starts a new
    // read.
    item->setExpanded(false);
}

bool TNetworkBrowser::Choosable(const QTreeWidgetItem* item) const {
    const int kind = KindOf(item);
    // computers_ takes precedence over onlyFolders_. The root and the placeholders are refused in
    // each mode.
    if (computers_) return kind == Kind(TNetItemKind::Server);
    if (onlyFolders_) return kind == Kind(TNetItemKind::Share) || kind == Kind(TNetItemKind::Folder);
    return kind == Kind(TNetItemKind::Workgroup) || kind == Kind(TNetItemKind::Server) ||
           kind == Kind(TNetItemKind::Share) || kind == Kind(TNetItemKind::Folder);
}

void TNetworkBrowser::accept() {
    // Checked here as well as through the OK button's state, because accept can also be reached
    // without that button.
    if (Choosable(tree_->currentItem())) QDialog::accept();
}

void TNetworkBrowser::UpdateOk() { okButton_->setEnabled(Choosable(tree_->currentItem())); }

std::string TNetworkBrowser::ChosenPath() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    const int kind = KindOf(item);
    // Computers and workgroups carry a path too, but it names no share; for those the caller has
    // ChosenName.
    if (kind != Kind(TNetItemKind::Share) && kind != Kind(TNetItemKind::Folder)) return {};
    return item->data(0, kPathRole).toString().toStdString();
}

std::string TNetworkBrowser::ChosenName() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item ? item->text(0).toStdString() : std::string();
}

}  // namespace nv
