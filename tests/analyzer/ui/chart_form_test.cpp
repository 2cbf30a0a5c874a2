// The chart window over a real log: the bars by status class, recolouring, zoom and bounds, Adjust, the
// semi-transparent statistics panel (pixels under it darkened by its value), and printing to PDF read
// back with pdftotext.
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "analyzer/analyzer_session.h"
#include "analyzer/ui/chart_form.h"
#include "analyzer/ui/log_form.h"
#include "analyzer/ui/yq_panel.h"
#include "analyzer/ui/zoom_form.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/analyzer/ui/test_list_view.h"

using namespace nv;
using namespace nv::tessaly;
using nvtest::At;

namespace {

class ChartFormTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
        session.LoadFile(Write("day.txt", nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "web", "Ok", "120 ms", "HTTP", ""},
                                                             {At(2026, 3, 2, 11, 0, 5), "web", "No answer", "", "HTTP", ""},
                                                             {At(2026, 3, 2, 12, 0, 5), "web", "Disabled", "", "HTTP", ""},
                                                             {At(2026, 3, 2, 13, 0, 5), "web", "Ok", "300 ms", "HTTP", ""}})),
                         true);
        for (const auto& r : session.TestList.Rows)
            if (r.Caption() == "web") row = r;
        TChartForm::ForgetPanelPlace();
        form = std::make_unique<TChartForm>();
        form->resize(800, 500);
        form->show();
    }
    void TearDown() override {
        form.reset();
        AnalyzerFixture::TearDown();
    }
    // Pixels of exactly this colour in the window's picture.
    int Count(const QImage& image, QRgb color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        return n;
    }

    // Runs a zoom's remaining steps as its timer would.
    void FinishZoom() {
        for (int i = 0; i < 10 && form->Zooming(); ++i) form->ZoomTimerTick();
        EXPECT_FALSE(form->Zooming());
    }

    TAnalyzerSession session{LogStorage()};
    TTestRow row;
    std::unique_ptr<TChartForm> form;
};

TEST_F(ChartFormTest, BarsByStatusAndRecolouringWithoutARefill) {
    ASSERT_TRUE(form->FillChart(LogStorage(), &row));
    std::string classes;
    for (const auto& b : form->Data().Bars) classes += b.Class;
    EXPECT_EQ(classes, "GBG");  // nothing for Disabled
    EXPECT_EQ(form->Labels[0]->text().toStdString(), "web");
    EXPECT_EQ(form->Labels[1]->text().toStdString(), "HTTP");
    EXPECT_EQ(form->Labels[7]->text().toStdString(), row.SubItem(4));
    EXPECT_TRUE(form->YQPanel1->isVisible());
    const QImage before = form->ChartImage();
    nvtest::SaveShot(*form, "tessaly_chart_window");
    EXPECT_GT(Count(before, qRgb(255, 0, 0)), 0);  // the "B" bar in GrDeadColor

    const TChartBar* first = &form->Data().Bars.front();
    AnalyzerSettings().GrDeadColor = 0x00FF00;  // green, as the options dialog stores it
    form->ApplyChartColors();
    const QImage after = form->ChartImage();
    EXPECT_EQ(first, &form->Data().Bars.front());
    EXPECT_EQ(Count(after, qRgb(255, 0, 0)), 0);
    EXPECT_GT(Count(after, qRgb(0, 255, 0)), 0);

    const TTestRow none("-- SysLog --", {});
    EXPECT_FALSE(form->FillChart(LogStorage(), &none));
    EXPECT_EQ(form->Data().Title, "Please, select a test");
}

