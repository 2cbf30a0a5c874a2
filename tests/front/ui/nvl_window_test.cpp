// The list manager's window: both panes and the file-selection panel drawn from the controller, the
// rights check on activation, and a drag between the panes delivered as Qt delivers it.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/base/prompt.h"
#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "front/ui/folder_tree.h"
#include "front/ui/editor_slots.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/nvl_window.h"
#include "tests/support/qt_app.h"
#include "engine/probes/share_access.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/samba_server.h"
#include "tests/support/temp_home.h"

namespace nv::testing {
namespace {

namespace fs = std::filesystem;

// Fixture of the list manager's window. A test may first write list files or an ini file into the
// temporary home, then calls Open; the order matters, as the window is built over whatever the
// home and the process-wide operator state hold at that moment.
class NVLWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        home_ = std::make_unique<nvtest::TempHome>();
        PublishSettings(TSettings());
        SetPrompt(&prompt);
        // UsersList and CurrentUserID are process-wide and are about to refer to a member of this
        // fixture, so the values before it are kept here and put back in TearDown.
        savedUsers = UsersList;
        savedCurrent = CurrentUserID;
        TUserRec local;
        local.ID = 1;
        local.Name = "local";
        local.Status = usEnabled;
        // 0x1FFF sets the thirteen lowest bits. The rights test below takes the bits of
        // urChangeOptions out of this same mask and later puts the full mask back.
        local.Rights = 0x1FFF;
        users.Add(local, true);
        UsersList = &users;
        CurrentUserID = 1;
        TempUserID = -1;
    }
    void TearDown() override {
        // The window goes first, while the operators, the prompt and the home folder it was opened
        // over still exist.
        window.reset();
        UsersList = savedUsers;
        CurrentUserID = savedCurrent;
        TempUserID = -1;
        SetPrompt(nullptr);
        home_.reset();
    }
    std::string Path(const std::string& name) const { return home_->File(name); }
    // Servers (web1, web2, db1 in Databases below it) and Office (pc1, printer).
    void Lists() {
        // Both files are written from the same two list objects. The second NewTestList empties
        // them again, so nothing of servers.nvl gets into office.nvl.
        TFoldersList f;
        TTestList t;
        NewTestList(f, t);
        // The record is handed over as a raw pointer and not deleted here. Its Id is read after
        // AddRec and returned, because sub-folders and tests need it as their parent, as Databases
        // does with the id of Servers.
        const auto folder = [&](const char* name, int32_t parent) {
            auto* r = new TFolderRec;
            r->Name = name;
            r->ParentId = parent;
            f.AddRec(r, false);
            return r->Id;
        };
        // The test is complete before it moves into the list; x must not be used after AddTest.
        // The interval is written as a fraction of a day: 60 of 86400 seconds, about 0.000694.
        const auto test = [&](const char* title, int32_t folderId, int method) {
            auto x = CreateTestByMethod(method);
            x->Title = title;
            x->FolderId = folderId;
            x->Comment = std::string("comment of ") + title;
            x->Interval = 60.0 / 86400;
            t.AddTest(std::move(x), false);
        };
        const int32_t servers = folder("Servers", 0);
        const int32_t dbs = folder("Databases", servers);
        test("web1", servers, 0);
        test("web2", servers, 2);
        test("db1", dbs, 1);
        SaveTestListFile(Path("servers.nvl"), f, t);
        NewTestList(f, t);
        const int32_t office = folder("Office", 0);
        test("pc1", office, 0);
        test("printer", office, 0);
        // Indexes count from the last NewTestList: pc1 is 0 and printer is 1, so printer is the
        // one saved as disabled.
        t.GetTest(1)->Disabled = true;
        SaveTestListFile(Path("office.nvl"), f, t);
    }
    void Open() {
        // On a second call in one test the new window is built before the assignment destroys the
        // old one. Pointers to the old window's items are invalid afterwards.
        window = std::make_unique<ui::TNVLWindow>();
        window->show();
        QApplication::processEvents();
    }
    // Walks the whole tree, collapsed branches too, and returns the first node with this text, so
    // names looked up must be unique within a pane. Null means no such node, which the drag test
    // uses to show that a folder has left its pane.
    QTreeWidgetItem* Node(int pane, const char* name) const {
        for (QTreeWidgetItemIterator it(window->TreeView(pane)); *it; ++it)
            if ((*it)->text(0) == name) return *it;
        return nullptr;
    }
    // Drops the drag mime on the item's place in view, as Qt delivers a drop; false when refused.
    static bool DropOn(QTreeWidget& view, QTreeWidgetItem* item, QMimeData* mime) {
        // The points are viewport coordinates. An item under a collapsed parent has no rectangle,
        // so pass one that is in view. A null item gives a point three pixels above the lower
        // edge, which must lie below the last node to count as empty ground.
        const QPoint at = item ? view.visualItemRect(item).center() : QPoint(5, view.viewport()->height() - 3);
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &move);
        // A drop follows only an accepted move, so a refusal while hovering ends here and no drop
        // event is sent. The mime object stays the caller's in both cases, so it can be tried on
        // another target and must be deleted there.
        if (!move.isAccepted()) return false;
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &drop);
        return drop.isAccepted();
    }

    std::unique_ptr<nvtest::TempHome> home_;
    // Keeps the questions and login requests in the order they came and hands out the prepared
    // answers, so a test can check both what was asked and how often.
    ScriptedPrompt prompt;
    TUsersList users;
    TUsersList* savedUsers = nullptr;
    int32_t savedCurrent = -1;
    std::unique_ptr<ui::TNVLWindow> window;
};

