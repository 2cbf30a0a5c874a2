// The test list: ids handed out and kept, events, owner and change handler, names, the per-folder
// counts and the repair of tests whose folder is missing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/base/prompt.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"

using namespace nv;

namespace {

std::unique_ptr<TCustomTest> NewTest(const std::string& title, int32_t id = 0, int32_t folder = 0) {
    auto t = CreateTestByMethod(1);
    t->Title = title;
    t->TestId = id;
    t->FolderId = folder;
    return t;
}

TEST(TestList, IdsOwnerHandlerAndEvents) {
    FixedClock clock(46000.5);
    SetClock(&clock);
    std::vector<std::string> events;  // outlives the list, whose destructor still reports deletions
    int changes = 0;
    TTestList l;
    l.OnAddTest = [&](TTestList& list, TCustomTest& t) {
        events.push_back("add " + t.Title + " " + std::to_string(list.IndexOfId(t.TestId)));
    };
    l.OnDeleteTest = [&](TTestList&, TCustomTest& t) { events.push_back("del " + t.Title); };
    l.OnTestDeleted = [&](TTestList&, int32_t folder) { events.push_back("gone " + std::to_string(folder)); };
    l.OnTestEdited = [&](TTestList&, TCustomTest& t) { events.push_back("edit " + t.Title); };
    l.SetOnTestChange([&](TCustomTest&) { ++changes; });

    for (const char* n : {"a", "b", "c"}) l.AddTest(NewTest(n, 500), false);
    EXPECT_EQ(l.GetTest(0)->TestId, 1);
    EXPECT_EQ(l.GetTest(2)->TestId, 3);
    EXPECT_EQ(l.GetTest(0)->CreatedTime, 46000.5);  // set when 0
    EXPECT_EQ(l.GetTest(0)->Owner, &l);
    EXPECT_EQ(l.FindById(2)->Title, "b");
    EXPECT_EQ(l.FindById(9), nullptr);
    l.GetTest(1)->SetStatus(1, "5 ms", 0);  // the list's handler is in the test
    EXPECT_GT(changes, 0);
    l.AddTest(NewTest("kept", 40), true);
    l.AddTest(NewTest("low", 7), true);
    EXPECT_EQ(l.LastId, 40);
    l.AddTest(NewTest("next"), false);
    EXPECT_EQ(l.GetTest(5)->TestId, 41);
    EXPECT_EQ(events[0], "add a 0");

    EXPECT_EQ(l.IndexOfName("B", 0), 1);
    EXPECT_EQ(l.IndexOfName("b", 2), -1);
    EXPECT_EQ(l.IndexOfName("a", l.Count()), -1);
    l.NotifyTestEdited(*l.GetTest(0));
    events.clear();
    l.GetTest(2)->FolderId = 8;
    l.Delete(2, true);
    EXPECT_EQ(events, (std::vector<std::string>{"del c", "gone 8"}));
    l.Clear(true);
    EXPECT_EQ(l.LastId, 0);
    l.AddTest(NewTest("again"), false);
    EXPECT_EQ(l.GetTest(0)->TestId, 1);
    SetClock(nullptr);
}

// A list whose last id is at the top of the range (a damaged or much-used file): new tests take the
// lowest id no test holds, never a negative one; tests read for import count from ImportLastId and keep
// their ids when they are free here, else take new ones.
TEST(TestList, IdsAtTheTopOfTheRangeTakeTheLowestFreeIdAndImportsStayUnique) {
    TTestList l;
    for (int32_t id : {1, 3, INT32_MAX}) l.AddTest(NewTest("t" + std::to_string(id), id), true);
    ASSERT_EQ(l.LastId, INT32_MAX);
    l.AddTest(NewTest("a"), false);
    l.AddTest(NewTest("b"), false);
    EXPECT_EQ(l.FindById(2)->Title, "a");
    EXPECT_EQ(l.FindById(4)->Title, "b");
    EXPECT_EQ(l.LastId, INT32_MAX);

    // Below the top an import counts on above every id held, and its tests keep those ids.
    TTestList low;
    low.AddTest(NewTest("x", 10), true);
    TTestList lowImport;
    lowImport.LastId = ImportLastId(low);
    lowImport.AddTest(NewTest("i"), false);
    EXPECT_EQ(lowImport.GetTest(0)->TestId, 12);

    TTestList imported;
    imported.LastId = ImportLastId(l);
    EXPECT_EQ(imported.LastId, INT32_MAX);
    for (const char* n : {"i1", "i2", "i3"}) imported.AddTest(NewTest(n), false);
    std::vector<TCustomTest*> moved;
    for (int i = 0; i < imported.Count(); ++i) moved.push_back(imported.GetTest(i));
    imported.Clear(false);
    for (TCustomTest* t : moved) l.AddImported(std::unique_ptr<TCustomTest>(t));
    std::set<int32_t> ids;
    for (int i = 0; i < l.Count(); ++i) {
        EXPECT_GT(l.GetTest(i)->TestId, 0) << l.GetTest(i)->Title;
        ids.insert(l.GetTest(i)->TestId);
    }
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(l.FindById(INT32_MAX)->Title, "t2147483647");
}

// Look-ups by id after every kind of change: the answer is always the one the list holds now, never a
// test that was deleted or taken away, and an id set by hand after adding is found under its new value.
TEST(TestList, FindByIdFollowsEveryChange) {
    TTestList l;
    for (const char* n : {"a", "b", "c", "d"}) l.AddTest(NewTest(n), false);
    ASSERT_EQ(l.FindById(3)->Title, "c");  // the index is built

    l.Delete(l.IndexOfId(3), true);
    EXPECT_EQ(l.FindById(3), nullptr);
    EXPECT_EQ(l.FindById(4)->Title, "d");

    l.AddTest(NewTest("e"), false);
    EXPECT_EQ(l.FindById(5)->Title, "e");

    l.FindById(2)->TestId = 42;  // by hand, as an import may
    EXPECT_EQ(l.FindById(2), nullptr);
    EXPECT_EQ(l.FindById(42)->Title, "b");
    EXPECT_EQ(l.FindById(42)->Title, "b");

    TCustomTest* a = l.FindById(1);
    l.Delete(l.IndexOfId(1), false);  // handed out, not freed
    EXPECT_EQ(l.FindById(1), nullptr);
    delete a;

    TTestList other;
    other.AddTest(NewTest("x", 7), true);
    EXPECT_EQ(other.FindById(7)->Title, "x");
    l.TakeFrom(other);
    EXPECT_EQ(l.FindById(4), nullptr);
    EXPECT_EQ(l.FindById(7)->Title, "x");
    EXPECT_EQ(other.FindById(7), nullptr);

    l.Clear(true);
    EXPECT_EQ(l.FindById(7), nullptr);
}

TEST(TestList, MasterTitleComesThroughTheOwner) {
    TTestList l;
    l.AddTest(NewTest("master", 5), true);
    auto slave = NewTest("slave", 6);
    slave->MasterCount = 1;
    slave->Masters[0].MasterId = 5;
    EXPECT_EQ(slave->GetFieldText(11), "");  // no owner yet
    l.AddTest(std::move(slave), true);
    EXPECT_EQ(l.GetTest(1)->GetFieldText(11), "master");
    l.GetTest(1)->Masters[0].MasterId = 99;
    EXPECT_EQ(l.GetTest(1)->GetFieldText(11), "");
}

TEST(TestList, CountFolderTestsByStatusGroup) {
    TTestList l;
    const struct {
        uint8_t status, before;
        bool disabled;
        int32_t folder;
    } rows[] = {{1, 0, false, 3}, {7, 0, false, 3}, {8, 0, false, 3}, {3, 0, false, 3},
                {5, 2, false, 3},  // checking counts by its previous status
                {1, 0, true, 3},   // disabled counts nowhere
                {0, 0, false, 3}, {1, 0, false, 4}};
    for (const auto& r : rows) {
        auto t = NewTest("t", 0, r.folder);
        t->Status = r.status;
        t->StatusBefore = r.before;
        t->Disabled = r.disabled;
        l.AddTest(std::move(t), false);
    }
    TFolderRec f{};
    f.Id = 3;
    CountFolderTests(f, l);
    EXPECT_TRUE(f.CountsValid);
    EXPECT_EQ(f.GoodCount, 2);
    EXPECT_EQ(f.BadCount, 2);
    EXPECT_EQ(f.UnknownCount, 1);
}

TEST(TestList, RepairOrphanTestsAndNewList) {
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    ASSERT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.GetFolder(0)->Name, "Root");
    tests.AddTest(NewTest("fine", 0, 0), false);
    for (int i = 0; i < 12; ++i) tests.AddTest(NewTest("lost" + std::to_string(i), 0, 70 + i), false);
    tests.RepairOrphanTests(folders);
    ASSERT_EQ(prompt.asked.size(), 1u);
    const std::string& text = prompt.asked[0].text;
    EXPECT_EQ(text.rfind("Error detected in NVL file. 12 following tet(s) do not belong to any folder.\r\n  lost0\r\n", 0),
              0u);
    EXPECT_NE(text.find("  lost9\r\n...\r\n\r\nThese tests will be added into \"Lost&Found\" folder."), std::string::npos);
    const int32_t lf = folders.GetFolder(1)->Id;
    EXPECT_EQ(folders.GetFolder(1)->Name, "Lost&Found");
    EXPECT_EQ(tests.GetTest(0)->FolderId, 0);
    for (int i = 1; i < tests.Count(); ++i) EXPECT_EQ(tests.GetTest(i)->FolderId, lf);
    SetPrompt(nullptr);
    NewTestList(folders, tests);
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(folders.Count(), 1);
}

}  // namespace
