// The test list: ids, events, the test block of the test-list file and the repair of tests whose
// folder is missing.
#include "core/model/test_list.h"

#include "core/files/damaged_list_file.h"


#include <algorithm>
#include <limits>
#include <utility>

#include "core/model/deferred_free.h"
#include "core/base/next_id.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/model/test_methods.h"

namespace nv {

namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TTestList::~TTestList() { Clear(true); }

TCustomTest* TTestList::FindById(int32_t testId) const {
    if (byIdStale_) {
        byId_.clear();
        byId_.reserve(items_.size());
        for (TCustomTest* t : items_) byId_.emplace(t->TestId, t);  // the first of equal ids, as the scan
        byIdStale_ = false;
    }
    const auto it = byId_.find(testId);
    if (it != byId_.end() && it->second->TestId == testId) return it->second;
    const int i = IndexOfId(testId);
    if (i < 0) return nullptr;
    byIdStale_ = true;
    return items_[static_cast<size_t>(i)];
}

int TTestList::IndexOfId(int32_t testId) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->TestId == testId) return static_cast<int>(i);
    return -1;
}

int TTestList::IndexOfName(const std::string& name, int start) const {
    if (start < 0) start = 0;
    for (int i = start; i < Count(); ++i)
        if (EqualIgnoringAsciiCase(items_[static_cast<size_t>(i)]->Title, name)) return i;
    return -1;
}

void TTestList::SetOnTestChange(TCustomTest::TChangeEvent handler) {
    // Handlers cannot be compared; storing the same one again is harmless.
    onTestChange_ = std::move(handler);
    for (TCustomTest* t : items_) t->OnChange = onTestChange_;
}

int TTestList::AddTest(std::unique_ptr<TCustomTest> test, bool keepId) {
    if (test->CreatedTime == 0.0) test->CreatedTime = Now();
    if (keepId) {
        LastId = std::max(LastId, test->TestId);
    } else {
        test->TestId = NextFreeId(LastId, [this](int32_t id) { return FindById(id) != nullptr; });
    }
    test->OnChange = onTestChange_;
    test->Owner = this;
    items_.push_back(test.release());
    byIdStale_ = true;
    NoteTestsChanged();
    TCustomTest& added = *items_.back();
    if (OnAddTest) OnAddTest(*this, added);
    return Count() - 1;
}

void TTestList::NotifyTestEdited(TCustomTest& test) {
    NoteTestsChanged();
    if (OnTestEdited) OnTestEdited(*this, test);
}

void TTestList::Delete(int index, bool free) {
    TCustomTest* t = items_.at(static_cast<size_t>(index));
    if (OnDeleteTest) OnDeleteTest(*this, *t);
    const int32_t folderId = t->FolderId;
    items_.erase(items_.begin() + index);
    byIdStale_ = true;
    NoteTestsChanged();
    if (free) {
        // Unhooked at once: a result or action still holding it must not reach the list's handlers.
        t->Owner = nullptr;
        t->OnChange = nullptr;
        FreeLater([t] { delete t; });
    } else if (t->Owner == this) {
        t->Owner = nullptr;
    }
    if (OnTestDeleted) OnTestDeleted(*this, folderId);
}

void TTestList::Clear(bool free) {
    for (int i = Count() - 1; i >= 0; --i) Delete(i, free);
    LastId = 0;
}

void TTestList::TakeFrom(TTestList& other) {
    for (TCustomTest* t : items_) {
        t->Owner = nullptr;
        t->OnChange = nullptr;
        FreeLater([t] { delete t; });
    }
    items_ = std::move(other.items_);
    other.items_.clear();
    byIdStale_ = other.byIdStale_ = true;
    NoteTestsChanged();
    LastId = other.LastId;
    other.LastId = 0;
    for (TCustomTest* t : items_) {
        t->Owner = this;
        t->OnChange = onTestChange_;
    }
}

