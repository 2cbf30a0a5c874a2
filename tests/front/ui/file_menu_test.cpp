// The File menu of the main window, offscreen: the Part's item names (so language.ini reaches them),
// right 32 for new, load and recent lists, the "Recent list" entries with their gaps, the Export items'
// states and the "Import" notice window of the text import.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/settings/recent_list.h"
#include "front/ui/diags_form.h"
#include "front/ui/main_menu.h"
#include "front/main_form/import_messages.h"
#include "front/ui/main_menu_file.h"
#include "front/ui/main_window_face.h"
#include "tests/front/ui/main_window_fixture.h"

namespace nv::testing {
namespace {

// Finds an item by its component name, which stays the same when language.ini changes the caption.
QAction* Item(const ui::TMainWindow& w, const char* name) { return ui::FindMenuItem(*w.menuBar(), name); }

// Puts operators of its own behind the global UsersList, CurrentUserID and TempUserID, so that a
// test decides which rights the menu commands find. The default operator may do everything; a test
// about rights calls Operators() to switch to one who may not.
class FileMenuTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The globals are saved before any of them is replaced, since TearDown puts these values
        // back.
        savedUsers = UsersList;
        savedCurrent = CurrentUserID;
        savedTemp = TempUserID;
        // Unless a test sets its operators: "local" with every right.
        TUserRec all;
        all.ID = 1;
        all.Name = "local";
        all.Status = usEnabled;
        // 0x1FFF sets the low thirteen bits, which covers both right 32 and the rights 63 that
        // these tests ask about.
        all.Rights = 0x1FFF;
        everyone.Add(all, true);
        UsersList = &everyone;
        CurrentUserID = 1;
        TempUserID = -1;
    }
    void TearDown() override {
        // UsersList points at a member of this fixture, so it has to be put back before the
        // fixture is destroyed, or it would dangle.
        UsersList = savedUsers;
        CurrentUserID = savedCurrent;
        TempUserID = savedTemp;
        MainWindowTest::TearDown();
    }
    // The operator "local" without rights, and "admin" with all of them.
    void Operators() {
        TUserRec local;
        local.ID = 1;
        local.Name = "local";
        local.Status = usEnabled;
        users.Add(local, true);
        // The copy takes over the enabled status; ID, name, password and rights are then replaced.
        TUserRec admin = local;
        admin.ID = 2;
        admin.Name = "admin";
        admin.Password = "pw";
        admin.Rights = 0x1FFF;
        users.Add(admin, true);
        UsersList = &users;
        // Makes "local" the current operator, so a guarded command has to ask for a login.
        CurrentUserID = 1;
        TempUserID = -1;
    }
    // Reads the sub-menu as it was last filled. File1Click fills it, so call that after changing
    // the recent list or the current file.
    std::vector<std::string> RecentCaptions(const ui::TMainWindow& w) const {
        std::vector<std::string> out;
        for (QAction* a : Item(w, "RecentList1")->menu()->actions()) out.push_back(a->text().toStdString());
        return out;
    }

    TUsersList users, everyone;
    TUsersList* savedUsers = nullptr;
    int32_t savedCurrent = -1, savedTemp = -1;
};

TEST_F(FileMenuTest, ItemsCarryTheirComponentNamesAndCaptions) {
    // Written before the window opens, so that the captions are there when the menu is built.
    // Items without a line in it keep their built-in caption, as the table expects for all but
    // two.
    WriteFile("language.ini", "[MainMenu1]\r\nLoadHostList1=&Laden...\r\nExportalltests1=Alles exportieren\r\n");
    auto& w = OpenWindow();
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"NewHostList1", "&New TestList"},
        {"LoadHostList1", "&Laden..."},
        {"AppendHostList1", "&Append from NVL file..."},
        {"Save1", "&Save"},
        {"Saveas2", "Save &as.."},
        {"Importfromtxtfile1", "&Import from Text file..."},
        {"ImportfromLintora1", "Import from Lintora..."},
        {"Exportalltests1", "Alles exportieren"},
        {"Exportcurrentfolderandsubfolders1", "Export current folder and subfolders"},
        {"Exportcurrentfolderonly1", "Export current folder only"},
        {"Exportselectedtests1", "Export selected test(s)"},
    };
    for (const auto& c : cases) {
        const QAction* a = Item(w, c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text().toStdString(), c.caption) << c.name;
    }
    EXPECT_EQ(Item(w, "NewHostList1")->shortcut(), QKeySequence("Ctrl+N"));
    // The shortcut stays although this item's caption was translated.
    EXPECT_EQ(Item(w, "LoadHostList1")->shortcut(), QKeySequence("Ctrl+O"));

    // A picture of the opened File menu.
    QMenu* file = Item(w, "File1")->menu();
    file->popup(w.mapToGlobal(QPoint(0, 0)));
    // popup returns at once; the short wait lets the menu be painted before the picture is taken.
    QTest::qWait(20);
    nvtest::SaveShot(*file, "file_menu");
    file->hide();
}

