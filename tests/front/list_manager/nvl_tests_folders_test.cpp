// The tests and folders of a list manager pane: the test view's lines, sorting, navigation, edits,
// imports and folder commands, with the twin pane following.
#include <gtest/gtest.h>

#include <fstream>

#include "core/model/test_list.h"
#include "tests/front/list_manager/nvl_fixture.h"
#include "tests/support/nvl_reader.h"

namespace nv::testing {
namespace {

using Lines = std::vector<std::string>;

class NVLTestsFoldersTest : public NVLTest {
protected:
    // Root: r1; A: (no tests) with A1: a1, a2; B: b1 with B1 (empty) and B2: b2.
    std::string Tree() {
        TListBuilder b;
        b.Folder("A");
        b.Folder("A1", "A");
        b.Folder("B");
        b.Folder("B1", "B");
        b.Folder("B2", "B");
        b.Test("r1");
        b.Test("a2", "A1");
        b.Test("a1", "A1");
        b.Test("b1", "B");
        b.Test("b2", "B2");
        b.Save(Path("tree.nvl"));
        return Path("tree.nvl");
    }
};

TEST_F(NVLTestsFoldersTest, FillTestViewKeepsFolderLinesOnlyAboveTheirOwnTests) {
    form->LoadPane(Tree(), 0, false);
    form->Panes[0].SortColumn = -1;
    struct Case {
        const char* folder;
        bool subfolders;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"Root", true,
         {"[Root\\]", "r1", "[Root\\A\\A1\\]", "a2", "a1", "[Root\\B\\]", "b1", "[Root\\B\\B2\\]", "b2"}},
        // The selected folder's line comes first even without tests of its own.
        {"Root\\A", true, {"[Root\\A\\]", "[Root\\A\\A1\\]", "a2", "a1"}},
        {"Root\\B", true, {"[Root\\B\\]", "b1", "[Root\\B\\B2\\]", "b2"}},
        {"Root\\B\\B1", true, {"[Root\\B\\B1\\]"}},
        {"Root\\A", false, {}},
        {"Root\\B", false, {"b1"}},
        {"Root", false, {"r1"}},
    };
    for (const Case& c : cases) {
        form->Options.ShowSubfolders = c.subfolders;
        form->SelectFolder(0, FolderId(0, c.folder));
        form->FillTestView(0);
        EXPECT_EQ(View(0), c.lines) << c.folder << " subfolders " << c.subfolders;
    }

    // Sorted by name: within each folder's run only; a second click turns the direction.
    form->SelectFolder(0, FolderId(0, "Root"));
    form->SetShowSubfolders(true);
    form->Panes[0].SortAscending = true;
    form->SortByColumn(0, 0);
    EXPECT_EQ(View(0), (Lines{"[Root\\]", "r1", "[Root\\A\\A1\\]", "a1", "a2", "[Root\\B\\]", "b1",
                              "[Root\\B\\B2\\]", "b2"}));
    form->SortByColumn(0, 0);
    EXPECT_EQ(View(0), (Lines{"[Root\\]", "r1", "[Root\\A\\A1\\]", "a2", "a1", "[Root\\B\\]", "b1",
                              "[Root\\B\\B2\\]", "b2"}));
    // Texts of a test's columns: title, method, comment and eight fields.
    const auto texts = form->ItemTexts(0, form->Panes[0].Items[1]);
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[1], form->Panes[0].Tests->GetTest(0)->GetShortMethodText());
}

TEST_F(NVLTestsFoldersTest, NavigationEditsAndSelection) {
    form->LoadPane(Tree(), 0, false);
    form->Panes[0].SortColumn = -1;
    form->FillTestView(0);
    form->FocusedPane = 0;
    Select(0, {"r1"});
    // Next skips folder lines; at the end none.
    EXPECT_EQ(form->NextTestItem()->Title, "a2");
    EXPECT_EQ(form->NextTestItem()->Title, "a1");
    EXPECT_EQ(form->PrevTestItem()->Title, "a2");
    Select(0, {"b2"});
    EXPECT_EQ(form->NextTestItem(), nullptr);
    EXPECT_TRUE(form->Panes[0].Items.back().Selected);

    // Edit: one test and a folder line open the single-test dialog; two tests the multi-test editor.
    std::vector<std::string> single;
    std::vector<std::vector<int32_t>> multi;
    form->OpenEditTestDialog = [&](TCustomTest& t, TFoldersList&, TTestList& tests) {
        EXPECT_EQ(&tests, form->Panes[0].Tests);
        single.push_back(t.Title);
    };
    form->EditTestsTogether = [&](const std::vector<int32_t>& ids, TFoldersList&, TTestList&) { multi.push_back(ids); };
    Select(0, {"Root\\A\\A1\\", "a1"});
    form->EditSelected(0);
    EXPECT_EQ(single, (Lines{"a1"}));
    Select(0, {"a1", "b1"});
    form->EditSelected(0);
    ASSERT_EQ(multi.size(), 1u);
    EXPECT_EQ(multi[0].size(), 2u);
    Select(0, {});
    form->EditSelected(0);
    EXPECT_EQ(AskedTexts().back(), "Please, select a test");
    Select(0, {"Root\\"});
    form->EditSelected(0);
    EXPECT_EQ(AskedTexts().back(), "Please, select a test");

    // Select All and Invert.
    form->SelectAll();
    for (const auto& item : form->Panes[0].Items) EXPECT_TRUE(item.Selected);
    form->InvertSelection();
    for (const auto& item : form->Panes[0].Items) EXPECT_FALSE(item.Selected);
    EXPECT_EQ(form->DeleteSelectedTests(0), 0);
    EXPECT_EQ(AskedTexts().back(), "Please, select a test(s)");
    // No at the question deletes nothing.
    Select(0, {"a1"});
    prompt.answers = {mrNo};
    EXPECT_EQ(form->DeleteSelectedTests(0), 0);
    EXPECT_EQ(form->Panes[0].Tests->Count(), 5);
}

