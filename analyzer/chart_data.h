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
// Draws the bar chart over the whole image.
void DrawChart(QImage& image, const TChartData& data, const TAnalyzerSettings& settings, bool threeD);
TRgbImage ToRgbImage(const QImage& image);

}  // namespace nv::tessaly
