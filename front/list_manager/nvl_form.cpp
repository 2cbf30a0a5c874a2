#include "front/list_manager/nvl_form.h"

#include <algorithm>
#include <filesystem>

#include "core/base/file_helpers.h"
#include "core/base/prompt.h"
#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"
#include "front/app_state.h"
#include "platform/stop_signal.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

// The display field each of the 11 test-view columns shows.
constexpr std::array<int, kNVLColumnCount> kColumnFields = {0, 8, 9, 7, 12, 13, 11, 10, 14, 31, 32};

std::string FileNameOnly(const std::string& path) { return fs::path(path).filename().string(); }

std::string TimeText(TDateTime t) { return t == 0.0 ? std::string() : FormatDateTime("ddddd t", t); }

}  // namespace

std::string BackupFileName(const std::string& fileName) {
    fs::path p(fileName);
    p.replace_extension(".~nv");
    return p.string();
}

void TTestsDragObject::AddTest(const TCustomTest* test) {
    if (test) TestIds.push_back(test->TestId);
}

TNVLForm::TNVLForm() {
    for (TNVLPane& p : Panes) {
        p.OwnFolders = std::make_unique<TFoldersList>();
        p.OwnTests = std::make_unique<TTestList>();
        p.Folders = p.OwnFolders.get();
        p.Tests = p.OwnTests.get();
        AttachEvents(p);
        p.ColumnWidths = {150, 70, 150, 60, 80, 80, 80, 100, 80, 110, 110};
    }
    RecentColumnWidths = {120, 250, 110, 110};
}

TNVLForm::~TNVLForm() {
    // The lists go with the form; their events must not reach it while they are freed.
    for (TNVLPane& p : Panes) {
        p.OwnTests->SetOnTestChange(nullptr);
        p.OwnTests->OnTestEdited = nullptr;
    }
}

void TNVLForm::AttachEvents(TNVLPane& p) {
    p.OwnTests->SetOnTestChange([this](TCustomTest& t) { TestUpdated(t); });
    p.OwnTests->OnTestEdited = [this](TTestList&, TCustomTest& t) { TestUpdated(t); };
}

void TNVLForm::Changed(int pane, int what) {
    if (OnChanged) OnChanged(pane, what);
}

void TNVLForm::ClearLists(TNVLPane& p) {
    p.Items.clear();
    p.Tests->Clear(true);
    p.Folders->Clear(true);
}

bool TNVLForm::SameLists(int a, int b) const { return Panes[a].Tests == Panes[b].Tests; }

int TNVLForm::Twin(int pane) const {
    const int other = 1 - pane;
    return !Panes[pane].FileName.empty() && SameLists(pane, other) ? other : -1;
}

void TNVLForm::SetModified(int pane, bool modified) {
    if (pane < 0) return;
    Panes[pane].Modified = modified;
    Changed(pane, ncState);
}

int TNVLForm::ActivePane() const {
    if (FPosition == 1) return kRight;
    if (FPosition == 2) return kLeft;
    return FocusedPane == kLeft || FocusedPane == kRight ? FocusedPane : -1;
}

int TNVLForm::ActivePaneOrSay() {
    const int pane = ActivePane();
    if (pane < 0) CurrentPrompt().ShowMessage("Please, select a file");
    return pane;
}

