#pragma once
// The comment grids show their whole text below the grid while a cell is typed into: the grid's cell
// editors report the text typed so far on every key released in them (the cell itself takes the text
// only when the edit ends).
#include <QString>
#include <functional>

class QTableWidget;

namespace nv::dialogs {

// The editors of table's cells (objectName "CellEditor") call onKey with their row, column and text on
// each key release.
void WatchCellEditing(QTableWidget* table, std::function<void(int row, int column, const QString& text)> onKey);

}  // namespace nv::dialogs
