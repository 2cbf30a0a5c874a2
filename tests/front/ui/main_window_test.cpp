// The main window's frame: menu captions from language.ini, menu items without their command yet, the
// tray icon set following results, and the caption following the controller.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/base/ini_file.h"
#include "core/lists/user_list.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_menu.h"
#include "front/ui/quick_log_view.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/unopened_fifos.h"

namespace nv::testing {
namespace {

// The operator "local" with every right is at work while the object lives; the operators and the
// operator before come back at its end, also when an assertion ends the test early.
class TLocalOperatorAtWork {
public:
    TLocalOperatorAtWork() : savedUsers_(UsersList), savedId_(CurrentUserID) {
        TUserRec local;
        local.ID = 1;
        local.Name = "local";
        local.Status = usEnabled;
        local.Rights = 0x1FFF;
        users_.Add(local, true);
        UsersList = &users_;
        CurrentUserID = 1;
    }
    ~TLocalOperatorAtWork() {
        UsersList = savedUsers_;
        CurrentUserID = savedId_;
    }
    TLocalOperatorAtWork(const TLocalOperatorAtWork&) = delete;
    TLocalOperatorAtWork& operator=(const TLocalOperatorAtWork&) = delete;

private:
    TUsersList users_;
    TUsersList* const savedUsers_;
    const decltype(CurrentUserID) savedId_;
};

QString Caption(const ui::TMainWindow& w, const char* name) {
    const QAction* a = ui::FindMenuItem(*w.menuBar(), name);
    return a ? a->text() : QString("<missing %1>").arg(name);
}

TEST_F(MainWindowTest, LanguageFileRenamesMenuItemsByComponentName) {
    WriteFile("language.ini",
              "[MainMenu1]\r\nNewHostList1=&Neu\r\nPingtest2=Pi&ng neu\r\nView1=&Ansicht\r\nLoadHostList1=\r\n"
              "[Other]\r\nSave1=Speichern\r\n");
    const auto& w = OpenWindow();
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"NewHostList1", "&Neu"},       // the File menu's first item
        {"Pingtest2", "Pi&ng neu"},     // an item of a sub-menu (Test, New)
        {"View1", "&Ansicht"},          // a top-level menu
        {"LoadHostList1", "&Load TestList..."},  // an empty value keeps the caption
        {"Save1", "&Save"},             // keys of other sections do not count
        {"Exit1", "&Exit"},             // no key: built-in caption
    };
    for (const auto& c : cases) EXPECT_EQ(Caption(w, c.name), c.caption) << c.name;
    EXPECT_EQ(w.menuBar()->actions().front()->menu()->actions().front()->objectName(), "NewHostList1");
}

// language.ini that exists but cannot be read as a file - a folder, a FIFO no writer opens (the window
// would wait on it for good), /dev/zero through a link - keeps the built-in captions; should the window
// ever wait on the FIFO, a writer opens it after 15 s, which the time shows.
TEST_F(MainWindowTest, UnreadableLanguageFileKeepsBuiltInCaptions) {
    const std::string ini = home_->File("language.ini");
    for (const std::string kind : {"folder", "FIFO", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(ini);
        std::optional<nvtest::UnopenedFifos> fifo;
        if (kind == "folder") std::filesystem::create_directory(ini);
        if (kind == "FIFO") fifo.emplace(std::vector<std::string>{ini});
        if (kind == "link to /dev/zero") std::filesystem::create_symlink("/dev/zero", ini);
        const auto started = std::chrono::steady_clock::now();
        const auto& w = OpenWindow();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(Caption(w, "NewHostList1"), "&New TestList");
        EXPECT_EQ(Caption(w, "Pingtest2"), "Ping test...");
        window.reset();
    }
}

TEST_F(MainWindowTest, ItemsWithoutTheirCommandArePresentAndDisabled) {
    const auto& w = OpenWindow();
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {
        {"Options1", false}, {"Edit1", false}, {"Pingtest2", false},
        {"RSIStatus1", false},  // no remote control in this window's program
        {"Print1", true},    {"About1", true},  {"LocalInfo1", true}, {"IPMonitor1", true}, {"Trace1", true}, {"Telnet1", true}, {"Find1", true}, {"Popupmenuprofiles1", true},
        {"Exit1", true},     {"LoadHostList1", true},  {"StartMonitoring1", true},
        {"StopMonitoring1", false},  // monitoring is off
        {"DisableAlerts1", true},    {"EnableAlerts1", false},
        {"Save1", false},            // nothing modified
    };
    for (const auto& c : cases) {
        const QAction* a = ui::FindMenuItem(*w.menuBar(), c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
    }
}

// The Delete tool button with nothing selected says so and deletes nothing; with a test selected it
// asks and deletes that one.
TEST_F(MainWindowTest, DeleteButtonWithoutASelectionAsksForOne) {
    const TLocalOperatorAtWork local;
    AddTest("gateway", 0);
    AddTest("printer", 0);
    auto& w = OpenWindow();
    form->SetCurrentFolder(0);
    w.ListReplaced();
    auto* del = w.findChild<QToolButton*>("DelBtn");
    ASSERT_NE(del, nullptr);
    w.HostList().clearSelection();
    del->click();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Please, select a test(s)");
    EXPECT_EQ(tests.Count(), 2);
    for (int r = 0; r < w.ListModel().rowCount(); ++r)
        if (TCustomTest* t = w.ListModel().TestAt(r); t && t->Title == "printer") w.HostList().selectRow(r);
    prompt.answers.push_back(mrYes);
    del->click();
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].text, "1 test(s) will be deleted. Are you sure?");
    EXPECT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.Count() > 0 ? tests.GetTest(0)->Title : "", "gateway");
}

