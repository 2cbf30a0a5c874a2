#include "dialogs/list_editor_names.h"

#include <QPaintEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace nv::dialogs {

namespace {

// In columns the names stand on a grid; each name is as high as its grid cell, so none falls between
// two rows (the list already gives it the column's width).
class TCellFillingDelegate : public QStyledItemDelegate {
public:
    explicit TCellFillingDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (view_->gridSize().isValid()) size.setHeight(view_->gridSize().height());
        return size;
    }

private:
    QListView* view_;
};

}  // namespace

TListEditorNames::TListEditorNames(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TCellFillingDelegate(this));
}

void TListEditorNames::doItemsLayout() {
    QListWidget::doItemsLayout();
    namesPerColumn_ = CountNamesPerColumn();
}

int TListEditorNames::CountNamesPerColumn() const {
    const int names = count();
    if (!isWrapping() || names == 0) return names;
    // The columns fill one after the other: the first name standing right of the first one starts the
    // second column.
    const int firstLeft = rectForIndex(model()->index(0, 0)).left();
    int low = 1, high = names;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (rectForIndex(model()->index(middle, 0)).left() > firstLeft)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

QRect TListEditorNames::visualRect(const QModelIndex& index) const {
    // The list lays the names out first when they or its size changed, and namesPerColumn_ with them.
    QRect rect = QListWidget::visualRect(index);
    // One column: the list already makes each name as wide as itself.
    if (!isWrapping() || !rect.isValid() || !index.isValid()) return rect;
    // The name one column further right stands in the same row.
    if (index.row() + namesPerColumn_ < count()) return rect;
    rect.setRight(std::max(rect.right(), viewport()->width() - 1));
    return rect;
}

QModelIndex TListEditorNames::indexAt(const QPoint& point) const {
    const QModelIndex index = QListWidget::indexAt(point);
    if (index.isValid() || !isWrapping()) return index;
    // Past the names' columns only the last name of a row can hold the point: the last column's names
    // and those of the column before it in the rows the last column does not reach.
    const int names = count();
    for (int row = std::max(0, names - namesPerColumn_); row < names; ++row) {
        const QModelIndex last = model()->index(row, 0);
        if (visualRect(last).contains(point)) return last;
    }
    return {};
}

void TListEditorNames::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    // The list's own search for the clicked name knows only the columns; a click is one point.
    if (isWrapping() && rect.width() == 1 && rect.height() == 1 && selectionModel()) {
        const QModelIndex index = indexAt(rect.topLeft());
        QItemSelection selection;
        if (index.isValid() && (index.flags() & Qt::ItemIsEnabled)) selection.select(index, index);
        selectionModel()->select(selection, command);
        return;
    }
    QListWidget::setSelection(rect, command);
}

void TListEditorNames::paintEvent(QPaintEvent* event) {
    if (!isWrapping()) {
        QListWidget::paintEvent(event);
        return;
    }
    // The list draws the names whose columns meet the part to paint. A name running on past its column
    // into that part stands left of it in its row, in one of the last two columns: the part is widened
    // to the left over them. Painting stays within the part to paint.
    const QRect part = event->rect();
    const QRect firstOfLastRows = QListWidget::visualRect(model()->index(std::max(0, count() - namesPerColumn_), 0));
    const int left = firstOfLastRows.isValid() ? std::min(part.left(), firstOfLastRows.left()) : part.left();
    QPaintEvent rows(QRect(QPoint(left, part.top()), part.bottomRight()));
    QListWidget::paintEvent(&rows);
}

}  // namespace nv::dialogs
