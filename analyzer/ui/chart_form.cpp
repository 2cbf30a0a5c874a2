/*
 * Shows one row's chart in a dialog sized to the primary screen, with a movable panel of the row's
 * figures over it. FillChart loads the bars into data_, and each paint draws them within bounds_
 * and stores the resulting scales in geometry_. Drag zooming, Adjust and the bounds dialog start
 * from geometry_, so they work on the ranges last painted. New ranges reach bounds_ either at once
 * through SetBounds or in timed steps through AnimateZoom. The panel's position is kept outside
 * the class, so one chart window hands it on to the next.
 */
#include "analyzer/ui/chart_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRubberBand>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "analyzer/analyzer_settings.h"
#include "analyzer/ui/colors.h"
#include "analyzer/ui/yq_panel.h"
#include "analyzer/ui/zoom_form.h"
#include "core/base/prompt.h"
#include "widgets/display_text.h"
#include "widgets/file_dialog_types.h"

namespace nv::tessaly {

namespace {

// The statistics panel's place of the last time in this run (unset until first placed) and the last
// bitmap saved (its folder is where the save dialog starts).
QPoint panelPosition(-1, -1);
QString lastBitmap;

// Labels[i] stands beside kCaptions[i]: the first holds the row's caption, the others follow
// kSubItems. Both arrays must change together; sub-item 4 comes last there because "Average:" is
// last here.
const char* const kCaptions[] = {"Test:", "Method:", "Period:", "Alive:", "Dead:", "Min:", "Max:", "Average:"};
// The row's sub-items shown by labels 2-8.
const int kSubItems[] = {0, 1, 2, 3, 5, 6, 4};
// A zoom reaches its ranges in this many steps, one per timer interval.
constexpr int kZoomSteps = 4;
// Four steps of 30 ms make a zoom last about 120 ms.
constexpr int kZoomStepMs = 30;

}  // namespace

// ApplyChartColors runs last because it works on YQPanel1 and the labels inside it, which must
// exist by then. The children belong to Qt's parent tree, so nothing here is deleted by hand.
TChartForm::TChartForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("");
    if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->size());
    YQPanel1 = new TSemiTransparentPanel(this);
    YQPanel1->setObjectName("YQPanel1");
    YQPanel1->MoveMode = TMoveMode::mwSelf;
    YQPanel1->SetTransparentValue(80);
    auto* grid = new QGridLayout(YQPanel1);
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(kCaptions[i], YQPanel1), i, 0);
        Labels[static_cast<size_t>(i)] = new QLabel(YQPanel1);
        grid->addWidget(Labels[static_cast<size_t>(i)], i, 1);
    }
    YQPanel1->adjustSize();
    YQPanel1->OnMoved = [this] { panelPosition = YQPanel1->pos(); };
    ZoomForm = new TZoomForm(this);
    ZoomTimer = new QTimer(this);
    ZoomTimer->setInterval(kZoomStepMs);
    connect(ZoomTimer, &QTimer::timeout, this, &TChartForm::ZoomTimerTick);
    BuildMenu();
    ApplyChartColors();
}

TChartForm::~TChartForm() = default;

// A negative coordinate means no remembered place, so the next PlacePanel computes one from the
// plot area.
void TChartForm::ForgetPanelPlace() { panelPosition = QPoint(-1, -1); }

