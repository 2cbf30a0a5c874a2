#include "widgets/qt_prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/stop_signal.h"
#include "widgets/box_text.h"
#include "widgets/display_text.h"
#include "widgets/file_dialog_types.h"
#include "widgets/pswd_form.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

struct ButtonKind {
    TMsgDlgBtn bit;
    const char* caption;
    QMessageBox::ButtonRole role;
    TModalResult result;
};

// The buttons in the order a box shows them.
constexpr ButtonKind kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
};

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return QMessageBox::Warning;
        case TMsgDlgType::mtError: return QMessageBox::Critical;
        case TMsgDlgType::mtInformation: return QMessageBox::Information;
        case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
        case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// The button Enter presses: OK, else Yes, else Retry, else the first one.
TMsgDlgBtn DefaultButton(int buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons & b) return b;
    for (const ButtonKind& k : kButtons)
        if (buttons & k.bit) return k.bit;
    return mbOK;
}

// The button Escape and the close box press: Cancel, else No, else OK.
TMsgDlgBtn EscapeButton(int buttons) {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (buttons & b) return b;
    return DefaultButton(buttons);
}

int ShowBox(const QString& caption, const std::string& text, QMessageBox::Icon icon, int buttons,
            TBoxText kind = TBoxText::Outside) {
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll |
                    mbYesToAll)) == 0)
        buttons = mbOK;
    // A program that is being stopped asks nobody (the box would hold its end up); the text still goes
    // to standard error.
    if (StopRequested()) return SilentPrompt().MessageDlg(text, TMsgDlgType::mtCustom, buttons);
    QMessageBox box(icon, caption, QString(), QMessageBox::NoButton, QApplication::activeWindow());
    // The text is often an agent's or a server's reply: shown as written, markup and all, its control
    // bytes and non-UTF-8 bytes escaped, and cut so that the box stays on the screen with its buttons.
    SetBoxText(box, text, kind);
    const TMsgDlgBtn defaultBit = DefaultButton(buttons), escapeBit = EscapeButton(buttons);
    for (const ButtonKind& k : kButtons) {
        if (!(buttons & k.bit)) continue;
        QPushButton* b = box.addButton(QString::fromLatin1(k.caption), k.role);
        b->setProperty("nvModalResult", static_cast<int>(k.result));
        if (k.bit == defaultBit) box.setDefaultButton(b);
        if (k.bit == escapeBit) box.setEscapeButton(b);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) clicked = box.escapeButton();
    return clicked ? clicked->property("nvModalResult").toInt() : mrCancel;
}

// The caller's folder, with its proposed name selected in it; without one, the folder of the name (or
// the program folder), never the one the last dialog was browsed to.
void StartAt(QFileDialog& dialog, const std::string& initialDir, const std::string& fileName) {
    if (initialDir.empty()) return StartFileDialogAt(dialog, QString::fromStdString(fileName));
    dialog.setDirectory(QString::fromStdString(initialDir));
    if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
}

}  // namespace

QString MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
        case TMsgDlgType::mtError: return QStringLiteral("Error");
        case TMsgDlgType::mtInformation: return QStringLiteral("Information");
        case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirm");
        case TMsgDlgType::mtCustom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

int QtPrompt::MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
    return ShowBox(MessageDlgCaption(type), text, IconOf(type), buttons);
}

int QtPrompt::MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) {
    return ShowBox(MessageDlgCaption(type), text, IconOf(type), buttons, TBoxText::Own);
}

bool QtPrompt::CanAsk() const { return !StopRequested(); }

void QtPrompt::ShowMessage(const std::string& text) {
    ShowBox(MessageDlgCaption(TMsgDlgType::mtCustom), text, QMessageBox::NoIcon, mbOK);
}

bool QtPrompt::SaveDialog(const SaveDialogRequest& request, std::string& chosen) {
    if (StopRequested()) return false;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.filter.empty()) SetFileDialogTypes(dialog, request.filter, 1);
    QString ext = QString::fromStdString(request.defaultExt);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    // A bare name typed in the box lands in the folder the dialog shows.
    StartAt(dialog, request.initialDir, request.fileName);
    const QString name = ExecForFile(dialog);
    if (name.isEmpty()) return false;
    chosen = name.toStdString();
    return true;
}

bool QtPrompt::OpenDialog(const OpenDialogRequest& request, std::string& chosen) {
    if (StopRequested()) return false;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.filter.empty()) SetFileDialogTypes(dialog, request.filter, request.filterIndex);
    QString ext = QString::fromStdString(request.defaultExt);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    StartAt(dialog, request.initialDir, request.fileName);
    const QString name = ExecForFile(dialog);
    if (name.isEmpty()) return false;
    chosen = name.toStdString();
    return true;
}

bool QtPrompt::AskLogin(const LoginRequest& request, LoginAnswer& answer) {
    if (StopRequested()) return false;
    TPswdForm form(request, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted) return false;
    answer = form.Answer();
    return true;
}

bool QtPrompt::InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
    if (StopRequested()) return false;
    return AskTextLine(QString::fromStdString(title), BoxText(prompt), value);
}

}  // namespace nv
