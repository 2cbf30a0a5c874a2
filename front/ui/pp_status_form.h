#pragma once
// The "Sending message..." window of the pager actions: draws a pager sender form
// (engine/senders/pager_sender.h) with the pager id, the message, the progress log and the status, and
// passes its buttons on. The form owns the window's face and closes it.
#include "engine/senders/pager_sender.h"
#include "front/ui/sender_window.h"

class QLineEdit;

namespace nv {

class TPagerWindow : public TSenderWindow {
public:
    explicit TPagerWindow(TPPStatusForm& form, QWidget* parent = nullptr);
    void Refresh();
    void Detach() { form_ = nullptr; }

    QLineEdit* PagerIdEdit;
    QPlainTextEdit* MessageMemo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TPPStatusForm* form_;
};

// Lets pager actions show this window while [Pagers] pgShowWindow is on (the monitor with windows
// installs it at start-up).
void InstallPagerWindow();

}  // namespace nv
