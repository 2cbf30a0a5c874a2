// The tests and folders of a list manager pane: the test view's lines, selection, edits, deletes,
// imports and the folder commands, mirrored into the twin pane when both show the same file.
#include <memory>

#include "core/base/prompt.h"
#include "core/files/keyed_string_bound.h"
#include "core/files/test_text_import.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/list_manager/nvl_form.h"
#include "front/main_form/folder_edits.h"
#include "front/main_form/host_list_import.h"
#include "front/main_form/import_checks.h"
#include "front/main_form/import_messages.h"

namespace nv {

// Returns folder ids parent first, each subtree complete before the next sibling. The walk starts
// at the first folder whose ParentId is -1, so folders that cannot be reached from it are left
// out, and without such a folder the result is empty.
std::vector<int32_t> TNVLForm::TreeOrder(int pane) const {
    const TFoldersList& folders = *Panes[pane].Folders;
    std::vector<int32_t> order;
    const TFolderRec* root = nullptr;
    for (int i = 0; i < folders.Count() && !root; ++i)
        if (folders.GetFolder(i)->ParentId == -1) root = folders.GetFolder(i);
    if (!root) return order;
    std::vector<bool> seen(static_cast<size_t>(folders.Count()), false);
    // Depth first with an explicit stack; a folder is taken once, so damaged parent links cannot loop.
    std::vector<int32_t> stack = {root->Id};
    while (!stack.empty()) {
        const int32_t id = stack.back();
        stack.pop_back();
        const int index = folders.IndexOfId(id);
        // The marks go by position in the folder list, not by id, so the id is translated first;
        // an id the list does not know is dropped.
        if (index < 0 || seen[static_cast<size_t>(index)]) continue;
        seen[static_cast<size_t>(index)] = true;
        order.push_back(id);
        // Children are pushed last to first because the stack reverses them. With children A and B
        // stored in that order, B is pushed before A, so A and its whole subtree come out ahead of
        // B.
        for (int i = folders.Count() - 1; i >= 0; --i) {
            const TFolderRec* f = folders.GetFolder(i);
            if (f->ParentId == id && f->Id != id) stack.push_back(f->Id);
        }
    }
    return order;
}

// Choosing the current folder again does nothing unless its view is empty; then the view is built
// anew. The id is not checked here, since FillTestView leaves the view empty for an unknown
// folder.
void TNVLForm::SelectFolder(int pane, int32_t folderId) {
    TNVLPane& p = Panes[pane];
    if (p.CurrentFolder == folderId && !p.Items.empty()) return;
    p.CurrentFolder = folderId;
    FillTestView(pane);
    Changed(pane, ncState);
}

// Appends one folder's lines without clearing the view, so FillTestView can call it for several
// folders in a row. A folder line is marked by TestId -1 and precedes its tests, which follow in
// list order.
void TNVLForm::AddFolderItems(int pane, int32_t folderId) {
    TNVLPane& p = Panes[pane];
    if (Options.ShowSubfolders) p.Items.push_back({-1, folderId, false});
    for (int i = 0; i < p.Tests->Count(); ++i) {
        const TCustomTest* t = p.Tests->GetTest(i);
        if (t->FolderId == folderId) p.Items.push_back({t->TestId, folderId, false});
    }
}

// Rebuilds the view from nothing, so any selection in it is lost. Callers set CurrentFolder,
// ShowSubfolders and the sort fields first, because the result depends on all of them. With no
// valid folder the view is left empty and only the notice goes out.
void TNVLForm::FillTestView(int pane) {
    TNVLPane& p = Panes[pane];
    p.Items.clear();
    if (p.CurrentFolder < 0 || !p.Folders->FindById(p.CurrentFolder)) {
        Changed(pane, ncView);
        return;
    }
    if (!Options.ShowSubfolders) {
        AddFolderItems(pane, p.CurrentFolder);
    } else {
        // The selected folder and its subtree, depth first, in tree order.
        const std::vector<int32_t> order = TreeOrder(pane);
        std::vector<int32_t> below;
        for (int32_t id : order)
            if (id == p.CurrentFolder || p.Folders->IsSubfolderOf(id, p.CurrentFolder)) below.push_back(id);
        // Happens when the tree walk does not reach the selected folder or anything below it; its
        // own tests are still shown.
        if (below.empty()) below.push_back(p.CurrentFolder);
        for (int32_t id : below) AddFolderItems(pane, id);
        // A folder line stays only above tests of its own; the first line (the selected folder) always.
        auto& items = p.Items;
        // Runs backwards so that an erase never shifts a line still to be visited, and stops at 1
        // to spare the first line. For F1, F2, F3, t the line F3 stays because a test follows it,
        // F2 goes because F3 follows it, and F1, F3, t remain.
        for (int i = static_cast<int>(items.size()) - 2; i >= 1; --i)
            if (items[static_cast<size_t>(i)].TestId < 0 && items[static_cast<size_t>(i) + 1].TestId < 0)
                items.erase(items.begin() + i);
        // The loop above looks only at lines that have a successor, so a trailing folder line is
        // handled here: F1, t, F2 becomes F1, t. A single line is kept.
        if (items.size() >= 2 && items.back().TestId < 0) items.pop_back();
    }
    SortView(pane);
}

// Appends at the end without sorting and without comparing the test's folder with CurrentFolder;
// the caller decides that the test belongs in this view.
void TNVLForm::AddTestItem(int pane, const TCustomTest& test) {
    Panes[pane].Items.push_back({test.TestId, test.FolderId, false});
    Changed(pane, ncView);
}

void TNVLForm::TestUpdated(TCustomTest& test) {
    for (int pane = 0; pane < 2; ++pane) {
        TNVLPane& p = Panes[pane];
        // Only the pane whose lists hold this very test: the other file may use the same id.
        if (p.FileName.empty() || p.Tests->FindById(test.TestId) != &test) continue;
        p.Modified = true;
        bool shown = false;
        // The line keeps its own copy of the folder id, which must follow a test that was moved.
        // The line itself stays in the view until the next FillTestView, even if the new folder is
        // not among those shown.
        for (TNVLViewItem& item : p.Items)
            if (item.TestId == test.TestId) {
                item.FolderId = test.FolderId;
                shown = true;
            }
        // The edit may have changed a value the view is sorted by, so the order is worked out
        // again.
        if (shown) SortView(pane);
        Changed(pane, ncState);
    }
}

// Call this after a change to the folder tree, once the pane's CurrentFolder and Modified are
// final, since both are carried over to the twin. It does nothing when Twin finds no second pane.
// The twin's Modified flag is only ever raised here.
void TNVLForm::RefreshTwinTree(int pane) {
    const int twin = Twin(pane);
    if (twin < 0) return;
    TNVLPane& t = Panes[twin];
    t.Modified = t.Modified || Panes[pane].Modified;
    // The node at the position of the pane's selected node.
    const std::vector<int32_t> order = TreeOrder(pane);
    // Stays 0, the root, when the pane's folder is not in its tree order.
    size_t position = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == Panes[pane].CurrentFolder) position = i;
    const std::vector<int32_t> twinOrder = TreeOrder(twin);
    // A position past the end gives -1, for which FillTestView empties the twin's view.
    t.CurrentFolder = position < twinOrder.size() ? twinOrder[position] : -1;
    Changed(twin, ncTree | ncState);
    FillTestView(twin);
}

