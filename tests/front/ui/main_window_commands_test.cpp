// The main window's tool windows, find, print, custom menu and hints, driven as a user would: through
// the menu's commands, the modal windows answered as they come up, printed pages read back with
// pdftotext and started programs recording what they were given.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "core/base/product_basics.h"
#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/settings/settings_helpers.h"
#include "engine/logging/logging.h"
#include "front/custom_menus.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/ui/folders_dlg.h"
#include "front/main_form/main_window_texts.h"
#include "front/program_lookups.h"
#include "widgets/about_box.h"
#include "front/ui/custom_menu_editor.h"
#include "widgets/find_dialog.h"
#include "core/base/color.h"
#include "widgets/monitor_chart.h"
#include "front/ui/info_form.h"
#include "front/ui/ui_colors.h"
#include "front/ui/vt_terminal.h"
#include "core/lists/palette_list.h"
#include "front/ui/ip_monitor_form.h"
#include "front/ui/telnet_form.h"
#include "front/ui/trace_form.h"
#include "engine/net/icmp.h"
#include "tests/support/window_activation.h"
#include "tests/support/loopback_servers.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window_commands.h"
#include "widgets/printing.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/run_tool.h"

// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened, as QUrl::toString() spells them, so a test can
    // compare the whole list at once.
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices calls this through the meta-object system by its name "Open", so it has to
    // stay an invokable slot that takes one QUrl. Renaming it means changing the string passed to
    // setUrlHandler too.
    void Open(const QUrl& url) { opened << url.toString(); }
};

namespace nv::testing {
namespace {

using nvtest::ModalDriver;

// Base of the tests below: the main window's fixture plus the global lists, one signed-in
// operator, an empty custom menu and desktop addresses caught by a recorder. A test opens the
// window itself, after it has prepared its folders, tests and settings.
class CommandsTest : public MainWindowTest {
protected:
    // The base comes first because the rest builds on it. The user list has to exist before the
    // operator is added, and that operator's ID 1 is made current so that commands depending on
    // rights are allowed; a test takes the rights away or changes CurrentUserID to see the
    // difference.
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateGlobalLists();
        TUserRec local;
        local.Name = "local";
        local.ID = 1;
        local.Status = usEnabled;
        local.Rights = 0x1FFF;
        UsersList->Add(local, true);
        CurrentUserID = 1;
        TempUserID = -1;
        // The menu list outlives a single test. Its items go and LastID returns to 0, so new items
        // are numbered from 1 again; the editor tests count on that, for example when the third
        // item made has to get ID 3.
        MenuList().Clear();
        MenuList().LastID = 0;
        // Both schemes are routed to the recorder, so no browser or mail program starts during a
        // test. Qt keeps the pointer to urls, which is why TearDown takes the handlers out again
        // before the fixture is destroyed.
        for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &urls, "Open");
    }
    // Undoes SetUp from the outside in. The window is destroyed while the global lists still
    // exist, and the base is torn down last. A test may already have reset the window; a second
    // reset does nothing.
    void TearDown() override {
        for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
        MenuList().Clear();
        window.reset();
        DestroyGlobalLists();
        CurrentUserID = -1;
        MainWindowTest::TearDown();
    }
    // Goes through the window pointer, so OpenWindow has to have run, and the reference is good
    // only until the window is reset.
    ui::TMainWindowCommands& Cmd() { return window->MoreCommands(); }
    // Looks in the menu bar by object name, not by caption. Most callers trigger the result
    // without a check, so the name has to exist there.
    QAction* Item(const char* name) const { return ui::FindMenuItem(*window->menuBar(), name); }
    // A script that writes each argument it gets on a line of args.txt.
    std::string RecordingProgram() const {
        const std::string script = home_->File("record.sh");
        // The arguments go to a .tmp file that is then renamed to args.txt. WaitForRecord polls
        // for the final name, so it finds either nothing or the finished record, not one that is
        // half written.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << Recorded()
                              << ".tmp' && mv '" << Recorded() << ".tmp' '" << Recorded() << "'\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }
    std::string Recorded() const { return home_->File("args.txt"); }
    // Polls up to 250 times with 20 ms between, about 5 seconds, and returns an empty string when
    // no record appears. The sleep does not run the Qt event loop, so this suits a separate
    // process but not work that needs events in this one.
    std::string WaitForRecord() const {
        for (int i = 0; i < 250; ++i) {
            if (std::filesystem::exists(Recorded())) {
                std::ifstream in(Recorded());
                std::stringstream ss;
                ss << in.rdbuf();
                return ss.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }
    // Find: types the text into the dialog and presses the button.
    static ModalDriver::Step TypeAndPress(const QString& text, const char* button) {
        // Text and button are captured by value because the step runs later, when the dialog is
        // up. An ASSERT in here leaves the step alone; the test that queued it goes on.
        return [text, button](QWidget* w) {
            ASSERT_EQ(w->windowTitle(), "Find");
            auto* combo = w->findChild<QComboBox*>("FindText");
            ASSERT_NE(combo, nullptr);
            combo->setEditText(text);
            w->findChild<QPushButton*>(button)->click();
        };
    }
    // fn blocks while its modal windows are open, and the steps queued in the driver answer them
    // from inside. Steps and scripted prompt answers therefore have to be in place before this
    // call. Afterwards every step must have been used and no window may have come up that no step
    // expected.
    static void Run(ModalDriver& driver, const std::function<void()>& fn) {
        fn();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
    }
    // The texts of the prompts so far, in order. They pile up over a whole test, so a test that
    // wants to look at a later command alone clears prompt.asked first.
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }
    UrlRecorder urls;
};

// --- Find and Search again ---

class FindTest : public CommandsTest {
protected:
    // Alpha holds three tests, two of them with "relay" in the title, and Beta holds one with
    // "Frontend". The current folder is set before the window opens, so the list starts on Alpha
    // and a search for "frontend" has to leave it.
    void SetUp() override {
        CommandsTest::SetUp();
        a = AddFolder("Alpha", 0);
        b = AddFolder("Beta", 0);
        AddTest("mail relay", a);
        AddTest("dns relay two", a);
        AddTest("ftp box", a);
        AddTest("Web Frontend", b);
        form->FCurrentFolderId = a;
        OpenWindow();
        window->ListReplaced();
    }
    // When the selection is not exactly one test this gives its size in angle brackets, such as
    // "<0>", so a failed comparison shows how many were selected.
    std::string Selected() const {
        const auto t = window->SelectedTests();
        return t.size() == 1 ? t.front()->Title : "<" + std::to_string(t.size()) + ">";
    }
    int32_t a = -1, b = -1;
};

TEST_F(FindTest, ATitleOnlyInAnotherFolderShowsThatFolderWithTheTestSelected) {
    ModalDriver driver;
    // TypeAndPress returns a step; here it is built and called at once on the same dialog, so that
    // the picture is taken before the button closes it.
    driver.Then([](QWidget* w) {
        nvtest::SaveShot(*w, "find_dialog");
        TypeAndPress("frontend", "FindBtn")(w);
    });
    // The question comes up inside Find1Click, so its answer has to be waiting before the command
    // runs.
    prompt.answers = {mrYes};
    Run(driver, [&] { Cmd().Find1Click(); });
    // Find starts at the top: only the question about other folders.
    EXPECT_EQ(Asked(), (std::vector<std::string>{ExtendSearchQuestion("frontend")}));
    EXPECT_EQ(form->FCurrentFolderId, b);
    EXPECT_EQ(Selected(), "Web Frontend");

    // Search again from a test in the first folder asks both questions.
    form->SetCurrentFolder(a);
    // Test 1 is "dns relay two". Nothing after it in Alpha holds "frontend", which brings the
    // question about starting over; the pass from the top misses as well, which brings the one
    // about other folders. Two answers are needed, in that order.
    Select(*tests.GetTest(1));
    prompt.asked.clear();
    prompt.answers = {mrYes, mrYes};
    Cmd().Searchagain1Click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{StartOverQuestion("frontend"), ExtendSearchQuestion("frontend")}));
    EXPECT_EQ(form->FCurrentFolderId, b);
    EXPECT_EQ(Selected(), "Web Frontend");
}

