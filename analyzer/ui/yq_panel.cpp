/*
 * Lets a panel, or its parent, be dragged by moving a rubber band and shifting the widget itself
 * only on release. Press records the start and grabs the mouse, moves reposition the band, and
 * release drops the band and applies the whole travel. The derived panel replaces the plain
 * background with a black layer of adjustable strength and a border.
 */
#include "analyzer/ui/yq_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <functional>

namespace nv::tessaly {

TYQPanel::TYQPanel(QWidget* parent) : QFrame(parent) {}

void TYQPanel::paintEvent(QPaintEvent* event) {
    if (!Transparent) {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
    }
    QFrame::paintEvent(event);
}

void TYQPanel::mousePressEvent(QMouseEvent* event) {
    if (MoveMode == TMoveMode::mwNone || event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    QWidget* moved = Moved();
    QWidget* area = moved->parentWidget();
    if (!area) return;
    // Global coordinates keep the travel independent of which widget moves and of where the panel
    // lies in it.
    start_ = current_ = event->globalPosition().toPoint();
    dragging_ = true;
    grabMouse();
    // The band is a child of the moved widget's parent, so it takes that widget's geometry
    // unconverted.
    band_ = new QRubberBand(QRubberBand::Rectangle, area);
    band_->setGeometry(moved->geometry());
    band_->show();
}

void TYQPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QFrame::mouseMoveEvent(event);
    current_ = event->globalPosition().toPoint();
    band_->setGeometry(Moved()->geometry().translated(current_ - start_));
}

void TYQPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QFrame::mouseReleaseEvent(event);
    dragging_ = false;
    releaseMouse();
    delete band_;
    band_ = nullptr;
    const QPoint travel = event->globalPosition().toPoint() - start_;
    // A click without travel moves nothing and does not call OnMoved.
    if (!travel.isNull()) {
        Moved()->move(Moved()->pos() + travel);
        if (OnMoved) OnMoved();
    }
    update();
}

TSemiTransparentPanel::TSemiTransparentPanel(QWidget* parent) : TYQPanel(parent) {}

void TSemiTransparentPanel::SetTransparentValue(int value) {
    value = std::clamp(value, 0, 100);
    if (value == value_) return;
    value_ = value;
    Transparent = value != 0;
    update();
}

void TSemiTransparentPanel::paintEvent(QPaintEvent* event) {
    if (value_ == 0) return TYQPanel::paintEvent(event);
    QPainter p(this);
    // The value 40 gives alpha 255 * 60 / 100 = 153; at 100 the fill is skipped, though the border
    // is still drawn.
    if (value_ < 100) p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(255.0 * (100 - value_) / 100.0))));
    p.setPen(BorderColor);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both
    // shrink by one to keep it inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    (void)event;
}

}  // namespace nv::tessaly
