/*
 * Shows the home folder, mounted volumes, trash and network as one tree whose folders are read
 * when needed. Activation builds the top nodes; after that, expanding a node lists it through
 * Enumerate and AddItem and, for a local folder, has it watched until it is collapsed. A watcher
 * event, or a double click on a vanished folder, leads to RefreshNode, which drops the children
 * and reads them again; a change in the mount table updates the volumes. FindPathNode turns a path
 * into its node, reading folders on the way if allowed. A node's state is kept in its item's data
 * roles.
 */
#include "front/ui/folder_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/base/strings.h"
#include "engine/probes/share_access.h"

namespace nv::ui {

namespace {

// AddItem writes all of these but kReadRole, which stays unset, and so reads as false, until the
// folder has been listed.
constexpr int kPathRole = Qt::UserRole + 10;
constexpr int kKindRole = Qt::UserRole + 11;
constexpr int kNameRole = Qt::UserRole + 12;
constexpr int kReadRole = Qt::UserRole + 13;  // the folder's entries are in the tree
constexpr int kHasParentRole = Qt::UserRole + 14;

// File systems with nothing of the operator's on them.
const std::set<QByteArray> kPseudoFileSystems = {
    "proc",     "sysfs",  "devtmpfs", "devpts",    "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
    "pstore",   "bpf",    "mqueue",   "hugetlbfs", "configfs", "fusectl", "autofs",   "binfmt_misc",
    "efivarfs", "rpc_pipefs", "nsfs", "ramfs",     "squashfs", "tmpfs",
};

bool IsListFile(const QFileInfo& info) { return info.isFile() && info.suffix().toLower() == "nvl"; }

// Whether a folder has anything to show below it: a subfolder, or with files shown a list file.
bool HasChildren(const QString& path, bool showFiles) {
    QDir dir(path);
    // Hidden folders count here because Enumerate lists them too; the two filters must agree, or a
    // node's button would promise something other than what opening it shows.
    if (!dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) return true;
    return showFiles && !dir.entryList({"*.nvl", "*.NVL", "*.Nvl"}, QDir::Files | QDir::Hidden).isEmpty();
}

// The separator is added before comparing, so "/data/x" is under "/data" but "/data2" is not. "/"
// is kept as it is, since "//" would match nothing.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TFolderTree::TFolderTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setEditTriggers(NoEditTriggers);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TFolderTree::OnDirectoryChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &TFolderTree::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TFolderTree::OnCollapsed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TFolderTree::OnDoubleClicked);
}

TFolderTree::~TFolderTree() {
    // The watcher and the notifier are child objects that Qt deletes; the raw descriptor has no
    // such owner.
    if (mountsFd_ >= 0) ::close(mountsFd_);
}

// An empty XDG_DATA_HOME counts as unset, and the folder is then .local/share/Trash/files in the
// home folder. It need not exist yet.
std::string TFolderTree::TrashFilesFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string data = xdg && *xdg ? std::string(xdg) : QDir::homePath().toStdString() + "/.local/share";
    return data + "/Trash/files";
}

TFolderNode TFolderTree::NodeOf(const QTreeWidgetItem* item) {
    TFolderNode node;
    if (!item) return node;
    node.FullPath = item->data(0, kPathRole).toString().toStdString();
    node.DisplayName = item->data(0, kNameRole).toString().toStdString();
    node.Kind = static_cast<uint8_t>(item->data(0, kKindRole).toInt());
    node.HasParent = item->data(0, kHasParentRole).toBool();
    return node;
}

QTreeWidgetItem* TFolderTree::RootNode() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }

namespace {
// Looks at direct children only. A null parent gives null, so the node getters also work on an
// empty tree.
QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* parent, uint8_t kind) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, kKindRole).toInt() == kind) return parent->child(i);
    return nullptr;
}
}  // namespace