TEST_F(FileMenuTest, ExecuteScriptAsksForRights63ThenRunsTheFileForTheSelectedTest) {
    Operators();
    auto& w = OpenWindow();
    TCustomTest& a = AddTest("alpha", 0);
    Select(a);
    const std::string script = home_->File("run.nvs");
    WriteFile("run.nvs", "disabletest %TestName%\n");
    // "local" has none of the rights: the login question, cancelled, runs nothing.
    Item(w, "Executescript1")->trigger();
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
    // The rights are checked before the file is asked for, so a cancelled login leaves no open
    // request.
    EXPECT_TRUE(prompt.openRequests.empty());
    prompt.loginAnswers = {LoginAnswer{"admin", "pw", false}};
    prompt.openAnswers = {script};
    Item(w, "Executescript1")->trigger();
    ASSERT_EQ(prompt.openRequests.size(), 1u);
    EXPECT_EQ(prompt.openRequests[0].filter, "NV script|*.nvs|All files|*.*");
    // The login served this one command: the temporary operator is cleared again when the command
    // ends.
    EXPECT_EQ(TempUserID, -1);
    // %TestName% in the script was replaced by the name of the selected test, so "alpha" is the
    // one disabled.
    EXPECT_TRUE(a.Disabled);
}

TEST_F(FileMenuTest, NewLoadAndRecentAskForRight32AndServeOneCommand) {
    Operators();
    form->FRecentList = std::make_unique<TRecentList>();
    form->FRecentList->Add(home_->File("old.nvl"), 0);
    auto& w = OpenWindow();
    AddTest("kept", 0);
    // An unmodified list, so that no save question gets in the way of New and Load.
    form->FModified = false;
    // Fills the recent sub-menu as opening the File menu does; the click on its first entry below
    // needs it.
    w.FileMenu().File1Click();
    ASSERT_EQ(Item(w, "RecentList1")->menu()->actions().size(), 1);

    // "local" lacks right 32: the login question comes, and cancelled, nothing happens.
    Item(w, "NewHostList1")->trigger();
    Item(w, "LoadHostList1")->trigger();
    Item(w, "RecentList1")->menu()->actions().front()->trigger();
    EXPECT_EQ(prompt.loginRequests.size(), 3u);
    EXPECT_TRUE(prompt.openRequests.empty());
    EXPECT_EQ(tests.Count(), 1);

    // The administrator's temporary login serves the new list, then is gone.
    prompt.loginAnswers = {LoginAnswer{"admin", "pw", false}};
    Item(w, "NewHostList1")->trigger();
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(TempUserID, -1);
    // The next command asks again.
    Item(w, "LoadHostList1")->trigger();
    // Three cancelled questions, the administrator's login for New, and this one make five.
    EXPECT_EQ(prompt.loginRequests.size(), 5u);
    EXPECT_TRUE(prompt.openRequests.empty());

    // Append needs right 1 only.
    CurrentUserID = 2;
    prompt.openAnswers = {""};
    Item(w, "AppendHostList1")->trigger();
    EXPECT_EQ(prompt.loginRequests.size(), 5u);
    EXPECT_EQ(prompt.openRequests.size(), 1u);
}

TEST_F(FileMenuTest, RecentListSkipsTheCurrentFileLeavingAGap) {
    const std::string a = home_->File("a.nvl"), b = home_->File("b.nvl"), c = home_->File("c.nvl");
    form->FRecentList = std::make_unique<TRecentList>();
    // Each Add puts its file in front, hence the reversed order here.
    for (const std::string& f : {c, b, a}) form->FRecentList->Add(f, 0);  // newest first: a, b, c
    form->FListFileName = b;
    auto& w = OpenWindow();
    w.FileMenu().File1Click();
    EXPECT_TRUE(Item(w, "RecentList1")->isVisible());
    // The digit is the place in the whole list, counted from 0: a is 0, b would be 1 but is the
    // current file, c is 2. The numbers are not closed up after the skip.
    EXPECT_EQ(RecentCaptions(w), (std::vector<std::string>{"&0 " + a, "&2 " + c}));
    // The action's data holds the same place counted from 1, so c carries 3 while its caption
    // shows 2.
    EXPECT_EQ(Item(w, "RecentList1")->menu()->actions()[1]->data().toInt(), 3);

    // One entry that is the current file: no sub-menu.
    form->FRecentList = std::make_unique<TRecentList>();
    form->FRecentList->Add(b, 0);
    w.FileMenu().File1Click();
    EXPECT_FALSE(Item(w, "RecentList1")->isVisible());
    form->FListFileName = a;
    w.FileMenu().File1Click();
    EXPECT_TRUE(Item(w, "RecentList1")->isVisible());
    EXPECT_EQ(RecentCaptions(w), std::vector<std::string>{"&0 " + b});

    // A click loads that entry and keeps the old file in the list.
    TFoldersList f;
    TTestList t;
    NewTestList(f, t);
    // The click below really loads this file, so a valid list has to exist on disk under that
    // name.
    SaveTestListFile(b, f, t);
    Item(w, "RecentList1")->menu()->actions().front()->trigger();
    EXPECT_EQ(form->FListFileName, b);
    EXPECT_EQ(form->FRecentList->GetFile(1), a);
}

