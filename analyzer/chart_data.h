#pragma once
// The chart of one test without its window: the bars (one per drawn result record, its height the reply
// value, its class the status group) and one function that draws them into an image. The report
// generator saves that image as a GIF; the chart window of the program shows the same drawing.
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/analyzer_settings.h"
#include "analyzer/gif_image.h"
#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

class QImage;
class QPainter;

namespace nv::tessaly {

struct TChartBar {
    double X = 0;
    int64_t Value = 0;
    char Class = '0';  // 'G' good, 'B' bad, 'U' unknown, '0' other
};

struct TChartData {
    std::string Title;
    std::vector<TChartBar> Bars;
    bool DateTimeX = false;  // x values are date-times (else sequence numbers)
};

// Fills the data for a row of the test list; false (and "Please, select a test" as the title) for a row
// that is no test row.
bool FillChart(const TLogStorage& store, const TTestRow& row, TChartData& data);
// The colour of a bar class in the settings.
TColor ChartBarColor(char barClass, const TAnalyzerSettings& settings);
// The ranges a chart window shows when zoomed or bounded by hand; unset, the axes fit the bars.
struct TChartBounds {
    bool Set = false;
    double XMin = 0, XMax = 0;
    int64_t YMin = 0, YMax = 0;
};
// A labelled grid line of an axis: its pixel (y on the value axis, x on the time axis) and its text.
struct TChartLabel {
    int Pos = 0;
    std::string Text;
};
// The rectangle the bars are drawn in, for an image of that size (the chart window maps mouse positions
// with it), the ranges shown and the labelled grid lines.
struct TChartGeometry {
    int Left = 0, Top = 0, Width = 1, Height = 1;
    double XMin = 0, XMax = 0;
    int64_t YMin = 0, YMax = 1;
    std::vector<TChartLabel> YLabels, XLabels;
};
// Draws the bar chart over the whole image.
void DrawChart(QImage& image, const TChartData& data, const TAnalyzerSettings& settings, bool threeD,
               const TChartBounds& bounds = {}, TChartGeometry* geometry = nullptr);
// The same drawing on any painter (a printer's page keeps its texts as text).
void DrawChart(QPainter& painter, int width, int height, const TChartData& data, const TAnalyzerSettings& settings,
               bool threeD, const TChartBounds& bounds = {}, TChartGeometry* geometry = nullptr);
TRgbImage ToRgbImage(const QImage& image);

// Reply values come from logs and take the whole 64-bit range: a range between two of them, and a value
// computed back from a position or a zoom step, are worked out in double and brought back saturated
// (NaN as 0), never by an int64 difference that overflows.
int64_t SaturatedInt64(double v);
// hi <= lo becomes a range one unit long, within the 64-bit values.
void NonEmptyRange(int64_t& lo, int64_t& hi);

}  // namespace nv::tessaly
