#pragma once
// What the sender windows (e-mail, pager) share: the dialogue log, the status line and the four buttons
// Stop, Cancel, Send and Close, shown as a sender form says.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

class QHBoxLayout;

namespace nv {

class TSenderWindow : public QDialog {
public:
    explicit TSenderWindow(QWidget* parent);

    QPlainTextEdit* LogMemo;
    QLabel* StatusLabel;
    QPushButton* StopBtn;
    QPushButton* CancelBtn;
    QPushButton* SendBtn;
    QPushButton* CloseBtn;

protected:
    // The status line with the buttons, for the window's layout.
    QHBoxLayout* ButtonRow();
    // Lines into a read-only memo, replaced only when they changed; the log keeps its newest line in view.
    static void ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines, bool scrollToEnd);
    // The form's log, status and which of its buttons are visible.
    template <class Form>
    void ShowSenderState(const Form& form) {
        ShowLines(LogMemo, form.Log, true);
        StatusLabel->setText(QString::fromStdString(form.Status));
        StopBtn->setVisible(form.StopVisible);
        CancelBtn->setVisible(form.CancelVisible);
        SendBtn->setVisible(form.SendVisible);
        CloseBtn->setVisible(form.CloseVisible);
    }
};

}  // namespace nv
