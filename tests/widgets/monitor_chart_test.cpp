// The monitor chart: its figure (grid, labels, lines) against an independent Python computation of the
// chart's arithmetic, its picture drawn without antialiasing checked pixel by pixel at the places Python
// gives, and the sample lists' rules.
#include "widgets/monitor_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"

using namespace nv;
using namespace nvtest;

namespace {

// The chart's arithmetic written again from its description. Arguments: width height xgrids ygrids
// listsize maxvalue show0 from0 showy textheight showmax, then the three lines as comma lists ("-" for
// an empty line). Prints the figure in the form Serialize below writes. Python's round() halves to
// even, as the chart's rounding does; int() drops the fraction towards zero.
const char* kFigure = R"PY(
import sys
a = sys.argv[1:]
W, H, XG, YG, LS, MV, S0, F0, SY, TH, SM = map(int, a[:11])
lines = [[] if s == '-' else [int(v) for v in s.split(',')] for s in a[11:14]]
top = float(MV) if MV != 0 else float(max([0] + [v for l in lines for v in l]))
out = []
out.append('gx ' + ' '.join(str(round(i * (W / XG))) for i in range(1, XG + 1)) if XG > 0 else 'gx')
gy, lb = [], []
if YG > 0:
    step = H / YG
    gy = [str(round(i * step)) for i in range(1, YG + 1)]
    if SY and TH < step:
        for j in range(1, YG + 1):
            v = top - top * j / YG
            t = str(round(v)) if top / 3 >= YG else '%3.1f' % v
            lb.append('%d,%d,%s' % (1, round(j * step) - TH, t))
out.append('gy ' + ' '.join(gy) if gy else 'gy')
out.append('lb ' + ';'.join(lb) if lb else 'lb')
if top > 0:
    scale = top / H
    xstep = W / LS
    L = 1 if S0 else 0
    Y = lambda v: H - int(v / scale) - L
    for n, s in enumerate(lines):
        if not s: continue
        D = 2 * n
        if F0:
            pts = [(D, H - L)] + [(round((i + 1) * xstep) + D, Y(s[i])) for i in range(len(s))]
        else:
            pts = [(0, Y(s[0]))] + [(round(i * xstep) + D, Y(s[i])) for i in range(1, len(s))]
        out.append('ln%d ' % (n + 1) + ' '.join('%d,%d' % p for p in pts))
if SM:
    out.append('mx %d' % round(top))
print('\n'.join(out))
)PY";

std::string Serialize(const TChartFigure& f) {
    std::ostringstream o;
    o << "gx";
    for (size_t i = 0; i < f.GridX.size(); ++i) o << (i ? " " : " ") << f.GridX[i];
    o << "\ngy";
    for (int y : f.GridY) o << " " << y;
    o << "\nlb";
    for (size_t i = 0; i < f.Labels.size(); ++i)
        o << (i ? ";" : " ") << f.Labels[i].X << "," << f.Labels[i].Y << "," << f.Labels[i].Text;
    for (const auto& l : f.Lines) {
        o << "\nln" << l.Line;
        for (const auto& [x, y] : l.Points) o << " " << x << "," << y;
    }
    if (f.HasMaxText) o << "\nmx " << f.MaxText.Text;
    return o.str();
}

