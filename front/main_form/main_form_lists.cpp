// The controller's list-file operations: new, load, save, save as, append.
#include <filesystem>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/settings/settings_helpers.h"
#include "core/model/custom_test.h"
#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/next_id.h"
#include "core/model/folders_list.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/model/test_list.h"
#include "core/base/file_helpers.h"
#include "core/files/damaged_list_file.h"
#include "core/lists/profile_list.h"
#include "front/app_state.h"
#include "front/main_form/main_form.h"
#include "front/report_message.h"
#include "front/main_form/test_list_io.h"

namespace nv {
namespace {

// Switches the list's added-test event off for a bulk change and back on at the end.
class AddEventOff {
public:
    explicit AddEventOff(TTestList& tests) : tests_(tests), saved_(std::move(tests.OnAddTest)) {
        tests_.OnAddTest = nullptr;
    }
    ~AddEventOff() { tests_.OnAddTest = std::move(saved_); }

private:
    TTestList& tests_;
    TTestList::TTestEvent saved_;
};

TDateTime FileTimeOrZero(const std::string& name) { return FileExists(name) ? GetFileModificationTime(name) : 0.0; }

// Where the ids of an appended list go: moved past the live list's last id, as they always are. Where that
// would take one of them out of 1..2^31-1 (a live list whose ids reach the top of the range, or a damaged
// file's), each id of the file takes instead the lowest id that neither the live list nor an id given
// before holds, so no id wraps round to a negative one or lands on a live one. Every id of the file is
// looked at first: one rule holds for all of them, so references between them stay whole.
class TAppendedIds {
public:
    TAppendedIds(int32_t last, std::function<bool(int32_t)> held) : shift_(int64_t{last} + 1), held_(std::move(held)) {}