QTreeWidgetItem* TFolderTree::ComputerNode() const { return ChildOfKind(RootNode(), fkComputer); }
QTreeWidgetItem* TFolderTree::RecycleBinNode() const { return ChildOfKind(RootNode(), fkRecycleBin); }
QTreeWidgetItem* TFolderTree::NetworkNode() const { return ChildOfKind(RootNode(), fkNetwork); }

// The path of the "Network" node itself, two backslashes, passes this test as well; that is how
// Enumerate sends it to EnumerateNetwork.
bool TFolderTree::IsNetworkPath(const std::string& path) {
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// A remote folder is not read ahead to learn whether anything is below it (one listing per folder
// over the network): it shows its button until it is read.
bool TFolderTree::MayHaveChildren(const QTreeWidgetItem* item) const {
    const int kind = item->data(0, kKindRole).toInt();
    if (kind == fkListFile) return false;
    // Answered before the path is looked at: "Computer" has an empty path, which QDir would take
    // as the current directory.
    if (kind == fkComputer || kind == fkRecycleBin || kind == fkNetwork) return true;
    const QString path = item->data(0, kPathRole).toString();
    if (IsNetworkPath(path.toStdString())) return true;
    return HasChildren(path, (options_ & foShowFiles) != 0);
}

// Changes only the shown text. The name role keeps the original spelling, so "Data" shown as
// "DATA" can go back to "Data".
void TFolderTree::SetText(QTreeWidgetItem* item) {
    const QString name = item->data(0, kNameRole).toString();
    switch (displayMode_) {
    case TDisplayMode::dmUppercase: item->setText(0, name.toUpper()); break;
    case TDisplayMode::dmLowercase: item->setText(0, name.toLower()); break;
    default: item->setText(0, name); break;
    }
}

// Adds one node and returns it, or null for an existing local file that is not a list file.
// Callers can pass fkFolder for whatever they found: a list file is recognised here and gets its
// own kind, and below "Network" the parent decides the kind. A local path that does not exist
// stays a folder.
QTreeWidgetItem* TFolderTree::AddItem(QTreeWidgetItem* parent, const std::string& path, const std::string& displayName,
                                      uint8_t kind) {
    const QString qpath = QString::fromStdString(path);
    if (parent && parent->data(0, kKindRole).toInt() == fkNetwork) kind = fkNetworkComputer;
    const QFileInfo info(qpath);
    if (kind == fkFolder && !IsNetworkPath(path) && info.exists() && !info.isDir()) {
        if (!IsListFile(info)) return nullptr;
        kind = fkListFile;
    }
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setData(0, kPathRole, qpath);
    item->setData(0, kKindRole, kind);
    item->setData(0, kNameRole, QString::fromStdString(displayName));
    item->setData(0, kHasParentRole, parent != nullptr);
    SetText(item);
    static const QFileIconProvider icons;
    switch (kind) {
    case fkComputer: item->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon)); break;
    case fkRecycleBin: item->setIcon(0, style()->standardIcon(QStyle::SP_TrashIcon)); break;
    case fkDesktop: item->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon)); break;
    case fkNetwork: item->setIcon(0, icons.icon(QFileIconProvider::Network)); break;
    case fkNetworkComputer: item->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon)); break;
    case fkListFile: item->setIcon(0, icons.icon(QFileIconProvider::File)); break;
    default: item->setIcon(0, icons.icon(QFileIconProvider::Folder)); break;
    }
    // Must follow the setData calls, as MayHaveChildren reads the kind and path from the item. The
    // forced indicator gives an unread folder its button while it has no child items; without it
    // the node could not be opened by mouse and would never be listed.
    const bool children = MayHaveChildren(item);
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

