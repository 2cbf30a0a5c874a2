#pragma once
// The two actions that speak to the person at the screen. "Show message" opens a popup (TMsgForm) per
// event that may close by itself after a countdown; "Play sound" with its wake-up flag shows the one
// wake-up window (TWakeUpForm) that loops a sound and lists the events until the user stops it. The state
// lives here without a widget; windows of front/ui draw it once installed. Without windows (service mode,
// no display) there is nobody to read a popup or to stop a looping sound: nothing opens and nothing plays.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nv {

class TCustomTest;
class TMsgForm;

// The colour of the status text.
enum class TStatusTone { Normal, Good, Bad };

// What draws a popup: told after each change, and asked to go when the popup closes.
class TMsgWindowFace {
public:
    virtual ~TMsgWindowFace() = default;
    virtual void Changed() = 0;
    virtual void Close() = 0;
};
using TMsgWindowFactory = std::function<std::unique_ptr<TMsgWindowFace>(TMsgForm& form)>;
// Installed by the program with windows; an empty function removes it.
void SetMsgWindowFactory(TMsgWindowFactory factory);

class TMsgForm {
public:
    explicit TMsgForm(const TCustomTest& test);
    TMsgForm(const TMsgForm&) = delete;
    TMsgForm& operator=(const TMsgForm&) = delete;

    std::string Caption, Test, Method, Comment, Time, Reply, Status;
    TStatusTone Tone = TStatusTone::Normal;
    std::string CountdownLabel = "this window will be closed in ... sec";
    bool CountdownVisible = false, StopEnabled = false, TimerEnabled = false;
    uint16_t Countdown = 0;
    // Where the window opens: at (X, Y) with FixedPosition, else where the last popup was.
    bool FixedPosition = false, StayOnTop = true;
    int X = 0, Y = 0;

    // The one-second timer's tick, the buttons, and the window's closing. A tick or a button that closes
    // the popup frees it: the caller must not touch it afterwards.
    void Timer1Timer();
    void StopBtnClick();
    void CloseBtnClick();
    void FormClose();

    void SetFace(std::unique_ptr<TMsgWindowFace> face) { face_ = std::move(face); }

private:
    void Changed();
    std::unique_ptr<TMsgWindowFace> face_;
};

// Opens a popup for the test; without a test, or without windows, nothing.
void ShowPopupMessage(const TCustomTest* test);
// The popups now open, oldest first.
std::vector<TMsgForm*> OpenPopups();

struct TWakeUpRow {
    std::string Time, Test, Status, Method;
};

// What draws the wake-up window: told after each change of the form (Visible among them).
class TWakeUpWindowFace {
public:
    virtual ~TWakeUpWindowFace() = default;
    virtual void Changed() = 0;
};

class TWakeUpForm {
public:
    bool Visible = false;
    int Clicks = 0;
    std::string StopCaption = "Stop sound";
    std::vector<TWakeUpRow> Rows;

    // First click: stops the sound and becomes "Close"; second click: hides the window.
    void StopBtnClick();
    // The window closed by its frame: hidden, the sound stopped.
    void FormHide();
    // The program ends: the sound stops.
    void FormDestroy();

    void SetFace(std::unique_ptr<TWakeUpWindowFace> face);
    bool HasFace() const { return bool(face_); }
    void Changed();

private:
    std::unique_ptr<TWakeUpWindowFace> face_;
};

// The program's one wake-up window.
TWakeUpForm& WakeUpForm();
// Shows the wake-up window and adds a row for the test (or "Action by schedule" without one). A hidden
// window is cleared and starts the sound in a loop; a shown one only gets the row. Without windows,
// nothing.
void ShowWakeUpWindow(const TCustomTest* test, const std::string& soundFile);

}  // namespace nv