TEST_F(NVLWindowTest, BothPanesAndTheFileSelectionPanel) {
    Lists();
    Open();
    ui::TNVLWindow& w = *window;
    w.Form().AddRecentFile(Path("servers.nvl"), false, false);
    w.Form().SelectRecent(0);  // no active pane: into the left one
    // Directs the next choice from the recent list into the right pane. Index 0 is the entry added
    // last, so the next SelectRecent(0) takes office.nvl although servers.nvl was there before.
    w.Form().FPosition = 1;
    w.Form().AddRecentFile(Path("office.nvl"), false, false);
    w.Form().SelectRecent(0);
    // Position 0 means that the panel is put away and both panes show, the same state the second
    // click on the selection button reaches further down.
    w.ShowFileSelection(0);
    EXPECT_EQ(w.FileEdit(0)->text().toStdString(), Path("servers.nvl"));
    EXPECT_EQ(w.FileEdit(1)->text().toStdString(), Path("office.nvl"));
    ASSERT_NE(Node(0, "Databases"), nullptr);
    EXPECT_EQ(w.TreeView(0)->currentItem(), Node(0, "Root")) << "a loaded file shows its root";
    EXPECT_EQ(w.TestView(0)->topLevelItemCount(), 6) << "root line, Servers line, web2, web1, Databases line, db1";
    w.TreeView(0)->setCurrentItem(Node(0, "Servers"));
    EXPECT_EQ(w.Form().Panes[0].CurrentFolder, w.TreeView(0)->currentItem()->data(0, ui::kFolderIdRole).toInt());
    // One line fewer than for the root, whose own line is gone: Servers line, web2, web1,
    // Databases line, db1. The view thus also lists what lies in sub-folders of the current
    // folder.
    ASSERT_EQ(w.TestView(0)->topLevelItemCount(), 5);
    EXPECT_EQ(w.TestView(0)->topLevelItem(0)->text(0), "Root\\Servers\\");
    // Sorted by name, descending, as a first start has it.
    EXPECT_EQ(w.TestView(0)->topLevelItem(1)->text(2), "comment of web2");
    EXPECT_EQ(w.TestView(0)->headerItem()->text(10), "Modification Time");
    w.TreeView(0)->expandAll();
    w.TreeView(1)->expandAll();
    w.resize(1100, 560);
    nvtest::SaveShot(w, "nvl_manager_panes");
    // The monitor's palette on both views; the sort menu names the pane's column.
    w.Command("UsePalette1")->trigger();
    EXPECT_TRUE(w.Form().Options.UseNVPalette);
    nvtest::SaveShot(w, "nvl_manager_palette");
    w.Command("UsePalette1")->trigger();
    // The sort commands act on the focused pane. It is set by hand, and the menus are refreshed,
    // so that the check marks describe the left pane wherever the keyboard focus is.
    w.Form().FocusedPane = 0;
    w.UpdateMenus();
    EXPECT_TRUE(w.Command("SortBy0")->isChecked());
    w.Command("SortBy3")->trigger();
    EXPECT_EQ(w.Form().Panes[0].SortColumn, 3);
    // The number in the command's name is not always a column: SortBy3 gives column 3, while
    // SortBy11 gives -1.
    w.Command("SortBy11")->trigger();
    EXPECT_EQ(w.Form().Panes[0].SortColumn, -1);

    // The panel over the left pane chooses the right pane's file; its button is down.
    w.SelectFileButton(1)->click();
    EXPECT_EQ(w.Form().FPosition, 1);
    EXPECT_TRUE(w.FileSelectionPanel()->isVisible());
    EXPECT_FALSE(w.TestView(0)->isVisible());
    EXPECT_TRUE(w.TestView(1)->isVisible());
    EXPECT_TRUE(w.SelectFileButton(1)->isChecked());
    // The entries are office.nvl at 0 and servers.nvl at 1, newest first, so item 1 chosen below
    // is the file the left pane already has.
    EXPECT_EQ(w.RecentList()->topLevelItemCount(), 2);
    EXPECT_EQ(w.RecentList()->headerItem()->text(3), "Modified at");
    // The recent list's entry loads into the pane the panel chooses for.
    w.RecentList()->setCurrentItem(w.RecentList()->topLevelItem(1));
    EXPECT_EQ(w.Form().Panes[1].FileName, Path("servers.nvl"));
    // Equal pointers: a file open in both panes is one list that they share, not two copies loaded
    // separately.
    EXPECT_EQ(w.Form().Panes[1].Tests, w.Form().Panes[0].Tests);
    nvtest::SaveShot(w, "nvl_manager_file_selection");
    w.SelectFileButton(1)->click();
    EXPECT_EQ(w.Form().FPosition, 0);
    EXPECT_TRUE(w.TestView(0)->isVisible());

    // Without the panel the focused pane is the active one: a file edit counts as well.
    w.activateWindow();
    // Keyboard focus needs an active window, and its change arrives through the event loop; hence
    // the activation before this line and the processEvents before each check of ActivePane.
    w.FileEdit(1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.Form().ActivePane(), 1);
    w.TestView(0)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.Form().ActivePane(), 0);

    // Closing writes the options; the panes are unloaded.
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(fs::exists(Path("NVL_Mgr.ini")));
    EXPECT_EQ(w.Form().Panes[0].FileName, "");
}