std::string Join(const std::vector<int32_t>& v) {
    if (v.empty()) return "-";
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

struct FigureCase {
    const char* name;
    int w, h, xg, yg, listSize, maxValue;
    bool show0, from0, showY;
    int textHeight;
    bool showMax;
    std::vector<int32_t> l1, l2, l3;
    const char* mustContain;  // a fragment of the figure the case is about ("" none)
};

void Configure(TYQMonitor& m, const FigureCase& c) {
    m.SetXGrids(c.xg);
    m.SetYGrids(c.yg);
    m.SetListSize(c.listSize);
    m.SetMaxValue(c.maxValue);
    m.Show0Value = c.show0;
    m.StartFrom0 = c.from0;
    m.SetShowYValues(c.showY);
    m.SetShowMaxVal(c.showMax);
    for (int32_t v : c.l1) m.AddValue1(v);
    for (int32_t v : c.l2) m.AddValue2(v);
    for (int32_t v : c.l3) m.AddValue3(v);
}

TEST(MonitorChart, FigureAsThePythonArithmeticGivesIt) {
    QtApp();
    const FigureCase cases[] = {
        // Both start modes and the lift, three lines with their 0, 2 and 4 pixel shifts.
        {"from0", 203, 97, 7, 6, 10, 0, false, true, false, 12, false, {3, 9, 27, 5}, {1, 2}, {40, 0, 17}, ""},
        {"not_from0", 203, 97, 7, 6, 10, 0, false, false, false, 12, false, {3, 9, 27, 5}, {1, 2}, {40, 0, 17}, ""},
        {"lifted", 203, 97, 7, 6, 10, 0, true, true, false, 12, false, {3, 9, 27, 5}, {0, 0}, {40, 0, 17}, ""},
        {"lifted_not_from0", 160, 64, 16, 16, 32, 0, true, false, false, 12, true, {0, 7, 0}, {}, {}, ""},
        // Halves: 100 / 8 = 12.5 rounds to 12, 37.5 to 38; the last line on the right edge.
        {"halves", 100, 100, 8, 8, 8, 0, false, true, false, 12, false, {1}, {}, {}, "gx 12 25 38 50 62 75 88 100"},
        // Labels: integers while Top / 3 >= YGrids (48 / 3 = 16), one decimal below (47: 44.1).
        {"int_labels", 300, 400, 4, 16, 10, 0, false, true, true, 12, true, {48, 3}, {}, {}, ",45"},
        {"decimal_labels", 300, 400, 4, 16, 10, 0, false, true, true, 12, true, {47, 3}, {}, {}, ",44.1"},
        // A label spacing not above the text height: no labels (200 / 16 = 12.5 > 12, 192 / 16 = 12).
        {"labels_just_fit", 300, 200, 4, 16, 10, 0, false, true, true, 12, false, {47}, {}, {}, ",44.1"},
        {"labels_too_close", 300, 192, 4, 16, 10, 0, false, true, true, 12, false, {47}, {}, {}, "lb\n"},
        // MaxValue sets the top; samples above it go above the edge, negative ones below it.
        {"max_value", 120, 80, 0, 0, 6, 20, false, false, false, 12, true, {-80, 40, 10, 20}, {}, {}, "ln1 0,400 20,-80 "},
        // Nothing above zero: no line, the top value 0.
        {"all_zero", 120, 80, 4, 4, 6, 0, false, true, true, 12, true, {0, 0, 0}, {0}, {}, "mx 0"},
        {"all_negative", 120, 80, 4, 4, 6, 0, false, true, false, 12, true, {-5, -1}, {}, {}, "mx 0"},
        // One sample: from the corner to the first step, or a lone start point.
        {"one_from0", 90, 30, 3, 3, 10, 0, false, true, false, 12, false, {5}, {}, {}, "ln1 0,30 9,0"},
        {"one_not_from0", 90, 30, 3, 3, 10, 0, false, false, false, 12, false, {5}, {}, {}, "ln1 0,0"},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TYQMonitor m;
        Configure(m, c);
        const std::string ours = Serialize(m.Figure(c.w, c.h, c.textHeight));
        const std::string want = RunPython(
            kFigure, {std::to_string(c.w), std::to_string(c.h), std::to_string(c.xg), std::to_string(c.yg),
                      std::to_string(c.listSize), std::to_string(c.maxValue), std::to_string(c.show0),
                      std::to_string(c.from0), std::to_string(c.showY), std::to_string(c.textHeight),
                      std::to_string(c.showMax), Join(c.l1), Join(c.l2), Join(c.l3)});
        EXPECT_EQ(ours, want);
        EXPECT_NE((ours + "\n").find(c.mustContain), std::string::npos) << ours;
    }
}

// Checks a PPM picture: every listed pixel "x,y" has the colour r,g,b; prints "ok <count>" or the
// first misses. Arguments: path, then groups "r,g,b:x,y;x,y;...".
const char* kPixels = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
W, H, pix = int(parts[1]), int(parts[2]), parts[4]
bad, n = [], 0
for group in sys.argv[2:]:
    rgb, pts = group.split(':')
    want = tuple(int(v) for v in rgb.split(','))
    for p in pts.split(';'):
        x, y = map(int, p.split(','))
        if not (0 <= x < W and 0 <= y < H): continue
        i = 3 * (y * W + x)
        got = tuple(pix[i:i + 3])
        n += 1
        if got != want and len(bad) < 5: bad.append('%d,%d got %s want %s' % (x, y, got, want))
print('; '.join(bad) if bad else 'ok %d' % n)
)PY";

QImage Render(TYQMonitor& m, int w, int h) {
    m.resize(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    m.render(&image);
    return image;
}

std::string PixelVerdict(const QImage& image, const std::vector<std::string>& groups, const char* name) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("nv-chart-" + std::to_string(::getpid()) + "-" + name + ".ppm")).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PPM"));
    std::vector<std::string> args{path};
    args.insert(args.end(), groups.begin(), groups.end());
    const std::string out = RunPython(kPixels, args);
    std::remove(path.c_str());
    return out;
}

