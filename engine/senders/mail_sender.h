#pragma once
// The e-mail sender of the "Send e-mail" action: one TSMTPForm per message fills the mail in from the
// action and a mail template, tries the primary SMTP server and, after a failure, the backup server once
// (with POP before SMTP where the slot asks for it), keeps a dialogue log and writes the outcome to the
// system log. Its state lives here without a widget; a window of front/ui draws it when one is installed
// and [SMTP] ShowMailWin is on. Main thread only; a form frees itself once it has closed and its clients
// have ended.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/senders/mail_attachment.h"
#include "engine/senders/mail_clients.h"

namespace nv {

class TCustomTest;
struct TFolderRec;
struct TMailActionRec;

// The built-in body of the mail kind (no existing template): lines joined by CR LF.
extern const char* const kBuiltInMailText;

class TSMTPForm;

// What draws a form: told after every change, and asked to go when the form closes.
class TMailWindowFace {
public:
    virtual ~TMailWindowFace() = default;
    virtual void Changed() = 0;
    virtual void Close() = 0;
};
using TMailWindowFactory = std::function<std::unique_ptr<TMailWindowFace>(TSMTPForm& form)>;
// Installed by the program with windows; an empty function removes it.
void SetMailWindowFactory(TMailWindowFactory factory);

class TSMTPForm : public QObject {
public:
    TSMTPForm();
    ~TSMTPForm() override;

    // Fields the window shows (Reply To is shown but never filled or used).
    std::string From, ReplyTo, SendTo, Subject;
    std::vector<std::string> Body;          // one entry per body line
    std::vector<std::string> Log{"Log"};    // the dialogue log
    std::string Status;
    bool StopVisible = false, CancelVisible = false, SendVisible = true, CloseVisible = true;
    std::string Charset;                    // empty: UTF-8
    std::vector<TMailAttachment> Attachments;  // read when the mail was made, sent with every attempt
    bool Visible = false;                   // a window draws it

    int Attempt = 0;
    bool Cancelled = false, Error = false, PopPhase = false;
    int Countdown = 0;
    bool Closed() const { return closed_; }

    // The button handlers and the close timer's tick (the timer itself runs only with a window).
    void StartBtnClick(bool fromButton);
    void CancelBtnClick();
    void StopBtnClick();
    void CloseBtnClick();
    void CloseTimerTimer();
    void Finish(bool isError, const std::optional<std::string>& line);

    // The message as it goes to the server (headers and body); public for the tests.
    std::string BuildMessage() const;
    void SetFace(std::unique_ptr<TMailWindowFace> face);

    TSmtpClient Smtp;
    TPop3Client Pop3;
    QTimer CloseTimer;

private:
    void AddLog(const std::string& line);
    void Changed();
    void Close();
    void SmtpRequestDone(TSmtpClient::TRequest request, int code);
    void SmtpStateChange();
    void Pop3RequestDone(TPop3Client::TRequest request, int code);
    void ContinueWithSmtp();
    int Slot() const;

    std::unique_ptr<TMailWindowFace> face_;
    bool closed_ = false;
    bool finished_ = false;
};

// Main thread: makes a form for the action's message and starts sending; returns at once.
void SendActionMail(const TFolderRec* folder, const TCustomTest* test, const TMailActionRec& action);

// The recipients of a "To" text: split at ";", trimmed, empty parts dropped, CR and LF removed.
std::vector<std::string> MailRecipients(const std::string& sendTo);

}  // namespace nv