// The lighter counterpart of RefreshTwinTree: the twin keeps its own folder and only its test
// lines are rebuilt.
void TNVLForm::RefreshTwinTests(int pane) {
    const int twin = Twin(pane);
    if (twin < 0) return;
    Panes[twin].Modified = Panes[twin].Modified || Panes[pane].Modified;
    Changed(twin, ncState);
    FillTestView(twin);
}

// Returns how many tests were taken out; 0 also covers no pane, no selection and a refused
// confirmation.
int TNVLForm::DeleteSelectedTests(int pane) {
    if (pane < 0) return 0;
    TNVLPane& p = Panes[pane];
    int selected = 0;
    for (const TNVLViewItem& item : p.Items) selected += item.Selected ? 1 : 0;
    if (selected == 0) {
        CurrentPrompt().ShowMessage("Please, select a test(s)");
        return 0;
    }
    if (CurrentPrompt().MessageDlg(std::to_string(selected) + " test(s) will be deleted. Are you sure?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return 0;
    const int twin = Twin(pane);
    int deleted = 0;
    // Going from the last line to the first keeps the remaining indexes valid while lines are
    // erased.
    for (int i = static_cast<int>(p.Items.size()) - 1; i >= 0; --i) {
        // A copy, not a reference: the line is erased first, and its TestId is still needed for
        // the twin and for the test list.
        const TNVLViewItem item = p.Items[static_cast<size_t>(i)];
        if (!item.Selected || item.TestId < 0) continue;
        p.Items.erase(p.Items.begin() + i);
        if (twin >= 0) {
            auto& items = Panes[twin].Items;
            // The twin may show another folder or sort differently, so its lines are found by test
            // id, not by row.
            std::erase_if(items, [&](const TNVLViewItem& x) { return x.TestId == item.TestId; });
            Panes[twin].Modified = true;
        }
        const int index = p.Tests->IndexOfId(item.TestId);
        if (index >= 0) p.Tests->Delete(index, true);
        p.Modified = true;
        ++deleted;
    }
    // Sent once after the loop, so that listeners see both panes with all the deletions done.
    Changed(pane, ncView | ncState);
    if (twin >= 0) Changed(twin, ncView | ncState);
    return deleted;
}

// Rows come in ascending order and include selected folder lines. They are positions in Items and
// go stale as soon as the view is refilled or sorted.
std::vector<int> TNVLForm::ActiveSelection(int pane) const {
    std::vector<int> rows;
    if (pane < 0) return rows;
    for (size_t i = 0; i < Panes[pane].Items.size(); ++i)
        if (Panes[pane].Items[i].Selected) rows.push_back(static_cast<int>(i));
    return rows;
}

namespace {

// The next (step 1) or previous (step -1) line with a test from the first selected line.
TCustomTest* StepTestItem(TNVLForm& form, int step) {
    const int pane = form.ActivePane();
    if (pane < 0) return nullptr;
    auto& items = form.Panes[pane].Items;
    // With several lines selected, the topmost is the starting point in both directions.
    int from = -1;
    for (size_t i = 0; i < items.size() && from < 0; ++i)
        if (items[i].Selected) from = static_cast<int>(i);
    if (from < 0) return nullptr;
    // There is no wrap at either end. For F1, t1, F2, t2 with t1 selected, a step forward passes
    // F2 and selects t2; a step back finds only F1 and returns null.
    for (int i = from + step; i >= 0 && i < static_cast<int>(items.size()); i += step) {
        TCustomTest* t = form.ItemTest(pane, items[static_cast<size_t>(i)]);
        if (!t) continue;
        // The old selection is cleared only once a target is found, so a failed step leaves it as
        // it was.
        for (TNVLViewItem& x : items) x.Selected = false;
        items[static_cast<size_t>(i)].Selected = true;
        if (form.OnChanged) form.OnChanged(pane, ncView);
        return t;
    }
    return nullptr;
}

}  // namespace

TCustomTest* TNVLForm::NextTestItem() { return StepTestItem(*this, 1); }
TCustomTest* TNVLForm::PrevTestItem() { return StepTestItem(*this, -1); }

// Folder lines are selected as well; EditSelected and DeleteSelectedTests sort them out for
// themselves.
void TNVLForm::SelectAll() {
    const int pane = ActivePane();
    if (pane < 0) return;
    for (TNVLViewItem& item : Panes[pane].Items) item.Selected = true;
    Changed(pane, ncView);
}

void TNVLForm::InvertSelection() {
    const int pane = ActivePane();
    if (pane < 0) return;
    for (TNVLViewItem& item : Panes[pane].Items) item.Selected = !item.Selected;
    Changed(pane, ncView);
}

// Several tests go to EditTestsTogether as a list of ids, a single one to OpenEditTestDialog.
// Either callback may be unset, and then nothing opens.
void TNVLForm::EditSelected(int pane) {
    if (pane < 0) return;
    TNVLPane& p = Panes[pane];
    std::vector<int> rows = ActiveSelection(pane);
    // Folder lines are dropped only from a multiple selection. A folder line plus one test thus
    // shrinks to one row and opens the single dialog, while two folder lines shrink to none and
    // end at the message below.
    if (rows.size() > 1) {
        for (TNVLViewItem& item : p.Items)
            if (item.TestId < 0) item.Selected = false;
        rows = ActiveSelection(pane);
    }
    if (rows.size() > 1) {
        std::vector<int32_t> ids;
        for (int r : rows) ids.push_back(p.Items[static_cast<size_t>(r)].TestId);
        if (EditTestsTogether) EditTestsTogether(ids, *p.Folders, *p.Tests);
        return;
    }
    TCustomTest* test = rows.empty() ? nullptr : ItemTest(pane, p.Items[static_cast<size_t>(rows.front())]);
    if (!test) {
        CurrentPrompt().ShowMessage("Please, select a test");
        return;
    }
    if (OpenEditTestDialog) OpenEditTestDialog(*test, *p.Folders, *p.Tests);
}

void TNVLForm::ImportFromTextFile() {
    const int pane = ActivePane();
    if (pane < 0 || Panes[pane].CurrentFolder < 0) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return;
    }
    TNVLPane& p = Panes[pane];
    OpenDialogRequest request;
    request.defaultExt = "nvi";
    request.filter = "Import files (NVI,Txt)|*.nvi;*.txt|All files|*.*";
    std::string fileName;
    if (!CurrentPrompt().OpenDialog(request, fileName) || fileName.empty()) return;
    const int32_t folderId = p.CurrentFolder;
    if (!ConfirmImport(fileName, folderId, *p.Folders)) return;
    TTestList imported;
    // The tests are first read into a list of their own, whose ids continue from the pane's list
    // because they will join it afterwards.
    imported.LastId = ImportLastId(*p.Tests);
    // The add handler is set aside so that it does not run for each imported test. It is cleared
    // explicitly, as a moved-from handler is not guaranteed to be empty, and put back after the
    // try block so that a caught exception cannot leave it off.
    auto savedAdd = std::move(p.Tests->OnAddTest);
    p.Tests->OnAddTest = nullptr;
    int added = 0;
    int32_t errors = 0;
    int warnings = 0;
    try {
        const TImportMessageEvent onMessage = [](const std::string& text, bool isError) {
            TResModule1::ImportMsgFunction(text, isError);
        };
        errors = ImportTestsFromFile(fileName, imported, *p.Tests, onMessage, *p.Folders);
        if (imported.Count() > 0) {
            CheckDuplicateTestNames(*p.Tests, imported, warnings, false, false, false);
            std::vector<TCustomTest*> moved;
            // The pointers are gathered before Clear(false), which empties the temporary list
            // without destroying the tests. Ownership then passes to the pane's list one test at a
            // time through unique_ptr.
            for (int i = 0; i < imported.Count(); ++i) moved.push_back(imported.GetTest(i));
            imported.Clear(false);
            for (TCustomTest* t : moved) {
                // A FolderId of -1 means the import set no folder, so the test goes to the one
                // selected at the start; the others keep theirs.
                if (t->FolderId == -1) t->FolderId = folderId;
                p.Tests->AddImported(std::unique_ptr<TCustomTest>(t));
            }
            added = static_cast<int>(moved.size());
            p.Modified = true;
            FillTestView(pane);
            Changed(pane, ncState);
            RefreshTwinTree(pane);
        }
    } catch (const std::exception& e) {
        TResModule1::ImportMsgFunction(e.what(), true);
    }
    p.Tests->OnAddTest = std::move(savedAdd);
    TResModule1::ImportMsgFunction("Done\r\n tasks imported: " + std::to_string(added) + "\r\n errors: " +
                                       std::to_string(errors) + "\r\n warnings: " + std::to_string(warnings) +
                                       "\r\n",
                                   false);
    TResModule1::ImportFinished();
}

void TNVLForm::ImportFromLintora() {
    const int pane = ActivePane();
    if (pane < 0) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return;
    }
    TNVLPane& p = Panes[pane];
    int32_t target = -1;
    const int n = ImportLintoraHostList(*p.Folders, *p.Tests, p.CurrentFolder, target);
    // Only a negative result leaves the pane untouched. Zero still marks it modified and redraws
    // both trees before the message.
    if (n < 0) return;
    p.Modified = true;
    Changed(pane, ncTree | ncState);
    FillTestView(pane);
    RefreshTwinTree(pane);
    if (n == 0) {
        CurrentPrompt().ShowMessage("Imported 0 tests");
    } else {
        CurrentPrompt().ShowMessage("Imported " + std::to_string(n) + " tests\r\r" +
                                    "In Norvane, more test properties are available than in Lintora. Use the "
                                    "Test Properties dialog to re-configure your tests");
    }
}

