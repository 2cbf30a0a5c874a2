// Drag and drop in the list manager as controller calls: folders and tests moved within one file and
// into the other pane's file, both files read back by the independent reader.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/model/test_list.h"
#include "tests/front/list_manager/nvl_fixture.h"
#include "tests/support/nvl_reader.h"

namespace nv::testing {
namespace {

using Lines = std::vector<std::string>;

class NVLDragDropTest : public NVLTest {
protected:
    // Source: Root with Move (t1, t2) > Sub1 (t3) > Sub2 (t4, t5), and Stay (s1) with Stay2.
    // Target: Root with X (x1), Y.
    void TwoFiles() {
        TListBuilder src;
        src.Folder("Move");
        src.Folder("Sub1", "Move");
        src.Folder("Sub2", "Sub1");
        src.Folder("Stay");
        src.Folder("Stay2", "Stay");
        src.Test("t1", "Move");
        auto& t2 = src.Test("t2", "Move");
        src.Test("t3", "Sub1");
        src.Test("t4", "Sub2");
        src.Test("t5", "Sub2");
        src.Test("s1", "Stay");
        t2.MasterCount = 1;
        t2.Masters[0].MasterId = 6;
        src.Save(Path("src.nvl"));
        TListBuilder dst;
        dst.Folder("X");
        dst.Folder("Y");
        dst.Test("x1", "X");
        dst.Save(Path("dst.nvl"));
        ASSERT_TRUE(form->LoadPane(Path("src.nvl"), 0, false));
        ASSERT_TRUE(form->LoadPane(Path("dst.nvl"), 1, false));
    }
    // Folder names of a pane in list order.
    Lines FolderNames(int pane) const {
        Lines out;
        const TFoldersList& f = *form->Panes[pane].Folders;
        for (int i = 0; i < f.Count(); ++i) out.push_back(f.GetFolder(i)->Name);
        return out;
    }
};

TEST_F(NVLDragDropTest, FolderWithinOneFileGoesInFrontOfTheTargetAsItsSibling) {
    TwoFiles();
    // Drag "Stay" onto its sibling "Move": in front of it.
    form->SelectFolder(0, FolderId(0, "Root\\Stay"));
    TFolderDragObject drag = form->StartFolderDrag(0);
    ASSERT_TRUE(form->AcceptFolderOnTree(0, FolderId(0, "Root\\Move"), drag));
    form->DropFolderOnTree(0, FolderId(0, "Root\\Move"), drag);
    EXPECT_EQ(FolderNames(0), (Lines{"Root", "Stay", "Move", "Sub1", "Sub2", "Stay2"}));
    EXPECT_TRUE(form->Panes[0].Modified);

    // Onto a folder of another branch: a sibling of it, not its child.
    form->SelectFolder(0, FolderId(0, "Root\\Stay\\Stay2"));
    drag = form->StartFolderDrag(0);
    form->DropFolderOnTree(0, FolderId(0, "Root\\Move\\Sub1\\Sub2"), drag);
    EXPECT_GE(FolderId(0, "Root\\Move\\Sub1\\Stay2"), 0);
    EXPECT_EQ(FolderNames(0), (Lines{"Root", "Stay", "Move", "Sub1", "Stay2", "Sub2"}));

    // Into its own subfolder: refused with the message.
    form->SelectFolder(0, FolderId(0, "Root\\Move"));
    drag = form->StartFolderDrag(0);
    form->DropFolderOnTree(0, FolderId(0, "Root\\Move\\Sub1\\Sub2"), drag);
    EXPECT_EQ(AskedTexts().back(), "You cannot move folder into its subfolder");
    EXPECT_GE(FolderId(0, "Root\\Move\\Sub1\\Sub2"), 0);

    // Either root is refused: as the target, and as the dragged folder (also into the other file).
    EXPECT_FALSE(form->AcceptFolderOnTree(0, 0, drag));
    EXPECT_FALSE(form->AcceptFolderOnTree(1, 0, drag));
    form->SelectFolder(0, 0);
    const TFolderDragObject rootDrag = form->StartFolderDrag(0);
    EXPECT_FALSE(form->AcceptFolderOnTree(0, FolderId(0, "Root\\Stay"), rootDrag));
    EXPECT_FALSE(form->AcceptFolderOnTree(1, FolderId(1, "Root\\X"), rootDrag));
    form->DropFolderOnTree(1, FolderId(1, "Root\\X"), rootDrag);
    EXPECT_EQ(form->Panes[0].Folders->Count(), 6);
    // A folder onto itself in the same file is refused; into the other file it is accepted.
    form->SelectFolder(0, FolderId(0, "Root\\Stay"));
    drag = form->StartFolderDrag(0);
    EXPECT_FALSE(form->AcceptFolderOnTree(0, FolderId(0, "Root\\Stay"), drag));
    EXPECT_TRUE(form->AcceptFolderOnTree(1, FolderId(1, "Root\\Y"), drag));
}

TEST_F(NVLDragDropTest, FolderIntoTheOtherFileTakesItsSubtreeAndTests) {
    TwoFiles();
    form->SelectFolder(0, FolderId(0, "Root\\Move"));
    const TFolderDragObject drag = form->StartFolderDrag(0);
    ASSERT_TRUE(form->AcceptFolderOnTree(1, FolderId(1, "Root\\Y"), drag));
    std::map<std::string, int32_t> oldIds;
    for (int i = 0; i < form->Panes[0].Tests->Count(); ++i)
        oldIds[form->Panes[0].Tests->GetTest(i)->Title] = form->Panes[0].Tests->GetTest(i)->TestId;

    form->DropFolderOnTree(1, FolderId(1, "Root\\Y"), drag);
    EXPECT_EQ(FolderNames(0), (Lines{"Root", "Stay", "Stay2"}));
    EXPECT_EQ(form->Panes[0].Tests->Count(), 1);
    EXPECT_EQ(FolderNames(1), (Lines{"Root", "X", "Move", "Y", "Sub1", "Sub2"}));
    EXPECT_EQ(form->Panes[1].Tests->Count(), 6);
    EXPECT_EQ(form->Panes[1].CurrentFolder, FolderId(1, "Root\\Move")) << "the moved folder is selected";
    EXPECT_EQ(form->Panes[0].CurrentFolder, 0) << "the source shows the moved folder's parent";
    EXPECT_TRUE(form->Panes[0].Modified);
    EXPECT_TRUE(form->Panes[1].Modified);

    ASSERT_TRUE(form->SavePane(0));
    ASSERT_TRUE(form->SavePane(1));
    const auto src = nvtest::ReadNvlFileWithPython(Path("src.nvl"));
    const auto dst = nvtest::ReadNvlFileWithPython(Path("dst.nvl"));
    ASSERT_EQ(src.Tests.size(), 1u);
    EXPECT_EQ(src.Tests[0].Common.at("Title"), "s1");
    EXPECT_EQ(src.Folders.size(), 3u);
    ASSERT_EQ(dst.Tests.size(), 6u);
    std::map<std::string, int32_t> folderOf;
    std::map<int32_t, std::string> folderName;
    for (const auto& f : dst.Folders) folderName[std::stoi(f.Fields.at("Id"))] = f.Fields.at("Name");
    std::set<int32_t> ids;
    for (const auto& t : dst.Tests) {
        const std::string title = t.Common.at("Title");
        folderOf[title] = std::stoi(t.Common.at("FolderId"));
        ids.insert(std::stoi(t.Common.at("TestId")));
        EXPECT_EQ(t.Common.at("MasterCount"), "0") << title;
    }
    EXPECT_EQ(ids.size(), 6u) << "ids unique in the target file";
    EXPECT_EQ(folderName[folderOf["t1"]], "Move");
    EXPECT_EQ(folderName[folderOf["t3"]], "Sub1");
    EXPECT_EQ(folderName[folderOf["t5"]], "Sub2");
    EXPECT_EQ(folderName[folderOf["x1"]], "X");
}

TEST_F(NVLDragDropTest, MoveFolderToListCountsAndSurvivesALoop) {
    TwoFiles();
    EXPECT_EQ(form->MoveFolderToList(0, FolderId(0, "Root\\Move"), 1, FolderId(1, "Root")), 8);
    for (int i = 0; i < form->Panes[0].Tests->Count(); ++i)
        EXPECT_EQ(form->Panes[0].Tests->GetTest(i)->Title, "s1");

    // A damaged pair of folders naming each other as parent: each is moved once.
    TFoldersList& f = *form->Panes[0].Folders;
    auto* a = new TFolderRec;
    a->Name = "LoopA";
    f.AddRec(a, false);
    auto* b = new TFolderRec;
    b->Name = "LoopB";
    f.AddRec(b, false);
    a->ParentId = b->Id;
    b->ParentId = a->Id;
    auto* c = new TFolderRec;
    c->Name = "Self";
    f.AddRec(c, false);
    c->ParentId = c->Id;
    EXPECT_EQ(form->MoveFolderToList(0, a->Id, 1, 0), 2);
    EXPECT_EQ(form->MoveFolderToList(0, c->Id, 1, 0), 1);
}

TEST_F(NVLDragDropTest, TestsMovedToTheOtherFileGetNewIdsAndNoMasters) {
    TwoFiles();
    form->SelectFolder(0, FolderId(0, "Root\\Move"));
    form->Options.ShowSubfolders = false;
    form->FillTestView(0);
    Select(0, {"t1", "t2"});
    const TTestsDragObject drag = form->StartTestsDrag(0);
    EXPECT_EQ(drag.Count(), 2);
    EXPECT_EQ(drag.FolderId, FolderId(0, "Root\\Move"));
    ASSERT_TRUE(form->AcceptTestsOnTree(1, FolderId(1, "Root\\Y"), drag));
    const int32_t lastId = form->Panes[1].Tests->LastId;
    form->DropTestsOnTree(1, FolderId(1, "Root\\Y"), drag);
    EXPECT_EQ(form->Panes[0].Tests->Count(), 4);
    ASSERT_EQ(form->Panes[1].Tests->Count(), 3);
    for (int i = 1; i < 3; ++i) {
        const TCustomTest* t = form->Panes[1].Tests->GetTest(i);
        EXPECT_GT(t->TestId, lastId) << t->Title;
        EXPECT_EQ(t->MasterCount, 0) << t->Title;
        EXPECT_EQ(t->FolderId, FolderId(1, "Root\\Y"));
    }
    // The same drag again: its tests are gone from the source, nothing is dropped.
    form->SetModified(0, false);
    form->SetModified(1, false);
    form->DropTestsOnTree(1, FolderId(1, "Root\\X"), drag);
    form->DropTestsOnList(1, 0, drag);
    EXPECT_EQ(form->Panes[1].Tests->Count(), 3);
    EXPECT_FALSE(form->Panes[0].Modified);
    EXPECT_FALSE(form->Panes[1].Modified);

    // A drag without tests (a folder line only) clears the selection and is no drag.
    form->Options.ShowSubfolders = true;
    form->FillTestView(0);
    Select(0, {"Root\\Move\\"});
    EXPECT_EQ(form->StartTestsDrag(0).Count(), 0);
    for (const auto& item : form->Panes[0].Items) EXPECT_FALSE(item.Selected);
}

TEST_F(NVLDragDropTest, TestsWithinOneFileOnTheTreeAndOnTheList) {
    TwoFiles();
    form->LoadPane(Path("src.nvl"), 1, false);  // both panes on one file
    form->Options.ShowSubfolders = true;
    form->SelectFolder(0, FolderId(0, "Root\\Move"));
    form->SelectFolder(1, FolderId(1, "Root\\Move"));
    Select(0, {"t1"});
    TTestsDragObject drag = form->StartTestsDrag(0);
    form->DropTestsOnTree(1, FolderId(1, "Root\\Stay"), drag);
    EXPECT_EQ(form->Panes[0].Tests->FindById(drag.TestIds[0])->FolderId, FolderId(0, "Root\\Stay"));
    EXPECT_EQ(View(0), View(1));
    EXPECT_TRUE(form->Panes[0].Modified);
    EXPECT_TRUE(form->Panes[1].Modified);

    // On a test view: the folder of the test under the point, of the next test for a folder line, of the
    // last line below the lines; not accepted into the folder the tests are in already.
    EXPECT_EQ(View(0), (Lines{"[Root\\Move\\]", "t2", "[Root\\Move\\Sub1\\]", "t3", "[Root\\Move\\Sub1\\Sub2\\]",
                              "t4", "t5"}));
    EXPECT_EQ(form->FolderAtListPoint(0, 0), FolderId(0, "Root\\Move"));
    EXPECT_EQ(form->FolderAtListPoint(0, 2), FolderId(0, "Root\\Move\\Sub1"));
    EXPECT_EQ(form->FolderAtListPoint(0, -1), FolderId(0, "Root\\Move\\Sub1\\Sub2"));
    Select(0, {"t2"});
    drag = form->StartTestsDrag(0);
    EXPECT_FALSE(form->AcceptTestsOnList(0, 1, drag));
    EXPECT_TRUE(form->AcceptTestsOnList(0, 3, drag));
    form->DropTestsOnList(0, 3, drag);
    EXPECT_EQ(View(0), (Lines{"[Root\\Move\\]", "[Root\\Move\\Sub1\\]", "t2", "t3", "[Root\\Move\\Sub1\\Sub2\\]",
                              "t4", "t5"}));
    EXPECT_EQ(form->Panes[0].Tests->FindById(drag.TestIds[0])->FolderId, FolderId(0, "Root\\Move\\Sub1"));
    EXPECT_EQ(View(1), View(0));
    // A drag whose tests were deleted meanwhile drops nothing, on a tree or a view.
    Select(0, {"t3"});
    const TTestsDragObject gone = form->StartTestsDrag(0);
    Select(0, {"t3"});
    prompt.answers = {mrYes};
    ASSERT_EQ(form->DeleteSelectedTests(0), 1);
    form->SetModified(0, false);
    form->SetModified(1, false);
    const Lines before = View(0);
    form->DropTestsOnTree(0, FolderId(0, "Root\\Stay"), gone);
    form->DropTestsOnList(1, 0, gone);
    EXPECT_EQ(View(0), before);
    EXPECT_FALSE(form->Panes[0].Modified);
    EXPECT_FALSE(form->Panes[1].Modified);

    // An empty view takes nothing.
    form->SelectFolder(0, FolderId(0, "Root\\Stay\\Stay2"));
    form->Options.ShowSubfolders = false;
    form->FillTestView(0);
    EXPECT_EQ(form->FolderAtListPoint(0, -1), -1);
    EXPECT_FALSE(form->AcceptTestsOnList(0, -1, drag));
}

}  // namespace
}  // namespace nv::testing
