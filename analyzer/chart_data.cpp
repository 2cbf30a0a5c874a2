#include "analyzer/chart_data.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

}  // namespace

bool FillChart(const TLogStorage& store, const TTestRow& row, TChartData& data) {
    data = TChartData{};
    if (row.SubItem(0).empty()) {
        data.Title = "Please, select a test";
        return false;
    }
    // The title is drawn whole on every paint: a name of megabytes from a log is cut first.
    data.Title = CutForDisplay(row.Caption(), kNameDisplayLength);
    const int index = store.FindTest(row.Caption(), row.SubItem(0));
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

int64_t SaturatedInt64(double v) {
    constexpr double kTop = 9223372036854775808.0;  // 2^63, the first double above the range
    if (!(v == v)) return 0;
    if (v >= kTop) return std::numeric_limits<int64_t>::max();
    if (v < -kTop) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::round(v));
}

void NonEmptyRange(int64_t& lo, int64_t& hi) {
    if (hi <= lo) {
        if (lo == std::numeric_limits<int64_t>::max()) {
            hi = lo;
            lo = hi - 1;
        } else {
            hi = lo + 1;
        }
    }
    // The drawing works in double, which tells values near the 64-bit ends apart only 1024 or 2048
    // apart: a range narrower than that there is widened until its ends differ.
    while (static_cast<double>(hi) <= static_cast<double>(lo)) {
        if (hi <= std::numeric_limits<int64_t>::max() - 2048)
            hi += 2048;
        else
            lo -= 2048;
    }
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

// An axis: the range shown, and the step whose multiples within it carry a grid line and a label.
struct TAxis {
    double Lo = 0, Hi = 1;
    double Step = 1;
};

// 1, 2, 5, 10, 20, 50, ...: the n-th step of that series.
double NiceStep(int n) {
    static constexpr double kMantissa[] = {1, 2, 5};
    return kMantissa[n % 3] * std::pow(10.0, n / 3);
}

// The series are made once: every layout pass of every chart fits its axes against them.
const std::vector<double>& IntegerSteps() {
    static const std::vector<double> steps = [] {
        std::vector<double> s;
        for (int n = 0; n < 3 * 19; ++n) s.push_back(NiceStep(n));
        return s;
    }();
    return steps;
}

// Steps of the time axis in days: whole minutes that divide an hour or a day, then whole days.
const std::vector<double>& TimeSteps(bool wholeDays) {
    static const auto make = [](bool days) {
        std::vector<double> s;
        if (!days)
            for (int minutes : {1, 2, 5, 10, 15, 30, 60, 120, 180, 240, 360, 720}) s.push_back(minutes / 1440.0);
        for (int n = 0; n < 3 * 8; ++n) s.push_back(NiceStep(n));
        return s;
    };
    static const std::vector<double> minutesAndDays = make(false), days = make(true);
    return wholeDays ? days : minutesAndDays;
}

// Values of the range are compared to the multiples of a step within this share of the step, so that a
// line at the very end of the range is not lost to rounding.
constexpr double kSlack = 1e-6;

// The first step whose lines lie at least minGap pixels apart on an axis of that many pixels. Unless the
// range is fixed (bounds set by hand), it is widened to the lines just outside it, so that both ends
// carry a labelled line.
TAxis FitAxis(double lo, double hi, const std::vector<double>& steps, double pixels, double minGap, bool fixed,
              double minStep = 0) {
    TAxis axis;
    for (double step : steps) {
        if (step < minStep && step != steps.back()) continue;
        axis = {lo, hi, step};
        if (!fixed) {
            axis.Lo = std::floor(lo / step + kSlack) * step;
            axis.Hi = std::ceil(hi / step - kSlack) * step;
            if (axis.Hi <= axis.Lo) axis.Hi = axis.Lo + step;
        }
        // A step as long as the range is the last one tried: the range is then one or two steps long,
        // and a longer one only makes it emptier.
        if (step / (axis.Hi - axis.Lo) * pixels >= minGap || step >= hi - lo) break;
    }
    return axis;
}

std::vector<double> AxisLines(const TAxis& axis) {
    std::vector<double> lines;
    if (axis.Hi <= axis.Lo) return lines;
    const double first = std::ceil(axis.Lo / axis.Step - kSlack), last = std::floor(axis.Hi / axis.Step + kSlack);
    for (double k = first; k <= last && lines.size() < 2000; ++k) lines.push_back(k * axis.Step);
    return lines;
}

// The text of a time-axis label: the date from 1.5 days on, the time below; where the lines of the time
// span a day or more, the time alone would repeat ("12:00" on both days), so the date goes with it.
enum class TTimeFormat { Number, Time, DateTime, Date };

QString AxisText(double v, TTimeFormat format) {
    switch (format) {
        case TTimeFormat::Number: return QString::number(static_cast<qlonglong>(SaturatedInt64(v)));
        case TTimeFormat::Time: return QString::fromStdString(FormatDateTime("hh:nn", v));
        case TTimeFormat::DateTime: return QString::fromStdString(FormatDateTime("ddddd hh:nn", v));
        case TTimeFormat::Date: break;
    }
    return QString::fromStdString(FormatDateTime("ddddd", v));
}

void DrawChartBody(QPainter& p, const int w, const int h, const TChartData& data, const TAnalyzerSettings& s, bool threeD,
                   const TChartBounds& bounds, TChartGeometry* geometry) {
    p.fillRect(0, 0, w, h, ToQColor(s.GrBgColor));
    QFont font("Arial");
    font.setPixelSize(std::clamp(h / 40, 8, 14));
    // Plain pixels: a chart of a few exact colours is saved to GIF without reducing them.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const QFontMetrics fm = p.fontMetrics();
    const int lineH = fm.height();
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
    NonEmptyRange(lo, hi);
    const int depth = threeD ? std::max(2, std::min(w, h) / 60) : 0;
    const int top = lineH + 8 + depth;
    const int plotH = std::max(1, h - 2 * lineH - 16 - depth);

    // Value axis: whole numbers at lines two text lines apart at least, ten intervals at most. Every
    // label is the exact value of its line, so a bar of 5 ends at the line labelled 5.
    // Steps finer than a double tells apart at the range's ends would give lines with the same value.
    const double resolution = std::max(std::abs(static_cast<double>(lo)), std::abs(static_cast<double>(hi))) * 0x1p-52;
    TAxis yAxis = FitAxis(static_cast<double>(lo), static_cast<double>(hi), IntegerSteps(), plotH,
                          std::max(2.0 * lineH, plotH / 10.0), bounds.Set, resolution);
    // Widened to the lines around it, a range at the ends of the 64-bit values would pass them: it ends
    // there instead, and the lines beyond are left out.
    constexpr double kEnd = 9223372036854775808.0;  // 2^63
    yAxis.Lo = std::max(yAxis.Lo, -kEnd);
    yAxis.Hi = std::min(yAxis.Hi, kEnd);
    lo = SaturatedInt64(yAxis.Lo);
    hi = SaturatedInt64(yAxis.Hi);
    NonEmptyRange(lo, hi);
    const std::vector<double> yLines = AxisLines(yAxis);
    int yTextW = 0;
    for (double v : yLines) yTextW = std::max(yTextW, fm.horizontalAdvance(AxisText(v, TTimeFormat::Number)));

    // Time axis: its format by the range shown, its labels as wide as those of the range's ends.
    TTimeFormat format = !data.DateTimeX ? TTimeFormat::Number : xMax - xMin >= 1.5 ? TTimeFormat::Date : TTimeFormat::Time;
    const size_t n = data.Bars.size();
    TAxis xAxis{xMin, xMax, 1};
    std::vector<double> xLines;
    int xTextW = 0;
    int left = 0, right = 0, plotW = 1;
    // The margins leave room for half a label beside the first and the last line; the labels' width
    // depends on the axis fitted to the plot's width, so the fit is made again once the width is known.
    for (int pass = 0; pass < 4; ++pass) {
        left = std::min(w / 3, std::max(yTextW + 8, n ? xTextW / 2 + 2 : 0));
        right = std::max(10, n ? xTextW / 2 + 2 : 0);
        plotW = std::max(1, w - left - right - depth);
        if (n == 0) break;
        const int barW0 = std::max(1, static_cast<int>(plotW / static_cast<double>(n + 1) * 0.7));
        const double pixels = std::max(1, plotW - barW0);
        auto fit = [&](TTimeFormat f) {
            // The widest label of the range's ends, and a gap of two letters.
            const int textW = std::max(fm.horizontalAdvance(AxisText(xMin, f)), fm.horizontalAdvance(AxisText(xMax, f))) +
                              2 * fm.horizontalAdvance('0');
            const std::vector<double>& steps = f == TTimeFormat::Number ? IntegerSteps() : TimeSteps(f == TTimeFormat::Date);
            xAxis = FitAxis(xMin, xMax, steps, pixels, textW, bounds.Set);
            xLines = AxisLines(xAxis);
        };
        if (format == TTimeFormat::DateTime) format = TTimeFormat::Time;
        fit(format);
        if (format == TTimeFormat::Time && xLines.size() > 1 && xLines.back() - xLines.front() >= 1 - kSlack) {
            format = TTimeFormat::DateTime;
            fit(format);
        }
        int widest = 0;
        for (double v : xLines) widest = std::max(widest, fm.horizontalAdvance(AxisText(v, format)));
        if (widest == xTextW) break;
        xTextW = widest;
    }
    xMin = xAxis.Lo;
    xMax = xAxis.Hi;
    const QRect plot(left, top, plotW, plotH);

    const double span = xMax - xMin;
    const int barW = n ? std::max(1, static_cast<int>(plot.width() / static_cast<double>(n + 1) * 0.7)) : 1;
    // A share of the plot; what lies far outside it (a zoom leaves bars out) is drawn from just outside
    // and cut at the plot's edge, so no position leaves the range of a pixel.
    auto share = [](double part, double whole) {
        const double r = part / whole;
        return whole > 0 && r == r ? std::clamp(r, -1.0, 2.0) : 0.5;
    };
    const double valueSpan = static_cast<double>(hi) - static_cast<double>(lo);
    auto yOf = [&](double v) {
        return plot.bottom() - static_cast<int>(std::lround(share(v - static_cast<double>(lo), valueSpan) * plot.height()));
    };
    // Bars are centred on their x value, inside the plot by half a bar at each end; the lines with them.
    auto xOf = [&](double x) {
        return plot.left() + barW / 2 + static_cast<int>(std::lround(share(x - xMin, span) * (plot.width() - barW)));
    };

    if (geometry) *geometry = {plot.left(), plot.top(), plot.width(), plot.height(), xMin, xMax, lo, hi, {}, {}};
    // Grid and axis labels; a label's letters are centred on its line.
    for (double v : yLines) {
        const int y = yOf(v);
        p.setPen(ToQColor(s.GrGridColor));
        p.drawLine(plot.left(), y, plot.right(), y);
        const QString text = AxisText(v, TTimeFormat::Number);
        const QRect ink = fm.tightBoundingRect(text);
        p.setPen(ToQColor(s.GrTextColor));
        p.drawText(plot.left() - 4 - fm.horizontalAdvance(text), y - (ink.top() + ink.bottom()) / 2, text);
        if (geometry) geometry->YLabels.push_back({y, text.toStdString()});
    }
    if (n > 0) {
        int lastRight = -1;
        for (double v : xLines) {
            const int x = xOf(v);
            const QString text = AxisText(v, format);
            const int tw = fm.horizontalAdvance(text);
            const int textLeft = x - tw / 2;
            // A label that would be cut at the image's edge or run into the one before is left out with
            // its line (the fit above leaves room, so this guards only very narrow images).
            if (textLeft < 1 || textLeft + tw > w - 1 || textLeft <= lastRight) continue;
            lastRight = textLeft + tw + 1;
            p.setPen(ToQColor(s.GrGridColor));
            p.drawLine(x, plot.top(), x, plot.bottom());
            p.setPen(ToQColor(s.GrTextColor));
            p.drawText(textLeft, plot.bottom() + 6 + fm.ascent(), text);
            if (geometry) geometry->XLabels.push_back({x, text.toStdString()});
        }
    }

    // Bars: as wide as their share of the axis allows (at least one pixel).
    if (n == 0) return;
    const bool sides = threeD && w / static_cast<double>(n) > 4;
    const int zeroY = yOf(0);
    p.setPen(Qt::NoPen);
    // Zoomed, bars outside the ranges are cut at the plot's edges.
    if (bounds.Set) p.setClipRect(plot.adjusted(0, -depth, depth, 0));
    for (size_t i = 0; i < n; ++i) {
        const auto& b = data.Bars[i];
        const int cx = xOf(b.X);
        const int barTop = std::min(yOf(static_cast<double>(b.Value)), zeroY), bottom = std::max(yOf(static_cast<double>(b.Value)), zeroY);
        const QColor c = ToQColor(ChartBarColor(b.Class, s));
        const QRect r(cx - barW / 2, barTop, barW, std::max(1, bottom - barTop));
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
