// The gradient paint box drawn into an image and compared pixel by pixel with an independent Python
// computation of the bands' formula.
#include "widgets/gradient.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"

using namespace nv;
using namespace nvtest;

namespace {

// Reads a binary PPM (P6) image and the box's figures, computes each band as the formula gives it and
// prints "ok <pixels checked>" or the first pixels that differ. Rectangles cover [x1, x2) x [y1, y2);
// circles are checked only at pixels more than 1.5 pixels away from every band's edge, where the
// rasteriser has no say.
const char* kGradientVerdict = R"PY(
import math, sys
path, W, H, style, steps, c1, c2 = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, 'rb').read()
parts = data.split(maxsplit=4)
assert parts[0] == b'P6' and int(parts[1]) == W and int(parts[2]) == H
pix = parts[4]
def at(x, y):
    i = 3 * (y * W + x)
    return (pix[i], pix[i + 1], pix[i + 2])
if style == 0: E = H
elif style == 1: E = W
elif style == 2: E = int(math.sqrt(W * W + H * H) / 2)
else: E = max(W, H) // 2
S = max(min(steps, E), 2)
rgb1 = (c1 & 255, (c1 >> 8) & 255, (c1 >> 16) & 255)
rgb2 = (c2 & 255, (c2 >> 8) & 255, (c2 >> 16) & 255)
bands = []
for i in range(S):
    col = tuple(int(a + (b - a) * i / (S - 1)) for a, b in zip(rgb1, rgb2))
    if style == 0: box = (0, H * i // S, W, H * (i + 1) // S + 2)
    elif style == 1: box = (W * i // S, 0, W * (i + 1) // S + 2, H)
    elif style in (2, 3):
        R = (1 - i / S) * E
        box = (int(W // 2 - R), int(H // 2 - R), int(W // 2 + R), int(H // 2 + R))
    else:
        t = 1 - i * 0.5 / S
        box = (int(i * W * 0.5 / S), int(i * H * 0.5 / S), int(t * W), int(t * H))
    bands.append((box, col))
bad, checked = [], 0
for y in range(H):
    for x in range(W):
        want = None
        if style == 2:
            cx, cy = x + 0.5, y + 0.5
            near = False
            for (x1, y1, x2, y2), col in bands:
                rx, ry = (x2 - x1) / 2, (y2 - y1) / 2
                if rx <= 0 or ry <= 0: continue
                d = math.hypot((cx - (x1 + x2) / 2) / rx, (cy - (y1 + y2) / 2) / ry)
                if abs(d - 1) * min(rx, ry) < 1.5: near = True
                if d < 1: want = col
            if near or want is None: continue
        else:
            for (x1, y1, x2, y2), col in bands:
                if x1 <= x < x2 and y1 <= y < y2: want = col
        checked += 1
        if at(x, y) != want and len(bad) < 5: bad.append('%d,%d got %s want %s' % (x, y, at(x, y), want))
print('; '.join(bad) if bad else 'ok %d' % checked)
)PY";

struct Case {
    const char* name;
    int w, h;
    TGradientStyle style;
    int steps;
    TColor c1, c2;
    int bands;  // distinct colours along the gradient's axis; 0: not counted
};

QImage Draw(TGradient& g, int w, int h) {
    g.resize(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);  // a gap would show it
    g.render(&image);
    return image;
}

std::string Verdict(const QImage& image, const Case& c, int steps) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("nv-gradient-" + std::to_string(::getpid()) + "-" + c.name + ".ppm")).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PPM"));
    const std::string out = RunPython(kGradientVerdict, {path, std::to_string(c.w), std::to_string(c.h),
                                                         std::to_string(c.style), std::to_string(steps),
                                                         std::to_string(ColorToRGB(c.c1)), std::to_string(ColorToRGB(c.c2))});
    std::remove(path.c_str());
    return out;
}

TEST(Gradient, BandsAsTheFormulaGivesThem) {
    QtApp();
    const Case cases[] = {
        // 10 pixels high, 96 steps: one band per pixel row.
        {"ten_rows", 40, 10, gsVertical, 96, 0x00FF00, 0x0000FF, 10},
        // The installer's splash: blue to navy, 16 steps, 2-pixel overlaps leave no gap.
        {"splash", 37, 53, gsVertical, 16, 0xFF0000, 0x800000, 16},
        // The wake-up window: lime to red across, 96 steps.
        {"wakeup", 211, 40, gsHorizontal, 96, 0x00FF00, 0x0000FF, 96},
        // Steps above 255 are kept at 255.
        {"many", 600, 12, gsHorizontal, 300, 0xFFFFFF, 0x000000, 255},
        // A system colour resolves to its RGB value first.
        {"system", 64, 30, gsVertical, 8, kSystemColorBase | 15, 0x336699, 8},
        {"rectangle", 120, 80, gsRectangle, 16, 0xFFFFFF, 0x000000, 0},
        {"square", 90, 50, gsSquare, 12, 0x20C0E0, 0x602000, 0},
        {"circle", 101, 77, gsCircle, 16, 0xFFFFFF, 0x000000, 0},
        // Fewer pixels than steps: the extent wins, but never below two bands.
        {"tiny", 3, 1, gsVertical, 16, 0xFFFFFF, 0x000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGradient g;
        g.SetColor(c.c1);
        g.SetColor2(c.c2);
        g.SetStyle(c.style);
        g.SetSteps(c.steps);
        const QImage image = Draw(g, c.w, c.h);
        const std::string verdict = Verdict(image, c, g.Steps());
        EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
        if (c.bands) {
            std::set<QRgb> seen;
            for (int i = 0; i < (c.style == gsVertical ? c.h : c.w); ++i)
                seen.insert(c.style == gsVertical ? image.pixel(0, i) : image.pixel(i, 0));
            EXPECT_EQ(static_cast<int>(seen.size()), c.bands);
            EXPECT_EQ(seen.count(QColor(Qt::magenta).rgb()), 0u);
        }
        nvtest::SaveShot(g, (std::string("gradient_") + c.name).c_str());
    }
}

TEST(Gradient, PropertiesAndPaintHook) {
    QtApp();
    TGradient g;
    EXPECT_EQ(g.Color(), 0xFFFFFF);
    EXPECT_EQ(g.Color2(), 0);
    EXPECT_EQ(g.Style(), gsVertical);
    EXPECT_EQ(g.Steps(), 16);
    const struct {
        int set, kept;
    } steps[] = {{1, 2}, {0, 2}, {-5, 2}, {2, 2}, {255, 255}, {300, 255}, {96, 96}};
    for (const auto& s : steps) {
        g.SetSteps(s.set);
        EXPECT_EQ(g.Steps(), s.kept) << s.set;
    }
    // The hook draws over the gradient with the control's own painter.
    int calls = 0;
    g.OnPaint = [&](TGradient& sender, QPainter& canvas) {
        ++calls;
        EXPECT_EQ(&sender, &g);
        canvas.fillRect(0, 0, 2, 2, Qt::yellow);
    };
    const QImage image = Draw(g, 20, 20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::yellow).rgb());
    EXPECT_EQ(image.pixel(5, 0), qRgb(255, 255, 255));
}

}  // namespace
