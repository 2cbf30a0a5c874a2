/*
 * Asks for a search text and two options in a modal dialog whose widgets are the only store: the
 * getters read the combo box and check boxes directly, also once the dialog has closed. A caller
 * sets text and options, runs Execute and reads them back when it returns true. After a cancel the
 * getters give what was last typed or ticked, since nothing is put back.
 */
#include "widgets/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/widget_helpers.h"

namespace nv::ui {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FindDialog");
    setWindowTitle("Find");
    auto* label = new QLabel("Find what :", this);
    text_ = new QComboBox(this);
    text_->setObjectName("FindText");
    text_->setEditable(true);
    // Keeps the combo box from adding the typed text on Enter by itself; Execute alone fills the
    // history, and only after acceptance.
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setMinimumWidth(240);
    label->setBuddy(text_);
    wholeWord_ = new QCheckBox("Match whole word only", this);
    wholeWord_->setObjectName("WholeWordBox");
    matchCase_ = new QCheckBox("Match case", this);
    matchCase_->setObjectName("MatchCaseBox");
    auto* find = new QPushButton("&Find", this);
    find->setObjectName("FindBtn");
    find->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelBtn");
    connect(find, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text_, 0, 1);
    grid->addWidget(wholeWord_, 1, 1);
    grid->addWidget(matchCase_, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
}

bool TFindDialog::Execute() {
    text_->setFocus();
    // With the old text selected, typing replaces it at once.
    text_->lineEdit()->selectAll();
    if (exec() != QDialog::Accepted) return false;
    // Copied before the history changes and written back after, so the box ends with the accepted
    // text whatever the change of entries did to the edit line.
    const QString typed = text_->currentText();
    AddComboHistory(text_, typed);
    text_->setEditText(typed);
    return true;
}

QString TFindDialog::Text() const { return text_->currentText(); }
void TFindDialog::SetText(const QString& text) { text_->setEditText(text); }
bool TFindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool TFindDialog::WholeWord() const { return wholeWord_->isChecked(); }

void TFindDialog::SetOptions(bool matchCase, bool wholeWord) {
    matchCase_->setChecked(matchCase);
    wholeWord_->setChecked(wholeWord);
}

}  // namespace nv::ui
