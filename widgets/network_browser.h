#pragma once
// The network side of the folder browser: a tree of the workgroups, their servers, the servers' shares
// and the shares' folders, each level read when it is first opened, and a box where a computer that
// no workgroup lists can be typed ("host" or "host:port"). Items are named by their share paths. A level
// the user opens is read beside the window, which stays live under the busy cursor (a server may take
// the share library's time-out to answer); closing the browser drops what it still reads.
#include <QDialog>

#include <map>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {

class TShareSession;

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
    // Opens the items down to "\\server\share\dir" and selects the last one found; false when the path
    // is not a share path or a part of it is not there.
    bool SelectPath(const std::string& path);

    // The chosen item: its share path ("\\server\share\dir"; empty for a computer or a workgroup) and name.
    std::string ChosenPath() const;
    std::string ChosenName() const;

    // Closes with the current item only when it may be chosen; otherwise the browser stays open.
    void accept() override;

private:
    struct TRead;
    // Reads the item's level: beside the window, or at once while a start path is opened.
    void Populate(QTreeWidgetItem* item);
    void ShowLevel(QTreeWidgetItem* item, const TRead& read);
    void UpdateOk();
    bool Choosable(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& name, int kind, const std::string& path);

    bool computers_, onlyFolders_, stopAtDomain_;
    std::unique_ptr<TShareSession> session_;
    bool readAtOnce_ = false;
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
