/*
 * Builds one tree node per folder and keeps selection, colours and drag and drop in step with the
 * main form. A node carries its folder's id, and the folder's record is looked up from the form by
 * that id whenever counts or palettes are needed. Refilling discards the nodes, so the current
 * folder is selected and the colours are computed again afterwards. RefreshColors leaves its
 * result in item data, from which the delegate paints. Drops change no nodes here: the ids are
 * handed to the form, which does the moving.
 */
#include "front/ui/folder_tree_view.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <functional>
#include <unordered_map>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "widgets/view_images.h"
#include "front/ui/test_list_model.h"
#include "front/ui/ui_colors.h"
#include "widgets/display_text.h"

namespace nv::ui {

TFolderTreeView::TFolderTreeView(TMainForm& form, QWidget* parent) : QTreeWidget(parent), form_(form) {
    setObjectName("FoldersTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setItemDelegate(new TFolderNodeDelegate(this));
    // The current item also changes while the tree is filled or a folder is selected from code;
    // filling_ keeps those changes from being reported as the user's choice. The item is null when
    // the tree has become empty.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (!filling_ && item) Q_EMIT FolderChosen(item->data(0, kFolderIdRole).toInt());
    });
    // A collapsed node shows its subtree's worst status, an expanded one its own.
    connect(this, &QTreeWidget::itemExpanded, this, [this] { RefreshColors(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { RefreshColors(); });
}

void FillFolderTree(QTreeWidget& tree, const TFoldersList& folders) {
    tree.clear();
    if (folders.Count() == 0) return;
    // Grouping by parent first lets each node find its children directly, in list order, instead
    // of scanning the whole list again. A folder whose chain of parents does not reach the top
    // folder gets no node.
    std::unordered_map<int32_t, std::vector<const TFolderRec*>> children;
    for (int i = 1; i < folders.Count(); ++i) children[folders.GetFolder(i)->ParentId].push_back(folders.GetFolder(i));
    const TFolderRec* top = folders.GetFolder(0);
    const auto node = [](QTreeWidgetItem* n, const TFolderRec& f) {
        n->setText(0, EscapedText(f.Name));
        n->setData(0, kFolderIdRole, f.Id);
        n->setIcon(0, TestImageList()[kFolderImageIndex]);
        return n;
    };
    QTreeWidgetItem* root = node(new QTreeWidgetItem(&tree), *top);
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);  // the top folder stays where it is
    std::function<void(QTreeWidgetItem*, int32_t, int)> add = [&](QTreeWidgetItem* parent, int32_t id, int depth) {
        // A chain without repeats cannot be deeper than the number of folders: with 3 folders,
        // depths 0 to 3 pass and depth 4 ends the recursion.
        if (depth > folders.Count()) return;  // a loop in a damaged tree
        for (const TFolderRec* f : children[id])
            if (f->Id != top->Id) add(node(new QTreeWidgetItem(parent), *f), f->Id, depth + 1);
    };
    add(root, top->Id, 0);
    root->setExpanded(true);
}

void TFolderTreeView::FillFolderTree() {
    // The flag covers clearing and adding; SelectFolder raises it again for its own change, so a
    // refill emits no FolderChosen.
    filling_ = true;
    ::nv::ui::FillFolderTree(*this, form_.Folders());
    filling_ = false;
    SelectFolder(form_.FCurrentFolderId);
    RefreshColors();
}

QTreeWidgetItem* TFolderTreeView::FindFolderNode(int32_t folderId) const {
    // The iterator takes only a non-const tree, hence the cast; the walk just reads ids.
    for (QTreeWidgetItemIterator it(const_cast<TFolderTreeView*>(this)); *it; ++it)
        if ((*it)->data(0, kFolderIdRole).toInt() == folderId) return *it;
    return nullptr;
}

void TFolderTreeView::SelectFolder(int32_t folderId) {
    QTreeWidgetItem* node = FindFolderNode(folderId);
    // An id without a node leaves the present selection as it is.
    if (!node || node == currentItem()) return;
    filling_ = true;
    setCurrentItem(node);
    filling_ = false;
}

// Adds to bad and unknown instead of setting them, which lets the recursion sum a subtree; the
// caller must start both at zero. A folder's counters are recounted only when they are marked
// invalid.
void TFolderTreeView::Counts(QTreeWidgetItem* item, bool subtree, int& bad, int& unknown) const {
    TFolderRec* f = form_.Folders().FindById(item->data(0, kFolderIdRole).toInt());
    if (f) {
        if (!f->CountsValid) CountFolderTests(*f, form_.Tests());
        bad += f->BadCount;
        unknown += f->UnknownCount;
    }
    if (subtree)
        for (int i = 0; i < item->childCount(); ++i) Counts(item->child(i), true, bad, unknown);
}

int TFolderTreeView::NodeElement(int32_t folderId) const {
    QTreeWidgetItem* node = FindFolderNode(folderId);
    if (!node || !form_.CalculateFolderColors()) return 0;
    int bad = 0, unknown = 0;
    Counts(node, !node->isExpanded(), bad, unknown);
    // One bad test outweighs any number of unknown ones: bad 1 and unknown 5 give 3, bad 0 and
    // unknown 2 give 4, and both zero, as in an empty folder, give 2.
    return bad > 0 ? 3 : unknown > 0 ? 4 : 2;
}

void TFolderTreeView::RefreshColors() {
    const bool on = form_.CalculateFolderColors();
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* node = *it;
        const int32_t id = node->data(0, kFolderIdRole).toInt();
        // Invalid values remove the colours of an earlier pass; without a valid kNodeColorRole the
        // delegate falls back to standard painting.
        if (!on) {
            node->setData(0, Qt::BackgroundRole, QVariant());
            node->setData(0, Qt::ForegroundRole, QVariant());
            node->setData(0, kNodeColorRole, QVariant());
            node->setToolTip(0, QString());
            continue;
        }
        // This must come before the tip is set, because it recounts the folder's invalid counters.
        // The tip shows the folder's own counts, even where the colour stands for a whole subtree.
        const int element = NodeElement(id);
        const TPaletteRec p = PaletteOrDefault(form_.Folders().GetPaletteIdById(id));
        const TColorPair& c = p.Colors[static_cast<size_t>(element)];
        node->setData(0, Qt::BackgroundRole, ToQColor(c.Background));
        node->setData(0, Qt::ForegroundRole, ToQColor(c.Text));
        node->setData(0, kNodeColorRole, static_cast<int>(c.Background));
        if (const TFolderRec* f = form_.Folders().FindById(id))
            node->setToolTip(0, QString("good %1, bad %2, unknown %3").arg(f->GoodCount).arg(f->BadCount).arg(f->UnknownCount));
    }
    viewport()->update();
}

