#pragma once
// The "Dial-up connection" window: draws a dial-up session (engine/actions/dial_up_connection.h), its
// progress log and status, and passes the buttons on. It owns the session and frees itself on closing.
#include <QDialog>
#include <QTimer>
#include <memory>

#include "engine/actions/dial_up_connection.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace nv {

class TRasForm : public QDialog {
public:
    explicit TRasForm(std::unique_ptr<TDialUpSession> session, QWidget* parent = nullptr);
    ~TRasForm() override;

    TDialUpSession& Session() { return *session_; }
    QComboBox* ServiceComboBox;
    QLineEdit* UserEdit;
    QLineEdit* PswdEdit;
    QCheckBox* SavePswdChk;
    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar;
    QPushButton* DialBtn;
    QPushButton* HangupButton;
    QPushButton* Button1;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TakeControls();

    std::unique_ptr<TDialUpSession> session_;
    QTimer poll_;
};

// Lets dial-up sessions open this window (the monitor with windows installs it at start-up).
void InstallDialUpWindow();

}  // namespace nv
