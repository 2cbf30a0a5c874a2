#pragma once
// The user-defined variables editor "User Defined Variables": a grid of names and values over the
// program's variables. OK checks the rows (questions for undefined and duplicated names) and hands the
// list the whole new set; the caller writes the file.
#include "dialogs/editor_dialog.h"
#include "dialogs/udv_editor_model.h"

class QTableWidget;

namespace nv::dialogs {

class TUDVForm : public TEditorDialog {
    Q_OBJECT
public:
    TUDVForm(TUDVEditorModel& model, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    // The grid's keys: Insert adds a row at the current one, Down on the last row appends one,
    // Ctrl+Delete removes the current row.
    void InsertRow();
    void AppendRow();
    void DeleteRow();

protected:
    bool OnOk() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window opens where and as large as it was last closed (kept in the settings file).
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ReadGrid();
    void WriteGrid();
    void EditName(int row);
    // Opens the cell's editor (column 0 the name, 1 the value), the focus in it.
    void EditCell(int row, int column);

    TUDVEditorModel& model_;
    QTableWidget* grid_;
};

// The entry point: right "manage action profiles" (asked for when missing); true when closed with
// OK, the list then holding the new set. Writing udvmacro.lst is the caller's.
bool EditUserVariables(TUDVList& list);

}  // namespace nv::dialogs
