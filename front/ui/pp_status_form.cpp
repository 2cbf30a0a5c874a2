/*
 * Draws a pager sender form and links the two in both directions: the window passes button clicks
 * to the form, and the form reports back through a small face object. InstallPagerWindow registers
 * the factory that makes the window and its face. Either side may end first, so the face holds a
 * guarded pointer to the window, and the window drops its form pointer before it goes.
 */
#include "front/ui/pp_status_form.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class TPagerWindowDrawing : public TPagerWindowFace {
public:
    explicit TPagerWindowDrawing(TPagerWindow* window) : window_(window) {}
    void Changed() override {
        if (window_) window_->Refresh();
    }
    // Cuts the window off from the form first: deleteLater frees it only once control is back in
    // the event loop, and a late click or Refresh must not reach the form until then. The delay
    // also lets Close run from inside one of the window's own button handlers.
    void Close() override {
        if (!window_) return;
        window_->Detach();
        window_->hide();
        window_->deleteLater();
    }

private:
    // Becomes null by itself when the window is destroyed, which is why Changed and Close test it.
    QPointer<TPagerWindow> window_;
};

}  // namespace

TPagerWindow::TPagerWindow(TPPStatusForm& form, QWidget* parent) : TSenderWindow(parent), form_(&form) {
    setObjectName("PPStatusForm");
    setWindowTitle("Sending message...");
    PagerIdEdit = AnyLength(new QLineEdit(this));
    PagerIdEdit->setReadOnly(true);
    MessageMemo = new QPlainTextEdit(this);
    MessageMemo->setReadOnly(true);

    auto* fields = new QFormLayout;
    fields->addRow("Pager ID", PagerIdEdit);
    fields->addRow("Message", MessageMemo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addWidget(LogMemo, 2);
    layout->addLayout(ButtonRow());
    resize(480, 420);
    // The read-only fields take focus only when clicked, so the window does not open looking like a form
    // to fill in.
    PagerIdEdit->setFocusPolicy(Qt::ClickFocus);
    MessageMemo->setFocusPolicy(Qt::ClickFocus);

    PagerIdEdit->setText(Q(form.PagerId));
    // The message carries the test's reply: its control bytes show escaped.
    MessageMemo->setPlainText(EscapedText(form.Message, TTextLines::Kept));
    connect(StopBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->StopBtnClick();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->CancelBtnClick();
    });
    connect(SendBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->SendBtnClick();
    });
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->CloseBtnClick();
    });
    Refresh();
}

void TPagerWindow::Refresh() {
    if (!form_) return;
    ShowSenderState(*form_);
}

void TPagerWindow::closeEvent(QCloseEvent* event) {
    // The frame's close asks first while a page is under way, as the form's own close does.
    if (form_ && !form_->FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (form_) {
        TPPStatusForm* form = form_;
        // Cleared before FormClose, so a Refresh or button click that arrives while the form is
        // closing finds no form and does nothing.
        form_ = nullptr;
        form->FormClose();
    }
    event->accept();
}

void InstallPagerWindow() {
    SetPagerWindowFactory([](TPPStatusForm& form) -> std::unique_ptr<TPagerWindowFace> {
        auto* window = new TPagerWindow(form);
        window->show();
        return std::make_unique<TPagerWindowDrawing>(window);
    });
}

}  // namespace nv
