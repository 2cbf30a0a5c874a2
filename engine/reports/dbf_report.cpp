// The DBF report (kind 2): one record per test with a field per included column and the folder's path.
#include <array>
#include <filesystem>
#include <unistd.h>

#include "core/base/atomic_file.h"
#include "engine/db/dbf.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_writers.h"

namespace nv {

namespace {

// Describes one field of the table. DBF field names hold at most 10 characters, so Name must stay
// within that. Type has to match the setter that SetField uses for the same column code.
struct TDbfColumn {
    const char* Name;
    TFieldType Type;
    int Width;  // text fields only; numbers take their type's width
};

// By column code 0..37.
constexpr std::array<TDbfColumn, kReportColumnsUsed> kDbfColumns{{
    {"TestName", TFieldType::ftString, 60},   {"Status", TFieldType::ftString, 15},
    {"Recurrence", TFieldType::ftInteger, 0}, {"Reply", TFieldType::ftString, 20},
    {"TestTime", TFieldType::ftString, 22},   {"LastStatus", TFieldType::ftString, 15},
    {"LastReply", TFieldType::ftString, 20},  {"Interval", TFieldType::ftString, 15},
    {"TestMethod", TFieldType::ftString, 40}, {"Comment", TFieldType::ftString, 120},
    {"RelatedURL", TFieldType::ftString, 60}, {"MasterTest", TFieldType::ftString, 60},
    {"Schedule", TFieldType::ftString, 40},   {"Alerts", TFieldType::ftString, 40},
    {"PrivateLog", TFieldType::ftString, 60}, {"AliveRatio", TFieldType::ftFloat, 0},
    {"DeadRatio", TFieldType::ftFloat, 0},    {"UnknRatio", TFieldType::ftFloat, 0},
    {"TotalTime", TFieldType::ftString, 22},  {"AliveTime", TFieldType::ftString, 22},
    {"DeadTime", TFieldType::ftString, 22},   {"UnknTime", TFieldType::ftString, 22},
    {"TotalTests", TFieldType::ftInteger, 0}, {"PassedCnt", TFieldType::ftInteger, 0},
    {"FailsCnt", TFieldType::ftInteger, 0},   {"UnknownCnt", TFieldType::ftInteger, 0},
    {"AvReply", TFieldType::ftFloat, 0},      {"MinReply", TFieldType::ftLargeint, 0},
    {"MaxReply", TFieldType::ftLargeint, 0},  {"SChangedT", TFieldType::ftString, 22},
    {"SChangesC", TFieldType::ftInteger, 0},  {"TCreated", TFieldType::ftString, 22},
    {"TModified", TFieldType::ftString, 22},  {"Comment2", TFieldType::ftString, 80},
    {"Comment3", TFieldType::ftString, 80},   {"Comment4", TFieldType::ftString, 80},
    {"Comment5", TFieldType::ftString, 80},   {"f00", TFieldType::ftString, 20},
}};

// Percentage of tests: 3 of 4 gives 75.0. No tests gives 0 instead of a division by zero.
// Multiplying by 100.0 first makes the whole calculation floating point, so large counts do not
// overflow and fractions are kept.
double Ratio(int32_t count, int32_t tests) { return tests < 1 ? 0.0 : count * 100.0 / tests; }

// Stores one column of a test in its field. The codes listed here are exactly those with a numeric
// type in kDbfColumns; the rest are stored as the text ReportFieldText gives. A column whose type
// changes there needs its case changed here too.
void SetField(TDbfField f, const TCustomTest& t, int code) {
    switch (code) {
        case 2: f.SetAsInteger(t.Recurrences); break;
        case 15: f.SetAsFloat(Ratio(t.PassedCount, t.TestsCount)); break;
        case 16: f.SetAsFloat(Ratio(t.FailedCount, t.TestsCount)); break;
        case 17: f.SetAsFloat(Ratio(t.UnknownCount, t.TestsCount)); break;
        case 22: f.SetAsInteger(t.TestsCount); break;
        case 23: f.SetAsInteger(t.PassedCount); break;
        case 24: f.SetAsInteger(t.FailedCount); break;
        case 25: f.SetAsInteger(t.UnknownCount); break;
        case 26: f.SetAsFloat(t.AverageReply); break;
        // The whole value: a large-integer field holds it, its low 32 bits alone would be wrong.
        case 27: f.SetAsInteger(t.MinReply); break;
        case 28: f.SetAsInteger(t.MaxReply); break;
        case 30: f.SetAsInteger(t.StatusChanges); break;
        default: f.SetAsString(ReportFieldText(t, code));
    }
}

}  // namespace

// Defines the fields, adds a record per selected test, then moves the finished table into place.
// Returns true only after the rename; a standard exception before that removes the temporary
// files, reports the error and returns false.
bool WriteDBFReport(int32_t folderId, int recursionMode, const TReportProfile& source, bool silent,
                    const std::string& fileName) {
    const TReportProfile profile = source;
    // The table is made beside the report under a temporary name and renamed over it when complete,
    // so a reader sees the old table or the new one.
    const std::string tmp = fileName + kTemporaryMark + std::to_string(::getpid()) + ".dbf";
    // Passed to the removals so that they do not throw; its value is not checked, as a file that
    // cannot be removed does not change the result.
    std::error_code ec;
    // Declared outside the try so that the handler can still close it.
    TDbf table;
    try {
        const std::vector<TReportColumn> columns = IncludedColumns(profile);
        for (const TReportColumn& c : columns) {
            // The column code is used directly as the index, so it must lie within 0 to 37.
            const TDbfColumn& d = kDbfColumns[c.Code];
            table.AddFieldDef(d.Name, d.Type, d.Width);
        }
        // Added after the chosen columns, so field i belongs to columns[i] and the folder's field
        // has the index columns.size(): with 3 columns, fields 0 to 2 are theirs and 3 is the
        // folder.
        table.AddFieldDef("FolderName", TFieldType::ftString, 80);
        table.FileName = tmp;
        try {
            table.CreateTable();
            table.Open();
        } catch (const std::exception&) {
            // Replaces the table's own message with one that names the requested report, not the
            // temporary file.
            throw Exception("Cannot create file \"" + fileName + "\"");
        }
        const TFoldersList& folders = RequireReportFolders();
        WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
            // Read once per folder and written to each of its records.
            const std::string path = folders.GetFolderPath(id);
            for (const TCustomTest* t : SelectReportTests(id, kExcludeDBF, profile)) {
                // Append begins a new record and Post stores it, so all fields must be set between
                // the two.
                table.Append();
                for (size_t i = 0; i < columns.size(); ++i) SetField(table.Fields(int(i)), *t, columns[i].Code);
                table.Fields(int(columns.size())).SetAsString(path);
                table.Post();
            }
        });
        // Closed before the rename, so the table is finished when it appears under the report's
        // name.
        table.Close();
        std::filesystem::rename(tmp, fileName);
    } catch (const std::exception& e) {
        // Closing may fail again after the first error. That second exception is swallowed, as
        // otherwise the removals would be skipped and the first error would not be reported.
        try {
            table.Close();
        } catch (const std::exception&) {
        }
        std::filesystem::remove(tmp, ec);
        // Only the last extension is swapped, so the path differs from the temporary table's just
        // in ending with ".dbt".
        std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".dbt"), ec);
        ReportError(silent, e.what());
        return false;
    }
    // The report has no memo fields: the memo file made with the table is not kept.
    std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".dbt"), ec);
    ReportSuccess("DBF", fileName);
    return true;
}

}  // namespace nv
