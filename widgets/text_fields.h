#pragma once
// The one rule for the text fields of the editors, applied where each field is made: a field takes a
// text of any length. A line edit would otherwise hold at most 32,767 characters and cut, without a
// word, a longer paste or a longer stored text shown in it, and the cut text would be saved. What a
// field holds is weighed against what its list file stores when the editor takes it (OK, another item
// chosen): a text over that bound is refused there, naming the bound, the window open with the text.
// A field given a smaller limit of its own keeps it through LimitLength, never setMaxLength, which
// would cut a longer paste or stored text to the limit as silently.
#include <QStyledItemDelegate>
#include <string>

class QComboBox;
class QLineEdit;
class QWidget;

namespace nv {

// A line edit, or an editable combo box's line, takes any length; other widgets are left as they are.
void TakeAnyLength(QWidget* field);

template <class Field>
Field* AnyLength(Field* field) {
    TakeAnyLength(field);
    return field;
}

// Makes the combo box editable, its line taking any length (setEditable makes a new line each time).
void SetEditableAnyLength(QComboBox* combo);

// The field keeps a limit of its own, max characters: a typed change that would make the text longer
// is undone, a paste that would is refused whole (the field keeps the text it had), and a longer text
// the program puts there is shown whole. A line edit or an editable combo box's line (after
// setEditable, which makes a new line); a masked field's length is its mask's and is left alone.
void LimitLength(QWidget* field, int max);

// A view's cells are typed into through editors that take any length. The delegate of a grid whose
// cells are edited, or the base of its own delegate.
class TAnyLengthCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The prompt's question for one line of text over the active window, its line taking any length; false
// when cancelled (value then unchanged).
bool AskTextLine(const QString& title, const QString& label, std::string& value);

}  // namespace nv
