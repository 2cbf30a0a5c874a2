/*
 * Keeps windows where the user can see and reach them. FitToScreen and KeepInside compute
 * rectangles without touching a widget; RestorePlace and KeepOnScreen choose a screen, feed them
 * its available area and apply the result. FitToScreen leaves the frame out of its sums, while
 * KeepInside counts its margins. PlaceKeptForRun, called on a hidden dialog, sets a filter that
 * calls it again at the first show.
 */
#include "widgets/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace nv {

namespace {

// How much of the window stays on the area for a place to be kept: enough to grab and drag it.
constexpr int64_t kReachable = 64;

// Places its dialog once, when the dialog first shows.
class TPlaceAtShow : public QObject {
public:
    // The dialog owns the filter, so one that is never shown still frees it.
    TPlaceAtShow(QWidget* dialog, const std::optional<QPoint>& kept) : QObject(dialog), kept_(kept) {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            // The filter goes first, so a later show does not place the dialog again. At its Show
            // event the dialog already counts as visible, which takes PlaceKeptForRun past the
            // branch that would set another filter.
            watched->removeEventFilter(this);
            PlaceKeptForRun(static_cast<QWidget*>(watched), kept_);
            deleteLater();
        }
        return false;
    }

private:
    std::optional<QPoint> kept_;
};

}  // namespace

QRect FitToScreen(const TSavedPlace& saved, const QRect& current, const QRect& available, QSize minimum) {
    if (available.isEmpty()) return current;
    // 64-bit throughout: a saved place of 2147483647 plus a width is no int.
    const int64_t areaLeft = available.left(), areaTop = available.top();
    const int64_t areaWidth = available.width(), areaHeight = available.height();
    auto side = [](std::optional<int64_t> value, int64_t own, int64_t least, int64_t most) {
        const int64_t v = value.value_or(own);
        // A minimum larger than the area is cut to it, so the lower bound never exceeds the upper:
        // a minimum of 2500 on 1920 gives 1920.
        return std::clamp<int64_t>(v, std::min<int64_t>(std::max<int64_t>(least, 1), most), most);
    };
    const int64_t w = side(saved.Width, current.width(), minimum.width(), areaWidth);
    const int64_t h = side(saved.Height, current.height(), minimum.height(), areaHeight);
    int64_t x = saved.Left.value_or(current.x()), y = saved.Top.value_or(current.y());
    const int64_t overlap = std::min(x + w, areaLeft + areaWidth) - std::max(x, areaLeft);
    // A place partly off the area is kept if enough of it shows. On an area 1920 wide from 0, with
    // the top in range, a width of 400 at -300 shows 100 and stays; at 1880 it shows 40 and moves
    // to 1520.
    const bool reachable = y >= areaTop && y <= areaTop + areaHeight - std::min(kReachable, h) &&
                           overlap >= std::min(kReachable, w);
    if (!reachable) {
        x = std::clamp(x, areaLeft, areaLeft + areaWidth - w);
        y = std::clamp(y, areaTop, areaTop + areaHeight - h);
    }
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

void RestorePlace(QWidget* window, const TSavedPlace& saved, TPlaceOf of) {
    QScreen* screen = nullptr;
    // Checked before the cast, since a saved value may not fit an int.
    if (saved.Left && saved.Top && *saved.Left >= INT32_MIN && *saved.Left <= INT32_MAX && *saved.Top >= INT32_MIN &&
        *saved.Top <= INT32_MAX)
        screen = QGuiApplication::screenAt(QPoint(static_cast<int>(*saved.Left), static_cast<int>(*saved.Top)));
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect fitted = FitToScreen(saved, window->geometry(), available, window->minimumSize());
    // setGeometry places the inside of a window and move its frame, so a place taken of the inside
    // needs the former.
    if ((saved.Width || saved.Height) && of == TPlaceOf::Inner) {
        window->setGeometry(fitted);
        return;
    }
    if (saved.Width || saved.Height) window->resize(fitted.size());
    window->move(fitted.topLeft());
}

QRect KeepInside(const QRect& frame, const QSize& margins, const QRect& available, QSize minimum) {
    if (available.isEmpty()) return frame;
    // The minimum is applied after the area and wins over it.
    const QSize inner = (frame.size() - margins)
                            .boundedTo(available.size() - margins)
                            .expandedTo(minimum)
                            .expandedTo(QSize(1, 1));
    const QSize outer = inner + margins;
    auto place = [](int at, int length, int areaStart, int areaLength) {
        // A window as large as the area or larger starts at the area's edge, which also keeps
        // clamp's bounds in order.
        if (length >= areaLength) return areaStart;
        return std::clamp(at, areaStart, areaStart + areaLength - length);
    };
    return QRect(QPoint(place(frame.x(), outer.width(), available.x(), available.width()),
                        place(frame.y(), outer.height(), available.y(), available.height())),
                 outer);
}

void KeepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::SplashScreen) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's margins are known once the window system has framed the window; before that the
    // frame is the inside.
    const QSize margins = frame.size() - window->size();
    const QRect kept = KeepInside(frame, margins, screen->availableGeometry(), window->minimumSize());
    // resize takes the inside, so the margins come off again.
    if (kept.size() != frame.size()) window->resize(kept.size() - margins);
    if (kept.topLeft() != frame.topLeft()) window->move(kept.topLeft());
}

void PlaceKeptForRun(QWidget* dialog, const std::optional<QPoint>& kept) {
    if (!dialog->isVisible()) {
        new TPlaceAtShow(dialog, kept);
        return;
    }
    if (kept) {
        // No size is passed, so the dialog keeps its own.
        RestorePlace(dialog, {kept->x(), kept->y(), std::nullopt, std::nullopt});
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = dialog->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        dialog->move(r.topLeft());
    }
}

}  // namespace nv
