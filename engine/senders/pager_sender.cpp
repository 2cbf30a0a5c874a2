/*
 * Sends one message to a pager and sees it through to an outcome, retrying on a timer where the
 * settings allow. SendPagerMessage creates a form, which starts a page through MultiTaskPowerPage
 * and keeps its handle; the worker's notifications come back through the main thread's event queue
 * to PagerProgress and PagerDone. A failure goes to SendFailed, which either arms Timer2 for
 * another SendBtnClick or calls Finish. Finish leaves a visible form open, at least for its
 * countdown, and closes an invisible one at once.
 */
#include "engine/senders/pager_sender.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/senders/power_page.h"

namespace nv {

namespace {

constexpr int kRetrySeconds = 15;

TPagerWindowFactory& WindowFactory() {
    static TPagerWindowFactory factory;
    return factory;
}

std::vector<TPPStatusForm*>& Forms() {
    static std::vector<TPPStatusForm*> forms;
    return forms;
}

int NextFormId() {
    static int id = 0;
    return ++id;
}

TPPStatusForm* FindForm(int id) {
    for (TPPStatusForm* f : Forms())
        if (f->Id == id) return f;
    return nullptr;
}

// The worker's notifications, queued to the main thread, where they look the form up again.
TPowerPageNotify NotifyForm(int id) {
    return [id](int message) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [id, message] {
                TPPStatusForm* form = FindForm(id);
                if (!form) return;
                if (message == kPagerProgressMessage) form->PagerProgress();
                else form->PagerDone();
            },
            Qt::QueuedConnection);
    };
}

}  // namespace

void SetPagerWindowFactory(TPagerWindowFactory factory) { WindowFactory() = std::move(factory); }

// The list is returned as a copy, so a caller can close forms while walking it.
std::vector<TPPStatusForm*> PagerForms() { return Forms(); }

bool LoadPagerDll() { return true; }

TPPStatusForm::TPPStatusForm() : Id(NextFormId()) {
    Timer2.setInterval(1000);
    CloseTimer.setInterval(1000);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    Forms().push_back(this);
}

TPPStatusForm::~TPPStatusForm() {
    // For a form deleted without FormClose; after FormClose the list entry and the handle are
    // already gone and neither step does anything.
    auto& forms = Forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (handle_) {
        CancelPowerPage(handle_);
        ForgetPowerPage(handle_);
    }
}

void TPPStatusForm::SetFace(std::unique_ptr<TPagerWindowFace> face) {
    face_ = std::move(face);
    Visible = face_ != nullptr;
}

void TPPStatusForm::Changed() {
    if (face_) face_->Changed();
}

void TPPStatusForm::AddLog(const std::string& line) {
    Log.push_back(line);
    Changed();
}

// Starts one attempt, by hand or from Timer2. Idle turns false only once a page has started, so a
// start that fails leaves the form free to try again.
void TPPStatusForm::SendBtnClick() {
    if (closed_ || !Idle) return;
    ++Attempts;
    Timer2.stop();
    // A close countdown left running would shut the window in the middle of the new attempt.
    CloseTimer.stop();
    StopVisible = SendVisible = CloseVisible = false;
    CancelVisible = true;
    Status = "Status: Sending message...";
    AddLog("");
    if (!LoadPagerDll()) {
        Finish(true, "Error: cannot load POWERP32.DLL");
        return;
    }
    TPowerPageRequest request{Port, BaudRate, InitString, DialString, AccessText, PagerId, BlockText, Message,
                              Settings()->Pagers.pgDebugFile};
    std::string text;
    int handle = 0;
    const int result = MultiTaskPowerPage(request, NotifyForm(Id), handle, text);
    if (result != 0) {
        SendFailed(result, text);
        return;
    }
    // Notifications are queued to this thread, so none is handled before the handle is stored,
    // even when the page ends very quickly.
    handle_ = handle;
    Idle = false;
    Changed();
}

void TPPStatusForm::PagerProgress() {
    if (!handle_) return;
    int code = 0;
    std::string text;
    // Each call takes one line off the session's unread queue. With one notification per line, the
    // queue is empty when PagerDone asks, and it gets the final text.
    GetPowerPageStatus(handle_, code, text);
    AddLog(text);
}

void TPPStatusForm::PagerDone() {
    if (!handle_) return;
    Idle = true;
    int code = 0;
    std::string text;
    // The library lets the port go before it reports the end, so there is nothing to wait for here.
    const int released = GetPowerPageStatus(handle_, code, text);
    // The handle goes before SendFailed or Finish runs, because these may close the form, and
    // FormClose would cancel and forget a page it still holds.
    ForgetPowerPage(handle_);
    handle_ = 0;
    if (released == 1) {
        AddLog("Releasing COM port .. Ok");
        if (code != 0) SendFailed(code, text);
        else Finish(false, "Message has been sent to pager " + PagerId);
        return;
    }
    AddLog("Error: Cannot release COM port");
    LogActionFailure("Error: Cannot release COM port (action: send message to pager " + PagerId + ")");
    Finish(true, std::nullopt);
}

