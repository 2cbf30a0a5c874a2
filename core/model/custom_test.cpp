// The common properties of a test: status groups, names, copying, masters.
#include "core/model/custom_test.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "core/base/product_basics.h"

namespace nv {

namespace {
// One lock guards both gLookups and gAgentName. It is held only while a function is copied or
// replaced, never while one runs.
std::mutex gLookupsLock;
TTestNameLookups gLookups;
std::function<std::string(int32_t)> gAgentName;

// A copy of one lookup, called outside the lock (a list save asks two per test).
std::function<std::string(int32_t)> Lookup(std::function<std::string(int32_t)> TTestNameLookups::*which) {
    std::lock_guard<std::mutex> g(gLookupsLock);
    return gLookups.*which;
}
}  // namespace

// Replaces both name lookups together. A getter that copied the old function just before may still
// call it afterwards, so whatever it refers to must outlive such calls.
void SetTestNameLookups(TTestNameLookups lookups) {
    std::lock_guard<std::mutex> g(gLookupsLock);
    gLookups = std::move(lookups);
}

// The atomic increment gives each caller a different number in any thread. Numbering starts at 1,
// so 0 is never handed out.
uint64_t TCustomTest::NextInstanceId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool TCustomTest::IsGood() const { return IsStatusGood(GetStatus()); }
bool TCustomTest::IsBad() const { return IsStatusBad(GetStatus()); }
bool TCustomTest::IsUnknown() const { return IsStatusUnknown(GetStatus()); }
bool TCustomTest::IsChecking() const { return IsStatusChecking(GetStatus()); }

std::string TCustomTest::GetScheduleName() const {
    const auto lookup = Lookup(&TTestNameLookups::ScheduleName);
    return lookup ? lookup(ScheduleId) : std::string();
}

std::string TCustomTest::GetAlertProfileName() const {
    const auto lookup = Lookup(&TTestNameLookups::AlertProfileName);
    return lookup ? lookup(AlertProfileId) : std::string();
}

void SetTestAgentNameLookup(std::function<std::string(int32_t)> lookup) {
    std::lock_guard<std::mutex> g(gLookupsLock);
    gAgentName = std::move(lookup);
}

std::string TCustomTest::GetAgentName() const {
    if (AgentId >= 0) {
        std::function<std::string(int32_t)> lookup;
        {
            // This scope ends before the lookup is called, so the lookup may take locks of its
            // own, or even install another one, without a deadlock.
            std::lock_guard<std::mutex> g(gLookupsLock);
            lookup = gAgentName;
        }
        std::string name = lookup ? lookup(AgentId) : std::string();
        if (!name.empty()) return name;
    }
    // Reached for a negative id, a missing lookup and an empty answer alike, so the name is never
    // empty.
    return "Norvane";
}

// Copies the settings together with the identity: d gets the same TestId and Owner, so the masters
// checks take it for the same test. It is not added to the owner's list here. Results and counters
// stay untouched; a full duplicate also needs AssignStateTo.
void TCustomTest::AssignTo(TCustomTest& d) const {
    d.Title = Title;
    d.MasterCount = MasterCount;
    d.Comment = Comment;
    d.Masters = Masters;
    d.Interval = Interval;
    d.SyncCounters = SyncCounters;
    d.SavedInterval = SavedInterval;
    d.SyncAlerts = SyncAlerts;
    d.ScheduleId = ScheduleId;
    d.AlertProfileId = AlertProfileId;
    d.UseCommonLog = UseCommonLog;
    d.UsePrivateLog = UsePrivateLog;
    d.ReportExclusion = ReportExclusion;
    d.PrivateLog = PrivateLog;
    d.PrivLogMode = PrivLogMode;
    d.CommLogMode = CommLogMode;
    d.Owner = Owner;
    d.TestId = TestId;
    d.ScheduleMode = ScheduleMode;
    d.FolderId = FolderId;
    d.WeeklyMode = WeeklyMode;
    d.CreatedTime = CreatedTime;
    d.MonthlyMode = MonthlyMode;
    d.ModifiedTime = ModifiedTime;
    d.ScheduleDayWeek = ScheduleDayWeek;
    d.ScheduleDayMonth = ScheduleDayMonth;
    d.RelatedURL = RelatedURL;
    d.ScheduleTimeWeek = ScheduleTimeWeek;
    d.UnknownIsBad = UnknownIsBad;
    d.ScheduleTimeMonth = ScheduleTimeMonth;
    d.ReverseAlert = ReverseAlert;
    d.AgentId = AgentId;
    d.DependsOn = DependsOn;
    d.DpExpression = DpExpression;
    d.DpOStatus = DpOStatus;
    // Last, so that the destination's change event sees the whole copy.
    d.SetDisabled(Disabled);
}

void TCustomTest::AssignStateTo(TCustomTest& d) const {
    d.LastStatus = LastStatus;
    d.StatusBefore = StatusBefore;
    d.Reply = Reply;
    d.LastReply = LastReply;
    d.LastTestTime = LastTestTime;
    d.Recurrences = Recurrences;
    d.FirstTestTime = FirstTestTime;
    d.LastRunTime = LastRunTime;
    d.BadRunMax = BadRunMax;
    d.TestsCount = TestsCount;
    d.TotalTime = TotalTime;
    d.FailedCount = FailedCount;
    d.PassedCount = PassedCount;
    d.UnknownCount = UnknownCount;
    d.AliveTime = AliveTime;
    d.DeadTime = DeadTime;
    d.UnknownTime = UnknownTime;
    d.StatusChangedTime = StatusChangedTime;
    d.PrevStatusChangedTime = PrevStatusChangedTime;
    d.StatusChanges = StatusChanges;
    d.RepliesCount = RepliesCount;
    d.AverageReply = AverageReply;
    d.MinReply = MinReply;
    d.MaxReply = MaxReply;
}

// The position counts from 1, as DeleteMaster expects, and -1 means not found. Masters are matched
// by TestId, not by address.
int TCustomTest::IndexOfMaster(const TCustomTest& test) const {
    for (int i = 0; i < MasterCount && i < kMaxMasters; ++i)
        if (Masters[i].MasterId == test.TestId) return i + 1;
    return -1;
}

void TCustomTest::AddMasterTest(const TCustomTest& test, uint8_t condition) {
    if (IndexOfMaster(test) != -1) throw Exception("Test " + test.Title + " already set as a Masters test");
    if (MasterCount >= kMaxMasters) throw Exception("Too many master tests");
    // A test waiting for itself, directly or through a chain of masters, would wait for ever.
    if (&test == this || (TestId != 0 && test.TestId == TestId))
        throw Exception("Test " + Title + " cannot be its own Masters test");
    // Walks the chain of masters upward from the new one. If test 1 takes test 2, which waits for
    // 3, which waits for 1, the walk goes 2, 3 and then meets id 1, and the call throws before
    // anything is changed.
    std::vector<const TCustomTest*> pending{&test};
    std::set<int32_t> seen;
    while (!pending.empty()) {
        const TCustomTest* t = pending.back();
        pending.pop_back();
        for (int i = 0; i < t->MasterCount && i < kMaxMasters; ++i) {
            const int32_t id = t->Masters[i].MasterId;
            if (id == TestId && TestId != 0)
                throw Exception("Test " + test.Title + " depends on " + Title +
                                "; a loop of Masters tests is not allowed");
            // Each id is followed once, so the walk ends even if masters are shared or already
            // form a loop elsewhere.
            if (!seen.insert(id).second) continue;
            // Ids are resolved in the list of the test that holds them, or in this test's list
            // when it has none. An id that cannot be resolved ends that branch.
            const TTestOwner* owner = t->Owner ? t->Owner : Owner;
            if (const TCustomTest* m = owner ? owner->FindById(id) : nullptr) pending.push_back(m);
        }
    }
    Masters[MasterCount] = TMasterRec{test.TestId, condition};
    ++MasterCount;
}

void TCustomTest::DeleteMaster(int index) {
    if (index < 1 || index > MasterCount) throw Exception("Index out of range");
    // Closes the gap so the used entries stay contiguous: deleting index 2 of 3 moves the third
    // entry to the second place, clears the third and leaves a count of 2.
    for (int i = index; i < MasterCount; ++i) Masters[i - 1] = Masters[i];
    Masters[MasterCount - 1] = TMasterRec{};
    --MasterCount;
}

int StatusColorGroup(uint8_t status) {
    // The top bit is masked off, so 0x87 is grouped like 7 and gives 2. Unlisted values, 0 among
    // them, fall into group 1; group 7 is not returned.
    switch (status & 0x7F) {
        case 1: case 7: return 2;
        case 2: case 8: case 10: return 3;
        case 3: case 4: return 4;
        case 5: case 6: return 5;
        case 9: return 6;
        case 11: return 8;
        case 12: return 9;
        default: return 1;
    }
}

}  // namespace nv
