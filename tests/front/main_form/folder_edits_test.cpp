// Adding and removing folders over a pair of lists: the main lists and a second pair (a list manager
// pane) behave the same and never touch each other.
#include <gtest/gtest.h>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/main_form/folder_edits.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {
namespace {

struct Pair {
    TFoldersList folders;
    TTestList tests;
    Pair() { NewTestList(folders, tests); }
    int32_t Named(int32_t parent, const std::string& name) { return AddNamedFolder(folders, parent, true, name); }
    void Test(int32_t folder) {
        auto t = CreateTestByMethod(0);
        t->Title = "t" + std::to_string(tests.Count());
        t->FolderId = folder;
        tests.AddTest(std::move(t), false);
    }
};

class FolderEditsTest : public FrontTest {};

TEST_F(FolderEditsTest, NamesAndClashesOnTwoPairsOfLists) {
    Pair main, pane;
    for (Pair* p : {&main, &pane}) {
        const int32_t servers = p->Named(0, "Servers");
        ASSERT_GE(servers, 0);
        const int32_t other = p->Named(0, "Other");
        // Backslashes dropped; asked through the prompt.
        prompt.inputAnswers = {"We\\b"};
        const int32_t web = AddFolder(p->folders, servers, true);
        EXPECT_EQ(p->folders.GetFolderPath(web), "Root\\Servers\\Web\\");
        EXPECT_EQ(prompt.inputRequests.back().title, "New folder");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "Folder name");
        // SERVERS clashes with Servers under Root, not under another parent.
        EXPECT_EQ(p->Named(0, "SERVERS"), -1);
        EXPECT_EQ(AskedTexts().back(), "Folder \"SERVERS\" already exists in directory \"Root\"");
        EXPECT_GE(p->Named(other, "SERVERS"), 0);
        // Cancel and an empty answer make nothing.
        prompt.inputAnswers = {""};
        EXPECT_EQ(AddFolder(p->folders, servers, true), -1);
        EXPECT_EQ(AddFolder(p->folders, servers, true), -1);  // no answers left: Cancel
    }
    EXPECT_EQ(main.folders.Count(), pane.folders.Count());
}

TEST_F(FolderEditsTest, RemovingAsksOnlyWhenTestsGo) {
    Pair main, pane;
    const int32_t a = pane.Named(0, "A");
    const int32_t b = pane.Named(a, "B");
    pane.Named(0, "Empty");
    pane.Test(b);
    pane.Test(0);
    EXPECT_EQ(RemoveFolder(pane.folders, pane.tests, 0), -1);
    EXPECT_EQ(AskedTexts().back(), "You cannot remove top folder");
    EXPECT_EQ(RemoveFolder(pane.folders, pane.tests, 999), -1);
    EXPECT_EQ(AskedTexts().back(), "Please, select a folder");
    prompt.asked.clear();

    const int32_t empty = pane.folders.GetFolder(pane.folders.Count() - 1)->Id;
    EXPECT_EQ(RemoveFolder(pane.folders, pane.tests, empty), 0);
    EXPECT_TRUE(prompt.asked.empty()) << "no question for a subtree without tests";

    prompt.answers = {mrNo};
    EXPECT_EQ(RemoveFolder(pane.folders, pane.tests, a), -1);
    EXPECT_EQ(AskedTexts().back(), "Folder \"A\" contains 1 test(s)\r\nDelete this folder and tests?");
    prompt.answers = {mrYes};
    EXPECT_EQ(RemoveFolder(pane.folders, pane.tests, a), 0);
    EXPECT_EQ(pane.folders.Count(), 1);
    EXPECT_EQ(pane.tests.Count(), 1);
    EXPECT_EQ(main.folders.Count(), 1);
}

}  // namespace
}  // namespace nv::testing