// Builds the whole tree or takes it down; repeating the current state does nothing. The root has
// to come first, because the special nodes and the volumes are looked up through it.
void TFolderTree::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) {
        Clear();
        return;
    }
    setUpdatesEnabled(false);
    const std::string home = QDir::homePath().toStdString();
    QTreeWidgetItem* root = AddItem(nullptr, home, "Home", fkDesktop);
    Enumerate(root);
    AddItem(root, "", "Computer", fkComputer);
    AddSpecialNodes();
    RefreshVolumes();
    SortChildren(root);
    // Expanding runs OnExpanded, which starts the watch on the home folder. It does not list the
    // folder a second time, since the root already has children.
    root->setExpanded(true);
    ComputerNode()->setExpanded(true);
    setUpdatesEnabled(true);
    // Mounts and unmounts: the kernel marks the mount table with POLLPRI.
    mountsFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // Without the descriptor the tree still works, but mounts are then picked up only when
    // "Computer" itself is refreshed.
    if (mountsFd_ >= 0) {
        mounts_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
        connect(mounts_, &QSocketNotifier::activated, this, [this] {
            char buf[4096];
            ::lseek(mountsFd_, 0, SEEK_SET);
            // The text read is thrown away; RefreshVolumes gets the volumes from QStorageInfo.
            while (::read(mountsFd_, buf, sizeof buf) > 0) {
            }
            RefreshVolumes();
        });
    }
}

void TFolderTree::Clear() {
    // Qt warns when removePaths is given an empty list.
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    // The notifier goes before its descriptor is closed, so that Qt does not go on polling a
    // closed or reused number. The -1 below keeps the destructor from closing it twice.
    delete mounts_;
    mounts_ = nullptr;
    if (mountsFd_ >= 0) ::close(mountsFd_);
    mountsFd_ = -1;
    clear();
}

// Brings the trash and network nodes in line with options_. A node is added only when wanted and
// missing, and deleted only when unwanted and present, so repeated calls change nothing.
void TFolderTree::AddSpecialNodes() {
    QTreeWidgetItem* root = RootNode();
    if (!root) return;
    QTreeWidgetItem* trash = RecycleBinNode();
    if ((options_ & foRecycleBin) && !trash) {
        QTreeWidgetItem* node = AddItem(root, TrashFilesFolder(), "Trash", fkRecycleBin);
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        SortChildren(root);
    } else if (!(options_ & foRecycleBin) && trash) {
        // The path is read from the item, so the watch has to end before the delete. The network
        // branch needs no such step, because network paths are never watched.
        watcher_->removePath(trash->data(0, kPathRole).toString());
        delete trash;
    }
    QTreeWidgetItem* network = NetworkNode();
    if ((options_ & foNetworkNeighborhood) && !network) {
        AddItem(root, "\\\\", "Network", fkNetwork);
        SortChildren(root);
    } else if (!(options_ & foNetworkNeighborhood) && network) {
        delete network;
    }
}

void TFolderTree::SetFolderOptions(int options) {
    // The special nodes follow at once; foShowFiles only affects folders listed from now on, and
    // nodes already read keep their entries.
    options_ = options;
    if (active_) AddSpecialNodes();
}

void TFolderTree::SetDisplayMode(TDisplayMode mode) {
    // While the tree is inactive the mode is just stored, and AddItem applies it through SetText
    // when the nodes are built.
    displayMode_ = mode;
    if (!active_) return;
    // Walks the loaded items with its own stack and relabels them. They are not sorted again, as
    // SortChildren compares without regard to case.
    std::vector<QTreeWidgetItem*> stack;
    for (int i = 0; i < topLevelItemCount(); ++i) stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        SetText(item);
        for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
    }
}

