// The text report (kind 3): TAB-separated columns, a caption line, a title line per folder.
#include <string>

#include "core/files/log_format.h"
#include "core/settings/settings.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_writers.h"

namespace nv {

namespace {
std::string ErrorLine(const std::string& message) {
    // Begins with a line end because the error may come in the middle of a row; the message then
    // stands on its own line.
    return std::string(kLogLineEnd) + "Report creation error: \"" + message + "\"";
}
}  // namespace

bool WriteTextReport(int32_t folderId, int recursionMode, const TReportProfile& source, bool silent,
                     const std::string& fileName) {
    const TReportProfile profile = source;
    const auto s = Settings();
    return WriteTextKindReport(fileName, silent, "Text", ErrorLine, [&](std::string& out) {
        // One list serves the captions and every row, so the columns line up. Each cell, the last
        // included, is followed by a TAB.
        const std::vector<TReportColumn> columns = IncludedColumns(profile);
        for (const TReportColumn& c : columns) out += ReportColumnCaption(c.Code) + "\t";
        out += kLogLineEnd;
        out += kLogLineEnd;
        const TFoldersList& folders = RequireReportFolders();
        WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
            const std::vector<TCustomTest*> tests = SelectReportTests(id, kExcludeText, profile);
            bool title = false;
            // With folder titles on, an empty folder gets its title only when SkipEmptyFolders is
            // off.
            if (s->Reports.ShowFolders && (!tests.empty() || !s->Reports.SkipEmptyFolders)) {
                out += "Folder: " + folders.GetFolderPath(id) + kLogLineEnd;
                title = true;
            }
            for (const TCustomTest* t : tests) {
                for (const TReportColumn& c : columns) out += ReportFieldText(*t, c.Code) + "\t";
                out += kLogLineEnd;
            }
            // The blank line closes a folder that wrote something, be it tests or just a title. A
            // folder that wrote neither leaves no trace in the report.
            if (!tests.empty() || title) out += kLogLineEnd;
        });
    });
}

}  // namespace nv
