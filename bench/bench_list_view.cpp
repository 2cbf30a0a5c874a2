// The main window's test list over a folder of 10,000 tests: rebuilding the view (lines, sort by two
// keys, the first screen of texts) against filling a plain Qt item model with the same texts, and one
// result reaching its line through the controller, against rebuilding the view per result.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <filesystem>
#include <memory>

#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/main_form/main_form.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "bench/offscreen_app.h"

namespace {

using nvbench::SecondsOf;

constexpr int kTests = 10000;
constexpr int kScreenRows = 40;
constexpr double kSecond = 1.0 / 86400.0;

struct TBench {
    std::string home;
    nv::TFoldersList folders;
    nv::TTestList tests;
    std::unique_ptr<nv::TMainForm> form;
    std::unique_ptr<nv::ui::TMainWindow> window;

    TBench() {
        home = nvbench::StartOffscreenApp("bench_list_view");
        nv::TSettings s;
        s.Interface.ShowSubfolders = false;
        s.SortingColumns.Count = 2;  // interval ascending, then name descending
        s.SortingColumns.Entry[0] = {7, 0};
        s.SortingColumns.Entry[1] = {0, 1};
        nv::PublishSettings(s);
        nv::NewTestList(folders, tests);
        for (int i = 0; i < kTests; ++i) {
            auto t = nv::CreateTestByMethod(i % 3);
            t->Title = "host-" + std::to_string((i * 7919) % kTests);
            t->Interval = (10 + i % 5 * 10) * kSecond;
            t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
            tests.AddTest(std::move(t), false);
        }
        form = std::make_unique<nv::TMainForm>(folders, tests, std::vector<std::string>{});
        form->Services.WriteSystemLog = [](const std::string&) {};
        form->CreateMonitor();
        form->Services.SetCycleActive = nullptr;
        form->BindTestListEvents();
        form->FCurrentFolderId = 0;
        window = std::make_unique<nv::ui::TMainWindow>(*form);
    }
    ~TBench() {
        window.reset();
        form.reset();
        tests.Clear(true);
        folders.Clear(true);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

TBench& Bench() {
    static TBench b;
    return b;
}

// The texts of the first screen, as a view asks for them when it paints.
void ReadScreen(const QAbstractItemModel& m) {
    for (int r = 0; r < kScreenRows && r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::DisplayRole));
}

// The same lines in a plain item model: every text made once, as a widget list would hold them.
void FillPlainModel(QStandardItemModel& plain, const nv::ui::TTestListModel& ours) {
    plain.clear();
    plain.setColumnCount(ours.columnCount());
    const nv::TTestList& tests = Bench().tests;
    for (int i = 0; i < tests.Count(); ++i) {
        QList<QStandardItem*> row;
        for (int c = 0; c < ours.columnCount(); ++c)
            row.push_back(new QStandardItem(QString::fromStdString(tests.GetTest(i)->GetFieldText(ours.FieldOfColumn(c)))));
        plain.appendRow(row);
    }
}

void BM_ListViewRebuildFolder(benchmark::State& state) {
    TBench& b = Bench();
    nv::ui::TTestListModel& model = b.window->ListModel();
    QStandardItemModel plain;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] {
            model.RebuildList();
            ReadScreen(model);
        });
        baseline += SecondsOf([&] {
            FillPlainModel(plain, model);
            ReadScreen(plain);
        });
    }
    if (model.rowCount() != kTests) state.SkipWithError("the folder does not show every test");
    state.counters["rebuilds_per_s"] = ours > 0 ? static_cast<double>(state.iterations()) / ours : 0;
    state.counters["ratio_vs_plain_model_fill"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_ListViewRebuildFolder)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ListViewResultUpdate(benchmark::State& state) {
    TBench& b = Bench();
    nv::ui::TTestListModel& model = b.window->ListModel();
    constexpr int kResults = 2000;
    const uint8_t statuses[] = {1, 2, 3};
    double ours = 0, baseline = 0;
    int n = 0;
    for (auto _ : state) {
        // One result each: the status set, the controller's result handling, the one line redrawn.
        ours += SecondsOf([&] {
            for (int i = 0; i < kResults; ++i, ++n)
                b.tests.GetTest((n * 37) % kTests)->SetStatus(statuses[n % 3], "12 ms", 0);
        });
        // The same results followed by a rebuild of the view each, what a view without line updates does.
        baseline += SecondsOf([&] {
            for (int i = 0; i < kResults / 100; ++i, ++n) {
                b.tests.GetTest((n * 37) % kTests)->SetStatus(statuses[n % 3], "12 ms", 0);
                model.RebuildList();
            }
        }) * 100;
    }
    const double results = static_cast<double>(state.iterations()) * kResults;
    state.counters["results_per_s"] = ours > 0 ? results / ours : 0;
    state.counters["ratio_vs_rebuild_per_result"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_ListViewResultUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