void TFolderTree::RefreshVolumes() {
    QTreeWidgetItem* computer = ComputerNode();
    if (!computer) return;
    // The root volume is put in by hand and skipped in the loop, so it comes first and is there
    // whatever QStorageInfo reports.
    std::vector<std::pair<std::string, std::string>> volumes = {{"/", "/"}};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const std::string path = v.rootPath().toStdString();
        if (!v.isValid() || !v.isReady() || path == "/" || kPseudoFileSystems.count(v.fileSystemType())) continue;
        if (IsUnder(path, "/proc") || IsUnder(path, "/sys") || IsUnder(path, "/dev") || IsUnder(path, "/run")) continue;
        // A volume without a label takes the last part of its mount point: "/mnt/b" shows as "b
        // (/mnt/b)", and with the label "Backup" as "Backup (/mnt/b)".
        const std::string name = v.name().isEmpty() ? QFileInfo(v.rootPath()).fileName().toStdString()
                                                    : v.name().toStdString();
        volumes.emplace_back(path, name.empty() ? path : name + " (" + path + ")");
    }
    std::vector<std::string> now;
    for (int i = 0; i < computer->childCount(); ++i)
        now.push_back(computer->child(i)->data(0, kPathRole).toString().toStdString());
    std::vector<std::string> wanted;
    for (const auto& v : volumes) wanted.push_back(v.first);
    // Only the paths and their order are compared. If they are unchanged, the nodes stay and
    // opened volumes remain open; any difference rebuilds the whole list, with every volume
    // closed.
    if (now == wanted) return;
    for (QTreeWidgetItem* child : computer->takeChildren()) delete child;
    for (const auto& [path, name] : volumes) AddItem(computer, path, name, fkFolder);
}

// Lists a node's folder into child items. False means it could not be read and stays unmarked, so
// that a later expansion tries again; an empty folder gives true. Existing children are not
// checked for duplicates, so callers call it on a node without entries of its own.
bool TFolderTree::Enumerate(QTreeWidgetItem* item) {
    const TFolderNode node = NodeOf(item);
    if (node.Kind == fkComputer || node.Kind == fkListFile) return true;
    if (IsNetworkPath(node.FullPath)) return EnumerateNetwork(item);
    const QString path = QString::fromStdString(node.FullPath);
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable()) {
        // The trash's folder is made when something goes to the trash first.
        if (node.Kind == fkRecycleBin) {
            item->setData(0, kReadRole, true);
            return true;
        }
        return false;
    }
    QCursor wait(Qt::WaitCursor);
    // The override cursor is a stack in Qt: each set needs its restore, so nothing may return
    // between the two.
    QApplication::setOverrideCursor(wait);
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    if (options_ & foShowFiles) filters |= QDir::Files;
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name);
    bool added = false;
    for (const QFileInfo& info : entries) {
        if (info.isFile() && !IsListFile(info)) continue;
        // The stored path is the folder's path plus "/" and the name, the very string FindPathNode
        // builds and compares.
        if (AddItem(item, info.absoluteFilePath().toStdString(), info.fileName().toStdString(), fkFolder)) added = true;
    }
    QApplication::restoreOverrideCursor();
    item->setData(0, kReadRole, true);
    if (added) SortChildren(item);
    return true;
}

