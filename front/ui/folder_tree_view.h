#pragma once
// The folder tree of the main window: one node per folder of the controller's folders list, coloured by
// the worst status below it when folder colours are on (a collapsed node counts its whole subtree, an
// expanded one only its own tests), and the drop target of tests dragged from the test list.
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cstdint>

namespace nv {
class TFoldersList;
class TMainForm;
}

namespace nv::ui {

// Nodes for every folder of the list under the top folder, in list order, the root expanded one level.
void FillFolderTree(QTreeWidget& tree, const TFoldersList& folders);

class TFolderTreeView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderTreeView(TMainForm& form, QWidget* parent = nullptr);

    // Nodes for every folder, the root expanded one level; the current folder's node selected.
    void FillFolderTree();
    QTreeWidgetItem* FindFolderNode(int32_t folderId) const;
    void SelectFolder(int32_t folderId);
    // Colours recomputed from the folders' counters (recounted where not valid).
    void RefreshColors();
    // The palette element a node is painted with now (2 good, 3 bad, 4 unknown), 0 with colours off.
    int NodeElement(int32_t folderId) const;

    // The drag of a folder node: its folder id.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

Q_SIGNALS:
    void FolderChosen(int32_t folderId);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int32_t FolderAt(const QPoint& pos) const;
    void Counts(QTreeWidgetItem* item, bool subtree, int& bad, int& unknown) const;

    TMainForm& form_;
    bool filling_ = false;
};

// Paints a folder node's background, also when it is selected (then tinted by SelectedNodeColor).
class TFolderNodeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The drag format of a folder: its id (int32).
constexpr char kFolderMimeType[] = "application/x-norvane-folder";

// Item data role holding a node's folder id, and the role holding its palette background as a TColor.
constexpr int kFolderIdRole = Qt::UserRole + 1;
constexpr int kNodeColorRole = Qt::UserRole + 2;

}  // namespace nv::ui
