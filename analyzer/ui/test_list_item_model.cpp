/*
 * Feeds a table view straight from a TTestListModel held by reference, so that list has to outlive
 * this object. Texts are fetched when the view asks for them, and the number of rows reported
 * changes only in Reset, which brackets the change with the model reset signals. Between a rebuild
 * of the list and that call, both the old count and the list's real size limit what is read.
 */
#include "analyzer/ui/test_list_item_model.h"

#include "widgets/display_text.h"

namespace nv::tessaly {

TTestListItemModel::TTestListItemModel(const TTestListModel& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list), count_(static_cast<int>(list.Rows.size())) {}

int TTestListItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int TTestListItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kTestListColumnCount; }

QVariant TTestListItemModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= kTestListColumnCount) return {};
    // The rows may be rebuilt before the view is told.
    const size_t r = static_cast<size_t>(index.row());
    // With 1000 rows announced and the list cut to 200, row 500 gives an empty value instead of
    // reading past the end.
    if (index.row() >= count_ || r >= list_.Rows.size()) return {};
    const TTestRow& row = list_.Rows[r];
    // Column 0 is the caption, so column 3 reads sub-item 2.
    return DisplayText(index.column() == 0 ? row.Caption() : row.SubItem(static_cast<size_t>(index.column() - 1)));
}

QVariant TTestListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kTestListColumnCount)
        return QString::fromStdString(list_.ColumnCaption(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TTestListItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TTestListItemModel::Reset() {
    beginResetModel();
    count_ = static_cast<int>(list_.Rows.size());
    endResetModel();
    // The sort mark moves with the sort column.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kTestListColumnCount - 1);
}

void TTestListItemModel::RowChanged(int row) {
    // A row added since the last Reset is still unknown to the view and is not announced.
    if (row < 0 || row >= count_) return;
    Q_EMIT dataChanged(index(row, 0), index(row, kTestListColumnCount - 1), {Qt::DisplayRole});
}

}  // namespace nv::tessaly
