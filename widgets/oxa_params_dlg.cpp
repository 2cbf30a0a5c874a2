#include "widgets/oxa_params_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <thread>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/keyed_string_bound.h"
#include "core/settings/settings_helpers.h"
#include "engine/agent/agent_info_reply.h"
#include "engine/agent/agent_protocol.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The request in a worker thread on socket while a local event loop keeps the windows alive; with
// userInput the operator's clicks and keys reach them too.
OxaResult RequestInWorker(TSyncSocket* socket, const std::string& host, int port, int timeoutMs,
                          const std::string& password, const std::string& request, bool userInput) {
    OxaResult result;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result = OxaRequest(socket, host, port, timeoutMs, password, request);
        } catch (const std::exception& e) {
            result.ErrorText = e.what();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

}  // namespace

OxaResult AgentRequestKeepingUiAlive(const std::string& host, int port, int timeoutMs, const std::string& password,
                                     const std::string& request) {
    // Only painting and timers: a click into the window must not start a second request meanwhile.
    return RequestInWorker(nullptr, host, port, timeoutMs, password, request, false);
}

OxaResult AgentRequestInterruptible(TSyncSocket& socket, const std::string& host, int port, int timeoutMs,
                                    const std::string& password, const std::string& request) {
    return RequestInWorker(&socket, host, port, timeoutMs, password, request, true);
}

ToxaParamsDlg::ToxaParamsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Agent Connection Parameters");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    address_ = AnyLength(new QLineEdit(this));
    form->addRow("Agent address", address_);
    name_ = AnyLength(new QLineEdit(this));
    form->addRow("Item name", name_);
    port_ = new QSpinBox(this);
    port_->setRange(1, 65535);
    port_->setValue(kAgentDefaultPort);
    form->addRow("Port", port_);
    timeout_ = new QSpinBox(this);
    timeout_->setRange(1, 600);
    timeout_->setValue(120);
    timeout_->setSuffix(" sec");
    form->addRow("Timeout", timeout_);
    password_ = AnyLength(new QLineEdit(this));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow("Password", password_);
    layout->addLayout(form);
    auto* box = new QGroupBox(" Information from agent: ", this);
    auto* boxLayout = new QVBoxLayout(box);
    for (auto*& l : info_) boxLayout->addWidget(l = new QLabel(box));
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    // The owner sets the topic; without one the button does nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (HelpTopic.empty()) return;
        if (const std::string error = ShowHelpTopic(HelpTopic); !error.empty()) CurrentPrompt().ShowMessage(error);
    });
    test_ = buttons->addButton("Test / Get Info", QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test_, &QPushButton::clicked, this, [this] {
        std::string error;
        // A cancelled request has no error to show.
        if (!QueryAgentInfo(error) && !error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });
    address_->installEventFilter(this);
    layout->addWidget(buttons);
    ShowAgentInfo();
}

bool ToxaParamsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address_ && event->type() == QEvent::FocusOut && Trim(name_->text().toStdString()).empty())
        name_->setText(address_->text());
    return QDialog::eventFilter(watched, event);
}

void ToxaParamsDlg::ShowAgentInfo() {
    const std::string values[5] = {rec_.AgentName, rec_.AgentPlatform, rec_.AgentVersion, rec_.AgentDeveloper,
                                   rec_.Comment};
    const char* labels[5] = {"Agent: ", "Platform: ", "Version: ", "Developer: ", "Comment: "};
    // What the agent said of itself: its control bytes show escaped, and a long name or comment is cut so
    // that the dialog keeps its width and its buttons stay on the screen.
    for (int i = 0; i < 5; ++i) info_[i]->setText(QString(labels[i]) + LabelText(values[i]));
}

void ToxaParamsDlg::Begin(const TOXARec& agentRec) {
    rec_ = agentRec;
    address_->setText(QString::fromStdString(rec_.Address));
    name_->setText(QString::fromStdString(rec_.Name));
    password_->setText(QString::fromStdString(rec_.Password));
    if (rec_.Port != 0 && rec_.Timeout != 0) {
        port_->setValue(rec_.Port);
        timeout_->setValue(rec_.Timeout / 1000);
    }
    openAddress_ = address_->text().toStdString();
    openPassword_ = password_->text().toStdString();
    openPort_ = port_->value();
    ShowAgentInfo();
    address_->setFocus();
}

void ToxaParamsDlg::Finish(TOXARec& agentRec) const {
    agentRec = rec_;
    agentRec.Address = address_->text().toStdString();
    agentRec.Name = name_->text().toStdString();
    agentRec.Port = port_->value();
    agentRec.Timeout = timeout_->value() * 1000;
    agentRec.Password = password_->text().toStdString();
}

bool ToxaParamsDlg::Execute(TOXARec& agentRec) {
    Begin(agentRec);
    if (exec() != QDialog::Accepted) return false;
    Finish(agentRec);
    return true;
}

void ToxaParamsDlg::reject() {
    // Cancel (or Escape, or the window's close) while the agent is asked: the wait ends at once and the
    // dialog closes when the request has returned.
    if (running_) {
        cancelled_ = true;
        running_->Interrupt();
        return;
    }
    QDialog::reject();
}

bool ToxaParamsDlg::QueryAgentInfo(std::string& errorText) {
    errorText.clear();
    if (running_) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait lasts the time-out the dialog shows at most; Cancel ends it sooner. Nothing else may start
    // a second request meanwhile.
    TSyncSocket socket(TSyncSocket::kStream, true);
    running_ = &socket;
    cancelled_ = false;
    test_->setEnabled(false);
    ok_->setEnabled(false);
    const OxaResult result =
        AgentRequestInterruptible(socket, address_->text().toStdString(), port_->value(), timeout_->value() * 1000,
                                  password_->text().toStdString(), "GetInfo\n\r");
    running_ = nullptr;
    test_->setEnabled(true);
    ok_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (cancelled_) {
        cancelled_ = false;
        QDialog::reject();
        return false;
    }
    rec_.InfoTime = Now();
    if (!ApplyAgentInfoReply(rec_, result, errorText)) {
        // Which agent, and why: "Connection error" alone does not tell a wrong address from a stopped agent.
        errorText = AgentFailureText(address_->text().toStdString(), port_->value(), result);
        return false;
    }
    ShowAgentInfo();
    return true;
}

bool ToxaParamsDlg::TryAccept() {
    name_->setText(QString::fromStdString(Trim(name_->text().toStdString())));
    if (name_->text().isEmpty()) {
        CurrentPrompt().MessageDlg("Please, specify name of the item", TMsgDlgType::mtWarning, mbOK);
        name_->setFocus();
        return false;
    }
    const std::string name = name_->text().toStdString();
    const std::string address = address_->text().toStdString();
    const std::string password = password_->text().toStdString();
    if (const int at = RefuseLongTextAt({{"Name", &name}, {"The address", &address}, {"The password", &password}});
        at >= 0) {
        QLineEdit* const fields[] = {name_, address_, password_};
        fields[at]->setFocus();
        return false;
    }
    if (address_->text().toStdString() == openAddress_ && password_->text().toStdString() == openPassword_ &&
        port_->value() == openPort_ && rec_.InfoTime != 0 && Now() - rec_.InfoTime <= 1.0)
        return true;
    std::string error;
    if (QueryAgentInfo(error)) return true;
    if (error.empty()) return false;  // cancelled: the dialog is closed
    return CurrentPrompt().MessageDlg("Error: " + error + "\r\nSave item anyway", TMsgDlgType::mtConfirmation,
                                      mbYes | mbNo) == mrYes;
}

}  // namespace nv
