#include "widgets/text_fields.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QValidator>
#include <limits>

namespace nv {

namespace {

// The line a text is typed into, unless a mask sets its length.
QLineEdit* UnmaskedLine(QWidget* field) {
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    if (auto* combo = qobject_cast<QComboBox*>(field)) line = combo->lineEdit();
    return line && line->inputMask().isEmpty() ? line : nullptr;
}

// A change the line edit is told is invalid is undone whole, and only when the text before it was
// valid: so a paste over the limit leaves the field as it was, and a longer text set by the program
// stays whole until the user edits it.
class TLengthValidator : public QValidator {
public:
    TLengthValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
    State validate(QString& input, int&) const override { return input.size() > max_ ? Invalid : Acceptable; }

private:
    int max_;
};

}  // namespace

void TakeAnyLength(QWidget* field) {
    if (QLineEdit* line = UnmaskedLine(field)) line->setMaxLength(std::numeric_limits<int>::max());
}

void LimitLength(QWidget* field, int max) {
    QLineEdit* line = UnmaskedLine(field);
    if (!line) return;
    line->setMaxLength(std::numeric_limits<int>::max());
    line->setValidator(new TLengthValidator(max, line));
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
