// The folder tree: ids, moves, paths, inherited settings, Lost&Found and the repair of folders whose
// parent is missing or whose parents form a loop.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/model/folders_list.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"

using namespace nv;

namespace {

TFolderRec Folder(const std::string& name, int32_t id, int32_t parent) {
    TFolderRec f{};
    f.Name = name;
    f.Id = id;
    f.ParentId = parent;
    f.InheritColumns = f.InheritColors = f.InheritReports = f.InheritStatistics = f.InheritComment = true;
    return f;
}

// Root(0) > A(1) > B(2); Root > C(3).
void Tree(TFoldersList& l) {
    TFolderRec root;
    InitRootFolder(root);
    l.AddCopy(root, true);
    l.AddCopy(Folder("A", 1, 0), true);
    l.AddCopy(Folder("B", 2, 1), true);
    l.AddCopy(Folder("C", 3, 0), true);
}

struct SettingsScope {
    std::shared_ptr<const TSettings> saved = Settings();
    ~SettingsScope() { PublishSettings(*saved); }
};

struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

std::vector<std::string> Names(const TFoldersList& l) {
    std::vector<std::string> n;
    l.GetNames(n, false);
    return n;
}

TEST(FoldersList, IdsEventsMovesAndClear) {
    std::vector<std::string> events;  // outlives the list, whose destructor still reports deletions
    TFoldersList l;
    l.OnAddFolder = [&](TFoldersList& list, TFolderRec& f) {
        events.push_back("add " + f.Name + " " + std::to_string(list.IndexOfId(f.Id)));
    };
    l.OnDeleteFolder = [&](TFoldersList&, TFolderRec& f) { events.push_back("del " + f.Name); };
    EXPECT_EQ(l.AddCopy(Folder("a", 99, 0), false), 0);
    EXPECT_EQ(l.GetFolder(0)->Id, 1);
    l.AddCopy(Folder("b", 40, 0), true);
    EXPECT_EQ(l.LastId, 40);
    l.AddCopy(Folder("c", 7, 0), true);  // a lower kept id leaves LastId
    EXPECT_EQ(l.LastId, 40);
    l.AddCopy(Folder("d", 0, 0), false);
    EXPECT_EQ(l.GetFolder(3)->Id, 41);
    EXPECT_EQ(events[0], "add a 0");  // fires once the record is in the list

    l.Move(0, 4);  // to the end
    EXPECT_EQ(Names(l), (std::vector<std::string>{"b", "c", "d", "a"}));
    l.Move(0, 2);  // ends before the record that was at 2
    EXPECT_EQ(Names(l), (std::vector<std::string>{"c", "b", "d", "a"}));
    l.Move(3, 0);
    EXPECT_EQ(Names(l), (std::vector<std::string>{"a", "c", "b", "d"}));
    l.Exchange(0, 3);
    EXPECT_EQ(Names(l), (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(l.IndexOfId(7), 1);
    EXPECT_EQ(l.FindById(12345), nullptr);

    // Delete without dispose hands the record over; AddRec takes it into another list.
    TFolderRec* moved = l.GetFolder(0);
    l.Delete(0, false);
    TFoldersList other;
    other.AddRec(moved, true);
    EXPECT_EQ(other.GetFolder(0)->Name, "d");
    events.clear();
    l.Clear(true);
    EXPECT_EQ(events, (std::vector<std::string>{"del a", "del b", "del c"}));  // last to first
    EXPECT_EQ(l.LastId, 0);
}

TEST(FoldersList, PathsAndSubfolders) {
    TFoldersList l;
    TFolderRec root;
    InitRootFolder(root);
    l.AddCopy(root, true);
    EXPECT_EQ(l.GetFolderPath(0), "Root\\");
    EXPECT_EQ(l.GetFolderPath(5), "");
    l.AddCopy(Folder("A", 1, 0), true);
    l.AddCopy(Folder("B", 2, 1), true);
    EXPECT_EQ(l.GetFolderPath(2), "Root\\A\\B\\");
    for (const char* p : {"root\\a", "ROOT\\A\\", "Root\\a\\"}) EXPECT_EQ(l.FindByPath(p), 1) << p;
    EXPECT_EQ(l.FindByPath(""), -1);
    EXPECT_EQ(l.FindByPath("Root\\A\\B\\C"), -1);
    EXPECT_TRUE(l.IsSubfolderOf(2, 0));
    EXPECT_TRUE(l.IsSubfolderOf(2, 1));
    EXPECT_FALSE(l.IsSubfolderOf(1, 1));  // not its own subfolder
    EXPECT_FALSE(l.IsSubfolderOf(0, 1));
    std::vector<std::string> paths;
    l.GetNames(paths, true);
    EXPECT_EQ(paths, (std::vector<std::string>{"Root\\", "Root\\A\\", "Root\\A\\B\\"}));
}

TEST(FoldersList, ParentLoopsEndEveryWalk) {
    TFoldersList l;
    Tree(l);
    l.AddCopy(Folder("X", 10, 11), true);
    l.AddCopy(Folder("Y", 11, 10), true);
    l.AddCopy(Folder("Self", 12, 12), true);
    EXPECT_FALSE(l.IsSubfolderOf(10, 0));
    EXPECT_FALSE(l.IsSubfolderOf(12, 0));
    l.GetFolderPath(10);  // returns
    EXPECT_THROW(l.GetPaletteId(*l.FindById(10)), Exception);
    EXPECT_EQ(l.FindByPath("Root\\X"), -1);
}

TEST(FoldersList, InheritedSettingsWalkToTheFirstOwnSetting) {
    SettingsScope keep;
    TSettings s = *Settings();
    s.Interface.DefaultMonPaletteID = 77;
    s.SortingColumns.Count = 2;
    s.SortingColumns.Entry[0] = {1, 1};
    s.SortingColumns.Entry[1] = {0, 0};
    s.MonitorColumns.Layout[0].Width = 123;
    s.Reports.Interval = 33;
    s.Reports.ReportFile[2] = "r%ddmm%.html";
    PublishSettings(s);

    TFoldersList l;
    Tree(l);
    TFolderRec& root = *l.FindById(0);
    TFolderRec& a = *l.FindById(1);
    TFolderRec& b = *l.FindById(2);
    // Everything inherits up to the root, which inherits too: the global settings.
    EXPECT_EQ(l.GetPaletteId(b), 77);
    EXPECT_EQ(l.GetColumns(b)[0].Width, 123);
    EXPECT_EQ(l.GetReportSettings(b).Interval, 33);
    EXPECT_EQ(l.GetReportSettings(b).Reports[2].FileName, "r%ddmm%.html");
    TSortKeys keys;
    EXPECT_EQ(l.GetSortKeys(b, keys), 2);
    EXPECT_EQ(keys[0], (TSortKey{1, 1}));
    l.SetSortKeyCount(b, 1);  // stored where it is read: the global count
    EXPECT_EQ(Settings()->SortingColumns.Count, 1);

    a.InheritColors = false;
    a.PaletteId = 5;
    a.InheritColumns = false;
    a.Columns[0].Width = 55;
    a.SortKeyCount = 3;
    EXPECT_EQ(l.GetPaletteIdById(2), 5);
    EXPECT_EQ(l.GetColumnsById(2)[0].Width, 55);
    EXPECT_EQ(l.GetSortKeysById(2, keys), 3);
    l.SetSortKeyCount(b, 4);
    EXPECT_EQ(a.SortKeyCount, 4);

    root.Comment = "root comment";
    root.StatReset.ResetMode = 2;
    a.InheritComment = false;
    a.Comment = "own";
    EXPECT_EQ(l.GetFolderComment(b), "own");
    EXPECT_EQ(l.GetFolderComment(*l.FindById(3)), "root comment");
    root.InheritStatistics = true;  // even the root inherits: its own block is the top
    EXPECT_EQ(l.GetStatSettings(b).ResetMode, 2);

    l.FindById(3)->ParentId = 99;  // a missing folder in the chain
    EXPECT_THROW(l.GetPaletteId(*l.FindById(3)), Exception);
    try {
        l.GetPaletteId(*l.FindById(3));
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Folder not found!");
    }
    EXPECT_THROW(l.GetPaletteIdById(1234), Exception);
}

TEST(FoldersList, LostFoundIsFoundByExactNameUnderTheRoot) {
    TFoldersList l;
    Tree(l);
    l.AddCopy(Folder("lost&found", 4, 0), true);   // letter case differs
    l.AddCopy(Folder("Lost&Found", 5, 1), true);   // not under the root
    const int32_t id = GetLostFoundFolderId(l);
    EXPECT_EQ(id, 6);
    const TFolderRec& made = *l.FindById(id);
    EXPECT_EQ(made.ParentId, 0);
    EXPECT_TRUE(made.InheritColumns && made.InheritColors);
    EXPECT_FALSE(made.InheritReports || made.InheritStatistics || made.InheritComment);
    EXPECT_EQ(GetLostFoundFolderId(l), id);  // found the second time
}

TEST(FoldersList, RepairMovesOrphansAndLoopsUnderLostFound) {
    PromptScope prompt;
    TFoldersList l;
    Tree(l);
    l.AddCopy(Folder("Lost&Found", 4, 0), true);
    l.AddCopy(Folder("Orphan1", 10, 50), true);
    l.AddCopy(Folder("Orphan2", 11, 51), true);
    l.AddCopy(Folder("Loop1", 12, 13), true);
    l.AddCopy(Folder("Loop2", 13, 12), true);
    l.AddCopy(Folder("UnderLoop", 14, 12), true);
    RepairOrphanFolders(l);
    ASSERT_EQ(prompt.prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.prompt.asked[0].text,
              "Error detected in NVL file. 4 following subfolder(s) do not belong to any parent folder.\r\n"
              "  Orphan1\r\n  Orphan2\r\n  Loop1\r\n  Loop2\r\n\r\n"
              "These subfolders will be added into \"Lost&Found\" folder.");
    EXPECT_EQ(prompt.prompt.asked[0].buttons, mbOK);
    EXPECT_EQ(l.Count(), 10);  // no new folder
    for (int32_t id : {10, 11, 12, 13}) EXPECT_EQ(l.FindById(id)->ParentId, 4);
    EXPECT_EQ(l.GetFolderPath(14), "Root\\Lost&Found\\Loop1\\UnderLoop\\");
    RepairOrphanFolders(l);  // nothing left
    EXPECT_EQ(prompt.prompt.asked.size(), 1u);
}

// The root exactly once, first, and every other folder below it: no loop and no second root.
void ExpectOneRootAboveAll(const TFoldersList& l, int32_t rootId) {
    ASSERT_GT(l.Count(), 0);
    EXPECT_EQ(l.GetFolder(0)->Id, rootId);
    EXPECT_EQ(l.GetFolder(0)->ParentId, -1);
    for (int i = 1; i < l.Count(); ++i) {
        const TFolderRec& f = *l.GetFolder(i);
        EXPECT_NE(f.ParentId, -1) << f.Name;
        EXPECT_TRUE(l.IsSubfolderOf(f.Id, rootId)) << f.Name;
    }
}

// A list in which no folder is without a parent (its root's parent id damaged, pointing at nothing, at
// itself or at its own subfolder; its id damaged too; or no folder at all) gets its root back: the
// folder with id 0, else the first, or a new "Root". "Lost&Found", when a folder needs it, hangs under
// that root, and a second repair finds nothing to do. The last row is what an earlier repair left: the
// root moved under a "Lost&Found" that hangs under the root.
TEST(FoldersList, AListWithoutARootGetsItsRootBack) {
    const std::string rootWarning = "Error detected in NVL file. No folder is the root of the list.";
    const struct {
        const char* name;
        std::vector<TFolderRec> folders;
        int32_t root;             // the root's id after the repair
        std::string rootName;
        int count;                // folders after the repair
        std::vector<std::string> warnings;  // the start of each
        std::vector<std::pair<int32_t, int32_t>> parents;  // folder id -> parent id after the repair
    } cases[] = {
        {"parent id 00 FF FF FF",
         {Folder("Root", 0, -256), Folder("A", 1, 0), Folder("B", 2, 1)},
         0, "Root", 3, {rootWarning}, {{1, 0}, {2, 1}}},
        {"its own parent", {Folder("Root", 0, 0), Folder("A", 1, 0)}, 0, "Root", 2, {rootWarning}, {{1, 0}}},
        {"under its own subfolder",
         {Folder("Root", 0, 2), Folder("A", 1, 0), Folder("B", 2, 1)},
         0, "Root", 3, {rootWarning}, {{1, 0}, {2, 1}}},
        {"id 0 after other folders",
         {Folder("A", 1, 0), Folder("Root", 0, 77), Folder("B", 2, 1)},
         0, "Root", 3, {rootWarning}, {{1, 0}, {2, 1}}},
        {"no id 0: the first folder",
         {Folder("Top", 127, 99), Folder("A", 1, 0), Folder("B", 2, 1)},
         127, "Top", 4,
         {rootWarning, "Error detected in NVL file. 1 following subfolder(s) do not belong to any parent folder."},
         {{2, 1}}},
        {"no folder", {}, 0, "Root", 1, {"Error detected in NVL file. No folder could be read."}, {}},
        {"an earlier repair's loop",
         {Folder("Root", 0, 5), Folder("A", 1, 0), Folder("Lost&Found", 5, 0)},
         0, "Root", 3, {rootWarning}, {{1, 0}, {5, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScope prompt;
        TFoldersList l;
        for (const TFolderRec& f : c.folders) l.AddCopy(f, true);
        EXPECT_TRUE(RepairOrphanFolders(l));
        ASSERT_EQ(prompt.prompt.asked.size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(prompt.prompt.asked[i].text.rfind(c.warnings[i], 0), 0u) << prompt.prompt.asked[i].text;
            EXPECT_EQ(prompt.prompt.asked[i].buttons, mbOK);
        }
        ASSERT_EQ(l.Count(), c.count);
        ExpectOneRootAboveAll(l, c.root);
        EXPECT_EQ(l.GetFolder(0)->Name, c.rootName);
        EXPECT_EQ(l.GetFolderPath(c.root), c.rootName + "\\");
        for (const auto& [id, parent] : c.parents) EXPECT_EQ(l.FindById(id)->ParentId, parent) << id;
        // A "Lost&Found" the repair made hangs under the root.
        for (int i = 0; i < l.Count(); ++i) {
            if (l.GetFolder(i)->Name == "Lost&Found") {
                EXPECT_EQ(l.GetFolder(i)->ParentId, c.root);
            }
        }
        // The root reads as the load reads a root: its statistics are its own.
        EXPECT_FALSE(l.FindById(c.root)->InheritStatistics);
        EXPECT_NO_THROW(l.GetColumnsById(c.root));
        EXPECT_NO_THROW(l.GetStatSettings(*l.GetFolder(l.Count() - 1)));
        EXPECT_FALSE(RepairOrphanFolders(l));
        EXPECT_EQ(GetLostFoundFolderId(l), GetLostFoundFolderId(l));
        EXPECT_EQ(l.FindById(GetLostFoundFolderId(l))->ParentId, c.root);
        ExpectOneRootAboveAll(l, c.root);
        EXPECT_EQ(prompt.prompt.asked.size(), c.warnings.size());
    }
}

// "Lost&Found" asked for in a list without a root (tests moved there before any folder repair) hangs
// under the root the list gets back, never under a folder that is missing.
TEST(FoldersList, LostFoundOfAListWithoutARootHangsUnderItsRestoredRoot) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        PromptScope prompt;
        TFoldersList l;
        if (!empty) {
            l.AddCopy(Folder("Root", 0, -256), true);
            l.AddCopy(Folder("A", 1, 0), true);
        }
        const int32_t id = GetLostFoundFolderId(l);
        ASSERT_EQ(prompt.prompt.asked.size(), 1u);
        ExpectOneRootAboveAll(l, 0);
        EXPECT_EQ(l.FindById(id)->Name, "Lost&Found");
        EXPECT_EQ(l.FindById(id)->ParentId, 0);
        EXPECT_EQ(l.Count(), empty ? 2 : 3);
    }
}

// After a repair: the root first and alone without a parent, every id held once, no folder its own
// parent, and every folder on a path of parents up to the root.
void ExpectATree(const TFoldersList& l) {
    ASSERT_GT(l.Count(), 0);
    const TFolderRec& root = *l.GetFolder(0);
    EXPECT_EQ(root.ParentId, -1);
    std::set<int32_t> ids;
    for (int i = 0; i < l.Count(); ++i) {
        const TFolderRec& f = *l.GetFolder(i);
        EXPECT_TRUE(ids.insert(f.Id).second) << f.Name << " repeats id " << f.Id;
        EXPECT_NE(f.Id, -1) << f.Name;
        if (i == 0) continue;
        EXPECT_NE(f.ParentId, f.Id) << f.Name;
        EXPECT_TRUE(l.IsSubfolderOf(f.Id, root.Id)) << f.Name;
    }
}

// Folders whose id repeats another's (the root's included), that are their own parent or a second
// folder without a parent, a root that is not first, ids of -1, and ids at the top of the range. The
// first holder of an id keeps it (and so what names it), a repeat gets a new id and keeps its parent;
// folders that reach no root move into "Lost&Found". Each row gives, per folder, its id and its parent's
// name after the repair ("" for the root, "L&F" for the "Lost&Found" the repair made), and whether a
// warning came. A second repair finds nothing to do.
TEST(FoldersList, RepeatedIdsSelfParentsAndSecondRootsEndInOneTree) {
    constexpr int32_t kMax = 0x7FFFFFFF;
    struct Want {
        const char* name;
        int32_t id;
        const char* parent;
    };
    const struct {
        const char* name;
        std::vector<TFolderRec> folders;
        bool warned;
        std::vector<Want> want;
    } cases[] = {
        {"a repeat of the root's id naming the root",
         {Folder("Root", 0, -1), Folder("Servers", 0, 0), Folder("Web", 2, 0)},
         false,
         {{"Root", 0, ""}, {"Servers", 3, "Root"}, {"Web", 2, "Root"}}},
        {"a repeat of another folder's id",
         {Folder("Root", 0, -1), Folder("A", 1, 0), Folder("B", 1, 0), Folder("C", 2, 1)},
         false,
         {{"Root", 0, ""}, {"A", 1, "Root"}, {"B", 3, "Root"}, {"C", 2, "A"}}},
        {"the root's id repeated before the root",
         {Folder("Early", 0, 0), Folder("Root", 0, -1), Folder("A", 1, 0)},
         false,
         {{"Root", 0, ""}, {"Early", 2, "Root"}, {"A", 1, "Root"}}},
        {"a root that is not first", {Folder("A", 1, 0), Folder("Root", 0, -1)}, false,
         {{"Root", 0, ""}, {"A", 1, "Root"}}},
        {"its own parent",
         {Folder("Root", 0, -1), Folder("Self", 1, 1), Folder("Below", 2, 1)},
         true,
         {{"Root", 0, ""}, {"Self", 1, "L&F"}, {"Below", 2, "Self"}, {"Lost&Found", 3, "Root"}}},
        {"a second folder without a parent",
         {Folder("Root", 0, -1), Folder("Second", 1, -1), Folder("Below", 2, 1)},
         true,
         {{"Root", 0, ""}, {"Second", 1, "L&F"}, {"Below", 2, "Second"}, {"Lost&Found", 3, "Root"}}},
        {"an id of -1",
         {Folder("Root", 0, -1), Folder("Minus", -1, 0), Folder("Below", 2, -1)},
         true,
         {{"Root", 0, ""}, {"Minus", 3, "Root"}, {"Below", 2, "L&F"}, {"Lost&Found", 4, "Root"}}},
        {"the root's id 0x7FFFFFFF",
         {Folder("Root", kMax, -1), Folder("A", 1, 0), Folder("B", 3, 1)},
         true,
         {{"Root", kMax, ""}, {"A", 1, "L&F"}, {"B", 3, "A"}, {"Lost&Found", 2, "Root"}}},
        {"repeats past 0x7FFFFFFF take the lowest free ids",
         {Folder("Root", kMax, -1), Folder("A", 2, kMax), Folder("B", 2, kMax), Folder("C", 2, kMax)},
         false,
         {{"Root", kMax, ""}, {"A", 2, "Root"}, {"B", 1, "Root"}, {"C", 3, "Root"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScope prompt;
        TFoldersList l;
        for (const TFolderRec& f : c.folders) l.AddCopy(f, true);
        EXPECT_TRUE(RepairOrphanFolders(l));
        EXPECT_EQ(!prompt.prompt.asked.empty(), c.warned);
        ExpectATree(l);
        ASSERT_EQ(l.Count(), static_cast<int>(c.want.size()));
        const int32_t lostFound = c.warned ? GetLostFoundFolderId(l) : -2;
        for (size_t i = 0; i < c.want.size(); ++i) {
            const Want& w = c.want[i];
            SCOPED_TRACE(w.name);
            const TFolderRec* f = l.GetFolder(static_cast<int>(i));
            EXPECT_EQ(f->Name, w.name);
            EXPECT_EQ(f->Id, w.id);
            EXPECT_EQ(l.FindById(w.id), f);
            const std::string parent = w.parent;
            if (parent.empty()) {
                EXPECT_EQ(f->ParentId, -1);
            } else if (parent == "L&F") {
                EXPECT_EQ(f->ParentId, lostFound);
            } else {
                ASSERT_NE(l.FindById(f->ParentId), nullptr);
                EXPECT_EQ(l.FindById(f->ParentId)->Name, parent);
            }
        }
        const size_t warnings = prompt.prompt.asked.size();
        EXPECT_FALSE(RepairOrphanFolders(l));
        EXPECT_EQ(prompt.prompt.asked.size(), warnings);
    }
}

// A new folder takes the id after the last one given; once that would pass 0x7FFFFFFF, the lowest id
// from 1 up that no folder holds, so no id ever turns negative. A last id below 0 (as a damaged file may
// store it) never gives the root's 0 or an id below it.
TEST(FoldersList, NewIdsStayWithinTheRangeOfAnInt32) {
    constexpr int32_t kMax = 0x7FFFFFFF;
    const struct {
        const char* name;
        std::vector<int32_t> held;  // ids kept, in order
        int32_t lastId;             // set after them
        std::vector<int32_t> given;  // the ids of the next folders added
    } cases[] = {
        {"below the top", {0, 5}, 5, {6, 7}},
        {"one below the top", {0, kMax - 1}, kMax - 1, {kMax, 1, 2}},
        {"at the top with gaps", {0, kMax, 1, 3}, kMax, {2, 4, 5}},
        {"a last id below 0", {}, -5, {1, 2}},
        {"a last id of -1 beside the root", {0}, -1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFoldersList l;
        for (int32_t id : c.held) l.AddCopy(Folder("kept", id, 0), true);
        l.LastId = c.lastId;
        for (int32_t want : c.given) {
            const TFolderRec& f = *l.GetFolder(l.AddCopy(Folder("new", 0, 0), false));
            EXPECT_EQ(f.Id, want);
            EXPECT_EQ(l.FindById(want), &f);
        }
        EXPECT_GE(l.LastId, 0);
    }
}

TEST(FoldersList, ElevenOrphansListTenNames) {
    PromptScope prompt;
    TFoldersList l;
    Tree(l);
    for (int i = 0; i < 11; ++i) l.AddCopy(Folder("o" + std::to_string(i), 20 + i, 999), true);
    RepairOrphanFolders(l);
    const std::string& text = prompt.prompt.asked.at(0).text;
    EXPECT_NE(text.find("  o9\r\n...\r\n\r\nThese"), std::string::npos) << text;
    EXPECT_EQ(text.find("o10"), std::string::npos);
    EXPECT_EQ(text.rfind("Error detected in NVL file. 11 following", 0), 0u);
}

TEST(FoldersList, LookupsByIdFollowAddsDeletesMovesAndRepeatedIds) {
    TFoldersList l;
    Tree(l);
    l.AddCopy(Folder("A again", 1, 0), true);  // a damaged file may repeat an id: the first one counts
    EXPECT_EQ(l.FindById(1)->Name, "A");
    EXPECT_EQ(l.IndexOfId(1), 1);
    l.Move(4, 0);  // the repeat goes first: now it is the first with that id
    EXPECT_EQ(l.FindById(1)->Name, "A again");
    l.Delete(l.IndexOfId(1), true);
    EXPECT_EQ(l.FindById(1)->Name, "A");
    l.Exchange(0, 3);
    EXPECT_EQ(l.IndexOfId(3), 0);
    EXPECT_EQ(l.FindById(2)->ParentId, 1);
    l.Delete(l.IndexOfId(2), true);
    EXPECT_EQ(l.FindById(2), nullptr);
    EXPECT_EQ(l.IndexOfId(2), -1);
    TFoldersList other;
    other.TakeFrom(l);
    EXPECT_EQ(l.FindById(1), nullptr);
    EXPECT_EQ(l.IndexOfId(1), -1);
    EXPECT_EQ(other.FindById(1)->Name, "A");
    // Positions remembered from one lookup follow the later changes.
    for (int i = 0; i < other.Count(); ++i) EXPECT_EQ(other.IndexOfId(other.GetFolder(i)->Id), i);
    other.Move(0, other.Count() - 1);
    other.AddCopy(Folder("D", 4, 0), true);
    for (int i = 0; i < other.Count(); ++i) EXPECT_EQ(other.IndexOfId(other.GetFolder(i)->Id), i);
    other.Clear(true);
    EXPECT_EQ(other.FindById(0), nullptr);
}

// 20,000 folders each inside the previous one, a 20,000-folder loop and a 20,000-deep branch below a
// missing parent: every walk by id is one step, so the repair is linear (it took minutes when each
// step searched the list).
TEST(FoldersList, DeepTreesAndLongLoopsAreRepairedInOnePass) {
    PromptScope prompt;
    constexpr int kDepth = 20000;
    TFoldersList l;
    TFolderRec root;
    InitRootFolder(root);
    l.AddCopy(root, true);
    for (int i = 1; i <= kDepth; ++i) l.AddCopy(Folder("n" + std::to_string(i), i, i - 1), true);
    // The loop's first folder points at its last one.
    const int32_t loop0 = 100000;
    for (int i = 0; i < kDepth; ++i) l.AddCopy(Folder("loop", loop0 + i, i == 0 ? loop0 + kDepth - 1 : loop0 + i - 1), true);
    const int32_t branch0 = 200000;
    for (int i = 0; i < kDepth; ++i) l.AddCopy(Folder("b", branch0 + i, i == 0 ? 999999 : branch0 + i - 1), true);
    RepairOrphanFolders(l);
    ASSERT_EQ(prompt.prompt.asked.size(), 1u);
    // The whole loop and the top of the branch move; the deep chain stays where it is.
    EXPECT_EQ(prompt.prompt.asked[0].text.rfind("Error detected in NVL file. 20001 following", 0), 0u);
    const int32_t lostFound = l.FindById(branch0)->ParentId;
    EXPECT_EQ(l.FindById(lostFound)->Name, "Lost&Found");
    for (int i = 0; i < kDepth; ++i) EXPECT_EQ(l.FindById(loop0 + i)->ParentId, lostFound) << i;
    EXPECT_EQ(l.FindById(branch0 + 1)->ParentId, branch0);
    EXPECT_EQ(l.FindById(kDepth)->ParentId, kDepth - 1);
    EXPECT_TRUE(l.IsSubfolderOf(kDepth, 0));
    EXPECT_TRUE(l.IsSubfolderOf(branch0 + kDepth - 1, lostFound));
    RepairOrphanFolders(l);
    EXPECT_EQ(prompt.prompt.asked.size(), 1u);
}

// The statistics rule of each folder of a 20,000-deep chain, worked out with one map for the whole
// walk, is the one GetStatSettings gives it alone: the folder nearest above that keeps its own rule,
// else the root. A loop and a missing parent fail as GetStatSettings does, and the map keeps nothing
// of a chain that failed.
TEST(FoldersList, StatSourcesOfADeepChainWithOneMapMatchTheSingleWalk) {
    constexpr int kDepth = 20000;
    TFoldersList l;
    TFolderRec root;
    InitRootFolder(root);
    root.StatReset.ResetMode = 1;
    l.AddCopy(root, true);
    for (int i = 1; i <= kDepth; ++i) {
        TFolderRec f = Folder("n" + std::to_string(i), i, i - 1);
        if (i == kDepth / 2) {
            f.InheritStatistics = false;
            f.StatReset.ResetMode = 3;
        }
        l.AddCopy(f, true);
    }
    TFoldersList::TStatSources known;
    // Deepest first: the first lookup walks the whole chain, the others find it remembered.
    for (int i = kDepth; i >= 0; --i) {
        const TFolderRec& f = *l.FindById(i);
        const TFolderRec& source = l.StatSettingsSource(f, known);
        EXPECT_EQ(source.Id, i >= kDepth / 2 ? kDepth / 2 : 0) << i;
        if (i % 997 == 0) {
            EXPECT_EQ(l.GetStatSettings(f).ResetMode, source.StatReset.ResetMode) << i;
        }
    }
    EXPECT_EQ(known.size(), size_t(kDepth) + 1);

    struct Case {
        const char* name;
        int32_t parentOfFirst;  // of n1; the chain n1 > ... > n3 is the rest
    };
    for (const Case c : {Case{"loop", 3}, Case{"missing parent", 999}}) {
        TFoldersList bad;
        bad.AddCopy(root, true);
        for (int i = 1; i <= 3; ++i) bad.AddCopy(Folder("n", i, i == 1 ? c.parentOfFirst : i - 1), true);
        TFoldersList::TStatSources none;
        EXPECT_THROW(bad.GetStatSettings(*bad.FindById(3)), Exception) << c.name;
        try {
            bad.StatSettingsSource(*bad.FindById(3), none);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Folder not found!") << c.name;
        }
        EXPECT_TRUE(none.empty()) << c.name;
        EXPECT_EQ(&bad.StatSettingsSource(*bad.FindById(0), none), bad.FindById(0)) << c.name;
    }
}

}  // namespace
