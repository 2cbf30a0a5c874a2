#pragma once
// A paint box filled with a two-colour gradient in stripes, circles, squares or nested rectangles. The
// bands are computed apart from the painting (GradientBands), so they can be checked without a screen.
#include <QWidget>

#include <functional>
#include <vector>

#include "core/base/color.h"

class QPainter;

namespace nv {

enum TGradientStyle { gsVertical, gsHorizontal, gsCircle, gsSquare, gsRectangle };

// One band: the area from (X1, Y1) to (X2, Y2), right and bottom edges excluded, filled with Color
// (0x00BBGGRR); an ellipse in that box when Ellipse is set, else the rectangle.
struct TGradientBand {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TColor Color = 0;
    bool Ellipse = false;
};

// The bands of a W x H box in painting order (later bands cover earlier ones). Steps is taken as it
// is; the widget keeps it within 2-255.
std::vector<TGradientBand> GradientBands(int W, int H, TColor Color, TColor Color2, TGradientStyle Style, int Steps);

class TGradient : public QWidget {
    Q_OBJECT
public:
    explicit TGradient(QWidget* Owner = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor Color2() const { return color2_; }
    void SetColor2(TColor value);
    TGradientStyle Style() const { return style_; }
    void SetStyle(TGradientStyle value);
    int Steps() const { return steps_; }
    void SetSteps(int value);  // kept within 2-255

    // Called after the gradient is drawn, with the painter of the control.
    std::function<void(TGradient& sender, QPainter& canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_ = 0xFFFFFF;  // white
    TColor color2_ = 0;        // black
    TGradientStyle style_ = gsVertical;
    int steps_ = 16;
};

}  // namespace nv