// In the test list the space bar refreshes the selected test and Delete removes it after the question,
// as the Test menu's items do.
TEST_F(MainWindowTest, SpaceRefreshesAndDeleteRemovesTheSelectedTestInTheList) {
    const TLocalOperatorAtWork local;
    TCustomTest& gateway = AddTest("gateway", 0);
    AddTest("printer", 0);
    auto& w = OpenWindow();
    form->SetCurrentFolder(0);
    w.ListReplaced();
    w.activateWindow();
    w.HostList().setFocus();
    QApplication::processEvents();
    Select(gateway);
    gateway.RefreshNow = false;
    QTest::keyClick(&w.HostList(), Qt::Key_Space);
    EXPECT_TRUE(gateway.RefreshNow);
    EXPECT_TRUE(prompt.asked.empty());
    prompt.answers.push_back(mrYes);
    QTest::keyClick(&w.HostList(), Qt::Key_Delete);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "1 test(s) will be deleted. Are you sure?");
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.GetTest(0)->Title, "printer");
}

// The desktop session ending closes the window as a system shutdown does: the exit question is not asked
// while monitoring runs, but a modified list still gets the save question, whose Cancel keeps the window
// and answers the session manager with a refusal.
TEST_F(MainWindowTest, TheSessionsEndClosesWithoutTheExitQuestionButAsksToSaveChanges) {
    Edit([](TSettings& s) {
        s.Misc.PromptBeforeExit = true;
        s.Misc.StoreStatistics = false;
    });
    MainFormState = 1;
    auto& w = OpenWindow();
    form->StartMonitoring();
    ASSERT_TRUE(form->IsMonitoring());
    // A close of the operator's own asks first.
    prompt.answers.push_back(mrNo);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Are you sure you want to exit? Monitoring will be terminated.");
    // Modified: the save question, and its Cancel refuses the session's end.
    form->SetModified(true);
    prompt.answers.push_back(mrCancel);
    EXPECT_FALSE(w.SessionEnding(true));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].text, "Changes to the TestList have not been saved. Save now?");
    EXPECT_TRUE(w.isVisible());
    // Unmodified: no question at all; the window closes and monitoring stops.
    form->SetModified(false);
    EXPECT_TRUE(w.SessionEnding(true));
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(form->IsMonitoring());
    MainFormState = 0;
}

TEST_F(MainWindowTest, CaptionAndSaveItemFollowTheController) {
    auto& w = OpenWindow();
    EXPECT_EQ(w.windowTitle(), "YQ-Norvane  [new list]");
    AddTest("gateway", 0);  // an added test marks the list modified
    EXPECT_TRUE(ui::FindMenuItem(*w.menuBar(), "Save1")->isEnabled());
    form->FListFileName = "/srv/lists/office.nvl";
    form->UpdateCaption();
    EXPECT_EQ(w.windowTitle(), "YQ-Norvane  [/srv/lists/office.nvl]");
}