bool TNVLForm::LoadPane(const std::string& fileName, int pane, bool force) {
    TNVLPane& p = Panes[pane];
    TNVLPane& o = Panes[1 - pane];
    if (fileName == p.FileName && !force) return true;
    if (!p.FileName.empty()) {
        if (SameLists(pane, 1 - pane)) {
            // The other pane keeps the shared data and the unsaved state.
            o.Modified = o.Modified || p.Modified;
            p.Modified = false;
            if (p.Folders == p.OwnFolders.get()) {
                std::swap(p.OwnFolders, o.OwnFolders);
                std::swap(p.OwnTests, o.OwnTests);
            }
            p.Folders = p.OwnFolders.get();
            p.Tests = p.OwnTests.get();
            Changed(1 - pane, ncState);
        }
        if (p.Modified) {
            // After a request from outside to end nobody may be there to answer: the changes are saved.
            int answer = mrYes;
            const std::string asked = p.FileName;
            if (!TerminateRequested && !StopRequested())
                answer = CurrentPrompt().MessageDlg(
                    "Changes to the TestList (" + FileNameOnly(p.FileName) + ") have not been saved. Save now?",
                    TMsgDlgType::mtConfirmation, mbYes | mbNo);
            if (StopRequested()) {
                // The stop came while the question was open: the close it ran inside the box saved
                // and unloaded the pane, then took the box away with its answer No, which nobody gave.
                if (p.FileName != asked) return false;
                answer = mrYes;
            }
            if (answer == mrYes && !SavePane(pane)) return false;
        }
        ClearLists(p);
    }
    p.Modified = false;
    p.FileName = fileName;
    p.CurrentFolder = -1;
    p.Items.clear();
    if (!fileName.empty()) {
        if (fileName != o.FileName || force) {
            std::string note;
            try {
                // A file read in part (or left unconverted) opens with the tests read, its note said; its
                // first save keeps its bytes beside it.
                note = LoadTestListFile(fileName, *p.Folders, *p.Tests, true);
            } catch (const std::exception& e) {
                CurrentPrompt().ShowMessage("Cannot load TestList from file \"" + fileName + "\"\r" + e.what());
                ClearLists(p);
                p.FileName.clear();
                Changed(pane, ncTree | ncView | ncState);
                return false;
            }
            if (!note.empty()) CurrentPrompt().ShowMessage(note);
        } else {
            p.Folders = o.Folders;
            p.Tests = o.Tests;
        }
    }
    Changed(pane, ncTree | ncState);
    const std::vector<int32_t> order = TreeOrder(pane);
    if (!order.empty()) SelectFolder(pane, order.front());
    else Changed(pane, ncView);
    return true;
}

bool TNVLForm::SavePane(int pane) {
    TNVLPane& p = Panes[pane];
    try {
        // A backup that cannot be made stops the save: the file is not overwritten without it.
        if (Options.CreateBackupFiles) BackupListFile(p.FileName);
        SaveTestListFile(p.FileName, *p.Folders, *p.Tests);
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage("Cannot save TestList to file \"" + p.FileName + "\"\r\n" + e.what());
        return false;
    }
    const int twin = Twin(pane);
    SetModified(pane, false);
    if (twin >= 0) SetModified(twin, false);
    return true;
}

void TNVLForm::BackupListFile(const std::string& fileName) {
    const std::string backup = BackupFileName(fileName);
    std::error_code ec;
    if (!fs::exists(fileName, ec)) return;
    if (fs::exists(backup, ec) && fs::last_write_time(backup, ec) > ActivatedAtFile && !ec) return;
    fs::copy_file(fileName, backup, fs::copy_options::overwrite_existing);
    // The copy is dated when it was made: a backup dated as its source (before this activation) would
    // be taken again at every save, and the state before the first save would be lost.
    fs::last_write_time(backup, fs::file_time_type::clock::now());
}

int TNVLForm::FindRecent(const std::string& path) const {
    for (size_t i = 0; i < RecentFiles.size(); ++i)
        if (RecentFiles[i].Path == path) return static_cast<int>(i);
    return -1;
}

void TNVLForm::AddRecentFile(const std::string& fileName, bool keepExisting, bool atEnd) {
    if (!atEnd) {
        const int found = FindRecent(fileName);
        if (found >= 0) {
            if (keepExisting) return;
            RecentFiles.erase(RecentFiles.begin() + found);
            if (RecentSelected == found) RecentSelected = -1;
            else if (RecentSelected > found) --RecentSelected;
        }
    }
    TRecentEntry e;
    e.Caption = FileNameOnly(fileName);
    e.Path = fileName;
    e.Created = TimeText(GetFileCreationTime(fileName));
    e.Modified = TimeText(GetFileModificationTime(fileName));
    if (atEnd) {
        RecentFiles.push_back(e);
    } else {
        RecentFiles.insert(RecentFiles.begin(), e);
        if (RecentSelected >= 0) ++RecentSelected;
    }
    Changed(-1, ncRecent);
}

