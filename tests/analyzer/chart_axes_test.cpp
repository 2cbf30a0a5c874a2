// The chart's axes read back from its pixels by Pillow (chart_axes.py): each label sits on its grid line,
// the labels of an axis all differ, none is cut at the image's edge, and a bar ends at the line of its
// value. The drawing here is compared with what the drawing says it labelled; the report's GIFs of a real
// script run are read the same way.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <limits>
#include <cstdio>
#include <set>
#include <sstream>

#include "analyzer/chart_data.h"
#include "core/base/color.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/list_file_py.h"

namespace {

using nv::TColor;
using nv::tessaly::TChartBar;
using nv::tessaly::TChartBounds;
using nv::tessaly::TChartData;
using nv::tessaly::TChartGeometry;
using nvtest::At;

// What Pillow saw.
struct TAxesReading {
    int Width = 0, Height = 0;
    std::vector<int> HLines, VLines;
    struct Label {
        int X0, Y0, X1, Y1;
        std::string Key;
    };
    std::vector<Label> YLabels, XLabels;
    struct Bar {
        int X0, X1, Top;
    };
    std::vector<Bar> Bars;
    std::string Raw;
};

std::string Hex(TColor c) {
    const TColor rgb = nv::ColorToRGB(c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return buf;
}

TAxesReading ReadAxes(const std::string& image, const nv::tessaly::TAnalyzerSettings& s) {
    TAxesReading r;
    r.Raw = nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/chart_axes.py"),
                                 "'" + image + "' " + Hex(s.GrGridColor) + " " + Hex(s.GrTextColor) + " " + Hex(s.GrAliveColor));
    std::istringstream in(r.Raw);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "size") {
            words >> r.Width >> r.Height;
        } else if (what == "hlines" || what == "vlines") {
            for (int v; words >> v;) (what == "hlines" ? r.HLines : r.VLines).push_back(v);
        } else if (what == "ylabel" || what == "xlabel") {
            TAxesReading::Label l{};
            words >> l.X0 >> l.Y0 >> l.X1 >> l.Y1 >> l.Key;
            (what == "ylabel" ? r.YLabels : r.XLabels).push_back(l);
        } else if (what == "bar") {
            TAxesReading::Bar b{};
            words >> b.X0 >> b.X1 >> b.Top;
            r.Bars.push_back(b);
        }
    }
    return r;
}

// Every label on its own line and within the image, the labels of an axis all different.
void ExpectReadableAxes(const TAxesReading& r) {
    SCOPED_TRACE(r.Raw);
    ASSERT_EQ(r.YLabels.size(), r.HLines.size());
    ASSERT_EQ(r.XLabels.size(), r.VLines.size());
    EXPECT_GE(r.YLabels.size(), 2u);
    EXPECT_GE(r.XLabels.size(), 2u);
    for (size_t i = 0; i < r.YLabels.size(); ++i)  // both from the top down
        EXPECT_NEAR((r.YLabels[i].Y0 + r.YLabels[i].Y1) / 2.0, r.HLines[i], 1.0) << "value label " << i;
    for (size_t i = 0; i < r.XLabels.size(); ++i)  // both from the left
        EXPECT_NEAR((r.XLabels[i].X0 + r.XLabels[i].X1) / 2.0, r.VLines[i], 2.0) << "time label " << i;
    for (const auto* labels : {&r.YLabels, &r.XLabels}) {
        std::set<std::string> keys;
        for (const auto& l : *labels) {
            EXPECT_TRUE(keys.insert(l.Key).second) << "a label repeats at " << l.X0 << "," << l.Y0;
            EXPECT_GE(l.X0, 1) << "cut at the left edge";
            EXPECT_LE(l.X1, r.Width - 2) << "cut at the right edge";
            EXPECT_LE(l.Y1, r.Height - 2) << "cut at the bottom";
        }
    }
}

class ChartAxesTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::EnsureGuiApplication();
        AnalyzerFixture::SetUp();
    }
    // The chart drawn at that size, saved as PNG and read back.
    TAxesReading Draw(const TChartData& data, int w, int h, const TChartBounds& bounds, TChartGeometry& g) {
        QImage image(w, h, QImage::Format_RGB32);
        nv::tessaly::DrawChart(image, data, settings, false, bounds, &g);
        const std::string file = home.File("chart.png");
        image.save(QString::fromStdString(file));
        return ReadAxes(file, settings);
    }
    nv::tessaly::TAnalyzerSettings settings;
};

