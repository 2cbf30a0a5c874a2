#pragma once
// HTML reports from the rows of the test list: one file per report profile, plus a detailed log page per
// test (table template reports) and a GIF chart per test (profiles with charts).
#include <string>
#include <vector>

#include "analyzer/analyzer_settings.h"
#include "analyzer/log_storage.h"
#include "analyzer/report_profiles.h"
#include "analyzer/test_list_model.h"

namespace nv::tessaly {

// The progress of report generation; the progress window binds to it. The generator calls
// ProcessMessages after rows so that a "Cancel" can arrive.
class TReportProgress {
public:
    virtual ~TReportProgress() = default;
    void SetReportCount(int n);
    void SetReportNumber(int n);
    void SetItemCount(int n);
    void SetItemPosition(int n);
    virtual void Show() { Cancelled = false; }
    virtual void Hide() {}
    virtual void ProcessMessages() {}
    // On while a report is written (the busy cursor of a window), off when it ends or fails.
    virtual void SetBusy(bool) {}
    // Called after each change of the values below.
    virtual void Changed() {}
    bool Cancelled = false;
    int ReportCount = 0;
    int ReportNumber = 0;
    int ItemCount = 0;
    int ItemPosition = 0;
    std::string Label;  // "Report <number>/<count>"
};

struct TReportContext {
    const TLogStorage& Store;
    const std::vector<TTestRow>& Rows;  // the test list in display order
    bool ScriptMode;
    const TAnalyzerSettings& Settings;
    TReportProgress& Progress;
};

// Test-type index 0..37 of the row's method text; -1 for none (the system row among them).
int ClassifyTestMethod(const TTestRow& row);
bool ProfileIncludesRow(const TTestRow& row, const TReportProfile& profile);

// fileName receives the report's path before anything is written, also when the report fails.
bool CreateReport(const TReportProfile& profile, const TReportContext& context, std::string& fileName);
// Each report's path is appended to fileNames preceded by "\r\n"; the result is how many succeeded.
int CreateSelectedReports(const TReportsList& profiles, const TReportContext& context, std::string& fileNames);
int CreateAllReports(const TReportsList& profiles, const TReportContext& context, std::string& fileNames);

// "Report generation error: " + text to the script log in script mode, else "Error: " + text in a box.
void ReportGenerationError(bool scriptMode, const std::string& text);

// Text for HTML element content and quoted attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace nv::tessaly