bool TFolderTree::EnumerateNetwork(QTreeWidgetItem* item) {
    const TFolderNode node = NodeOf(item);
    // The session is made on the first network listing and kept for later ones.
    if (!shares_) shares_ = std::make_unique<TShareSession>();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    std::vector<TNetItem> found;
    const auto keep = [&](const TNetItem& it) { found.push_back(it); };
    bool ok = false;
    if (node.Kind == fkNetwork) {
        // The computers of every workgroup, each once; a workgroup that cannot be listed is passed over.
        std::vector<TNetItem> groups;
        // One call sorts its results two ways: workgroups are set aside to be listed in turn,
        // anything else goes straight to the result. Only this first call decides whether the
        // listing failed.
        ok = shares_->ListNetwork("", [&](const TNetItem& it) {
            (it.Kind == TNetItemKind::Workgroup ? groups : found).push_back(it);
        });
        for (const TNetItem& group : groups)
            if (ok && !group.Name.empty()) shares_->ListNetwork("\\\\" + group.Name, keep);
    } else {
        ok = shares_->ListNetwork(node.FullPath, keep);
    }
    QApplication::restoreOverrideCursor();
    // Leaves before the node is marked as read, so the next expansion asks the network again.
    if (!ok) return false;

    std::set<std::string> seen;
    bool added = false;
    for (const TNetItem& it : found) {
        // Names are joined into paths with a backslash and split again in FindNetworkNode; one
        // holding a separator would break that, and an empty one would give its parent's path.
        if (it.Name.empty() || it.Name.find('\\') != std::string::npos || it.Name.find('/') != std::string::npos)
            continue;
        std::string path;
        uint8_t kind = fkFolder;
        switch (it.Kind) {
        case TNetItemKind::Server:
            if (node.Kind != fkNetwork) continue;
            path = "\\\\" + it.Name;
            kind = fkNetworkComputer;
            break;
        case TNetItemKind::Share:
        case TNetItemKind::Folder:
            if (node.Kind == fkNetwork) continue;
            path = node.FullPath + "\\" + it.Name;
            break;
        case TNetItemKind::File:
            if (node.Kind == fkNetwork || !(options_ & foShowFiles)) continue;
            if (QFileInfo(QString::fromStdString(it.Name)).suffix().toLower() != "nvl") continue;
            path = node.FullPath + "\\" + it.Name;
            kind = fkListFile;
            break;
        default: continue;  // printers, pipes and the like
        }
        // Compared in lower case, so a computer reported as "SRV" by one workgroup and "srv" by
        // another appears once, in the spelling that came first.
        if (!seen.insert(LowerAscii(path)).second) continue;
        if (AddItem(item, path, it.Name, kind)) added = true;
    }
    item->setData(0, kReadRole, true);
    // An empty listing takes the button away; a double click on the node brings it back and allows
    // another read.
    if (!added)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    else
        SortChildren(item);
    return true;
}

