// The controller's folder commands: where a new folder goes, which names are refused, and removing a
// folder with its subfolders and tests.
#include <gtest/gtest.h>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/main_form/main_form.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/rci/rci_commands.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {
namespace {

// Gives each test a controller over a list with Servers and, below it, Web. Tests change the list
// through the controller or directly, then check the folders, the modified flag and the texts
// asked.
class MainFormFoldersTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        NewTestList(folders, tests);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        form->Services.WriteSystemLog = [](const std::string&) {};
        servers = form->AddFolder(0, true, "Servers");
        web = form->AddFolder(servers, true, "Web");
        // Adding the two folders marked the list as modified; clearing the flag lets a test see
        // its own changes only.
        form->FModified = false;
    }
    void TearDown() override {
        // The controller works on the folders and tests held here, so it goes first, while they
        // and the base fixture are still in place.
        form.reset();
        FrontTest::TearDown();
    }
    // Puts the test straight into the list, not through the controller. The list owns it; the
    // reference is good only until the test is deleted.
    TCustomTest& AddTest(const std::string& title, int32_t folder) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = folder;
        return *tests.GetTest(tests.AddTest(std::move(t), false));
    }
    std::string PathOf(int32_t id) const { return id < 0 ? "<none>" : folders.GetFolderPath(id); }

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    int32_t servers = -1, web = -1;
};

TEST_F(MainFormFoldersTest, NewFoldersGoBesideOrBelowTheSelectedOne) {
    const struct {
        const char* what;
        int32_t selected;
        bool asSubfolder;
        std::string name;
        std::string path;
    } cases[] = {
        {"beside", web, false, "Mail", "Root\\Servers\\Mail\\"},
        {"below", web, true, "Nginx", "Root\\Servers\\Web\\Nginx\\"},
        {"the top folder has no sibling", 0, false, "Desktops", "Root\\Desktops\\"},
        {"backslashes dropped", servers, true, "D\\N\\S", "Root\\Servers\\DNS\\"},
    };
    // The cases share one list, so folders pile up from case to case. "Mail" beside Web gets Web's
    // parent, Servers; beside the top folder, which has no parent, the new folder goes below it
    // instead.
    for (const auto& c : cases) {
        form->FModified = false;
        const int32_t id = form->AddFolder(c.selected, c.asSubfolder, c.name);
        EXPECT_EQ(PathOf(id), c.path) << c.what;
        EXPECT_TRUE(form->FModified) << c.what;
        const TFolderRec* f = folders.FindById(id);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->InheritColumns && f->InheritColors && f->InheritReports && f->InheritStatistics);
    }
}

TEST_F(MainFormFoldersTest, RefusedNamesMakeNoFolder) {
    const int before = folders.Count();
    // "WEB" clashes with "Web", as names are compared without regard to case.
    EXPECT_EQ(form->AddFolder(servers, true, "WEB"), -1);
    EXPECT_EQ(form->AddFolder(servers, true, ""), -1);
    // Both characters are backslashes, which are dropped, so this ends as an empty name.
    EXPECT_EQ(form->AddFolder(servers, true, "\\\\"), -1);
    EXPECT_EQ(form->AddFolder(12345, true, "Lost"), -1);
    // A name the test list could not save, new or as a rename; one at the bound is taken.
    const std::string tooLong(65536, 'n');
    EXPECT_EQ(form->AddFolder(servers, true, tooLong), -1);
    EXPECT_FALSE(form->RenameFolder(web, tooLong));
    EXPECT_EQ(folders.Count(), before);
    EXPECT_FALSE(form->FModified);
    const std::string refusal = "The folder name is 65536 bytes long; a list file holds texts of at most 65535 bytes";
    // Six refusals give four texts: the empty name and the one of backslashes only are refused
    // silently.
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"Folder \"WEB\" already exists in directory \"Servers\"",
                                                      "Please, select a folder", refusal, refusal}));
    EXPECT_EQ(folders.FindById(web)->Name, "Web");
    EXPECT_TRUE(form->RenameFolder(web, std::string(65535, 'n')));
    EXPECT_EQ(folders.FindById(web)->Name, std::string(65535, 'n'));
}

