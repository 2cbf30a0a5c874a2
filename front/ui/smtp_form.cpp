/*
 * Shows an e-mail sender form in a window and ties the two together in both directions. The form
 * reports changes through TSmtpWindowFace, which redraws the window, and the window's buttons call
 * the form's handlers. Either side may end first, so the face watches the window through a
 * QPointer and the window drops its form pointer in Detach or closeEvent. The address and subject
 * fields are filled once and read back on Send, while body, log and status follow every Refresh.
 */
#include "front/ui/smtp_form.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/settings/settings.h"
#include "widgets/window_placement.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where the last mail window was when it closed; a new one opens there with [SMTP] ShowMailWinInLastPos.
std::optional<QPoint>& LastPosition() {
    static std::optional<QPoint> position;
    return position;
}

// The form owns this face but not the window. Once the window is destroyed the pointer reads null,
// and both calls do nothing.
class TSmtpWindowFace : public TMailWindowFace {
public:
    explicit TSmtpWindowFace(TSmtpWindow* window) : window_(window) {}
    void Changed() override {
        if (window_) window_->Refresh();
    }
    void Close() override {
        if (!window_) return;
        // Detached first, so that no later click or close event reaches a form that is closing.
        window_->Detach();
        LastPosition() = window_->pos();
        window_->hide();
        // Deferred, so that a handler of the window still on the stack can finish.
        window_->deleteLater();
    }

private:
    QPointer<TSmtpWindow> window_;
};

}  // namespace

TSmtpWindow::TSmtpWindow(TSMTPForm& form, QWidget* parent) : TSenderWindow(parent), form_(&form) {
    setObjectName("SMTPForm");
    setWindowTitle("YQ SendMail");
    FromEdit = AnyLength(new QLineEdit(this));
    ReplyToEdit = AnyLength(new QLineEdit(this));
    SendToEdit = AnyLength(new QLineEdit(this));
    SubjectEdit = AnyLength(new QLineEdit(this));
    BodyMemo = new QPlainTextEdit(this);
    BodyMemo->setReadOnly(true);

    auto* fields = new QFormLayout;
    fields->addRow("From", FromEdit);
    fields->addRow("Reply To", ReplyToEdit);
    fields->addRow("Send To", SendToEdit);
    fields->addRow("Subject", SubjectEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(BodyMemo, 2);
    layout->addWidget(LogMemo, 1);
    layout->addLayout(ButtonRow());
    resize(560, 480);

    // The first window of a run has no stored position and opens where the system puts it.
    if (Settings()->SMTP.ShowMailWinInLastPos && LastPosition())
        RestorePlace(this, {LastPosition()->x(), LastPosition()->y(), std::nullopt, std::nullopt});
    FromEdit->setText(Q(form.From));
    SendToEdit->setText(Q(form.SendTo));
    SubjectEdit->setText(Q(form.Subject));
    connect(StopBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->StopBtnClick();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->CancelBtnClick();
    });
    connect(SendBtn, &QPushButton::clicked, this, [this] {
        if (!form_) return;
        // The fields as the user left them.
        form_->From = FromEdit->text().toStdString();
        form_->SendTo = SendToEdit->text().toStdString();
        form_->Subject = SubjectEdit->text().toStdString();
        form_->StartBtnClick(true);
    });
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->CloseBtnClick();
    });
    Refresh();
}

void TSmtpWindow::Refresh() {
    if (!form_) return;
    // The body stays at its top; the log, drawn next, scrolls to its end.
    ShowLines(BodyMemo, form_->Body, false);
    ShowSenderState(*form_);
}

void TSmtpWindow::closeEvent(QCloseEvent* event) {
    // Closing by the window's frame is the Close button.
    if (form_) {
        // The pointer is cleared before the call, so a Refresh or second close event during
        // CloseBtnClick finds no form and cannot call it again.
        TSMTPForm* form = form_;
        form_ = nullptr;
        form->CloseBtnClick();
    }
    event->accept();
}

void InstallMailWindow() {
    SetMailWindowFactory([](TSMTPForm& form) -> std::unique_ptr<TMailWindowFace> {
        // The window has no parent; the face's Close is what deletes it.
        auto* window = new TSmtpWindow(form);
        window->show();
        return std::make_unique<TSmtpWindowFace>(window);
    });
}

}  // namespace nv
