// The list manager's file commands on the active pane's file: new, copy, rename, delete, save and the
// restore from the backup copy.
#include <fcntl.h>
#include <stdio.h>

#include <QFile>
#include <QString>
#include <filesystem>
#include <memory>

#include "core/base/file_helpers.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/list_manager/nvl_form.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

// The commands find the active pane, put their questions through CurrentPrompt(), change the disk
// and then bring the panes, the recent list and the folder listeners into line. Panes are emptied
// by LoadPane with an empty name, which may offer to save and can refuse. Both panes may show one
// file and share its lists, so rename, delete and restore handle every pane whose FileName
// matches. Those commands copy the path first, because FileName changes under them.
constexpr const char* kNvlFilter = "NVL files|*.nvl|All files|*.*";

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string TimeOrUnknown(TDateTime t) { return t == 0.0 ? std::string("??") : FormatDateTime("ddddd t", t); }

std::string FileTimesText(const std::string& label, const std::string& path) {
    return label + fs::path(path).filename().string() + " (created at " + TimeOrUnknown(GetFileCreationTime(path)) +
           ", modified at " + TimeOrUnknown(GetFileModificationTime(path)) + ")";
}

}  // namespace

void TNVLForm::FileNew() {
    const int pane = ActivePane();
    if (pane < 0) return;
    TNVLPane& p = Panes[pane];
    SaveDialogRequest request;
    request.defaultExt = "nvl";
    request.filter = kNvlFilter;
    request.overwritePrompt = true;
    // The trailing slash makes the suggestion a folder without a file name.
    if (!p.FileName.empty()) request.fileName = FolderOf(p.FileName) + "/";
    std::string name;
    if (!CurrentPrompt().SaveDialog(request, name) || name.empty()) return;
    // Unloading comes before any write, so a refused or failed save of the old list ends the
    // command with the disk untouched. It also leaves the pane with its own lists, not the twin's,
    // to build the new file in.
    if (!LoadPane("", pane, false)) return;
    auto* root = new TFolderRec;
    InitRootFolder(*root);
    p.Folders->AddRec(root, true);
    try {
        SaveTestListFile(name, *p.Folders, *p.Tests);
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage("Cannot save TestList to file \"" + name + "\"\r\n" + e.what());
        ClearLists(p);
        return;
    }
    // LoadPane clears the lists only of a pane that has a FileName, and this one has none now. The
    // root folder is therefore removed here, before SelectRecent reads the new file back.
    ClearLists(p);
    AddRecentFile(name, false, false);
    // AddRecentFile has just put the new file at index 0; selecting it loads it into the active
    // pane.
    SelectRecent(0);
    if (OnFolderChanged) OnFolderChanged(FolderOf(name));
}

void TNVLForm::FileCopy() {
    const int pane = ActivePaneOrSay();
    if (pane < 0 || Panes[pane].FileName.empty()) return;
    const std::string source = Panes[pane].FileName;
    SaveDialogRequest request;
    request.defaultExt = "nvl";
    request.filter = kNvlFilter;
    request.overwritePrompt = true;
    request.fileName = source;
    std::string target;
    if (!CurrentPrompt().SaveDialog(request, target) || target.empty() || target == source) return;
    std::error_code ec;
    // The bytes on disk are copied, so unsaved edits in the pane are not part of the copy. The
    // pane stays on the source file.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // Not put in the recent list: the copy is not there.
        CurrentPrompt().ShowMessage("Cannot copy file \"" + source + "\"\r\n" + ec.message());
        return;
    }
    AddRecentFile(target, false, false);
    if (OnFolderChanged) OnFolderChanged(FolderOf(target));
}