TEST_F(FindTest, SearchAgainGoesOnFromTheCurrentTestOrOpensFindWithoutAText) {
    ModalDriver driver;
    driver.Then(TypeAndPress("", "CancelBtn"));
    Run(driver, [&] { Cmd().Searchagain1Click(); });  // nothing kept yet: Find opens
    EXPECT_TRUE(prompt.asked.empty());

    // Case as chosen: "relay" in both tests of the folder.
    driver.Then([](QWidget* w) {
        // The box is ticked before the button is pressed, since the press ends the dialog. The two
        // "Search again" calls below open no dialog and go on with the text kept from here.
        w->findChild<QCheckBox*>("MatchCaseBox")->setChecked(true);
        TypeAndPress("relay", "FindBtn")(w);
    });
    Run(driver, [&] { Cmd().Find1Click(); });
    EXPECT_EQ(Selected(), "mail relay");
    // The search goes on after the selected test: from "mail relay" the next hit is "dns relay
    // two". After that only "ftp box" is left, so the next call runs past the end.
    Cmd().Searchagain1Click();
    EXPECT_EQ(Selected(), "dns relay two");
    EXPECT_TRUE(prompt.asked.empty());
    // Past the last hit: start over (Yes) finds the first again.
    prompt.answers = {mrYes};
    Cmd().Searchagain1Click();
    EXPECT_EQ(Selected(), "mail relay");
    EXPECT_EQ(Asked(), (std::vector<std::string>{StartOverQuestion("relay")}));
}

TEST_F(FindTest, CancelLeavesTheHistoryAndAMissEndsWithTheErrorBox) {
    ModalDriver driver;
    driver.Then(TypeAndPress("zzz", "FindBtn"));
    // The only scripted answer is for the question about other folders. The error box is the
    // second entry in the record and has no answer of its own.
    prompt.answers = {mrYes};
    Run(driver, [&] { Cmd().Find1Click(); });
    EXPECT_EQ(Asked(), (std::vector<std::string>{ExtendSearchQuestion("zzz"), "Could not find \"zzz\""}));
    // Agreeing to look in other folders does not move the list by itself; the folder changes only
    // with a hit.
    EXPECT_EQ(form->FCurrentFolderId, a);

    // The reference is held across the second opening, so the find dialog has to be the same
    // object each time. A new dialog per search would leave it dangling and would lose the
    // history.
    QComboBox& history = Cmd().FindDialog().FindText();
    ASSERT_EQ(history.count(), 1);
    driver.Then(TypeAndPress("other", "CancelBtn"));
    Run(driver, [&] { Cmd().Find1Click(); });
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.itemText(0), "zzz");
    // The text that "Search again" would use is also untouched by the cancelled dialog.
    EXPECT_EQ(Cmd().FindText(), "zzz");
}

// --- the popup menu's "Custom" items ---

class CustomPopupTest : public CommandsTest {
protected:
    // Three items, each showing one rule: the first is limited to method 0, the second to operator
    // 9, and the third has no limit. With a ping test, a TCP test and a change of operator, each
    // rule can be seen working alone.
    void SetUp() override {
        CommandsTest::SetUp();
        TMenuRec pingOnly;
        pingOnly.Name = "Ping %TESTNAME%";
        pingOnly.CommandLine = "ping -c 1 %TESTNAME%";
        pingOnly.AnyTest = 0;
        pingOnly.SetTestKind(0, true);
        MenuList().Add(pingOnly, false);
        TMenuRec others;
        others.Name = "For operator 9";
        others.CommandLine = "true";
        // A limit to certain operators takes three fields together: AnyOperator off, the number of
        // entries in use, and the entries themselves from index 0.
        others.AnyOperator = 0;
        others.OperatorCount = 1;
        others.Operators[0] = 9;
        MenuList().Add(others, false);
        TMenuRec record;
        record.Name = "Record";
        // The program's path is quoted because it may hold blanks, while the two placeholders are
        // not. The values put in for them still have to arrive as one argument each.
        record.CommandLine = "\"" + RecordingProgram() + "\" %TESTNAME% %TASKCOMMENT%";
        MenuList().Add(record, false);
        auto t = CreateTestByMethod(1);
        t->Title = "smtp-gw";
        // Quotes, a semicolon and a command: if a shell read this text, it would create the file
        // x. The click test checks that x does not appear.
        t->Comment = "\"; touch " + home_->File("x") + "\"";
        t->FolderId = 0;
        t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
        // The list takes the test over through the move, so the pointer kept is the one fetched
        // back from the list by the index AddTest returned.
        tcp = tests.GetTest(tests.AddTest(std::move(t), false));
        ping = &AddTest("db-host", 0);
        OpenWindow();
        window->ListReplaced();
    }
    // Calls the handler that prepares the popup without showing the menu, then reads the submenu.
    // A missing or hidden submenu gives an empty list, so "no items" and "not offered" look the
    // same to the caller. Called after each change of selection or operator, as the items are
    // worked out at that moment.
    QStringList CustomCaptions() {
        Cmd().NorvanMenuPopup();
        QMenu* custom = Cmd().NorvanMenu().findChild<QMenu*>("CustomMenu");
        QStringList out;
        if (!custom || !custom->menuAction()->isVisible()) return out;
        for (QAction* a : custom->actions()) out << a->text();
        return out;
    }
    TCustomTest* tcp = nullptr;
    TCustomTest* ping = nullptr;
};

TEST_F(CustomPopupTest, ItemsFollowTheTestsMethodAndTheOperator) {
    Select(*ping);
    // The placeholder in the item's name is already filled in, and the items keep the order of the
    // menu list. The item for operator 9 is left out because the current operator is 1.
    EXPECT_EQ(CustomCaptions(), (QStringList{"Ping db-host", "Record"}));
    Select(*tcp);
    EXPECT_EQ(CustomCaptions(), (QStringList{"Record"}));
    // The window is not told about the change; the next preparation of the popup picks it up. The
    // selected test is the TCP one, so the ping item stays away while the item for operator 9
    // joins in.
    CurrentUserID = 9;
    EXPECT_EQ(CustomCaptions(), (QStringList{"For operator 9", "Record"}));
    window->HostList().clearSelection();
    EXPECT_TRUE(CustomCaptions().isEmpty());
    // The popup's other items are the Test menu's own, or run its commands under captions of their own.
    QStringList names;
    for (QAction* a : Cmd().NorvanMenu().actions()) names << a->objectName();
    EXPECT_TRUE(names.contains("Delete1") && names.contains("Refreshthishost1") && names.contains("Custom1"));

    CurrentUserID = 1;
    Select(*ping);
    // popup() returns at once, unlike exec(), so the test can go on to open the submenu beside it.
    // The events are then processed so that both menus are painted before their pictures are
    // taken.
    Cmd().NorvanMenu().popup(window->mapToGlobal(QPoint(100, 100)));
    QMenu* custom = Cmd().NorvanMenu().findChild<QMenu*>("CustomMenu");
    custom->popup(window->mapToGlobal(QPoint(260, 200)));
    QApplication::processEvents();
    nvtest::SaveShot(Cmd().NorvanMenu(), "popup_menu");
    nvtest::SaveShot(*custom, "popup_custom");
    custom->close();
    Cmd().NorvanMenu().close();
}

