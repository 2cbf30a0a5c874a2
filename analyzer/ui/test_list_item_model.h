#pragma once
// The test list as the list view reads it: the rows of the session's TTestListModel, their texts asked
// for only for the rows on screen. Nothing is kept per row here, so a log of millions of tests costs the
// window no more than the rows themselves (an item object per row took about 260 bytes a test).
#include <QAbstractTableModel>

#include "analyzer/test_list_model.h"

namespace nv::tessaly {

class TTestListItemModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTestListItemModel(const TTestListModel& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The column captions, the sort column's with its mark.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows were rebuilt, emptied or sorted: the view takes their number and reads them again.
    void Reset();
    // The texts of one row changed.
    void RowChanged(int row);

private:
    const TTestListModel& list_;
    // The rows the view was told of. A rebuild fills the list while the window repaints, before it
    // shows the rows again; the view keeps the number it was given until then.
    int count_ = 0;
};

}  // namespace nv::tessaly
