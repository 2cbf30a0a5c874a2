#pragma once
// What the pause dialog shows and checks, apart from drawing: the pause ends of monitoring and alerting
// and the four action profiles run when either is stopped or started. It reads the [MonitorPause] and
// [AlertsPause] settings on activation and writes them back only on an accepted OK. The clock is the
// program's (tests install a fixed one). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

// The four profile slots, in the order OK checks them.
enum TPauseSlot : int { kMonStopSlot = 0, kMonStartSlot = 1, kAlertStopSlot = 2, kAlertStartSlot = 3 };

struct TPauseGroup {
    bool Paused = false;   // the "Pause ... till" box
    TDateTime Date = 0;    // the date picker (whole days)
    TDateTime Time = 0;    // the time picker (fraction of a day)
    TDateTime MinDate = 0; // the earliest date the picker allows: today
    bool UseStop = false;  // "Start action profile every time ... is stopped/paused"
    bool UseStart = false; // "... is started/resumed"
};

class TPauseModel {
public:
    // Activation: the settings and the clock read again.
    void Activate();

    TPauseGroup Monitor, Alerts;
    int32_t Profile[4] = {-1, -1, -1, -1};  // the slots' profile ids, -1 none

    // The action profiles' names in list order, and the position of a slot's profile (-1 none).
    static std::vector<std::string> ProfileNames();
    int ComboIndex(int slot) const;
    // A combo's choice (-1 none); the warning to show, or empty.
    std::string ChooseProfile(int slot, int index);
    // A profile the editor returned (-1: the slot keeps its profile); the warning to show, or empty.
    std::string EditedProfile(int slot, int32_t profileId);

    // Where OK sends the focus when it refuses.
    enum TFocus { kNoFocus, kMonitorTime, kAlertsTime, kCombo0 };
    struct TOkAnswer {
        bool Accepted = false;
        std::string Message;
        int Focus = kNoFocus;  // kCombo0 + slot for a combo
    };
    // The checks of OK; accepted, the settings are published (the caller saves them).
    TOkAnswer Ok();

    static const char* const kNoScheduledWarning;
};

}  // namespace nv