std::vector<TChartBar> Bars(nv::TDateTime first, double stepDays, const std::vector<int64_t>& values) {
    std::vector<TChartBar> bars;
    for (size_t i = 0; i < values.size(); ++i) bars.push_back({first + stepDays * static_cast<double>(i), values[i], 'G'});
    return bars;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

std::vector<std::string> Texts(const std::vector<nv::tessaly::TChartLabel>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.Text);
    return out;
}

TEST_F(ChartAxesTest, LabelsSitOnTheirLinesDifferAndAreWhole) {
    const double kMinute = 1.0 / 1440;
    TChartBounds none;
    TChartBounds zoomed{true, At(2026, 3, 2, 12, 30), At(2026, 3, 2, 13, 40), 2, 8};
    const struct {
        const char* what;
        std::vector<TChartBar> bars;
        int w, h;
        TChartBounds bounds;
        std::vector<std::string> yTexts;  // empty: not checked
        std::vector<std::string> xTexts;
    } cases[] = {
        {"replies 0 to 9", Bars(At(2026, 3, 2, 12, 5, 30), 10 * kMinute, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 800, 600, none,
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {}},
        // Three records within two minutes: one label per minute, the first one whole.
        {"seconds apart",
         {{At(2026, 3, 2, 12, 45, 10), 3, 'G'}, {At(2026, 3, 2, 12, 45, 40), 5, 'G'}, {At(2026, 3, 2, 12, 46, 20), 4, 'G'}},
         800, 600, none, {}, {"12:45", "12:46", "12:47"}},
        {"a report's small image", Bars(At(2026, 3, 2, 12, 45, 10), 0.5 * kMinute, {3, 5, 4}), 200, 150, none, {}, {}},
        {"hours", Bars(At(2026, 3, 2, 10, 7, 35), 15 * kMinute, {120, 0, 300, 80, 50, 220, 10, 90, 130, 250, 60, 40}), 800, 500, none, {}, {}},
        {"a day and a few hours", Bars(At(2026, 3, 2, 6, 0, 30), 0.2, {12, 20, 40, 25, 18, 30, 7}), 800, 500, none, {}, {}},
        {"days", Bars(At(2026, 3, 2, 12, 0, 30), 1.0, {12, 40, 33, 25, 18, 30, 7}), 640, 400, none, {}, {}},
        {"bounds set by hand", Bars(At(2026, 3, 2, 12, 5, 30), 10 * kMinute, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 800, 600,
         zoomed, {"2", "3", "4", "5", "6", "7", "8"}, {}},
        {"a large reply", Bars(At(2026, 3, 2, 12, 5, 30), 10 * kMinute, {1048576, 2500000, 7340032}), 640, 400, none, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartData data;
        data.Title = "web";
        data.Bars = c.bars;
        data.DateTimeX = true;
        TChartGeometry g;
        const TAxesReading r = Draw(data, c.w, c.h, c.bounds, g);
        ExpectReadableAxes(r);
        // Pillow's lines are the ones the drawing labelled.
        std::vector<int> ys, xs;
        for (const auto& l : g.YLabels) ys.push_back(l.Pos);
        for (const auto& l : g.XLabels) xs.push_back(l.Pos);
        std::sort(ys.begin(), ys.end());
        EXPECT_EQ(r.HLines, ys);
        EXPECT_EQ(r.VLines, xs);
        const std::vector<std::string> yTexts = Texts(g.YLabels), xTexts = Texts(g.XLabels);
        EXPECT_EQ(std::set<std::string>(xTexts.begin(), xTexts.end()).size(), xTexts.size()) << Joined(xTexts);
        if (!c.yTexts.empty()) {
            EXPECT_EQ(yTexts, c.yTexts);
        }
        if (!c.xTexts.empty()) {
            EXPECT_EQ(xTexts, c.xTexts);
        }
        if (std::string(c.what) == "replies 0 to 9") {
            // Each bar, left to right 0 to 9, ends at the line labelled with its value.
            ASSERT_EQ(r.Bars.size(), 10u) << r.Raw;
            for (size_t v = 1; v < r.Bars.size(); ++v)
                EXPECT_EQ(r.Bars[v].Top, g.YLabels[v].Pos) << "bar of " << v << " under the line labelled " << g.YLabels[v].Text;
        }
        if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && std::string(c.what).find(' ') != std::string::npos) {
            std::string name = c.what;
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(name.begin(), name.end(), '\'', '_');
            QImage(QString::fromStdString(home.File("chart.png"))).save(QString(shots) + "/tessaly_chart_axes_" + QString::fromStdString(name) + ".png");
        }
    }
}

// Replies at the ends of the 64-bit range (a log may hold any number): the ranges, steps and pixel
// positions are worked out without overflow, so the labels stay readable and distinct, and each bar
// stands where its value lies between the range's ends, zoomed or not.
TEST_F(ChartAxesTest, RepliesAtTheEndsOfTheRangeAreDrawnWhereTheyLie) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    const double kMinute = 1.0 / 1440;
    const nv::TDateTime t0 = At(2026, 3, 2, 12, 5, 30);
    TChartBounds none;
    const struct {
        const char* what;
        std::vector<int64_t> values;
        TChartBounds bounds;
        bool lines;  // Pillow sees every grid line (bars cut at the plot's edges hide some where they stand)
    } cases[] = {
        {"both ends", {kMax, 0, kMin, 5}, none, true},
        {"the top end only", {kMax, kMax - 1, 1}, none, true},
        {"the bottom end only", {kMin, -1}, none, true},
        {"zoomed to the whole range", {kMax, 0, kMin}, {true, t0 - kMinute, t0 + 3 * kMinute, kMin, kMax}, true},
        {"zoomed to the top end", {kMax, 0}, {true, t0 - kMinute, t0 + 3 * kMinute, kMax, kMax}, false},
        {"zoomed far away from the bars", {kMax, kMin}, {true, t0 - kMinute, t0 + 3 * kMinute, -10, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartData data;
        data.Title = "extremes";
        data.Bars = Bars(t0, kMinute, c.values);
        data.DateTimeX = true;
        TChartGeometry g;
        const TAxesReading r = Draw(data, 800, 600, c.bounds, g);
        if (const char* shots = std::getenv("NORVANE_UI_SHOTS")) {
            std::string name = c.what;
            std::replace(name.begin(), name.end(), ' ', '_');
            QImage(QString::fromStdString(home.File("chart.png"))).save(QString(shots) + "/tessaly_chart_extremes_" + QString::fromStdString(name) + ".png");
        }
        if (c.lines) ExpectReadableAxes(r);
        EXPECT_LT(g.YMin, g.YMax);
        const std::vector<std::string> yTexts = Texts(g.YLabels);
        EXPECT_EQ(std::set<std::string>(yTexts.begin(), yTexts.end()).size(), yTexts.size()) << Joined(yTexts);
        // Each good bar's top where its value lies between the ends shown (or at the plot's edge beyond them).
        const double span = static_cast<double>(g.YMax) - static_cast<double>(g.YMin);
        auto lineOf = [&](int64_t v) {
            const double share = std::clamp((static_cast<double>(v) - static_cast<double>(g.YMin)) / span, 0.0, 1.0);
            return g.Top + g.Height - 1 - share * g.Height;
        };
        const double zero = lineOf(0);
        for (const auto& bar : r.Bars) {
            EXPECT_GE(bar.Top, g.Top - 1) << r.Raw;
            EXPECT_LE(bar.Top, g.Top + g.Height) << r.Raw;
        }
        // The tallest value's bar reaches its line (the reader sees bars from the top down).
        const int64_t highest = *std::max_element(c.values.begin(), c.values.end());
        if (highest > 0 && !r.Bars.empty() && lineOf(highest) < zero - 2) {
            const int top = std::min_element(r.Bars.begin(), r.Bars.end(), [](const auto& a, const auto& b) { return a.Top < b.Top; })->Top;
            EXPECT_NEAR(top, lineOf(highest), 2.0) << r.Raw;
        }
    }
}

TEST_F(ChartAxesTest, TheTimeAxisFormatByTheRangeShown) {
    // Below a day the time, from one and a half days on the date; between the two the time alone would
    // repeat across midnight, so the date goes with it. Records without dates are numbered.
    const struct {
        double stepDays;
        bool dateTimeX;
        const char* format;  // of the first label's date part; "" for none
        bool time;
    } cases[] = {
        {1.0 / 24, true, "", true},
        {0.2, true, "02/03/2026", true},
        {0.75, true, "02/03/2026", false},
        {1, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepDays);
        TChartData data;
        data.Title = "t";
        data.Bars = Bars(c.dateTimeX ? At(2026, 3, 2, 6, 0, 30) : 1.0, c.stepDays, {5, 6, 7, 8, 9, 10, 11});
        data.DateTimeX = c.dateTimeX;
        QImage image(800, 500, QImage::Format_RGB32);
        TChartGeometry g;
        nv::tessaly::DrawChart(image, data, settings, true, {}, &g);
        const std::vector<std::string> texts = Texts(g.XLabels);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << Joined(texts);
        const std::string& first = texts.front();
        EXPECT_EQ(first.find('/') != std::string::npos, *c.format != 0) << first;
        if (*c.format) {
            EXPECT_EQ(first.substr(0, 10), c.format);
        }
        EXPECT_EQ(first.find(':') != std::string::npos, c.time) << first;
        if (!c.dateTimeX) {
            for (const auto& t : texts) EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
        }
    }
}

// The report's chart images of a real script run: Pillow reads the same from each GIF.
TEST_F(ChartAxesTest, TheReportsChartImagesHaveReadableAxes) {
    std::vector<nvtest::TLogEntry> log;
    for (int k = 0; k < 10; ++k)
        log.push_back({At(2026, 3, 2, 12, 5, 30) + k * 10 / 1440.0, "web", "Ok", std::to_string(k) + " ms", "HTTP", ""});
    for (const int s : {10, 40, 80}) log.push_back({At(2026, 3, 2, 12, 45, 0) + s / 86400.0, "api", "Ok", std::to_string(s / 10) + " ms", "HTTP", ""});
    std::sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.Time < b.Time; });
    const std::string logFile = Write("day.txt", nvtest::TextLogOf(log));
    {
        nv::TIniFile ini(home.File("tessaly.ini"));
        ini.WriteBool("FixedFormats", "UseFixedFormats", true);
        ini.WriteString("FixedFormats", "FixedDateFormat", "dd/mm/yyyy");
        ini.WriteString("FixedFormats", "FixedTimeFormat", "hh:nn:ss");
        ini.WriteInteger("FixedFormats", "DateSeparator", '/');
        ini.WriteInteger("FixedFormats", "TimeSeparator", ':');
        ini.UpdateFile();
    }
    // One profile with inserted charts of 800 x 600, flat bars.
    Write("qlrep.lst", nvtest::PythonBytes(R"PY(
QKEY = b"7xhpRUewsvZcRbYm1OEPE77vTaT460d9kHaAbkwpC2khgPHNaUgroPuUpW"
k = QKEY
d = ks("Charts", k) + struct.pack("<i", 1) + bytes([1, 0, 0, 0]) + ks("", k) + ks("", k) + ks("", k)
d += ((1 << 38) - 1).to_bytes(5, "little") + bytes([0xFF]) + ks("", k) + bytes([2])
d += struct.pack("<ii", 800, 600) + bytes([0]) + ks(")PY" + home.File("r/a.htm") + R"PY(", k) + bytes([1, 0, 0]) + ks("", k) + ks("", k) + bytes(37)
emit(frame("YqNvQlReport", 7, 1, 1) + d)
)PY"));
    const std::string script = Write("charts.scr", "load " + logFile + "\ncreatereport Charts\n");
    const std::string out = nvtest::RunTool("cd " + home.Path() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM NORVANE_HOME=" +
                                            home.Path() + " " NV_TESSALY_PROGRAM " '-script:" + script + "' '-log:" +
                                            home.File("charts.log") + "' 2>&1; echo rc=$?");
    ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
    const nv::tessaly::TAnalyzerSettings defaults;  // the program ran with the default chart colours
    // Rows: the system row, "api", "web".
    const TAxesReading api = ReadAxes(home.File("r/a-1.gif"), defaults);
    ExpectReadableAxes(api);
    EXPECT_EQ(api.XLabels.size(), 3u) << api.Raw;  // 12:45, 12:46, 12:47
    const TAxesReading web = ReadAxes(home.File("r/a-2.gif"), defaults);
    ExpectReadableAxes(web);
    // Replies 0 to 9 ms: the lines 0 to 9 from the bottom up, and each bar ends at the line of its value.
    ASSERT_EQ(web.HLines.size(), 10u) << web.Raw;
    ASSERT_EQ(web.Bars.size(), 10u) << web.Raw;
    for (size_t v = 1; v < web.Bars.size(); ++v) EXPECT_EQ(web.Bars[v].Top, web.HLines[9 - v]) << "bar of " << v << " ms";
    if (const char* shots = std::getenv("NORVANE_UI_SHOTS"))
        for (const char* gif : {"a-1", "a-2"})
            nvtest::DebianPython("import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGB').save(sys.argv[2])",
                                 "'" + home.File(std::string("r/") + gif + ".gif") + "' '" + shots + "/tessaly_report_chart_" + gif + ".png'");
}

}  // namespace
