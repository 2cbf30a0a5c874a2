#pragma once
// The start-up status: progress lines such as "[10:02:03] App Init ..". Where the program shows windows
// a status window draws them (OnChanged); without a display the lines are kept for the start-up error
// countdown and echoed to standard output when asked (application mode run from a terminal); in service
// mode they are only kept.
#include <functional>
#include <string>
#include <vector>

namespace nv {

class TDebugForm {
public:
    explicit TDebugForm(bool echo) : echo_(echo) {}

    std::vector<std::string> Lines;
    void Add(const std::string& line);
    // Replaces the last line (adds one when there is none).
    void ReplaceLast(const std::string& line);

    // Told after every change of Lines (the status window redraws).
    std::function<void()> OnChanged;
    // A key pressed in the status window, taken once: the start-up error countdown stops on it.
    void NoteKeyPress() { keyPressed_ = true; }
    bool TakeKeyPress() {
        const bool pressed = keyPressed_;
        keyPressed_ = false;
        return pressed;
    }

private:
    bool echo_;
    bool keyPressed_ = false;
};

// The status window of the running start-up, or none (before it is created and after it is freed).
TDebugForm* DebugForm();
void SetDebugForm(TDebugForm* form);

// "[" + the time in the long time format + text; text begins with "] ".
std::string StatusLineText(const std::string& text);
// Adds a progress line to the status window, when there is one.
void StatusLine(const std::string& text);

}  // namespace nv
