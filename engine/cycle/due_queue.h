#pragma once
// Which tests the tick has to look at, so that a tick costs what is due rather than the whole list: the
// tests waiting for a first run or a refresh, by list position, and the other enabled tests that are not
// running, by the earliest moment they can be due. Entries hold test ids and are checked against the list
// when they come up: an entry of a test that was removed, replaced by a reload or given a newer entry is
// dropped then. Each result updates its test's entry; any other change to the list or to a test's timing
// counts in TestsChangedCount, and the first tick after one looks at the whole list again (so does one
// tick a minute, for a change that went unsaid). Main thread only.
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

class TCustomTest;
class TMonitoredTests;

class TDueQueue {
public:
    explicit TDueQueue(TMonitoredTests& tests) : tests_(tests) {}

    // Before a tick's walks: the whole list again when it changed, grew or shrank, when the clock went
    // back, or a minute after the last time.
    void Prepare(TDateTime now);
    // The whole list again now.
    void Resync(TDateTime now);
    // Takes the test's present state; a test not in the list (any more) is left out.
    void Update(TCustomTest& test);

    // A test waiting for a first run or a refresh at list position from or later, but before until, in
    // list order; the position returned is where the walk goes on after it.
    struct TWaiting {
        TCustomTest* Test;
        int Position;
    };
    std::optional<TWaiting> NextWaiting(int from, int until);

    // The walk over due tests of one tick: the test due the longest first, equal due times in list order.
    // Each test comes up once per walk; what stays due after its turn (held back by its masters, out of
    // schedule) waits for the next tick.
    void BeginDueWalk(TDateTime now);
    TCustomTest* NextDue();
    void EndDueWalk();

private:
    struct TRec {
        uint64_t Instance = 0;
        uint64_t Gen = 0;
        int Position = 0;
        uint64_t VisitedWalk = 0;
    };
    struct TEntry {
        TDateTime Due;
        int Position;
        int32_t Id;
        uint64_t Gen;
    };
    static bool Later(const TEntry& a, const TEntry& b) {
        return a.Due != b.Due ? a.Due > b.Due : a.Position > b.Position;
    }
    TCustomTest* Listed(int32_t id, const TRec& rec) const;
    void Take(TCustomTest& test, TRec& rec, bool resync);
    void Push(const TEntry& e);

    TMonitoredTests& tests_;
    std::unordered_map<int32_t, TRec> recs_;
    std::set<std::pair<int, int32_t>> waiting_;
    std::vector<TEntry> heap_;
    std::vector<TEntry> later_;
    uint64_t gen_ = 0;
    int nextPosition_ = 0;
    bool synced_ = false;
    uint64_t seenChanges_ = 0;
    int seenCount_ = 0;
    TDateTime lastResync_ = 0.0;
    bool walking_ = false;
    uint64_t walk_ = 0;
    TDateTime walkNow_ = 0.0;
};

}  // namespace nv
