// Opening the action profiles editor over 500 profiles of 20 actions each (the window built, every
// action offered to the single-action editor's histories, the first profile's lists and descriptions
// shown), against reading the same actions.lst (LoadActionsFile) in the same run. Target: at most 3x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <map>
#include <set>

#include "core/lists/global_lists.h"
#include "core/settings/settings.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "engine/actions/action_kinds.h"
#include "bench/offscreen_app.h"

namespace {

using nvbench::SecondsOf;

constexpr int kProfiles = 500;
constexpr int kActions = 20;

// The window opened as Execute opens it, without the modal loop.
struct TOpenedForm : nv::dialogs::TActionProfilesForm {
    using TActionProfilesForm::TActionProfilesForm;
    void Open() { Refill(0); }
};

struct TBench {
    std::string home, file;
    // A stand-in for the single-action editor's histories: every text field's values by field name.
    std::map<std::string, std::set<std::string>> histories;

    TBench() {
        home = nvbench::StartOffscreenApp("bench_action_profiles");
        nv::PublishSettings(nv::TSettings());
        nv::CreateGlobalLists();
        file = home + "/actions.lst";
        nv::TActionsList list;
        for (int p = 0; p < kProfiles; ++p) {
            nv::TActionsProfile& profile = *list.Item(list.AddNew("Profile " + std::to_string(p)));
            for (int a = 0; a < kActions; ++a) {
                auto action = nv::CreateActionByMethod((p + a) % nv::kActionKindsCount);
                action->Name = "Action " + std::to_string(a) + " of " + std::to_string(p);
                action->BadList = a % 2;
                action->StartAfter = a % 4 + 1;
                action->RepeatCount = a % 3;
                profile.AddAction(std::move(action));
            }
        }
        list.SaveActionsFile(file);
        nv::dialogs::ActionEditorHooks().Open = [this](QWidget*) {
            nv::dialogs::TActionEditor editor;
            editor.FillHistory = [this](const nv::TCustomAction& action) {
                nv::TRecordView fields = const_cast<nv::TCustomAction&>(action).Params();
                for (size_t i = 0; i < fields.Count(); ++i)
                    if (fields.Field(i).Kind == nv::TFieldKind::String)
                        histories[fields.Field(i).Name].insert(fields.GetText(i));
            };
            return editor;
        };
    }
    ~TBench() {
        nv::dialogs::ActionEditorHooks() = {};
        nv::DestroyGlobalLists();
        std::filesystem::remove_all(home);
    }
};

void BM_OpenActionProfilesEditor(benchmark::State& state) {
    static TBench bench;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        nv::TActionsList list;
        baseline += SecondsOf([&] { list.LoadActionsFile(bench.file, false); });
        ours += SecondsOf([&] {
            bench.histories.clear();
            nv::dialogs::TActionProfilesModel model(list, bench.file);
            TOpenedForm form(model);
            form.Open();
            benchmark::DoNotOptimize(form.DeadListView()->topLevelItemCount());
        });
    }
    state.counters["open_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["load_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_load_actions_file"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_OpenActionProfilesEditor)->Unit(benchmark::kMillisecond)->Iterations(10);

// Drawing the editor's list of the 500 profile names in its columns ([Misc] APColumns 3), whose rows
// run on to the list's right end, and finding the name at the right end of each row, against a plain
// list of the same names on the same grid in the same run. Target: at most 2x.
void BM_PaintProfileNames(benchmark::State& state) {
    static TBench bench;
    nv::TActionsList list;
    list.LoadActionsFile(bench.file, false);
    nv::dialogs::TActionProfilesModel model(list, bench.file);
    TOpenedForm form(model);
    form.Open();
    form.show();
    QListWidget& names = *form.List();
    QListWidget plain;
    for (int i = 0; i < names.count(); ++i) plain.addItem(names.item(i)->text());
    plain.setFlow(names.flow());
    plain.setWrapping(names.isWrapping());
    plain.setResizeMode(names.resizeMode());
    plain.resize(names.size());
    plain.show();
    QApplication::processEvents();
    plain.setGridSize(names.gridSize());
    QApplication::processEvents();
    const auto draw = [](QListWidget& l) {
        l.viewport()->repaint();
        for (int y = 0; y < l.viewport()->height(); y += 4)
            benchmark::DoNotOptimize(l.indexAt(QPoint(l.viewport()->width() - 3, y)));
    };
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        baseline += SecondsOf([&] { draw(plain); });
        ours += SecondsOf([&] { draw(names); });
    }
    state.counters["names_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_plain_list"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_PaintProfileNames)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