struct TrayStep {
    int test;
    uint8_t status;
};

struct TrayCase {
    const char* name;
    bool unknownIsBad0;
    std::vector<TrayStep> steps;
    int expected;
};

TEST_F(MainWindowTest, TrayIconSetFollowsResults) {
    const TrayCase cases[] = {
        {"good result stays blue", false, {{0, kAlive}}, kTrayIconBlue},
        {"bad result turns red", false, {{0, kDead}}, kTrayIconRed},
        {"unknown result turns yellow", false, {{0, kUnknown}}, kTrayIconYellow},
        {"unknown counts as bad with UnknownIsBad", true, {{0, kUnknown}}, kTrayIconRed},
        {"recovery from bad turns blue", false, {{0, kDead}, {0, kAlive}}, kTrayIconBlue},
        {"recovery with another test unknown turns yellow", false, {{1, kUnknown}, {0, kDead}, {0, kAlive}}, kTrayIconYellow},
        {"unknown then bad elsewhere turns red", false, {{0, kUnknown}, {1, kDead}}, kTrayIconRed},
        {"unknown then good turns blue", false, {{0, kUnknown}, {0, kAlive}}, kTrayIconBlue},
    };
    for (const TrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        tests.Clear(true);
        form->SetBlueTrayIcon();
        TCustomTest& a = AddTest("a", 0);
        AddTest("b", 0);
        a.UnknownIsBad = c.unknownIsBad0;
        auto& w = OpenWindow();
        for (const TrayStep& s : c.steps) tests.GetTest(s.test)->SetStatus(s.status, "reply", 0);
        EXPECT_EQ(form->TrayIconSet(), c.expected);
        EXPECT_EQ(w.ShownTrayIconSet(), c.expected);
        EXPECT_EQ(w.TrayPicture(), ui::TrayIconSets()[static_cast<size_t>(c.expected)].Resting);
    }
}

TEST_F(MainWindowTest, WithoutTheTrayIconResultsLeaveTheSet) {
    Edit([](TSettings& s) { s.Environ.MinToTray = false; });
    TCustomTest& t = AddTest("a", 0);
    const auto& w = OpenWindow();
    EXPECT_FALSE(w.TrayIconActive());
    t.SetStatus(kDead, "down", 0);
    EXPECT_EQ(form->TrayIconSet(), kTrayIconBlue);
}

TEST_F(MainWindowTest, TrayAnimatesWhileMonitoringAndRestsAfterwards) {
    const auto& w = OpenWindow();
    EXPECT_FALSE(w.TrayAnimating());
    form->StartMonitoring();
    EXPECT_TRUE(w.TrayAnimating());
    form->SetRedTrayIcon();
    EXPECT_TRUE(w.TrayAnimating());  // a new set keeps the animation going
    EXPECT_EQ(w.ShownTrayIconSet(), kTrayIconRed);
    form->StopMonitoring();
    EXPECT_FALSE(w.TrayAnimating());
    EXPECT_EQ(w.TrayPicture(), 1);  // Image1, the red set's resting picture
}

}  // namespace
}  // namespace nv::testing

