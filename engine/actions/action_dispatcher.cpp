#include "engine/actions/action_dispatcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/deferred_free.h"
#include "core/text/message_macros.h"
#include "core/lists/schedule_list.h"
#include "engine/actions/action_host.h"
#include "engine/actions/actions_list.h"

namespace nv {

namespace {

enum : uint8_t { kStandardMode = 0, kAdvancedMode = 1, kScheduledMode = 2 };

using TActionCopies = std::vector<std::unique_ptr<TCustomAction>>;

TActionsProfile* FindProfile(int32_t id) {
    if (!ActionsList) return nullptr;
    const int i = ActionsList->IndexOfID(id);
    return i < 0 ? nullptr : ActionsList->Item(i);
}

// An action without UseSchedule always passes; a schedule id that names no schedule passes too.
bool PassesSchedule(const TCustomAction& a) { return !a.UseSchedule || IsScheduleActive(a.ScheduleId); }

bool CountsReached(const TCustomAction& a, int32_t recurrences) {
    return recurrences >= a.StartAfter && (a.RepeatCount == -1 || recurrences - a.StartAfter < a.RepeatCount);
}

// The bad action a good action is paired with; none when it is not paired or the position names no
// bad action of the profile.
const TCustomAction* PairedBad(const TActionsProfile& p, const TCustomAction& good) {
    const int32_t pos = good.PairedBadAction;
    if (pos <= 0 || pos > p.BadCount()) return nullptr;
    return p.BadAction(pos - 1);
}

bool ExpressionHolds(const TCustomAction& a, const TCustomTest& test) {
    std::string error;  // a malformed expression simply does not fire
    return EvaluateExpression(a.Expression, test, error);
}

// The actions the test's result fires, in firing order, as copies.
TActionCopies SelectTestActions(const TActionsProfile& p, const TCustomTest& test) {
    TActionCopies out;
    const auto take = [&out](const TCustomAction& a) { out.push_back(a.Clone(true)); };
    const int32_t rec = test.Recurrences;

    if (test.IsBad() || (test.IsUnknown() && test.UnknownIsBad)) {
        for (const auto& a : p.BadActions)
            if (a->ConditionMode == kStandardMode && PassesSchedule(*a) && CountsReached(*a, rec)) take(*a);
    }
    if (test.IsGood()) {
        for (const auto& a : p.GoodActions) {
            if (a->ConditionMode != kStandardMode || !PassesSchedule(*a) || !CountsReached(*a, rec)) continue;
            if (a->PairedBadAction != 0) {
                // A pairing that names no bad action cannot have been answered by one: no firing.
                const TCustomAction* bad = PairedBad(p, *a);
                if (!bad || !BadActionFired(test, a->StartAfter, bad->StartAfter)) continue;
            }
            take(*a);
        }
    }
    for (const auto& a : p.BadActions)
        if (a->ConditionMode == kAdvancedMode && PassesSchedule(*a) && ExpressionHolds(*a, test)) take(*a);
    for (const auto& a : p.GoodActions) {
        if (a->ConditionMode != kAdvancedMode || !PassesSchedule(*a)) continue;
        if (a->PairedBadAction != 0) {
            // Only the latest bad period counts here.
            const TCustomAction* bad = PairedBad(p, *a);
            if (!bad || bad->StartAfter > test.BadRunMax) continue;
        }
        if (ExpressionHolds(*a, test)) take(*a);
    }
    return out;
}

// Whether the test is still the one its list holds under its id; a test outside any list cannot be
// taken away by an action.
class TTestPresence {
public:
    explicit TTestPresence(TCustomTest& test)
        : test_(&test), owner_(test.Owner), id_(test.TestId), instance_(test.InstanceId()) {}
    bool StillListed() const {
        if (!owner_) return true;
        const TCustomTest* now = owner_->FindById(id_);
        return now == test_ && now->InstanceId() == instance_;
    }

private:
    TCustomTest* test_;
    TTestOwner* owner_;
    int32_t id_;
    uint64_t instance_;
};

// A result that fires nothing leaves its records to go out with the rest of the event loop's turn.
void WriteWaitingLogRecords() {
    if (TActionHost* host = CurrentActionHost()) host->WriteWaitingLogRecords();
}

}  // namespace

bool BadActionFired(const TCustomTest& test, int32_t goodStart, int32_t badStart) {
    if (test.BadRunMax >= badStart) return true;
    const int n = std::min<int>(test.PeriodCount, kMaxPeriods);
    for (int i = 0; i < n; ++i) {
        const TPeriodRec& period = test.Periods[static_cast<size_t>(i)];
        if (period.Good >= goodStart) return false;  // the good action answered that period
        if (period.Bad >= badStart) return true;
    }
    return false;
}

void ExecuteTestActions(TCustomTest& test) {
    const TActionsProfile* profile = FindProfile(test.AlertProfileId);
    if (!profile) return;
    TDeferFreeScope keep;
    TActionCopies copies = SelectTestActions(*profile, test);
    if (copies.empty()) return;
    WriteWaitingLogRecords();
    const TTestPresence presence(test);
    for (const auto& a : copies) {
        a->Execute(nullptr, &test);
        if (!presence.StillListed()) return;
    }
}

void ExecuteScheduledActions(int32_t profileId, int32_t folderId) {
    const TActionsProfile* profile = FindProfile(profileId);
    if (!profile) return;
    TDeferFreeScope keep;
    TActionCopies copies;
    for (const auto* list : {&profile->BadActions, &profile->GoodActions})
        for (const auto& a : *list)
            if (a->ConditionMode == kScheduledMode && PassesSchedule(*a)) copies.push_back(a->Clone(true));
    if (copies.empty()) return;
    WriteWaitingLogRecords();
    const auto findFolder = [folderId]() -> TFolderRec* {
        TActionHost* host = CurrentActionHost();
        return folderId < 0 || !host ? nullptr : host->FindFolder(folderId);
    };
    const bool hadFolder = findFolder() != nullptr;
    for (const auto& a : copies) {
        TFolderRec* folder = findFolder();
        if (hadFolder && !folder) return;  // removed by an earlier action
        a->Execute(folder, nullptr);
    }
}

}  // namespace nv
