#pragma once
// The macros of report templates: the figures of one folder's tests, the status group that picks a
// test's template, and the expansion of a template for a folder, a test or neither. A value is escaped
// for the place it stands in the page; values from outside (replies) are sealed, so macros written in
// them stay as written.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lists/report_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/text/macro_text.h"
#include "engine/reports/report_common.h"
#include "engine/reports/template_places.h"

namespace nv {

// Figures of a folder's own selected tests (not its subfolders'). Times are in days.
struct TFolderStatistics {
    double AliveTime = 0, DeadTime = 0, UnknownTime = 0, TotalTime = 0;  // sums
    double MinReply = 0, MaxReply = 0, AverageReply = 0;                 // sums
    int64_t Failed = 0, Passed = 0, Unknown = 0;                         // sums of the tests' counters
    int64_t SmallestMinReply = 0, LargestMaxReply = 0;                   // 0 without tests; largest >= 0
    int Count = 0, Good = 0, Bad = 0, UnknownStatus = 0;                 // tests, and by status group
};
TFolderStatistics FolderStatistics(const std::vector<TCustomTest*>& tests);

// The template of a status: 0 good (1, 7), 1 bad (2, 8, 10), 2 unknown (3, 4), 3 wait for master (11),
// 4 out of schedule (12), 6 disabled (9), 5 not tested (0 and every other value).
int TemplateIndexOfStatus(uint8_t status);

// What the templates of one report share: its profile and palette, the report's folder and recursion
// mode, the seven totals (counted when a template first asks) and the templates already cut by place.
class TReportTemplateContext {
public:
    TReportTemplateContext(const TReportProfile& profile, int32_t folderId, int recursionMode);

    const TReportProfile& Profile;
    const TReportPalette Palette;
    const int32_t FolderId;
    const int RecursionMode;

    const std::array<int, 7>& Totals();
    const std::vector<TTemplateRun>& Runs(const std::string& templ);

private:
    std::optional<std::array<int, 7>> totals_;
    std::unordered_map<std::string, std::vector<TTemplateRun>> runs_;
};

// The macros every report template knows: %Date%, %Time%, %DateTime%, the palette's %BGColor%,
// %TextColor%, %LinkColor%, %VLinkColor%, %ALinkColor%, then the seven totals (%TotalTests% ...),
// counted only when the text asks for one of them.
void ExpandCommonReportMacros(TMacroText& text, const TReportPalette& palette,
                              const std::function<const std::array<int, 7>&()>& totals);

// A template expanded for a test (its reply, last reply, status and the test macros; the item colours
// of its status), a folder (name, full path, the folder colours and the statistics' macros) or neither,
// then the common macros. Without a test or folder %ItemColor% and %Background% stay; so they do with
// itemColours false (the report header names the folder but is no folder item).
std::string ExpandReportTemplate(const std::string& templ, const TFolderRec* folder, const TCustomTest* test,
                                 const TFolderStatistics& statistics, TReportTemplateContext& context,
                                 bool itemColours = true);

}  // namespace nv