void TNVLForm::FileRename() {
    const int pane = ActivePaneOrSay();
    if (pane < 0 || Panes[pane].FileName.empty()) return;
    const std::string oldPath = Panes[pane].FileName;
    std::string answer = fs::path(oldPath).filename().string();
    if (!CurrentPrompt().InputQuery("Rename file", "Enter new name:", answer)) return;
    answer = Trim(answer);
    if (answer.empty()) return;
    std::error_code ec;
    // A bare name stays in the old folder: /a/x.nvl with answer y.nvl gives /a/y.nvl. An answer
    // with a slash is a path of its own, taken from the working directory if relative.
    const std::string newPath = answer.find('/') != std::string::npos
                                    ? fs::absolute(answer, ec).lexically_normal().string()
                                    : (fs::path(oldPath).parent_path() / answer).string();
    // Names are compared exactly: on this file system another letter case is another file.
    if (newPath == oldPath) return;
    // An existing file of the new name is never replaced.
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0) {
        CurrentPrompt().ShowMessage("Cannot rename file \"" + oldPath + "\"");
        return;
    }
    // Only the name changes: lists and Modified stay, so unsaved edits go to the new path at the
    // next save.
    for (int i = 0; i < 2; ++i) {
        if (Panes[i].FileName != oldPath) continue;
        Panes[i].FileName = newPath;
        Changed(i, ncState);
    }
    // Entries are changed in place, which keeps their order and the RecentSelected index valid.
    for (TRecentEntry& e : RecentFiles) {
        if (e.Path != oldPath) continue;
        e.Path = newPath;
        e.Caption = fs::path(newPath).filename().string();
    }
    Changed(-1, ncRecent);
    if (OnFolderChanged) {
        OnFolderChanged(FolderOf(oldPath));
        if (FolderOf(newPath) != FolderOf(oldPath)) OnFolderChanged(FolderOf(newPath));
    }
}

void TNVLForm::FileDelete() {
    const int pane = ActivePaneOrSay();
    if (pane < 0 || Panes[pane].FileName.empty()) return;
    const std::string path = Panes[pane].FileName;
    if (!Options.DeleteToRecycleBin &&
        CurrentPrompt().MessageDlg("Are you sure you want to erase file \"" + path + "\" ?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    for (int i = 0; i < 2; ++i) {
        if (Panes[i].FileName != path) continue;
        // Both flags are cleared before either pane is unloaded. LoadPane passes a set flag on to
        // a twin, and a set flag would raise the save question or write the file again.
        Panes[0].Modified = Panes[0].FileName == path ? false : Panes[0].Modified;
        Panes[1].Modified = Panes[1].FileName == path ? false : Panes[1].Modified;
        if (!LoadPane("", i, false)) return;
    }
    bool removed = false;
    if (Options.DeleteToRecycleBin) {
        // A file the trash does not take stays where it is: it is never deleted instead.
        removed = QFile::moveToTrash(QString::fromStdString(path));
    } else {
        std::error_code ec;
        // remove also returns false when the file was already gone, so that case is reported as a
        // failure too.
        removed = fs::remove(path, ec);
    }
    if (!removed) {
        CurrentPrompt().ShowMessage("Cannot delete file \"" + path + "\"");
        return;
    }
    if (OnFolderChanged) OnFolderChanged(FolderOf(path));
    RemoveMissingRecent();
}

void TNVLForm::FileSave() {
    const int pane = ActivePaneOrSay();
    if (pane < 0 || Panes[pane].FileName.empty()) return;
    // SavePane shows its own error message and clears the twin's flag, so its result is not needed
    // here.
    SavePane(pane);
}

void TNVLForm::RestoreFromBackup() {
    const int pane = ActivePaneOrSay();
    if (pane < 0 || Panes[pane].FileName.empty()) return;
    const std::string path = Panes[pane].FileName;
    const std::string backup = BackupFileName(path);
    std::error_code ec;
    if (!fs::exists(backup, ec)) {
        CurrentPrompt().ShowMessage("Selected file does not have backup copy");
        return;
    }
    const std::string question = FileTimesText("Current file: ", path) + "\r\n" +
                                 FileTimesText("Backup file: ", backup) +
                                 "\r\nDelete current file and restore data from backup copy?";
    if (CurrentPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return;
    // The copy comes before the panes are touched: if it fails, they keep their lists and unsaved
    // edits.
    fs::copy_file(backup, path, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        CurrentPrompt().ShowMessage("Cannot restore file \"" + path + "\"\r\n" + ec.message());
        return;
    }
    // Every pane on the file reads it again without a save question; two panes share the lists again.
    std::vector<int> showing;
    // The panes are noted now because unloading empties the FileName they are found by.
    for (int i = 0; i < 2; ++i)
        if (Panes[i].FileName == path) showing.push_back(i);
    for (int i : showing) {
        Panes[i].Modified = false;
        Panes[1 - i].Modified = Panes[1 - i].FileName == path ? false : Panes[1 - i].Modified;
        LoadPane("", i, false);
    }
    // Loading waits until both panes are empty; otherwise the first would take over the twin's old
    // lists. With both on the file, pane 0 reads the disk and pane 1 then shares its lists.
    for (int i : showing) LoadPane(path, i, false);
    AddRecentFile(path, false, false);
    // The entry is at the front now. The index is set directly because SelectRecent would also
    // load a pane, and the window is told again since AddRecentFile reported before this change.
    RecentSelected = 0;
    Changed(-1, ncRecent);
}

}  // namespace nv
