// The test editors over a list of 10,000 tests in 100 folders:
// - opening the test properties dialog (the window with its method pages, the histories fed from the
//   list, the test chooser's tree filled and its folder selected) against a bare QTreeWidget filled with
//   the same folders and test titles, in the same run. Target: at most 3x.
// - OK of the multi-test editor over 2,000 of those tests (a comment, an interval, a log mode and a
//   check box set for all) against 2,000 bare AssignTo + NotifyTestEdited calls. Target: at most 1.5x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "core/base/datetime.h"
#include "core/lists/global_lists.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "dialogs/test_properties/multi_edit_dlg.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_properties/test_pickers.h"
#include "bench/offscreen_app.h"

namespace {

using nvbench::SecondsOf;

constexpr int kFolders = 100;
constexpr int kTests = 10000;
constexpr int kEdited = 2000;

struct TBench {
    std::string home;
    nv::TFoldersList folders;
    nv::TTestList tests;
    int edited = 0;  // what the list announced

    TBench() {
        home = nvbench::StartOffscreenApp("bench_test_dialogs");
        nv::PublishSettings(nv::TSettings());
        nv::CreateGlobalLists();
        nv::NewTestList(folders, tests);
        for (int f = 0; f < kFolders; ++f) {
            nv::TFolderRec folder;
            nv::InitRootFolder(folder);
            folder.Name = "Folder " + std::to_string(f);
            folder.ParentId = 0;
            folders.AddCopy(folder, false);
        }
        for (int i = 0; i < kTests; ++i) {
            auto t = nv::CreateTestByMethod(i % 3);
            t->Title = "host-" + std::to_string((i * 7919) % kTests);
            t->Comment = "comment " + std::to_string(i % 17);
            t->RelatedURL = "http://intranet/" + std::to_string(i % 50);
            t->FolderId = folders.GetFolder(1 + i % kFolders)->Id;
            t->Interval = nv::EncodeTime(0, 1 + i % 10, 0);
            t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
            tests.AddTest(std::move(t), false);
        }
        tests.OnTestEdited = [this](nv::TTestList&, nv::TCustomTest&) { ++edited; };
    }
    ~TBench() {
        tests.Clear(true);
        folders.Clear(true);
        nv::DestroyGlobalLists();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

TBench& Bench() {
    static TBench b;
    return b;
}

// The chooser's content in a plain tree: the folders, each with its tests' titles.
void FillBareTree(QTreeWidget& tree, const TBench& b) {
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, QStringList{QString::fromStdString(b.folders.GetFolder(0)->Name)});
    std::vector<QTreeWidgetItem*> folderItems(static_cast<size_t>(b.folders.Count()), nullptr);
    for (int f = 1; f < b.folders.Count(); ++f)
        folderItems[static_cast<size_t>(f)] =
            new QTreeWidgetItem(root, QStringList{QString::fromStdString(b.folders.GetFolder(f)->Name)});
    for (int i = 0; i < b.tests.Count(); ++i) {
        const nv::TCustomTest* t = b.tests.GetTest(i);
        new QTreeWidgetItem(folderItems[static_cast<size_t>(b.folders.IndexOfId(t->FolderId))],
                            QStringList{QString::fromStdString(t->Title)});
    }
}

void BM_OpenTestDialog(benchmark::State& state) {
    TBench& b = Bench();
    double ours = 0, baseline = 0, window = 0;
    int nodes = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] {
            std::unique_ptr<nv::dialogs::TNorvanDlg> dlg;
            window += SecondsOf([&] { dlg = std::make_unique<nv::dialogs::TNorvanDlg>(b.tests, &b.folders); });
            dlg->TestChooser().FillTree();
            dlg->TestChooser().SelectFolder(b.folders.GetFolder(50)->Id);
            QApplication::processEvents();
            nodes = dlg->TestChooser().Tree()->topLevelItem(0)->childCount();
        });
        baseline += SecondsOf([&] {
            QTreeWidget tree;
            FillBareTree(tree, b);
            QApplication::processEvents();
        });
    }
    if (nodes != kFolders) state.SkipWithError("the chooser does not show every folder");
    state.counters["openings_per_s"] = ours > 0 ? static_cast<double>(state.iterations()) / ours : 0;
    state.counters["ratio_vs_bare_tree"] = baseline > 0 ? ours / baseline : 0;
    state.counters["window_share"] = ours > 0 ? window / ours : 0;  // the window and histories, without the tree
}
BENCHMARK(BM_OpenTestDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MultiEditOk(benchmark::State& state) {
    TBench& b = Bench();
    std::vector<int32_t> ids;
    std::vector<nv::TCustomTest*> targets;
    for (int i = 0; i < kTests && static_cast<int>(ids.size()) < kEdited; i += kTests / kEdited) {
        ids.push_back(b.tests.GetTest(i)->TestId);
        targets.push_back(b.tests.GetTest(i));
    }
    double ours = 0, baseline = 0;
    int n = 0;
    for (auto _ : state) {
        // The editor opened on the tests (not timed), the fields set, then OK.
        nv::dialogs::TMultiEditDlg dlg(b.tests, &b.folders);
        dlg.LoadTests(ids);
        dlg.findChild<QLineEdit*>("CommentEdit")->setText(QString("edited %1").arg(++n));
        dlg.findChild<QLineEdit*>("IntervalHourEdit")->setText("0");
        dlg.findChild<QLineEdit*>("IntervalMinEdit")->setText("3");
        dlg.findChild<QLineEdit*>("IntervalSecEdit")->setText("30");
        dlg.findChild<QComboBox*>("CommLogModeEdit")->setCurrentText("Full");
        dlg.findChild<QCheckBox*>("ReverseChk")->setCheckState(Qt::Checked);
        b.edited = 0;
        ours += SecondsOf([&] { dlg.CheckAndStore(); });
        if (b.edited != kEdited) state.SkipWithError("not every test was written");

        // The bare writing: a prepared copy of each test assigned to it and announced.
        std::vector<std::unique_ptr<nv::TCustomTest>> copies;
        copies.reserve(targets.size());
        for (nv::TCustomTest* t : targets) copies.push_back(t->Clone(true));
        baseline += SecondsOf([&] {
            for (size_t i = 0; i < targets.size(); ++i) {
                copies[i]->AssignTo(*targets[i]);
                b.tests.NotifyTestEdited(*targets[i]);
            }
        });
    }
    state.counters["tests_per_s"] = ours > 0 ? static_cast<double>(state.iterations()) * kEdited / ours : 0;
    state.counters["ratio_vs_bare_assign"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_MultiEditOk)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