TEST_F(CustomPopupTest, AClickStartsTheCommandWithTheCommentAsOneArgument) {
    Select(*tcp);
    // Called for its effect: it fills the submenu for the selected test. The returned captions are
    // not needed.
    CustomCaptions();
    QMenu* custom = Cmd().NorvanMenu().findChild<QMenu*>("CustomMenu");
    ASSERT_EQ(custom->actions().size(), 1);
    custom->actions().front()->trigger();
    // The script writes one line per argument. Two lines therefore prove two arguments; had the
    // comment been split at its blanks, it would have taken several lines.
    EXPECT_EQ(WaitForRecord(), "smtp-gw\n" + tcp->Comment + "\n");
    EXPECT_FALSE(std::filesystem::exists(home_->File("x")));
    EXPECT_TRUE(prompt.asked.empty());

    // An item deleted after the menu was built starts nothing.
    std::filesystem::remove(Recorded());
    // The submenu is not prepared again after the deletion, so the same action is still there to
    // be clicked. The click has to find its item in the list anew and stop when it is gone.
    MenuList().Delete(MenuList().IndexOfName("Record"));
    custom->actions().front()->trigger();
    // That nothing started can only be shown by waiting a while; a program that took longer than
    // this to write its record would go unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(Recorded()));
}

// --- the custom menu editor ---

class MenuEditorTest : public CommandsTest {
protected:
    // Two items with IDs 1 and 2. The record is reused, so "Trace" carries the ping command line
    // as well. The list is also saved, because cancelling the editor restores the items from that
    // file.
    void SetUp() override {
        CommandsTest::SetUp();
        TMenuRec r;
        r.Name = "Ping";
        r.CommandLine = "ping %TESTNAME%";
        MenuList().Add(r, false);
        r.Name = "Trace";
        MenuList().Add(r, false);
        MenuList().SaveToFile(CustomMenuFilePath());
        OpenWindow();
    }
    // The cast is used without a check: w has to be the menu editor, which is so in the first step
    // of each test that calls this.
    static ui::TPMenuForm& Form(QWidget* w) { return *qobject_cast<ui::TPMenuForm*>(w); }
    // Answers the next input box with text (or cancels it).
    static ModalDriver::Step Answer(const QString& title, const QString& text, bool ok = true) {
        // A wrong title is reported but the box is still answered, so that the editor is not left
        // waiting. The text is set before accept(), as the editor reads it once the box has
        // closed.
        return [title, text, ok](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), title);
            auto* box = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(box, nullptr);
            box->setTextValue(text);
            ok ? box->accept() : box->reject();
        };
    }
};

TEST_F(MenuEditorTest, CancelAfterARenameRestoresTheNameFromTheFile) {
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Custom menu profiles");
        nvtest::SaveShot(*w, "custom_menu_editor");
        // RenameItem opens an input box and blocks until that is answered. Started by a timer of 0
        // ms, it runs after this step has returned, which frees the driver to handle the box with
        // its next step. With w as the context, the call is dropped if the dialog is already gone.
        QTimer::singleShot(0, w, [w] {
            // Returns after the second step has answered the input box, so the next line already
            // sees the new name in the tree. The rename is thus real before the dialog is
            // rejected.
            Form(w).RenameItem();
            EXPECT_EQ(Form(w).Items().topLevelItem(0)->text(0), "Pinger");
            qobject_cast<QDialog*>(w)->reject();
        });
    });
    driver.Then(Answer("Rename menu item", "Pinger"));
    Run(driver, [&] { EXPECT_FALSE(ui::EditCustomMenus(window.get())); });
    ASSERT_EQ(MenuList().Count(), 2);
    EXPECT_EQ(MenuList().Item(0).Name, "Ping");
}

TEST_F(MenuEditorTest, NewItemsTakeTheNextIdAndDuplicatesAreRefusedAndOkSaves) {
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        QTimer::singleShot(0, w, [w] {
            ui::TPMenuForm& f = Form(w);
            f.DeleteItem();  // Ping (id 1) goes; Trace is selected
            EXPECT_EQ(f.Items().selectedItems().front()->text(0), "Trace");
            // Each NewItem takes the next queued answer, so the calls here and the answers below
            // have to stay in the same order. The refusal goes through the prompt record, not
            // through a driver step.
            f.NewItem();     // "Trace" again: refused
            f.NewItem();     // "Whois": id 3
            f.CmdLineEdit().setEditText("  whois %TESTNAME%  ");
            // Method kinds count once "some tests" is chosen. Row 1 of the list stands for kind 1,
            // so the saved item has AnyTest 0, kind 1 set and kind 0 not.
            f.SomeTestsButton().setChecked(true);
            f.TestsList().item(1)->setCheckState(Qt::Checked);
            qobject_cast<QDialog*>(w)->accept();
        });
    });
    driver.Then(Answer("New menu item", "Trace"));
    driver.Then(Answer("New menu item", "Whois"));
    Run(driver, [&] { EXPECT_TRUE(ui::EditCustomMenus(window.get())); });
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Menu item \"Trace\" already exists"}));
    // A second list is loaded from the file, so the checks below see what was written and not just
    // what the editor left in memory.
    TMenuList saved;
    saved.LoadFromFile(CustomMenuFilePath());
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.Item(1).Name, "Whois");
    // Ping's ID 1 is free again and only one item is left when "Whois" is made, yet it gets 3: IDs
    // go on from the last one given and are not reused.
    EXPECT_EQ(saved.Item(1).ID, 3);
    EXPECT_EQ(saved.Item(1).CommandLine, "whois %TESTNAME%");
    EXPECT_EQ(saved.Item(1).AnyTest, 0);
    EXPECT_TRUE(saved.Item(1).HasTestKind(1));
    EXPECT_FALSE(saved.Item(1).HasTestKind(0));
}

// Names are taken without their surrounding blanks: blanks alone add nothing, " Trace " is the existing
// "Trace", and a copy and a rename keep the trimmed name.
TEST_F(MenuEditorTest, NamesAreTrimmedBeforeTheyAreCheckedAndKept) {
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        // Six calls, six answers, in the same order. Just one of them leads to a message: blank
        // names are dropped in silence, while " Trace " is trimmed to a name already taken. The
        // copy becomes the current item, so both renames act on "Lookup", and the original "Whois"
        // stays.
        QTimer::singleShot(0, w, [w] {
            ui::TPMenuForm& f = Form(w);
            f.NewItem();     // blanks only: nothing
            f.NewItem();     // " Trace ": refused
            f.NewItem();     // "  Whois  " becomes "Whois"
            f.CopyItem();    // copy of Whois as "Lookup"
            f.RenameItem();  // Lookup renamed to blanks: nothing
            f.RenameItem();  // then to " Dig "
            qobject_cast<QDialog*>(w)->accept();
        });
    });
    driver.Then(Answer("New menu item", "   "));
    driver.Then(Answer("New menu item", " Trace "));
    driver.Then(Answer("New menu item", "  Whois  "));
    driver.Then(Answer("Copy menu item", "\tLookup "));
    driver.Then(Answer("Rename menu item", "  "));
    driver.Then(Answer("Rename menu item", " Dig "));
    Run(driver, [&] { EXPECT_TRUE(ui::EditCustomMenus(window.get())); });
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Menu item \"Trace\" already exists"}));
    TMenuList saved;
    saved.LoadFromFile(CustomMenuFilePath());
    std::vector<std::string> names;
    for (int i = 0; i < saved.Count(); ++i) names.push_back(saved.Item(i).Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ping", "Trace", "Whois", "Dig"}));
}

