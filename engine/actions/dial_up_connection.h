#pragma once
// The dial-up window's work without the window: it dials an entry, logs the progress, retries 10 seconds
// after a failure up to a number of attempts, and writes the outcome to the system log. The window
// (front/ui/ras_form.h) draws it; in service mode, or when no window can be shown, it runs on its own timers.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/probes/dial_up.h"

namespace nv {

class TDialUpSession {
public:
    TDialUpSession(std::string entry, std::string user, std::string password, bool savePassword, int attempts);
    ~TDialUpSession();
    TDialUpSession(const TDialUpSession&) = delete;
    TDialUpSession& operator=(const TDialUpSession&) = delete;

    // What the window shows; each is called as it changes.
    std::function<void(const std::string& line)> OnLog;
    std::function<void(const std::string& text)> OnStatusText;
    std::function<void(const std::string& text)> OnErrorBox;
    std::function<void()> OnClose;

    // The first attempt (not a click on Connect).
    void Start();
    // The Connect button: an attempt with the entry, user and save flag as the window now has them.
    void Connect();
    // Every second: the countdown to the next attempt while it runs.
    void Tick();
    // Often: the progress of a dial under way.
    void Poll();
    void HangupClicked();
    void CloseClicked();

    std::string Entry;
    std::string User;
    bool SavePassword = false;
    const std::string& Password() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    int Attempts() const { return attempts_; }
    int Made() const { return made_; }
    bool RetryPending() const { return secondsLeft_ > 0; }
    bool Closed() const { return closed_; }
    const std::vector<std::string>& LogLines() const { return log_; }
    const std::string& StatusText() const { return status_; }
    TYQRas& Ras() { return *ras_; }

private:
    void Attempt(bool fromButton);
    void Progress(int state, int error, const std::string& text);
    void Finished(int state, int error, const std::string& text);
    void Log(const std::string& line);
    void SetStatus(const std::string& text);
    void ErrorBox(const std::string& text);
    void Close();
    std::string Quoted() const { return "\"" + Entry + "\""; }

    std::unique_ptr<TYQRas> ras_;
    std::string password_;
    int attempts_ = 1;
    int made_ = 0;
    int secondsLeft_ = 0;
    bool closed_ = false;
    std::vector<std::string> log_;
    std::string status_;
};

// Shows a dial-up window for a session and owns it from then on; false when none can be shown.
using TDialUpWindowFactory = std::function<bool(std::unique_ptr<TDialUpSession> session)>;
void SetDialUpWindowFactory(TDialUpWindowFactory factory);

// Main thread. Dials entry in a new session: in a window when visible and one can be shown, else on its own timers in
// the main thread. The session frees itself when it closes.
void DialUpConnection(const std::string& entry, const std::string& user, const std::string& password,
                      bool visible, int attempts, bool savePassword);

}  // namespace nv
