#pragma once
// A read-only tree over the file system that also shows test-list files (of all files only "*.nvl"):
// the home folder as the root, "Computer" with the root file system and the mounted volumes, and on
// request the trash and "Network". A folder is read when it is first expanded and, while expanded,
// watched for changes; changes of the mounted volumes (/proc/self/mountinfo) refresh "Computer".
//
// "Network" (path "\\") lists the computers of every workgroup the share browsing finds, each as
// "\\name" directly below it (workgroups are no level of their own); below a computer its shares, then
// their folders and list files, all read through the share client with its time-out. Network paths are
// written with backslashes and compared ignoring case, as the shares do. Network nodes are not watched:
// a double click on one lets it be read again at its next expansion.
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>

class QFileSystemWatcher;
class QSocketNotifier;

namespace nv {
class TShareSession;
}

namespace nv::ui {

enum TFolderOption : int {
    foNetworkNeighborhood = 1,
    foRecycleBin = 2,
    foVirtualFirst = 4,
    foShowFiles = 8,
};

enum class TDisplayMode { dmAsis, dmUppercase, dmLowercase };

// Node kinds: 0 folder, 1 network, 2 trash, 3 computer, 4 root (home), 5 network computer, 7 list file.
enum TFolderNodeKind : uint8_t {
    fkFolder = 0,
    fkNetwork = 1,
    fkRecycleBin = 2,
    fkComputer = 3,
    fkDesktop = 4,
    fkNetworkComputer = 5,
    fkListFile = 7,
};

// What each node carries.
struct TFolderNode {
    std::string FullPath;     // empty for "Computer"; "\\" for "Network", "\\name" for its computers
    std::string DisplayName;  // the text before the display mode's case change
    bool HasParent = false;
    uint8_t Kind = fkFolder;
};

class TFolderTree final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderTree(QWidget* parent = nullptr);
    ~TFolderTree() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    int FolderOptions() const { return options_; }
    void SetFolderOptions(int options);
    TDisplayMode DisplayMode() const { return displayMode_; }
    void SetDisplayMode(TDisplayMode mode);

    // The node of a path: walked from the root (home) or from the volume of "Computer" that holds it; a
    // network path ("\\server\share\dir", its lone leading backslash naming "Network") from the
    // Network node, ignoring case. Without strict, folders on the way are read and the deepest node found
    // is the answer; with it, a missing component gives nullptr. A path with no node to start from, or an
    // empty one, clears the selection and gives nullptr.
    QTreeWidgetItem* FindPathNode(const std::string& path, bool strict);
    // Adds a node for path under parent; nullptr when it is skipped (a file that is not a list file).
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& path, const std::string& displayName,
                             uint8_t kind);
    static TFolderNode NodeOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* RootNode() const;
    QTreeWidgetItem* ComputerNode() const;
    QTreeWidgetItem* RecycleBinNode() const;
    QTreeWidgetItem* NetworkNode() const;
    // Whether path is one of the network's ("\\..." or "\\" itself).
    static bool IsNetworkPath(const std::string& path);
    // Reads the node's folder again (the children of an expanded node follow the disk).
    void RefreshNode(QTreeWidgetItem* item);
    // The folders of "Computer" again from the mounted volumes.
    void RefreshVolumes();

    // The trash's folder of files (freedesktop: $XDG_DATA_HOME/Trash/files).
    static std::string TrashFilesFolder();

private:
    bool Enumerate(QTreeWidgetItem* item);
    bool EnumerateNetwork(QTreeWidgetItem* item);
    QTreeWidgetItem* FindNetworkNode(const std::string& path, bool strict);
    bool MayHaveChildren(const QTreeWidgetItem* item) const;
    void SortChildren(QTreeWidgetItem* item);
    void SetText(QTreeWidgetItem* item);
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    void OnDirectoryChanged(const QString& path);
    void OnDoubleClicked(QTreeWidgetItem* item);
    void AddSpecialNodes();
    void Clear();

    bool active_ = false;
    int options_ = 0;
    TDisplayMode displayMode_ = TDisplayMode::dmAsis;
    QFileSystemWatcher* watcher_ = nullptr;
    QSocketNotifier* mounts_ = nullptr;
    int mountsFd_ = -1;
    std::unique_ptr<TShareSession> shares_;  // made at the first network listing
};

}  // namespace nv::ui
