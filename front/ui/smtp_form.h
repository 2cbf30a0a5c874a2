#pragma once
// The "YQ SendMail" window: draws an e-mail sender form (engine/senders/mail_sender.h) with its fields,
// body, dialogue log and status, and passes its buttons on. The form owns the window's face and closes it.
#include "engine/senders/mail_sender.h"
#include "front/ui/sender_window.h"

class QLineEdit;

namespace nv {

class TSmtpWindow : public TSenderWindow {
public:
    explicit TSmtpWindow(TSMTPForm& form, QWidget* parent = nullptr);
    void Refresh();
    void Detach() { form_ = nullptr; }

    QLineEdit* FromEdit;
    QLineEdit* ReplyToEdit;
    QLineEdit* SendToEdit;
    QLineEdit* SubjectEdit;
    QPlainTextEdit* BodyMemo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TSMTPForm* form_;
};

// Lets e-mail actions show this window while [SMTP] ShowMailWin is on (the monitor with windows installs
// it at start-up).
void InstallMailWindow();

}  // namespace nv