// The handlers run on the actions' triggered signal, which setChecked does not emit. The check
// marks can therefore be set when the menu opens without switching anything.
void TChartForm::BuildMenu() {
    PopupMenu = new QMenu(this);
    threeDAction_ = PopupMenu->addAction("3D", this, [this](bool on) {
        ThreeD = on;
        update();
    });
    threeDAction_->setCheckable(true);
    statisticsAction_ = PopupMenu->addAction("&Statistics", this, [this](bool on) { on ? ShowStatistics() : HideStatistics(); });
    statisticsAction_->setCheckable(true);
    PopupMenu->addAction("&Options...", this, [this] {
        if (OnOptions) OnOptions();
        ApplyChartColors();
        YQPanel1->update();
    });
    PopupMenu->addAction("Set bounds...", this, [this] {
        // The dialog is filled from the last painted ranges; accepted bounds apply at once,
        // without the stepped zoom.
        ZoomForm->Fill(data_, geometry_);
        if (ZoomForm->exec() == QDialog::Accepted) SetBounds(ZoomForm->Bounds());
    });
    PopupMenu->addAction("Adjust", this, [this] { Adjust(); });
    PopupMenu->addAction("&Copy image to Clipboard", this, [this] { CopyToClipboard(); });
    PopupMenu->addAction("Save to file...", this, [this] {
        QFileDialog dialog(this, "Save to file");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        StartFileDialogAt(dialog, lastBitmap);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        SetFileDialogTypes(dialog, "Bitmap Files (*.bmp)|*.bmp|All files (*.*)|*.*", 1);
        QString name = ExecForFile(dialog);
        if (name.isEmpty()) return;
        // The default extension goes to a name without one; a dot in a folder's name is no extension.
        if (QFileInfo(name).suffix().isEmpty()) name += ".bmp";
        // Only a successful save moves the folder the next dialog starts in.
        if (SaveBitmap(name.toStdString())) lastBitmap = name;
    });
    PopupMenu->addAction("&Print...", this, [this] {
        QPrintPreviewDialog preview(this);
        // The preview may ask for its page more than once, and PrintChart draws it afresh for each
        // request.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintChart(*printer); });
        preview.exec();
    });
    QAction* close = PopupMenu->addAction("Close", this, &QWidget::close);
    PopupMenu->setDefaultAction(close);
    // FillChart also changes ThreeD and the panel's visibility, so the marks are read from the
    // actual state at each opening.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        threeDAction_->setChecked(ThreeD);
        statisticsAction_->setChecked(YQPanel1->isVisible());
        // Labels[2] is the period; it is blank when no row was given, and then there are no
        // statistics to show.
        statisticsAction_->setEnabled(!Labels[2]->text().isEmpty());
    });
}

// A null row charts an empty one and hides the panel. The zoom is stopped first, since a later
// tick would put ranges of the previous data into bounds_. ThreeD is chosen anew: at a width of
// 1920, 479 bars get just over 4 pixels each and may have depth, while 480 get exactly 4 and are
// flat.
bool TChartForm::FillChart(const TLogStorage& store, const TTestRow* row) {
    ZoomTimer->stop();
    bounds_ = TChartBounds{};
    ApplyChartColors();
    setWindowTitle("");
    for (QLabel* l : Labels) l->clear();
    TTestRow none;
    const bool test = tessaly::FillChart(store, row ? *row : none, data_);
    if (row) {
        setWindowTitle(WindowTitle(row->Caption()));
        Labels[0]->setText(DisplayText(row->Caption()));
        // Stops at the first sub-item the row lacks: a row with two fills Labels[1] and Labels[2],
        // and the rest stay cleared.
        for (size_t i = 0; i < 7 && kSubItems[i] < static_cast<int>(row->SubItemCount()); ++i)
            Labels[i + 1]->setText(DisplayText(row->SubItem(static_cast<size_t>(kSubItems[i]))));
        ShowStatistics();
    } else {
        HideStatistics();
    }
    // Bars too narrow for their sides are drawn flat.
    ThreeD = !data_.Bars.empty() && width() / static_cast<double>(data_.Bars.size()) > 4;
    update();
    return test;
}

void TChartForm::ApplyChartColors() {
    const TAnalyzerSettings& s = AnalyzerSettings();
    const QColor bg = ToQColor(s.GrBgColor);
    // Brightness adds up to 10 to a base of 80: a black background gives 80, a white one (765 /
    // 765 * 10) gives 90.
    YQPanel1->SetTransparentValue(static_cast<int>(std::lround((bg.red() + bg.green() + bg.blue()) / 765.0 * 10)) + 80);
    QPalette p = YQPanel1->palette();
    p.setColor(QPalette::WindowText, ToQColor(s.GrTitleColor));
    YQPanel1->setPalette(p);
    YQPanel1->BorderColor = ToQColor(s.GrTextColor);
    // The search also reaches the caption labels, which Labels does not hold.
    for (QLabel* l : YQPanel1->findChildren<QLabel*>()) l->setPalette(p);
    // The bars keep their class; their colours come from the settings at every paint.
    update();
}

