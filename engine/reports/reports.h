#pragma once
// Reports: the current state of the tests of a folder (and, by choice, its subfolders) written to a file
// in the form a report profile asks for. The two entry points serve the periodic report job, the
// "Generate reports" action, the folder and Options dialogs, the profile editor, the main window's menu
// and the script files.
#include <cstdint>
#include <string>

#include "core/lists/report_list.h"
#include "core/model/folders_list.h"

namespace nv {

class TTestList;

// Recursion modes.
constexpr int kReportFolderOnly = 0;
constexpr int kReportEverySubfolder = 1;
constexpr int kReportInheritingSubfolders = 2;

// The folder tree and the test list reports are made from. Start-up installs the program's own lists,
// tests their own; without them every report fails with a message.
void SetReportLists(TFoldersList* folders, TTestList* tests);
TFoldersList* ReportFolders();
TTestList* ReportTests();

// The six slots of a folder's report settings, in order; then, when RunActions is set, the scheduled
// actions of ActionProfileId for the folder. Silent: errors go to the system log instead of a box.
// Returns the number of report files written.
int GenerateFolderReports(int32_t folderId, const TReportsRec& settings, int recursionMode, bool silent);

// One report of the profile's kind into fileName (date macros expanded; a relative name is taken in the
// program folder). True when the file was written completely.
bool GenerateReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                    const std::string& fileName);

}  // namespace nv