void TNVLForm::SelectRecent(int index) {
    const int pane = ActivePane() < 0 ? kLeft : ActivePane();
    if (index < 0 || index >= static_cast<int>(RecentFiles.size())) {
        RecentSelected = -1;
        Changed(-1, ncRecent);
        LoadPane("", pane, false);
        return;
    }
    const std::string path = RecentFiles[static_cast<size_t>(index)].Path;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        CurrentPrompt().ShowMessage("File " + path + " does not exist anymore");
        RecentFiles.erase(RecentFiles.begin() + index);
        RecentSelected = -1;
        Changed(-1, ncRecent);
        return;
    }
    RecentSelected = index;
    Changed(-1, ncRecent);
    LoadPane(path, pane, false);
}

void TNVLForm::RemoveMissingRecent() {
    std::error_code ec;
    for (int i = static_cast<int>(RecentFiles.size()) - 1; i >= 0; --i) {
        if (fs::exists(RecentFiles[static_cast<size_t>(i)].Path, ec)) continue;
        RecentFiles.erase(RecentFiles.begin() + i);
        if (RecentSelected == i) RecentSelected = -1;
        else if (RecentSelected > i) --RecentSelected;
    }
    Changed(-1, ncRecent);
}

bool TNVLForm::Activate() {
    ActivatedAt = Now();
    ActivatedAtFile = fs::file_time_type::clock::now();
    const bool granted = CheckUserRights(kNVLManagerRights, true);
    TempUserID = -1;
    return granted;
}

bool TNVLForm::CloseQuery() {
    SaveOptions();
    if (TerminateRequested) {
        // A request from outside to end (the end of the desktop session): nobody may be there to answer
        // a question, so each changed list is saved without one, as the monitor's terminate saves its
        // list. A save that fails is reported and the window closes all the same; the process then ends
        // with a failure status.
        for (int pane : {kLeft, kRight}) {
            if (!Panes[pane].Modified || Panes[pane].FileName.empty()) continue;
            if (!SavePane(pane)) CloseSaveFailed = true;
            SetModified(pane, false);
            const int twin = Twin(pane);
            if (twin >= 0) SetModified(twin, false);
        }
    }
    if (!LoadPane("", kLeft, false)) return false;
    return LoadPane("", kRight, false);
}

// --- view ---

void TNVLForm::SetShowSubfolders(bool on) {
    Options.ShowSubfolders = on;
    FillTestView(kLeft);
    FillTestView(kRight);
}

TCustomTest* TNVLForm::ItemTest(int pane, const TNVLViewItem& item) const {
    return item.TestId < 0 ? nullptr : Panes[pane].Tests->FindById(item.TestId);
}

std::vector<std::string> TNVLForm::ItemTexts(int pane, const TNVLViewItem& item) const {
    if (item.TestId < 0) return {Panes[pane].Folders->GetFolderPath(item.FolderId)};
    const TCustomTest* t = ItemTest(pane, item);
    if (!t) return {};
    std::vector<std::string> texts = {t->Title, t->GetShortMethodText(), t->GetFieldText(9)};
    for (int field : {7, 12, 13, 11, 10, 14, 31, 32}) texts.push_back(t->GetFieldText(field));
    return texts;
}

void TNVLForm::SortByColumn(int pane, int column) {
    TNVLPane& p = Panes[pane];
    if (column < 0 || column >= kNVLColumnCount) {
        p.SortColumn = -1;
        FillTestView(pane);
        return;
    }
    if (column == p.SortColumn) p.SortAscending = !p.SortAscending;
    else p.SortColumn = column;
    SortView(pane);
}

void TNVLForm::SortView(int pane) {
    TNVLPane& p = Panes[pane];
    if (p.SortColumn >= 0 && p.SortColumn < kNVLColumnCount) {
        const int field = kColumnFields[static_cast<size_t>(p.SortColumn)];
        // Tests stay grouped under their folder: each run of tests of one folder is sorted on its own.
        auto& items = p.Items;
        size_t i = 0;
        while (i < items.size()) {
            if (items[i].TestId < 0) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < items.size() && items[j].TestId >= 0 && items[j].FolderId == items[i].FolderId) ++j;
            std::stable_sort(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(j),
                             [&](const TNVLViewItem& a, const TNVLViewItem& b) {
                                 const TCustomTest* ta = ItemTest(pane, a);
                                 const TCustomTest* tb = ItemTest(pane, b);
                                 if (!ta || !tb) return false;
                                 const int c = CompareTests(*ta, *tb, field);
                                 return p.SortAscending ? c < 0 : c > 0;
                             });
            i = j;
        }
    }
    Changed(pane, ncView);
}

}  // namespace nv
