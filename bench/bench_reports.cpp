// The HTML report of a folder of 10,000 tests sorted by two text keys (test name, then reply) against the
// same report without sort keys, made in the same run: the ratio shows what the sort costs. The seconds
// are the report's own. Then the custom HTML report of the same folder, one button per test whose value
// and click text hold the test's macros, against the plain HTML report of its four columns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

void BM_SortedHtmlReport(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) std::abort();
    ::setenv("NORVANE_HOME", home.c_str(), 1);
    nv::TFoldersList folders;
    auto* root = new nv::TFolderRec;
    nv::InitRootFolder(*root);
    root->InheritColumns = false;
    folders.AddRec(root, true);
    nv::TTestList tests;
    for (int i = 0; i < kTests; ++i) {
        auto t = nv::CreateTestByMethod(0);
        t->Title = "host-" + std::to_string((i * 7919) % kTests);
        t->Reply = std::to_string(i % 97) + " ms";
        t->Status = 1;
        tests.AddTest(std::move(t), false);
    }
    nv::SetReportLists(&folders, &tests);
    nv::TReportProfile p;
    p.Kind = nv::rkHTML;
    p.StatusFlags = 0x7F;
    p.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int c = 0; c < 4; ++c) {
        p.Columns[size_t(c)].Code = static_cast<uint8_t>(c);
        p.Columns[size_t(c)].Include = 1;
    }
    const std::string file = home + "/r.htm";
    double baseline = 0, ours = 0;
    for (auto _ : state) {
        root->SortKeyCount = 0;
        baseline += SecondsOf([&] { nv::GenerateReport(0, 0, p, true, file); });
        root->SortKeyCount = 2;
        root->SortKeys[0] = {0, 0};  // test name
        root->SortKeys[1] = {3, 1};  // reply, descending
        ours += SecondsOf([&] { nv::GenerateReport(0, 0, p, true, file); });
    }
    nv::SetReportLists(nullptr, nullptr);
    std::filesystem::remove_all(home);
    const double n = static_cast<double>(state.iterations());
    state.counters["sorted_report_s"] = ours / n;
    state.counters["ratio_vs_unsorted"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_SortedHtmlReport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CustomHtmlReport(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) std::abort();
    ::setenv("NORVANE_HOME", home.c_str(), 1);
    nv::TFoldersList folders;
    auto* root = new nv::TFolderRec;
    nv::InitRootFolder(*root);
    folders.AddRec(root, true);
    nv::TTestList tests;
    for (int i = 0; i < kTests; ++i) {
        auto t = nv::CreateTestByMethod(0);
        t->Title = "host-" + std::to_string(i);
        t->Reply = std::to_string(i % 97) + " ms";
        t->Status = 1;
        tests.AddTest(std::move(t), false);
    }
    nv::SetReportLists(&folders, &tests);
    nv::TReportProfile html;
    html.Kind = nv::rkHTML;
    html.StatusFlags = 0x7F;
    html.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int c = 0; c < 4; ++c) {
        html.Columns[size_t(c)].Code = static_cast<uint8_t>(c);
        html.Columns[size_t(c)].Include = 1;
    }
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
    const std::string file = home + "/r.htm";
    double baseline = 0, ours = 0;
    for (auto _ : state) {
        baseline += SecondsOf([&] { nv::GenerateReport(0, 0, html, true, file); });
        ours += SecondsOf([&] { nv::GenerateReport(0, 0, custom, true, file); });
    }
    nv::SetReportLists(nullptr, nullptr);
    std::filesystem::remove_all(home);
    const double n = static_cast<double>(state.iterations());
    state.counters["custom_report_s"] = ours / n;
    state.counters["ratio_vs_html"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_CustomHtmlReport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