void TFolderTree::SortChildren(QTreeWidgetItem* item) {
    const uint8_t kind = static_cast<uint8_t>(item->data(0, kKindRole).toInt());
    // Volumes keep the order of RefreshVolumes and computers the order in which they were listed.
    if (kind == fkComputer || kind == fkNetwork) return;
    QList<QTreeWidgetItem*> children = item->takeChildren();
    // Special nodes first, folders, then list files; by text ignoring case within each.
    const auto rank = [](const QTreeWidgetItem* c) {
        const int k = c->data(0, kKindRole).toInt();
        // Every kind from fkNetwork to fkComputer counts as special, so the numeric order of those
        // constants matters. Folders "beta" and "Alpha" with a list file "a.nvl" come out as
        // Alpha, beta, a.nvl.
        return k >= fkNetwork && k <= fkComputer ? 0 : k == fkListFile ? 2 : 1;
    };
    std::stable_sort(children.begin(), children.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    item->addChildren(children);
}

void TFolderTree::OnExpanded(QTreeWidgetItem* item) {
    // A node that already holds children (a computer put under "Network" by hand) is not listed again.
    if (!item->data(0, kReadRole).toBool() && item->childCount() == 0 && !Enumerate(item)) {
        // A folder that cannot be read stays closed and keeps its button.
        QSignalBlocker block(this);
        // With signals blocked OnCollapsed does not run; no watch was started, so there is none to
        // remove.
        item->setExpanded(false);
        return;
    }
    const TFolderNode node = NodeOf(item);
    const bool local = !node.FullPath.empty() && !IsNetworkPath(node.FullPath);
    // The trash can be expanded before its folder exists, and then there is nothing to watch yet.
    if (local && QFileInfo(QString::fromStdString(node.FullPath)).isDir())
        watcher_->addPath(QString::fromStdString(node.FullPath));
}

void TFolderTree::OnCollapsed(QTreeWidgetItem* item) {
    const TFolderNode node = NodeOf(item);
    // Ends the watch on this folder alone. Its children stay in the tree and it remains marked as
    // read.
    if (!node.FullPath.empty() && !IsNetworkPath(node.FullPath))
        watcher_->removePath(QString::fromStdString(node.FullPath));
}

// Reads a node again by deleting its entries and listing them anew; pointers to items below it are
// invalid afterwards, and subfolders that were open come back closed. "Computer" only has its
// volumes compared.
void TFolderTree::RefreshNode(QTreeWidgetItem* item) {
    if (!item) return;
    const uint8_t kind = static_cast<uint8_t>(item->data(0, kKindRole).toInt());
    if (kind == fkComputer) {
        RefreshVolumes();
        return;
    }
    const bool expanded = item->isExpanded();
    {
        QSignalBlocker block(this);
        // Closed silently, so the watch stays on; the expansion at the end is then a real change
        // and runs OnExpanded again.
        item->setExpanded(false);
    }
    // The current node's chain, taken before any node goes.
    std::set<const QTreeWidgetItem*> currentChain;
    // Holds the current item and all its ancestors. With "/data/a/b" current and "/data"
    // refreshed, the child "/data/a" is found in the set, which shows that the current item goes
    // with it.
    for (const QTreeWidgetItem* p = currentItem(); p; p = p->parent()) currentChain.insert(p);
    bool currentGone = false;
    {
        // The selection passing over the nodes being deleted is no choice of the operator's: a list
        // file it touched on the way must not be opened.
        QSignalBlocker block(this);
        // Runs backwards, because taking a child out shifts the ones after it. The special nodes
        // below the home folder are no directory entries and stay.
        for (int i = item->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = item->child(i);
            const int k = child->data(0, kKindRole).toInt();
            if (k == fkComputer || k == fkRecycleBin || k == fkNetwork) continue;
            if (currentChain.count(child)) currentGone = true;
            delete item->takeChild(i);
        }
        if (currentGone) setCurrentItem(item);
    }
    item->setData(0, kReadRole, false);
    item->setChildIndicatorPolicy(MayHaveChildren(item) ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The root is listed here even when closed: its special nodes keep its child count above zero,
    // so OnExpanded would never do it. Other closed nodes wait until they are opened.
    if (item == RootNode() || expanded) {
        Enumerate(item);
        SortChildren(item);
    }
    if (expanded) item->setExpanded(true);
}

void TFolderTree::OnDirectoryChanged(const QString& path) {
    // Strict, because only a folder already in the tree needs refreshing; otherwise the nearest
    // folder above could be returned and read again for nothing.
    QTreeWidgetItem* node = FindPathNode(path.toStdString(), true);
    if (node) RefreshNode(node);
}

void TFolderTree::OnDoubleClicked(QTreeWidgetItem* item) {
    const TFolderNode node = NodeOf(item);
    if (IsNetworkPath(node.FullPath)) {
        // Nothing below is watched: the button comes back, and a node left empty is read again when next
        // expanded (a computer that was off, a share that was empty).
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (item->childCount() == 0) item->setData(0, kReadRole, false);
        return;
    }
    if (node.FullPath.empty() || QFileInfo::exists(QString::fromStdString(node.FullPath))) return;
    // Gone meanwhile: the nearest folder above that still exists is read again.
    QTreeWidgetItem* up = item->parent();
    // Stops at "Computer" too, whose path is empty; refreshing that node looks at the volumes
    // again, which suits an unmounted one.
    while (up && !NodeOf(up).FullPath.empty() && !QFileInfo::exists(QString::fromStdString(NodeOf(up).FullPath)))
        up = up->parent();
    // This can delete the clicked item, so nothing may use it afterwards.
    if (up) RefreshNode(up);
}

// Finds the node of a path without selecting it. Strict looks only at loaded nodes and gives null
// when one is missing; otherwise unread folders are listed on the way and the deepest node reached
// is returned. An empty path, or one no start node holds, clears the selection and gives null.
QTreeWidgetItem* TFolderTree::FindPathNode(const std::string& rawPath, bool strict) {
    if (rawPath.empty()) {
        clearSelection();
        return nullptr;
    }
    if (IsNetworkPath(rawPath)) return FindNetworkNode(rawPath, strict);
    std::string path = rawPath;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    // The walk starts at the node whose path holds this one: the trash, the home folder, else the volume
    // of "Computer" with the longest matching mount point.
    QTreeWidgetItem* start = nullptr;
    std::string startPath;
    QTreeWidgetItem* trash = RecycleBinNode();
    QTreeWidgetItem* root = RootNode();
    // The trash is tried before the home folder, as it usually lies inside it and the walk from
    // home would miss the "Trash" node.
    if (trash && IsUnder(path, NodeOf(trash).FullPath)) {
        start = trash;
    } else if (root && IsUnder(path, NodeOf(root).FullPath)) {
        start = root;
    } else if (QTreeWidgetItem* computer = ComputerNode()) {
        for (int i = 0; i < computer->childCount(); ++i) {
            const std::string p = NodeOf(computer->child(i)).FullPath;
            // With "/" and "/mnt/b" mounted, "/mnt/b/x" starts at "/mnt/b", the longer match.
            if (IsUnder(path, p) && (!start || p.size() > NodeOf(start).FullPath.size())) start = computer->child(i);
        }
    }
    if (!start) {
        clearSelection();
        return nullptr;
    }
    startPath = NodeOf(start).FullPath;
    QTreeWidgetItem* node = start;
    std::string sofar = startPath;
    // From "/home/u", the path "/home/u/a/b" leaves "/a/b", and the loop looks for "/home/u/a",
    // then "/home/u/a/b". From "/" the rest has no leading slash, which the loop accepts as well.
    std::string rest = path.size() > startPath.size() ? path.substr(startPath.size()) : "";
    size_t pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && rest[pos] == '/') ++pos;
        if (pos >= rest.size()) break;
        const size_t end = rest.find('/', pos);
        const std::string component = rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? rest.size() : end;
        sofar = sofar == "/" ? "/" + component : sofar + "/" + component;
        if (!strict && node->childCount() == 0 && !node->data(0, kReadRole).toBool()) Enumerate(node);
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < node->childCount() && !found; ++i)
            if (NodeOf(node->child(i)).FullPath == sofar) found = node->child(i);
        if (!found) return strict ? nullptr : node;
        node = found;
    }
    return node;
}

