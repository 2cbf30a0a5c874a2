#pragma once
// Whether a program has a display to draw its windows on, decided the same way by every program before
// it creates its application object: Qt ends the process (status 134) when the platform it picks cannot
// connect, and a DISPLAY that is set but empty is no display.
#include <string>

namespace nv {

// A display is there when DISPLAY or WAYLAND_DISPLAY is set and not empty, or when QT_QPA_PLATFORM
// names a platform that draws without one (offscreen, minimal, vnc, a frame buffer); a platform named
// there that needs a display (xcb, wayland) still needs the variable of its own.
bool DisplayPresent();

// The exit status of a program with windows only, started where there is no display.
constexpr int kNoDisplayStatus = 1;

// For a program that is nothing but its windows: true when there is a display; otherwise the reason goes
// to standard error ("<program> ... needs a display") and the caller ends with kNoDisplayStatus.
bool DisplayForWindows(const std::string& program);

// For a run that draws without showing anything (script mode): without a display Qt draws offscreen.
// True when there is a display.
bool OffscreenWithoutDisplay();

}  // namespace nv
