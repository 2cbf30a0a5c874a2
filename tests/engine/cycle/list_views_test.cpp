// The monitor over the real test list and folder tree: an inherited reset rule with the folder's own
// last-reset time and actions, and a cycle that runs tests held in the list.
#include "tests/engine/monitor_fixture.h"

#include "engine/cycle/list_views.h"

using namespace nv;
using namespace nvtest;

namespace {

TEST(ListViewsTest, FolderTakesInheritedRuleAndOwnResetState) {
    TFoldersList folders;
    TFolderRec root;
    InitRootFolder(root);
    root.StatReset.ResetMode = 2;
    root.StatReset.ResetDayOfWeek = 2;
    root.StatReset.ResetTime = EncodeTime(8, 0, 0);
    folders.AddCopy(root, true);
    TFolderRec child;
    child.Name = "child";
    child.Id = 5;
    child.ParentId = 0;
    child.InheritStatistics = true;
    child.StatReset.ResetMode = 0;
    child.StatReset.LastResetTime = 100.0;
    child.StatReset.ResetRunActions = true;
    child.StatReset.ResetActionProfileId = 4;
    child.ReportSettings.AutoCreate = true;
    child.ReportSettings.Interval = 30;
    folders.AddCopy(child, true);

    TFoldersCycleView view(folders);
    ASSERT_EQ(view.Count(), 2);
    const int i = folders.IndexOfId(5);
    const TFolderCycleInfo info = view.Get(i);
    EXPECT_EQ(info.FolderId, 5);
    EXPECT_EQ(info.Reset.ResetMode, 2);
    EXPECT_EQ(info.Reset.ResetDayOfWeek, 2);
    EXPECT_EQ(info.LastResetTime, 100.0);
    EXPECT_TRUE(info.ResetRunActions);
    EXPECT_EQ(info.ResetActionProfileId, 4);
    EXPECT_TRUE(info.OwnAutoReports);
    EXPECT_EQ(info.ReportInterval, 30);
    view.SetLastResetTime(i, 200.0);
    view.SetLastReportTime(i, 300.0);
    EXPECT_EQ(folders.FindById(5)->StatReset.LastResetTime, 200.0);
    EXPECT_EQ(folders.FindById(5)->LastReportTime, 300.0);
    EXPECT_EQ(view.IdAt(i), 5);

    // Within a walk the rule is remembered; a change of the tree shows once the walk begins again,
    // and outside a walk nothing remembered is used.
    view.BeginWalk();
    EXPECT_EQ(view.Get(i).Reset.ResetMode, 2);
    folders.FindById(5)->InheritStatistics = false;  // its own rule: never
    view.BeginWalk();
    EXPECT_EQ(view.Get(i).Reset.ResetMode, 0);
    view.EndWalk();
    folders.FindById(5)->InheritStatistics = true;
    EXPECT_EQ(view.Get(i).Reset.ResetMode, 2);
}

class ListViewsCycleTest : public MonitorFixture {};

TEST_F(ListViewsCycleTest, CycleRunsTestsOfTheRealList) {
    TTestList list;
    TTestListView view(list);
    monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &view, nullptr, &services, &log, &alerts});
    monitor->SetThreadFactory([this](TCustomTest& t) -> std::unique_ptr<TCustomTestThread> {
        return std::make_unique<RecordingThread>(t, 7, "fine", &gate);
    });
    list.SetOnTestChange([this](TCustomTest& t) { monitor->TestChanged(t); });
    for (int k = 0; k < 3; ++k) {
        auto t = CreateTestByMethod(1);
        t->Title = "tcp" + std::to_string(k);
        t->AgentId = -1;
        t->Interval = 1.0;
        list.AddTest(std::move(t), false);
    }
    Tick();
    ASSERT_TRUE(Drain());
    for (int k = 0; k < list.Count(); ++k) EXPECT_EQ(list.GetTest(k)->GetStatus(), 7);
    EXPECT_EQ(view.IndexOfName("TCP2", 0), 2);
}

}  // namespace
