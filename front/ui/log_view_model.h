#pragma once
// The log viewer's list as a table model over its rows: six columns, the status picture beside the time.
// Rows change only as a whole (a finished load), by a cut at the top or bottom, or by a new order.
#include <QAbstractTableModel>

#include <vector>

#include "front/log_view_rows.h"

namespace nv::ui {

class TLogViewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<TLogViewRow>& Rows() const { return rows_; }
    void SetRows(std::vector<TLogViewRow> rows);
    void Clear() { SetRows({}); }
    // Deletes top rows from the start and bottom rows from the end.
    void Cut(size_t top, size_t bottom);
    // Orders the rows by a column (0-5), keeping the order of equal rows.
    void SortBy(int column, bool descending);

private:
    std::vector<TLogViewRow> rows_;
};

}  // namespace nv::ui
