// The custom HTML report (kind 5): a page made only of the profile's templates. The header, then per
// folder a gap, its title, one item per test by the test's status group and its summary, then the
// footer; each expanded template is one line.
#include <string>

#include "core/files/log_format.h"
#include "core/settings/settings.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_macros.h"
#include "engine/reports/report_writers.h"

namespace nv {

bool WriteCustomHTMLReport(int32_t folderId, int recursionMode, const TReportProfile& source, bool silent,
                           const std::string& fileName) {
    const TReportProfile profile = source;
    const auto settings = Settings();
    return WriteTextKindReport(fileName, silent, "HTML", nullptr, [&](std::string& out) {
        TReportTemplateContext context(profile, folderId, recursionMode);
        const auto line = [&](const std::string& templ, const TFolderRec* folder, const TCustomTest* test,
                              const TFolderStatistics& stats, bool itemColours = true) {
            out += ExpandReportTemplate(templ, folder, test, stats, context, itemColours);
            out += kLogLineEnd;
        };
        const TFoldersList& folders = RequireReportFolders();
        const TFolderRec* top = folders.FindById(folderId);
        const TFolderStatistics none{};
        line(profile.HeaderTemplate, top, nullptr, none, false);
        if (top) {
            WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
                const TFolderRec* folder = folders.FindById(id);
                const std::vector<TCustomTest*> tests = SelectReportTests(id, kExcludeHTML, profile);
                const TFolderStatistics stats = FolderStatistics(tests);
                const bool shown = !tests.empty() || !settings->Reports.SkipEmptyFolders;
                if (shown) {
                    if (id != folderId) line(profile.GapTemplate, nullptr, nullptr, stats);
                    line(profile.FolderTitleTemplate, folder, nullptr, stats);
                }
                for (const TCustomTest* t : tests)
                    line(profile.ItemTemplates[size_t(TemplateIndexOfStatus(ReportStatusOf(*t)))], nullptr, t, stats);
                if (shown) line(profile.FolderSummaryTemplate, folder, nullptr, stats);
            });
        }
        line(profile.FooterTemplate, nullptr, nullptr, none);
    });
}

}  // namespace nv