QTreeWidgetItem* TFolderTree::FindNetworkNode(const std::string& rawPath, bool strict) {
    QTreeWidgetItem* node = NetworkNode();
    if (!node) {
        clearSelection();
        return nullptr;
    }
    // Both sides are compared in lower case, so "\\SRV\Docs" finds a node stored as "\\srv\docs".
    // The path of the "Network" node alone keeps its two backslashes, skips the loop and returns
    // that node.
    std::string path = LowerAscii(rawPath);
    if (path.size() > 2 && path.back() == '\\') path.pop_back();
    std::string sofar = "\\\\";
    size_t pos = 2;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '\\') ++pos;
        if (pos >= path.size()) break;
        const size_t end = path.find('\\', pos);
        const std::string component = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? path.size() : end;
        // The first component follows the two leading backslashes directly, later ones get a
        // separator: "\\srv", then "\\srv\docs".
        sofar = sofar == "\\\\" ? sofar + component : sofar + "\\" + component;
        if (!strict && node->childCount() == 0 && !node->data(0, kReadRole).toBool()) Enumerate(node);
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < node->childCount() && !found; ++i)
            if (LowerAscii(NodeOf(node->child(i)).FullPath) == sofar) found = node->child(i);
        if (!found) return strict ? nullptr : node;
        node = found;
    }
    return node;
}

}  // namespace nv::ui
