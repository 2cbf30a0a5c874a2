#pragma once
// A scroll area round a part of a window whose layout needs more room than a small screen has. On a
// screen large enough it is not there as far as the layout goes: it asks for its content's own sizes
// and takes its content's size policy, so the window lays out, sizes and looks exactly as with the
// content in its place, and shows no scroll bar. Only when the window's minimum does not fit the
// available area of its screen as the window is shown do all its fitting scroll areas give way (down
// to a small minimum) and the window is cut to that area; their scroll bars then show the rest, while
// what lies outside them (the window's buttons) stays on the screen.
#include <QScrollArea>

namespace nv {

class TScreenFitScroll final : public QScrollArea {
public:
    // Holds content, which should already belong to the window (its place in the focus chain stays).
    explicit TScreenFitScroll(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether it gives way to a small screen now.
    bool Yields() const { return yields_; }
    void SetYields(bool yields);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool yields_ = false;
};

// Lets the window's fitting scroll areas give way when its minimum, with them at their content's, is
// larger than the available area of its screen (its frame counted), and cuts the window's size to that
// area then; otherwise keeps them at their content's. Each of them runs it as the window shows.
void FitScrollsToScreen(QWidget* window);

}  // namespace nv
