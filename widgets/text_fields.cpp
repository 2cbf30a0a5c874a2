#include "widgets/text_fields.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <limits>

namespace nv {

void TakeAnyLength(QWidget* field) {
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    if (auto* combo = qobject_cast<QComboBox*>(field)) line = combo->lineEdit();
    // A masked field's length is its mask's.
    if (line && line->inputMask().isEmpty()) line->setMaxLength(std::numeric_limits<int>::max());
}

void SetEditableAnyLength(QComboBox* combo) {
    combo->setEditable(true);
    TakeAnyLength(combo);
}

QWidget* TAnyLengthCells::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    return AnyLength(QStyledItemDelegate::createEditor(parent, option, index));
}

bool AskTextLine(const QString& title, const QString& label, std::string& value) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>()) TakeAnyLength(line);
    dialog.setTextValue(QString::fromStdString(value));
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue().toStdString();
    return true;
}

}  // namespace nv
