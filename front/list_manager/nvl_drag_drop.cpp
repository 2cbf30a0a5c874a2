// Drag and drop in the list manager as operations on the panes: tests and folders moved within one
// file (their folder changes) or into the other pane's file (they leave the source file).
#include <memory>
#include <unordered_set>

#include "core/base/prompt.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/list_manager/nvl_form.h"

namespace nv {

// The drag carries test ids rather than pointers, so the drop looks each test up again and can
// skip those that have gone meanwhile.
TTestsDragObject TNVLForm::StartTestsDrag(int pane) {
    TTestsDragObject drag;
    drag.SourcePane = pane;
    drag.FolderId = Panes[pane].CurrentFolder;
    for (const TNVLViewItem& item : Panes[pane].Items)
        if (item.Selected) drag.AddTest(ItemTest(pane, item));
    // A selection that gave no test is cleared. The returned drag is empty but still has its
    // SourcePane, so a valid pane alone does not prove there is something to drop.
    if (drag.Count() == 0) {
        for (TNVLViewItem& item : Panes[pane].Items) item.Selected = false;
        Changed(pane, ncView);
    }
    return drag;
}

TFolderDragObject TNVLForm::StartFolderDrag(int pane) {
    TFolderDragObject drag;
    drag.SourcePane = pane;
    drag.FolderId = Panes[pane].CurrentFolder;
    return drag;
}

// Finds the folder a drop on the list means. A row outside the list counts as the last one: with 5
// items, row 9 or -1 becomes row 4. A row without a test takes the folder of the test right after
// it, and the result is -1 if there is none.
int32_t TNVLForm::FolderAtListPoint(int pane, int row) const {
    const auto& items = Panes[pane].Items;
    if (items.empty()) return -1;
    if (row < 0 || row >= static_cast<int>(items.size())) row = static_cast<int>(items.size()) - 1;
    const TNVLViewItem& item = items[static_cast<size_t>(row)];
    if (const TCustomTest* t = ItemTest(pane, item)) return t->FolderId;
    if (row + 1 < static_cast<int>(items.size()))
        if (const TCustomTest* next = ItemTest(pane, items[static_cast<size_t>(row) + 1])) return next->FolderId;
    return -1;
}

bool TNVLForm::AcceptTestsOnTree(int pane, int32_t folderId, const TTestsDragObject& drag) const {
    return drag.SourcePane >= 0 && Panes[pane].Folders->FindById(folderId) != nullptr;
}

bool TNVLForm::AcceptFolderOnTree(int pane, int32_t folderId, const TFolderDragObject& drag) const {
    if (drag.SourcePane < 0) return false;
    const TFolderRec* target = Panes[pane].Folders->FindById(folderId);
    // A dropped folder becomes a sibling of the target, so a root target would give the file a
    // second top folder.
    if (!target || target->ParentId == -1) return false;
    const TFolderRec* dragged = Panes[drag.SourcePane].Folders->FindById(drag.FolderId);
    // A root never moves: taken out of its file, the file would be left without a top folder.
    if (!dragged || dragged->ParentId == -1) return false;
    // Folder ids are only comparable within one file; across files, equal ids are different
    // folders. Dropping into a subfolder of the dragged folder is not refused here but in
    // DropFolderOnTree, which tells the user why.
    if (Panes[drag.SourcePane].FileName != Panes[pane].FileName) return true;
    return folderId != drag.FolderId;
}

bool TNVLForm::AcceptTestsOnList(int pane, int row, const TTestsDragObject& drag) const {
    if (drag.SourcePane < 0 || drag.Count() == 0) return false;
    const int32_t folderId = FolderAtListPoint(pane, row);
    if (folderId == -1) return false;
    if (Panes[drag.SourcePane].FileName != Panes[pane].FileName) return true;
    // The first test stands for the whole drag: within one file the drop is refused when that test
    // is already in the row's folder. If it no longer exists the drop is accepted, and
    // DropTestsOnTree decides.
    const TCustomTest* first = Panes[drag.SourcePane].Tests->FindById(drag.TestIds.front());
    return !first || first->FolderId != folderId;
}

void TNVLForm::SetTestsFolder(const TTestsDragObject& drag, int32_t folderId) {
    for (int32_t id : drag.TestIds)
        if (TCustomTest* t = Panes[drag.SourcePane].Tests->FindById(id)) t->FolderId = folderId;
}

// Hands ownership of the test from source to target. The test is found by address, and one that
// source does not hold is left alone, since wrapping it in a unique_ptr below would give it a
// second owner.
void TNVLForm::MoveTestToList(TCustomTest& test, TTestList& source, TTestList& target, int32_t folderId) {
    int index = -1;
    for (int i = 0; i < source.Count() && index < 0; ++i)
        if (source.GetTest(i) == &test) index = i;
    if (index < 0) return;
    // The test must survive its removal, because it is changed and passed on below.
    source.Delete(index, false);
    test.FolderId = folderId;
    // Master-test links name tests of the source file.
    test.MasterCount = 0;
    target.AddTest(std::unique_ptr<TCustomTest>(&test), false);
}

namespace {

// Moves a folder, its tests and, by recursion, its subfolders, and returns how many folders and
// tests moved: a folder with 2 tests and one empty subfolder gives 4.
int MoveFolderRec(TNVLPane& src, TFolderRec* folder, TNVLPane& dst, int32_t newParentId,
                  std::unordered_set<int32_t>& visited) {
    // Kept because AddRec may give the folder another id while its tests and subfolders in the
    // source still name the old one. If folder 4 becomes 9, tests with FolderId 4 get 9, and so do
    // children with ParentId 4.
    const int32_t oldId = folder->Id;
    visited.insert(oldId);
    src.Folders->Delete(src.Folders->IndexOfId(oldId), false);
    folder->ParentId = newParentId;
    dst.Folders->AddRec(folder, false);
    const int32_t newId = folder->Id;
    int moved = 1;
    // Runs backwards because each move deletes entry i from the source; the entries that shift
    // down have already been checked.
    for (int i = src.Tests->Count() - 1; i >= 0; --i) {
        TCustomTest* t = src.Tests->GetTest(i);
        if (t->FolderId != oldId) continue;
        TNVLForm::MoveTestToList(*t, *src.Tests, *dst.Tests, newId);
        ++moved;
    }
    // A damaged file may link folders in a loop: a folder already moved is never taken again.
    for (;;) {
        TFolderRec* child = nullptr;
        // The search starts again from 0 after each child, since the recursion has removed folders
        // from this list and old indices no longer hold.
        for (int i = 0; i < src.Folders->Count() && !child; ++i) {
            TFolderRec* f = src.Folders->GetFolder(i);
            if (f->ParentId == oldId && !visited.count(f->Id)) child = f;
        }
        if (!child) break;
        moved += MoveFolderRec(src, child, dst, newId, visited);
    }
    return moved;
}

}  // namespace

int TNVLForm::MoveFolderToList(int sourcePane, int32_t folderId, int targetPane, int32_t newParentId) {
    TFolderRec* folder = Panes[sourcePane].Folders->FindById(folderId);
    // With one shared list there is nothing to transfer, and 0 tells the caller that nothing
    // moved.
    if (!folder || Panes[sourcePane].Folders == Panes[targetPane].Folders) return 0;
    std::unordered_set<int32_t> visited;
    return MoveFolderRec(Panes[sourcePane], folder, Panes[targetPane], newParentId, visited);
}

void TNVLForm::DropTestsOnTree(int pane, int32_t folderId, const TTestsDragObject& drag) {
    const int source = drag.SourcePane;
    if (source < 0 || !Panes[pane].Folders->FindById(folderId)) return;
    int existing = 0;
    for (int32_t id : drag.TestIds) existing += Panes[source].Tests->FindById(id) ? 1 : 0;
    // A drag whose tests are all gone meanwhile (deleted, moved away) drops nothing.
    if (existing == 0) return;
    // Within the same lists only FolderId changes and the tests keep their places; otherwise each
    // test changes owner, and both files become modified.
    if (SameLists(source, pane)) {
        SetTestsFolder(drag, folderId);
        SetModified(pane, true);
        FillTestView(pane);
        RefreshTwinTests(pane);
        return;
    }
    int moved = 0;
    for (int32_t id : drag.TestIds)
        if (TCustomTest* t = Panes[source].Tests->FindById(id)) {
            MoveTestToList(*t, *Panes[source].Tests, *Panes[pane].Tests, folderId);
            ++moved;
        }
    if (moved == 0) return;
    SetModified(source, true);
    FillTestView(source);
    SetModified(pane, true);
    FillTestView(pane);
}

void TNVLForm::DropFolderOnTree(int pane, int32_t folderId, const TFolderDragObject& drag) {
    const int source = drag.SourcePane;
    if (source < 0) return;
    TFoldersList& target = *Panes[pane].Folders;
    TFolderRec* s = target.FindById(folderId);
    if (!s) return;
    if (Panes[source].Folders == Panes[pane].Folders) {
        TFolderRec* m = target.FindById(drag.FolderId);
        if (!m || m == s) return;
        // Prevents a loop of parents. With 1 above 2 above 3, dropping 1 on 3 would make 2 the
        // parent of 1 while 1 is still the parent of 2.
        if (target.IsSubfolderOf(s->Id, m->Id)) {
            CurrentPrompt().ShowMessage("You cannot move folder into its subfolder");
            return;
        }
        if (s->ParentId == -1 || m->ParentId == -1) return;
        // In front of S, as its sibling.
        m->ParentId = s->ParentId;
        target.Move(target.IndexOfId(m->Id), target.IndexOfId(s->Id));
        SetModified(pane, true);
        Changed(pane, ncTree);
        FillTestView(pane);
        RefreshTwinTree(pane);
        return;
    }
    TFolderRec* m = Panes[source].Folders->FindById(drag.FolderId);
    if (!m || m->ParentId == -1 || s->ParentId == -1) return;
    // Read before the move, which overwrites ParentId with the new parent in the target file.
    const int32_t oldParent = m->ParentId;
    if (MoveFolderToList(source, m->Id, pane, s->ParentId) < 1) return;
    // m now lives in the target list under its new id.
    Panes[source].CurrentFolder = oldParent;
    SetModified(source, true);
    Changed(source, ncTree);
    FillTestView(source);
    // The record itself changed lists, so m is still valid, but its index must be looked up by its
    // present id. It then moves from where AddRec put it to the place of the folder it was dropped
    // on.
    target.Move(target.IndexOfId(m->Id), target.IndexOfId(s->Id));
    SetModified(pane, true);
    Panes[pane].CurrentFolder = m->Id;
    Changed(pane, ncTree);
    FillTestView(pane);
}

void TNVLForm::DropTestsOnList(int pane, int row, const TTestsDragObject& drag) {
    // Dropped on a row: into that row's folder, as if dropped on the folder in the tree.
    const int32_t folderId = FolderAtListPoint(pane, row);
    // An empty list, or a last row without a test, gives -1 and the drop does nothing.
    if (folderId != -1) DropTestsOnTree(pane, folderId, drag);
}

}  // namespace nv