TEST_F(MainFormFoldersTest, RemovingAFolderTakesItsSubfoldersAndTestsAfterAsking) {
    AddTest("gateway", 0);
    AddTest("db", servers);
    AddTest("nginx", web);
    // The current folder lies inside the tree to be removed, two levels below the top, so the
    // removal has to move it.
    form->FCurrentFolderId = web;

    EXPECT_FALSE(form->RemoveFolder(0));
    prompt.answers = {mrNo};
    EXPECT_FALSE(form->RemoveFolder(servers));
    EXPECT_EQ(tests.Count(), 3);
    prompt.answers = {mrYes};
    EXPECT_TRUE(form->RemoveFolder(servers));
    // The count takes in the subfolder: "db" in Servers and "nginx" in Web make 2, while "gateway"
    // in the top folder is left out. The question appears twice, once for the No and once for the
    // Yes.
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"You cannot remove top folder",
                                                      "Folder \"Servers\" contains 2 test(s)\r\nDelete this folder and tests?",
                                                      "Folder \"Servers\" contains 2 test(s)\r\nDelete this folder and tests?"}));
    EXPECT_EQ(folders.Count(), 1);
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.GetTest(0)->Title, "gateway");
    EXPECT_EQ(form->FCurrentFolderId, 0);  // the current folder went with it: the removed folder's parent
    EXPECT_TRUE(form->FModified);
}

TEST_F(MainFormFoldersTest, MovingTestsSkipsTestsThatAreGone) {
    TCustomTest& a = AddTest("a", 0);
    // Ids are kept rather than references, since an id can still be passed on after its test is
    // deleted.
    const int32_t aId = a.TestId;
    const int32_t goneId = AddTest("gone", 0).TestId;
    tests.Delete(tests.IndexOfId(goneId), true);
    form->FModified = false;
    // With no test left to move the call returns false and the list stays unmodified; below, one
    // living test among the ids is enough for success.
    EXPECT_FALSE(form->MoveTestsToFolder({goneId}, web));
    EXPECT_FALSE(form->FModified);
    EXPECT_FALSE(form->MoveTestsToFolder({aId}, 9999));  // no such folder
    EXPECT_TRUE(form->MoveTestsToFolder({goneId, aId}, web));
    EXPECT_EQ(tests.FindById(aId)->FolderId, web);
    EXPECT_TRUE(form->FModified);
}

TEST_F(MainFormFoldersTest, ResultsWithoutAWindowReachTheRemoteFolderCounts) {
    // Without a window no result counts the whole list for its folder's colours; the counts a reader
    // shows must still be those of the latest results.
    ASSERT_EQ(form->View(), nullptr);
    form->CreateMonitor();
    TCustomTest& a = AddTest("a", servers);
    TCustomTest& b = AddTest("b", servers);
    AddTest("c", web);
    TMainFormRciHost host(*form);
    TRciCommandProcessor processor(host);
    TRciSession session(host);
    // Cuts the counts out of the folder listing by position: 8 characters, starting 30 after the
    // start of the name. A change in the column widths breaks this. If the name is missing, the
    // whole text is returned, so the failure shows it.
    const auto serversLine = [&] {
        const std::string text = processor.Execute(session, "fl\n\r").Text;
        const auto at = text.find("Servers");
        return at == std::string::npos ? text : text.substr(at + 30, 8);
    };
    // Status 1 counts as good, 2 as bad and 3 as unknown: {3, 2} gives 0 good, 1 bad, 1 unknown.
    // Each line adds up to 2, so "c" in the subfolder, which has no result, adds nothing.
    const struct {
        uint8_t a, b;
        const char* counts;  // good/bad/unknown
    } steps[] = {{1, 2, "  1/1/0%"}, {1, 1, "  2/0/0%"}, {3, 2, "  0/1/1%"}, {2, 2, "  0/2/0%"}};
    // Each step starts from the results of the one before, so counts must fall as well as rise:
    // good goes from 2 to 0 between the second and third steps.
    for (const auto& step : steps) {
        a.SetStatus(step.a, "r", 0);
        b.SetStatus(step.b, "r", 0);
        EXPECT_EQ(serversLine(), step.counts) << int(step.a) << "/" << int(step.b);
    }
}

}  // namespace
}  // namespace nv::testing