int32_t TFolderTreeView::FolderAt(const QPoint& pos) const {
    QTreeWidgetItem* node = itemAt(pos);
    return node ? node->data(0, kFolderIdRole).toInt() : -1;
}

QStringList TFolderTreeView::mimeTypes() const { return {kTestsMimeType, kFolderMimeType}; }

QMimeData* TFolderTreeView::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Without data Qt starts no drag.
    if (items.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(kFolderMimeType, QByteArray::number(items.front()->data(0, kFolderIdRole).toInt()));
    return mime;
}

namespace {

int32_t DraggedFolder(const QMimeData* mime) {
    // Data that is absent or not a number fails to convert and gives -1, so a drag of tests is not
    // taken for folder 0.
    bool ok = false;
    const int id = mime->data(kFolderMimeType).toInt(&ok);
    return ok ? id : -1;
}

}  // namespace

void TFolderTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kTestsMimeType) || event->mimeData()->hasFormat(kFolderMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // Tests may be dropped on any folder node, a folder on another one that is not the top folder.
    const int32_t target = FolderAt(event->position().toPoint());
    const QMimeData* mime = event->mimeData();
    const TFolderRec* t = form_.Folders().FindById(target);
    const bool tests = mime->hasFormat(kTestsMimeType) && t;
    const bool folder = mime->hasFormat(kFolderMimeType) && t && t->ParentId != -1 && DraggedFolder(mime) != target;
    if (tests || folder)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderTreeView::dropEvent(QDropEvent* event) {
    const int32_t folder = FolderAt(event->position().toPoint());
    if (event->mimeData()->hasFormat(kFolderMimeType)) {
        const int32_t dragged = DraggedFolder(event->mimeData());
        // After a move action Qt's source view would remove the dragged node itself, so the drop
        // reports that nothing was done. Both ids are read before the form is called, so no node
        // pointer is held while the tree is rebuilt.
        event->setDropAction(Qt::IgnoreAction);  // the controller moves it; the tree is filled again
        event->accept();
        if (dragged >= 0 && folder >= 0) form_.MoveFolder(dragged, folder);
        return;
    }
    TTestsDrag drag;
    // Being off every node is checked first, so the payload is decoded only when there is a target
    // folder.
    if (folder < 0 || !DecodeTestsDrag(event->mimeData()->data(kTestsMimeType), drag)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The controller moves the tests and tells its views to rebuild.
    form_.MoveTestsToFolder(drag.TestIds, folder);
}

void TFolderNodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    const QVariant color = index.data(kNodeColorRole);
    if (color.isValid()) {
        // The state is remembered before the flag is cleared below, since the bold font depends on
        // it. Clearing it keeps the style from drawing its own highlight over the folder's colour.
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor bg = ToQColor(selected ? SelectedNodeColor(color.toInt()) : color.toInt());
        painter->fillRect(opt.rect, bg);
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = bg;
        if (selected) opt.font.setBold(true);
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

}  // namespace nv::ui