std::string Rgb(TColor c) {
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

TEST(MonitorChart, PictureHasTheGridAndTheVerticesWhereTheFigurePutsThem) {
    QtApp();
    // The grid alone: every pixel of the grid columns and rows inside the control.
    {
        TYQMonitor m;
        m.SetXGrids(7);
        m.SetYGrids(5);
        const QImage image = Render(m, 211, 93);
        const TChartFigure f = m.Figure(211, 93, 0);
        EXPECT_EQ(f.GridX.back(), 211);  // the last one on the right edge, outside the picture
        std::string grid = Rgb(m.ColorGrid()) + ":", back = Rgb(m.Color()) + ":";
        for (int x : f.GridX)
            for (int y = 0; y < 93; ++y) grid += std::to_string(x) + "," + std::to_string(y) + ";";
        for (int y : f.GridY)
            for (int x = 0; x < 211; ++x) grid += std::to_string(x) + "," + std::to_string(y) + ";";
        for (int x = 0; x < 211; x += 3) back += std::to_string(x) + ",0;";
        grid.pop_back();
        back.pop_back();
        const std::string verdict = PixelVerdict(image, {grid}, "grid");
        EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
        // Between the grid lines the background shows (column 1 lies on no line).
        EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0x80));
        nvtest::SaveShot(m, "monitor_chart_grid");
    }
    // Each line alone, in both start modes with and without the lift: its vertices carry its colour.
    const struct {
        const char* name;
        int line;
        bool show0, from0;
    } lines[] = {{"l1_from0", 1, false, true},   {"l2_from0_lift", 2, true, true},   {"l3_from0", 3, false, true},
                 {"l1_plain", 1, false, false}, {"l2_plain_lift", 2, true, false}, {"l3_plain", 3, false, false}};
    const std::vector<int32_t> samples{12, 40, 3, 25, 0, 33, 18};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        TYQMonitor m;
        m.SetXGrids(0);
        m.SetYGrids(0);
        m.SetListSize(8);
        m.SetColorLine1(0x00FFFF);
        m.SetColorLine2(0xFF00FF);
        m.SetColorLine3(0x00FF00);
        m.Show0Value = c.show0;
        m.StartFrom0 = c.from0;
        for (int32_t v : samples) (c.line == 1 ? m.AddValue1(v) : c.line == 2 ? m.AddValue2(v) : m.AddValue3(v));
        const QImage image = Render(m, 160, 80);
        const TChartFigure f = m.Figure(160, 80, 0);
        ASSERT_EQ(f.Lines.size(), 1u);
        std::string group = Rgb(c.line == 1 ? 0x00FFFF : c.line == 2 ? 0xFF00FF : 0x00FF00) + ":";
        for (const auto& [x, y] : f.Lines[0].Points) group += std::to_string(x) + "," + std::to_string(y) + ";";
        group.pop_back();
        const std::string verdict = PixelVerdict(image, {group}, c.name);
        EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
        nvtest::SaveShot(m, (std::string("monitor_chart_") + c.name).c_str());
    }
}

TEST(MonitorChart, NegativeSampleDrawsBelowTheEdgeAndLabelsShow) {
    QtApp();
    TYQMonitor m;
    m.SetXGrids(4);
    m.SetYGrids(4);
    m.SetMaxValue(20);
    m.SetShowMaxVal(true);
    m.SetShowYValues(true);
    m.SetFontColor(0xFFFFFF);
    m.StartFrom0 = false;
    m.AddValue1(10);
    m.AddValue1(-80);  // the tessaly way of hiding a point
    const QImage image = Render(m, 200, 120);
    const TChartFigure f = m.Figure(200, 120, QFontMetrics(m.font()).height());
    ASSERT_EQ(f.Lines.size(), 1u);
    EXPECT_GT(f.Lines[0].Points[1].second, 120);
    // The segment runs down to the bottom row, towards the point below it.
    bool reachesBottom = false;
    for (int x = 0; x < 200; ++x) reachesBottom |= image.pixelColor(x, 119) == QColor(0, 255, 255);
    EXPECT_TRUE(reachesBottom);
    // Labels and the top value are written in the font colour (some white pixels near the corner).
    int white = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) white += image.pixelColor(x, y) == QColor(255, 255, 255);
    EXPECT_GT(white, 3);
    ASSERT_EQ(f.Labels.size(), 4u);
    EXPECT_EQ(f.Labels[0].Text, "15");  // 20 / 3 >= 4 grids: integers
    EXPECT_EQ(f.Labels[3].Text, "0");
    nvtest::SaveShot(m, "monitor_chart_negative_labels");
}

