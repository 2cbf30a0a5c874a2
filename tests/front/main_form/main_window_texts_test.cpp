// The main window's texts and searches that need no widget: hints, print captions, the title search
// across folders and the folders' resort.
#include <gtest/gtest.h>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/main_form/main_window_texts.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {
namespace {

TEST(MainWindowTexts, HintsAndPrintCaptions) {
    auto t = CreateTestByMethod(0);
    t->Title = "db-host";
    EXPECT_EQ(TestHint(*t), "Test db-host");
    // A comment equal to the title is left out of the hint; one that differs follows in brackets.
    t->Comment = "db-host";
    EXPECT_EQ(TestHint(*t), "Test db-host");
    t->Comment = "main database";
    EXPECT_EQ(TestHint(*t), "Test db-host (main database)");
    EXPECT_EQ(ListSpaceHint(12, 5), "Total tests: 12   Visible items: 5     Click right mouse button for popup menu");
    // The caption is kept from its first bracket to its end, so the " [b]" inside the path
    // survives.
    EXPECT_EQ(PrintDialogCaption("YQ-Norvane  [/srv/lists/a [b].nvl]"), "Print  [/srv/lists/a [b].nvl]");
    // With no bracket in the window's caption, nothing follows the "Print  [" prefix.
    EXPECT_EQ(PrintDialogCaption("Norvane"), "Print  [");
    EXPECT_EQ(StartOverQuestion("x"), "Could not find \"x\"\r\rStart search over?");
    EXPECT_EQ(ExtendSearchQuestion("x"), "Could not find \"x\"\r\rExtend the search into other folders?");
}

class FolderSearchAndResort : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        NewTestList(folders, tests);
    }
    void TearDown() override {
        tests.Clear(true);
        folders.Clear(true);
        FrontTest::TearDown();
    }
    // Returns the folder's Id, not the index AddCopy gives: a resort changes indexes, while the Id
    // still serves as a parent and for lookups.
    int32_t Folder(const std::string& name, int32_t parent) {
        TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        return folders.GetFolder(folders.AddCopy(f, false))->Id;
    }
    void Test(const std::string& title, int32_t folder) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = folder;
        tests.AddTest(std::move(t), false);
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (int i = 0; i < folders.Count(); ++i) out.push_back(folders.GetFolder(i)->Name);
        return out;
    }
    TFoldersList folders;
    TTestList tests;
};

TEST_F(FolderSearchAndResort, TitlesAreFoundInAnyFolderByTheSearchOptions) {
    const int32_t a = Folder("A", 0), b = Folder("B", 0);
    Test("mail relay", a);
    Test("Web Frontend", b);
    // -1 is the answer when no title matches. "Front" is part of "Web Frontend" but no whole word
    // there, so the third case finds nothing; "frontend" fails once the case has to match.
    const struct {
        const char* text;
        bool matchCase, wholeWord;
        int32_t folder;
    } cases[] = {
        {"frontend", false, false, b}, {"frontend", true, false, -1}, {"Front", false, true, -1},
        {"Frontend", true, true, b},   {"relay", false, true, a},     {"nothing", false, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTitleFolder(tests, c.text, c.matchCase, c.wholeWord), c.folder) << c.text;
}

TEST_F(FolderSearchAndResort, ResortOrdersByParentThenNameAndSaysWhetherAnythingMoved) {
    const int32_t web = Folder("web", 0);
    Folder("Zeta", web);
    Folder("db", 0);
    Folder("alpha", web);
    Folder("Mail", 0);
    EXPECT_TRUE(ResortFolders(folders));
    // Folders with parent 0 come before the two children of "web". Case is ignored among names: by
    // bytes "Mail" would stand before "db".
    EXPECT_EQ(Order(), (std::vector<std::string>{"Root", "db", "Mail", "web", "alpha", "Zeta"}));
    // The order is already right, so the second call moves nothing and says so.
    EXPECT_FALSE(ResortFolders(folders));
    // "web" went from second to fourth place, yet its Id still finds it.
    EXPECT_EQ(folders.FindById(web)->Name, "web");
}

}  // namespace
}  // namespace nv::testing
