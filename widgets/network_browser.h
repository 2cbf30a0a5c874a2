#pragma once
// The network side of the folder browser: a tree of the workgroups, their servers, the servers' shares
// and the shares' folders, each level read when it is first opened, and a box where a computer that
// no workgroup lists can be typed ("host" or "host:port"). Items are named by their share paths. A level
// the user opens is read beside the window, which stays live under the busy cursor (a server may take
// the share library's time-out to answer); closing the browser drops what it still reads. A start path
// is opened the same way, one level after another, while the browser already shows.
#include <QDialog>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {

class TNetworkBrowser : public QDialog {
    Q_OBJECT
public:
    // computers: only a computer can be chosen (and servers are not opened further); onlyFolders: only
    // a share or a folder can be chosen; stopAtDomain: workgroups are not opened.
    TNetworkBrowser(QWidget* parent, const QString& caption, const QString& status, bool computers, bool onlyFolders,
                    bool stopAtDomain);
    ~TNetworkBrowser() override;

    // Adds the typed computer at the top (once) and opens it; returns its item.
    QTreeWidgetItem* OpenComputer(const QString& name);
    // Opens the items down to "\\server\share\dir" and selects the last one found. The levels are read
    // beside the window, each opened as its answer comes; PathOpened tells the end. False (and nothing
    // opened) when the path is not a share path. The user choosing or opening another item, or selecting
    // another path, drops the rest of the walk, and the level it still reads is closed unread.
    bool SelectPath(const std::string& path);

    // The chosen item: its share path ("\\server\share\dir"; empty for a computer or a workgroup) and name.
    std::string ChosenPath() const;
    std::string ChosenName() const;

    // Closes with the current item only when it may be chosen; otherwise the browser stays open.
    void accept() override;

Q_SIGNALS:
    // The walk of SelectPath ended with its last item found selected; found is false when a part of the
    // path is not there (or could not be read). Not sent for a walk that was dropped.
    void PathOpened(bool found);

private:
    struct TRead;
    // Reads the item's level beside the window.
    void Populate(QTreeWidgetItem* item);
    // Goes on down the start path from walkItem_ as far as the levels read so far allow.
    void WalkOn();
    void EndWalk(bool found);
    void DropWalk();
    void ShowLevel(QTreeWidgetItem* item, const TRead& read);
    void UpdateOk();
    bool Choosable(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& name, int kind, const std::string& path);

    bool computers_, onlyFolders_, stopAtDomain_;
    // The start path's walk: the item whose level it waits for (null: no walk), the parts of the path
    // and the index of the next part to find below it.
    QTreeWidgetItem* walkItem_ = nullptr;
    QStringList walkParts_;
    int walkNext_ = 0;
    bool walking_ = false;  // the walk itself opens or selects an item (not the user)
    // The levels being read, by read number; a read whose number is gone is dropped.
    std::map<int, QTreeWidgetItem*> reading_;
    int lastRead_ = 0;
    std::shared_ptr<bool> open_;  // false once the browser is gone (main thread only)
    QTreeWidget* tree_;
    QLineEdit* hostEdit_;
    QPushButton* okButton_;
    QLabel* status_;
};

}  // namespace nv
