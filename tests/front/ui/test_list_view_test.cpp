// The test list of the main window: folder rows, sorting by the folder's keys within each folder, the
// header click, and results updating one line without rebuilding the list.
#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "tests/front/ui/main_window_fixture.h"

namespace nv::testing {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kNameField = 0, kStatusField = 1, kIntervalField = 7;

class TestListViewTest : public MainWindowTest {
protected:
    // "Servers" (own columns, sorted by interval ascending, then name descending) with the subfolder "Web"
    // inheriting them; a test in the root besides.
    void SetUp() override {
        MainWindowTest::SetUp();
        servers = AddFolder("Servers", 0);
        web = AddFolder("Web", servers);
        TFolderRec& s = *folders.FindById(servers);
        s.InheritColumns = false;
        LayoutToFolderColumns(Settings()->MonitorColumns.Layout, s.Columns);
        TSortKeys keys{};
        keys[0] = {kIntervalField, 0};
        keys[1] = {kNameField, 1};
        folders.SetSortKeys(s, keys, 2);
        const auto add = [this](const char* title, int32_t folder, int seconds) { AddTest(title, folder, seconds * kSecond); };
        add("gateway", 0, 10);
        add("db", servers, 60);
        add("w1", web, 60);
        add("app", servers, 30);
        add("cache", servers, 60);
        add("w2", web, 30);
        form->FCurrentFolderId = servers;
    }
    std::string Row(int32_t folder) const { return "[" + folders.GetFolderPath(folder) + "]"; }
    int ColumnOf(int field) const {
        for (int c = 0; c < window->ListModel().columnCount(); ++c)
            if (window->ListModel().FieldOfColumn(c) == field) return c;
        return -1;
    }
    void ClickHeader(int field) const {
        QHeaderView* h = window->HostList().horizontalHeader();
        const int c = ColumnOf(field);
        ASSERT_GE(c, 0);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
    }
    int32_t servers = 0, web = 0;
};

TEST_F(TestListViewTest, TwoSortKeysOrderTheTestsWithinEachFolder) {
    OpenWindow();
    EXPECT_EQ(Lines(), (std::vector<std::string>{Row(servers), "app", "db", "cache", Row(web), "w2", "w1"}));
    Edit([](TSettings& s) { s.Interface.ShowSubfolders = false; });
    form->ApplySettings(false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"app", "db", "cache"}));
}

TEST_F(TestListViewTest, HeaderClicksMakeTheFirstKeyAndToggleItsDirection) {
    OpenWindow();
    // Another column becomes the first key with the direction the first key had inverted (ascending ->
    // descending); the second key stays.
    ClickHeader(kNameField);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Row(servers), "db", "cache", "app", Row(web), "w2", "w1"}));
    QHeaderView* h = window->HostList().horizontalHeader();
    EXPECT_EQ(h->sortIndicatorSection(), ColumnOf(kNameField));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(kNameField);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Row(servers), "app", "cache", "db", Row(web), "w1", "w2"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    TSortKeys keys{};
    ASSERT_EQ(folders.GetSortKeysById(servers, keys), 2);
    EXPECT_EQ(keys[0], (TSortKey{kNameField, 0}));
    EXPECT_EQ(keys[1], (TSortKey{kNameField, 1}));
}

TEST_F(TestListViewTest, FolderRowsWithoutTestsAreLeftOut) {
    const int32_t empty = AddFolder("Empty", 0);
    AddFolder("Deeper", empty);
    const int32_t last = AddFolder("Last", 0);
    AddFolder("Nothing", last);
    const struct {
        int32_t current;
        std::vector<std::string> lines;
    } cases[] = {
        // The current folder keeps its row even when only an empty subfolder is below it.
        {empty, {Row(empty)}},
        // The root has no sort keys: test-list order.
        {0, {Row(0), "gateway", Row(servers), "db", "app", "cache", Row(web), "w1", "w2"}},
    };
    OpenWindow();
    for (const auto& c : cases) {
        form->SetCurrentFolder(c.current);
        EXPECT_EQ(Lines(), c.lines) << folders.GetFolderPath(c.current);
    }
}