TEST_F(ChartFormTest, ThePanelDarkensWhatLiesBehindAndMovesByItsDrag) {
    form->FillChart(LogStorage(), &row);
    // Navy background: the value is round(128 / 765 * 10) + 80 = 82.
    EXPECT_EQ(form->YQPanel1->TransparentValue(), 82);
    const QImage image = form->ChartImage();
    const QRect r = form->YQPanel1->geometry();
    form->HideStatistics();
    const QImage behind = form->ChartImage();
    form->ShowStatistics();
    // Every channel of what lies behind times 0.82, at a few points inside the panel's border.
    for (const QPoint& at : {r.bottomRight() - QPoint(3, 3), r.topLeft() + QPoint(3, 3), r.center()}) {
        const QColor seen = image.pixelColor(at), under = behind.pixelColor(at);
        if (seen == form->YQPanel1->palette().color(QPalette::WindowText)) continue;  // a letter
        EXPECT_NEAR(seen.red(), under.red() * 0.82, 1.01);
        EXPECT_NEAR(seen.green(), under.green() * 0.82, 1.01);
        EXPECT_NEAR(seen.blue(), under.blue() * 0.82, 1.01);
    }
    // Placed 10 pixels below the top and left of the right edge of the chart area.
    EXPECT_EQ(form->YQPanel1->y(), form->Shown().Top + 10);
    EXPECT_EQ(form->YQPanel1->geometry().right() + 1, form->Shown().Left + form->Shown().Width - 10);

    const QPoint start = form->YQPanel1->pos();
    QTest::mousePress(form->YQPanel1, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), form->YQPanel1->mapToGlobal(QPointF(-95, 45)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(form->YQPanel1, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), form->YQPanel1->mapToGlobal(QPointF(-95, 45)), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(form->YQPanel1, &release);
    EXPECT_EQ(form->YQPanel1->pos(), start + QPoint(-100, 40));

    TSemiTransparentPanel panel;
    panel.SetTransparentValue(150);
    EXPECT_EQ(panel.TransparentValue(), 100);
    panel.SetTransparentValue(0);
    EXPECT_FALSE(panel.Transparent);
}

TEST_F(ChartFormTest, ZoomBoundsAndAdjust) {
    form->FillChart(LogStorage(), &row);
    form->ChartImage();  // a paint
    const TChartGeometry whole = form->Shown();
    EXPECT_EQ(whole.YMax, 300);
    // Dragged left to right: zoom to the rectangle; right to left: the whole chart again.
    form->ZoomRect(QPoint(whole.Left, whole.Top), QPoint(whole.Left + whole.Width / 2, whole.Top + whole.Height / 2));
    FinishZoom();
    ASSERT_TRUE(form->Bounds().Set);
    EXPECT_NEAR(form->Bounds().XMax, (whole.XMin + whole.XMax) / 2, 0.01);
    EXPECT_EQ(form->Bounds().YMin, 150);
    form->ChartImage();
    form->Adjust();  // the first bar alone is in view
    EXPECT_EQ(form->Bounds().YMin, 0);
    EXPECT_EQ(form->Bounds().YMax, 120);
    form->ZoomRect(QPoint(400, 300), QPoint(100, 100));
    FinishZoom();
    EXPECT_FALSE(form->Bounds().Set);

    // The bounds dialog: times are kept within a day and read as hours and minutes.
    const std::pair<const char*, const char*> kTimes[] = {{"25:70", "23:59"}, {"09:05", "09:05"}, {"23:60", "23:59"}, {"00:00", "00:00"}};
    for (const auto& [typed, kept] : kTimes) EXPECT_EQ(FixTimeField(typed), kept) << typed;
    form->ChartImage();
    form->ZoomForm->Fill(form->Data(), form->Shown());
    EXPECT_EQ(form->ZoomForm->LoggedRange->text().toStdString(), "02/03/2026 10:00 - 02/03/2026 13:00");
    EXPECT_EQ(form->ZoomForm->FromDate->text().toStdString(), "02/03/2026");  // the program's date format
    form->ZoomForm->FromTime->setText("25:70");
    Q_EMIT form->ZoomForm->FromTime->editingFinished();
    EXPECT_EQ(form->ZoomForm->FromTime->text().toStdString(), "23:59");
    form->ZoomForm->FromTime->setText("10:30");
    form->ZoomForm->MaxValue->setValue(500);
    nvtest::SaveShot(*form->ZoomForm, "tessaly_chart_bounds");
    const TChartBounds b = form->ZoomForm->Bounds();
    EXPECT_NEAR(b.XMin, At(2026, 3, 2, 10, 30), 1e-6);
    EXPECT_EQ(b.YMax, 500);
}

TEST_F(ChartFormTest, AZoomMovesToItsRangesInFourSteps) {
    form->FillChart(LogStorage(), &row);
    form->ChartImage();
    const TChartGeometry whole = form->Shown();
    const double x0 = whole.XMin, x1 = whole.XMax;
    ASSERT_EQ(whole.YMin, 0);
    ASSERT_EQ(whole.YMax, 300);
    // A drag with the mouse over the upper left quarter.
    const QPoint from(whole.Left, whole.Top), to(whole.Left + whole.Width / 2, whole.Top + whole.Height / 2);
    QTest::mousePress(form.get(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), form->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &move);
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(form->Zooming());
    EXPECT_FALSE(form->Bounds().Set);  // nothing moved before the first step
    // The time under the pixel where the mouse was released.
    const double xEnd = x0 + (x1 - x0) * (whole.Width / 2) / whole.Width;
    // Each step a quarter of the way from the whole chart to the dragged rectangle (values 0-300 to 150-300).
    struct Step {
        double xMax;
        int64_t yMin;
    };
    const Step kSteps[] = {{x1 + (xEnd - x1) / 4, 38}, {x1 + (xEnd - x1) / 2, 75}, {x1 + (xEnd - x1) * 3 / 4, 113}};
    for (const Step& step : kSteps) {
        form->ZoomTimerTick();
        ASSERT_TRUE(form->Bounds().Set);
        EXPECT_TRUE(form->Zooming());
        EXPECT_DOUBLE_EQ(form->Bounds().XMin, x0);
        EXPECT_NEAR(form->Bounds().XMax, step.xMax, 1e-6);
        EXPECT_EQ(form->Bounds().YMin, step.yMin);
        EXPECT_EQ(form->Bounds().YMax, 300);
        // The window draws what the step gives.
        form->ChartImage();
        EXPECT_NEAR(form->Shown().XMax, step.xMax, 1e-6);
        if (step.yMin == 75) nvtest::SaveShot(*form, "tessaly_chart_zoom_halfway");
    }
    form->ZoomTimerTick();
    EXPECT_FALSE(form->Zooming());
    EXPECT_NEAR(form->Bounds().XMax, xEnd, 1e-6);
    EXPECT_EQ(form->Bounds().YMin, 150);
    form->ZoomTimerTick();  // no zoom under way: nothing changes
    EXPECT_EQ(form->Bounds().YMin, 150);

    // Dragged right to left: back to the fitted axes, through the same steps, ending unset.
    form->ChartImage();
    form->ZoomRect(QPoint(400, 300), QPoint(100, 100));
    form->ZoomTimerTick();
    EXPECT_EQ(form->Bounds().YMin, 113);
    EXPECT_NEAR(form->Bounds().XMax, xEnd + (x1 - xEnd) / 4, 1e-6);
    for (int i = 0; i < 3; ++i) form->ZoomTimerTick();
    EXPECT_FALSE(form->Zooming());
    EXPECT_FALSE(form->Bounds().Set);
    form->ChartImage();
    EXPECT_DOUBLE_EQ(form->Shown().XMax, x1);

    // Bounds given by hand while a zoom moves stand; the zoom stops.
    form->ZoomRect(from, to);
    form->ZoomTimerTick();
    form->SetBounds(TChartBounds{true, x0, x1, 10, 20});
    EXPECT_FALSE(form->Zooming());
    form->ZoomTimerTick();
    EXPECT_EQ(form->Bounds().YMin, 10);
    // A new fill stops a zoom too.
    form->ChartImage();
    form->ZoomRect(from, to);
    form->FillChart(LogStorage(), &row);
    EXPECT_FALSE(form->Zooming());
    EXPECT_FALSE(form->Bounds().Set);

    // Left to itself, the timer takes the zoom to its end.
    form->ChartImage();
    form->ZoomRect(from, to);
    QElapsedTimer clock;
    clock.start();
    while (form->Zooming() && clock.elapsed() < 5000) QTest::qWait(10);
    EXPECT_FALSE(form->Zooming());
    EXPECT_EQ(form->Bounds().YMin, 150);
    nvtest::SaveShot(*form, "tessaly_chart_zoomed");
}

TEST_F(ChartFormTest, PrintingToPdfKeepsTheTitleAndTheHourLabels) {
    form->FillChart(LogStorage(), &row);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(home.File("chart.pdf")));
    form->PrintChart(printer);
    const std::string text = nvtest::RunTool("pdftotext " + home.File("chart.pdf") + " -");
    EXPECT_NE(text.find("web"), std::string::npos) << text;
    EXPECT_NE(text.find("10:00"), std::string::npos) << text;  // one day: "hh:nn"
    EXPECT_EQ(text.find("02/03/2026"), std::string::npos) << text;
    EXPECT_NE(text.find("300"), std::string::npos) << text;

    // A bitmap file another reader takes.
    ASSERT_TRUE(form->SaveBitmap(home.File("chart.bmp")));
    const std::string size = nvtest::DebianPython("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.format, im.size[0], im.size[1])",
                                                  home.File("chart.bmp"));
    EXPECT_EQ(size, "BMP 800 500\n");
}