TEST_F(MenuEditorTest, FortyCheckedOperatorsKeepTheFirstThirtyTwo) {
    // IDs 100 to 139. With the operator from SetUp, who was added first, the list has 41 rows.
    for (int i = 0; i < 40; ++i) {
        TUserRec u;
        u.Name = "op" + std::to_string(i);
        u.ID = 100 + i;
        UsersList->Add(u, true);
    }
    // The form is used without being shown: it starts on the first item, and StoreEdits writes the
    // controls back into the menu list directly.
    ui::TPMenuForm f(MenuList());
    f.SomeOperatorsButton().setChecked(true);
    ASSERT_EQ(f.UserList().count(), 41);
    for (int i = 0; i < f.UserList().count(); ++i) f.UserList().item(i)->setCheckState(Qt::Checked);
    f.StoreEdits();
    const TMenuRec& r = MenuList().Item(0);
    EXPECT_EQ(r.AnyOperator, 0);
    // 41 rows are checked but an item has room for 32 operators. The first row is ID 1, then op0
    // to op30 fill the other 31 places, the last with 130; op31, ID 131, is the first one left
    // out.
    ASSERT_EQ(r.OperatorCount, 32);
    EXPECT_EQ(r.Operators[0], 1);     // local, first in the list
    EXPECT_EQ(r.Operators[31], 130);  // op30
    EXPECT_FALSE(TMenuList::HasOperator(r, 131));
}

TEST_F(MenuEditorTest, WithoutTheRightTheEditorDoesNotOpen) {
    // The record in the list is changed in place. The driver gets no steps, so a window that
    // opened all the same would count as unexpected.
    UsersList->FindByID(1)->Rights = 0;
    ModalDriver driver;
    Run(driver, [&] { EXPECT_FALSE(ui::EditCustomMenus(window.get())); });
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(TempUserID, -1);
}

// --- print ---

class PrintCommandTest : public CommandsTest {
protected:
    // The program's shared printer is set to write a PDF into the test's own folder. Accepting the
    // print dialog unchanged then makes a file that the command-line tools can read back.
    void SetUp() override {
        CommandsTest::SetUp();
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(QString::fromStdString(pdf()));
    }
    std::string pdf() const { return home_->File("out.pdf"); }
    // The caption is written through a reference when the dialog appears, so the caller's string
    // has to live until Run returns.
    static ModalDriver::Step Print(QString& caption) {
        return [&caption](QWidget* w) {
            caption = w->windowTitle();
            qobject_cast<QDialog*>(w)->accept();
        };
    }
    // Needs a finished PDF. When the pictures folder is set in the environment, the file is first
    // copied there under the test's name, replacing an older one. The -layout switch keeps the
    // columns in place, and the dash sends the text to standard output.
    std::string Text() const {
        const char* shots = std::getenv("NORVANE_UI_SHOTS");
        if (shots && *shots)
            std::filesystem::copy_file(pdf(),
                                       std::string(shots) + "/" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        return nvtest::RunTool("pdftotext -layout '" + pdf() + "' -");
    }
};

TEST_F(PrintCommandTest, TheTestListPrintsWithTheWindowsCaption) {
    AddTest("db-host", 0);
    AddTest("mail-relay", 0);
    OpenWindow();
    window->ListReplaced();
    QString caption;
    ModalDriver driver;
    driver.Then(Print(caption));
    Run(driver, [&] { Cmd().Print1Click(); });
    EXPECT_EQ(caption, "Print  [new list]");
    const std::string text = Text();
    EXPECT_NE(text.find("db-host"), std::string::npos) << text;
    EXPECT_NE(text.find("mail-relay"), std::string::npos) << text;
    // pdfinfo lists the document's properties, so this checks the title given to the print job,
    // not words on the page.
    EXPECT_NE(nvtest::RunTool("pdfinfo '" + pdf() + "'").find("YQ-Norvane  [new list]"), std::string::npos);
}

TEST_F(PrintCommandTest, LocalInfoPrintsItsLinesWhenItIsTheActiveWindow) {
    OpenWindow();
    Cmd().LocalInfo1Click();
    ui::TInfoForm* info = Cmd().InfoForm();
    ASSERT_NE(info, nullptr);
    // Print takes what belongs to the active window. Without this step the main window could still
    // be active, and the test list would be printed in place of the information.
    ASSERT_TRUE(nvtest::ActivateAndSettle(*info));
    QString caption;
    ModalDriver driver;
    driver.Then(Print(caption));
    Run(driver, [&] { Cmd().Print1Click(); });
    EXPECT_EQ(caption, "Print  [Local Info]");
    const std::string text = Text();
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
    // header.
    for (const char* line : {"OS Version: Linux", "Number of Processors", "Total Physical", "Max UDP Size", "65507",
                             "Connection detected"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(nvtest::RunTool("pdfinfo '" + pdf() + "'").find("Norvane [Local Info]"), std::string::npos);
}

// --- tool windows, about box, web pages ---

TEST_F(CommandsTest, LocalInfoOpensOnceAndComesForward) {
    OpenWindow();
    Item("LocalInfo1")->trigger();
    ui::TInfoForm* info = Cmd().InfoForm();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), "Local Info");
    EXPECT_TRUE(info->isVisible());
    QTreeWidget& tree = info->InfoTree();
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) names << tree.topLevelItem(i)->text(0);
    EXPECT_TRUE(names.front().startsWith("OS Version: "));
    for (const char* n : {" CPU  ", "Processor Model", "Total Swap", " Sockets  ", "Local Host Name", " Default route  ",
                          " Internet connection status  ", "System uses proxy"})
        EXPECT_TRUE(names.contains(n)) << n;
    // The first line, the whole system version, is drawn whole.
    QTreeWidgetItem* os = tree.topLevelItem(0);
    // The width of the text in the tree's own font is compared with the width of the row as laid
    // out, so a column that cuts the line short fails here. The next check keeps the window from
    // simply growing past the screen.
    const int needed = tree.fontMetrics().horizontalAdvance(os->text(0));
    EXPECT_GE(tree.visualItemRect(os).width(), needed) << os->text(0).toStdString();
    EXPECT_LE(info->width(), info->screen()->availableGeometry().width());
    nvtest::SaveShot(*info, "local_info");
    // The count is taken before the click, so only the difference matters and not how often
    // opening filled the tree.
    const int fills = info->FillCount();
    info->findChild<QPushButton*>("RefreshBtn")->click();
    EXPECT_EQ(info->FillCount(), fills + 1);
    Item("LocalInfo1")->trigger();
    EXPECT_EQ(Cmd().InfoForm(), info);
    EXPECT_EQ(window->findChildren<ui::TInfoForm*>().size(), 1);
    // Closing hides the window but keeps the object, which is why the pointer may still be asked
    // about its visibility on the next line.
    info->findChild<QPushButton*>("CloseBtn")->click();
    EXPECT_FALSE(info->isVisible());
}

