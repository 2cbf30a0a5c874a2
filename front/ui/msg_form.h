#pragma once
// The popup of the "Show message" action: draws a TMsgForm (engine/senders/popup_windows.h) with the
// test's fields, its status in colour and the countdown, runs its one-second timer and passes the buttons
// on. The form owns the window's face and closes it.
#include <QDialog>
#include <QTimer>

#include "engine/senders/popup_windows.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nv {

class TMsgWindow : public QDialog {
public:
    explicit TMsgWindow(TMsgForm& form, QWidget* parent = nullptr);
    void Refresh();
    void Detach() { form_ = nullptr; }
    bool FixedPosition() const { return fixed_; }

    QLineEdit* TestEdit;
    QLineEdit* MethodEdit;
    QPlainTextEdit* CommentMemo;
    QLineEdit* TimeEdit;
    QLineEdit* ReplyEdit;
    QLabel* StatusLabel;
    QLabel* CountdownLabel;
    QPushButton* StopBtn;
    QPushButton* CloseBtn;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMsgForm* form_;
    bool fixed_ = false;
};

// Lets "Show message" actions open popups (the monitor with windows installs it at start-up).
void InstallMsgWindow();

}  // namespace nv