// The saved proportions of the last run: the panes' widths and each pane's tree height.
// A test named and commented from outside (an import, an agent's list, the remote control): its row in the
// pane shows the TAB, the line breaks, the control bytes and the direction override as \xNN, on one line;
// the file keeps the bytes.
TEST_F(NVLWindowTest, AnOutsideNameShowsEscapedOnOneRow) {
    const std::string name = "Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m";
    // The bytes e2 80 ae are the UTF-8 form of U+202E, the right-to-left override. The hex escape
    // ends at the t because that is no hex digit; with a letter from a to f in its place the
    // compiler would take it into the escape.
    const std::string comment = "see \xe2\x80\xaetxt.exe";
    {
        // These lists live in their own block, so the window can get the name only from the saved
        // file.
        TFoldersList f;
        TTestList t;
        NewTestList(f, t);
        auto x = CreateTestByMethod(0);
        x->Title = name;
        x->Comment = comment;
        x->Interval = 60.0 / 86400;
        t.AddTest(std::move(x), false);
        SaveTestListFile(Path("weird.nvl"), f, t);
    }
    Open();
    ui::TNVLWindow& w = *window;
    w.Form().AddRecentFile(Path("weird.nvl"), false, false);
    w.Form().SelectRecent(0);
    QTreeWidget& view = *w.TestView(0);
    QTreeWidgetItem* row = nullptr;
    // The row is found by its beginning, not by position, since folder lines stand among the
    // tests. The prefix ends before the TAB, so it matches whether or not the rest is escaped.
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        if (view.topLevelItem(i)->text(0).startsWith("Weird")) row = view.topLevelItem(i);
    ASSERT_NE(row, nullptr);
    // A control character becomes one escape, such as \x09 for the TAB, while the override below
    // becomes three, one for each UTF-8 byte. Printable text around them, such as [31m, stays as
    // it is.
    EXPECT_EQ(row->text(0).toStdString(), "Weird\\x09TAB\\x0DCR\\x0ALF \\x01\\x07\\x1B[31mRED\\x1B[0m");
    EXPECT_EQ(row->text(2).toStdString(), "see \\xE2\\x80\\xAEtxt.exe");
    for (int c = 0; c < view.columnCount(); ++c)
        for (const QChar ch : row->text(c)) {
            // Covers the control characters below 0x20, DEL at 0x7F and the range 0x80 to 0x9F.
            // U+202E lies outside these ranges and so has a check of its own.
            EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() < 0xA0)) << "column " << c;
            EXPECT_NE(ch.unicode(), 0x202E) << "column " << c;
        }
    // One line: the row is as high as a plain one.
    EXPECT_LE(view.visualItemRect(row).height(), view.visualItemRect(view.topLevelItem(0)).height());
    w.resize(1100, 400);
    nvtest::SaveShot(w, "nvl_manager_outside_name");
    // Read back by a reader independent of the window's code. The title must equal the raw name,
    // which proves that the escaping belongs to the display and never reaches the file.
    const nvtest::TNvlFile saved = nvtest::ReadNvlFileWithPython(Path("weird.nvl"));
    ASSERT_EQ(saved.Tests.size(), 1u);
    EXPECT_EQ(saved.Tests[0].Common.at("Title"), name);
}