// The monitor palette's list colours and the settings' fonts reach the trace and telnet text and the
// local information, when the windows open and again whenever the settings are applied.
TEST_F(CommandsTest, ToolWindowsTakeThePalettesColoursAndTheFonts) {
    // A copy of the default palette with two colours changed, so whatever differs from the default
    // later comes from these two entries. It is found through its ID, 7, which the settings below
    // name as the monitor palette.
    TPaletteRec dark = DefaultPalette();
    dark.Name = "Dark";
    dark.ID = 7;
    dark.Colors[0].Background = 0x203040;  // blue, green, red: #403020
    dark.Colors[11].Text = 0x80FFC0;       // #c0ff80
    PalettesList->Add(dark, true);
    Edit([](TSettings& s) {
        s.Interface.DefaultMonPaletteID = 7;
        s.Environ.FontName = "DejaVu Serif";
        s.Environ.FontSize = 13;
        s.Environ.TelnetFontName = "DejaVu Sans Mono";
        s.Environ.TelnetFontSize = 11;
    });
    OpenWindow();
    Item("Trace1")->trigger();
    Item("Telnet1")->trigger();
    Item("LocalInfo1")->trigger();
    QPlainTextEdit* trace = Cmd().TraceForm().TraceMemo();
    QPlainTextEdit* telnet = Cmd().TelnetForm().TelnetMemo();
    // Grabs the viewport and reads a painted pixel near its corner, where no text is expected, so
    // the colour checked is the one really drawn and not just one set in a palette. name() gives
    // it as #rrggbb.
    const auto background = [](QPlainTextEdit* memo) {
        return QColor(memo->viewport()->grab().toImage().pixel(3, 3)).name().toStdString();
    };
    for (QPlainTextEdit* memo : {trace, telnet}) {
        EXPECT_EQ(background(memo), "#403020") << memo->objectName().toStdString();
        EXPECT_EQ(memo->font().family(), "DejaVu Serif");
        EXPECT_EQ(memo->font().pointSize(), 13);
    }
    EXPECT_EQ(Cmd().InfoForm()->font().family(), "DejaVu Serif");
    // The terminal has font settings of its own, which is why it differs from the memo in the same
    // window.
    EXPECT_EQ(Cmd().TelnetForm().EmulVT1()->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(Cmd().TelnetForm().EmulVT1()->font().pointSize(), 11);
    trace->appendPlainText("  1    <1 ms   127.0.0.1");
    nvtest::SaveShot(Cmd().TraceForm(), "trace_palette_font");
    // The options' Save applies the settings again: the open windows follow.
    Edit([](TSettings& s) {
        // The palette goes back to ID 0, and the checks below expect the default colours. The size
        // drops from 13 to 9, so that each value is seen to change in windows that are already
        // open.
        s.Interface.DefaultMonPaletteID = 0;
        s.Environ.FontSize = 9;
    });
    form->ApplySettings(false);
    const std::string defaultBackground =
        QColor(ui::ToQColor(DefaultPalette().Colors[0].Background)).name().toStdString();
    EXPECT_EQ(background(trace), defaultBackground);
    EXPECT_EQ(background(telnet), defaultBackground);
    EXPECT_EQ(trace->font().pointSize(), 9);
    EXPECT_EQ(Cmd().InfoForm()->font().pointSize(), 9);
}

// A click on the tray icon brings the window back from the task bar with the open tool windows in
// front of it; closed ones stay closed.
TEST_F(CommandsTest, TheTrayClickBringsTheOpenToolWindowsForward) {
    ui::TMainWindow& w = OpenWindow();
    Item("Trace1")->trigger();
    Item("IPMonitor1")->trigger();
    // Created, then hidden: this window exists but is closed, which is the case that must not come
    // forward with the others.
    Cmd().IPMonForm()->hide();
    // Maximised first, so that returning to that state can be told from merely returning to normal
    // size.
    w.showMaximized();
    w.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());
    // The main window is made active beforehand, so the trace window can be the active one
    // afterwards only because the click brought it there.
    QApplication::setActiveWindow(&w);
    w.RxTrayIcon1Click();
    QApplication::processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isMaximized()) << "back in the state it was minimised from";
    EXPECT_TRUE(Cmd().TraceForm().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &Cmd().TraceForm());
    EXPECT_FALSE(Cmd().IPMonForm()->isVisible());
    // The tray menu's "&Show" brings the window alone.
    QApplication::setActiveWindow(&w);
    w.showMinimized();
    // The trace window is still open, yet the main window ends up active: this path does not bring
    // the tool windows forward as the click does.
    w.RestoreFromTray();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w);
}

TEST_F(CommandsTest, IPMonitorOpensOnceAndTakesChangedSettings) {
    OpenWindow();
    ASSERT_TRUE(Item("IPMonitor1")->isEnabled());
    Item("IPMonitor1")->trigger();
    ui::TIPMonForm* mon = Cmd().IPMonForm();
    ASSERT_NE(mon, nullptr);
    EXPECT_EQ(mon->windowTitle(), "IP-Monitor");
    EXPECT_TRUE(mon->isVisible());
    Item("IPMonitor1")->trigger();
    EXPECT_EQ(Cmd().IPMonForm(), mon);
    // The options dialog's OK applies the settings through the controller; the window follows.
    TSettings s = *Settings();
    s.IPMonitor.MonTime = 3000;
    s.IPMonitor.Color[0] = 9;
    PublishSettings(s);
    form->ApplySettings(false);
    EXPECT_EQ(mon->MonitorTimer().interval(), 3000);
    EXPECT_EQ(mon->KSMonitor1().Color(), StandardColor(9));
    mon->close();
}

TEST_F(CommandsTest, TelnetOpensEmptyOrWithTheSelectedTestsHost) {
    OpenWindow();
    Item("Telnet1")->trigger();
    ui::TTelnetForm& telnet = Cmd().TelnetForm();
    EXPECT_EQ(telnet.windowTitle(), "Telnet");
    EXPECT_TRUE(telnet.isVisible());
    EXPECT_FALSE(telnet.Running());
    // From a test: the host goes in and the session starts at once (nothing listens on this port).
    const int port = nvtest::ClosedTcpPort();
    // The port is typed in before the command runs, and starting from a test fills in the host
    // alone. The attempt is then refused quickly on this computer, so the session ends by itself.
    telnet.TelnetPort()->setEditText(QString::number(port));
    TCustomTest& t = AddTest("gateway", 0);
    t.Params().SetText(0, "127.0.0.1");
    window->ListReplaced();
    Select(t);
    Item("Telnet2")->trigger();
    EXPECT_EQ(telnet.TelnetHost()->currentText(), "127.0.0.1");
    EXPECT_EQ(telnet.TelnetMemo()->Lines().value(0), "Connecting to 127.0.0.1 ...");
    // Waits at most about 2 seconds. qWait keeps the event loop running, so the window can take in
    // the end of the session; a plain sleep would hold that up.
    for (int i = 0; i < 200 && telnet.Running(); ++i) QTest::qWait(10);
    EXPECT_TRUE(telnet.TelnetMemo()->LastLine().startsWith("Error: "));
    telnet.close();
}