// The size is adjusted before placing because PlacePanel aligns the panel by its width.
void TChartForm::ShowStatistics() {
    YQPanel1->adjustSize();
    YQPanel1->show();
    PlacePanel();
}

void TChartForm::HideStatistics() { YQPanel1->hide(); }

void TChartForm::PlacePanel() {
    if (panelPosition.x() >= 0 && panelPosition.y() >= 0) {
        YQPanel1->move(panelPosition);
        return;
    }
    // Draws into a throwaway image just to learn where the plot area lies; geometry_ may still
    // describe an earlier paint or none.
    QImage probe(size(), QImage::Format_RGB32);
    TChartGeometry g;
    DrawChart(probe, data_, AnalyzerSettings(), ThreeD, bounds_, &g);
    // Puts the panel 10 pixels inside the plot's top right corner: Left 50, Width 1000 and a panel
    // 200 wide give x = 840.
    YQPanel1->move(g.Left + g.Width - 10 - YQPanel1->width(), g.Top + 10);
}

// Fits the value range to the bars in view and keeps the time range. Zero stays included: values 5
// to 40 give 0 to 40, and -8 to -3 give -8 to 0. With no bar in view nothing changes.
void TChartForm::Adjust() {
    if (data_.Bars.empty()) return;
    bool any = false;
    int64_t hi = 0, lo = 0;
    for (const auto& b : data_.Bars) {
        if (b.X < geometry_.XMin || b.X > geometry_.XMax) continue;
        if (!any) hi = lo = b.Value;
        hi = std::max(hi, b.Value);
        lo = std::min(lo, b.Value);
        any = true;
    }
    if (!any) return;
    if (lo > 0) lo = 0;
    if (hi < 0 && lo < 0) hi = 0;
    TChartBounds b{true, geometry_.XMin, geometry_.XMax, lo, hi};
    SetBounds(b);
}

// A running zoom is stopped, or its next tick would overwrite these bounds.
void TChartForm::SetBounds(const TChartBounds& bounds) {
    ZoomTimer->stop();
    bounds_ = bounds;
    update();
}

// Turns unset bounds, which mean "fit everything", into actual numbers that a zoom can interpolate
// between.
TChartBounds TChartForm::RangesFor(const TChartBounds& bounds) const {
    if (bounds.Set) return bounds;
    // The fitted ranges are the drawing's own, and its lines depend on the size: a probe drawing of the
    // window's size reports them.
    QImage probe(size().expandedTo(QSize(64, 64)), QImage::Format_RGB32);
    TChartGeometry g;
    DrawChart(probe, data_, AnalyzerSettings(), false, TChartBounds{}, &g);
    return TChartBounds{true, g.XMin, g.XMax, g.YMin, g.YMax};
}

bool TChartForm::Zooming() const { return ZoomTimer->isActive(); }

// The target is kept beside its resolved ranges because the last step stores the target itself: a
// zoom back to the full view ends with unset bounds, which go on fitting the data.
void TChartForm::AnimateZoom(const TChartBounds& target) {
    // A zoom started during another one moves on from the ranges in view.
    zoomFrom_ = RangesFor(bounds_);
    zoomTo_ = RangesFor(target);
    zoomTarget_ = target;
    zoomStep_ = 0;
    ZoomTimer->start();
}

// Steps 1 to 3 show 0.25, 0.5 and 0.75 of the way; step 4 stops the timer and takes the exact
// target, free of rounding.
void TChartForm::ZoomTimerTick() {
    if (!ZoomTimer->isActive()) return;
    if (++zoomStep_ >= kZoomSteps) {
        ZoomTimer->stop();
        bounds_ = zoomTarget_;
    } else {
        const TChartBounds& to = zoomTo_;
        const double f = static_cast<double>(zoomStep_) / kZoomSteps;
        // The difference is taken in doubles, since that of two distant 64-bit values could
        // overflow.
        const auto along = [f](int64_t a, int64_t b) {
            return SaturatedInt64(static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * f);
        };
        bounds_ = TChartBounds{true, zoomFrom_.XMin + (to.XMin - zoomFrom_.XMin) * f,
                               zoomFrom_.XMax + (to.XMax - zoomFrom_.XMax) * f, along(zoomFrom_.YMin, to.YMin),
                               along(zoomFrom_.YMax, to.YMax)};
    }
    update();
}