TEST_F(NVLWindowTest, TheSavedProportionsShapeThePanes) {
    // Written before Open, as the window takes its proportions from this file. The values are in
    // units of 1/100000: 40000 is a share of 0.40, 25000 is 0.25 and 75000 is 0.75.
    std::ofstream(Path("NVL_Mgr.ini")) << "[Proportions]\nHPanelRatio=40000\nLeftPanelRatioV=25000\n"
                                          "RightPanelRatioV=75000\n";
    Open();
    window->resize(1000, 700);
    QApplication::processEvents();
    // The first part's share of both parts, without the splitter's handle. It needs a splitter
    // that is already laid out, as two zero sizes would give no usable number; the processEvents
    // above sees to that.
    const auto share = [](QSplitter* s) {
        const QList<int> sizes = s->sizes();
        return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
    };
    // The tolerance of 0.03 absorbs rounding to whole pixels; at a width of 1000 it is about 30
    // pixels.
    EXPECT_NEAR(share(window->PanesSplitter()), 0.40, 0.03);
    EXPECT_NEAR(share(window->PaneSplitter(0)), 0.25, 0.03);
    EXPECT_NEAR(share(window->PaneSplitter(1)), 0.75, 0.03);
    nvtest::SaveShot(*window, "nvl_manager_proportions");
}

TEST_F(NVLWindowTest, ActivationWithoutTheRightsClosesTheWindow) {
    Lists();
    // FindByID gives the record inside the list, not a copy, so the window sees the reduced
    // rights. This has to happen before Open, whose event processing may already run the check.
    users.FindByID(1)->Rights = 0x1FFF & ~urChangeOptions;
    Open();
    // The check runs once the event loop turns; no login is given.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 3000);
    // Exactly one login was requested. It got no answer, so no temporary operator took over and
    // TempUserID keeps the -1 from SetUp.
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
    EXPECT_EQ(TempUserID, -1);

    // With the rights, the window stays.
    users.FindByID(1)->Rights = 0x1FFF;
    // Forgets the request of the first window, so that the check for none at the end speaks of the
    // second window alone.
    prompt.loginRequests.clear();
    Open();
    // The check runs from the event loop, so a window still visible right after Open would prove
    // nothing. Activated() then confirms that the check has really taken place.
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Activated());
    EXPECT_TRUE(prompt.loginRequests.empty());
}