// The list's popup offers Trace and Telnet only for the tests of network methods, whose host the tool
// window then takes: the host part of a URL, a DNS test's server.
class ToolItemsPopupTest : public CommandsTest {
protected:
    // Makes a test of a given method whose first parameter is set, which is where the host, URL or
    // server of these methods goes. It has no schedule, alert profile or agent. The reference
    // returned is to the test the list now owns.
    TCustomTest& AddOfMethod(int method, const std::string& title, const std::string& firstField) {
        auto t = CreateTestByMethod(method);
        t->Title = title;
        t->FolderId = 0;
        t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
        t->Params().SetText(0, firstField);
        return *tests.GetTest(tests.AddTest(std::move(t), false));
    }
    // Searches the popup's top level by object name and gives null when there is none. This is the
    // counterpart of Item, which searches the menu bar.
    QAction* PopupItem(const char* name) {
        for (QAction* a : Cmd().NorvanMenu().actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
};

TEST_F(ToolItemsPopupTest, TraceAndTelnetShowOnlyForNetworkTests) {
    struct Case {
        int method;
        const char* kind;
        bool shown;
    };
    // The choice goes by the method and not by whether a test uses the network at all: "url" is
    // offered the tools while "http", "ntp" and "udp" are not.
    const Case kCases[] = {{0, "ping", true},         {1, "tcp", true},        {2, "url", true},
                           {23, "smtp", true},        {24, "pop3", true},      {25, "imap", true},
                           {26, "dns", true},         {27, "ldap", true},      {28, "trace", true},
                           {3, "drive space", false}, {6, "external", false},  {16, "process", false},
                           {18, "snmp", false},       {33, "udp", false},      {34, "ntp", false},
                           {36, "http", false},       {37, "text log", false}};
    std::vector<TCustomTest*> added;
    // Every test gets the same address, so the method is the one thing that can make the items
    // appear or vanish.
    for (const Case& c : kCases) added.push_back(&AddOfMethod(c.method, c.kind, "127.0.0.1"));
    OpenWindow();
    window->ListReplaced();
    // Fetched once and reused for every test, so preparing the popup has to update these actions
    // and not replace them.
    QAction* trace = PopupItem("Trace2");
    QAction* telnet = PopupItem("Telnet2");
    ASSERT_TRUE(trace && telnet);
    EXPECT_EQ(trace->text(), "&Trace");
    EXPECT_EQ(telnet->text(), "T&elnet");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        Select(*added[i]);
        // The states are brought up to date here, after the selection. In the popup an unsuitable
        // item is hidden, while in the Test menu it is only disabled.
        Cmd().NorvanMenuPopup();
        EXPECT_EQ(trace->isVisible(), kCases[i].shown) << kCases[i].kind;
        EXPECT_EQ(telnet->isVisible(), kCases[i].shown) << kCases[i].kind;
        // The Test menu's items act on the same tests.
        EXPECT_EQ(Item("Trace2")->isEnabled(), kCases[i].shown) << kCases[i].kind;
        EXPECT_EQ(Item("Telnet2")->isEnabled(), kCases[i].shown) << kCases[i].kind;
    }
    window->HostList().clearSelection();
    Cmd().NorvanMenuPopup();
    EXPECT_FALSE(trace->isVisible());
    EXPECT_FALSE(telnet->isVisible());
    EXPECT_FALSE(Item("Telnet2")->isEnabled());

    Select(*added[0]);
    Cmd().NorvanMenu().popup(window->mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    nvtest::SaveShot(Cmd().NorvanMenu(), "popup_menu_network_test");
    Cmd().NorvanMenu().close();
}

TEST_F(ToolItemsPopupTest, ThePopupsTelnetTakesTheUrlsHostAndTheDnsServer) {
    TCustomTest& url = AddOfMethod(2, "portal", "http://127.0.0.2:8080/status?x=1");
    TCustomTest& dns = AddOfMethod(26, "resolver", "127.0.0.3");
    OpenWindow();
    window->ListReplaced();
    ui::TTelnetForm& telnet = Cmd().TelnetForm();
    // This port has to survive both commands: the 8080 in the URL must not replace it, since only
    // the host is expected to be taken over.
    telnet.TelnetPort()->setEditText(QString::number(nvtest::ClosedTcpPort()));
    for (const auto& [test, host] : {std::pair<TCustomTest*, QString>{&url, "127.0.0.2"}, {&dns, "127.0.0.3"}}) {
        Select(*test);
        Cmd().NorvanMenuPopup();
        QAction* item = PopupItem("Telnet2");
        ASSERT_TRUE(item && item->isVisible()) << test->Title;
        item->trigger();
        EXPECT_EQ(telnet.TelnetHost()->currentText(), host);
        EXPECT_TRUE(telnet.isVisible());
        EXPECT_EQ(telnet.TelnetMemo()->Lines().value(0), "Connecting to " + host + " ...");
        // The first session has to be over before the next one is started from the other test; the
        // wait is capped at about 2 seconds.
        for (int i = 0; i < 200 && telnet.Running(); ++i) QTest::qWait(10);
        EXPECT_FALSE(telnet.Running());
        telnet.TelnetMemo()->Clear();
    }
    telnet.close();
}

// The popup's items on the selection read as the selection's commands, follow the Test menu's states and
// run its commands on the selected tests.
TEST_F(ToolItemsPopupTest, TheSelectionItemsCarryTheirOwnCaptionsAndRunTheTestMenusCommands) {
    TCustomTest& a = AddOfMethod(0, "alpha", "127.0.0.1");
    TCustomTest& b = AddOfMethod(0, "beta", "127.0.0.1");
    OpenWindow();
    window->ListReplaced();
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case kCases[] = {{"Disablehost1", "&Disable selected test(s)"},
                           {"Enablehost1", "E&nable selected test(s)"},
                           {"Refreshthishost1", "Refresh selected test(s)"},
                           {"ResetHost", "Reset selected host(s)"}};
    for (const Case& c : kCases) {
        QAction* item = PopupItem(c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->text(), c.caption);
    }
    // Nothing selected: none of them is offered.
    window->HostList().clearSelection();
    Cmd().NorvanMenuPopup();
    for (const Case& c : kCases) EXPECT_FALSE(PopupItem(c.name)->isEnabled()) << c.name;

    window->HostList().selectAll();
    Cmd().NorvanMenuPopup();
    // The two items exclude each other here: with both tests enabled only disabling is offered,
    // and after the click only enabling. The popup is prepared again before each check, as the
    // states are not expected to follow by themselves.
    EXPECT_TRUE(PopupItem("Disablehost1")->isEnabled());
    EXPECT_FALSE(PopupItem("Enablehost1")->isEnabled());
    PopupItem("Disablehost1")->trigger();
    EXPECT_TRUE(a.Disabled);
    EXPECT_TRUE(b.Disabled);
    Cmd().NorvanMenuPopup();
    EXPECT_FALSE(PopupItem("Disablehost1")->isEnabled());
    EXPECT_TRUE(PopupItem("Enablehost1")->isEnabled());
    PopupItem("Enablehost1")->trigger();
    EXPECT_FALSE(a.Disabled);
    EXPECT_FALSE(b.Disabled);

    Select(b);
    // Both flags are cleared because the steps before may have set them. With only "beta"
    // selected, a flag on "alpha" would mean the command had gone beyond the selection.
    a.RefreshNow = false;
    b.RefreshNow = false;
    Cmd().NorvanMenuPopup();
    PopupItem("Refreshthishost1")->trigger();
    EXPECT_FALSE(a.RefreshNow);
    EXPECT_TRUE(b.RefreshNow);

    // A count other than zero is put in by hand, so that the reset has something to clear.
    b.PassedCount = 7;
    PopupItem("ResetHost")->trigger();
    EXPECT_EQ(b.PassedCount, 0);
    // The Test menu keeps its own captions.
    EXPECT_EQ(Item("DisableTest1")->text(), "D&isable");
    EXPECT_EQ(Item("Refresh1")->text(), "&Refresh");

    Cmd().NorvanMenu().popup(window->mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    nvtest::SaveShot(Cmd().NorvanMenu(), "popup_menu_selection_items");
    Cmd().NorvanMenu().close();
}

// The Add button drops down the Test menu's "New" items, one per method; each opens the editor on it.
TEST_F(CommandsTest, TheAddButtonDropsDownOneNewItemPerMethod) {
    OpenWindow();
    auto* add = window->findChild<QToolButton*>("AddBtn");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_TRUE(add->menu());
    // It is the same menu object as in the menu bar, not a copy, so a method added there appears
    // under the button too.
    EXPECT_EQ(add->menu(), Item("New1")->menu());
    std::vector<QAction*> methods;
    for (QAction* a : add->menu()->actions())
        if (!a->isSeparator()) methods.push_back(a);
    // Separators are skipped, so the count is of the "New" items alone and has to equal the number
    // of method names; the first item belongs to method 0.
    ASSERT_EQ(methods.size(), TestMethodNames.size());
    EXPECT_EQ(methods.front()->objectName(), "Pingtest2");
    EXPECT_EQ(methods.front()->text().toStdString(), std::string(TestMethodNames[0]) + " test...");
    // The tool bar's captions.
    const std::pair<const char*, const char*> kCaptions[] = {
        {"AddBtn", "Add"}, {"EditBtn", "Edit"}, {"DelBtn", "Remove"}, {"NorvanOnOffBtn", "Start"},
        {"AlertBtn", "Enable Alerts"}, {"FolderColorsBtn", "Use color palette"}, {"NewFolderBtn", "New folder"}};
    for (const auto& [name, caption] : kCaptions) {
        auto* b = window->findChild<QToolButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->text(), caption) << name;
    }
    nvtest::SaveShot(*window, "main_window_add_drop_down");
}

// The trace window with a finished trace to this computer's loopback, started from the selected test.
class TraceCommandTest : public CommandsTest {
protected:
    // Opens the window empty through "Trace1", then starts a trace with "Trace2" from a test on
    // the loopback address. It waits up to about 5 seconds for the end and activates the trace
    // window, because Find looks at the active window. The host names file is written before the
    // main window is opened.
    ui::TTraceForm& TraceFromTest() {
        std::ofstream(home_->File("HostName.lst")) << "LOCALHOST      This computer\n";
        OpenWindow();
        Item("Trace1")->trigger();
        EXPECT_EQ(Cmd().TraceForm().windowTitle(), "Trace");
        TCustomTest& t = AddTest("loopback", 0);
        t.Params().SetText(0, "127.0.0.1");
        window->ListReplaced();
        Select(t);
        Item("Trace2")->trigger();
        ui::TTraceForm& trace = Cmd().TraceForm();
        for (int i = 0; i < 500 && trace.Tracing(); ++i) QTest::qWait(10);
        EXPECT_TRUE(nvtest::ActivateAndSettle(trace));
        return trace;
    }
};

TEST_F(TraceCommandTest, TraceOpensAndFindSearchesItsText) {
    // Sending ICMP echoes can need rights this process may not have; the test is then skipped and
    // does not fail.
    if (IcmpState() != 0) GTEST_SKIP() << "this process cannot send ICMP echoes";
    ui::TTraceForm& trace = TraceFromTest();
    EXPECT_EQ(trace.TraceHost()->currentText(), "127.0.0.1");
    const QString text = trace.TraceMemo()->toPlainText();
    EXPECT_TRUE(text.startsWith("Tracing route to 127.0.0.1 [127.0.0.1]\nHop 1   IP 127.0.0.1")) << text.toStdString();
    // Find works on the trace text while that window is active.
    ModalDriver driver;
    driver.Then(TypeAndPress("Hop 1", "FindBtn"));
    Run(driver, [&] { Cmd().Find1Click(); });
    EXPECT_EQ(trace.TraceMemo()->textCursor().selectedText(), "Hop 1");
    EXPECT_TRUE(prompt.asked.empty());
    // F3 is pressed in the trace window: it is active again once the find dialog has gone.
    ASSERT_TRUE(nvtest::ActivateAndSettle(trace));
    // Search again finds no second hop: the question to start over, and from the top the first hop again.
    trace.TraceMemo()->moveCursor(QTextCursor::End);
    prompt.answers = {mrYes};
    Cmd().Searchagain1Click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{StartOverQuestion("Hop 1")}));
    EXPECT_EQ(trace.TraceMemo()->textCursor().selectedText(), "Hop 1");
    // Answered No, nothing more is asked and the text is not searched from the top.
    trace.TraceMemo()->moveCursor(QTextCursor::End);
    prompt.asked.clear();
    prompt.answers = {mrNo};
    Cmd().Searchagain1Click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{StartOverQuestion("Hop 1")}));
    EXPECT_TRUE(trace.TraceMemo()->textCursor().selectedText().isEmpty());
    EXPECT_TRUE(window->SelectedTests().size() == 1);  // the test list was not searched
}

