/*
 * Runs one dial-up session as a small state machine: an attempt dials through TYQRas, the
 * callbacks lead to Progress and Finished, and a failure with attempts left starts a countdown
 * that Tick turns into the next attempt. Tick and Poll are driven from outside, by a window or by
 * the two timers of the driver here, until closed_ is set. Handlers must be in place before Start,
 * since the first attempt can close the session before Start returns.
 */
#include "engine/actions/dial_up_connection.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/base/prompt.h"
#include "engine/actions/action_host.h"

namespace nv {

namespace {

constexpr int kRetrySeconds = 10;

// A function-local static is built at first use, so a factory can be registered even during static
// initialisation. Until then it is empty, which DialUpConnection tests for.
TDialUpWindowFactory& WindowFactory() {
    static TDialUpWindowFactory factory;
    return factory;
}

}  // namespace

// At least one attempt is made: a count of 0 or -3 becomes 1.
TDialUpSession::TDialUpSession(std::string entry, std::string user, std::string password, bool savePassword,
                               int attempts)
    : Entry(std::move(entry)),
      User(std::move(user)),
      SavePassword(savePassword),
      ras_(std::make_unique<TYQRas>()),
      password_(std::move(password)),
      attempts_(std::max(1, attempts)) {
    // Both callbacks hold this, so the session must stay at one address; the deleted copy
    // operations see to that.
    ras_->OnStatusChange = [this](TYQRas&, int state, int error, const std::string& text) {
        Progress(state, error, text);
    };
    ras_->OnFinished = [this](TYQRas&, int state, int error, const std::string& text) {
        Finished(state, error, text);
    };
}

TDialUpSession::~TDialUpSession() = default;

void TDialUpSession::Start() { Attempt(false); }
void TDialUpSession::Connect() { Attempt(true); }

void TDialUpSession::Log(const std::string& line) {
    log_.push_back(line);
    if (OnLog) OnLog(line);
}

void TDialUpSession::SetStatus(const std::string& text) {
    status_ = text;
    if (OnStatusText) OnStatusText(text);
}

void TDialUpSession::ErrorBox(const std::string& text) {
    if (OnErrorBox) OnErrorBox(text);
    else Log(text);
}

// closed_ is set before OnClose runs, so a nested call returns at once and OnClose fires a single
// time.
void TDialUpSession::Close() {
    if (closed_) return;
    closed_ = true;
    secondsLeft_ = 0;
    if (OnClose) OnClose();
}

// When the entry is already connected or Dial fails at once, a button attempt just logs it and
// leaves the session open. An automatic one closes, or hands the error to Finished, which decides
// on a retry.
void TDialUpSession::Attempt(bool fromButton) {
    if (closed_) return;
    ++made_;
    if (Entry.empty()) {
        ErrorBox("Please specify the service");
        return;
    }
    Log("Attempt " + std::to_string(made_) + " of " + std::to_string(attempts_));
    try {
        // The settings are copied in at each attempt, so edits made to the entry, user or password
        // since the last one take effect here.
        ras_->SetService(Entry);
        ras_->UserName = User;
        ras_->Password = password_;
        ras_->RemovePassword = !SavePassword;
        if (ras_->FindConnection()) {
            if (fromButton) {
                Log("Connection to " + Quoted() + " already established");
            } else {
                LogActionSuccess("Dial-up connection to " + Quoted() + " already established");
                Close();
            }
            return;
        }
        const int r = ras_->Dial(false);
        if (r != 0) {
            if (fromButton) Log(RasErrorText(r));
            else Finished(kRasDisconnected, r, TYQRas::StateText(kRasDisconnected));
        }
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void TDialUpSession::Progress(int state, int error, const std::string& text) {
    if (text.empty()) return;
    SetStatus(text);
    Log(error ? text + ": " + RasErrorText(error) : text);
    // The failed dial is dropped before Finished, which may start the countdown or close the
    // session.
    if (error) ras_->HangUp(std::string(), true);
    if (error || (state & 0x2000)) Finished(state, error, text);
}

void TDialUpSession::Finished(int state, int error, const std::string& text) {
    SetStatus(text);
    if (state == kRasConnected) {
        const std::string line = "Dial-up connection to " + Quoted() + " succesfully established";
        Log(line);
        LogActionSuccess(line);
        Close();
        return;
    }
    const std::string line = "Establishing dial-up connection to " + Quoted() + " failed\r\n" + RasErrorText(error);
    Log(line);
    // This error closes the session with neither a retry nor a failure entry in the system log.
    if (error == kRasAlreadyDialling) {
        Close();
        return;
    }
    LogActionFailure(line);
    // With 3 attempts, failures 1 and 2 start the countdown and the third closes the session.
    if (made_ < attempts_) {
        Log("Next attempt will be made in " + std::to_string(kRetrySeconds) + " sec");
        secondsLeft_ = kRetrySeconds;
    } else {
        Close();
    }
}

// From 10, nine ticks show 9 down to 1, and the tenth clears the status and dials.
void TDialUpSession::Tick() {
    if (closed_ || secondsLeft_ <= 0) return;
    --secondsLeft_;
    if (secondsLeft_ > 0) {
        SetStatus("Next attempt will be made in " + std::to_string(secondsLeft_) + " sec");
        return;
    }
    SetStatus(std::string());
    Attempt(false);
}

void TDialUpSession::Poll() {
    try {
        ras_->Poll();
    } catch (const std::exception& e) {
        Log(e.what());
    }
}

void TDialUpSession::HangupClicked() {
    int r = 0;
    try {
        r = ras_->HangUp(std::string(), true);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return;
    }
    if (r != 0) {
        ErrorBox("Error " + std::to_string(r) + ": " + RasErrorText(r));
        return;
    }
    SetStatus("Disconnected");
    Log("Disconnected");
}

void TDialUpSession::CloseClicked() {
    try {
        ras_->HangUp(std::string(), true);
    } catch (const std::exception&) {
        // Without dial-up there is nothing of ours to hang up; the window closes all the same.
    }
    Close();
}

void SetDialUpWindowFactory(TDialUpWindowFactory factory) { WindowFactory() = std::move(factory); }

namespace {

// A session without a window: the retry countdown and the dial's progress on timers of the main thread.
class THeadlessDialUp : public QObject {
public:
    explicit THeadlessDialUp(std::unique_ptr<TDialUpSession> session) : session_(std::move(session)) {
        // OnClose fires from inside a session method, so deleting at once would destroy the
        // running object; deleteLater waits for the event loop.
        session_->OnClose = [this] { deleteLater(); };
        // Nobody sees the session's own log: what the window would show in a box goes to the prompt (the
        // event log in service mode), and the session ends, since no one is there to retry or close it.
        session_->OnErrorBox = [this](const std::string& text) {
            CurrentPrompt().MessageDlg(text, TMsgDlgType::mtError, mbOK);
            session_->CloseClicked();
        };
        connect(&seconds_, &QTimer::timeout, this, [this] { session_->Tick(); });
        connect(&poll_, &QTimer::timeout, this, [this] { session_->Poll(); });
        seconds_.start(1000);
        poll_.start(100);
    }
    void Start() { session_->Start(); }

private:
    std::unique_ptr<TDialUpSession> session_;
    QTimer seconds_;
    QTimer poll_;
};

}  // namespace

void DialUpConnection(const std::string& entry, const std::string& user, const std::string& password,
                      bool visible, int attempts, bool savePassword) {
    auto session = std::make_unique<TDialUpSession>(entry, user, password, savePassword, attempts);
    if (visible && WindowFactory() && WindowFactory()(std::move(session))) return;
    // The factory takes the session by value, so the pointer is empty even after it returned
    // false, and a fresh session is built.
    if (!session) session = std::make_unique<TDialUpSession>(entry, user, password, savePassword, attempts);
    auto* driver = new THeadlessDialUp(std::move(session));
    driver->Start();
}

}  // namespace nv
