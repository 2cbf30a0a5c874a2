/*
 * Carries out the main form's commands for opening, saving, importing and exporting test lists and
 * for running scripts. A command asks through CurrentPrompt() for what it needs and leaves the
 * work to TMainForm; missing rights, a missing folder or a cancelled dialog end it early. Commands
 * that replace the list go through QuerySaveList first and record the old file before the new name
 * is set. The functions at the end work out menu entries and their states from the lists without
 * changing anything.
 */
#include "front/main_form/file_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/base/prompt.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/recent_list.h"
#include "core/settings/settings_helpers.h"
#include "core/files/test_text_export.h"
#include "front/main_form/host_list_import.h"
#include "front/main_form/import_checks.h"
#include "front/main_form/main_form.h"

namespace nv {

const char* const kTestListFilter = "NorvaneList (NVL)|*.nvl|LST files|*.lst|All files|*.*";

namespace {

// Rights are single bits, so a command that needs several passes their sum.
constexpr TUserRights kRightAdd = 1, kRightMonitoring = 32;

// The rights check of a menu command; a temporary login serves this one command.
bool Allowed(TUserRights rights) {
    if (!CheckUserRights(rights, true)) return false;
    TempUserID = -1;
    return true;
}

// Looks the folder up each time, because the stored id may name no folder.
bool HasCurrentFolder(const TMainForm& form) { return form.Folders().FindById(form.FCurrentFolderId) != nullptr; }

// The file of a list being replaced is kept in the recent list with the folder that was current.
void RecordOldFile(TMainForm& form) {
    // Folder id 0 is accepted, only negative ones are not. A list that was never saved has no file
    // name and leaves no entry.
    if (!form.FListFileName.empty() && form.FCurrentFolderId >= 0 && form.FRecentList)
        form.FRecentList->Add(form.FListFileName, form.FCurrentFolderId);
}

OpenDialogRequest ListOpenRequest() {
    OpenDialogRequest r;
    r.filter = kTestListFilter;
    r.filterIndex = 1;
    r.defaultExt = "nvl";
    r.initialDir = ProgramFolder();
    return r;
}

void Export(TMainForm& form, const char* mode, bool needFolder, bool withSubfolders, int32_t folderId) {
    // Only exports bound to the current folder need one; exporting all tests works without it.
    if (needFolder && !HasCurrentFolder(form)) return CurrentPrompt().ShowMessage("Please, select a folder");
    form.ExportTests(folderId, withSubfolders, mode, false, {});
}

}  // namespace

void NewHostList1Click(TMainForm& form) {
    if (!Allowed(kRightMonitoring)) return;
    // Only Cancel stops the command; any other answer goes on to replace the list.
    if (form.QuerySaveList() == mrCancel) return;
    form.NewList();
}

void LoadHostList1Click(TMainForm& form) {
    if (!Allowed(kRightMonitoring)) return;
    if (form.QuerySaveList() == mrCancel) return;
    form.SetModified(false);
    std::string name;
    if (!CurrentPrompt().OpenDialog(ListOpenRequest(), name) || name.empty()) return;
    // Must run before the next line, since it reads the old name from FListFileName.
    RecordOldFile(form);
    form.FListFileName = name;
    form.LoadList(name);
}

void RecentListItemClick(TMainForm& form, int entry) {
    if (!Allowed(kRightMonitoring)) return;
    if (form.QuerySaveList() == mrCancel) return;
    form.SetModified(false);
    // entry counts from 1, as RecentListItems hands it out. The name is copied before
    // RecordOldFile adds to the same list, so a change in the order of entries cannot alter which
    // file is loaded.
    const std::string name = form.FRecentList ? form.FRecentList->GetFile(entry) : std::string();
    if (name.empty()) return;
    RecordOldFile(form);
    form.FListFileName = name;
    form.LoadList(name);
}

// The current list stays and only grows, so there is no question about saving and FListFileName is
// left alone.
void AppendHostList1Click(TMainForm& form) {
    if (!Allowed(kRightAdd)) return;
    std::string name;
    if (!CurrentPrompt().OpenDialog(ListOpenRequest(), name) || name.empty()) return;
    form.AppendList(name, false);
}

void Save1Click(TMainForm& form) {
    // A list without a file name has nowhere to be saved yet, so the user is asked for one.
    if (form.FListFileName.empty())
        Saveas2Click(form);
    else
        form.SaveList();
}

void Saveas2Click(TMainForm& form) {
    SaveDialogRequest r;
    r.filter = "NorvaneList (NVL)|*.nvl|All files|*.*";
    r.defaultExt = "nvl";
    r.fileName = form.FListFileName;
    r.initialDir = ProgramFolder();
    std::string name;
    if (!CurrentPrompt().SaveDialog(r, name) || name.empty()) return;
    // The file must be writable before the list takes its name. An existing file is not emptied here:
    // the save replaces it only once the new contents are complete.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The check opens without truncating, so a refusal here leaves the list with its old name and
    // an existing file with its old contents.
    if (fd < 0) return CurrentPrompt().ShowMessage("Error: Cannot create file \"" + name + "\" !");
    ::close(fd);
    form.SaveListAs(name);
    form.UpdateCaption();
}

void Executescript1Click(TMainForm& form, TCustomTest* selected) {
    // 63 is the sum of the six lowest bits, 1 to 32, and so includes kRightAdd and
    // kRightMonitoring.
    if (!Allowed(63)) return;
    // The selected test may go while the dialog is open (a result's action): it is looked up again.
    const int32_t testId = selected ? selected->TestId : 0;
    // The id alone is not enough to recognise the test later, since another test could carry the
    // same one by then.
    const uint64_t instance = selected ? selected->InstanceId() : 0;
    OpenDialogRequest r;
    r.filter = "NV script|*.nvs|All files|*.*";
    r.filterIndex = 1;
    r.initialDir = ProgramFolder();
    std::string name;
    if (!CurrentPrompt().OpenDialog(r, name) || name.empty()) return;
    TCustomTest* test = selected ? form.Tests().FindById(testId) : nullptr;
    // Unless both id and instance still match, the script runs without a test.
    form.ExecuteScript(name, test && test->InstanceId() == instance ? test : nullptr);
}

void Importfromtxtfile1Click(TMainForm& form) {
    if (!Allowed(kRightAdd)) return;
    if (!HasCurrentFolder(form)) return CurrentPrompt().ShowMessage("Please, select a folder");
    OpenDialogRequest r;
    r.filter = "Import files (NVI,Txt)|*.nvi;*.txt|All files|*.*";
    r.filterIndex = 1;
    r.defaultExt = "nvi";
    r.initialDir = ProgramFolder();
    std::string name;
    if (!CurrentPrompt().OpenDialog(r, name) || name.empty()) return;
    if (!ConfirmImport(name, form.FCurrentFolderId, form.Folders())) return;
    try {
        // An import that throws is shown as an error message, so the exception does not leave the
        // command.
        form.ImportFromText(name, form.FCurrentFolderId, false, false, false);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

void ImportfromLintora1Click(TMainForm& form) {
    if (!Allowed(kRightAdd)) return;
    if (!HasCurrentFolder(form)) return CurrentPrompt().ShowMessage("Please, select a folder");
    const int answer =
        CurrentPrompt().MessageDlg(kLintoraNewFolderQuestion, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    // Cancel and any other way of closing the question end the import before a folder is made.
    if (answer != mrYes && answer != mrNo) return;
    if (answer == mrYes) {
        const int32_t id = form.AddFolder(form.FCurrentFolderId, true);
        if (id < 0) return;
        // The import below goes to the current folder, so the new folder has to become current
        // first. A negative id from AddFolder means there is none to switch to.
        form.SetCurrentFolder(id);
    }
    OpenDialogRequest r;
    r.initialDir = GetLintoraFolder();
    r.fileName = "nvmonitor.lst";
    r.defaultExt = "lst";
    r.filter = kTestListFilter;
    r.filterIndex = 2;
    std::string name;
    if (!CurrentPrompt().OpenDialog(r, name) || name.empty()) return;
    form.ImportFromLintora(name, form.FCurrentFolderId);
}

void Exportalltests1Click(TMainForm& form) {
    // The first folder serves as the root of the export, with 0 when the list has no folders.
    const int32_t top = form.Folders().Count() > 0 ? form.Folders().GetFolder(0)->Id : 0;
    Export(form, ExportModeName(TExportMode::AllTests), false, true, top);
}

void Exportcurrentfolderandsubfolders1Click(TMainForm& form) {
    Export(form, ExportModeName(TExportMode::CurrentFolderAndSubfolders), true, true, form.FCurrentFolderId);
}

void Exportcurrentfolderonly1Click(TMainForm& form) {
    Export(form, ExportModeName(TExportMode::CurrentFolderOnly), true, false, form.FCurrentFolderId);
}

void Exportselectedtests1Click(TMainForm& form, const std::vector<const TCustomTest*>& selected) {
    // The selection replaces the folder as the thing that must be present, so no current folder is
    // checked here.
    if (selected.empty()) return CurrentPrompt().ShowMessage("Please, select a test(s)");
    form.ExportTests(form.FCurrentFolderId, false, ExportModeName(TExportMode::SelectedTests), true, selected);
}

std::vector<TRecentMenuItem> RecentListItems(const TRecentList& recent, const std::string& currentFile) {
    std::vector<TRecentMenuItem> items;
    for (int i = 1; i <= recent.Count(); ++i) {
        const std::string file = recent.GetFile(i);
        if (file == currentFile) continue;
        // The label counts from 0 while the stored entry counts from 1: entry 3 with "a.nvl" reads
        // "&2 a.nvl" and keeps 3 for RecentListItemClick. The current file is skipped without
        // renumbering, so the labels can have a gap.
        items.push_back({"&" + std::to_string(i - 1) + " " + file, i});
    }
    return items;
}

bool RecentListVisible(const TRecentList& recent, const std::string& currentFile) {
    // A single entry is worth showing only when it is not the open file; with two or more, the
    // names are not compared.
    return recent.Count() > 1 || (recent.Count() == 1 && recent.GetFile(1) != currentFile);
}

TExportMenuStates ExportMenuStates(const TMainForm& form, int selectedTests) {
    TExportMenuStates s;
    // An empty test list turns off every export, whatever is selected or current.
    const bool any = form.Tests().Count() > 0;
    s.AllTests = any;
    s.SelectedTests = any && selectedTests > 0;
    s.FolderExports = any && HasCurrentFolder(form);
    return s;
}

}  // namespace nv
