// The main window's test and folder commands as the program opens the window: copy, disable and
// enable (selection and folder), the refresh and reset commands and tool buttons, the related URL, the
// monitoring and alert rights, and the menu states that follow the selection. Each command runs with
// the rights the operator "local" holds and the answers given to its questions; the tests' flags,
// statuses and statistics are read afterwards.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings_helpers.h"
#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/folders_dlg.h"
#include "front/ui/main_menu.h"
#include "front/ui/log_view_model.h"
#include "front/ui/log_viewer.h"
#include "front/ui/main_window_commands.h"
#include "front/ui/main_window_face.h"
#include "front/ui/test_commands.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/program_on_path.h"
#include "tests/support/quillet_stand_in.h"
#include "front/quillet_handover.h"
#include "platform/msgbus.h"

namespace nv::testing {
namespace {

// A mask with the low 13 bits set, so it holds each right the cases below switch off or grant by
// number (1, 8, 16, 32 and 2048). kAll & ~8, for instance, is 0x1FF7: everything but right 8.
constexpr uint16_t kAll = 0x1FFF;

// Builds a small tree for each test: Servers with a1 and a2, its subfolder Backup with s1, and
// Desks beside it with o1. Servers is the current folder, so a1 and a2 show whether a command
// worked at all, s1 whether it reached subfolders, and o1 whether it went beyond the folder. A new
// test in the tree also belongs in the title lists of Prepare and States.
class TestCommandsTest : public MainWindowTest {
protected:
    // The order matters: the base fixture comes first, then the global lists that the user record
    // goes into, then folders before the tests that name them by id. The window is opened last,
    // over tests that already have results and a current folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateGlobalLists();
        TUserRec local;
        local.Name = "local";
        local.Status = usEnabled;
        local.Rights = kAll;
        UsersList->Add(local, false);
        // With both ids at -1 the rights checks fall to the user named "local", which is why
        // changing that one record is enough to change what a command may do.
        CurrentUserID = TempUserID = -1;  // nobody logged in: "local" acts
        a = AddFolder("Servers", 0);
        sub = AddFolder("Backup", a);
        other = AddFolder("Desks", 0);
        AddTest("a1", a);
        AddTest("a2", a);
        AddTest("s1", sub);
        AddTest("o1", other);
        Prepare();
        // Set before the window opens, so that the list starts on Servers and the folder commands
        // have a current folder without any click in the tree.
        form->FCurrentFolderId = a;
        shown_ = ui::MainWindowFace().OpenMainWindow(*form);
        Window().ListReplaced();
    }
    // Every test has two results behind it, a1, a2 and s1 a bad one last; a2 is disabled.
    void Prepare() const {
        // Each pass wipes what an earlier command left (disabled state, counters, refresh flag)
        // before it feeds in two results, so the count is 2 again whatever ran before. The last
        // result decides the status: 1 for o1, 2 for the others.
        for (const char* title : {"a1", "a2", "s1", "o1"}) {
            TCustomTest& t = Test(title);
            t.SetDisabled(false);
            t.ResetStatistics(true);
            t.RefreshNow = false;
            t.SetStatus(kAlive, "up", 0);
            t.SetStatus(std::string(title) == "o1" ? kAlive : kDead, "down", 0);
        }
        // Disabled only after its two results are in, so a2 keeps a count of 2 while its status
        // turns to 9, which State writes as "d-2/9".
        Test("a2").SetDisabled(true);
    }
    // Takes down in the reverse order of SetUp: the window goes while the global lists and the
    // base fixture's objects still exist.
    void TearDown() override {
        shown_.reset();
        DestroyGlobalLists();
        MainWindowTest::TearDown();
    }
    // The handle is untyped, so this cast is what gives the window its type back. It holds only
    // between SetUp and TearDown, while shown_ is set.
    ui::TMainWindow& Window() const { return *static_cast<ui::TMainWindow*>(shown_.get()); }
    // Finds a test by its present title, and the first match in list order wins. After a rename
    // the old title no longer works, and after a copy two tests share one title. An unknown title
    // throws, which fails the running test instead of handing back a null.
    TCustomTest& Test(const std::string& title) const {
        for (int i = 0; i < tests.Count(); ++i)
            if (tests.GetTest(i)->Title == title) return *tests.GetTest(i);
        throw std::runtime_error("no test " + title);
    }
    // Changes the list's own record in place, so the next command sees the new rights without a
    // new login. It counts on "local" being the first user, as SetUp leaves it.
    void SetRights(uint16_t rights) const { UsersList->Item(0)->Rights = rights; }
    QAction* Item(const char* name) const { return ui::FindMenuItem(*Window().menuBar(), name); }
    QToolButton* Button(const char* name) const { return Window().findChild<QToolButton*>(name); }
    // Replaces the selection with the rows of the given tests; an empty list leaves nothing
    // selected. A test must have a row in the list at that moment, so s1 can be chosen only while
    // subfolders are shown. The assertion leaves just this helper, and the calling test goes on.
    void SelectTitles(const std::vector<std::string>& titles) const {
        Window().HostList().clearSelection();
        for (const std::string& t : titles) {
            const int row = Window().ListModel().IndexOfTestItem(&Test(t));
            ASSERT_GE(row, 0) << t;
            // Select without Clear adds each row to those already chosen, so several titles end up
            // selected together.
            Window().HostList().selectionModel()->select(Window().ListModel().index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // What the tests look like: "d" disabled, "r" refresh flag, the test count and the status.
    std::string State(const std::string& title) const {
        // Packs four facts into one string so that a case can state them briefly: an enabled test
        // with the refresh flag, two results and a dead status reads "-r2/2".
        const TCustomTest& t = Test(title);
        return std::string(t.Disabled ? "d" : "-") + (t.RefreshNow ? "r" : "-") + std::to_string(t.TestsCount) + "/" +
               std::to_string(t.Status);
    }
    // Takes in all four tests, not just those a command aims at, so a command that touches one too
    // many fails the comparison as well.
    std::map<std::string, std::string> States() const {
        std::map<std::string, std::string> out;
        for (const char* title : {"a1", "a2", "s1", "o1"}) out[title] = State(title);
        return out;
    }
    // Keeps only the texts of the questions and messages, in the order they came up. Entries pile
    // up until a test clears prompt.asked.
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& x : prompt.asked) out.push_back(x.text);
        return out;
    }

    // Folder ids, filled in by SetUp; -1 stands for no folder yet.
    int32_t a = -1, sub = -1, other = -1;
    // Owns the open window; letting go of it in TearDown closes the window's life before that of
    // the lists.
    std::shared_ptr<void> shown_;
};

// One row of the command table: the settings, rights, selection and answers to set up, then the
// full state of the four tests and the questions expected afterwards.
struct CommandCase {
    const char* name;
    const char* command;  // a menu item, or a tool button ("RefreshBtn", "ResetBtn")
    // Titles to select first. Folder commands leave it empty, or name a test on purpose to show
    // that the selection does not narrow them.
    std::vector<std::string> selected;
    // Mostly just the one right a command needs, so that passing proves it is enough; 0 shows that
    // a command needs none.
    uint16_t rights;
    // Given to the questions in order; empty where no question is expected.
    std::vector<int> answers;
    bool showSubfolders;
    bool confirmReset;
    std::map<std::string, std::string> after;  // per test: flags, test count and status
    std::vector<std::string> asked;
};

// Before any command: a2 disabled; every test has two results (a1, a2 and s1 dead last, o1 alive). The
// status of a disabled test is 9; enabled again it is 0 until its next result.
TEST_F(TestCommandsTest, EachCommandChangesWhatItShouldWithTheRightsHeldAndTheAnswersGiven) {
    const std::string enableA2 = "Test \"a2\" is disabled. Enable it now?";
    const std::string resetQ = "Reset statistics for current folder?";
    // Read a row against the starting state a1 "--2/2", a2 "d-2/9", s1 "--2/2", o1 "--2/1". A
    // reset clears the count but keeps the status, so a1 becomes "--0/2". A refresh only raises
    // the flag, and passes over disabled tests unless the operator agrees to enable them. Folder
    // resets include disabled tests while the reset of all tests does not, so a2 ends as "d-0/9"
    // in the one and "d-2/9" in the other.
    const CommandCase cases[] = {
        {"disable this folder: the shown rows", "Disablethisfolder1", {}, kAll, {}, true, true,
         {{"a1", "d-2/9"}, {"a2", "d-2/9"}, {"s1", "d-2/9"}, {"o1", "--2/1"}}, {}},
        {"disable this folder without subfolders shown", "Disablethisfolder1", {}, kAll, {}, false, true,
         {{"a1", "d-2/9"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"disable this folder without right 8", "Disablethisfolder1", {}, kAll & ~8, {}, true, true,
         {{"a1", "--2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"enable this folder", "Enablethisfolder1", {}, 8, {}, true, true,
         {{"a1", "--2/2"}, {"a2", "--2/0"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"disable the selected test", "DisableTest1", {"s1"}, 8, {}, true, true,
         {{"a1", "--2/2"}, {"a2", "d-2/9"}, {"s1", "d-2/9"}, {"o1", "--2/1"}}, {}},
        {"enable the selected test", "EnableTest1", {"a2"}, 8, {}, true, true,
         {{"a1", "--2/2"}, {"a2", "--2/0"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh this folder: with the subfolders shown", "Refreshthisfolder1", {}, 0, {}, true, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "-r2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh this folder: subfolders hidden", "Refreshthisfolder1", {}, 0, {}, false, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh current folder only", "Refreshthisfolder2", {}, 0, {}, true, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh current folder and subfolders", "Refreshcurrentfolderandsubfolders1", {}, 0, {}, false, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "-r2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh all tests", "RefreshAllTests1", {}, 0, {}, true, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "-r2/2"}, {"o1", "-r2/1"}}, {}},
        {"refresh button: the folder, not the selection", "RefreshBtn", {"a2"}, 0, {}, true, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "-r2/2"}, {"o1", "--2/1"}}, {}},
        {"refresh a disabled test: Yes enables it", "Refresh1", {"a2"}, 0, {mrYes}, true, true,
         {{"a1", "--2/2"}, {"a2", "-r2/0"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {enableA2}},
        {"refresh a disabled test: No leaves it", "Refresh1", {"a2", "a1"}, 0, {mrNo}, true, true,
         {{"a1", "-r2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {enableA2}},
        {"reset the selected test", "Reset1", {"a1"}, 16, {}, true, true,
         {{"a1", "--0/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"reset current folder only: disabled ones too", "ResetFolder1", {}, 16, {}, true, true,
         {{"a1", "--0/2"}, {"a2", "d-0/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"reset current folder and subfolders", "ResetSubfolders1", {}, 16, {}, false, true,
         {{"a1", "--0/2"}, {"a2", "d-0/9"}, {"s1", "--0/2"}, {"o1", "--2/1"}}, {}},
        {"reset all tests: not the disabled ones", "ResetAll1", {}, 16, {}, true, true,
         {{"a1", "--0/2"}, {"a2", "d-2/9"}, {"s1", "--0/2"}, {"o1", "--0/1"}}, {}},
        {"reset all tests without right 16", "ResetAll1", {}, kAll & ~16, {}, true, true,
         {{"a1", "--2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"reset button asks first: No", "ResetBtn", {"a1"}, 16, {mrNo}, true, true,
         {{"a1", "--2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {resetQ}},
        {"reset button asks first: Yes resets the folder", "ResetBtn", {"a1"}, 16, {mrYes}, true, true,
         {{"a1", "--0/2"}, {"a2", "d-0/9"}, {"s1", "--0/2"}, {"o1", "--2/1"}}, {resetQ}},
        {"reset button without the question, subfolders hidden", "ResetBtn", {}, 16, {}, false, false,
         {{"a1", "--0/2"}, {"a2", "d-0/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {}},
        {"reset button: Yes, then the rights are missing", "ResetBtn", {}, 0, {mrYes}, true, true,
         {{"a1", "--2/2"}, {"a2", "d-2/9"}, {"s1", "--2/2"}, {"o1", "--2/1"}}, {resetQ}},
    };
    // The cases share one window, so everything a command can depend on is set again in each pass:
    // tests, settings, rights, selection and answers.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same tests.
        Prepare();
        Edit([&](TSettings& s) {
            s.Interface.ShowSubfolders = c.showSubfolders;
            s.Misc.ConfirmReset = c.confirmReset;
        });
        // Lets the window take up ShowSubfolders before rows are selected, since the setting
        // decides whether s1 has a row at all.
        Window().SettingsApplied(false);
        SetRights(c.rights);
        SelectTitles(c.selected);
        // Cleared after the preparation, so that only what the command itself asks is compared.
        prompt.asked.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        // The name decides the route: a tool button of that name is clicked, and any other name is
        // looked up in the menu bar.
        if (QToolButton* b = Button(c.command)) {
            b->click();
        } else {
            QAction* item = Item(c.command);
            ASSERT_NE(item, nullptr);
            // Brings the items up to date with the new selection, as opening the menu would.
            Window().TestCommands().UpdateMenuStates(nullptr);
            // Triggering a disabled action does nothing, so without this check a case that expects
            // no change could pass unrun. It holds for the cases without the needed right too: the
            // item stays enabled and the refusal comes when the command runs.
            ASSERT_TRUE(item->isEnabled());
            item->trigger();
        }
        EXPECT_EQ(States(), c.after);
        EXPECT_EQ(Asked(), c.asked);
    }
}

// Copy: the chooser opens on the current folder; the clones land in the chosen one with new ids, their
// properties and no state, created and modified now, as the independent reader finds them in the saved file.
TEST_F(TestCommandsTest, CopyClonesTheSelectedTestsIntoTheChosenFolder) {
    // Two values that differ from the defaults of a fresh test, to show that properties travel
    // with the copy. Interval is counted in days, so 30 seconds is 30/86400.
    Test("a1").RelatedURL = "https://intranet.example/a1";
    Test("a1").Interval = 30.0 / 86400;
    // One test from the current folder and one from its subfolder, so the copies must leave two
    // different folders for the same target.
    SelectTitles({"a1", "s1"});
    ASSERT_TRUE(Item("Copy1")->isEnabled());
    // Neither a folder id nor the -1 for none, so the later comparison fails if the chooser never
    // opened.
    int32_t preselected = -2;
    nvtest::ModalDriver driver;
    // Queued before the command is triggered, because the trigger does not return until the modal
    // chooser is closed.
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<ui::TFoldersDlg*>(w);
        ASSERT_NE(dlg, nullptr) << w->windowTitle().toStdString();
        EXPECT_EQ(dlg->windowTitle(), "Select destination folder");
        preselected = dlg->SelectedFolder();
        // Walks the whole tree, nested folders included, and picks Desks by the id stored on its
        // item, not by its caption.
        for (QTreeWidgetItemIterator it(&dlg->Tree()); *it; ++it)
            if ((*it)->data(0, ui::kFolderIdRole).toInt() == other) dlg->Tree().setCurrentItem(*it);
        dlg->accept();
    });
    // Brackets the copying between two clock readings, so the creation time can be checked without
    // knowing it exactly.
    const TDateTime before = Now();
    Item("Copy1")->trigger();
    const TDateTime after = Now();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(preselected, a);
    // The four original tests plus two copies.
    ASSERT_EQ(tests.Count(), 6);
    EXPECT_TRUE(form->FModified);

    // Saving and reading back with a separate reader checks what reaches the disk, not just the
    // objects in memory. That reader returns each field as text, hence the conversions below.
    const std::string file = home_->File("copied.nvl");
    ASSERT_TRUE(form->SaveListAs(file));
    const nvtest::TNvlFile read = nvtest::ReadNvlFileWithPython(file);
    ASSERT_EQ(read.Tests.size(), 6u);
    // Copies are entered with " copy" added, as they share their titles with the originals and
    // would otherwise overwrite them. The six keys are a1, a2, s1, o1, "a1 copy" and "s1 copy".
    std::map<std::string, int> idsOfTitle;
    for (const nvtest::TNvlTest& t : read.Tests) {
        const std::string title = t.Common.at("Title");
        // Desks held only o1 before, so whatever else is found there is a copy; the rest only give
        // up their ids.
        if (std::stoi(t.Common.at("FolderId")) != other || title == "o1") {
            idsOfTitle[title] = std::stoi(t.Common.at("TestId"));
            continue;
        }
        SCOPED_TRACE(title);
        EXPECT_TRUE(title == "a1" || title == "s1");
        EXPECT_EQ(t.Common.at("TestsCount"), "0");
        EXPECT_EQ(t.Common.at("Status"), "0");
        EXPECT_EQ(t.Common.at("Disabled"), "0");
        EXPECT_EQ(t.Common.at("HistoryCount"), "0");
        const double created = std::stod(t.Common.at("CreatedTime"));
        // The margin of 1e-9 days, just under a tenth of a millisecond, allows for rounding when
        // the time is written as text.
        EXPECT_GE(created, before - 1e-9);
        EXPECT_LE(created, after + 1e-9);
        EXPECT_EQ(t.Common.at("ModifiedTime"), t.Common.at("CreatedTime"));
        if (title == "a1") {
            EXPECT_EQ(t.Common.at("RelatedURL"), "https://intranet.example/a1");
            EXPECT_NEAR(std::stod(t.Common.at("Interval")) * 86400, 30.0, 1e-6);
        }
        idsOfTitle[title + " copy"] = std::stoi(t.Common.at("TestId"));
    }
    ASSERT_EQ(idsOfTitle.size(), 6u);
    std::vector<int> ids;
    for (const auto& [title, id] : idsOfTitle) ids.push_back(id);
    // std::unique only drops neighbours that are equal, so the ids must be sorted for it to find a
    // duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every test keeps its own id";
    // o1 was the last test added, so a copy's id must lie above those already given out and not
    // fill a gap.
    EXPECT_GT(idsOfTitle["a1 copy"], idsOfTitle["o1"]);

    // Cancel in the chooser copies nothing.
    driver.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // Nothing has changed the selection, so the command reaches the chooser again and only the
    // cancel keeps the count at six.
    Item("Copy1")->trigger();
    EXPECT_EQ(tests.Count(), 6);
}

// Covers two refusals: a missing right stops the command silently, and an empty selection brings a
// message.
TEST_F(TestCommandsTest, CopyNeedsRightOneAndASelection) {
    SetRights(kAll & ~1);
    SelectTitles({"a1"});
    nvtest::ModalDriver driver;  // no chooser may open
    Item("Copy1")->trigger();
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(tests.Count(), 4);
    SelectTitles({});
    // Called directly because the menu item is disabled without a selection and a trigger would do
    // nothing. Right 1 is still missing here, so the message also shows that the selection is
    // checked before the right.
    Window().TestCommands().Copy1Click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Please, select a test(s)"}));
}

// The items that need a selection follow it; Disable and Enable follow the selected test's state.
TEST_F(TestCommandsTest, MenuStatesFollowTheSelection) {
    const struct {
        std::vector<std::string> selected;
        // The copy column stands for all four items that merely need a selected test; the other
        // two columns depend on that test's state as well.
        bool copy, disable, enable;
    } cases[] = {
        {{}, false, false, false},
        {{"a1"}, true, true, false},
        {{"a2"}, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.empty() ? "nothing" : c.selected.front());
        SelectTitles(c.selected);
        // Sends the signal that comes before a menu opens, so the items are updated without
        // showing the menu.
        Q_EMIT Item("Test1")->menu()->aboutToShow();
        if (c.selected == std::vector<std::string>{"a2"}) {
            Item("Test1")->menu()->popup(QPoint(10, 10));
            nvtest::SaveShot(*Item("Test1")->menu(), "test_menu_disabled_test_selected");
            Item("Test1")->menu()->hide();
        }
        for (const char* name : {"Copy1", "Delete1", "Refresh1", "Reset1"}) EXPECT_EQ(Item(name)->isEnabled(), c.copy) << name;
        EXPECT_EQ(Item("DisableTest1")->isEnabled(), c.disable);
        EXPECT_EQ(Item("EnableTest1")->isEnabled(), c.enable);
        EXPECT_FALSE(Item("Edit1")->isEnabled());  // no test dialog in this program
        // The folder commands need only the current folder.
        for (const char* name : {"Disablethisfolder1", "Refreshthisfolder2", "ResetSubfolders1", "RefreshAllTests1"})
            EXPECT_TRUE(Item(name)->isEnabled()) << name;
    }
}

TEST_F(TestCommandsTest, RelatedUrlShowsInThePopupAndOpensWithTheDesktopHandler) {
    // Stands in for the desktop's opener and records its arguments, so no browser starts and the
    // exact URL can be read back.
    nvtest::RecordingProgramOnPath opener(home_->Path() + "/", "xdg-open");
    QMenu& popup = Window().MoreCommands().NorvanMenu();
    QAction* url = nullptr;
    for (QAction* x : popup.actions())
        if (x->objectName() == "RelatedURL1") url = x;
    ASSERT_NE(url, nullptr);

    SelectTitles({"a1"});
    // Updates the popup's items for the selected test. It has to run again after the URL changes,
    // as the items do not follow the test by themselves.
    Window().MoreCommands().NorvanMenuPopup();
    EXPECT_FALSE(url->isVisible());  // a1 has no related URL
    EXPECT_FALSE(Item("OpenURL1")->isEnabled());

    Test("a1").RelatedURL = "https://intranet.example/status?a=1&b=2";
    Window().MoreCommands().NorvanMenuPopup();
    EXPECT_TRUE(url->isVisible());
    // Qt reads a single & in a menu text as a shortcut mark, so it is doubled for display. The
    // handler below must still get the URL with one &.
    EXPECT_EQ(url->text(), "https://intranet.example/status?a=1&&b=2");
    popup.popup(QPoint(10, 10));
    nvtest::SaveShot(popup, "test_list_popup");
    popup.hide();
    url->trigger();
    EXPECT_EQ(opener.Args(), "https://intranet.example/status?a=1&b=2\n");
    EXPECT_TRUE(prompt.asked.empty());
}

// Quillet and the two Statistics commands: disabled without an executable tessaly beside the program;
// with it, a tessaly of this norvan gets the common log and the selected test's title and method.
TEST_F(TestCommandsTest, StatisticsHandTheCommonLogToTessaly) {
    QMenu& popup = Window().MoreCommands().NorvanMenu();
    QAction* statistics = nullptr;
    for (QAction* x : popup.actions())
        if (x->objectName() == "Statistics1") statistics = x;
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->text(), "&Statistics...");
    EXPECT_EQ(Item("ShowStatistics1")->text(), "Show statistics...");
    SelectTitles({"a1"});
    Q_EMIT Item("View1")->menu()->aboutToShow();
    Window().MoreCommands().NorvanMenuPopup();
    for (QAction* a : {Item("Logfile1"), Item("ShowStatistics1"), statistics}) EXPECT_FALSE(a->isEnabled());

    // A small script that exits at once is enough here, since the commands only look for an
    // executable of that name. The inner braces close the stream, so the file is complete before
    // its permissions change.
    const std::string program = ProgramFolder() + "tessaly";
    { std::ofstream(program) << "#!/bin/sh\nexit 0\n"; }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Works on a copy and publishes it whole; with LogNameMethod 0 the common log is LogFileName
    // just as written, here with a space in it.
    TSettings s = *Settings();
    s.Norvan.LogNameMethod = 0;
    s.Norvan.LogFileName = home_->File("logs/nv mon.txt");
    PublishSettings(s);
    // The same two updates as before the program existed, so the changed states come from the new
    // file and settings alone.
    Q_EMIT Item("View1")->menu()->aboutToShow();
    Window().MoreCommands().NorvanMenuPopup();
    for (QAction* a : {Item("Logfile1"), Item("ShowStatistics1"), statistics}) EXPECT_TRUE(a->isEnabled());
    popup.popup(QPoint(10, 10));
    nvtest::SaveShot(popup, "test_list_popup_statistics");
    popup.hide();
    SelectTitles({});
    Q_EMIT Item("Test1")->menu()->aboutToShow();
    EXPECT_FALSE(Item("ShowStatistics1")->isEnabled());  // needs a selected test
    EXPECT_TRUE(Item("Logfile1")->isEnabled());

    // Its name carries this program's own handle, which marks it as the one belonging to this
    // norvan. It must be there before the commands run, as they hand their request to it.
    nvtest::QuilletStandIn mine("Quillet-" + std::to_string(NorvanHandle()), NorvanHandle(), {home_->Path()});
    // Triggered while nothing is selected, so the first request carries the log alone; a1 is
    // selected only for the second.
    Item("Logfile1")->trigger();
    SelectTitles({"a1"});
    statistics->trigger();
    const auto got = mine.Accepted();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].logFile, home_->File("logs/nv mon.txt"));
    EXPECT_EQ(got[0].testName, "");
    EXPECT_EQ(got[0].method, "");
    EXPECT_EQ(got[1].logFile, home_->File("logs/nv mon.txt"));
    EXPECT_EQ(got[1].testName, "a1");
    EXPECT_EQ(got[1].method, Test("a1").GetShortMethodText());
    // Without this the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(got[1].method.empty());
}

// The log commands: a kind set to the built-in viewer opens it in the log viewer window; the system log
// item shows only with a separate system log; a private log named with a date pattern opens today's
// file in the viewer command.
TEST_F(TestCommandsTest, LogCommandsOpenTheirLogsInTheChosenViewer) {
    nvtest::RecordingProgramOnPath viewer(home_->Path() + "/", "viewer");
    TSettings s = *Settings();
    // The common log's viewer follows this format and not the file's extension: with LogFormat 0
    // below, common.txt still goes to the HTML viewer command. A private log goes by its
    // extension, so a1's .htm file opens there even while LogFormat is 1.
    s.Norvan.LogFormat = 1;
    s.Norvan.LogNameMethod = 0;
    s.Norvan.LogFileName = home_->File("common.txt");
    s.LogViewers.TextViewerMode = 0;
    s.LogViewers.HTMLViewerMode = 2;
    // %Log% is replaced by the path of the log, and the recording program found under this name
    // keeps it for the checks.
    s.LogViewers.HTMLViewerCmd = "viewer %Log%";
    s.Logging.SysLogSameFile = true;
    PublishSettings(s);
    Test("a1").UsePrivateLog = true;
    Test("a1").PrivateLog = home_->File("a1 %yyyy-mm-dd%.htm");
    SelectTitles({"a1"});
    Q_EMIT Item("View1")->menu()->aboutToShow();
    EXPECT_TRUE(Item("Viewlog1")->isEnabled());
    EXPECT_FALSE(Item("Systemlog1")->isVisible());
    EXPECT_TRUE(Item("Viewprivatelog1")->isEnabled());
    Item("Viewprivatelog1")->trigger();
    // The expected name is built from local time in the same year-month-day form as the pattern.
    // Ten characters and the closing zero fit into the 16 bytes.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    EXPECT_EQ(viewer.Args(), home_->File(std::string("a1 ") + today + ".htm") + "\n");

    // Drops the earlier call, so the next reading can only come from a later command.
    viewer.Forget();
    s.Norvan.LogFormat = 0;
    s.Logging.SysLogSameFile = false;
    s.Logging.SysLogFileName = home_->File("system.html");
    PublishSettings(s);
    Test("a1").PrivateLog = home_->File("a1.txt");  // a text log: the built-in viewer's
    Q_EMIT Item("View1")->menu()->aboutToShow();
    EXPECT_TRUE(Item("Viewlog1")->isEnabled());
    EXPECT_TRUE(Item("Systemlog1")->isVisible());
    EXPECT_TRUE(Item("Systemlog1")->isEnabled());
    EXPECT_TRUE(Item("Viewprivatelog1")->isEnabled());
    // A separate system log without a file name: the item is hidden, not disabled.
    s.Logging.SysLogFileName.clear();
    PublishSettings(s);
    Q_EMIT Item("View1")->menu()->aboutToShow();
    EXPECT_FALSE(Item("Systemlog1")->isVisible());
    Item("View1")->menu()->popup(Window().mapToGlobal(QPoint(0, 0)));
    nvtest::SaveShot(*Item("View1")->menu(), "view_menu_without_system_log");
    Item("View1")->menu()->hide();
    s.Logging.SysLogFileName = home_->File("system.html");
    PublishSettings(s);
    Q_EMIT Item("View1")->menu()->aboutToShow();
    EXPECT_TRUE(Item("Systemlog1")->isVisible());
    // The unnamed stream is destroyed at the end of this statement, so the line is on disk before
    // the viewer reads it. One line in the file gives the single row expected below.
    std::ofstream(home_->File("a1.txt")) << "[x]\tSys\tprivate\r\n";
    Item("Viewprivatelog1")->trigger();
    ui::TTxtLogViewer& logViewer = Window().MoreCommands().LogViewer();
    EXPECT_TRUE(logViewer.isVisible());
    EXPECT_EQ(logViewer.LogFileEdit()->text().toStdString(), home_->File("a1.txt"));
    EXPECT_EQ(logViewer.Model().rowCount(), 1);
    Item("Viewlog1")->trigger();
    EXPECT_EQ(viewer.Args(), home_->File("common.txt") + "\n");
    viewer.Forget();
    Item("Systemlog1")->trigger();
    EXPECT_EQ(viewer.Args(), home_->File("system.html") + "\n");
    EXPECT_TRUE(prompt.asked.empty());
}

// Trace and telnet need a host to go to, which a process test lacks, so the popup must differ
// between two rows of the same list.
TEST_F(TestCommandsTest, ARightClickOffersTraceAndTelnetOnlyForANetworkTest) {
    // A process test beside the ping tests of the folder.
    auto process = CreateTestByMethod(16);
    process->Title = "p1";
    process->FolderId = a;
    // No schedule, alert profile or agent is attached, so the test refers to no other list's
    // entry.
    process->ScheduleId = process->AlertProfileId = process->AgentId = -1;
    // Ownership passes to the list and process is null from here on; later lines find the test by
    // its title. The window is told afterwards, so that p1 gets a row.
    tests.AddTest(std::move(process), false);
    Window().ListReplaced();
    QTableView& list = Window().HostList();
    for (const auto& [title, shown] : {std::pair{"a1", true}, {"p1", false}}) {
        SelectTitles({title});
        // visualRect gives the cell in viewport coordinates, which is also what the context menu
        // signal carries.
        const QRect cell = list.visualRect(Window().ListModel().index(Window().ListModel().IndexOfTestItem(&Test(title)), 0));
        Q_EMIT list.customContextMenuRequested(cell.center());
        QMenu& popup = Window().MoreCommands().NorvanMenu();
        // Gives the event loop up to two seconds to show the popup, and stops waiting as soon as
        // it is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isVisible(); }, 2000)) << title;
        QStringList visible;
        for (QAction* x : popup.actions())
            if (x->isVisible() && !x->isSeparator()) visible << x->objectName();
        EXPECT_EQ(visible.contains("Trace2"), shown) << title;
        EXPECT_EQ(visible.contains("Telnet2"), shown) << title;
        // Present for both kinds of test, which shows that the missing items were left out one by
        // one and the popup was not simply empty.
        EXPECT_TRUE(visible.contains("Refreshthishost1")) << title;
        // Closed before the next round, or the wait there would succeed at once on the old popup.
        popup.hide();
    }
}

// Runs the command with a PATH on which no program can be found, and expects the system's own
// error text to reach the operator.
TEST_F(TestCommandsTest, RelatedUrlWithoutADesktopHandlerSaysWhy) {
    const char* old = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = old ? old : "";
    const std::string empty = home_->File("nothing");
    std::filesystem::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
    Test("a1").RelatedURL = "/srv/docs/a1.html";
    SelectTitles({"a1"});
    Window().TestCommands().RelatedURL1Click();
    // Put back before the check, so the rest of the test program has its search path whatever the
    // outcome.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Error : " + SystemErrorText(ENOENT)}));
}

// Alerts need right 2048 and are kept in the settings file; the tray's Start/Stop needs no right, the
// tool button and the menu right 32; the start button leaves the tool bar while monitoring runs.
TEST_F(TestCommandsTest, MonitoringAndAlertCommandsCheckTheirOwnRights) {
    // The right for monitoring alone must not switch alerts off; the same command with 2048 then
    // does.
    SetRights(32);
    Item("DisableAlerts1")->trigger();
    EXPECT_FALSE(form->AlertsDisabled());
    SetRights(2048);
    Item("DisableAlerts1")->trigger();
    EXPECT_TRUE(form->AlertsDisabled());
    // Read straight from the settings file, so the choice must be written when the command runs
    // and not only at exit.
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadString("Norvan", "AlertsDisabled", ""), "1");
    Item("EnableAlerts1")->trigger();
    EXPECT_FALSE(form->AlertsDisabled());

    // Without any right the tool button must do nothing, while the tray item below starts
    // monitoring under the same rights.
    SetRights(0);
    Button("NorvanOnOffBtn")->click();
    EXPECT_FALSE(form->IsMonitoring());
    QAction* trayStartStop = nullptr;
    // The tray's menu is not part of the menu bar that Item searches, so all menus belonging to
    // the window are looked through.
    for (QMenu* m : Window().findChildren<QMenu*>())
        for (QAction* x : m->actions())
            if (x->objectName() == "StartStop1") trayStartStop = x;
    ASSERT_NE(trayStartStop, nullptr);
    trayStartStop->trigger();
    EXPECT_TRUE(form->IsMonitoring());
    QToolBar* bar = Window().findChild<QToolBar*>("ToolBar1");
    ASSERT_NE(bar, nullptr);
    // A tool bar shows or hides a widget through the action that holds it, so visibility is
    // checked on that action and not on the button.
    QAction* startButton = nullptr;
    for (QAction* x : bar->actions())
        if (bar->widgetForAction(x) == Button("NorvanOnOffBtn")) startButton = x;
    ASSERT_NE(startButton, nullptr);
    EXPECT_FALSE(startButton->isVisible());
    Item("StopMonitoring1")->trigger();
    EXPECT_TRUE(form->IsMonitoring());  // the menu needs right 32
    SetRights(32);
    // The same item that was refused two steps earlier; only the right has changed in between.
    Item("StopMonitoring1")->trigger();
    EXPECT_FALSE(form->IsMonitoring());
    EXPECT_TRUE(startButton->isVisible());
    EXPECT_EQ(Button("NorvanOnOffBtn")->text(), "Start");
}

// Search again goes on after the current test; from the last row the list search starts at the first
// again, so a miss there is a miss from the top: no "Start search over?", only the other folders.
TEST_F(TestCommandsTest, SearchAgainAsksToStartOverOnlyWhenItDidNotStartAtTheTop) {
    // From here on the two tests are found by their new titles. With a2 between or before them,
    // both match "relay", and "relay two" stands in the last row.
    Test("a1").Title = "relay one";
    Test("s1").Title = "relay two";
    Window().ListReplaced();
    const std::string startOver = "Could not find \"zzz\"\r\rStart search over?";
    const std::string extend = "Could not find \"zzz\"\r\rExtend the search into other folders?";
    // A search for "zzz" from "relay one" begins below the top, so it offers to start over, and
    // after a Yes also to extend. From "relay two" it wraps to the first row by itself, so only
    // the extension is offered. A miss leaves the selection where it was.
    const struct {
        const char* from;
        const char* text;
        std::vector<int> answers;
        std::vector<std::string> asked;
        const char* selectedAfter;
    } cases[] = {
        {"relay one", "relay", {}, {}, "relay two"},
        {"relay two", "relay", {}, {}, "relay one"},  // the last row: on from the first
        {"relay one", "zzz", {mrNo}, {startOver}, "relay one"},
        {"relay one", "zzz", {mrYes, mrNo}, {startOver, extend}, "relay one"},
        {"relay two", "zzz", {mrNo}, {extend}, "relay two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.text);
        // The text is kept by a Find (its own questions answered No); then the current test is chosen.
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* w) {
            w->findChild<QComboBox*>("FindText")->setEditText(c.text);
            w->findChild<QPushButton*>("FindBtn")->click();
        });
        // Enough for both questions a failed Find can ask; a Find that succeeds leaves them
        // unused.
        prompt.answers = {mrNo, mrNo};
        Window().MoreCommands().Find1Click();
        EXPECT_TRUE(driver.Done());
        const int row = Window().ListModel().IndexOfTestItem(&Test(c.from));
        // Must come after the Find, which may have moved the current row to a match. It sets the
        // current index together with the selection, so the search starts from this row.
        Window().HostList().selectionModel()->setCurrentIndex(
            Window().ListModel().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Discards the Find's questions and any answers it left over, so that only those of the
        // repeated search count.
        prompt.asked.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        Window().MoreCommands().Searchagain1Click();
        EXPECT_EQ(Asked(), c.asked);
        // Exactly one test must be selected before front() is read, which also shows that a hit
        // replaces the old selection instead of adding to it.
        ASSERT_EQ(Window().SelectedTests().size(), 1u);
        EXPECT_EQ(Window().SelectedTests().front()->Title, c.selectedAfter);
    }
}

}  // namespace
}  // namespace nv::testing
