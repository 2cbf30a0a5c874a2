/*
 * Draws a desktop monitor showing a line chart, built from plain shapes. Positions and sizes are
 * fractions of the area's shorter side, so the picture scales with the area, while pen widths and
 * corner radii stay fixed in pixels. Painting runs back to front, stand, frame, glass, grid, line,
 * marker, because each shape covers what lies under it.
 */
#include "setup/install/setup_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace nv::setup {

void PaintSetupPicture(QPainter& painter, const QRect& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(area.width(), area.height());
    // With a side of 100 the screen starts 38 above the centre and ends 22 below it; the stand's
    // foot then ends at 39, which keeps the whole picture vertically centred.
    const QRectF screen(area.center().x() - side * 0.45, area.center().y() - side * 0.38, side * 0.9, side * 0.6);
    // The stand, then the screen with its frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 70));
    painter.drawRect(QRectF(screen.center().x() - side * 0.06, screen.bottom(), side * 0.12, side * 0.12));
    painter.drawRoundedRect(QRectF(screen.center().x() - side * 0.22, screen.bottom() + side * 0.11, side * 0.44,
                                   side * 0.06),
                            3, 3);
    painter.setBrush(QColor(40, 40, 48));
    painter.drawRoundedRect(screen, 6, 6);
    const QRectF glass = screen.adjusted(side * 0.04, side * 0.04, -side * 0.04, -side * 0.04);
    painter.setBrush(QColor(12, 36, 24));
    painter.drawRect(glass);
    // A grid and a reply-time line with one alert peak.
    painter.setPen(QPen(QColor(30, 90, 50), 1));
    for (int i = 1; i < 4; ++i) {
        const double y = glass.top() + glass.height() * i / 4;
        painter.drawLine(QPointF(glass.left(), y), QPointF(glass.right(), y));
    }
    // Fractions of the glass height counted from its top, so a smaller value lies higher: 0.15 is
    // the peak.
    static const double kValues[] = {0.55, 0.6, 0.5, 0.58, 0.45, 0.52, 0.15, 0.5, 0.56, 0.48, 0.53, 0.5};
    constexpr int n = sizeof kValues / sizeof kValues[0];
    QPainterPath line;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the first point on the left edge and the last on the right edge.
        const QPointF p(glass.left() + glass.width() * i / (n - 1), glass.top() + glass.height() * kValues[i]);
        if (i == 0) line.moveTo(p);
        else line.lineTo(p);
    }
    painter.setPen(QPen(QColor(80, 230, 110), 2));
    // The glass brush is still set here, and drawPath would fill the open line's shape with it,
    // over the grid.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 60, 50));
    // Index 6 is the place of 0.15 in kValues; when the table changes, this must follow it.
    const QPointF peak(glass.left() + glass.width() * 6 / (n - 1), glass.top() + glass.height() * kValues[6]);
    painter.drawEllipse(peak, side * 0.03, side * 0.03);
    painter.restore();
}

}  // namespace nv::setup
