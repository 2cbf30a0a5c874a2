#pragma once
// The list that owns all tests of a loaded test list: ids, the change handler every test gets, the
// events the views follow, the test block of the test-list file, and the display fields and
// sorting of the test view.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"

namespace nv {

class TListFrame;

class TTestList : public TTestOwner {
public:
    using TTestEvent = std::function<void(TTestList&, TCustomTest&)>;
    using TTestDeletedEvent = std::function<void(TTestList&, int32_t folderId)>;

    TTestList() = default;
    ~TTestList() override;
    TTestList(const TTestList&) = delete;
    TTestList& operator=(const TTestList&) = delete;

    int32_t LastId = 0;
    TTestEvent OnDeleteTest;
    TTestEvent OnAddTest;
    TTestEvent OnTestEdited;
    TTestDeletedEvent OnTestDeleted;

    int Count() const { return static_cast<int>(items_.size()); }
    TCustomTest* GetTest(int index) const { return items_.at(static_cast<size_t>(index)); }
    TCustomTest* FindById(int32_t testId) const override;
    int IndexOfId(int32_t testId) const;
    int IndexOfName(const std::string& name, int start) const;

    const TCustomTest::TChangeEvent& OnTestChange() const { return onTestChange_; }
    void SetOnTestChange(TCustomTest::TChangeEvent handler);

    // The list owns the test from then on.
    int AddTest(std::unique_ptr<TCustomTest> test, bool keepId);
    // A test read for import into this list (counted from ImportLastId): it keeps its id unless this list
    // holds that id already, which happens only once the ids reached the top of their range and the
    // import counted its own from 1; then it gets a new one.
    int AddImported(std::unique_ptr<TCustomTest> test);
    void NotifyTestEdited(TCustomTest& test);
    // Without free the caller takes the test over (it was handed out by GetTest).
    void Delete(int index, bool free);
    void Clear(bool free);
    // Takes the tests and LastId of other, which ends empty; the tests get this list as owner and
    // its change handler. No events fire.
    void TakeFrom(TTestList& other);

    // Reads the test block through frame, keeping every test read whole (frame tells how far the read
    // got). A count of 0 or more reads that many tests: tests still missing, because the file ends or a
    // test record cannot be read first, raise ("Cannot read list of tests. File may be damaged", or the
    // record's own error), the tests read before kept. A count below 0 announces no test and raises
    // nothing: every test its bytes hold is read, up to the first record that cannot be read, whose
    // error the frame keeps (TListFrame::Fault, and its ReadInPart text). Returns whether the block
    // agrees with its bytes: the count's tests and no byte after them, or a count below 0 with no byte
    // after it.
    bool LoadFromStream(TFileStreamEx& stream, int version, TListFrame& frame);
    void SaveToStream(TFileStreamEx& stream) const;

    // Tests whose folder is missing move into "Lost&Found" after a warning.
    // Returns whether any moved.
    bool RepairOrphanTests(TFoldersList& folders);

private:
    std::vector<TCustomTest*> items_;
    // Every result looks its test up by id: an index built on demand after the list changed. A hit is
    // checked against the test's own id and a miss falls back to the scan, so an id assigned by hand
    // after adding is still found.
    mutable std::unordered_map<int32_t, TCustomTest*> byId_;
    mutable bool byIdStale_ = true;
    TCustomTest::TChangeEvent onTestChange_;
};

// Clears both lists and adds the root folder.
void NewTestList(TFoldersList& folders, TTestList& tests);

// The LastId of the list that tests imported into `into` are read into: their ids then count on above
// every id `into` holds, as long as the range lasts.
int32_t ImportLastId(const TTestList& into);

// Counts the tests of one folder (not its subfolders) by status group into the folder's counts.
void CountFolderTests(TFolderRec& folder, const TTestList& tests);

}  // namespace nv