TEST_F(NVLWindowTest, DragTestsFromOnePaneOntoTheOtherPanesFolder) {
    Lists();
    Open();
    ui::TNVLWindow& w = *window;
    ASSERT_TRUE(w.Form().LoadPane(Path("servers.nvl"), 0, false));
    ASSERT_TRUE(w.Form().LoadPane(Path("office.nvl"), 1, false));
    // The rows are now the Servers line at 0, web2 at 1 and web1 at 2, so the selection below
    // leaves out the folder line and db1.
    w.TreeView(0)->setCurrentItem(Node(0, "Servers"));
    // web1 and web2 selected in the left view, as a mouse selection does.
    w.TestView(0)->topLevelItem(1)->setSelected(true);
    w.TestView(0)->topLevelItem(2)->setSelected(true);
    // The mime object comes without a QDrag that would own it, so this test deletes it. The
    // refused drop leaves it unchanged for the second try.
    QMimeData* mime = w.BeginTestsDrag(0);
    ASSERT_NE(mime, nullptr);
    EXPECT_FALSE(DropOn(*w.TreeView(1), nullptr, mime)) << "no node under the point";
    ASSERT_TRUE(DropOn(*w.TreeView(1), Node(1, "Office"), mime));
    delete mime;
    // Two of the three tests moved: 3 - 2 leaves db1 on the left, and 2 + 2 makes four on the
    // right.
    EXPECT_EQ(w.Form().Panes[0].Tests->Count(), 1);
    EXPECT_EQ(w.Form().Panes[1].Tests->Count(), 4);
    EXPECT_TRUE(w.Form().Panes[0].Modified);
    EXPECT_TRUE(w.FileEdit(1)->text().endsWith(" *"));

    // A folder dragged onto the other pane's root is refused; onto its folder it goes in front of it.
    w.TreeView(0)->setCurrentItem(Node(0, "Databases"));
    // The drag takes the tree's current folder, hence the selection just before. One mime object
    // then serves two refused targets and one that accepts.
    mime = w.BeginFolderDrag(0);
    EXPECT_FALSE(DropOn(*w.TreeView(1), Node(1, "Root"), mime));
    EXPECT_FALSE(DropOn(*w.TestView(1), w.TestView(1)->topLevelItem(0), mime)) << "no folders on a test view";
    ASSERT_TRUE(DropOn(*w.TreeView(1), Node(1, "Office"), mime));
    delete mime;
    EXPECT_EQ(Node(0, "Databases"), nullptr);
    ASSERT_NE(Node(1, "Databases"), nullptr);
    EXPECT_EQ(w.TreeView(1)->currentItem(), Node(1, "Databases"));

    // Both files as the independent reader sees them.
    ASSERT_TRUE(w.Form().SavePane(0));
    ASSERT_TRUE(w.Form().SavePane(1));
    const auto servers = nvtest::ReadNvlFileWithPython(Path("servers.nvl"));
    const auto office = nvtest::ReadNvlFileWithPython(Path("office.nvl"));
    // db1 went along with its folder Databases, so no test is left. The folder counts include the
    // root: root and Servers here, and root, Office and Databases in the other file.
    EXPECT_EQ(servers.Tests.size(), 0u);
    EXPECT_EQ(servers.Folders.size(), 2u);
    std::vector<std::string> titles;
    for (const auto& t : office.Tests) titles.push_back(t.Common.at("Title"));
    // Sorted because this test is about which tests arrived, not about their order in the file.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"db1", "pc1", "printer", "web1", "web2"}));
    EXPECT_EQ(office.Folders.size(), 3u);
    nvtest::SaveShot(w, "nvl_manager_after_drag");
}

TEST_F(NVLWindowTest, AListFileOnAShareIsRefusedAndALocalOneStillOpens) {
    if (const auto why = nvtest::SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    nvtest::SambaServer smb;
    Lists();
    // The content is no list at all. The expected message speaks of the file's place on a network
    // share, not of its content.
    smb.File("servers.nvl", "x");
    ConnectNetResource(smb.SharePath(), smb.User(), smb.Password());
    Open();
    ui::TNVLWindow& w = *window;
    ui::TFolderTree& tree = *w.ShellTree();
    ASSERT_NE(tree.NetworkNode(), nullptr) << "the list manager asks for the network";
    const std::string host = "127.0.0.1:" + std::to_string(smb.Port());
    // The host is put under the network node by hand, so the test does not depend on the server
    // being found by browsing. The port is part of the name, as the test server is addressed by
    // it.
    tree.AddItem(tree.NetworkNode(), "\\\\" + host, host, ui::fkFolder);
    const std::string remote = "\\\\" + host + "\\data\\servers.nvl";
    QTreeWidgetItem* file = tree.FindPathNode(remote, false);
    ASSERT_NE(file, nullptr);
    // A lookup that is not strict may return the nearest folder above instead of the file, so a
    // node that is not null is not enough; its path has to match as well.
    ASSERT_EQ(ui::TFolderTree::NodeOf(file).FullPath, remote);

    const auto recent = w.Form().RecentFiles.size();
    // Making a file node current is what opens it, as a click in the tree would.
    tree.setCurrentItem(file);
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().text, "Cannot open file \"" + remote +
                                            "\"\r\nList files on network shares are opened from a mounted share.");
    EXPECT_EQ(w.Form().RecentFiles.size(), recent) << "not put in the recent list";
    EXPECT_TRUE(w.Form().Panes[0].FileName.empty());
    EXPECT_TRUE(w.Form().Panes[1].FileName.empty());

    // The same name on this machine opens.
    QTreeWidgetItem* local = tree.FindPathNode(Path("servers.nvl"), false);
    ASSERT_NE(local, nullptr);
    tree.setCurrentItem(local);
    ASSERT_FALSE(w.Form().RecentFiles.empty());
    EXPECT_EQ(w.Form().RecentFiles[0].Path, Path("servers.nvl"));
    EXPECT_EQ(w.Form().Panes[0].FileName, Path("servers.nvl"));
    // Undoes ConnectNetResource, so that tests running later in this process do not start with
    // this connection.
    ForgetNetResources();
}