TEST(MonitorChart, SampleListsScrollAndShrink) {
    QtApp();
    TYQMonitor m;
    EXPECT_EQ(m.ListSize(), 10);
    for (int v = 1; v <= 11; ++v) m.AddValue1(v);
    EXPECT_EQ(m.Samples(1), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int v = 1; v <= 3; ++v) m.AddValue2(v * 100);
    // 0 and negative sizes change nothing; shrinking keeps the newest of each line.
    for (int size : {0, -3}) {
        m.SetListSize(size);
        EXPECT_EQ(m.ListSize(), 10);
        EXPECT_EQ(m.Samples(1).size(), 10u);
    }
    m.SetListSize(4);
    EXPECT_EQ(m.Samples(1), (std::vector<int32_t>{8, 9, 10, 11}));
    EXPECT_EQ(m.Samples(2), (std::vector<int32_t>{100, 200, 300}));
    m.AddValue2(400);
    m.AddValue2(500);
    EXPECT_EQ(m.Samples(2), (std::vector<int32_t>{200, 300, 400, 500}));
    EXPECT_EQ(m.MaxSample(), 500);
    m.Clear();
    for (int l = 1; l <= 3; ++l) EXPECT_TRUE(m.Samples(l).empty());
    m.AddValue3(-7);
    EXPECT_EQ(m.MaxSample(), 0);
}

TEST(MonitorChart, AssignToCopiesPropertiesAndSamplesButNotTheLabelSwitch) {
    QtApp();
    TYQMonitor src, dest;
    QFont font("Monospace", 17);
    src.setFont(font);
    src.SetColor(0x112233);
    src.SetFontColor(0x445566);
    src.SetColorGrid(0x778899);
    src.SetXGrids(3);
    src.SetYGrids(5);
    src.SetListSize(32);
    src.SetColorLine1(1);
    src.SetColorLine2(2);
    src.SetColorLine3(3);
    src.SetLine1Width(4);
    src.SetLine2Width(5);
    src.SetLine3Width(6);
    src.SetMaxValue(77);
    src.SetShowMaxVal(true);
    src.Show0Value = true;
    src.StartFrom0 = false;
    src.SetShowYValues(true);
    for (int v = 0; v < 20; ++v) src.AddValue1(v);
    src.AddValue3(9);
    dest.AddValue2(1234);  // emptied first
    int paints = 0;
    dest.OnPaint = [&](TYQMonitor&, QPainter&) { ++paints; };
    src.AssignTo(dest);
    EXPECT_EQ(dest.font().pointSize(), 17);
    EXPECT_EQ(dest.Color(), 0x112233);
    EXPECT_EQ(dest.FontColor(), 0x445566);
    EXPECT_EQ(dest.ColorGrid(), 0x778899);
    EXPECT_EQ(dest.XGrids(), 3);
    EXPECT_EQ(dest.YGrids(), 5);
    EXPECT_EQ(dest.ListSize(), 32);
    EXPECT_EQ(dest.ColorLine1(), 1);
    EXPECT_EQ(dest.ColorLine2(), 2);
    EXPECT_EQ(dest.ColorLine3(), 3);
    EXPECT_EQ(dest.Line1Width(), 4);
    EXPECT_EQ(dest.Line2Width(), 5);
    EXPECT_EQ(dest.Line3Width(), 6);
    EXPECT_EQ(dest.MaxValue(), 77);
    EXPECT_TRUE(dest.ShowMaxVal());
    EXPECT_TRUE(dest.Show0Value);
    EXPECT_FALSE(dest.StartFrom0);
    EXPECT_FALSE(dest.ShowYValues());  // stays as it was
    EXPECT_EQ(dest.Samples(1), src.Samples(1));
    EXPECT_TRUE(dest.Samples(2).empty());
    EXPECT_EQ(dest.Samples(3), (std::vector<int32_t>{9}));
    // The destination keeps its own paint hook.
    Render(dest, 50, 50);
    EXPECT_EQ(paints, 1);
}

TEST(MonitorChart, NewControlHasTheDesignedValues) {
    QtApp();
    TYQMonitor m;
    EXPECT_EQ(m.Color(), 0x800000);
    EXPECT_EQ(m.ColorGrid(), 0xFF0000);
    EXPECT_EQ(m.XGrids(), 16);
    EXPECT_EQ(m.YGrids(), 16);
    EXPECT_EQ(m.ListSize(), 10);
    EXPECT_EQ(m.ColorLine1(), 0xFFFF00);
    EXPECT_EQ(m.ColorLine2(), 0);
    EXPECT_EQ(m.ColorLine3(), 0);
    EXPECT_EQ(m.Line1Width() + m.Line2Width() + m.Line3Width(), 3);
    EXPECT_EQ(m.MaxValue(), 0);
    EXPECT_FALSE(m.ShowMaxVal());
    EXPECT_FALSE(m.Show0Value);
    EXPECT_TRUE(m.StartFrom0);
    EXPECT_FALSE(m.ShowYValues());
    for (int l = 1; l <= 3; ++l) EXPECT_TRUE(m.Samples(l).empty());
}

}  // namespace
