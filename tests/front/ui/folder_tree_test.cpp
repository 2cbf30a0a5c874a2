// The folder tree: counters and colours following results (a collapsed node shows its subtree's worst
// status), and tests dragged from the list onto a folder moving there.
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

#include <set>

#include "core/files/test_list_file.h"
#include "core/lists/palette_list.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/folders_dlg.h"
#include "front/ui/test_list_model.h"
#include "front/ui/ui_colors.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

constexpr int kGood = 2, kBad = 3, kUnknownElement = 4;

class FolderTreeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        region = AddFolder("Region", 0);
        site = AddFolder("Site", region);
        rack = AddFolder("Rack", site);
    }
    QTreeWidgetItem* Node(int32_t id) const { return window->FoldersTree().FindFolderNode(id); }
    int Element(int32_t id) const { return window->FoldersTree().NodeElement(id); }
    QColor Background(int32_t id) const { return Node(id)->background(0).color(); }
    static QColor PaletteBackground(int element) {
        return ui::ToQColor(DefaultPalette().Colors[static_cast<size_t>(element)].Background);
    }
    int32_t region = 0, site = 0, rack = 0;
};

TEST_F(FolderTreeTest, CountersAndColoursFollowResults) {
    TCustomTest& deep = AddTest("deep", rack);
    TCustomTest& mid = AddTest("mid", site);
    OpenWindow();
    Node(region)->setExpanded(true);
    Node(site)->setExpanded(false);  // collapsed: Site counts Rack's tests too

    deep.SetStatus(kDead, "down", 0);
    const TFolderRec& r = *folders.FindById(rack);
    EXPECT_TRUE(r.CountsValid);
    EXPECT_EQ(std::make_tuple(r.GoodCount, r.BadCount, r.UnknownCount), std::make_tuple(0, 1, 0));
    EXPECT_EQ(Element(site), kBad);    // a test two levels below turned bad
    EXPECT_EQ(Element(region), kGood);  // expanded: its own tests only
    EXPECT_EQ(Background(site), PaletteBackground(kBad));

    mid.SetStatus(kUnknown, "timeout", 0);
    const TFolderRec& s = *folders.FindById(site);
    EXPECT_EQ(std::make_tuple(s.GoodCount, s.BadCount, s.UnknownCount), std::make_tuple(0, 0, 1));
    Node(site)->setExpanded(true);  // its own colour: unknown
    EXPECT_EQ(Element(site), kUnknownElement);
    EXPECT_EQ(Background(site), PaletteBackground(kUnknownElement));
    Node(region)->setExpanded(false);  // the whole subtree: bad wins over unknown
    EXPECT_EQ(Element(region), kBad);

    deep.SetStatus(kAlive, "ok", 0);
    EXPECT_EQ(std::make_tuple(r.GoodCount, r.BadCount), std::make_tuple(1, 0));
    EXPECT_EQ(Element(region), kUnknownElement);
}

