#pragma once
// The pager sender of the "Send message to alphanumeric pager (TAP protocol)" and "Send message to
// numeric pager" actions: one TPPStatusForm per message starts a page through the paging library
// (power_page.h), logs its progress, retries every 15 seconds while sending fails (a busy port or line
// among the causes) until [Pagers] pgWaitDeviceDelay minutes have passed, writes the outcome to the
// system log and closes. Its state lives here without a widget; a window of front/ui draws it when one is
// installed and pgShowWindow is on. Main thread only; the library's notifications are queued to this
// thread and find the form by its id, so a form that is gone simply misses them.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

class TPPStatusForm;

// What draws a form: told after every change, and asked to go when the form closes.
class TPagerWindowFace {
public:
    virtual ~TPagerWindowFace() = default;
    virtual void Changed() = 0;
    virtual void Close() = 0;
};
using TPagerWindowFactory = std::function<std::unique_ptr<TPagerWindowFace>(TPPStatusForm& form)>;
// Installed by the program with windows; an empty function removes it.
void SetPagerWindowFactory(TPagerWindowFactory factory);

class TPPStatusForm : public QObject {
public:
    TPPStatusForm();
    ~TPPStatusForm() override;

    const int Id;
    // The eight texts of the request, as the library takes them.
    std::string Port, BaudRate, InitString, DialString, AccessText, PagerId, BlockText, Message;
    std::vector<std::string> Log;
    std::string Status;
    bool StopVisible = false, CancelVisible = false, SendVisible = true, CloseVisible = true;
    bool Visible = false;  // a window draws it

    int Attempts = 0;
    bool Idle = true;  // no page of this form under way
    TDateTime StartTime = 0;
    int RetryCountdown = 0, CloseCountdown = 0;
    int Handle() const { return handle_; }
    bool Closed() const { return closed_; }

    // The buttons (Send also makes every attempt), the two one-second timers' ticks, and the window's
    // closing: FormCloseQuery refuses while a page is under way and offers to cancel it; FormClose frees
    // the form on the event loop's next turn (a page under way is cancelled, its worker left to end).
    void SendBtnClick();
    void CancelBtnClick();
    void StopBtnClick();
    void CloseBtnClick();
    void Timer2Timer();
    void CloseTimerTimer();
    bool FormCloseQuery();
    void FormClose();
    // The library's progress and done notifications.
    void PagerProgress();
    void PagerDone();
    void SendFailed(int code, const std::string& text);
    void Finish(bool isError, const std::optional<std::string>& line);

    void SetFace(std::unique_ptr<TPagerWindowFace> face);

    QTimer Timer2, CloseTimer;

private:
    void AddLog(const std::string& line);
    void Changed();

    std::unique_ptr<TPagerWindowFace> face_;
    int handle_ = 0;
    bool closed_ = false;
};

// The paging library is part of the program: always true (kept for the start-up and the sender, which
// ask before they page).
bool LoadPagerDll();

// Main thread: a form for one message that starts sending at once; returns at once. Line ends at the end
// of the message are dropped.
void SendPagerMessage(const std::string& port, const std::string& baudRate, const std::string& initString,
                      const std::string& dialString, const std::string& accessText, const std::string& pagerId,
                      const std::string& blockText, const std::string& message);

// The forms open now, oldest first.
std::vector<TPPStatusForm*> PagerForms();

}  // namespace nv
