/*
 * Keeps a bounded history of samples for three lines and turns it into coordinates and label texts
 * for painting. A paint runs paintEvent, DrawChart and Figure in turn: Figure computes a
 * TChartFigure from the samples and settings, and DrawChart renders it. AddValue and SetListSize
 * together keep a line no longer than listSize_, which Figure relies on to fit the samples into
 * the width.
 */
#include "widgets/monitor_chart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/base/datetime.h"

namespace nv {
namespace {

// The nearest integer, halves to the even neighbour (the default rounding mode).
int N(double x) { return static_cast<int>(std::nearbyint(x)); }
// The integer part, towards zero.
int T(double x) { return static_cast<int>(std::trunc(x)); }

// TColor holds red in its lowest byte and blue in its third: 0x800000 gives red 0, green 0, blue
// 128.
QColor Q(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// "%3.1f" with the decimal separator of the format settings, independent of the C locale.
std::string OneDecimal(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    std::string s(buf, r.ptr);
    if (const size_t dot = s.find('.'); dot != std::string::npos) s[dot] = FormatSettings()->DecimalSeparator;
    if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
    return s;
}

}  // namespace

TYQMonitor::TYQMonitor(QWidget* Owner) : QWidget(Owner) {}

void TYQMonitor::AddValue(size_t line, int32_t sample) {
    auto& samples = lines_[line];
    // Testing for equality is enough, because SetListSize has already trimmed longer lines.
    if (static_cast<int>(samples.size()) == listSize_) samples.erase(samples.begin());
    samples.push_back(sample);
    update();
}

void TYQMonitor::Clear() {
    for (auto& samples : lines_) samples.clear();
    update();
}

void TYQMonitor::SetListSize(int value) {
    if (value <= 0 || value == listSize_) return;
    // Trim from the front before the limit drops: with 10 samples and a new size of 4 the first 6
    // go. Otherwise AddValue's equality test would miss the limit and the line would keep growing.
    for (auto& samples : lines_)
        if (static_cast<int>(samples.size()) > value) samples.erase(samples.begin(), samples.end() - value);
    listSize_ = value;
    update();
}

int32_t TYQMonitor::MaxSample() const {
    int32_t top = 0;
    for (const auto& samples : lines_)
        for (int32_t v : samples) top = std::max(top, v);
    return top;
}

// A maximum of 0 means scaling to the largest stored sample.
double TYQMonitor::Top() const { return maxValue_ != 0 ? maxValue_ : MaxSample(); }

TChartFigure TYQMonitor::Figure(int width, int height, int textHeight) const {
    TChartFigure f;
    const double top = Top();
    if (xGrids_ > 0) {
        const double step = static_cast<double>(width) / xGrids_;
        for (int i = 1; i <= xGrids_; ++i) f.GridX.push_back(N(i * step));
    }
    if (yGrids_ > 0) {
        const double step = static_cast<double>(height) / yGrids_;
        for (int i = 1; i <= yGrids_; ++i) f.GridY.push_back(N(i * step));
        if (showYValues_ && textHeight < step)
            for (int j = 1; j <= yGrids_; ++j) {
                // With 4 grids a top of 100 gives 75, 50, 25, 0 as integers (33.3 >= 4); a top of
                // 10 gives 7.5, 5.0, 2.5, 0.0, since 3.3 < 4 asks for a decimal.
                const double v = top - top * j / yGrids_;
                const std::string text = top / 3 >= yGrids_ ? std::to_string(N(v)) : OneDecimal(v);
                f.Labels.push_back({1, N(j * step) - textHeight, text});
            }
    }
    // Without a positive top there is no scale to divide by, so no sample lines are drawn.
    if (top > 0 && height > 0 && listSize_ > 0) {
        const double scale = top / height;
        const double xStep = static_cast<double>(width) / listSize_;
        const int lift = Show0Value ? 1 : 0;
        const int from0 = StartFrom0 ? 1 : 0;
        // With height 200 and top 100, sample 50 lands at 100 and sample 0 at 200, just below the
        // last pixel row; the lift of Show0Value brings it to 199 and into view.
        const auto y = [&](int32_t v) { return height - T(v / scale) - lift; };
        for (size_t l = 0; l < 3; ++l) {
            const auto& samples = lines_[l];
            if (samples.empty()) continue;
            // Two pixels sideways per line keep lines with equal samples apart.
            const int shift = 2 * static_cast<int>(l);
            TChartPolyline p{static_cast<int>(l) + 1, colorLine_[l], lineWidth_[l], {}};
            // Starting from the baseline puts sample i at step i + 1, so a full list ends at the
            // right edge; otherwise it sits at step i and a full list ends one step short.
            if (from0) {
                p.Points.emplace_back(shift, height - lift);
                for (size_t i = 0; i < samples.size(); ++i)
                    p.Points.emplace_back(N((i + 1) * xStep) + shift, y(samples[i]));
            } else {
                p.Points.emplace_back(0, y(samples[0]));
                for (size_t i = 1; i < samples.size(); ++i) p.Points.emplace_back(N(i * xStep) + shift, y(samples[i]));
            }
            f.Lines.push_back(std::move(p));
        }
    }
    if (showMaxVal_) {
        f.HasMaxText = true;
        f.MaxText = {2, 2, std::to_string(N(Top()))};
    }
    return f;
}

void TYQMonitor::DrawChart(QPainter& canvas) const {
    canvas.setFont(font());
    const QFontMetrics metrics(font());
    const TChartFigure f = Figure(width(), height(), metrics.height());
    const QColor back = Q(color_);
    canvas.fillRect(0, 0, width(), height(), back);
    // Texts are written on the background colour, as over a solid brush.
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setBackground(back);
    canvas.setPen(QPen(Q(colorGrid_), 1, Qt::SolidLine));
    for (int x : f.GridX) canvas.drawLine(x, 0, x, height());
    for (int yy : f.GridY) canvas.drawLine(0, yy, width(), yy);
    const auto text = [&](const TChartText& t) {
        // drawText takes the baseline, while TChartText holds the top edge.
        canvas.drawText(t.X, t.Y + metrics.ascent(), QString::fromStdString(t.Text));
    };
    canvas.setPen(Q(fontColor_));
    for (const TChartText& t : f.Labels) text(t);
    for (const TChartPolyline& p : f.Lines) {
        canvas.setPen(QPen(Q(p.Color), p.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        std::vector<QPoint> points;
        for (const auto& [px, py] : p.Points) points.emplace_back(px, py);
        canvas.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    if (f.HasMaxText) {
        canvas.setPen(Q(fontColor_));
        text(f.MaxText);
    }
}

void TYQMonitor::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    DrawChart(canvas);
    if (OnPaint) OnPaint(*this, canvas);
}

// The list size is set before the samples are copied, so that they fit dest's limit. The final
// update covers the plain fields and the samples, which request no repaint themselves.
void TYQMonitor::AssignTo(TYQMonitor& dest) const {
    dest.Clear();
    dest.setFont(font());
    dest.SetFontColor(fontColor_);
    dest.SetColor(color_);
    dest.SetColorGrid(colorGrid_);
    dest.SetXGrids(xGrids_);
    dest.SetYGrids(yGrids_);
    dest.SetListSize(listSize_);
    dest.SetColorLine1(colorLine_[0]);
    dest.SetColorLine2(colorLine_[1]);
    dest.SetColorLine3(colorLine_[2]);
    dest.SetLine1Width(lineWidth_[0]);
    dest.SetLine2Width(lineWidth_[1]);
    dest.SetLine3Width(lineWidth_[2]);
    dest.SetMaxValue(maxValue_);
    dest.SetShowMaxVal(showMaxVal_);
    dest.Show0Value = Show0Value;
    dest.StartFrom0 = StartFrom0;
    for (size_t l = 0; l < 3; ++l) dest.lines_[l] = lines_[l];
    dest.update();
}

}  // namespace nv
