// The controller's folder commands: a new folder beside or below the selected one, and removing a
// folder with its subfolders and tests.
#include <algorithm>
#include <cctype>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/base/prompt.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"

namespace nv {
namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

int32_t TMainForm::AddFolder(int32_t selectedId, bool asSubfolder, std::string name) {
    const TFolderRec* selected = folders_.FindById(selectedId);
    if (!selected) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return -1;
    }
    const TFolderRec* parent = selected;
    if (!asSubfolder && selected->ParentId != -1)
        if (const TFolderRec* p = folders_.FindById(selected->ParentId)) parent = p;
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    if (name.empty()) return -1;
    for (int i = 0; i < folders_.Count(); ++i) {
        const TFolderRec& f = *folders_.GetFolder(i);
        if (f.ParentId == parent->Id && SameNameIgnoringCase(f.Name, name)) {
            CurrentPrompt().ShowMessage("Folder \"" + name + "\" already exists in directory \"" + parent->Name + "\"");
            return -1;
        }
    }
    TFolderRec rec;
    rec.Name = name;
    rec.ParentId = parent->Id;
    rec.InheritColumns = rec.InheritColors = rec.InheritReports = rec.InheritStatistics = true;
    const int32_t id = folders_.GetFolder(folders_.AddCopy(rec, false))->Id;
    SetModified(true);
    NotifyListReplaced();
    return id;
}

bool TMainForm::RenameFolder(int32_t folderId, const std::string& name) {
    TFolderRec* folder = folders_.FindById(folderId);
    if (!folder) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return false;
    }
    if (name.empty() || name == folder->Name) return false;
    folder->Name = name;
    SetModified(true);
    NotifyListReplaced();
    return true;
}

bool TMainForm::RemoveFolder(int32_t folderId) {
    const TFolderRec* folder = folders_.FindById(folderId);
    if (!folder) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return false;
    }
    if (folder->Id == 0 || folder->ParentId == -1) {
        CurrentPrompt().ShowMessage("You cannot remove top folder");
        return false;
    }
    const auto inside = [&](int32_t id) { return id == folderId || folders_.IsSubfolderOf(id, folderId); };
    int count = 0;
    for (int i = 0; i < tests_.Count(); ++i) count += inside(tests_.GetTest(i)->FolderId) ? 1 : 0;
    if (count > 0 &&
        CurrentPrompt().MessageDlg("Folder \"" + folder->Name + "\" contains " + std::to_string(count) +
                                       " test(s)\r\nDelete this folder and tests?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    const int32_t parentId = folder->ParentId;
    for (int i = tests_.Count() - 1; i >= 0; --i)
        if (inside(tests_.GetTest(i)->FolderId)) tests_.Delete(i, true);
    // The subfolders first, from the end of the list, then the folder itself.
    for (int i = folders_.Count() - 1; i >= 0; --i)
        if (folders_.IsSubfolderOf(folders_.GetFolder(i)->Id, folderId)) folders_.Delete(i, true);
    folders_.Delete(folders_.IndexOfId(folderId), true);
    if (FCurrentFolderId == folderId || !folders_.FindById(FCurrentFolderId)) FCurrentFolderId = parentId;
    SetModified(true);
    SetTrayIconByTests();
    NotifyListReplaced();
    return true;
}

bool TMainForm::MoveFolder(int32_t folderId, int32_t targetId) {
    TFolderRec* folder = folders_.FindById(folderId);
    const TFolderRec* target = folders_.FindById(targetId);
    if (!folder || !target || folderId == targetId || folder->ParentId == -1) return false;
    if (folders_.IsSubfolderOf(targetId, folderId)) {
        CurrentPrompt().ShowMessage("You cannot move folder into its subfolder");
        return false;
    }
    if (target->ParentId == -1) return false;
    // The folder becomes the target's sibling and takes its place in the list.
    folder->ParentId = target->ParentId;
    folders_.Move(folders_.IndexOfId(folderId), folders_.IndexOfId(targetId));
    SetModified(true);
    NotifyListReplaced();
    return true;
}

}  // namespace nv