    void See(int32_t id) {
        const int64_t moved = id + shift_;
        if (moved < 1 || moved > std::numeric_limits<int32_t>::max()) shifting_ = false;
    }
    int32_t operator()(int32_t id) {
        if (shifting_) return static_cast<int32_t>(id + shift_);
        auto [it, added] = given_.try_emplace(id, 0);
        if (added) {
            it->second = NextFreeId(counter_, [this](int32_t c) { return held_(c) || taken_.count(c) != 0; });
            taken_.insert(it->second);
        }
        return it->second;
    }

private:
    int64_t shift_;
    std::function<bool(int32_t)> held_;
    bool shifting_ = true;
    int32_t counter_ = std::numeric_limits<int32_t>::max();
    std::unordered_map<int32_t, int32_t> given_;
    std::unordered_set<int32_t> taken_;
};

}  // namespace

void TMainForm::StampListFile() {
    FListFileTime = FileTimeOrZero(FListFileName);
    FListFileStamp = FileStampOf(FListFileName);
}

void TMainForm::ClearToNewList() {
    ++listGeneration_;
    damagedListFile_.clear();
    unloadedListFile_.clear();
    NewTestList(folders_, tests_);
    FListFileName.clear();
}

void TMainForm::NewList() {
    if (!FListFileName.empty() && FCurrentFolderId >= 0 && FRecentList) FRecentList->Add(FListFileName, FCurrentFolderId);
    ClearToNewList();
    FCurrentFolderId = folders_.Count() > 0 ? folders_.GetFolder(0)->Id : -1;
    SetModified(false);
    UpdateCaption();
    SetBlueTrayIcon();
    NotifyListReplaced();
}

void TMainForm::LoadList(const std::string& fileName) {
    SetModified(false);
    std::string note;  // what of a file read in part was read, or why it is not converted
    {
        AddEventOff eventOff(tests_);
        if (fileName.empty()) {
            ClearToNewList();
        } else {
            // The file is read into lists of its own; the live lists change only when the load succeeded or
            // the user keeps what could be read.
            FListFileName = fileName;
            // What a save of this list left behind when the program was killed during it goes first.
            RemoveStaleTemporaryFiles(fileName);
            TFoldersList folders;
            TTestList tests;
            try {
                note = TestListFileIO().Load(fileName, folders, tests, !ServiceMode);
                ++listGeneration_;
                // A list read in part or repaired at its load holds what the file does not: the first save
                // keeps the file's former bytes beside it (the file's writer does, as the load noted it).
                // It is still the file as this program found it, stamped so: the quiet save of the
                // statistics goes ahead unless someone else changes the file meanwhile.
                const bool damaged = !note.empty() || ListReadInPart(fileName);
                damagedListFile_ = damaged ? fileName : std::string();
                folders_.TakeFrom(folders);
                tests_.TakeFrom(tests);
                StampListFile();
            } catch (const std::exception& e) {
                const std::string head = "Cannot load TestList from file \"" + fileName + "\"\r" + e.what();
                bool keep = false;
                if (ServiceMode) {
                    // The service goes on with a new empty list and never saves it over the file (the
                    // settings keep naming the file, so the next start tries it again).
                    ReportMessage(head + "\r\nThe service runs with no tests" +
                                      (FileExists(fileName) ? " and leaves the file as it is." : "."),
                                  EVENTLOG_ERROR_TYPE, 0, kNorvanEventId);
                } else if (tests.Count() == 0) {
                    CurrentPrompt().MessageDlg(head + "\r\n\r\n" + "0 tests was loaded", TMsgDlgType::mtError, mbOK);
                } else {
                    keep = CurrentPrompt().MessageDlg(head + "\r\n\r\n" + "Only " + std::to_string(tests.Count()) +
                                                          " tests was loaded\r\nDo you want to see saved tests",
                                                      TMsgDlgType::mtError, mbYes | mbNo) == mrYes;
                }
                if (keep) {
                    ++listGeneration_;
                    damagedListFile_ = fileName;
                    folders_.TakeFrom(folders);
                    tests_.TakeFrom(tests);
                    StampListFile();
                } else {
                    // fileName may be the list's own name, which the clear empties.
                    std::string failed = fileName;
                    ClearToNewList();
                    if (ServiceMode) unloadedListFile_ = std::move(failed);
                }
            }
        }
        if (folders_.Count() == 0) NewTestList(folders_, tests_);
        FCurrentFolderId = folders_.GetFolder(0)->Id;
        if (Settings()->Interface.SaveCurrFolder && FRecentList && !FListFileName.empty()) {
            const int id = FRecentList->FolderOf(FListFileName);
            if (id >= 0 && folders_.FindById(id)) FCurrentFolderId = id;
        }
        UpdateCaption();
        SetTrayIconByTests();
        NotifyListReplaced();
    }
    if (!note.empty()) {
        // The tests read are in use (the box comes once the views show them): the operator (the event
        // log, for a service) learns what of the file was read, or why it is not converted, where a
        // failed load of it is told, and where every list's load at start is: not in the system log.
        ReportMessage(note, EVENTLOG_WARNING_TYPE, 0, kNorvanEventId);
    }
}

bool TMainForm::SaveList() {
    std::string name = FListFileName;
    if (name.empty()) {
        SaveDialogRequest r;
        r.defaultExt = "nvl";
        r.filter = "NorvaneList (NVL)|*.nvl|All files|*.*";
        r.initialDir = ProgramFolder();
        if (!CurrentPrompt().SaveDialog(r, name) || name.empty()) {
            UpdateCaption();
            return false;
        }
        FListFileName = name;
    }
    bool saved = false;
    try {
        // Over a file read in part the writer keeps its former bytes beside it and names them in the log.
        TestListFileIO().Save(name, folders_, tests_);
        if (name == damagedListFile_) damagedListFile_.clear();
        StampListFile();
        FModified = false;
        saved = true;
    } catch (const std::exception& e) {
        ReportMessage("Cannot save TestList to file \"" + name + "\"\r" + e.what(), EVENTLOG_ERROR_TYPE, 0,
                      kNorvanEventId);
        // The run's results are not in the file: the monitor's own log says so too, where an operator
        // looks for what happened to a service without a screen.
        WriteLog("Cannot save TestList to file \"" + name + "\": " + e.what());
    }
    UpdateCaption();
    return saved;
}

bool TMainForm::SaveListAs(const std::string& fileName) {
    // The writer replaces the file only once the new contents are complete, so a failed save leaves both
    // the old file and the old name as they were.
    const std::string oldName = FListFileName;
    FListFileName = fileName;
    if (SaveList()) return true;
    FListFileName = oldName;
    UpdateCaption();
    return false;
}

void TMainForm::AppendList(const std::string& fileName, bool silent) {
    AddEventOff eventOff(tests_);
    TFoldersList folders;
    TTestList tests;
    try {
        // A file read in part appends the tests read (one left unconverted, all of them); its note follows
        // the counts.
        const std::string note = TestListFileIO().Load(fileName, folders, tests, !silent);
        if (folders_.Count() == 0) NewTestList(folders_, tests_);
        TAppendedIds folderIds(folders_.LastId, [this](int32_t id) { return folders_.FindById(id) != nullptr; });
        TAppendedIds testIds(tests_.LastId, [this](int32_t id) { return tests_.FindById(id) != nullptr; });
        for (int i = 0; i < folders.Count(); ++i) {
            const TFolderRec& f = *folders.GetFolder(i);
            folderIds.See(f.Id);
            if (f.ParentId != -1) folderIds.See(f.ParentId);
        }
        for (int i = 0; i < tests.Count(); ++i) {
            const TCustomTest& t = *tests.GetTest(i);
            testIds.See(t.TestId);
            folderIds.See(t.FolderId);
            for (int m = 0; m < t.MasterCount && m < kMaxMasters; ++m) testIds.See(t.Masters[m].MasterId);
        }
        const TFolderRec& top = *folders_.GetFolder(0);
        int32_t appendedTop = -1;
        for (int i = 0; i < folders.Count(); ++i) {
            TFolderRec& f = *folders.GetFolder(i);
            const bool isTop = f.ParentId == -1;
            f.Id = folderIds(f.Id);
            if (isTop) {
                f.ParentId = top.Id;
                if (f.Name == top.Name || f.Name == "Root") f.Name = std::filesystem::path(fileName).filename().string();
                if (appendedTop < 0) appendedTop = f.Id;
            } else {
                f.ParentId = folderIds(f.ParentId);
            }
        }
        for (int i = 0; i < tests.Count(); ++i) {
            TCustomTest& t = *tests.GetTest(i);
            t.TestId = testIds(t.TestId);
            t.FolderId = folderIds(t.FolderId);
            for (int m = 0; m < t.MasterCount && m < kMaxMasters; ++m) t.Masters[m].MasterId = testIds(t.Masters[m].MasterId);
        }
        const int folderCount = folders.Count();
        const int testCount = tests.Count();
        std::vector<TFolderRec*> movedFolders;
        for (int i = 0; i < folderCount; ++i) movedFolders.push_back(folders.GetFolder(i));
        std::vector<TCustomTest*> movedTests;
        for (int i = 0; i < testCount; ++i) movedTests.push_back(tests.GetTest(i));
        folders.Clear(false);
        tests.Clear(false);
        for (TFolderRec* f : movedFolders) folders_.AddRec(f, true);
        for (TCustomTest* t : movedTests) tests_.AddTest(std::unique_ptr<TCustomTest>(t), true);
        if (appendedTop >= 0) FCurrentFolderId = appendedTop;
        SetModified(true);
        NotifyListReplaced();
        const std::string counts =
            std::to_string(testCount) + " test(s) and " + std::to_string(folderCount) + " folder(s)";
        if (silent)
            // The note's lines stay lines of their own: the log marks where each begins.
            WriteLog("Append: added " + counts + (note.empty() ? "" : "\r\n" + note));
        else
            CurrentPrompt().ShowMessage("Added " + counts + (note.empty() ? "" : "\r\n" + note));
    } catch (const std::exception& e) {
        if (silent)
            WriteLog("Error: Cannot append data from file \"" + fileName + "\" (" + e.what() + ")");
        else
            CurrentPrompt().ShowMessage("Cannot append data from file \"" + fileName + "\"\r\n" + e.what());
    }
}

}  // namespace nv