bool TTestList::LoadFromStream(TFileStreamEx& s, int version, TListFrame& frame) {
    Clear(true);
    const int32_t count = s.ReadInt32();
    if (version >= 8) LastId = s.ReadInt32();
    const auto readTest = [&] {
        std::unique_ptr<TCustomTest> t = CreateTestByMethod(s.ReadInt32());
        t->LoadFromStream(s, version);
        AddTest(std::move(t), true);
        return true;
    };
    if (count >= 0) {
        // The tests end the file; a test record that cannot be read raises here, as tests still missing do.
        const bool agrees = frame.Read(s, count, true, readTest);
        if (frame.Missing()) throw EInOutError("Cannot read list of tests. File may be damaged");
        return agrees;
    }
    // A count below 0 reads no test and raises nothing; the tests its bytes hold are read all the same,
    // so that a save does not write an empty list over them. A test record that cannot be read ends them
    // (the frame keeps its fault for the note).
    frame.Read(s, count, true, readTest);
    return frame.RecordsRead() == 0 && frame.Fault().empty() && s.AtEnd();
}

void TTestList::SaveToStream(TFileStreamEx& s) const {
    s.WriteInt32(Count());
    s.WriteInt32(LastId);
    // A large list's tests lie scattered far beyond the caches, and each record reads most of its
    // test: the next tests are fetched while this one is written.
    constexpr size_t kAhead = 2;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i + kAhead < items_.size()) {
            const char* next = reinterpret_cast<const char*>(items_[i + kAhead]);
            for (size_t line = 0; line < sizeof(TCustomTest); line += 64) __builtin_prefetch(next + line);
        }
        const TCustomTest* t = items_[i];
        s.WriteInt32(t->GetMethodId());
        t->SaveToStream(s);
    }
}

bool TTestList::RepairOrphanTests(TFoldersList& folders) {
    std::vector<TCustomTest*> orphans;
    for (TCustomTest* t : items_)
        if (!folders.FindById(t->FolderId)) orphans.push_back(t);
    if (orphans.empty()) return false;
    std::vector<std::string> names;
    for (const TCustomTest* t : orphans) names.push_back(t->Title);
    CurrentPrompt().MessageDlg(
        OrphansWarningText("Error detected in NVL file. " + std::to_string(orphans.size()) +
                               " following tet(s) do not belong to any folder.",
                           names, "These tests will be added into \"Lost&Found\" folder."),
        TMsgDlgType::mtWarning, mbOK);
    const int32_t lostFound = GetLostFoundFolderId(folders);
    for (TCustomTest* t : orphans) t->FolderId = lostFound;
    return true;
}

void NewTestList(TFoldersList& folders, TTestList& tests) {
    tests.Clear(true);
    folders.Clear(true);
    TFolderRec root;
    InitRootFolder(root);
    folders.AddCopy(root, true);
}

void CountFolderTests(TFolderRec& folder, const TTestList& tests) {
    folder.GoodCount = 0;
    folder.BadCount = 0;
    folder.UnknownCount = 0;
    for (int i = 0; i < tests.Count(); ++i) {
        const TCustomTest* t = tests.GetTest(i);
        if (t->FolderId != folder.Id) continue;
        const int status = t->GetStatus() == 5 ? t->StatusBefore : t->GetStatus();
        if (IsStatusGood(status)) {
            ++folder.GoodCount;
        } else if (IsStatusBad(status)) {
            ++folder.BadCount;
        } else if (IsStatusUnknown(status)) {
            ++folder.UnknownCount;
        }
    }
    folder.CountsValid = true;
}

int32_t ImportLastId(const TTestList& into) {
    return into.LastId < std::numeric_limits<int32_t>::max() ? into.LastId + 1 : into.LastId;
}

int TTestList::AddImported(std::unique_ptr<TCustomTest> test) {
    const bool free = FindById(test->TestId) == nullptr;
    return AddTest(std::move(test), free);
}

}  // namespace nv