TEST_F(TestListViewTest, AResultRedrawsItsLineWithoutRebuildingTheList) {
    OpenWindow();
    const ui::TTestListModel& m = window->ListModel();
    TCustomTest& db = *tests.GetTest(tests.IndexOfName("db", 0));
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&m, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
    db.SetStatus(kDead, "No answer", 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);  // neither key depends on the status
    ASSERT_GE(changes.count(), 1);
    const int row = m.IndexOfTestItem(&db);
    EXPECT_EQ(changes.front().at(0).value<QModelIndex>().row(), row);
    const QModelIndex status = m.index(row, ColumnOf(kStatusField));
    EXPECT_EQ(m.data(status, Qt::DisplayRole).toString().toStdString(), db.GetFieldText(kStatusField));
    EXPECT_NE(db.GetFieldText(kStatusField), tests.GetTest(tests.IndexOfName("app", 0))->GetFieldText(kStatusField));
}

TEST_F(TestListViewTest, AddedAndDeletedTestsChangeTheirLinesOnly) {
    OpenWindow();
    AddTest("aaa", servers, 60 * kSecond);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Row(servers), "app", "db", "cache", "aaa", Row(web), "w2", "w1"}));
    // A subfolder without a row in the view shows its new tests at the next rebuild.
    const int32_t quiet = AddFolder("Quiet", servers);
    AddTest("q1", quiet);
    EXPECT_EQ(Lines().size(), 8u);
    tests.Delete(tests.IndexOfName("db", 0), true);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Row(servers), "app", "cache", "aaa", Row(web), "w2", "w1"}));
    EXPECT_TRUE(form->FModified);
}


}  // namespace
}  // namespace nv::testing

namespace nv::testing {
namespace {

TEST_F(TestListViewTest, AFolderKeepsTheColumnWidthsTheUserSet) {
    OpenWindow();
    QHeaderView* h = window->HostList().horizontalHeader();
    const int name = ColumnOf(kNameField);
    h->resizeSection(name, 233);
    form->SetCurrentFolder(0);  // the root's layout: the program's settings
    EXPECT_NE(h->sectionSize(ColumnOf(kNameField)), 233);
    EXPECT_EQ(folders.GetColumnsById(servers)[kNameField].Width, 233);
    EXPECT_EQ(folders.GetColumnsById(web)[kNameField].Width, 233);  // inherits Servers' columns
    form->SetCurrentFolder(servers);
    EXPECT_EQ(h->sectionSize(ColumnOf(kNameField)), 233);
}


// [Norvan] MonitorStyle: the report view, or the same lines by name as a list, large or small icons;
// the other styles share the report view's selection, so the info pane follows either.
TEST_F(TestListViewTest, MonitorStyleChoosesTheViewOfTheSameLines) {
    OpenWindow();
    struct Row {
        int style;
        bool table;
        QListView::ViewMode mode;
        QListView::Flow flow;
        bool largeIcons;
    };
    const Row rows[] = {
        {0, true, QListView::ListMode, QListView::TopToBottom, false},
        {1, false, QListView::ListMode, QListView::TopToBottom, false},
        {2, false, QListView::IconMode, QListView::LeftToRight, true},
        {3, false, QListView::ListMode, QListView::LeftToRight, false},
        {7, true, QListView::ListMode, QListView::TopToBottom, false},  // unknown: the report view
    };
    QListView& icons = window->HostIcons();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        Edit([&](TSettings& s) { s.Norvan.MonitorStyle = static_cast<uint8_t>(r.style); });
        form->ApplySettings(false);
        EXPECT_EQ(window->ShownListView(), r.table ? static_cast<QWidget*>(&window->HostList()) : &icons);
        if (r.table) continue;
        EXPECT_EQ(icons.viewMode(), r.mode);
        EXPECT_EQ(icons.flow(), r.flow);
        EXPECT_EQ(icons.iconSize().width() > 16, r.largeIcons);
        EXPECT_EQ(icons.model(), &window->ListModel());
        EXPECT_EQ(icons.modelColumn(), 0);
        nvtest::SaveShot(*window, ("monitor_style_" + std::to_string(r.style)).c_str());
    }

    Edit([](TSettings& s) { s.Norvan.MonitorStyle = 2; });
    form->ApplySettings(false);
    const int db = window->ListModel().IndexOfTestItem(tests.GetTest(tests.IndexOfName("db", 0)));
    ASSERT_GE(db, 0);
    icons.selectionModel()->select(window->ListModel().index(db, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(window->SelectedTests().size(), 1u);
    EXPECT_EQ(window->SelectedTests()[0]->Title, "db");
}

}  // namespace
}  // namespace nv::testing
