#pragma once
// A window's place and size as they come back from a settings file, the registry or an earlier showing,
// fitted to the screen before the window takes them: the numbers come from outside, and a size of
// 2147483647 would otherwise have the window system allocate its picture, or a place far off every
// screen would leave the window where nobody reaches it.
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

class QWidget;

namespace nv {

// The saved numbers as they were read; a place without Left and Top keeps the window's own place.
struct TSavedPlace {
    std::optional<int64_t> Left, Top;
    std::optional<int64_t> Width, Height;
};

// The rectangle the window takes on a screen whose available area is `available`: the size is cut to
// that area (and raised to `minimum`, unless that is larger than the area); the place is kept while the
// window's top edge lies on the area and a strip of it (64 pixels, or its whole width) overlaps the
// area; otherwise the window is moved the least distance that puts it wholly inside. `current` gives
// what the saved place leaves out.
QRect FitToScreen(const TSavedPlace& saved, const QRect& current, const QRect& available, QSize minimum = {});

// Which corner the saved Left and Top name: the inside's (geometry()) or the frame's (pos()), as the
// window's own saving wrote them.
enum class TPlaceOf { Inner, Frame };

// The window takes the saved place fitted to the available area of the screen that holds the saved
// place (else its own screen, else the primary one).
void RestorePlace(QWidget* window, const TSavedPlace& saved, TPlaceOf of = TPlaceOf::Inner);

// Where a window whose frame is `frame` goes on an area: its frame cut to the area's size (the inside
// not below `minimum`, the frame's own margins `margins` counted) and moved the least distance that puts
// it wholly inside; a frame still larger than the area keeps its top left corner on the area's.
// Returns the window's frame rectangle.
QRect KeepInside(const QRect& frame, const QSize& margins, const QRect& available, QSize minimum = {});

// A top-level window about to show (a main window, a tool window, a dialog, a message box) is kept
// inside the available area of its screen by KeepInside: a size or place decided for a larger screen,
// by the window's own code or by a saved placement, never leaves its title or buttons out of reach.
// Maximised, full-screen and minimised windows are the window system's; pop-ups place themselves.
void KeepOnScreen(QWidget* window);

// A dialog whose place is kept for the run: it takes `kept`, its place when it last closed, fitted to the
// screen (RestorePlace), or at its first opening the middle of the screen. Called before the dialog shows,
// it is placed when it shows, with the size it then has.
void PlaceKeptForRun(QWidget* dialog, const std::optional<QPoint>& kept);

}  // namespace nv