TEST_F(PrintCommandTest, TheTraceTextPrintsWhenItIsTheActiveWindow) {
    if (IcmpState() != 0) GTEST_SKIP() << "this process cannot send ICMP echoes";
    std::ofstream(home_->File("HostName.lst")) << "LOCALHOST      This computer\n";
    OpenWindow();
    TCustomTest& t = AddTest("loopback", 0);
    t.Params().SetText(0, "127.0.0.1");
    window->ListReplaced();
    Select(t);
    // Started straight from the selected test, without opening the trace window first; the command
    // does both.
    Item("Trace2")->trigger();
    ui::TTraceForm& trace = Cmd().TraceForm();
    for (int i = 0; i < 500 && trace.Tracing(); ++i) QTest::qWait(10);
    ASSERT_TRUE(nvtest::ActivateAndSettle(trace));
    QString caption;
    ModalDriver driver;
    driver.Then(Print(caption));
    Run(driver, [&] { Cmd().Print1Click(); });
    EXPECT_EQ(caption, "Print  [Trace]");
    const std::string text = Text();
    EXPECT_NE(text.find("Tracing route to 127.0.0.1 [127.0.0.1]"), std::string::npos) << text;
    EXPECT_NE(text.find("Done"), std::string::npos) << text;
    EXPECT_NE(nvtest::RunTool("pdfinfo '" + pdf() + "'").find("Norvane [Trace]"), std::string::npos);
}

