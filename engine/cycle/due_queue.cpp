#include "engine/cycle/due_queue.h"

#include <algorithm>
#include <climits>

#include "core/model/custom_test.h"
#include "core/model/tests_changed.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

namespace {
constexpr TDateTime kResyncEvery = 60.0 / kSecsPerDay;
}  // namespace

void TDueQueue::Prepare(TDateTime now) {
    if (!synced_ || TestsChangedCount() != seenChanges_ || tests_.Count() != seenCount_ || now < lastResync_ ||
        now >= lastResync_ + kResyncEvery)
        Resync(now);
}

void TDueQueue::Resync(TDateTime now) {
    // Read first: a change made while the list is read is seen again next time.
    seenChanges_ = TestsChangedCount();
    recs_.clear();
    waiting_.clear();
    heap_.clear();
    const int n = tests_.Count();
    recs_.reserve(static_cast<size_t>(n));
    heap_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TCustomTest& t = tests_.GetTest(i);
        // A disabled test is neither waiting nor due, so it needs no record: enabling it counts as a change,
        // which brings the next tick here again. A large list of disabled tests then costs the minute's
        // look one flag each.
        if (t.Disabled) continue;
        // A second test under an id already taken cannot be looked up by it; the list never makes one.
        auto [it, fresh] = recs_.try_emplace(t.TestId);
        if (!fresh) continue;
        it->second.Instance = t.InstanceId();
        it->second.Position = i;
        Take(t, it->second, true);
    }
    std::make_heap(heap_.begin(), heap_.end(), Later);
    nextPosition_ = n;
    seenCount_ = n;
    lastResync_ = now;
    synced_ = true;
}

TCustomTest* TDueQueue::Listed(int32_t id, const TRec& rec) const {
    TCustomTest* t = tests_.FindById(id);
    return t && t->InstanceId() == rec.Instance ? t : nullptr;
}

void TDueQueue::Update(TCustomTest& test) {
    if (!synced_) return;  // the first tick reads the whole list
    if (tests_.FindById(test.TestId) != &test) return;
    auto [it, fresh] = recs_.try_emplace(test.TestId);
    TRec& rec = it->second;
    if (fresh || rec.Instance != test.InstanceId()) {
        if (!fresh) waiting_.erase({rec.Position, test.TestId});
        rec = TRec{};
        rec.Instance = test.InstanceId();
        rec.Position = nextPosition_++;
    }
    Take(test, rec, false);
}

void TDueQueue::Take(TCustomTest& t, TRec& rec, bool resync) {
    rec.Gen = ++gen_;  // older entries of the test are dropped when they come up
    const std::pair<int, int32_t> key{rec.Position, t.TestId};
    if (!t.Disabled && (t.AwaitsFirstRun() || t.RefreshNow)) waiting_.insert(key);
    else if (!resync) waiting_.erase(key);
    // A running test has no entry: its result brings the next one.
    if (t.Disabled || t.IsChecking()) return;
    const TEntry e{t.RefreshNow ? 0.0 : t.EarliestDueTime(), rec.Position, t.TestId, rec.Gen};
    if (resync) heap_.push_back(e);
    else if (walking_ && rec.VisitedWalk == walk_ && e.Due <= walkNow_) later_.push_back(e);
    else Push(e);
}

void TDueQueue::Push(const TEntry& e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), Later);
}

std::optional<TDueQueue::TWaiting> TDueQueue::NextWaiting(int from, int until) {
    for (auto it = waiting_.lower_bound({from, INT32_MIN}); it != waiting_.end() && it->first < until;) {
        const auto [position, id] = *it;
        const auto rec = recs_.find(id);
        TCustomTest* t = rec != recs_.end() && rec->second.Position == position ? Listed(id, rec->second) : nullptr;
        if (t) return TWaiting{t, position + 1};
        it = waiting_.erase(it);
    }
    return std::nullopt;
}

void TDueQueue::BeginDueWalk(TDateTime now) {
    walking_ = true;
    ++walk_;
    walkNow_ = now;
}

TCustomTest* TDueQueue::NextDue() {
    while (!heap_.empty() && heap_.front().Due <= walkNow_) {
        std::pop_heap(heap_.begin(), heap_.end(), Later);
        const TEntry e = heap_.back();
        heap_.pop_back();
        const auto it = recs_.find(e.Id);
        if (it == recs_.end() || it->second.Gen != e.Gen) continue;
        TCustomTest* t = Listed(e.Id, it->second);
        if (!t) continue;
        if (it->second.VisitedWalk == walk_) {
            later_.push_back(e);
            continue;
        }
        it->second.VisitedWalk = walk_;
        return t;
    }
    return nullptr;
}

void TDueQueue::EndDueWalk() {
    walking_ = false;
    for (const TEntry& e : later_) Push(e);
    later_.clear();
}

}  // namespace nv
