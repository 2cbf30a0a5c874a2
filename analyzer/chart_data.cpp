#include "analyzer/chart_data.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "analyzer/test_statistics.h"
#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"

namespace nv::tessaly {

namespace {

bool dateWarningShown = false;  // once per program run

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

char ClassOf(int status) {
    switch (status) {
        case 1:
        case 7: return 'G';
        case 2:
        case 8:
        case 10: return 'B';
        case 3:
        case 4: return 'U';
        default: return '0';
    }
}

QString Label(double v, bool dateTime, bool days) {
    if (!dateTime) return QString::number(static_cast<qlonglong>(std::llround(v)));
    return QString::fromStdString(FormatDateTime(days ? "ddddd" : "hh:nn", v));
}

}  // namespace

bool FillChart(const TLogStorage& store, const TTestRow& row, TChartData& data) {
    data = TChartData{};
    if (row.SubItem(0).empty()) {
        data.Title = "Please, select a test";
        return false;
    }
    data.Title = row.Caption;
    const int index = store.FindTest(row.Caption, row.SubItem(0));
    if (index < 0) return true;
    const TLogList& list = *store.Item(index);
    bool sequence = false;
    double previousX = 0;
    for (int k = 2; k < list.Count(); ++k) {
        const TLogLine& line = list.Line(k);
        if (!store.InDateRange(line)) continue;
        double x;
        if (!sequence && line.DateOk) {
            x = line.Date;
        } else {
            if (!sequence && !dateWarningShown) {
                dateWarningShown = true;
                CurrentPrompt().ShowMessage("Wrong date/time format in the log\rProbably regional settings was changed\rTime scaling disabled");
            }
            sequence = true;
            x = previousX + 1;
        }
        previousX = x;
        const int status = StatusIndexOf(LineField(line.Text(), 2));
        if (status < 0 || status == 9 || status == 11 || status == 12) continue;
        data.Bars.push_back({x, ChartReplyValue(LineField(line.Text(), 3)), ClassOf(status)});
    }
    data.DateTimeX = !data.Bars.empty() && data.Bars.front().X > 2;
    return true;
}

TColor ChartBarColor(char barClass, const TAnalyzerSettings& s) {
    switch (barClass) {
        case 'G': return s.GrAliveColor;
        case 'B': return s.GrDeadColor;
        case 'U': return s.GrUnknownColor;
        default: return s.GrOtherTestsColor;
    }
}

void DrawChart(QImage& image, const TChartData& data, const TAnalyzerSettings& s, bool threeD,
               const TChartBounds& bounds, TChartGeometry* geometry) {
    QPainter p(&image);
    DrawChart(p, image.width(), image.height(), data, s, threeD, bounds, geometry);
}

namespace {

void DrawChartBody(QPainter& p, const int w, const int h, const TChartData& data, const TAnalyzerSettings& s, bool threeD,
                   const TChartBounds& bounds, TChartGeometry* geometry) {
    p.fillRect(0, 0, w, h, ToQColor(s.GrBgColor));
    QFont font("Arial");
    font.setPixelSize(std::clamp(h / 40, 8, 14));
    // Plain pixels: a chart of a few exact colours is saved to GIF without reducing them.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const int lineH = p.fontMetrics().height();
    p.setPen(ToQColor(s.GrTitleColor));
    p.drawText(QRect(0, 2, w, lineH + 2), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(data.Title));

    // Value range: from 0 (or the lowest negative value) to the highest value, never empty.
    int64_t lo = 0, hi = 0;
    double xMin = 0, xMax = 0;
    if (!data.Bars.empty()) {
        xMin = xMax = data.Bars.front().X;
        for (const auto& b : data.Bars) {
            lo = std::min(lo, b.Value);
            hi = std::max(hi, b.Value);
            xMin = std::min(xMin, b.X);
            xMax = std::max(xMax, b.X);
        }
    }
    if (bounds.Set) {
        lo = bounds.YMin;
        hi = bounds.YMax;
        xMin = bounds.XMin;
        xMax = bounds.XMax;
    }
    if (hi <= lo) hi = lo + 1;
    const int depth = threeD ? std::max(2, std::min(w, h) / 60) : 0;
    const QString hiText = QString::number(static_cast<qlonglong>(hi));
    const int left = std::min(w / 3, p.fontMetrics().horizontalAdvance(hiText) + 8);
    const QRect plot(left, lineH + 8 + depth, std::max(1, w - left - 10 - depth), std::max(1, h - 2 * lineH - 16 - depth));

    if (geometry) *geometry = {plot.left(), plot.top(), plot.width(), plot.height(), xMin, xMax, lo, hi};
    // Grid and axis labels.
    const bool days = data.DateTimeX && xMax - xMin >= 1.5;
    p.setPen(ToQColor(s.GrGridColor));
    constexpr int kGridLines = 5;
    for (int i = 0; i <= kGridLines; ++i) {
        const int y = plot.bottom() - plot.height() * i / kGridLines;
        p.setPen(ToQColor(s.GrGridColor));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(ToQColor(s.GrTextColor));
        const double v = static_cast<double>(lo) + static_cast<double>(hi - lo) * i / kGridLines;
        p.drawText(QRect(0, y - lineH / 2, left - 4, lineH), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(static_cast<qlonglong>(std::llround(v))));
    }
    if (!data.Bars.empty()) {
        constexpr int kXLabels = 4;
        for (int i = 0; i <= kXLabels; ++i) {
            const int x = plot.left() + plot.width() * i / kXLabels;
            p.setPen(ToQColor(s.GrGridColor));
            p.drawLine(x, plot.top(), x, plot.bottom());
            p.setPen(ToQColor(s.GrTextColor));
            const double v = xMin + (xMax - xMin) * i / kXLabels;
            p.drawText(QRect(x - 60, plot.bottom() + 4, 120, lineH), Qt::AlignHCenter | Qt::AlignTop, Label(v, data.DateTimeX, days));
        }
    }

    // Bars: centred on their x value, as wide as their share of the axis allows (at least one pixel).
    const size_t n = data.Bars.size();
    if (n == 0) return;
    const double span = xMax - xMin;
    const int barW = std::max(1, static_cast<int>(plot.width() / static_cast<double>(n + 1) * 0.7));
    const bool sides = threeD && w / static_cast<double>(n) > 4;
    auto yOf = [&](int64_t v) {
        return plot.bottom() - static_cast<int>(std::llround(static_cast<double>(v - lo) * plot.height() / static_cast<double>(hi - lo)));
    };
    const int zeroY = yOf(0);
    p.setPen(Qt::NoPen);
    // Zoomed, bars outside the ranges are cut at the plot's edges.
    if (bounds.Set) p.setClipRect(plot.adjusted(0, -depth, depth, 0));
    for (size_t i = 0; i < n; ++i) {
        const auto& b = data.Bars[i];
        const double rel = span > 0 ? (b.X - xMin) / span : 0.5;
        const int cx = plot.left() + barW / 2 + static_cast<int>(std::llround(rel * (plot.width() - barW)));
        const int top = std::min(yOf(b.Value), zeroY), bottom = std::max(yOf(b.Value), zeroY);
        const QColor c = ToQColor(ChartBarColor(b.Class, s));
        const QRect r(cx - barW / 2, top, barW, std::max(1, bottom - top));
        p.fillRect(r, c);
        if (sides) {
            const QColor dark = c.darker(160);
            p.setBrush(dark);
            p.drawPolygon(QPolygon({QPoint(r.right() + 1, r.top()), QPoint(r.right() + 1 + depth, r.top() - depth),
                                    QPoint(r.right() + 1 + depth, r.bottom() - depth), QPoint(r.right() + 1, r.bottom())}));
            p.setBrush(c.darker(120));
            p.drawPolygon(QPolygon({QPoint(r.left(), r.top()), QPoint(r.left() + depth, r.top() - depth),
                                    QPoint(r.right() + 1 + depth, r.top() - depth), QPoint(r.right() + 1, r.top())}));
        }
    }
}

}  // namespace

void DrawChart(QPainter& p, int w, int h, const TChartData& data, const TAnalyzerSettings& s, bool threeD,
               const TChartBounds& bounds, TChartGeometry* geometry) {
    p.save();
    DrawChartBody(p, w, h, data, s, threeD, bounds, geometry);
    p.restore();
}

TRgbImage ToRgbImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TRgbImage out;
    out.Width = rgb.width();
    out.Height = rgb.height();
    out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height);
    for (int y = 0; y < out.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < out.Width; ++x) out.Pixels[static_cast<size_t>(y) * out.Width + x] = line[x] & 0xFFFFFF;
    }
    return out;
}

}  // namespace nv::tessaly
