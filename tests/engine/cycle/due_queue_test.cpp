// The tick keeps its tests in order of due time: every change the program makes to a listed test or to the
// list (an edit of the interval, disabling and enabling, deleting, a reload, a refresh request, a reset, a
// master refreshed for its dependant) is seen by the next tick, and under the per-tick cap the test due the longest goes first, equal due times in
// list order. The monitor runs over the program's own test list here, so that the list's own operations
// are what tells the cycle.
#include "tests/engine/monitor_fixture.h"

#include "core/model/test_list.h"
#include "engine/cycle/list_views.h"

using namespace nv;
using namespace nvtest;

namespace {

class DueQueueTest : public MonitorFixture {
public:
    TTestList list;
    TTestListView view{list};
    std::map<int32_t, std::string> names;
    TDateTime begin = 0.0;

    void SetUp() override {
        MonitorFixture::SetUp();
        MakeMonitor(view);
        list.SetOnTestChange([this](TCustomTest& t) { monitor->TestChanged(t); });
        begin = clock.Now();
    }

    static std::unique_ptr<TCustomTest> NewTest(const std::string& title, double intervalS, int32_t id) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->Interval = intervalS / kSecsPerDay;
        t->AgentId = -1;
        t->TestId = id;
        return t;
    }
    TCustomTest& Add(const std::string& title, double intervalS = 60.0, int32_t id = 0) {
        const int i = list.AddTest(NewTest(title, intervalS, id), id != 0);
        TCustomTest& t = *list.GetTest(i);
        names[t.TestId] = title;
        return t;
    }
    TCustomTest& Named(const std::string& title) { return *list.GetTest(list.IndexOfName(title, 0)); }
    // A list loaded in place of the one in memory: the same tests under the same ids, never tested.
    void Reload() {
        TTestList loaded;
        for (int i = 0; i < list.Count(); ++i) {
            const TCustomTest& t = *list.GetTest(i);
            loaded.AddTest(NewTest(t.Title, t.Interval * kSecsPerDay, t.TestId), true);
        }
        list.TakeFrom(loaded);
    }
    // One tick at begin + seconds: the titles it started, in order. Their results are in afterwards.
    std::vector<std::string> TickAt(double seconds) {
        clock.Set(begin + seconds / kSecsPerDay);
        const size_t before = startedIds.size();
        Tick();
        std::vector<std::string> out;
        for (size_t k = before; k < startedIds.size(); ++k) out.push_back(names[startedIds[k]]);
        EXPECT_TRUE(Drain());
        return out;
    }
};

using Titles = std::vector<std::string>;

struct Step {
    double at;  // seconds from the start
    std::function<void(DueQueueTest&)> change;
    Titles started;
};

struct TestSpec {
    const char* title;
    double intervalS;
    int32_t id;  // 0: the list gives one
};

struct DueCase {
    const char* name;
    int maxThreads;
    std::vector<TestSpec> tests;
    std::vector<Step> steps;
};

TEST_F(DueQueueTest, ChangesReachTheNextTickAndTheCapServesTheLongestDueFirst) {
    const auto none = [](DueQueueTest&) {};
    const DueCase cases[] = {
        {"a shorter interval set by an edit counts at once",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}},
          {5,
           [](DueQueueTest& f) {
               f.Named("a").Interval = 3.0 / kSecsPerDay;
               f.list.NotifyTestEdited(f.Named("a"));
           },
           {"a"}},
          {61, none, {"a", "b"}}}},
        {"a longer interval set by an edit: the turn of the old one is skipped",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}},
          {5,
           [](DueQueueTest& f) {
               f.Named("a").Interval = 600.0 / kSecsPerDay;
               f.list.NotifyTestEdited(f.Named("a"));
           },
           {}},
          {61, none, {"b"}},
          {600, none, {"b", "a"}}}},
        {"disabled while waiting for its turn, then enabled again",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}},
          {5, [](DueQueueTest& f) { f.Named("a").SetDisabled(true); }, {}},
          {61, none, {"b"}},
          {62, [](DueQueueTest& f) { f.Named("a").SetDisabled(false); }, {"a"}}}},
        {"deleted while waiting for its turn",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}},
          {5, [](DueQueueTest& f) { f.list.Delete(f.list.IndexOfName("a", 0), true); }, {}},
          {61, none, {"b"}}}},
        {"a reloaded list runs its tests as loaded, under the same ids",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}}, {5, [](DueQueueTest& f) { f.Reload(); }, {"a", "b"}}, {61, none, {}},
          {65, none, {"a", "b"}}}},
        {"a refresh request runs the test at the next tick",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}}, {5, [](DueQueueTest& f) { f.Named("b").RefreshNow = true; }, {"b"}},
          {61, none, {"a"}}, {65, none, {"b"}}}},
        {"a reset of all statistics makes the test never tested",
         32,
         {{"a", 60, 0}, {"b", 60, 0}},
         {{0, none, {"a", "b"}}, {5, [](DueQueueTest& f) { f.Named("a").ResetStatistics(true); }, {"a"}}}},
        {"a test added runs at the next tick",
         32,
         {{"a", 60, 0}},
         {{0, none, {"a"}}, {5, [](DueQueueTest& f) { f.Add("c"); }, {"c"}}, {61, none, {"a"}}}},
        {"a dependant's stale master is refreshed at once",
         32,
         {{"m", 3600, 0}, {"d", 60, 0}},
         {{0,
           [](DueQueueTest& f) {
               TCustomTest& d = f.Named("d");
               d.MasterCount = 1;
               d.Masters[0] = TMasterRec{f.Named("m").TestId, mcAlive};
           },
           {"m"}},
          {1, none, {"d"}},
          // The master's result is older than MastersLifetime (300 s): the dependant waits, and the master
          // asked to refresh comes up in the same walk; the dependant runs on the fresh result.
          {400, none, {"m"}},
          {401, none, {"d"}}}},
        {"equal due times keep list order, not id order",
         2,
         {{"d", 60, 40}, {"c", 60, 30}, {"b", 60, 20}, {"a", 60, 10}},
         {{0, none, {"d", "c"}}, {1, none, {"b", "a"}}, {60, none, {"d", "c"}}, {61, none, {"b", "a"}}}},
        {"under the cap the test due the longest goes first",
         2,
         {{"a", 60, 0}, {"b", 30, 0}, {"c", 60, 0}},
         {{0, none, {"a", "b"}}, {1, none, {"c"}}, {61, none, {"b", "a"}}, {62, none, {"c"}}}},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear(true);
        names.clear();
        MakeMonitor(view);  // the walk over first runs starts at the head of the list
        SetSettings([&](TSettings& s) { s.Norvan.MaxThreads = c.maxThreads; });
        begin += 1.0;  // a day later: the cases do not share a moment
        for (const TestSpec& t : c.tests) Add(t.title, t.intervalS, t.id);
        for (const Step& step : c.steps) {
            SCOPED_TRACE("at " + std::to_string(step.at) + " s");
            clock.Set(begin + step.at / kSecsPerDay);
            step.change(*this);
            EXPECT_EQ(TickAt(step.at), step.started);
        }
    }
}

}  // namespace