TEST_F(NVLTestsFoldersTest, FolderCommandsMirrorIntoTheTwin) {
    const std::string file = Tree();
    form->LoadPane(file, 0, false);
    form->LoadPane(file, 1, false);
    form->SelectFolder(0, FolderId(0, "Root\\B"));
    form->SelectFolder(1, FolderId(1, "Root\\B"));

    // A new subfolder shows in the twin's tree as well.
    int twinTree = 0;
    form->OnChanged = [&](int pane, int what) { twinTree += pane == 1 && (what & ncTree) ? 1 : 0; };
    prompt.inputAnswers = {"New one"};
    form->NewFolder(0, true);
    EXPECT_GE(FolderId(1, "Root\\B\\New one"), 0);
    EXPECT_GE(twinTree, 1);
    EXPECT_TRUE(form->Panes[0].Modified);
    EXPECT_TRUE(form->Panes[1].Modified);

    // Rename: a backslash stays as typed; the twin's view shows the new path.
    form->SetModified(1, false);
    prompt.inputAnswers = {"B\\x"};
    form->RenameFolder(0);
    EXPECT_EQ(prompt.inputRequests.back().title, "Rename folder");
    EXPECT_EQ(prompt.inputRequests.back().prompt, "Rename to");
    EXPECT_EQ(prompt.inputRequests.back().value, "B");
    EXPECT_EQ(View(1).front(), "[Root\\B\\x\\]");
    EXPECT_TRUE(form->Panes[1].Modified);

    // Properties go through the editor with the pane's folders.
    TFoldersList* seen = nullptr;
    form->EditFolderProperties = [&](int32_t, TFoldersList& f) {
        seen = &f;
        return true;
    };
    form->FolderProperties(0);
    EXPECT_EQ(seen, form->Panes[0].Folders);
    form->Panes[0].CurrentFolder = -1;
    form->FolderProperties(0);
    EXPECT_EQ(AskedTexts().back(), "Please, select a folder");

    // Delete: the folder and its tests leave both panes; the twin shows the parent's position.
    form->SelectFolder(0, FolderId(0, "Root\\A"));
    prompt.answers = {mrYes};
    form->DeleteFolder(0);
    EXPECT_EQ(FolderId(0, "Root\\A"), -1);
    EXPECT_EQ(form->Panes[0].Tests->Count(), 3);
    EXPECT_EQ(form->Panes[1].CurrentFolder, form->Panes[0].CurrentFolder);
    EXPECT_EQ(View(1), View(0));
}

TEST_F(NVLTestsFoldersTest, TextImportPutsTestsWithoutAFolderIntoTheSelectedOne) {
    form->LoadPane(Tree(), 0, false);
    form->LoadPane(Tree(), 1, false);
    form->FocusedPane = 0;
    form->SelectFolder(0, FolderId(0, "Root\\B\\B1"));
    std::ofstream(Path("in.nvi")) << "Method = Ping\r\nTitle = imported one\r\nHost = 127.0.0.1\r\n\r\n"
                                     "Method = Ping\r\nTitle = imported two\r\nHost = 127.0.0.2\r\n\r\n";
    prompt.openAnswers = {Path("in.nvi")};
    prompt.answers = {mrYes};
    form->ImportFromTextFile();
    EXPECT_EQ(prompt.openRequests.back().filter, "Import files (NVI,Txt)|*.nvi;*.txt|All files|*.*");
    EXPECT_EQ(View(0), (Lines{"[Root\\B\\B1\\]", "imported one", "imported two"}));
    EXPECT_TRUE(form->Panes[0].Modified);
    EXPECT_TRUE(form->Panes[1].Modified);
    ASSERT_TRUE(form->SavePane(0));
    int inB1 = 0;
    for (const auto& t : nvtest::ReadNvlWithPython(Path("tree.nvl")))
        inB1 += std::stoi(t.Common.at("FolderId")) == FolderId(0, "Root\\B\\B1") ? 1 : 0;
    EXPECT_EQ(inB1, 2);
}

}  // namespace
}  // namespace nv::testing
