#pragma once
// The start-up status: progress lines such as "[10:02:03] App Init ..". Without a display the lines are
// kept for the start-up error countdown and echoed to standard output when asked (application mode run
// from a terminal); in service mode they are only kept.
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

private:
    bool echo_;
};

// The status window of the running start-up, or none (before it is created and after it is freed).
TDebugForm* DebugForm();
void SetDebugForm(TDebugForm* form);

// "[" + the time in the long time format + text; text begins with "] ".
std::string StatusLineText(const std::string& text);
// Adds a progress line to the status window, when there is one.
void StatusLine(const std::string& text);

}  // namespace nv
