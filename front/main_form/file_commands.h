#pragma once
// The File menu's commands of the main window, headless: the rights each needs (a temporary login
// serves one command), the file dialogs through the prompt, and the controller's list operations.
// The window binds its menu items to these; scripts and the remote control call the operations
// themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

class TCustomTest;
class TMainForm;
class TRecentList;

// "&New TestList", "&Load TestList..." and a "Recent list" entry (1-based): right 32, then the save
// question (Cancel stops).
void NewHostList1Click(TMainForm& form);
void LoadHostList1Click(TMainForm& form);
void RecentListItemClick(TMainForm& form, int entry);
// "&Append from NVL file...": right 1.
void AppendHostList1Click(TMainForm& form);
// "&Save" (as "Save as" without a file name) and "Save &as..".
void Save1Click(TMainForm& form);
void Saveas2Click(TMainForm& form);
// "&Import from Text file..." and "Import from Lintora...": right 1 and a current folder.
void Importfromtxtfile1Click(TMainForm& form);
void ImportfromLintora1Click(TMainForm& form);
// "E&xecute script...": rights 1, 2, 4, 8, 16 and 32 together (mask 63), then the script file asked for
// and run for the selected test (none: nullptr).
void Executescript1Click(TMainForm& form, TCustomTest* selected);
// The four export commands; the selected tests in list order.
void Exportalltests1Click(TMainForm& form);
void Exportcurrentfolderandsubfolders1Click(TMainForm& form);
void Exportcurrentfolderonly1Click(TMainForm& form);
void Exportselectedtests1Click(TMainForm& form, const std::vector<const TCustomTest*>& selected);

// The "Recent list" sub-menu: one item per entry that is not the current file, captioned "&" + n + " "
// + name with n counting all entries from 0 (a skipped current file leaves a gap); Tag is the 1-based
// entry number.
struct TRecentMenuItem {
    std::string Caption;
    int Tag = 0;
};
std::vector<TRecentMenuItem> RecentListItems(const TRecentList& recent, const std::string& currentFile);
// Shown when the list holds more than one entry, or exactly one other than the current file.
bool RecentListVisible(const TRecentList& recent, const std::string& currentFile);

// The Export sub-menu's states.
struct TExportMenuStates {
    bool AllTests = false;       // the list holds tests
    bool SelectedTests = false;  // tests exist and some are selected
    bool FolderExports = false;  // tests exist and a folder is current
};
TExportMenuStates ExportMenuStates(const TMainForm& form, int selectedTests);

// The open dialog's filter of test lists.
extern const char* const kTestListFilter;

}  // namespace nv