// Decides between another attempt and the end. The failure is logged either way; a user's cancel,
// recognised by the text the worker gives it, is not retried.
void TPPStatusForm::SendFailed(int code, const std::string& text) {
    (void)code;
    LogActionFailure("Error: Cannot send message to pager " + PagerId + ". " + text);
    AddLog("Error: " + text);
    const auto settings = Settings();
    if (!settings->Pagers.pgWaitFreeDevice || text.find("Operator interrupted session") != std::string::npos) {
        Finish(true, std::nullopt);
        return;
    }
    // Both times are in days, so the factor 1440 gives minutes: 0.0125 days since StartTime are 18
    // minutes. StartTime is set once for the form, so the limit covers all attempts together.
    if ((Now() - StartTime) * 1440.0 >= settings->Pagers.pgWaitDeviceDelay) {
        Finish(true, "Error: " + std::to_string(Attempts) + " attemts to send a message to pager " + PagerId +
                         " have failed");
        return;
    }
    const std::string next = "Next attempt to send message will be made in " + std::to_string(kRetrySeconds) + " sec";
    LogActionFailure(next);
    AddLog(next);
    Status = "Status: Wait";
    RetryCountdown = kRetrySeconds;
    Timer2.start();
    Changed();
}

void TPPStatusForm::Timer2Timer() {
    // A tick that was already on its way when a page started means nothing.
    if (closed_ || !Idle) return;
    --RetryCountdown;
    Status = "Status: Waiting " + std::to_string(RetryCountdown) + " sec";
    Changed();
    // From 15 the ticks show 14, 13 and so on; the one that reaches 0 starts the next attempt.
    if (RetryCountdown < 1) {
        Timer2.stop();
        SendBtnClick();
    }
}

// Ends the attempts: writes the given line, if there is one, to the system log and the form's log,
// then closes the form or settles its buttons.
void TPPStatusForm::Finish(bool isError, const std::optional<std::string>& line) {
    Timer2.stop();
    if (line) {
        if (isError) LogActionFailure(*line);
        else LogActionSuccess(*line);
        Log.push_back(*line);
    }
    if (!Visible) {
        // Without a window nobody could press Close, so the form would stay for good.
        FormClose();
        return;
    }
    CancelVisible = false;
    const auto settings = Settings();
    if (settings->Pagers.pgCloseWindow) {
        StopVisible = true;
        CloseVisible = SendVisible = false;
        CloseCountdown = settings->Pagers.pgCloseDelay;
        Status = "Status: window will be closed in " + std::to_string(CloseCountdown) + " sec";
        CloseTimer.start();
    } else {
        StopVisible = false;
        CloseVisible = SendVisible = true;
        Status = "Status: Idle";
    }
    Changed();
}

void TPPStatusForm::CloseTimerTimer() {
    if (closed_) return;
    --CloseCountdown;
    Status = "Status: window will be closed in " + std::to_string(CloseCountdown) + " sec";
    Changed();
    // A delay of 3 shows 3, then 2 and 1, and closes on the third tick; a delay of 0 closes on the
    // first.
    if (CloseCountdown <= 0) FormClose();
}

void TPPStatusForm::StopBtnClick() {
    CloseTimer.stop();
    CancelVisible = StopVisible = false;
    SendVisible = CloseVisible = true;
    Status = "Status: Idle";
    Changed();
}

void TPPStatusForm::CancelBtnClick() {
    // Between attempts there is no page to stop, so the form finishes here. Otherwise this is only
    // a request, and the form goes on when PagerDone arrives.
    if (Idle) Finish(true, std::nullopt);
    else CancelPowerPage(handle_);
}

bool TPPStatusForm::FormCloseQuery() {
    if (Idle) return true;
    if (CurrentPrompt().MessageDlg("The program is trying to send the message. Cancel sending?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
        CancelBtnClick();
    // Even a confirmed cancel refuses the close: the window stays until the worker reports its
    // end.
    return false;
}

void TPPStatusForm::CloseBtnClick() {
    if (FormCloseQuery()) FormClose();
}

void TPPStatusForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    Timer2.stop();
    CloseTimer.stop();
    // From here on the library's late notifications find no form.
    auto& forms = Forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (handle_) {
        CancelPowerPage(handle_);
        ForgetPowerPage(handle_);
        handle_ = 0;
    }
    if (face_) {
        face_->Close();
        face_.reset();
    }
    // Deferred, since FormClose can run inside the form's own methods, such as a timer tick by way
    // of SendBtnClick and Finish, which still have to return through the object.
    deleteLater();
}

void SendPagerMessage(const std::string& port, const std::string& baudRate, const std::string& initString,
                      const std::string& dialString, const std::string& accessText, const std::string& pagerId,
                      const std::string& blockText, const std::string& message) {
    auto* form = new TPPStatusForm();
    std::string text = message;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    form->Port = port;
    form->BaudRate = baudRate;
    form->InitString = initString;
    form->DialString = dialString;
    form->AccessText = accessText;
    form->PagerId = pagerId;
    form->BlockText = blockText;
    form->Message = text;
    form->Log.push_back("Log (Port: " + port + ", Baud rate: " + baudRate + ", Init string: " + initString +
                        ", Dial string: " + dialString + ")");
    form->Idle = true;
    form->StartTime = Now();
    // The face comes before the first attempt because Visible decides whether a start that fails
    // at once closes the form.
    if (Settings()->Pagers.pgShowWindow && WindowFactory()) form->SetFace(WindowFactory()(*form));
    form->SendBtnClick();
}

}  // namespace nv
