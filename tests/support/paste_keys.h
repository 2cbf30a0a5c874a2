#pragma once
// As an operator pastes into a text field: the text on the clipboard, the field focused, its content
// selected, Ctrl+V.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace nvtest {

inline void PasteIntoField(QWidget* w, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QWidget* target = w;
    if (auto* c = qobject_cast<QComboBox*>(w)) target = c->lineEdit();
    target->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(target)) e->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(target)) m->selectAll();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// What a line edit or an editable combo box's line holds.
inline QString LineText(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return "<no line>";
}

}  // namespace nvtest
