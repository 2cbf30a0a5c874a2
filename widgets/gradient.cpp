/*
 * Paints a two-colour blend as overlapping solid shapes. GradientBands turns size, colours, style
 * and steps into a list of bands, and paintEvent fills them in order, then lets OnPaint draw on
 * top. The list is made anew at each paint, so a setter needs only to store its value and request
 * an update.
 */
#include "widgets/gradient.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nv {

namespace {

// Whole pixels and colour parts are taken toward zero.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Mixes each colour byte on its own, with i from 0 to last, so both ends come out exact; last must
// not be 0. From 200 to 100 at i = 1 of 3 the byte is 166.67, cut to 166.
TColor Blend(TColor from, TColor to, int i, int last) {
    TColor out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (from >> shift) & 0xFF;
        const int b = (to >> shift) & 0xFF;
        const int part = Trunc(a + static_cast<double>((b - a) * i) / last);
        out |= static_cast<TColor>(std::clamp(part, 0, 255)) << shift;
    }
    return out;
}

}  // namespace

std::vector<TGradientBand> GradientBands(int W, int H, TColor Color, TColor Color2, TGradientStyle Style, int Steps) {
    std::vector<TGradientBand> bands;
    if (W <= 0 || H <= 0) return bands;
    int extent = 0;
    switch (Style) {
        case gsVertical: extent = H; break;
        case gsHorizontal: extent = W; break;
        // Half the diagonal, so the first circle reaches the corners: a 30 x 40 box gives 25.
        case gsCircle: extent = Trunc(std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H) / 2); break;
        case gsSquare:
        case gsRectangle: extent = std::max(W, H) / 2; break;
    }
    // No more bands than the extent has pixels, but at least two, since the blend divides by S -
    // 1. Steps of 16 on a height of 10 gives 10 bands.
    const int S = std::max(std::min(Steps, extent), 2);
    const TColor first = ColorToRGB(Color);
    const TColor second = ColorToRGB(Color2);
    bands.reserve(S);
    for (int i = 0; i < S; ++i) {
        TGradientBand b;
        b.Color = Blend(first, second, i, S - 1);
        switch (Style) {
            case gsVertical:
                // Each stripe runs 2 pixels into the next, which paints over them. With H = 100
                // and S = 16 the first covers 0 to 8 and the second starts at 6.
                b.X1 = 0, b.Y1 = H * i / S, b.X2 = W, b.Y2 = H * (i + 1) / S + 2;
                break;
            case gsHorizontal:
                b.X1 = W * i / S, b.Y1 = 0, b.X2 = W * (i + 1) / S + 2, b.Y2 = H;
                break;
            case gsCircle:
            case gsSquare: {
                // The radius falls from the full extent to extent / S, never to 0: an extent of 50
                // in 5 bands gives 50, 40, 30, 20, 10.
                const double R = (1 - static_cast<double>(i) / S) * extent;
                b.X1 = Trunc(W / 2 - R), b.Y1 = Trunc(H / 2 - R), b.X2 = Trunc(W / 2 + R), b.Y2 = Trunc(H / 2 + R);
                b.Ellipse = Style == gsCircle;
                break;
            }
            case gsRectangle: {
                // Both corners move toward the middle in proportion to the box's sides. With W =
                // 100 and S = 5, band 1 spans 10 to 90.
                const double t = 1 - i * 0.5 / S;
                b.X1 = Trunc(i * W * 0.5 / S), b.Y1 = Trunc(i * H * 0.5 / S), b.X2 = Trunc(t * W), b.Y2 = Trunc(t * H);
                break;
            }
        }
        bands.push_back(b);
    }
    return bands;
}

// Qt then does not erase the background before paintEvent.
TGradient::TGradient(QWidget* Owner) : QWidget(Owner) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TGradient::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    update();
}

void TGradient::SetColor2(TColor value) {
    if (value == color2_) return;
    color2_ = value;
    update();
}

void TGradient::SetStyle(TGradientStyle value) {
    if (value == style_) return;
    style_ = value;
    update();
}

void TGradient::SetSteps(int value) {
    // Clamped before the comparison, so 300 on a widget already at 255 causes no repaint.
    value = std::clamp(value, 2, 255);
    if (value == steps_) return;
    steps_ = value;
    update();
}

void TGradient::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);  // the pen mode "copy"
    canvas.setPen(Qt::NoPen);
    for (const TGradientBand& b : GradientBands(width(), height(), color_, color2_, style_, steps_)) {
        const QColor c(b.Color & 0xFF, (b.Color >> 8) & 0xFF, (b.Color >> 16) & 0xFF);
        if (b.X2 <= b.X1 || b.Y2 <= b.Y1) continue;
        const QRect area(b.X1, b.Y1, b.X2 - b.X1, b.Y2 - b.Y1);
        if (b.Ellipse) {
            canvas.setBrush(c);
            canvas.drawEllipse(area);
        } else {
            canvas.fillRect(area, c);
        }
    }
    // Back to normal blending, so translucent colours drawn by OnPaint mix with the gradient
    // instead of replacing it. The pen is still NoPen, so a handler that draws lines sets its own.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (OnPaint) OnPaint(*this, canvas);
}

}  // namespace nv