TEST_F(CommandsTest, TheAboutBoxClosesItselfAfterTheInterval) {
    OpenWindow();
    ModalDriver driver;
    QString title, version;
    // This step only reads and leaves the box open, so ShowAbout returns because its time ran out.
    // The strings are captured by reference and checked after that.
    driver.Then([&](QWidget* w) {
        title = w->windowTitle();
        version = w->findChild<QLabel*>("Version")->text();
        nvtest::SaveShot(*w, "about_box");
    });
    QElapsedTimer clock;
    clock.start();
    ui::ShowAbout(400, window.get());
    // The lower limit is a little under 400 ms because Qt's timers may fire slightly early; the
    // upper one only catches a box that does not close in time.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(title, "About Norvane");
    EXPECT_EQ(version, "Version: 4.16");

    driver.Then([&](QWidget* w) {
        title = w->windowTitle();
        // A click on the home-page label opens the address in its hint.
        auto* home = w->findChild<QLabel*>("HomePageLabel");
        QTest::mouseClick(home, Qt::LeftButton);
        qobject_cast<QDialog*>(w)->accept();
    });
    // Here the step closes the box itself, after the click on the label. That address goes through
    // QDesktopServices and so lands in the recorder.
    ui::ShowListManagerAbout(0, window.get());
    EXPECT_EQ(title, "NVL Manager   Version 4.04");
    EXPECT_EQ(urls.opened, (QStringList{ui::kListManagerUrl}));
}

TEST_F(CommandsTest, WebPagesAndSupportOpenTheirAddresses) {
    OpenWindow();
    Item("HomePage1")->trigger();
    Item("WWWForum1")->trigger();
    Item("Support1")->trigger();
    // The recorder catches the two web pages and the mail address alike, in the order of the
    // clicks.
    EXPECT_EQ(urls.opened, (QStringList{ui::kHomePageUrl, ui::kForumUrl, ui::kSupportMail}));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(CommandsTest, StartNvlManagerStartsTheProgramWithItsSwitchAfterTheSaveQuestion) {
    OpenWindow();
    // The script stands in for the program, so the switch it is given can be read back.
    Cmd().ProgramFile = RecordingProgram();
    form->FModified = true;
    // The list counts as changed, so the question about saving comes first, and Cancel there has
    // to stop the start.
    prompt.answers = {mrCancel};
    Cmd().StartNVLManager1Click();
    ASSERT_EQ(prompt.asked.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(Recorded()));
    // With nothing to save there is no question, so the record still holds one entry until the
    // missing program adds its error message as the second.
    form->FModified = false;
    Cmd().StartNVLManager1Click();
    EXPECT_EQ(WaitForRecord(), "/nvlmanager\n");
    Cmd().ProgramFile = home_->File("missing");
    Cmd().StartNVLManager1Click();
    ASSERT_EQ(prompt.asked.size(), 2u);
    // rfind with position 0 tests for a beginning; what follows the line break is left open.
    EXPECT_EQ(prompt.asked.back().text.rfind("Cannot start NVL Manager\r\n", 0), 0u);
}

// --- status bar and resort ---

TEST_F(CommandsTest, TheStatusBarShowsHintsOverTheListAndLogErrors) {
    AddTest("db-host", 0).Comment = "main database";
    AddTest("mail", 0);
    OpenWindow();
    window->ListReplaced();
    QTableView& list = window->HostList();
    // Sends a mouse move with no button held straight to the list's viewport. sendEvent returns
    // after the event was handled, so the status bar can be read at once.
    const auto moveTo = [&](const QPoint& p) {
        QMouseEvent move(QEvent::MouseMove, p, list.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
        return window->statusBar()->currentMessage().toStdString();
    };
    // The row is looked up in the model, because the order on screen need not be that of the
    // tests. The centre of its first cell is a point well inside the row.
    const auto rowOf = [&](int i) {
        return list.visualRect(window->ListModel().index(window->ListModel().IndexOfTestItem(tests.GetTest(i)), 0)).center();
    };
    EXPECT_EQ(moveTo(rowOf(0)), "Test db-host (main database)");
    EXPECT_EQ(moveTo(rowOf(1)), "Test mail");
    // The comment is the operator's text of lines: on the one line of the hint each line break and each
    // tab is a blank; the other control bytes stay escaped.
    const struct {
        const char* comment;
        const char* hint;
    } comments[] = {
        {"line one\r\nline two", "Test mail (line one line two)"},
        {"one\ntwo\rthree", "Test mail (one two three)"},
        {"a\tb\x01", "Test mail (a b\\x01)"},
    };
    for (const auto& c : comments) {
        SCOPED_TRACE(c.comment);
        tests.GetTest(1)->Comment = c.comment;
        // The pointer first goes to the other row, so that coming back counts as reaching a new
        // one and the hint is built from the changed comment. For the first entry the pair \r\n
        // yields one blank, not two.
        moveTo(rowOf(0));
        EXPECT_EQ(moveTo(rowOf(1)), c.hint);
    }
    // Visible items count the folder rows too.
    EXPECT_EQ(moveTo(QPoint(5, list.viewport()->height() - 5)), ListSpaceHint(2, window->ListModel().rowCount()));

    // Installed so that an error reported by the log finds its way to this window's status bar.
    // They refer to the form, so they are removed again before it is torn down.
    InstallProgramLookups(*form);
    ShowLogError("Cannot open log file");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Error: Cannot open log file");
    RemoveProgramLookups(*form);
}

TEST_F(CommandsTest, ResortOrdersTheFoldersAndMarksTheListOnlyWhenSomethingMoved) {
    AddFolder("web", 0);
    AddFolder("db", 0);
    OpenWindow();
    // Adding folders and opening the window may have set the flag, so it is cleared to leave the
    // command as the only cause. Before it, "web" stood ahead of "db"; the second run finds them
    // in order and leaves the flag alone.
    form->FModified = false;
    Item("Resort1")->trigger();
    EXPECT_EQ(folders.GetFolder(1)->Name, "db");
    EXPECT_TRUE(form->FModified);
    form->FModified = false;
    Item("Resort1")->trigger();
    EXPECT_FALSE(form->FModified);
}

}  // namespace
}  // namespace nv::testing


namespace nv::testing {
namespace {

TEST_F(CommandsTest, RciStatusOpensOnceOverTheProgramsRemoteControl) {
    // Kept in a local so that it lives to the end of the test. The window has to be reset first
    // and the global pointer cleared after that, both while this object still exists.
    const auto remote = StartRemoteControl(*form);
    OpenWindow();
    QAction* item = Item("RSIStatus1");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QWidget* status = Cmd().RciStatus();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    item->trigger();
    EXPECT_EQ(Cmd().RciStatus(), status);
    window.reset();  // the window and its tool windows go before the remote control
    SetRemoteControl(nullptr);
}

TEST_F(CommandsTest, TheFolderChooserKeepsItsPlaceAndOffersHelp) {
    const int32_t web = AddFolder("web", 0);
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Select folder");
        EXPECT_NE(w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), nullptr);
        // A size and position that no default would be likely to give. They are kept when the
        // dialog is accepted, and the second dialog below takes them in its constructor, without
        // being shown.
        w->resize(333, 444);
        w->move(40, 50);
        qobject_cast<QDialog*>(w)->accept();
    });
    // Nothing else is picked in the dialog, so accepting returns the folder it was opened on.
    EXPECT_EQ(ui::SelectFolderDialog(folders, web), web);
    ui::TFoldersDlg again(folders, web, {});
    EXPECT_EQ(again.size(), QSize(333, 444));
    EXPECT_EQ(again.pos(), QPoint(40, 50));
}

}  // namespace
}  // namespace nv::testing

#include "main_window_commands_test.moc"
