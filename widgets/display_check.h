#pragma once
// Whether a program has a display to draw its windows on, decided the same way by every program before
// it creates its application object: Qt ends the process (status 134) when the platform it picks cannot
// connect, so the display is tried as that platform would connect, and a DISPLAY that is set but empty,
// names no X server or is malformed is no display.
#include <cstddef>
#include <string>
#include <string_view>

namespace nv {

// A display is there when QT_QPA_PLATFORM names a platform that draws without one (offscreen, minimal,
// vnc, a frame buffer), or when the X server of DISPLAY accepts a connection and has the screen DISPLAY
// names (the first when it names none: a server with no screen is no display), or the compositor of
// WAYLAND_DISPLAY answers and Qt's Wayland platform is installed; a platform named there that needs a
// display (xcb, wayland) needs its own to open. A display gets a few seconds to answer: one that accepts
// and then says nothing is no display. Without a platform named, a compositor taken for want of an X
// server is named to Qt (QT_QPA_PLATFORM=wayland), which would otherwise try X.
bool DisplayPresent();
// Why there is no display, for a message: "" when there is one, "cannot open display <value>" when a
// display named could not be opened, else that DISPLAY (or WAYLAND_DISPLAY) is not set or empty.
std::string NoDisplayReason();

// The exit status of a program with windows only, started where there is no display.
constexpr int kNoDisplayStatus = 1;

// For a program that is nothing but its windows: true when there is a display; otherwise the reason goes
// to standard error ("<program> ... needs a display", or "<program>: cannot open display <value>") and
// the caller ends with kNoDisplayStatus.
bool DisplayForWindows(const std::string& program);

// For a run that draws without showing anything (script mode): without a display Qt draws offscreen.
// True when there is a display.
bool OffscreenWithoutDisplay();

// The compositor's bytes read since the display's "sync" (object 1, request 0, new callback object 2)
// was sent, from at on, as whole messages: each an object id, then its size (top half) and code (bottom
// half). Done: the callback's "done" event came; NeedMore: not yet (at is past the whole messages read);
// NotWayland: something no Wayland message can be.
enum class TWaylandSyncReply { NeedMore, Done, NotWayland };
TWaylandSyncReply ScanWaylandSyncReply(std::string_view got, std::size_t& at);

}  // namespace nv