TEST_F(NVLWindowTest, EditorsWorkOnThePanesOwnLists) {
    Lists();
    Open();
    ui::TNVLWindow& w = *window;
    w.Form().LoadPane(Path("servers.nvl"), 0, false);
    w.Form().LoadPane(Path("office.nvl"), 1, false);
    // The slots are shared by the whole process. They are copied here and put back right after the
    // command, because the replacement holds references to local variables of this test.
    const ui::TEditorSlots saved = ui::EditorSlots();
    std::vector<std::string> edited, next;
    TTestList* seenTests = nullptr;
    TFoldersList* seenFolders = nullptr;
    // Takes the place of the real dialog and notes what it was given: the test, the lists it
    // belongs to and the test that comes next. In descending order of names pc1 follows printer.
    ui::EditorSlots().OpenEditTestDialog = [&](TCustomTest& test, const ui::TTestDialogTargets& targets) {
        edited.push_back(test.Title);
        seenTests = targets.Tests;
        seenFolders = targets.Folders;
        EXPECT_FALSE(targets.IsMonitoring());
        if (TCustomTest* n = targets.NextTest()) next.push_back(n->Title);
        // The dialog's OK: the list's test changes and the list tells so.
        test.Comment = "edited";
        // Tells the list about the edit. The Modified flag and the star behind the file name,
        // checked for this pane below, are expected to follow from it.
        targets.Tests->NotifyTestEdited(test);
    };
    w.TestView(1)->setFocus();
    w.Form().FocusedPane = 1;
    // A freshly loaded pane shows its root, so the rows are the root line at 0, the Office line at
    // 1, printer at 2 and pc1 at 3.
    w.TestView(1)->setCurrentItem(w.TestView(1)->topLevelItem(2));  // printer (descending names)
    w.Command("Edit1")->trigger();
    ui::EditorSlots() = saved;
    EXPECT_EQ(edited, (std::vector<std::string>{"printer"}));
    EXPECT_EQ(next, (std::vector<std::string>{"pc1"}));
    EXPECT_EQ(seenTests, w.Form().Panes[1].Tests);
    EXPECT_EQ(seenFolders, w.Form().Panes[1].Folders);
    EXPECT_TRUE(w.Form().Panes[1].Modified);
    EXPECT_FALSE(w.Form().Panes[0].Modified);
    EXPECT_TRUE(w.FileEdit(1)->text().endsWith(" *"));
}

// --- the file-system tree ---

class FolderTreeControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        home_ = std::make_unique<nvtest::TempHome>();
        const char* h = std::getenv("HOME");
        // Copied into a string at once, since the pointer from getenv may no longer be valid after
        // setenv changes the variable. HOME has to change before the tree is made, as its root
        // node is the home folder.
        savedHome_ = h ? h : "";
        ::setenv("HOME", home_->Path().c_str(), 1);
        fs::create_directories(Path("lists/deep"));
        std::ofstream(Path("lists/one.nvl")) << "x";
        std::ofstream(Path("lists/notes.txt")) << "x";
        fs::create_directories(Path("texts"));
        std::ofstream(Path("texts/readme.txt")) << "x";
        // Bravo and alpha differ in the case of their first letters on purpose: sorted by bytes
        // Bravo would come first, ignoring case alpha does.
        fs::create_directories(Path("Bravo"));
        fs::create_directories(Path("alpha"));
        tree = std::make_unique<ui::TFolderTree>();
        tree->SetFolderOptions(ui::foShowFiles);
        tree->SetActive(true);
        tree->resize(300, 400);
        tree->show();
    }
    void TearDown() override {
        // The tree follows changes on disk, so it goes before HOME is switched back and the folder
        // it shows is removed.
        tree.reset();
        ::setenv("HOME", savedHome_.c_str(), 1);
        home_.reset();
    }
    std::string Path(const std::string& name) const { return home_->File(name); }
    // Looks at direct children by their shown text, which depends on the display mode. A null
    // parent gives null, so nested calls can be polled while an upper node is still missing.
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) const {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text) return parent->child(i);
        return nullptr;
    }
    std::unique_ptr<nvtest::TempHome> home_;
    std::string savedHome_;
    std::unique_ptr<ui::TFolderTree> tree;
};

