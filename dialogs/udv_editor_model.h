#pragma once
// The user-defined variables editor without widgets: the rows of the grid and the check of OK. The
// rows are checked into a new set of variables, and the program's list takes that set only when every
// row has passed, so a check stopped by a question, or a Cancel, never leaves half a list.
#include <string>
#include <vector>

#include "core/lists/user_variables_list.h"

namespace nv::dialogs {

struct TUDVRow {
    std::string Name;
    std::string Value;
};

// The name of a row still to be typed.
inline constexpr char kUndefinedVariable[] = "udv_??";

class TUDVEditorModel {
public:
    explicit TUDVEditorModel(TUDVList& list);

    // Rows of the grid below its header (grid row = index + 1); never empty.
    std::vector<TUDVRow> Rows;
    // True when the list was empty: the one row's name is to be typed first.
    bool StartsEmpty() const { return startsEmpty_; }

    // Insert: a "udv_??" row with an empty value at index, the rows from there down moving one down.
    void InsertRow(int index);
    // Down on the last row: a "udv_??" row appended.
    void AppendRow();
    // Ctrl+Delete: the row removed while more than one is left; false when it is the last one.
    bool DeleteRow(int index);

    // The rows checked in order, the questions asked through the prompt (a name or value longer than
    // the list file stores is refused, the bound named, and its row is the one to edit). Returns -1 when every row
    // passed (the list then holds exactly the rows that passed), else the row index to edit (the
    // list unchanged). Rows answered with No leave the grid either way.
    int Check();
    // Which cell of the row Check returned is to be edited: 1 when its value was refused, else 0.
    int CheckColumn() const { return checkColumn_; }

private:
    TUDVList& list_;
    bool startsEmpty_ = false;
    int checkColumn_ = 0;
};

}  // namespace nv::dialogs