TEST_F(FileMenuTest, ExportItemsFollowTestsSelectionAndFolder) {
    auto& w = OpenWindow();
    const auto states = [&] {
        // The enabled states are worked out when the Export sub-menu opens, so each reading calls
        // the handler first. The digits follow the order of the names: whole list, folder with
        // subfolders, folder only, selection.
        w.FileMenu().Export1Click();
        std::string s;
        for (const char* n : {"Exportalltests1", "Exportcurrentfolderandsubfolders1", "Exportcurrentfolderonly1",
                              "Exportselectedtests1"})
            s += Item(w, n)->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(states(), "0000") << "an empty list";
    TCustomTest& t = AddTest("gateway", 0);
    EXPECT_EQ(states(), "1110");
    Select(t);
    EXPECT_EQ(states(), "1111");
    form->SetCurrentFolder(-1);
    EXPECT_EQ(states(), "1000") << "no current folder: no rows, so no selection either";
}

TEST_F(FileMenuTest, ImportWindowShowsWarningsAndClosesOnlyAfterTheImport) {
    AddTest("dup", 0);
    auto& w = OpenWindow();
    // Three records: a title that is already on the list, a new one, and one with an unknown
    // method.
    WriteFile("in.nvi", "Method = Ping\r\nTitle = dup\r\nHost = ::1\r\n\r\nMethod = Ping\r\nTitle = fresh\r\n"
                        "Host = ::1\r\n\r\nMethod = Nothing\r\nTitle = bad\r\n");
    prompt.openAnswers = {home_->File("in.nvi")};
    // The first line opens the window with its Close button off.
    ui::TImportWindowSink& sink = w.FileMenu().ImportWindow();
    // Adding a line by hand opens the window before the import starts, which gives the test a
    // moment to look at the Close button while it is still off.
    sink.AddLine("Start");
    ui::TDiagsForm* seen = sink.Window();
    ASSERT_NE(seen, nullptr);
    // Kept as a value, because the import switches the button on before the checks run.
    const bool closeEnabledDuring = seen->CloseButton()->isEnabled();
    prompt.answers = {mrYes, mrYes};  // proceed; add the duplicate
    Item(w, "Importfromtxtfile1")->trigger();
    EXPECT_FALSE(closeEnabledDuring);
    ASSERT_EQ(sink.Window(), seen);
    EXPECT_EQ(seen->windowTitle(), "Import");
    EXPECT_TRUE(seen->CloseButton()->isEnabled());
    const QString text = seen->Memo()->toPlainText();
    EXPECT_TRUE(text.contains("  Test named \"dup\" already exists on the list !  -  added")) << text.toStdString();
    EXPECT_TRUE(text.contains(" tasks imported: 2")) << text.toStdString();
    // The one test from before plus the duplicate and "fresh"; the record with the unknown method
    // adds nothing.
    EXPECT_EQ(tests.Count(), 3);
    nvtest::SaveShot(*seen, "import_window");
    seen->close();
    // Delivers any deferred delete that close() has posted, since no event loop runs here to do
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sink.Window(), nullptr) << "the window is forgotten when it closes";
}

TEST_F(FileMenuTest, TheProgramsWindowBringsTheFileMenuAndTheImportWindow) {
    // The window the program opens at start-up.
    std::shared_ptr<void> handle = ui::MainWindowFace().OpenMainWindow(*form);
    auto* w = static_cast<ui::TMainWindow*>(handle.get());
    ASSERT_NE(ImportMessageSink(), nullptr);
    AddTest("gateway", 0);
    prompt.saveAnswers = {home_->File("all.txt")};
    // Adding a test does not refresh the item; it keeps the state from the opening until
    // Export1Click works it out again.
    EXPECT_FALSE(Item(*w, "Exportalltests1")->isEnabled()) << "the list was empty";
    w->FileMenu().Export1Click();  // the sub-menu opens
    Item(*w, "Exportalltests1")->trigger();
    // Opened in binary mode so that the line end is compared as the bytes in the file.
    std::ifstream in(home_->File("all.txt"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.ends_with("; Exported 1 tests\r\n")) << text;
    handle.reset();
    EXPECT_EQ(ImportMessageSink(), nullptr) << "the closed window's import sink is gone";
}

}  // namespace
}  // namespace nv::testing
