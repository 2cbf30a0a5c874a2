// The HTML report of a folder of 10,000 tests sorted by two text keys (test name, then reply) against the
// same report without sort keys, made in the same run: the ratio shows what the sort costs. The seconds
// are the report's own. Then the custom HTML report of the same folder, one button per test whose value
// and click text hold the test's macros, against the plain HTML report of its four columns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/lists/report_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/reports/reports.h"

namespace {

constexpr int kTests = 10000;

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A temporary program home with a root folder of kTests tests, all good, published to the report writers;
// the lists are withdrawn and the home removed at the end.
class ReportLists {
public:
    explicit ReportLists(const std::function<std::string(int)>& title)
        : home_((std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string()) {
        if (!::mkdtemp(home_.data())) std::abort();
        ::setenv("NORVANE_HOME", home_.c_str(), 1);
        root_ = new nv::TFolderRec;
        nv::InitRootFolder(*root_);
        folders_.AddRec(root_, true);
        for (int i = 0; i < kTests; ++i) {
            auto t = nv::CreateTestByMethod(0);
            t->Title = title(i);
            t->Reply = std::to_string(i % 97) + " ms";
            t->Status = 1;
            tests_.AddTest(std::move(t), false);
        }
        nv::SetReportLists(&folders_, &tests_);
    }
    ~ReportLists() {
        nv::SetReportLists(nullptr, nullptr);
        std::filesystem::remove_all(home_);
    }
    nv::TFolderRec& Root() { return *root_; }
    std::string File(const std::string& name) const { return home_ + "/" + name; }

private:
    std::string home_;
    nv::TFoldersList folders_;
    nv::TTestList tests_;
    nv::TFolderRec* root_ = nullptr;  // owned by folders_
};

// An HTML report of every test with the first four columns.
nv::TReportProfile FourColumnHtmlProfile() {
    nv::TReportProfile p;
    p.Kind = nv::rkHTML;
    p.StatusFlags = 0x7F;
    p.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int c = 0; c < 4; ++c) {
        p.Columns[size_t(c)].Code = static_cast<uint8_t>(c);
        p.Columns[size_t(c)].Include = 1;
    }
    return p;
}

void BM_SortedHtmlReport(benchmark::State& state) {
    ReportLists lists([](int i) { return "host-" + std::to_string((i * 7919) % kTests); });
    nv::TFolderRec* root = &lists.Root();
    root->InheritColumns = false;
    const nv::TReportProfile p = FourColumnHtmlProfile();
    const std::string file = lists.File("r.htm");
    double baseline = 0, ours = 0;
    for (auto _ : state) {
        root->SortKeyCount = 0;
        baseline += SecondsOf([&] { nv::GenerateReport(0, 0, p, true, file); });
        root->SortKeyCount = 2;
        root->SortKeys[0] = {0, 0};  // test name
        root->SortKeys[1] = {3, 1};  // reply, descending
        ours += SecondsOf([&] { nv::GenerateReport(0, 0, p, true, file); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sorted_report_s"] = ours / n;
    state.counters["ratio_vs_unsorted"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_SortedHtmlReport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CustomHtmlReport(benchmark::State& state) {
    ReportLists lists([](int i) { return "host-" + std::to_string(i); });
    const nv::TReportProfile html = FourColumnHtmlProfile();
    nv::TReportProfile custom = html;
    custom.Kind = nv::rkCustomHTML;
    custom.TemplatesSet = 1;
    custom.HeaderTemplate = "<html><body><form><table>";
    custom.FolderTitleTemplate = "<tr><td bgcolor=\"%Background%\">%Folder%</td><td>";
    custom.ItemTemplates[0] =
        "<input type=button class=Good value=\"%Reply%\" onclick=\"showinfo('Test name:        \\t%TestName%"
        "\\nStatus:           \\t%Status%\\nRecurrences:      \\t%Recurrences%\\nReply:            \\t%Reply%')\">";
    custom.FolderSummaryTemplate = "</td></tr>";
    custom.FooterTemplate = "</table></form>%GoodTests% good</body></html>";
    const std::string file = lists.File("r.htm");
    double baseline = 0, ours = 0;
    for (auto _ : state) {
        baseline += SecondsOf([&] { nv::GenerateReport(0, 0, html, true, file); });
        ours += SecondsOf([&] { nv::GenerateReport(0, 0, custom, true, file); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["custom_report_s"] = ours / n;
    state.counters["ratio_vs_html"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_CustomHtmlReport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
