/*
 * Shows one mail template at a time beside the list and writes the boxes back through the model.
 * shown_ is the link between the two directions: ShowCurrent records which template the boxes
 * hold, and StoreCurrent writes to that one, whatever is selected in the list by then. Execute
 * prepares the charsets, runs the window and turns the final selection into a template id.
 */
#include "dialogs/profiles/mails_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_entry.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {
// The body is kept with CR LF line breaks, shown with the editor's LF.
QString BodyToText(const std::string& body) { return QString::fromStdString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Existing CR LF pairs are reduced to LF first; otherwise "a\r\nb" would become "a\r\r\nb".
std::string TextToBody(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}
}  // namespace

TMailsWin::TMailsWin(TMailsEditorModel& model, QWidget* parent)
    : TListEditorFrame(model, QStringLiteral("MailsWin"), QStringLiteral("Mail profiles"), "profiles.htm#Mails",
                       QStringLiteral("Mail templates"), parent),
      mails_(model) {
    SetColumns(Settings()->Misc.MPColumns);
    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("GroupBox1"));
    body_ = new QPlainTextEdit(group_);
    body_->setObjectName(QStringLiteral("Memo1"));
    body_->setLineWrapMode(QPlainTextEdit::NoWrap);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (const std::string font = Settings()->Misc.MailProfilesDialogFont; !font.empty()) {
        QFont f = body_->font();
        f.setFamily(QString::fromStdString(font));
        body_->setFont(f);
    }
    charset_ = new QComboBox(group_);
    charset_->setObjectName(QStringLiteral("CharsetCombo"));
    SetEditableAnyLength(charset_);
    // Typed text does not enter the drop-down by itself; the entries come only from the model's
    // history.
    charset_->setInsertPolicy(QComboBox::NoInsert);
    auto* bodyLabel = new QLabel(QStringLiteral("E-Mail body"), group_);
    bodyLabel->setBuddy(body_);
    auto* charsetLabel = new QLabel(QStringLiteral("Charset"), group_);
    charsetLabel->setBuddy(charset_);
    auto* layout = new QVBoxLayout(group_);
    layout->addWidget(bodyLabel);
    layout->addWidget(body_, 1);
    layout->addWidget(charsetLabel);
    layout->addWidget(charset_);
    SetEditorPanel(group_);
    resize(600, 420);
}

// Clearing an editable combo also empties its text, and the first added item would replace it, so
// the text is saved and put back. Signals are blocked so that these passing states are not
// reported.
void TMailsWin::FillCharsets() {
    const QString text = charset_->currentText();
    const QSignalBlocker block(charset_);
    charset_->clear();
    for (const std::string& c : mails_.CharsetHistory()) charset_->addItem(QString::fromStdString(c));
    charset_->setEditText(text);
}

// With no template shown it succeeds without storing. The length checked is that of the CR LF
// form, which is longer than the text shown. On a refusal the focus goes to the offending box; on
// success the drop-down is refilled, as the stored charset may have moved to the top.
bool TMailsWin::StoreCurrent() {
    if (shown_ < 0 || shown_ >= mails_.Count()) return true;
    bool charsetRefused = false;
    if (!mails_.StoreTemplate(shown_, TextToBody(body_->toPlainText()), charset_->currentText().toStdString(),
                              &charsetRefused)) {
        (charsetRefused ? static_cast<QWidget*>(charset_) : body_)->setFocus();
        return false;
    }
    FillCharsets();
    return true;
}

// Does not save the boxes' old content, so StoreCurrent has to run before it if edits are to be
// kept. A negative index empties and disables the panel.
void TMailsWin::ShowCurrent(int index) {
    body_->clear();
    group_->setEnabled(index >= 0);
    if (index >= 0) {
        const TMailRec& r = *mails_.List().Item(index);
        body_->setPlainText(BodyToText(r.Body));
        charset_->setEditText(QString::fromStdString(r.Charset));
    } else {
        charset_->setEditText(QString());
    }
    shown_ = index;
}

int TMailsWin::Execute(int32_t templateId) {
    // Each template's charset in list order goes on top: the last template's ends first.
    for (int i = 0; i < mails_.Count(); ++i) mails_.PushCharset(mails_.List().Item(i)->Charset);
    // Comes after the pushes, so the drop-down already offers the templates' own charsets when the
    // window opens.
    FillCharsets();
    // A templateId of -1 asks for no particular template and starts on the first one, or on none
    // in an empty list.
    int index = templateId == -1 ? (mails_.Count() > 0 ? 0 : -1) : mails_.List().IndexOfID(templateId);
    // The boxes hold no template yet, so a StoreCurrent before the first ShowCurrent must not
    // write to one.
    shown_ = -1;
    // When a certain template was asked for, its body box is passed along as well. An unaccepted
    // window gives -1, as does an accepted one without a selection.
    if (TListEditorFrame::Execute(index, templateId == -1 ? nullptr : body_) != QDialog::Accepted) return -1;
    const int selected = SelectedIndex();
    return selected >= 0 ? mails_.List().Item(selected)->ID : -1;
}

// The model is declared before the window because the window keeps a reference to it and has to be
// destroyed first. MailsList must exist when the lambda runs.
int EditMailTemplates(int32_t templateId) {
    return RunEditorEntry(urManageMailProfiles, -1, [templateId] {
        TMailsEditorModel model(*MailsList, ProgramFolder() + "MailList.lst");
        TMailsWin win(model, QApplication::activeWindow());
        return win.Execute(templateId);
    });
}

}  // namespace nv::dialogs
