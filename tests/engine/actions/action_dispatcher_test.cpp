// Which actions of a profile fire: a test is driven through a series of results with SetStatus (which
// keeps Recurrences, BadRunMax and the periods) and the dispatcher runs after each one, as the monitor
// does. The actions are fakes that write their names into a journal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/deferred_free.h"
#include "core/model/folders_list.h"
#include "core/lists/schedule_list.h"
#include "core/settings/settings.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/action_dispatcher.h"
#include "engine/actions/action_host.h"
#include "engine/actions/actions_list.h"
#include "tests/support/fake_recording_action.h"

using namespace nv;

namespace {

using nvtest::FakeRecordingAction;
using TJournal = nvtest::TActionJournal;

// Names a schedule symbolically, because the real ids exist only after SetUp has added the
// schedules. AddAction translates the value, and an id of 999 stands for a schedule that is not in
// the list.
enum TSched { kUnrestricted, kNever, kAlways, kNoSuchSchedule };

// Describes an action without creating it, so a table row can be written as plain data and turned
// into a fake by AddAction. Mode 0 goes by counts of results, 1 by the expression and 2 by
// scheduled runs. Paired at 0 means the action answers no bad action in particular.
struct TActionSetup {
    std::string Name;
    bool Bad = true;
    int32_t StartAfter = 1;
    int32_t RepeatCount = 1;
    uint8_t Mode = 0;
    int32_t Paired = 0;
    std::string Expression;
    TSched Schedule = kUnrestricted;
};

TActionSetup Setup(std::string name, bool bad, int32_t start, int32_t repeat, uint8_t mode, int32_t paired,
                 std::string expression) {
    TActionSetup a;
    a.Name = std::move(name);
    a.Bad = bad;
    a.StartAfter = start;
    a.RepeatCount = repeat;
    a.Mode = mode;
    a.Paired = paired;
    a.Expression = std::move(expression);
    return a;
}
TActionSetup Bad(std::string name, int32_t start, int32_t repeat) { return Setup(std::move(name), true, start, repeat, 0, 0, ""); }
TActionSetup Good(std::string name, int32_t start, int32_t repeat, int32_t paired = 0) {
    return Setup(std::move(name), false, start, repeat, 0, paired, "");
}
// Start and repeat are filled with 1 merely to complete the setup. In this mode they do not limit
// anything, as the row where x fires on two results in a row shows.
TActionSetup Advanced(std::string name, bool bad, std::string expression, int32_t paired = 0) {
    return Setup(std::move(name), bad, 1, 1, 1, paired, std::move(expression));
}
TActionSetup OnSchedule(std::string name, bool bad) { return Setup(std::move(name), bad, 1, 1, 2, 0, ""); }
// Takes the setup by value, so it can be wrapped round the result of any helper above to add a
// schedule limit.
TActionSetup Limited(TActionSetup a, TSched s) {
    a.Schedule = s;
    return a;
}

// The folder tree as the action host shows it to a scheduled run, installed while it lives.
class FolderHost : public TActionHost {
public:
    // Registers itself as the host and keeps a reference to the folders, so the list must be
    // declared before the host and outlive it. The destructor leaves no host installed rather than
    // restoring an earlier one.
    explicit FolderHost(TFoldersList& folders) : folders_(folders) { SetActionHost(this); }
    ~FolderHost() override { SetActionHost(nullptr); }
    void WriteLog(const std::string&) override {}
    void NotifyTestEdited(TCustomTest&) override {}
    TFolderRec* FindFolder(int32_t id) override { return folders_.FindById(id); }

private:
    TFoldersList& folders_;
};

// The dispatcher finds profiles and schedules through global pointers. The fixture points these at
// its own lists, fills a profile with fakes sharing one journal, and compares what the journal
// holds after a run. The fakes record their names in the order they fire, so the order is checked
// along with the choice.
class ActionDispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        savedActions_ = ActionsList;
        savedSchedules_ = SchedulesList;
        ActionsList = &profiles;
        SchedulesList = &schedules;
        never = schedules.Item(schedules.AddNew("Never"))->ID;
        schedules.FindByID(never)->Clear();  // no interval: never active
        // A new schedule left as it was made allows any time, which is why this one needs no
        // further setup while the one above has to be cleared.
        always = schedules.Item(schedules.AddNew("Always"))->ID;
        profileId = profiles.Item(profiles.AddNew("Alerts"))->Id;
    }
    void TearDown() override {
        // The globals are restored while the fixture's lists still exist, so they are not left
        // pointing at destroyed members.
        ActionsList = savedActions_;
        SchedulesList = savedSchedules_;
    }

    // The profile is looked up by id on each use, because some tests clear and refill the list and
    // a stored reference would then point to a freed profile.
    TActionsProfile& Profile() { return *profiles.Item(profiles.IndexOfID(profileId)); }

    FakeRecordingAction& AddAction(const TActionSetup& s, std::function<void(TCustomTest*)> deed = nullptr) {
        auto a = std::make_unique<FakeRecordingAction>(&journal, std::move(deed));
        a->Name = s.Name;
        a->BadList = s.Bad ? 1 : 0;
        a->StartAfter = s.StartAfter;
        a->RepeatCount = s.RepeatCount;
        a->ConditionMode = s.Mode;
        a->PairedBadAction = s.Paired;
        a->Expression = s.Expression;
        a->UseSchedule = s.Schedule != kUnrestricted;
        // For an unrestricted action UseSchedule is off and the id is -1. For the three other
        // values the check is on and the id decides: the cleared schedule, the open one, or 999,
        // which is not in the list.
        a->ScheduleId = s.Schedule == kNever ? never : s.Schedule == kAlways ? always : s.Schedule == kNoSuchSchedule ? 999 : -1;
        // The reference is taken before the pointer is moved into the profile, which owns the
        // action from then on. It is valid as long as the profile keeps the action.
        FakeRecordingAction& ref = *a;
        Profile().AddAction(std::move(a));
        return ref;
    }

    // The journal's entries since the last call, joined by blanks.
    std::string Fired() {
        std::string out;
        for (const std::string& e : journal) out += (out.empty() ? "" : " ") + e;
        // Emptying the journal makes each call cover just the run before it; an empty string then
        // means that nothing fired.
        journal.clear();
        return out;
    }

    static uint8_t StatusOf(char c) {
        switch (c) {
            case 'G': return 7;  // Ok
            case 'A': return 1;  // Host is alive
            case 'B': return 8;  // Bad
            case 'N': return 2;  // No answer
            case 'C': return 10; // Bad contents
            case 'U': return 3;  // Unknown
            case 'H': return 4;  // Unknown host
            // A mistyped letter in a table row is reported as a test failure instead of passing as
            // some result. FAIL() cannot be used here because it returns without a value.
            default: ADD_FAILURE() << "result letter " << c; return 0;
        }
    }

    TActionsList profiles;
    TSchedulesList schedules;
    int32_t profileId = 0, never = 0, always = 0;
    TJournal journal;

