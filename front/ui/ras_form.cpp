/*
 * Puts a window on a dial-up session: the session reports through four callbacks set in the
 * constructor, and the buttons and two timers drive it. The fields are copied into the session
 * before a connect and before the one-second tick, so it works with what the user sees. The window
 * owns the session, and closing the window ends both. InstallDialUpWindow registers the factory
 * that hands a session to a new window and starts it.
 */
#include "front/ui/ras_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "widgets/box_text.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {
// Shown in place of a password the session already holds, so the real one is not put into the box;
// TakeControls compares the box with this text.
const QString kHiddenPassword = QStringLiteral("************");
}

TRasForm::TRasForm(std::unique_ptr<TDialUpSession> session, QWidget* parent)
    : QDialog(parent), session_(std::move(session)) {
    setObjectName("RasForm");
    setWindowTitle("Dial-up connection");
    // Nobody keeps the pointer made in the factory: closing the window deletes it, and the session
    // with it.
    setAttribute(Qt::WA_DeleteOnClose);
    ServiceComboBox = new QComboBox(this);
    for (const auto& e : session_->Ras().GetEntries()) ServiceComboBox->addItem(QString::fromStdString(e));
    if (ServiceComboBox->count()) ServiceComboBox->setCurrentIndex(0);
    if (!session_->Entry.empty()) ServiceComboBox->setCurrentText(QString::fromStdString(session_->Entry));
    SetEditableAnyLength(ServiceComboBox);
    UserEdit = AnyLength(new QLineEdit(this));
    UserEdit->setText(QString::fromStdString(session_->User));
    PswdEdit = AnyLength(new QLineEdit(this));
    PswdEdit->setEchoMode(QLineEdit::Password);
    if (!session_->Password().empty()) PswdEdit->setText(kHiddenPassword);
    SavePswdChk = new QCheckBox("Save password", this);
    SavePswdChk->setChecked(session_->SavePassword);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    StatusBar = new QStatusBar(this);
    DialBtn = new QPushButton("Co&nnect", this);
    HangupButton = new QPushButton("&Hangup", this);
    Button1 = new QPushButton("&Close", this);

    auto* form = new QFormLayout;
    form->addRow("Connection", ServiceComboBox);
    form->addRow("User", UserEdit);
    form->addRow("Password", PswdEdit);
    form->addRow(QString(), SavePswdChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DialBtn);
    buttons->addWidget(HangupButton);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    // The dialler's lines and errors carry what the modem and the peer said.
    session_->OnLog = [this](const std::string& line) { Memo1->appendPlainText(EscapedText(line, TTextLines::Kept)); };
    session_->OnStatusText = [this](const std::string& text) { StatusBar->showMessage(EscapedText(text)); };
    // The message box runs an event loop of its own, so the two timers can still fire while it is
    // open.
    session_->OnErrorBox = [this](const std::string& text) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, this);
        SetBoxText(box, text);
        box.exec();
    };
    // Leads into closeEvent, which asks the session whether it is already closed before telling it
    // to close.
    session_->OnClose = [this] { close(); };
    connect(DialBtn, &QPushButton::clicked, this, [this] {
        TakeControls();
        session_->Connect();
    });
    connect(HangupButton, &QPushButton::clicked, this, [this] { session_->HangupClicked(); });
    connect(Button1, &QPushButton::clicked, this, [this] { session_->CloseClicked(); });
    connect(&Timer1, &QTimer::timeout, this, [this] {
        TakeControls();
        session_->Tick();
    });
    connect(&poll_, &QTimer::timeout, this, [this] { session_->Poll(); });
    // Tick runs once a second and Poll every 100 ms, so there are about ten polls to a tick.
    Timer1.start(1000);
    poll_.start(100);
}

// The callbacks capture this window. They are cleared before the members go, so nothing the
// session does while it is being destroyed can call into a half-destroyed window.
TRasForm::~TRasForm() {
    session_->OnClose = nullptr;
    session_->OnLog = nullptr;
    session_->OnStatusText = nullptr;
    session_->OnErrorBox = nullptr;
}

// The entry, user and password as the window now shows them; a password box still showing the asterisks
// keeps the password that was passed in.
void TRasForm::TakeControls() {
    session_->Entry = ServiceComboBox->currentText().toStdString();
    session_->User = UserEdit->text().toStdString();
    session_->SavePassword = SavePswdChk->isChecked();
    // Any other text replaces the password, and an emptied box sets an empty one.
    if (PswdEdit->text() != kHiddenPassword) session_->SetPassword(PswdEdit->text().toStdString());
}

void TRasForm::closeEvent(QCloseEvent* event) {
    // Closing by the window's frame ends the own connection as the Close button does.
    if (!session_->Closed()) session_->CloseClicked();
    // Deletion after a close is deferred, so the timers are stopped here to keep Tick and Poll
    // from running in between.
    Timer1.stop();
    poll_.stop();
    event->accept();
}

void InstallDialUpWindow() {
    SetDialUpWindowFactory([](std::unique_ptr<TDialUpSession> session) {
        auto* form = new TRasForm(std::move(session));
        form->show();
        // Started last: the constructor has set the callbacks and the window is on screen, so what
        // Start logs or reports has somewhere to appear.
        form->Session().Start();
        return true;
    });
}

}  // namespace nv
