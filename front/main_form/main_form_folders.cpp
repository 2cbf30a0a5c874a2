// The controller's folder commands: a new folder beside or below the selected one, and removing a
// folder with its subfolders and tests.
#include <algorithm>
#include <cctype>
#include <vector>

#include "core/model/custom_test.h"
#include "core/files/keyed_string_bound.h"
#include "core/model/folders_list.h"
#include "core/base/prompt.h"
#include "core/model/test_list.h"
#include "front/main_form/folder_edits.h"
#include "front/main_form/main_form.h"

namespace nv {

// A negative id from the helper means nothing was added, so the method returns -1 without marking
// the list modified or telling the views.
int32_t TMainForm::AddFolder(int32_t selectedId, bool asSubfolder, std::string name) {
    const int32_t id = AddNamedFolder(folders_, selectedId, asSubfolder, std::move(name));
    if (id < 0) return -1;
    SetModified(true);
    NotifyListReplaced();
    return id;
}

int32_t TMainForm::AddFolder(int32_t selectedId, bool asSubfolder) {
    // The nv:: prefix is needed: inside the class, the member overloads named AddFolder hide the
    // namespace function.
    const int32_t id = nv::AddFolder(folders_, selectedId, asSubfolder);
    if (id < 0) return -1;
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
    // An empty or unchanged name ends here without a message, and the list does not become
    // modified.
    if (name.empty() || name == folder->Name) return false;
    if (const std::string refusal = KeyedStringRefusal("The folder name", name); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return false;
    }
    folder->Name = name;
    SetModified(true);
    NotifyListReplaced();
    return true;
}

bool TMainForm::RemoveFolder(int32_t folderId) {
    const int32_t parentId = nv::RemoveFolder(folders_, tests_, folderId);
    if (parentId < 0) return false;
    // The current folder may be the removed one or one of the subfolders that went with it, so it
    // is also looked up by id. Either way the parent becomes current before the views are told.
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
    // Without this check a folder could end up inside itself. If folder 7 lies in folder 5, moving
    // 5 onto 7 would set the ParentId of 5 to 5.
    if (folders_.IsSubfolderOf(targetId, folderId)) {
        CurrentPrompt().ShowMessage("You cannot move folder into its subfolder");
        return false;
    }
    // A top folder has ParentId -1, so a sibling of it would become a second top folder.
    if (target->ParentId == -1) return false;
    // The folder becomes the target's sibling and takes its place in the list.
    folder->ParentId = target->ParentId;
    folders_.Move(folders_.IndexOfId(folderId), folders_.IndexOfId(targetId));
    SetModified(true);
    NotifyListReplaced();
    return true;
}

}  // namespace nv