private:
    TActionsList* savedActions_ = nullptr;
    TSchedulesList* savedSchedules_ = nullptr;
};

// Each row: the profile's actions, whether unknown counts as bad, a series of results (good: G Ok,
// A Host is alive; bad: B Bad, N No answer, C Bad contents; unknown: U Unknown, H Unknown host) and,
// per result, the names of the actions fired in order.
TEST_F(ActionDispatcher, ResultsFireTheActionsTheirCountsPeriodsSchedulesAndModesCallFor) {
    const std::string holds = "1 == 1";
    const struct {
        const char* what;
        // Actions are added to the profile in this order, and the journal has to keep it within
        // one pass. Across passes the order differs: the advanced good action listed first in the
        // ordering row still fires last.
        std::vector<TActionSetup> actions;
        // Decides whether U and H extend a bad run. With it, "BHUG" counts three bad results, so a
        // bad action of start 2 and repeat -1 fires on the second and third.
        bool unknownIsBad;
        const char* results;
        // One entry per letter of results. Start 3 with repeat 2 covers counts 3 and 4, so "BBBBB"
        // fires on the third and fourth. With start 2 and repeat -1 a good result ends the run,
        // and the next bad one counts from 1 again.
        std::vector<std::string> fired;
    } rows[] = {
        {"start 3, repeat 2: the third and fourth bad result", {Bad("b", 3, 2)}, false, "BBBBB",
         {"", "", "b", "b", ""}},
        {"repeat -1: every bad result from the start on, until the group changes", {Bad("b", 2, -1)}, false,
         "BNCBABB", {"", "b", "b", "b", "", "", "b"}},
        {"start 1, repeat 1: once per bad period", {Bad("b", 1, 1)}, false, "BBGBB", {"b", "", "", "b", ""}},
        {"a good action counts good results", {Good("g", 2, 1)}, false, "BBGGGBGG", {"", "", "", "g", "", "", "", "g"}},
        {"unknown is neither bad nor good; advanced actions are still evaluated",
         {Bad("b", 1, -1), Good("g", 1, -1), Advanced("x", true, "1 == 1")}, false, "UUG", {"x", "x", "g x"}},
        {"unknown counts as bad when the test says so", {Bad("b", 2, -1), Good("g", 1, 1)}, true, "BHUG",
         {"", "b", "b", "g"}},
        {"paired with a bad action of start 5: a bad period of 3 answers nothing",
         {Bad("b", 5, 1), Good("g", 1, 1, 1)}, false, "BBBG", {"", "", "", ""}},
        {"paired with a bad action of start 5: a bad period of 5 is answered",
         {Bad("b", 5, 1), Good("g", 1, 1, 1)}, false, "BBBBBG", {"", "", "", "", "b", "g"}},
        {"an older bad period that was never answered is answered later",
         {Bad("b", 5, 1), Good("g", 2, 1, 1)}, false, "BBBBBGBBGG", {"", "", "", "", "b", "", "", "", "", "g"}},
        {"a bad period answered once is not answered again",
         {Bad("b", 5, 1), Good("g", 2, 1, 1)}, false, "BBBBBGGBBGG",
         {"", "", "", "", "b", "", "g", "", "", "", ""}},
        {"advanced pairing looks at the latest bad period alone",
         {Bad("b", 5, 1), Advanced("g", false, "%RECURRENCES% == 2", 1)}, false, "BBBBBGBBGG",
         {"", "", "", "", "b", "", "", "", "", ""}},
        {"advanced pairing fires once the latest bad period reached the bad action, whatever the status",
         {Bad("b", 5, 1), Advanced("g", false, "%RECURRENCES% >= 2", 1)}, false, "BBBBBBGG",
         {"", "", "", "", "b g", "g", "", "g"}},
        {"a pairing that names no bad action fires nothing", {Bad("b", 1, 1), Good("g", 1, 1, 3)}, false, "BG",
         {"b", ""}},
        {"a schedule that forbids now holds in every mode",
         {Limited(Bad("b", 1, -1), kNever), Limited(Good("g", 1, -1), kNever),
          Limited(Advanced("x", true, holds), kNever)},
         false, "BG", {"", ""}},
        {"a schedule that allows now, and one that names no schedule, do not restrict",
         {Limited(Bad("b", 1, -1), kAlways), Limited(Bad("c", 1, -1), kNoSuchSchedule)}, false, "BB",
         {"b c", "b c"}},
        {"actions run on a schedule never fire for results",
         {OnSchedule("s", true), OnSchedule("t", false)}, false, "BG", {"", ""}},
        {"order: standard pass, then advanced bad, then advanced good, each in list order",
         {Advanced("ag", false, holds), Bad("b1", 1, 1), Advanced("ab", true, holds), Bad("b2", 1, 1)}, false,
         "B", {"b1 b2 ab ag"}},
        {"an expression that holds only sometimes, and a malformed one",
         {Advanced("x", true, "'%STATUS%' == 'Ok'"), Advanced("y", true, "1 +")}, false, "BG", {"", "x"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The same profile is emptied and reused, so its id stays valid while the actions of the
        // previous row are gone.
        Profile().Clear();
        for (const TActionSetup& a : row.actions) AddAction(a);
        // A new test per row starts without recurrences or finished periods, which the pairing
        // rows depend on.
        auto test = CreateTestByMethod(0);
        test->AlertProfileId = profileId;
        test->UnknownIsBad = row.unknownIsBad;
        // Must hold before the loop, which indexes fired by the position of the letter.
        ASSERT_EQ(std::string(row.results).size(), row.fired.size());
        for (size_t i = 0; row.results[i]; ++i) {
            // The status is set first because it updates the counts and periods the dispatcher
            // then reads. Take the paired row "BBBBBGBBGG" with a good start of 2: the lone G is
            // too short to answer the bad run of 5, so the action fires on the last G, when two
            // good results follow in a row.
            test->SetStatus(StatusOf(row.results[i]), std::string(), 0);
            ExecuteTestActions(*test);
            EXPECT_EQ(Fired(), row.fired[i]) << "result " << i + 1 << " '" << row.results[i] << "'";
        }
    }
}

// The finished periods are read newest first and only as far as PeriodCount says.
TEST_F(ActionDispatcher, BadActionFiredWalksTheUnansweredPeriods) {
    // With a good start of 2 and a bad start of 5, the periods {2,1}, {6,1} give true: one good
    // result is no answer, so the walk goes on to the 6. With {2,2} in front the two good results
    // have answered and the walk ends with false. In {6,3} the good length is judged before the
    // bad count, so that is false as well.
    const struct {
        const char* what;
        // The length of the latest bad run, judged ahead of the finished periods: 5 against a
        // start of 5 is enough with no period at all.
        int32_t badRunMax;
        std::vector<TPeriodRec> periods;  // newest first, {bad count, good length}
        uint16_t periodCount;
        int32_t goodStart, badStart;
        bool fired;
    } rows[] = {
        {"the latest bad period reached the bad action", 5, {}, 0, 1, 5, true},
        {"no period reached it", 4, {{3, 1}, {4, 9}}, 2, 2, 5, false},
        {"an older unanswered period did", 0, {{2, 1}, {6, 1}}, 2, 2, 5, true},
        {"a later good period answered it", 0, {{2, 2}, {6, 1}}, 2, 2, 5, false},
        {"the same period reached it and was answered: the bad count comes second", 0, {{6, 3}}, 1, 2, 5, false},
        {"entries beyond PeriodCount are not read", 0, {{1, 0}, {9, 0}}, 1, 1, 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto test = CreateTestByMethod(0);
        test->BadRunMax = row.badRunMax;
        for (size_t i = 0; i < row.periods.size(); ++i) test->Periods[i] = row.periods[i];
        // Set apart from the number of entries filled in, so that the last row can leave a bad
        // count of 9 in the array beyond the one period that is to be read.
        test->PeriodCount = row.periodCount;
        EXPECT_EQ(BadActionFired(*test, row.goodStart, row.badStart), row.fired);
    }
}

TEST_F(ActionDispatcher, AProfileIdThatNamesNoProfileFiresNothing) {
    // This action would fire on any bad result, so the silence below can come just from the
    // profile id.
    AddAction(Bad("b", 1, -1));
    for (int32_t id : {profileId + 1, -1, 0}) {
        auto test = CreateTestByMethod(0);
        test->AlertProfileId = id;
        // Status 2 is "No answer", a bad result, so the action's condition is met from the first
        // run.
        test->SetStatus(2, std::string(), 0);
        ExecuteTestActions(*test);
        ExecuteScheduledActions(id, -1);
        EXPECT_EQ(Fired(), "") << id;
    }
    // Both entry points must accept that there is no list at all. TearDown puts the saved pointer
    // back.
    ActionsList = nullptr;  // before start-up made the list
    auto test = CreateTestByMethod(0);
    test->AlertProfileId = profileId;
    test->SetStatus(2, std::string(), 0);
    ExecuteTestActions(*test);
    ExecuteScheduledActions(profileId, -1);
    EXPECT_EQ(Fired(), "");
}

TEST_F(ActionDispatcher, AScheduledRunFiresOnlyItsOwnActionsBadListFirstWithTheFolderAndNoTest) {
    // The good action is added first and yet expected last, which shows that a scheduled run takes
    // the bad list first whatever the order of adding. The actions of the other two modes are
    // there to be passed over.
    AddAction(OnSchedule("g1", false));
    AddAction(Bad("b", 1, -1));
    AddAction(Advanced("x", true, "1 == 1"));
    AddAction(OnSchedule("b1", true));
    AddAction(Limited(OnSchedule("b2", true), kNever));
    AddAction(Limited(OnSchedule("b3", true), kNoSuchSchedule));
    AddAction(Good("g", 1, -1));
    TFoldersList folders;
    TFolderRec folder;
    folder.Name = "Servers";
    const int32_t folderId = folders.GetFolder(folders.AddCopy(folder, false))->Id;
    // Created after the folders it refers to, so it is destroyed, and the host uninstalled, before
    // they are.
    FolderHost host(folders);
    ExecuteScheduledActions(profileId, folderId);
    // Scheduled runs are journaled as name@folder. b2 is missing because its schedule forbids the
    // time, while b3 names an unknown schedule and so is not restricted.
    EXPECT_EQ(Fired(), "b1@Servers b3@Servers g1@Servers");
    // A folder id that names no folder: the profile runs with none.
    ExecuteScheduledActions(profileId, folderId + 100);
    EXPECT_EQ(Fired(), "b1@none b3@none g1@none");
    ExecuteScheduledActions(profileId, -1);
    EXPECT_EQ(Fired(), "b1@none b3@none g1@none");
}

// An action that deletes its test (a script, say) stops the walk: the actions after it would work on a
// freed test.
TEST_F(ActionDispatcher, AnActionThatDeletesTheTestEndsTheWalk) {
    TTestList tests;
    auto made = CreateTestByMethod(0);
    made->Title = "web";
    made->AlertProfileId = profileId;
    // The list owns the test from here on, and this pointer is dead once the deleting action has
    // run. The checks after the walk therefore use the list and the journal, not the pointer.
    TCustomTest* test = tests.GetTest(tests.AddTest(std::move(made), false));
    AddAction(Bad("first", 1, 1));
    AddAction(Bad("deleter", 1, 1), [&tests](TCustomTest* t) { tests.Delete(tests.IndexOfId(t->TestId), true); });
    AddAction(Bad("after", 1, 1));
    // An advanced action belongs to a later pass than the deleter, so its absence from the journal
    // shows that the deletion ends the whole walk and not just the standard pass.
    AddAction(Advanced("late", true, "1 == 1"));
    test->SetStatus(2, std::string(), 0);
    ExecuteTestActions(*test);
    EXPECT_EQ(Fired(), "first deleter");
    EXPECT_EQ(tests.Count(), 0);
}

// A test deleted and a new one added under its id (a list reloaded, say) are not the same test, even
// when the new one is given the freed test's memory.
TEST_F(ActionDispatcher, ATestReplacedUnderItsIdEndsTheWalk) {
    TTestList tests;
    auto made = CreateTestByMethod(0);
    made->AlertProfileId = profileId;
    TCustomTest* test = tests.GetTest(tests.AddTest(std::move(made), false));
    // The id is copied because the action needs it after the test it came from has been deleted.
    const int32_t id = test->TestId;
    AddAction(Bad("replacer", 1, 1), [&](TCustomTest*) {
        tests.Delete(tests.IndexOfId(id), true);
        auto other = CreateTestByMethod(0);
        other->TestId = id;
        tests.AddTest(std::move(other), true);
    });
    AddAction(Bad("after", 1, 1));
    test->SetStatus(2, std::string(), 0);
    ExecuteTestActions(*test);
    EXPECT_EQ(Fired(), "replacer");
    // The replacement is in the list under the old id, so looking up the id would find a test.
    // That the second action stayed silent shows that the dispatcher tells the two apart by more
    // than id.
    EXPECT_EQ(tests.Count(), 1);
}

// A scheduled run whose action removes its folder (a script, say) stops there; the folder stays allocated
// until the walk is over, so the action that removed it may still read it.
TEST_F(ActionDispatcher, AScheduledRunStopsWhenAnActionRemovesItsFolder) {
    TFoldersList folders;
    TFolderRec rec;
    rec.Name = "Servers";
    const int32_t id = folders.GetFolder(folders.AddCopy(rec, false))->Id;
    FolderHost host(folders);
    std::string seenAfterRemoval;
    AddAction(OnSchedule("first", true));
    AddAction(OnSchedule("remover", true), [&](TCustomTest*) {
        // The pointer is fetched before the removal and read after it. This works because the
        // folder's memory is released when the walk is over, not at the moment of deletion.
        TFolderRec* f = folders.FindById(id);
        folders.Delete(folders.IndexOfId(id), true);
        seenAfterRemoval = f->Name;  // still allocated
    });
    AddAction(OnSchedule("after", true));
    ExecuteScheduledActions(profileId, id);
    EXPECT_EQ(Fired(), "first@Servers remover@Servers");
    EXPECT_EQ(seenAfterRemoval, "Servers");
}

// An action may reload or edit the profiles while the others wait; those chosen still fire, once each,
// and nothing freed is touched.
TEST_F(ActionDispatcher, AnActionThatReloadsTheProfilesDoesNotDisturbTheWalk) {
    AddAction(Bad("reloader", 1, 1), [this](TCustomTest*) {
        // Destroys the very profile being walked, including the running action and the one still
        // waiting. The profile added in its place holds a bad action called "new", which must not
        // join a walk that has already chosen its actions.
        profiles.Clear();
        const int i = profiles.AddNew("Alerts");
        auto a = std::make_unique<FakeRecordingAction>(&journal);
        a->Name = "new";
        a->BadList = 1;
        profiles.Item(i)->AddAction(std::move(a));
    });
    AddAction(Bad("after", 1, 1));
    AddAction(OnSchedule("scheduled", true), [this](TCustomTest*) { profiles.Clear(); });
    AddAction(OnSchedule("scheduled after", true));
    auto test = CreateTestByMethod(0);
    test->AlertProfileId = profileId;
    test->SetStatus(2, std::string(), 0);
    ExecuteTestActions(*test);
    // "after" was chosen before the reload and still fires although its profile is gone. The
    // scheduled actions are not picked for a result.
    EXPECT_EQ(Fired(), "reloader after");

    profiles.Clear();
    // The former profile was cleared away, so the id is renewed before AddAction, which finds the
    // profile through it.
    profileId = profiles.Item(profiles.AddNew("Scheduled"))->Id;
    AddAction(OnSchedule("scheduled", true), [this](TCustomTest*) { profiles.Clear(); });
    AddAction(OnSchedule("scheduled after", true));
    ExecuteScheduledActions(profileId, -1);
    // The first action empties the profiles, yet the second still fires: a scheduled run holds on
    // to its chosen actions just as a run for a result does.
    EXPECT_EQ(Fired(), "scheduled@none scheduled after@none");
}

// The kinds fire through the dispatcher: the repeat and interval kinds act on the test.
class ActionDispatcherKinds : public ActionDispatcher, public TActionHost {
protected:
    void SetUp() override {
        // The base comes first because it installs the lists; TearDown undoes the steps in reverse
        // order. The settings are saved by value, since publishing new ones replaces the current
        // set.
        ActionDispatcher::SetUp();
        savedSettings_ = *Settings();
        PublishSettings(TSettings());  // failure lines on, success lines off
        SetActionHost(this);
    }
    void TearDown() override {
        SetActionHost(nullptr);
        PublishSettings(savedSettings_);
        ActionDispatcher::TearDown();
    }
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    // Counts the notices of changed tests, so the test can tell an action that alters the interval
    // from one that does not.
    void NotifyTestEdited(TCustomTest&) override { ++Edits; }
    std::vector<std::string> Lines;
    int Edits = 0;

private:
    TSettings savedSettings_;
};

TEST_F(ActionDispatcherKinds, RepeatAndIntervalActOnTheTest) {
    auto recheck = CreateActionByMethod(18);
    recheck->BadList = 1;
    Profile().AddAction(std::move(recheck));
    auto halve = std::make_unique<TNewIntervalAction>();
    halve->BadList = 1;
    // Repeats on each bad result, while the recheck keeps its default count and fires on the first
    // alone. This difference is what the second round checks.
    halve->RepeatCount = -1;
    halve->Rec.Mode = 2;
    halve->Rec.Percentage = 50;
    Profile().AddAction(std::move(halve));
    auto restore = std::make_unique<TNewIntervalAction>();
    // BadList is left at its default, so this action belongs to the good list and runs when the
    // host answers again. Mode 0 brings the saved interval back.
    restore->Rec.Mode = 0;
    Profile().AddAction(std::move(restore));
    auto popup = CreateActionByMethod(0);
    popup->BadList = 1;
    Profile().AddAction(std::move(popup));

    auto test = CreateTestByMethod(0);
    test->Title = "web";
    test->AlertProfileId = profileId;
    test->Interval = 0.5;
    test->SetStatus(2, std::string(), 0);
    ExecuteTestActions(*test);
    EXPECT_TRUE(test->RefreshNow);
    // Mode 2 takes a percentage of the current interval: 50 percent of 0.5 is 0.25, and the next
    // bad result halves that to 0.125.
    EXPECT_DOUBLE_EQ(test->Interval, 0.25);
    test->SetStatus(2, std::string(), 0);  // the second bad result: only the halving repeats
    ExecuteTestActions(*test);
    EXPECT_FALSE(test->RefreshNow);
    EXPECT_DOUBLE_EQ(test->Interval, 0.125);
    // The saved value is still the 0.5 from before the first change. Had the second halving saved
    // again, it would be 0.25 and the good result could not restore the original.
    EXPECT_DOUBLE_EQ(test->SavedInterval, 0.5);
    test->SetStatus(1, std::string(), 0);
    ExecuteTestActions(*test);
    EXPECT_DOUBLE_EQ(test->Interval, 0.5);
    // Zero means that no interval is saved, so a later bad period starts by saving afresh.
    EXPECT_EQ(test->SavedInterval, 0);
    // Two halvings and one restore were announced; the recheck sets RefreshNow without counting as
    // an edit.
    EXPECT_EQ(Edits, 3);
    // The popup works: without windows it shows nothing, and success lines are off.
    EXPECT_TRUE(Lines.empty());
}

}  // namespace