TEST_F(ChartFormTest, TheMainWindowOpensTheChartOfTheSelectedRow) {
    TLogForm window(session);
    window.show();
    nvtest::SetCurrentRow(window.ListView1, 0);
    EXPECT_FALSE(window.FullChartAction->isEnabled());
    nvtest::SetCurrentRow(window.ListView1, 1);
    EXPECT_TRUE(window.FullChartAction->isEnabled());
    ASSERT_TRUE(window.FillChartWindow());
    EXPECT_EQ(window.ChartWindow()->Data().Title, "web");
}

// "Save to file...": a name typed without an extension gets ".bmp", also in a folder whose name holds a dot;
// a name with its own extension keeps it.
TEST_F(ChartFormTest, SaveToFileGivesANameWithoutExtensionTheBitmapOne) {
    form->FillChart(LogStorage(), &row);
    QAction* save = nullptr;
    for (QAction* a : form->PopupMenu->actions())
        if (a->text() == "Save to file...") save = a;
    ASSERT_NE(save, nullptr);
    const std::string folder = home.File("charts.d");
    std::filesystem::create_directories(folder);
    for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{{"web", "web.bmp"}, {"web.pic", "web.pic"}}) {
        nvtest::ModalDriver driver;
        driver.Then([&, typed = typed](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
            dialog->selectFile(QString::fromStdString(folder + "/" + typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        save->trigger();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + written)) << written;
        EXPECT_EQ(nvtest::DebianPython("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).format)", folder + "/" + written),
                  "BMP\n")
            << written;
    }
}

}  // namespace