TEST_F(FolderTreeControlTest, ListFilesOnlyAndButtonsOnlyWhereSomethingIsBelow) {
    QTreeWidgetItem* root = tree->RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ui::TFolderTree::NodeOf(root).Kind, ui::fkDesktop);
    EXPECT_EQ(ui::TFolderTree::NodeOf(root).FullPath, home_->Path());
    // Special nodes first, then folders by name ignoring case.
    std::vector<QString> texts;
    for (int i = 0; i < root->childCount(); ++i) texts.push_back(root->child(i)->text(0));
    EXPECT_EQ(texts, (std::vector<QString>{"Computer", "alpha", "Bravo", "lists", "texts"}));
    ASSERT_NE(tree->ComputerNode(), nullptr);
    EXPECT_EQ(ui::TFolderTree::NodeOf(tree->ComputerNode()->child(0)).FullPath, "/");
    // The volumes: no pseudo file systems of the kernel.
    for (int i = 0; i < tree->ComputerNode()->childCount(); ++i) {
        // rfind with position 0 tests the beginning of the path alone: a result of 0 means that
        // the path starts with the pseudo file system's name.
        const std::string p = ui::TFolderTree::NodeOf(tree->ComputerNode()->child(i)).FullPath;
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run"}) EXPECT_NE(p.rfind(pseudo, 0), 0u) << p;
    }

    QTreeWidgetItem* lists = Child(root, "lists");
    QTreeWidgetItem* texts2 = Child(root, "texts");
    EXPECT_EQ(lists->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // The folder holds readme.txt, but that is not a list file and so is not shown. It therefore
    // gets no expand button, and expanding it below finds no children.
    EXPECT_EQ(texts2->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    lists->setExpanded(true);
    std::vector<QString> below;
    for (int i = 0; i < lists->childCount(); ++i) below.push_back(lists->child(i)->text(0));
    EXPECT_EQ(below, (std::vector<QString>{"deep", "one.nvl"})) << "folders first; the text file is not shown";
    EXPECT_EQ(ui::TFolderTree::NodeOf(lists->child(1)).Kind, ui::fkListFile);
    texts2->setExpanded(true);
    EXPECT_EQ(texts2->childCount(), 0);

    // The trash on request, and gone again.
    tree->SetFolderOptions(ui::foShowFiles | ui::foRecycleBin);
    ASSERT_NE(tree->RecycleBinNode(), nullptr);
    EXPECT_EQ(root->child(1), tree->RecycleBinNode()) << "after Computer";
    // The options are passed as a complete set, not added to the earlier ones, so leaving out
    // foRecycleBin removes the node.
    tree->SetFolderOptions(ui::foShowFiles);
    EXPECT_EQ(tree->RecycleBinNode(), nullptr);
    nvtest::SaveShot(*tree, "nvl_folder_tree");
}

TEST_F(FolderTreeControlTest, AFolderMadeInAnExpandedFolderAppears) {
    QTreeWidgetItem* lists = Child(tree->RootNode(), "lists");
    lists->setExpanded(true);
    fs::create_directories(Path("lists/new folder"));
    // Every try looks the folder up again by name instead of using the pointer from above, so the
    // check does not rely on the node surviving the refresh.
    QTRY_VERIFY_WITH_TIMEOUT(Child(Child(tree->RootNode(), "lists"), "new folder") != nullptr, 2000);
    EXPECT_TRUE(Child(tree->RootNode(), "lists")->isExpanded());
    // A list file saved there shows too, and one removed goes.
    // The list file selected and then removed: the selection goes to its folder, and no list file
    // becomes current on the way.
    std::ofstream(Path("lists/two.nvl")) << "x";
    QTRY_VERIFY_WITH_TIMEOUT(Child(Child(tree->RootNode(), "lists"), "two.nvl") != nullptr, 2000);
    tree->setCurrentItem(Child(Child(tree->RootNode(), "lists"), "one.nvl"));
    std::vector<std::string> chosen;
    // Connected after one.nvl was made current, so that this choice is not recorded. Whatever is
    // recorded from here on comes from the removal.
    QObject::connect(tree.get(), &QTreeWidget::currentItemChanged, [&](QTreeWidgetItem* item) {
        chosen.push_back(ui::TFolderTree::NodeOf(item).FullPath);
    });
    fs::remove(Path("lists/one.nvl"));
    QTRY_VERIFY_WITH_TIMEOUT(Child(Child(tree->RootNode(), "lists"), "one.nvl") == nullptr, 2000);
    // The message is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(chosen.empty()) << chosen.front();
    EXPECT_EQ(ui::TFolderTree::NodeOf(tree->currentItem()).FullPath, Path("lists"));
}

TEST_F(FolderTreeControlTest, DisplayModeRoundTrip) {
    QTreeWidgetItem* lists = Child(tree->RootNode(), "lists");
    lists->setExpanded(true);
    tree->SetDisplayMode(ui::TDisplayMode::dmUppercase);
    // Child 0 is the Computer node, so the first real folder, alpha, is at 1.
    EXPECT_EQ(tree->RootNode()->child(1)->text(0), "ALPHA");
    EXPECT_NE(Child(tree->RootNode(), "LISTS"), nullptr);
    EXPECT_NE(Child(Child(tree->RootNode(), "LISTS"), "ONE.NVL"), nullptr);
    tree->SetDisplayMode(ui::TDisplayMode::dmLowercase);
    EXPECT_NE(Child(tree->RootNode(), "bravo"), nullptr);
    tree->SetDisplayMode(ui::TDisplayMode::dmAsis);
    EXPECT_NE(Child(tree->RootNode(), "Bravo"), nullptr);
    EXPECT_NE(Child(Child(tree->RootNode(), "lists"), "one.nvl"), nullptr);
    // The node keeps the name as it is on disk; otherwise the original spelling could not come
    // back after upper and lower case.
    EXPECT_EQ(ui::TFolderTree::NodeOf(Child(tree->RootNode(), "Bravo")).DisplayName, "Bravo");
}

TEST_F(FolderTreeControlTest, FindPathNodeAsATable) {
    struct Case {
        std::string path;
        bool strict;
        std::string found;  // the node's path; "-" none
    };
    const std::string h = home_->Path();
    // The rows run in order on one tree and build on each other: the strict search for one.nvl
    // succeeds because the row before it has already read the folder lists. For a missing name
    // strict gives none, while the other mode gives the deepest folder that exists.
    const std::vector<Case> cases = {
        {h, true, h},
        {h + "/", true, h},
        {h + "/lists", true, h + "/lists"},
        // Unexpanded on the way: read without strict.
        {h + "/lists/deep", false, h + "/lists/deep"},
        {h + "/lists/one.nvl", true, h + "/lists/one.nvl"},
        {h + "/lists/missing", true, "-"},
        {h + "/lists/missing", false, h + "/lists"},
        // Names are exact: another letter case is another folder.
        {h + "/LISTS", true, "-"},
        {h + "/bravo", true, "-"},
        {"/", true, "/"},
        {"", true, "-"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* node = tree->FindPathNode(c.path, c.strict);
        EXPECT_EQ(node ? ui::TFolderTree::NodeOf(node).FullPath : "-", c.found) << c.path << " strict " << c.strict;
    }
    // A path outside home under the root file system is found from "Computer".
    QTreeWidgetItem* tmp = tree->FindPathNode(fs::temp_directory_path().string(), false);
    ASSERT_NE(tmp, nullptr);
    // Compares the path as well, because a lookup that is not strict could also have stopped at a
    // folder above.
    EXPECT_EQ(ui::TFolderTree::NodeOf(tmp).FullPath, fs::temp_directory_path().string());
}

}  // namespace
}  // namespace nv::testing
