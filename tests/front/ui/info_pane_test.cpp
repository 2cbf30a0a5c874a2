// The information pane and the quick log follow the selection and the selected test's results.
#include "front/ui/info_pane.h"
#include "front/ui/quick_log_view.h"
#include "core/model/test_classes.h"
#include "tests/front/ui/main_window_fixture.h"

namespace nv::testing {
namespace {

// The tests fill the lists first, then open the window and compare what the pane's named labels
// and groups show after a selection or a new result.
class InfoPaneTest : public MainWindowTest {
protected:
    std::string Text(const char* name) const { return window->InfoPane().Text(name).toStdString(); }
    // A group that is not found counts as not shown. isHidden reads the group's own hide state, so
    // the answer does not depend on whether its parents are on screen.
    bool Shown(const char* group) const {
        const auto* g = window->InfoPane().findChild<QWidget*>(group);
        return g && !g->isHidden();
    }
};

TEST_F(InfoPaneTest, ShowsTheSelectedTestAndFollowsItsResults) {
    TCustomTest& web = AddTest("web", 0);
    AddTest("db", 0);
    web.Comment = "front page";
    web.SetStatus(kAlive, "12 ms", 0);
    // The second result makes one pass out of two and pushes the earlier "12 ms" into the last
    // reply.
    web.SetStatus(kDead, "refused\r\nsecond line", 0);
    // Set after both results so that these values stand when the pane is read: 0.125 of 0.5 gives
    // the 25% expected below.
    web.TotalTime = 0.5;
    web.AliveTime = 0.125;
    OpenWindow();
    Select(web);
    EXPECT_TRUE(Shown("CurrStatGroup"));
    EXPECT_FALSE(Shown("InfoGroup"));
    // Texts from GetFieldText tie the pane to the test's own fields. They are taken once, here, so
    // the table holds only until the next result.
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"infoStatus", web.GetFieldText(1)},
        {"infoReply", "refused"},  // cut before the first CR
        {"infoLastReply", "12 ms"},
        {"statTests", "2"},
        {"statPassed", "1 (" + web.GetFieldText(15) + ")"},
        {"statAliveTime", web.GetFieldText(19) + " (25%)"},
        {"statChanges", web.GetFieldText(30)},
        {"infoComment", "front page"},
        {"infoMethod", web.GetFieldText(8)},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.label), c.text) << c.label;

    web.SetStatus(kAlive, "9 ms", 0);  // the selected test's result refreshes the pane
    EXPECT_EQ(Text("infoReply"), "9 ms");
    EXPECT_EQ(Text("statTests"), "3");
}

TEST_F(InfoPaneTest, WithoutOneSelectedTestShowsTheListSummary) {
    // With the top folder this makes two folders, each holding one test, hence "2 in 2 folder(s)"
    // below.
    const int32_t sub = AddFolder("Sub", 0);
    AddTest("a", 0);
    AddTest("b", sub);
    form->FListFileName = "/lists/office.nvl";
    OpenWindow();
    EXPECT_TRUE(Shown("InfoGroup"));
    EXPECT_FALSE(Shown("StatGroup"));
    EXPECT_EQ(Text("infoFile"), "office.nvl  (/lists/office.nvl)");
    EXPECT_EQ(Text("infoFolders"), "2");
    EXPECT_EQ(Text("infoTests"), "2");
    EXPECT_EQ(Text("infoVisTests"), "2 in 2 folder(s)");
    window->HostList().selectAll();
    EXPECT_EQ(Text("infoSelTests"), "2 in 2 folder(s)");
}

TEST_F(InfoPaneTest, QuickLogListsTheSelectedTestsHistoryNewestFirst) {
    TCustomTest& web = AddTest("web", 0);
    TCustomTest& db = AddTest("db", 0);
    web.SetStatus(kAlive, "first", 0);
    db.SetStatus(kDead, "db down", 0);
    web.SetStatus(kDead, "second", 0);
    OpenWindow();
    for (QAction* a : window->findChildren<QAction*>())
        if (a->objectName() == "QuickLog1") a->trigger();
    Select(web);
    const QTreeWidget& log = window->QuickLogView();
    // Only web's two results are listed; db's is left out although it came between them.
    ASSERT_EQ(log.topLevelItemCount(), 2);
    EXPECT_EQ(log.topLevelItem(0)->text(3), "second");
    EXPECT_EQ(log.topLevelItem(0)->text(1), "web");
    // A name equal to that of the row above is shown as this mark.
    EXPECT_EQ(log.topLevelItem(1)->text(1), "..//..");
    window->HostList().clearSelection();
    ASSERT_EQ(log.topLevelItemCount(), 3);  // every test's history, merged
}

// A counter with a display mode: the Reply column, the info pane and the quick log all show "1.50 Kb".
TEST_F(InfoPaneTest, QuickLogShowsACountersReplyAsTheReplyColumnDoes) {
    TCustomTest& web = AddTest("web", 0);
    auto counter = CreateTestByMethod(31);
    counter->Title = "memory";
    counter->AgentId = -1;
    // The cast to a reference throws if the created test is of another class, so the test cannot
    // go on with a wrong one.
    dynamic_cast<TPerfTest&>(*counter).Rec.DisplayMode = 3;  // Kb
    // The list takes ownership and counter is empty afterwards, so the test is reached again
    // through the index AddTest returns.
    TCustomTest& mem = *tests.GetTest(tests.AddTest(std::move(counter), false));
    web.SetStatus(kAlive, "7 ms", 0);
    // 1536 / 1024 = 1.5, shown with two decimals as "1.50 Kb".
    mem.SetStatus(7, "1536", 0);
    OpenWindow();
    for (QAction* a : window->findChildren<QAction*>())
        if (a->objectName() == "QuickLog1") a->trigger();
    Select(mem);
    const QTreeWidget& log = window->QuickLogView();
    ASSERT_EQ(log.topLevelItemCount(), 1);
    EXPECT_EQ(log.topLevelItem(0)->text(3), "1.50 Kb");
    EXPECT_EQ(mem.GetFieldText(3), "1.50 Kb");
    window->HostList().clearSelection();
    ASSERT_EQ(log.topLevelItemCount(), 2);
    // The counter's result came last, so it heads the merged log, still formatted by its own
    // display mode.
    EXPECT_EQ(log.topLevelItem(0)->text(3), "1.50 Kb");
    EXPECT_EQ(log.topLevelItem(1)->text(3), "7 ms");
    nvtest::SaveShot(*window, "quick_log_counter_reply");
}

}  // namespace
}  // namespace nv::testing
