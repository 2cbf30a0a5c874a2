#pragma once
// The chart window: one test of the log store as bars over time (the drawing of the reports' charts),
// with a movable semi-transparent statistics panel, zooming by dragging a rectangle (dragged right to
// left: back to the whole chart; the axes move there in four timed steps), the bounds dialog and a pop-up menu (3D, statistics, options, bounds,
// adjust, clipboard, bitmap file, print, close).
#include <QDialog>

#include <array>
#include <functional>

#include "analyzer/chart_data.h"
#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

class QLabel;
class QMenu;
class QAction;
class QPrinter;
class QRubberBand;
class QTimer;

namespace nv::tessaly {

class TSemiTransparentPanel;
class TZoomForm;

class TChartForm : public QDialog {
    Q_OBJECT
public:
    explicit TChartForm(QWidget* parent = nullptr);
    ~TChartForm() override;

    // Fills the window for a row of the test list; false (and "Please, select a test") for a row that is
    // no test row (nullptr: none).
    bool FillChart(const TLogStorage& store, const TTestRow* row);
    // Applies the chart colours of the settings and repaints the bars in them.
    void ApplyChartColors();
    void ShowStatistics();
    void HideStatistics();
    // Fits the value axis to the bars in view.
    void Adjust();
    // Zooms to the rectangle between two points of the window; dragged right to left, back to the whole.
    void ZoomRect(const QPoint& from, const QPoint& to);
    // Shows these ranges at once (unset: the axes fit the bars), ending a zoom still under way.
    void SetBounds(const TChartBounds& bounds);
    // One step of a zoom's movement: the ranges shown go a quarter of the way from where the zoom
    // started to its target, the fourth step lands on it. Nothing while no zoom is under way.
    void ZoomTimerTick();
    bool Zooming() const;
    // The window's picture without the pop-up menu.
    QImage ChartImage();
    void CopyToClipboard();
    bool SaveBitmap(const std::string& fileName);
    void PrintChart(QPrinter& printer);

    // Forgets the statistics panel's place of this run, as a new run starts without one.
    static void ForgetPanelPlace();

    const TChartData& Data() const { return data_; }
    const TChartBounds& Bounds() const { return bounds_; }
    const TChartGeometry& Shown() const { return geometry_; }
    bool ThreeD = false;
    TSemiTransparentPanel* YQPanel1 = nullptr;
    std::array<QLabel*, 8> Labels{};  // test, method, period, alive, dead, min, max, average
    QMenu* PopupMenu = nullptr;
    TZoomForm* ZoomForm = nullptr;
    // Runs ZoomTimerTick while a zoom moves.
    QTimer* ZoomTimer = nullptr;
    // The options dialog on the chart page (the window only opens it).
    std::function<void()> OnOptions;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenu();
    void PlacePanel();
    void AnimateZoom(const TChartBounds& target);
    // The ranges the axes take for these bounds (unset: fitted to the bars).
    TChartBounds RangesFor(const TChartBounds& bounds) const;

    TChartData data_;
    TChartBounds bounds_;
    TChartGeometry geometry_;
    QRubberBand* band_ = nullptr;
    QPoint dragStart_;
    // The ranges the zoom starts from and moves to, and the bounds it leaves (unset: fitted again).
    TChartBounds zoomFrom_, zoomTo_, zoomTarget_;
    int zoomStep_ = 0;
    bool panelPlaced_ = false;
    QAction* statisticsAction_ = nullptr;
    QAction* threeDAction_ = nullptr;
};

}  // namespace nv::tessaly
