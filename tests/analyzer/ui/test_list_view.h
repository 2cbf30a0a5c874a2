#pragma once
// Reading tessaly's test list view as its tests need: the texts of its rows and of the current row, as
// the view's model gives them to the screen.
#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTreeView>

#include <string>

namespace nvtest {

inline int ViewRows(const QTreeView* view) { return view->model()->rowCount(); }

inline std::string ViewText(const QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}

// The current row's text in a column; empty without a current row.
inline std::string CurrentText(const QTreeView* view, int column) {
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? ViewText(view, current.row(), column) : std::string();
}

// The row the view shows selected (-1: none).
inline int SelectedRow(const QTreeView* view) {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

inline std::string HeaderText(const QTreeView* view, int column) {
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}

// Makes a row current (and so selected), as a click on it does.
inline void SetCurrentRow(QTreeView* view, int row) { view->setCurrentIndex(view->model()->index(row, 0)); }

}  // namespace nvtest
