/*
 * Edits a folder list and its test list together, with questions and refusals going through the
 * current prompt. AddFolder only obtains a name; AddNamedFolder picks the parent, cleans and
 * checks the name and appends the record. RemoveFolder counts the tests below the folder, asks,
 * then deletes tests, subfolders and the folder in that order. A refusal returns -1 before either
 * list has changed.
 */
#include "front/main_form/folder_edits.h"

#include <algorithm>
#include <cctype>

#include "core/base/prompt.h"
#include "core/model/custom_test.h"
#include "core/files/keyed_string_bound.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

// The sizes are compared first so that std::equal cannot run past the end of b. The casts matter
// because tolower is undefined for a negative char.
bool SameFolderName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int32_t AddFolder(TFoldersList& folders, int32_t selectedId, bool asSubfolder) {
    // Checked before the question, so that nobody types a name that has nowhere to go.
    if (!folders.FindById(selectedId)) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return -1;
    }
    std::string name;
    if (!CurrentPrompt().InputQuery("New folder", "Folder name", name) || name.empty()) return -1;
    return AddNamedFolder(folders, selectedId, asSubfolder, std::move(name));
}

int32_t AddNamedFolder(TFoldersList& folders, int32_t selectedId, bool asSubfolder, std::string name) {
    const TFolderRec* selected = folders.FindById(selectedId);
    if (!selected) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return -1;
    }
    const TFolderRec* parent = selected;
    // With folder 5 under folder 2 selected, the new folder goes under 2, or under 5 with
    // asSubfolder. A selected folder without a parent, or whose parent is not found, becomes the
    // parent itself.
    if (!asSubfolder && selected->ParentId != -1)
        if (const TFolderRec* p = folders.FindById(selected->ParentId)) parent = p;
    // Done before the checks below, so they see the name as it will be stored: "a\b" is compared
    // as "ab".
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    // A name of backslashes alone would make a folder without a name, which no path can reach.
    if (name.empty()) return -1;
    if (const std::string refusal = KeyedStringRefusal("The folder name", name); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return -1;
    }
    // Only direct children of the parent count; the same name may exist elsewhere in the tree.
    for (int i = 0; i < folders.Count(); ++i) {
        const TFolderRec& f = *folders.GetFolder(i);
        if (f.ParentId == parent->Id && SameFolderName(f.Name, name)) {
            CurrentPrompt().ShowMessage("Folder \"" + name + "\" already exists in directory \"" + parent->Name + "\"");
            return -1;
        }
    }
    TFolderRec rec;
    rec.Name = name;
    rec.ParentId = parent->Id;
    rec.InheritColumns = rec.InheritColors = rec.InheritReports = rec.InheritStatistics = true;
    // AddCopy gives an index, and the id is read from the record in the list, not from rec.
    return folders.GetFolder(folders.AddCopy(rec, false))->Id;
}

int32_t RemoveFolder(TFoldersList& folders, TTestList& tests, int32_t selectedId) {
    const TFolderRec* folder = folders.FindById(selectedId);
    if (!folder) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return -1;
    }
    if (folder->Id == 0 || folder->ParentId == -1) {
        CurrentPrompt().ShowMessage("You cannot remove top folder");
        return -1;
    }
    // Used for both the count and the deletion, so the number in the question is the number of
    // tests removed.
    const auto inside = [&](int32_t id) { return id == selectedId || folders.IsSubfolderOf(id, selectedId); };
    int count = 0;
    for (int i = 0; i < tests.Count(); ++i) count += inside(tests.GetTest(i)->FolderId) ? 1 : 0;
    // Without tests inside there is no question: empty subfolders go at once.
    if (count > 0 &&
        CurrentPrompt().MessageDlg("Folder \"" + folder->Name + "\" contains " + std::to_string(count) +
                                       " test(s)\r\nDelete this folder and tests?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return -1;
    // Taken now, since folder must not be read after its record is deleted.
    const int32_t parentId = folder->ParentId;
    // Backwards, so a deletion does not shift the tests still to be visited.
    for (int i = tests.Count() - 1; i >= 0; --i)
        if (inside(tests.GetTest(i)->FolderId)) tests.Delete(i, true);
    // The subfolders first, from the end of the list, then the folder itself.
    for (int i = folders.Count() - 1; i >= 0; --i)
        if (folders.IsSubfolderOf(folders.GetFolder(i)->Id, selectedId)) folders.Delete(i, true);
    // Looked up only here, because the deletions above may have moved the folder.
    folders.Delete(folders.IndexOfId(selectedId), true);
    return parentId;
}

}  // namespace nv
