#pragma once
// The scrolling chart of up to three lines of integer samples over a grid, with optional value labels,
// shared by the monitor's IP monitor window and the log-analysis program's chart pane. What a paint
// draws is worked out apart from the painting (TYQMonitor::Figure), so the geometry and the label texts
// can be checked without a screen.
#include <QFont>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/color.h"

class QPainter;

namespace nv {

// One drawn text: its top-left corner and the text.
struct TChartText {
    int X = 0, Y = 0;
    std::string Text;
};

// One drawn line of samples: the pen and its vertices in drawing order.
struct TChartPolyline {
    int Line = 1;  // 1, 2 or 3
    TColor Color = 0;
    int Width = 1;
    std::vector<std::pair<int, int>> Points;
};

// Everything one paint draws, in drawing order: background, vertical then horizontal grid lines (each
// from edge to edge at the given coordinate), the value labels, the sample lines and the top value.
struct TChartFigure {
    std::vector<int> GridX;
    std::vector<int> GridY;
    std::vector<TChartText> Labels;
    std::vector<TChartPolyline> Lines;
    bool HasMaxText = false;
    TChartText MaxText;
};

class TYQMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TYQMonitor(QWidget* Owner = nullptr);

    // Appends a sample to a line, dropping the oldest when the line already holds ListSize samples.
    void AddValue1(int32_t sample) { AddValue(0, sample); }
    void AddValue2(int32_t sample) { AddValue(1, sample); }
    void AddValue3(int32_t sample) { AddValue(2, sample); }
    // Empties the three lines.
    void Clear();
    // The largest sample of the three lines, never below 0.
    int32_t MaxSample() const;
    // The samples of line 1-3, oldest first.
    const std::vector<int32_t>& Samples(int line) const { return lines_.at(static_cast<size_t>(line - 1)); }

    // What a paint of a Width x Height control draws; textHeight is the height of "8" in the control's font.
    TChartFigure Figure(int width, int height, int textHeight) const;
    // Draws the figure on the canvas with the control's font and colours.
    void DrawChart(QPainter& canvas) const;
    // Copies the properties (ShowYValues and OnPaint excepted) and the samples into dest.
    void AssignTo(TYQMonitor& dest) const;

    TColor Color() const { return color_; }
    void SetColor(TColor value) { Set(color_, value); }
    // The text colour of the labels (the control's font colour).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor value) { Set(fontColor_, value); }
    TColor ColorGrid() const { return colorGrid_; }
    void SetColorGrid(TColor value) { Set(colorGrid_, value); }
    int XGrids() const { return xGrids_; }
    void SetXGrids(int value) { Set(xGrids_, value); }
    int YGrids() const { return yGrids_; }
    void SetYGrids(int value) { Set(yGrids_, value); }
    int ListSize() const { return listSize_; }
    // Ignores values up to 0; shrinking keeps the newest samples of each line.
    void SetListSize(int value);
    TColor ColorLine1() const { return colorLine_[0]; }
    void SetColorLine1(TColor value) { Set(colorLine_[0], value); }
    TColor ColorLine2() const { return colorLine_[1]; }
    void SetColorLine2(TColor value) { Set(colorLine_[1], value); }
    TColor ColorLine3() const { return colorLine_[2]; }
    void SetColorLine3(TColor value) { Set(colorLine_[2], value); }
    int Line1Width() const { return lineWidth_[0]; }
    void SetLine1Width(int value) { Set(lineWidth_[0], value); }
    int Line2Width() const { return lineWidth_[1]; }
    void SetLine2Width(int value) { Set(lineWidth_[1], value); }
    int Line3Width() const { return lineWidth_[2]; }
    void SetLine3Width(int value) { Set(lineWidth_[2], value); }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { Set(maxValue_, value); }
    bool ShowMaxVal() const { return showMaxVal_; }
    void SetShowMaxVal(bool value) { Set(showMaxVal_, value); }
    bool ShowYValues() const { return showYValues_; }
    void SetShowYValues(bool value) { Set(showYValues_, value); }

    // Plain fields: setting them does not repaint.
    bool Show0Value = false;
    bool StartFrom0 = true;

    // Called after the control has drawn itself, with the control's painter.
    std::function<void(TYQMonitor& sender, QPainter& canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        update();
    }
    void AddValue(size_t line, int32_t sample);
    double Top() const;

    std::array<std::vector<int32_t>, 3> lines_;
    TColor color_ = 0x800000;       // navy
    TColor fontColor_ = 0;          // black
    TColor colorGrid_ = 0xFF0000;   // blue
    int xGrids_ = 16;
    int yGrids_ = 16;
    int listSize_ = 10;
    std::array<TColor, 3> colorLine_{0xFFFF00, 0, 0};  // aqua, black, black
    std::array<int, 3> lineWidth_{1, 1, 1};
    int maxValue_ = 0;
    bool showMaxVal_ = false;
    bool showYValues_ = false;
};

}  // namespace nv
