#include "widgets/screen_fit_scroll.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>

namespace nv {

namespace {

// What a scroll area that gives way still asks for: room for a few rows and its scroll bars.
const QSize kLeast(120, 120);

void Relayout(QWidget* window) {
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

}  // namespace

TScreenFitScroll::TScreenFitScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Not a stop of its own in the tab order: the focus goes to its content's controls as before (and
    // the area scrolls to the one that takes it).
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(content->sizePolicy());
    setWidgetResizable(true);
    setWidget(content);
}

QSize TScreenFitScroll::sizeHint() const {
    const QWidget* content = widget();
    return content ? content->sizeHint() : QScrollArea::sizeHint();
}

QSize TScreenFitScroll::minimumSizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::minimumSizeHint();
    const QSize least = content->minimumSizeHint().expandedTo(content->minimumSize());
    return yields_ ? least.boundedTo(kLeast) : least;
}

void TScreenFitScroll::SetYields(bool yields) {
    if (yields_ == yields) return;
    yields_ = yields;
    updateGeometry();
}

void TScreenFitScroll::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Shown before the window's own show handling (its place) and before the application keeps it on
    // the screen, so both work on the window's final minimum.
    if (!event->spontaneous()) FitScrollsToScreen(window());
}

void FitScrollsToScreen(QWidget* window) {
    if (!window) return;
    const QList<TScreenFitScroll*> scrolls = window->findChildren<TScreenFitScroll*>();
    if (scrolls.isEmpty()) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    for (TScreenFitScroll* s : scrolls) s->SetYields(false);
    Relayout(window);
    // The frame's margins are known once the window system has framed the window; before that the
    // frame is the inside.
    const QSize room = screen->availableGeometry().size() - (window->frameGeometry().size() - window->size());
    const QSize need = window->layout() ? window->layout()->totalMinimumSize() : window->minimumSizeHint();
    if (need.width() <= room.width() && need.height() <= room.height()) return;
    for (TScreenFitScroll* s : scrolls) s->SetYields(true);
    Relayout(window);
    window->resize(window->size().boundedTo(room));
}

}  // namespace nv
