#include "widgets/box_prompt.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/stop_signal.h"
#include "widgets/box_text.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv::ui {

int TBoxPrompt::MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
    return Show(text, type, buttons, false);
}

int TBoxPrompt::MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) {
    return Show(text, type, buttons, true);
}

int TBoxPrompt::Show(const std::string& text, TMsgDlgType type, int buttons, bool whole) {
    static const struct {
        int button;
        QMessageBox::StandardButton qt;
        int result;
    } kButtons[] = {
        {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
    };
    QMessageBox::StandardButtons shown;
    for (const auto& b : kButtons)
        if (buttons & b.button) shown |= b.qt;
    if (!shown) shown = QMessageBox::Ok;
    // A program that is being stopped asks nobody (the box would hold its end up); the text still goes
    // to standard error.
    if (StopRequested()) return SilentPrompt().MessageDlg(text, type, buttons ? buttons : int(mbOK));
    const QMessageBox::Icon icon = type == TMsgDlgType::mtError          ? QMessageBox::Critical
                                   : type == TMsgDlgType::mtWarning      ? QMessageBox::Warning
                                   : type == TMsgDlgType::mtConfirmation ? QMessageBox::Question
                                                                         : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption_), QString(), shown, QApplication::activeWindow());
    // The text is often an agent's answer or a file's content: shown as written, markup and all, its
    // control bytes and non-UTF-8 bytes escaped, and cut so that the box stays on the screen with its
    // buttons.
    SetBoxText(box, text, whole ? TBoxText::Own : TBoxText::Outside);
    const int chosen = box.exec();
    for (const auto& b : kButtons)
        if (chosen == b.qt) return b.result;
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

bool TBoxPrompt::CanAsk() const { return !StopRequested(); }

bool TBoxPrompt::InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
    if (StopRequested()) return false;
    return AskTextLine(QString::fromStdString(title), BoxText(prompt), value);
}

}  // namespace nv::ui