namespace nv::testing {
namespace {

TEST_F(MainWindowTest, LayoutComesFromTheSettingsFileAndGoesBackWithTheControllers) {
    WriteFile("norvan.ini",
              "[Interface]\r\nViewFolders=0\r\nViewFolderLine=1\r\nViewQuickLog=1\r\nViewStatusBar=0\r\n"
              "CalculateFolderColors=0\r\n");
    form->LoadLayout();
    auto& w = OpenWindow();
    const auto hidden = [&w](const char* name) {
        const auto* widget = w.findChild<QWidget*>(name);
        return !widget || widget->isHidden();
    };
    EXPECT_TRUE(hidden("Panel2"));
    EXPECT_FALSE(hidden("Panel4"));
    EXPECT_FALSE(hidden("QuickLogView"));
    EXPECT_TRUE(ui::FindMenuItem(*w.menuBar(), "QuickLog1")->isChecked());
    EXPECT_FALSE(ui::FindMenuItem(*w.menuBar(), "InfoPane1")->isChecked());
    EXPECT_FALSE(form->CalculateFolderColors());

    ui::FindMenuItem(*w.menuBar(), "FoldersTree1")->trigger();
    ui::FindMenuItem(*w.menuBar(), "InfoPane1")->trigger();  // takes the place of the quick log
    form->SetCalculateFolderColors(true);
    form->SaveLayout();
    const TIniFile ini(home_->File("norvan.ini"));
    EXPECT_TRUE(ini.ReadBool("Interface", "ViewFolders", false));
    EXPECT_TRUE(ini.ReadBool("Interface", "ViewInfoPane", false));
    EXPECT_FALSE(ini.ReadBool("Interface", "ViewQuickLog", true));
    EXPECT_FALSE(ini.ReadBool("Interface", "ViewStatusBar", true));
    EXPECT_TRUE(ini.ReadBool("Interface", "CalculateFolderColors", false));
}

// A right click on a pane opens its popup menu (the one open now), or none.
QMenu* RightClick(QWidget& pane) {
    auto* area = qobject_cast<QAbstractScrollArea*>(&pane);
    QWidget* receiver = area ? area->viewport() : &pane;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), receiver->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(receiver, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList Texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// Each pane's popup menu: "Hide this pane" hides the pane as its View item does and unchecks that item;
// the folder tree's menu offers the folder commands too.
TEST_F(MainWindowTest, EachPanesPopupMenuHidesThatPane) {
    AddTest("web", 0).SetStatus(kAlive, "5 ms", 0);
    auto& w = OpenWindow();
    const auto checked = [&](const char* name) { return ui::FindMenuItem(*w.menuBar(), name)->isChecked(); };

    QMenu* tree = RightClick(w.FoldersTree());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->objectName(), "FoldersTreePopup");
    EXPECT_EQ(Texts(*tree), (QStringList{"New folder", "New subfolder...", "Rename", "Delete", "Properties...",
                                         "Resort alphabetically", "Hide this pane"}));
    const auto item = [](const QMenu& m, const char* name) {
        for (QAction* a : m.actions())
            if (a->objectName() == name) return a;
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_FALSE(item(*tree, "NewFolder2")->isEnabled());  // the root has no siblings, as the toolbar's button says
    EXPECT_TRUE(item(*tree, "NewSubfolder2")->isEnabled());
    nvtest::SaveShot(*tree, "folders_tree_popup");
    ASSERT_TRUE(checked("FoldersTree1"));
    item(*tree, "HideTreePane1")->trigger();
    tree->hide();
    EXPECT_FALSE(w.FoldersTree().isVisible());
    EXPECT_FALSE(checked("FoldersTree1"));

    ASSERT_TRUE(w.InfoPane().isVisible());
    QMenu* info = RightClick(w.InfoPane());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->objectName(), "InfoPanePopup");
    EXPECT_EQ(Texts(*info), QStringList{"Hide this pane"});
    nvtest::SaveShot(*info, "info_pane_popup");
    item(*info, "HideInfoPane1")->trigger();
    info->hide();
    EXPECT_FALSE(w.InfoPane().isVisible());
    EXPECT_FALSE(checked("InfoPane1"));

    ui::FindMenuItem(*w.menuBar(), "QuickLog1")->trigger();
    ASSERT_TRUE(w.QuickLogView().isVisible());
    QMenu* log = RightClick(w.QuickLogView());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->objectName(), "QuickLogPopup");
    EXPECT_EQ(Texts(*log), QStringList{"Hide this pane"});
    nvtest::SaveShot(*log, "quick_log_popup");
    item(*log, "HideQuickLog1")->trigger();
    log->hide();
    EXPECT_FALSE(w.QuickLogView().isVisible());
    EXPECT_FALSE(checked("QuickLog1"));
    // With the tree gone the folder line takes its place; the list has the window.
    EXPECT_TRUE(w.findChild<QWidget*>("Panel4")->isVisible());
    QApplication::processEvents();  // the splitters lay the rest out
    nvtest::SaveShot(w, "main_window_panes_hidden");
}

}  // namespace
}  // namespace nv::testing