void TNVLForm::NewFolder(int pane, bool asSubfolder) {
    if (pane < 0) return;
    TNVLPane& p = Panes[pane];
    if (AddFolder(*p.Folders, p.CurrentFolder, asSubfolder) < 0) return;
    // Set before RefreshTwinTree, which copies the flag to the twin; the other folder commands
    // that call it keep the same order.
    p.Modified = true;
    Changed(pane, ncTree | ncState);
    RefreshTwinTree(pane);
}

void TNVLForm::FolderProperties(int pane) {
    if (pane < 0 || Panes[pane].CurrentFolder < 0) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return;
    }
    TNVLPane& p = Panes[pane];
    // An unset callback and a dialog that returns false both end here, with nothing marked as
    // modified.
    if (!EditFolderProperties || !EditFolderProperties(p.CurrentFolder, *p.Folders)) return;
    p.Modified = true;
    Changed(pane, ncState);
    const int twin = Twin(pane);
    if (twin >= 0) SetModified(twin, true);
}

void TNVLForm::RenameFolder(int pane) {
    // The pane number is tested first because the other conditions index Panes with it. The
    // FindById check is what lets the lookup below be used without a null test.
    if (pane < 0 || Panes[pane].CurrentFolder < 0 || !Panes[pane].Folders->FindById(Panes[pane].CurrentFolder)) {
        CurrentPrompt().ShowMessage("Please, select a folder");
        return;
    }
    TNVLPane& p = Panes[pane];
    TFolderRec* folder = p.Folders->FindById(p.CurrentFolder);
    std::string name = folder->Name;
    // Cancelling, an empty name and an unchanged name all end silently; only a name that
    // KeyedStringRefusal turns down gets a message.
    if (!CurrentPrompt().InputQuery("Rename folder", "Rename to", name) || name.empty() || name == folder->Name)
        return;
    if (const std::string refusal = KeyedStringRefusal("The folder name", name); !refusal.empty())
        return CurrentPrompt().ShowMessage(refusal);
    // The name is written through this pane's list alone. The twin is only flagged and redrawn,
    // which relies on both panes reading the same folder records.
    folder->Name = name;
    p.Modified = true;
    Changed(pane, ncFolderText | ncState);
    FillTestView(pane);
    const int twin = Twin(pane);
    if (twin >= 0) {
        Panes[twin].Modified = true;
        Changed(twin, ncFolderText | ncState);
        FillTestView(twin);
    }
}

void TNVLForm::DeleteFolder(int pane) {
    if (pane < 0) return;
    TNVLPane& p = Panes[pane];
    const int32_t parent = RemoveFolder(*p.Folders, *p.Tests, p.CurrentFolder);
    if (parent < 0) return;
    p.Modified = true;
    // The selection moves to the parent before the refreshes: FillTestView would show nothing for
    // the removed id, and RefreshTwinTree derives the twin's selection from this one.
    p.CurrentFolder = parent;
    Changed(pane, ncTree | ncState);
    FillTestView(pane);
    RefreshTwinTree(pane);
}

}  // namespace nv
