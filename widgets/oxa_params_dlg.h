#pragma once
// "Agent Connection Parameters": one agent's address, item name, port, time-out and password, checked by
// asking the agent for its information. The agents chooser and the agent manager program both use it,
// so it needs nothing of the monitor's windows.
#include <QDialog>
#include <string>

#include "core/lists/agent_list.h"
#include "engine/agent/agent_request.h"
#include "engine/net/blocking_socket.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace nv {

// One request to an agent in a worker thread while the window keeps repainting (a local event loop);
// the result is taken back in the calling thread.
OxaResult AgentRequestKeepingUiAlive(const std::string& host, int port, int timeoutMs, const std::string& password,
                                     const std::string& request);
// The same on the caller's socket, with the operator's input reaching the windows: a handler may end
// the wait at once with socket.Interrupt(). The caller keeps a second request from starting meanwhile.
OxaResult AgentRequestInterruptible(TSyncSocket& socket, const std::string& host, int port, int timeoutMs,
                                    const std::string& password, const std::string& request);

class ToxaParamsDlg : public QDialog {
    Q_OBJECT
public:
    explicit ToxaParamsDlg(QWidget* parent = nullptr);

    // Loads the controls from agentRec, shows the dialog and, after OK, stores the working copy with
    // the controls' values into agentRec.
    bool Execute(TOXARec& agentRec);
    // Execute without the modal loop: loads (Begin) and stores (Finish) as Execute does.
    void Begin(const TOXARec& agentRec);
    void Finish(TOXARec& agentRec) const;
    // Asks the agent of the controls for its information into the working copy, waiting the dialog's
    // time-out at most. False with errorText on a failure; false with an empty errorText when Cancel
    // ended the wait (the dialog is then rejected).
    bool QueryAgentInfo(std::string& errorText);
    // Cancel: while the agent is asked, ends the wait (the dialog closes once it has); else closes.
    void reject() override;
    void ShowAgentInfo();
    // The OK rule; false keeps the dialog open.
    bool TryAccept();

    std::string HelpTopic;
    const TOXARec& WorkingCopy() const { return rec_; }

    QLineEdit* AddressEdit() const { return address_; }
    QLineEdit* NameEdit() const { return name_; }
    QSpinBox* PortSpin() const { return port_; }
    QSpinBox* TimeoutSpin() const { return timeout_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QPushButton* TestButton() const { return test_; }
    QLabel* InfoLine(int i) const { return info_[i]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOXARec rec_{};
    std::string openAddress_, openPassword_;
    int openPort_ = 0;
    QLineEdit* address_;
    QLineEdit* name_;
    QSpinBox* port_;
    QSpinBox* timeout_;
    QLineEdit* password_;
    QPushButton* test_;
    QPushButton* ok_;
    QLabel* info_[5];
    TSyncSocket* running_ = nullptr;  // the socket of the request under way
    bool cancelled_ = false;
};

}  // namespace nv
