#pragma once
// The remote-control status window: the logged-in operators, the latest events and the three
// counters of the server, redrawn whenever the server's status changes. It holds nothing of its own:
// the disconnect button asks the server to act. The server must outlive the window.
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace nv {

class TClientThread;
class TRCIForm;

// The options dialog's page of the remote control interface.
inline constexpr int kRciOptionsPage = 18;

class RciStatusWindow : public QWidget {
    Q_OBJECT
public:
    explicit RciStatusWindow(TRCIForm& form, QWidget* parent = nullptr);
    ~RciStatusWindow() override;

    // Draws the status as it is now (called on every change).
    void Refresh();

    QListWidget* OperatorList() const { return operators_; }
    QPlainTextEdit* LatestCommands() const { return memo_; }
    QLabel* ActiveLabel() const { return active_; }
    QLabel* AcceptedLabel() const { return accepted_; }
    QLabel* RejectedLabel() const { return rejected_; }
    QPushButton* DisconnectButton() const { return disconnect_; }
    QPushButton* UsersButton() const { return users_; }
    QPushButton* OptionsButton() const { return options_; }

private:
    void Disconnect();
    // "User profiles...": the operators editor on the selected session's operator (-1 with none).
    void EditUsers();
    void SelectionChanged();

    TRCIForm& form_;
    std::function<void()> previousOnChange_;
    std::vector<const TClientThread*> shownSessions_;  // the session of each line shown
    QListWidget* operators_;
    QPlainTextEdit* memo_;
    QLabel* active_;
    QLabel* accepted_;
    QLabel* rejected_;
    QPushButton* disconnect_;
    QPushButton* users_;
    QPushButton* options_;
};

}  // namespace nv