// A drag to the left returns to the full view; one to the right zooms into the rectangle.
void TChartForm::ZoomRect(const QPoint& from, const QPoint& to) {
    if (to.x() < from.x()) {
        AnimateZoom(TChartBounds{});
        return;
    }
    const TChartGeometry& g = geometry_;
    // Linear from pixel to time: with XMin 0, XMax 10, Left 50 and Width 100, pixel 75 gives 2.5.
    // The divisor is at least 1, so a plot without width cannot divide by zero.
    auto xAt = [&](int px) { return g.XMin + (g.XMax - g.XMin) * (px - g.Left) / std::max(1, g.Width); };
    // Pixel rows grow downwards while values grow upwards, so the plot's bottom edge maps to YMin.
    auto yAt = [&](int py) {
        return SaturatedInt64(static_cast<double>(g.YMin) + (static_cast<double>(g.YMax) - static_cast<double>(g.YMin)) *
                                                                (g.Top + g.Height - py) / std::max(1, g.Height));
    };
    // The larger pixel row is the lower edge and so gives the minimum value, whichever way the
    // drag went vertically.
    TChartBounds b{true, xAt(from.x()), xAt(to.x()), yAt(std::max(from.y(), to.y())), yAt(std::min(from.y(), to.y()))};
    // A purely horizontal or vertical drag spans no area and is ignored.
    if (b.XMax <= b.XMin || b.YMax <= b.YMin) return;
    AnimateZoom(b);
}

// Renders the window with its child widgets, so a visible panel is in the picture; SaveBitmap
// draws the chart alone.
QImage TChartForm::ChartImage() {
    QImage image(size(), QImage::Format_RGB32);
    render(&image);
    return image;
}

void TChartForm::CopyToClipboard() { QApplication::clipboard()->setImage(ChartImage()); }

bool TChartForm::SaveBitmap(const std::string& fileName) {
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    DrawChart(p, width(), height(), data_, AnalyzerSettings(), ThreeD, bounds_);
    // The painter must let go of the image before it is saved.
    p.end();
    if (image.save(QString::fromStdString(fileName), "BMP")) return true;
    CurrentPrompt().MessageDlg("Cannot write \"" + fileName + "\"", TMsgDlgType::mtError, mbOK);
    return false;
}

// Fills the page's width and its upper two thirds: a height of 3000 gives a chart of 2000. The
// page's scales are not stored, as geometry_ must keep matching the screen for the mouse.
void TChartForm::PrintChart(QPrinter& printer) {
    QPainter p(&printer);
    const QRect page = p.viewport();
    DrawChart(p, page.width(), page.height() * 2 / 3, data_, AnalyzerSettings(), ThreeD, bounds_);
}

void TChartForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawChart(p, width(), height(), data_, AnalyzerSettings(), ThreeD, bounds_, &geometry_);
}

void TChartForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    dragStart_ = event->pos();
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(dragStart_, QSize()));
    band_->show();
}

void TChartForm::mouseMoveEvent(QMouseEvent* event) {
    // Normalized because a drag up or left gives a negative size; dragStart_ itself stays as
    // pressed, so ZoomRect can still tell the direction.
    if (band_ && band_->isVisible()) band_->setGeometry(QRect(dragStart_, event->pos()).normalized());
}

void TChartForm::mouseReleaseEvent(QMouseEvent* event) {
    if (!band_ || !band_->isVisible() || event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
    band_->hide();
    // Small movements count as a click: 2 right and 2 down make 4 and do nothing, 3 and 2 make 5
    // and zoom.
    if ((event->pos() - dragStart_).manhattanLength() > 4) ZoomRect(dragStart_, event->pos());
}

void TChartForm::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->exec(event->globalPos()); }

void TChartForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// FillChart may have placed the panel before the window was shown, so it is placed again for the
// size it now has.
void TChartForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (YQPanel1->isVisible()) PlacePanel();
}

// Remembers even a place that PlacePanel computed, so later windows reuse it until
// ForgetPanelPlace.
void TChartForm::hideEvent(QHideEvent* event) {
    if (YQPanel1->isVisible()) panelPosition = YQPanel1->pos();
    QDialog::hideEvent(event);
}

}  // namespace nv::tessaly
