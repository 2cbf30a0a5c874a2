/*
 * Shows a message form as a popup dialog and keeps the two in step. The installed factory builds
 * the window and returns a face object, through which the form later asks for a redraw or a close.
 * In the other direction the window passes timer ticks, button clicks and its own closing to the
 * form through form_. That pointer is cleared by Detach before the window is taken down, so late
 * events stop at the window. The place of the last popup without a fixed position is shared by the
 * whole process.
 */
#include "front/ui/msg_form.h"
#include "widgets/window_placement.h"
#include "widgets/display_text.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where the last popup was when it closed; the next opens there unless MsgWinConstPos fixes the place.
std::optional<QPoint>& LastPosition() {
    static std::optional<QPoint> position;
    return position;
}

// The QPointer turns null when Qt destroys the window, so a call that arrives afterwards does
// nothing.
class TMsgWindowFaceImpl : public TMsgWindowFace {
public:
    explicit TMsgWindowFaceImpl(TMsgWindow* window) : window_(window) {}
    void Changed() override {
        if (window_) window_->Refresh();
    }
    void Close() override {
        if (!window_) return;
        // Detaching comes first so that no later event reaches the form. The position is read
        // while the window is still shown, and deletion is deferred because this call may come
        // from inside one of the window's own signal handlers.
        window_->Detach();
        window_->Timer1.stop();
        if (!window_->FixedPosition()) LastPosition() = window_->pos();
        window_->hide();
        window_->deleteLater();
    }

private:
    QPointer<TMsgWindow> window_;
};

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TMsgWindow::TMsgWindow(TMsgForm& form, QWidget* parent) : QDialog(parent), form_(&form) {
    setObjectName("MsgForm");
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (form.StayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint);
    TestEdit = ReadOnlyEdit(this);
    MethodEdit = ReadOnlyEdit(this);
    CommentMemo = new QPlainTextEdit(this);
    CommentMemo->setReadOnly(true);
    CommentMemo->setMaximumHeight(60);
    TimeEdit = ReadOnlyEdit(this);
    ReplyEdit = ReadOnlyEdit(this);
    auto* statusFrame = new QFrame(this);
    statusFrame->setFrameShape(QFrame::Panel);
    statusFrame->setFrameShadow(QFrame::Sunken);
    StatusLabel = new QLabel(statusFrame);
    StatusLabel->setAlignment(Qt::AlignCenter);
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    (new QHBoxLayout(statusFrame))->addWidget(StatusLabel);
    CountdownLabel = new QLabel(this);
    StopBtn = new QPushButton("Stop", this);
    CloseBtn = new QPushButton("Close now", this);

    auto* fields = new QFormLayout;
    fields->addRow("Test", TestEdit);
    fields->addRow("Method", MethodEdit);
    fields->addRow("Comment", CommentMemo);
    fields->addRow("Time", TimeEdit);
    fields->addRow("Reply", ReplyEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CountdownLabel, 1);
    buttons->addWidget(StopBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(statusFrame);
    layout->addLayout(buttons);
    resize(420, 300);

    fixed_ = form.FixedPosition;
    // Only a position is passed here, no size. With no fixed place and no earlier popup, placement
    // is left to the window system.
    if (fixed_)
        RestorePlace(this, {form.X, form.Y, std::nullopt, std::nullopt});
    else if (LastPosition())
        RestorePlace(this, {LastPosition()->x(), LastPosition()->y(), std::nullopt, std::nullopt});
    setWindowTitle(WindowTitle(form.Caption));  // "Test <name> alive": the window manager shows it too
    // The test's name, comment and reply came from outside: their control bytes show escaped.
    TestEdit->setText(EscapedText(form.Test));
    MethodEdit->setText(EscapedText(form.Method));
    CommentMemo->setPlainText(EscapedText(form.Comment, TTextLines::Kept));
    TimeEdit->setText(Q(form.Time));
    ReplyEdit->setText(EscapedText(form.Reply));
    StatusLabel->setText(EscapedText(form.Status));
    // A tone other than Good or Bad keeps the label's normal text colour.
    QPalette palette = StatusLabel->palette();
    if (form.Tone == TStatusTone::Good) palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
    if (form.Tone == TStatusTone::Bad) palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    StatusLabel->setPalette(palette);

    Timer1.setInterval(1000);
    // Each handler may free the form (and close this window): nothing follows the call.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        if (form_) form_->Timer1Timer();
    });
    connect(StopBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->StopBtnClick();
    });
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        if (form_) form_->CloseBtnClick();
    });
    Refresh();
}

void TMsgWindow::Refresh() {
    if (!form_) return;
    CountdownLabel->setText(Q(form_->CountdownLabel));
    CountdownLabel->setVisible(form_->CountdownVisible);
    StopBtn->setEnabled(form_->StopEnabled);
    // Calling start() on a running QTimer begins its interval again, so a refresh in mid-second
    // would delay the next tick. Hence the isActive() test.
    if (form_->TimerEnabled && !Timer1.isActive()) Timer1.start();
    if (!form_->TimerEnabled) Timer1.stop();
}

void TMsgWindow::closeEvent(QCloseEvent* event) {
    // FormClose may free the form, so only the event is touched after it.
    if (form_) form_->FormClose();
    event->accept();
}

void InstallMsgWindow() {
    SetMsgWindowFactory([](TMsgForm& form) -> std::unique_ptr<TMsgWindowFace> {
        // The window has no parent, and the returned face holds no ownership of it: the window is
        // freed by the face's Close.
        auto* window = new TMsgWindow(form);
        window->show();
        return std::make_unique<TMsgWindowFaceImpl>(window);
    });
}

}  // namespace nv