TEST_F(FolderTreeTest, SwitchingFolderColoursOffClearsThem) {
    AddTest("deep", rack).SetStatus(kDead, "down", 0);
    OpenWindow();
    Node(region)->setExpanded(false);
    EXPECT_EQ(Element(region), kBad);
    form->SetCalculateFolderColors(false);
    EXPECT_EQ(Element(region), 0);
    EXPECT_FALSE(Node(region)->data(0, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(folders.FindById(rack)->CountsValid);
}

// With tests in subfolders shown, a folder row of the list takes its folder's colour as the expanded
// tree node shows it (bad, else unknown) and the palette's folder-row colour again when all is well.
TEST_F(FolderTreeTest, FolderRowsOfTheListShowTheirFoldersColour) {
    Edit([](TSettings& s) { s.Interface.ShowSubfolders = true; });
    TCustomTest& deep = AddTest("deep", rack);
    TCustomTest& mid = AddTest("mid", site);
    AddTest("top", region);
    form->FCurrentFolderId = region;
    OpenWindow();
    window->FoldersTree().expandAll();
    const ui::TTestListModel& m = window->ListModel();
    const auto rowBackground = [&](int32_t folder) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (!m.TestAt(r) && m.FolderOfRow(r) == folder) return m.data(m.index(r, 0), Qt::BackgroundRole).value<QColor>();
        ADD_FAILURE() << "no row of folder " << folder;
        return QColor();
    };
    const QColor folderRow = PaletteBackground(ui::kFolderRowElement);
    ASSERT_NE(folderRow, PaletteBackground(kBad));
    for (int32_t f : {region, site, rack}) EXPECT_EQ(rowBackground(f), folderRow) << f;

    deep.SetStatus(kDead, "down", 0);
    mid.SetStatus(kUnknown, "timeout", 0);
    EXPECT_EQ(rowBackground(rack), PaletteBackground(kBad));
    EXPECT_EQ(rowBackground(rack), Background(rack));
    EXPECT_EQ(rowBackground(site), PaletteBackground(kUnknownElement));
    EXPECT_EQ(rowBackground(site), Background(site));
    EXPECT_EQ(rowBackground(region), folderRow);  // its own test is fine
    window->resize(700, 400);
    nvtest::SaveShot(*window, "test_list_folder_rows_coloured");

    deep.SetStatus(kAlive, "ok", 0);
    EXPECT_EQ(rowBackground(rack), folderRow);
    // Folder colours off: every folder row in the palette's folder-row colour.
    form->SetCalculateFolderColors(false);
    EXPECT_EQ(rowBackground(site), folderRow);
}

TEST(SelectedNodeColorTest, TintsAsTheTreeShowsTheSelection) {
    const struct {
        TColor in, out;
    } cases[] = {
        {0x000000, 0x707070},              // black becomes grey
        {0x02000000, 0x02707070},          // the palette-relative flag stays
        {0x7D0000FF, 0x0000CC},            // a bright byte: each byte x 0.8; other high bits go
        {0x7F0000FF, 0x020000CC},          // ... but bit 25 stays
        {0x102030, 0x435A70},              // dark: (byte + 32) x 1.4, rounded
        {0x7F7F7F, 0xDFDFDF},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::SelectedNodeColor(c.in), c.out) << std::hex << c.in;
}

class DragTestsTest : public FolderTreeTest {
protected:
    // Drops the drag the list makes of the selected rows on the node of folder, as Qt delivers a drop.
    bool DropOn(int32_t folder, QMimeData* mime) {
        QTreeWidget& tree = window->FoldersTree();
        const QPoint at = tree.visualItemRect(Node(folder)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree.viewport(), &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree.viewport(), &drop);
        return drop.isAccepted();
    }
    QMimeData* DragOfSelection() const {
        return window->ListModel().mimeData(window->HostList().selectionModel()->selectedIndexes());
    }
};

TEST_F(DragTestsTest, DroppingTestsOnAFolderMovesThem) {
    Edit([](TSettings& s) { s.Interface.ShowSubfolders = false; });
    TCustomTest& a = AddTest("a", site);
    AddTest("b", site);
    TCustomTest& c = AddTest("c", site);
    form->FModified = false;
    form->FCurrentFolderId = site;
    OpenWindow();
    Node(region)->setExpanded(true);
    Node(site)->setExpanded(true);
    window->HostList().selectionModel()->select(
        window->ListModel().index(window->ListModel().IndexOfTestItem(&a), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->HostList().selectionModel()->select(
        window->ListModel().index(window->ListModel().IndexOfTestItem(&c), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMimeData> mime(DragOfSelection());
    ASSERT_TRUE(DropOn(rack, mime.get()));
    EXPECT_EQ(a.FolderId, rack);
    EXPECT_EQ(c.FolderId, rack);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(form->FModified);
    form->SetCurrentFolder(rack);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(DragTestsTest, ATestDeletedDuringTheDragIsNotMoved) {
    TCustomTest& a = AddTest("a", site);
    form->FCurrentFolderId = site;
    OpenWindow();
    Node(region)->setExpanded(true);
    Select(a);
    std::unique_ptr<QMimeData> mime(DragOfSelection());
    tests.Delete(tests.IndexOfName("a", 0), true);
    form->FModified = false;
    DropOn(rack, mime.get());
    EXPECT_FALSE(form->FModified);
    EXPECT_EQ(tests.Count(), 0);
}

TEST_F(DragTestsTest, OtherDragsAreRefused) {
    OpenWindow();
    QMimeData text;
    text.setText("a test");
    EXPECT_FALSE(DropOn(region, &text));
    QMimeData damaged;
    damaged.setData(ui::kTestsMimeType, QByteArray("\x00\x00\x00\x01\x7f\xff\xff\xff", 8));
    form->FModified = false;
    EXPECT_FALSE(DropOn(region, &damaged));
    EXPECT_FALSE(form->FModified);
}

}  // namespace
}  // namespace nv::testing

namespace nv::testing {
namespace {

TEST_F(FolderTreeTest, FolderChooserStartsOnTheGivenFolderAndReturnsTheChoice) {
    ui::TFoldersDlg dlg(folders, site, {});
    EXPECT_EQ(dlg.windowTitle(), "Select folder");
    EXPECT_EQ(dlg.SelectedFolder(), site);
    dlg.Tree().setCurrentItem(dlg.Tree().topLevelItem(0));
    EXPECT_EQ(dlg.SelectedFolder(), 0);
    dlg.Tree().clearSelection();
    EXPECT_EQ(dlg.SelectedFolder(), -1);
    EXPECT_EQ(ui::TFoldersDlg(folders, -1, "Move to").windowTitle(), "Move to");
}

// Lists whose folders repeat the root's id, whose root's id is 0x7FFFFFFF, or whose root name's length
// is damaged (the folders after it misread with id 0 and parent 0), built by the independent generator:
// once loaded, each folder is one node of the tree, the root its top.
TEST_F(FolderTreeTest, EveryFolderOfARepairedListIsOneNodeOfTheTree) {
    for (const char* fixture : {"8 - dupzero", "8 - rootmax", "bare - rootname"}) {
        SCOPED_TRACE(fixture);
        const std::string path = home_->File("damaged.nvl");
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + path +
                        "' " + fixture);
        try {
            LoadTestListFile(path, folders, tests, false);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        form->FCurrentFolderId = folders.GetFolder(0)->Id;
        OpenWindow();
        const QTreeWidget& tree = window->FoldersTree();
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        EXPECT_EQ(tree.topLevelItem(0)->data(0, ui::kFolderIdRole).toInt(), folders.GetFolder(0)->Id);
        std::set<int> shown;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
            EXPECT_TRUE(shown.insert((*it)->data(0, ui::kFolderIdRole).toInt()).second);
        EXPECT_EQ(shown.size(), static_cast<size_t>(folders.Count()));
        for (int i = 0; i < folders.Count(); ++i) EXPECT_EQ(shown.count(folders.GetFolder(i)->Id), 1u) << i;
        window.reset();
    }
}

TEST_F(FolderTreeTest, TheTreeFollowsTheCurrentFolderAndNewFoldersAreNotForTheRoot) {
    OpenWindow();
    const auto* newFolder = window->findChild<QWidget*>("NewFolderBtn");
    ASSERT_NE(newFolder, nullptr);
    EXPECT_FALSE(newFolder->isEnabled());  // the root is current: it has no siblings
    window->FoldersTree().setCurrentItem(Node(rack));
    EXPECT_EQ(form->FCurrentFolderId, rack);
    EXPECT_TRUE(newFolder->isEnabled());
    window->FoldersTree().setCurrentItem(Node(0));
    EXPECT_FALSE(newFolder->isEnabled());
    window->FoldersTree().setCurrentItem(Node(rack));
    form->AddFolder(rack, true, "Shelf");
    EXPECT_NE(window->FoldersTree().findItems("Shelf", Qt::MatchRecursive).size(), 0);
    EXPECT_EQ(window->FoldersTree().currentItem(), Node(rack));
}

}  // namespace
}  // namespace nv::testing

namespace nv::testing {
namespace {

TEST_F(DragTestsTest, AFolderDroppedOnAnotherBecomesItsSibling) {
    const int32_t other = AddFolder("Other", region);
    OpenWindow();
    for (QTreeWidgetItemIterator it(&window->FoldersTree()); *it; ++it) (*it)->setExpanded(true);
    // The top folder cannot be dragged.
    EXPECT_FALSE(Node(0)->flags() & Qt::ItemIsDragEnabled);
    // The drag the tree makes of a folder's node.
    const auto drag = [this](int32_t id) {
        return std::unique_ptr<QMimeData>(window->FoldersTree().mimeData({Node(id)}));
    };
    EXPECT_FALSE(DropOn(0, drag(rack).get()));      // onto the top folder: refused
    EXPECT_FALSE(DropOn(rack, drag(rack).get()));   // onto itself
    EXPECT_TRUE(DropOn(rack, drag(region).get()));  // into its own subtree: said, and nothing moves
    EXPECT_EQ(folders.FindById(region)->ParentId, 0);
    EXPECT_EQ(prompt.asked.back().text, "You cannot move folder into its subfolder");
    EXPECT_FALSE(form->FModified);

    ASSERT_TRUE(DropOn(other, drag(rack).get()));
    EXPECT_EQ(folders.FindById(rack)->ParentId, region);
    EXPECT_EQ(Node(rack)->parent(), Node(region));
    EXPECT_TRUE(form->FModified);
}

}  // namespace
}  // namespace nv::testing
