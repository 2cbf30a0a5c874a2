// tessaly's charts over a text log of outside lines: every test's bars (reply values anywhere in the
// 64-bit range, units applied) fitted and drawn into a small image, and drawn again within a value range
// taken from the input's first bytes (as the chart window's zoom and "adjust" set one), so that no range,
// step or pixel position overflows.
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz_input.h"

#include "analyzer/analyzer_settings.h"
#include "analyzer/chart_data.h"
#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

// fontconfig keeps its configuration for the life of the process, which the first drawing loads: the
// leak checker is told it is none of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The drawing's fonts need the application; it is made once, offscreen.
void Application() {
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// Input: a flag byte, the zoom's lowest and highest value (8 bytes each), then the log.
constexpr size_t kHead = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Application();
    if (size < kHead) return 0;
    nv::tessaly::TChartBounds zoom;
    zoom.Set = true;
    std::memcpy(&zoom.YMin, data + 1, 8);
    std::memcpy(&zoom.YMax, data + 9, 8);
    const bool threeD = data[0] & 1;
    const std::string path = nvfuzz::InputFile(data + kHead, size - kHead, "log.txt");
    try {
        nv::tessaly::TLogStorage store;
        store.LoadLog(path);
        nv::tessaly::TTestListModel list;
        list.RefreshTestList(store);
        QImage image(160, 100, QImage::Format_RGB32);
        const nv::tessaly::TAnalyzerSettings& settings = nv::tessaly::AnalyzerSettings();
        int drawn = 0;
        for (const nv::tessaly::TTestRow& row : list.Rows) {
            nv::tessaly::TChartData chart;
            if (!nv::tessaly::FillChart(store, row, chart) || chart.Bars.empty()) continue;
            nv::tessaly::TChartGeometry fitted;
            nv::tessaly::DrawChart(image, chart, settings, threeD, {}, &fitted);
            // The x range of the fitted drawing, the values of the input's.
            zoom.XMin = fitted.XMin;
            zoom.XMax = fitted.XMax;
            nv::tessaly::DrawChart(image, chart, settings, threeD, zoom);
            if (++drawn == 4) break;
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}
