// The list manager's panes and files: shared lists of two panes on one file, saving with backups,
// the file commands and NVL_Mgr.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/damaged_list_file.h"
#include "tests/front/list_manager/nvl_fixture.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

namespace fs = std::filesystem;

class NVLPanesTest : public NVLTest {
protected:
    // A file with a folder "Servers" and three tests.
    std::string ThreeTests(const std::string& name) {
        TListBuilder b;
        b.Folder("Servers");
        b.Test("alpha");
        b.Test("beta", "Servers");
        b.Test("gamma", "Servers");
        b.Save(Path(name));
        return Path(name);
    }
    std::vector<std::string> SavedTitles(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& t : nvtest::ReadNvlWithPython(path)) out.push_back(t.Common.at("Title"));
        return out;
    }
};

TEST_F(NVLPanesTest, TwoPanesOnOneFileShareOneDataSet) {
    const std::string file = ThreeTests("shared.nvl");
    ASSERT_TRUE(form->LoadPane(file, TNVLForm::kLeft, false));
    ASSERT_TRUE(form->LoadPane(file, TNVLForm::kRight, false));
    TNVLPane& left = form->Panes[0];
    TNVLPane& right = form->Panes[1];
    EXPECT_EQ(left.Tests, right.Tests);
    EXPECT_EQ(form->Twin(0), 1);
    EXPECT_FALSE(left.Modified || right.Modified) << "loading changes nothing";
    EXPECT_EQ(View(0), (std::vector<std::string>{"[Root\\]", "alpha", "[Root\\Servers\\]", "beta", "gamma"}));

    // Deleting in the left pane takes the tests out of both views and marks both modified.
    Select(0, {"alpha", "gamma"});
    prompt.answers = {mrYes};
    EXPECT_EQ(form->DeleteSelectedTests(0), 2);
    EXPECT_EQ(AskedTexts().back(), "2 test(s) will be deleted. Are you sure?");
    const std::vector<std::string> left2 = {"[Root\\]", "[Root\\Servers\\]", "beta"};
    EXPECT_EQ(View(0), left2);
    EXPECT_EQ(View(1), left2);
    EXPECT_TRUE(left.Modified);
    EXPECT_TRUE(right.Modified);
    EXPECT_EQ(left.Tests->Count(), 1);

    // Unloading the left pane (its own lists were the shared ones) hands the data and the flag over.
    prompt.asked.clear();
    ASSERT_TRUE(form->LoadPane("", TNVLForm::kLeft, false));
    EXPECT_TRUE(prompt.asked.empty()) << "no save question: the right pane keeps the changes";
    EXPECT_EQ(left.FileName, "");
    EXPECT_FALSE(left.Modified);
    EXPECT_EQ(left.Tests->Count(), 0);
    EXPECT_NE(left.Tests, right.Tests);
    EXPECT_TRUE(right.Modified);
    EXPECT_EQ(right.Tests->Count(), 1);
    EXPECT_EQ(right.Tests, right.OwnTests.get());
    EXPECT_EQ(View(1), left2);

    // The right pane, closed, asks; Yes writes what both panes did.
    prompt.answers = {mrYes};
    ASSERT_TRUE(form->LoadPane("", TNVLForm::kRight, false));
    EXPECT_EQ(AskedTexts().back(), "Changes to the TestList (shared.nvl) have not been saved. Save now?");
    EXPECT_EQ(SavedTitles(file), (std::vector<std::string>{"beta"}));
}

TEST_F(NVLPanesTest, SavingAPaneOfTwoClearsBothFlagsAndALoadErrorEmptiesThePane) {
    const std::string file = ThreeTests("a.nvl");
    form->LoadPane(file, 1, false);
    form->LoadPane(file, 0, false);
    form->SetModified(1, true);
    EXPECT_TRUE(form->SavePane(0));
    EXPECT_FALSE(form->Panes[0].Modified);
    EXPECT_FALSE(form->Panes[1].Modified);

    // A file that is not a list file.
    std::ofstream(Path("bad.nvl")) << "not a list";
    EXPECT_FALSE(form->LoadPane(Path("bad.nvl"), 0, false));
    EXPECT_EQ(AskedTexts().back().rfind("Cannot load TestList from file \"" + Path("bad.nvl") + "\"\r", 0), 0u);
    EXPECT_EQ(form->Panes[0].FileName, "");
    EXPECT_TRUE(form->Panes[0].Items.empty());
    EXPECT_EQ(form->Panes[1].Tests->Count(), 3) << "the other pane keeps the file";

    // A save that fails stays modified.
    form->Panes[1].FileName = Path("no/such/folder/x.nvl");
    form->SetModified(1, true);
    EXPECT_FALSE(form->SavePane(1));
    EXPECT_EQ(AskedTexts().back().rfind("Cannot save TestList to file \"" + Path("no/such/folder/x.nvl") + "\"\r\n", 0),
              0u);
    EXPECT_TRUE(form->Panes[1].Modified);
}

TEST_F(NVLPanesTest, BackupHoldsTheStateBeforeTheFirstSaveOfAnActivation) {
    const std::string file = ThreeTests("b.nvl");
    const std::string backup = Path("b.~nv");
    form->Options.CreateBackupFiles = true;
    ASSERT_TRUE(form->Activate());
    form->LoadPane(file, 0, false);
    auto saveDeleting = [&](const std::string& title) {
        Select(0, {title});
        prompt.answers = {mrYes};
        ASSERT_EQ(form->DeleteSelectedTests(0), 1);
        ASSERT_TRUE(form->SavePane(0));
    };
    saveDeleting("alpha");
    saveDeleting("beta");
    EXPECT_EQ(SavedTitles(file), (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(SavedTitles(backup), (std::vector<std::string>{"alpha", "beta", "gamma"}))
        << "the second save of the activation left the backup alone";

    // The next activation: the first save backs up again.
    form->LoadPane(file, 0, true);
    ASSERT_TRUE(form->Activate());
    auto& t = *form->Panes[0].Tests->GetTest(0);
    t.Title = "delta";
    form->Panes[0].Tests->NotifyTestEdited(t);
    EXPECT_TRUE(form->Panes[0].Modified) << "an edit marks the pane";
    ASSERT_TRUE(form->SavePane(0));
    EXPECT_EQ(SavedTitles(backup), (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(SavedTitles(file), (std::vector<std::string>{"delta"}));

    // Without the option no backup is touched.
    form->Options.CreateBackupFiles = false;
    fs::remove(backup);
    ASSERT_TRUE(form->Activate());
    ASSERT_TRUE(form->SavePane(0));
    EXPECT_FALSE(fs::exists(backup));
}

// Lists whose load had to repair or stopped at a fault (built by the independent generator): one whose
// folder "Mail" names a missing parent, repaired into "Lost&Found", and ones whose test count disagrees
// with the tests held (one below, -1, bytes after the last test), which open with the tests read and
// the load's note; and ones cut inside their folders or broken off after their twelfth test (tests
// missing), which the pane refuses ("Cannot load TestList from file") and a new list is then made under
// their name. Either save over the file keeps its former bytes byte for byte in
// "<name>.damaged.~nv", apart from the backup "<name>.~nv" the option makes, and names them in the log;
// the next save makes no other copy.
TEST_F(NVLPanesTest, ASaveOverAListReadInPartKeepsItsFormerBytes) {
    std::vector<std::string> logged;
    SetDamagedListLog([&](const std::string& line) { logged.push_back(line); });
    struct LogOff {
        ~LogOff() { SetDamagedListLog({}); }
    } logOff;
    form->Options.CreateBackupFiles = true;
    ASSERT_TRUE(form->Activate());
    const std::string file = Path("cut.nvl");
    const std::string copy = Path("cut.damaged.~nv");
    const struct {
        const char* damage;
        bool opens;         // the pane shows what was read
        const char* saved;  // the log line's account of the save
    } cases[] = {
        {"orphan", true, "with 37 tests (38 read from it)"},
        {"lower", true, "with 36 tests (37 read from it)"},
        {"-1", true, "with 37 tests (38 read from it)"},
        {"append", true, "with 37 tests (38 read from it)"},
        {"folders cut", false, "with no tests, as none was read"},
        {"cut after the twelfth test", false, "with 0 tests (12 read from it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_TRUE(form->LoadPane("", 0, false));
        fs::remove(copy);
        fs::remove(Path("cut.~nv"));
        logged.clear();
        const std::string damage = c.damage;
        const bool cut = damage == "cut after the twelfth test";
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + file +
                        "' 8" + (damage == "folders cut" ? std::string() : cut ? " 12" : " - " + damage));
        if (damage == "folders cut") WriteFileAtomic(file, ReadWholeFile(file).substr(0, 700));
        const std::string original = ReadWholeFile(file);
        prompt.asked.clear();
        EXPECT_EQ(form->LoadPane(file, 0, false), c.opens);
        if (c.opens) {
            const int read = damage == "lower" ? 37 : 38;
            ASSERT_EQ(form->Panes[0].Tests->Count(), read);
            // The load's note, or the repair's warning.
            ASSERT_EQ(prompt.asked.size(), 1u);
            if (damage != "orphan") {
                EXPECT_EQ(prompt.asked[0].text.rfind("TestList from file \"" + file + "\" was read in part\r\nRead: 4 folders and " +
                                                         std::to_string(read) + " ",
                                                     0),
                          0u)
                    << prompt.asked[0].text;
            }
            Select(0, {form->Panes[0].Tests->GetTest(0)->Title});
            prompt.answers = {mrYes};
            ASSERT_EQ(form->DeleteSelectedTests(0), 1);
            ASSERT_TRUE(form->SavePane(0));
        } else {
            EXPECT_EQ(form->Panes[0].FileName, "");
            EXPECT_EQ(form->Panes[0].Tests->Count(), 0);
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text.rfind("Cannot load TestList from file \"" + file + "\"\r", 0), 0u)
                << prompt.asked[0].text;
            if (cut) {
                EXPECT_NE(prompt.asked[0].text.find("\rCannot read list of tests. File may be damaged\r\nRead: all " +
                                                    std::to_string(original.size()) +
                                                    " bytes of the file, which hold 4 folders and 12 of the 38 tests it "
                                                    "announces."),
                          std::string::npos)
                    << prompt.asked[0].text;
                // The pane stays empty: no save of what was read is named.
                EXPECT_EQ(prompt.asked[0].text.find("save"), std::string::npos) << prompt.asked[0].text;
            }
            // File > New over the refused file, its replacement confirmed in the dialog.
            prompt.saveAnswers = {file};
            form->FocusedPane = 0;
            form->FileNew();
        }
        EXPECT_EQ(ReadWholeFile(copy), original);
        EXPECT_NE(ReadWholeFile(file), original);
        const std::string line = "The damaged list file \"" + file + "\" was saved " + c.saved +
                                 "; its former bytes are kept in \"" + copy + "\"";
        EXPECT_EQ(logged, std::vector<std::string>{line});
        if (c.opens) {
            EXPECT_EQ(ReadWholeFile(Path("cut.~nv")), original) << "the backup is made as before";
            EXPECT_EQ(nvtest::ReadNvlWithPython(file).size(), static_cast<size_t>(form->Panes[0].Tests->Count()));
            form->SetModified(0, true);
            ASSERT_TRUE(form->SavePane(0));
            EXPECT_EQ(ReadWholeFile(copy), original);
            EXPECT_FALSE(fs::exists(Path("cut.damaged-2.~nv")));
            EXPECT_EQ(logged.size(), 1u) << "the second save is an ordinary one";
        }
    }
}

TEST_F(NVLPanesTest, CommandsWithoutAnActivePaneAskForAFile) {
    form->FocusedPane = -1;
    form->FPosition = 0;
    EXPECT_EQ(form->ActivePane(), -1);
    using Cmd = void (TNVLForm::*)();
    for (Cmd c : {&TNVLForm::FileSave, &TNVLForm::FileCopy, &TNVLForm::FileRename, &TNVLForm::FileDelete,
                  &TNVLForm::RestoreFromBackup}) {
        prompt.asked.clear();
        (form.get()->*c)();
        EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"Please, select a file"}));
    }
    prompt.asked.clear();
    form->FileNew();
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(prompt.saveRequests.empty()) << "New does nothing without a pane";

    // The file-selection panel names the pane it chooses for.
    form->FPosition = 1;
    EXPECT_EQ(form->ActivePane(), TNVLForm::kRight);
    form->FPosition = 2;
    EXPECT_EQ(form->ActivePane(), TNVLForm::kLeft);
    form->FPosition = 0;
    form->FocusedPane = 1;
    EXPECT_EQ(form->ActivePane(), TNVLForm::kRight);
}

TEST_F(NVLPanesTest, DeleteToTheTrashUnloadsThePanesAndTheTrashListsIt) {
    const std::string xdg = Path("xdg-data");
    fs::create_directories(xdg);
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    const std::string file = ThreeTests("trash-me.nvl");
    form->AddRecentFile(file, false, false);
    form->LoadPane(file, 0, false);
    form->LoadPane(file, 1, false);
    form->SetModified(0, true);
    form->FocusedPane = 0;
    form->Options.DeleteToRecycleBin = true;
    form->FileDelete();
    EXPECT_TRUE(prompt.asked.empty()) << "the trash takes it without a question";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(form->Panes[0].FileName, "");
    EXPECT_EQ(form->Panes[1].FileName, "");
    EXPECT_TRUE(form->RecentFiles.empty());
    const std::string listed = nvtest::RunTool("XDG_DATA_HOME='" + xdg + "' trash-list");
    EXPECT_NE(listed.find(file), std::string::npos) << listed;

    // Without the trash: the question first; No keeps everything.
    const std::string other = ThreeTests("erase-me.nvl");
    form->LoadPane(other, 0, false);
    form->Options.DeleteToRecycleBin = false;
    prompt.answers = {mrNo};
    form->FileDelete();
    EXPECT_EQ(AskedTexts().back(), "Are you sure you want to erase file \"" + other + "\" ?");
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(form->Panes[0].FileName, other);
    prompt.answers = {mrYes};
    form->FileDelete();
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(nvtest::RunTool("XDG_DATA_HOME='" + xdg + "' trash-list").find(other), std::string::npos);

    // A file the trash cannot take (its folder cannot be written) is not deleted instead.
    fs::create_directories(Path("ro"));
    const std::string kept = ThreeTests("ro/kept.nvl");
    form->LoadPane(kept, 0, false);
    form->Options.DeleteToRecycleBin = true;
    fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        form->FileDelete();
        EXPECT_EQ(AskedTexts().back(), "Cannot delete file \"" + kept + "\"");
        EXPECT_TRUE(fs::exists(kept));
    }
    fs::permissions(Path("ro"), fs::perms::owner_all);
    // A file removed outside while shown: the trash cannot take it and the message says so.
    form->LoadPane(kept, 0, false);
    fs::remove(kept);
    form->FileDelete();
    EXPECT_EQ(AskedTexts().back(), "Cannot delete file \"" + kept + "\"");
    EXPECT_EQ(form->Panes[0].FileName, "") << "the pane was unloaded first";
    if (oldXdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

TEST_F(NVLPanesTest, RecentFileGoneOutsideIsDroppedWhenSelected) {
    const std::string a = ThreeTests("a.nvl");
    const std::string b = ThreeTests("b.nvl");
    form->AddRecentFile(a, false, false);
    form->AddRecentFile(b, false, false);
    form->AddRecentFile(a, true, false);
    ASSERT_EQ(form->RecentFiles.size(), 2u);
    EXPECT_EQ(form->RecentFiles[0].Path, b) << "KeepExisting leaves the entry where it is";
    form->AddRecentFile(a, false, false);
    EXPECT_EQ(form->RecentFiles[0].Path, a);
    EXPECT_EQ(form->RecentFiles[0].Caption, "a.nvl");
    EXPECT_FALSE(form->RecentFiles[0].Modified.empty());

    fs::remove(b);
    form->SelectRecent(1);
    EXPECT_EQ(AskedTexts().back(), "File " + b + " does not exist anymore");
    ASSERT_EQ(form->RecentFiles.size(), 1u);
    EXPECT_EQ(form->Panes[0].FileName, "");

    // An existing one loads into the active pane (the left one when there is none).
    form->SelectRecent(0);
    EXPECT_EQ(form->Panes[0].FileName, a);
    form->FPosition = 1;
    form->SelectRecent(0);
    EXPECT_EQ(form->Panes[1].FileName, a);
    EXPECT_EQ(form->Panes[1].Tests, form->Panes[0].Tests);
}

TEST_F(NVLPanesTest, RestoreAsksWithBothFilesTimesAndReloadsThePanes) {
    const std::string file = ThreeTests("r.nvl");
    form->LoadPane(file, 0, false);
    form->LoadPane(file, 1, false);
    form->FocusedPane = 0;
    form->RestoreFromBackup();
    EXPECT_EQ(AskedTexts().back(), "Selected file does not have backup copy");

    fs::copy_file(file, Path("r.~nv"));
    Select(0, {"alpha", "beta"});
    prompt.answers = {mrYes};
    form->DeleteSelectedTests(0);
    ASSERT_TRUE(form->SavePane(0));
    prompt.answers = {mrNo};
    form->RestoreFromBackup();
    const std::string q = AskedTexts().back();
    EXPECT_EQ(q.rfind("Current file: r.nvl (created at ", 0), 0u) << q;
    EXPECT_NE(q.find(")\r\nBackup file: r.~nv (created at "), std::string::npos) << q;
    EXPECT_NE(q.find(")\r\nDelete current file and restore data from backup copy?"), std::string::npos) << q;
    EXPECT_EQ(q.find("??"), std::string::npos) << "both files have times";
    EXPECT_EQ(form->Panes[0].Tests->Count(), 1);

    prompt.answers = {mrYes};
    form->RestoreFromBackup();
    EXPECT_EQ(form->Panes[0].Tests->Count(), 3);
    EXPECT_EQ(form->Panes[0].Tests, form->Panes[1].Tests) << "the panes share the lists again";
    EXPECT_FALSE(form->Panes[0].Modified);
    EXPECT_EQ(form->RecentFiles.at(0).Path, file);
    EXPECT_EQ(form->RecentSelected, 0);

    // The current file gone meanwhile: its times are unknown.
    fs::remove(file);
    prompt.answers = {mrNo};
    form->RestoreFromBackup();
    EXPECT_EQ(AskedTexts().back().rfind("Current file: r.nvl (created at ??, modified at ?" "?)\r\nBackup file: ", 0), 0u);
}

TEST_F(NVLPanesTest, NewCopyAndRename) {
    const std::string a = ThreeTests("a.nvl");
    form->LoadPane(a, 0, false);
    form->FocusedPane = 0;
    std::vector<std::string> folders;
    form->OnFolderChanged = [&](const std::string& f) { folders.push_back(f); };

    // New: an empty list with its root, at the top of the recent list and loaded.
    prompt.saveAnswers = {Path("new.nvl")};
    form->FileNew();
    EXPECT_EQ(prompt.saveRequests.back().filter, "NVL files|*.nvl|All files|*.*");
    EXPECT_EQ(prompt.saveRequests.back().defaultExt, "nvl");
    EXPECT_EQ(form->Panes[0].FileName, Path("new.nvl"));
    EXPECT_EQ(form->RecentFiles.at(0).Path, Path("new.nvl"));
    EXPECT_EQ(nvtest::ReadNvlFileWithPython(Path("new.nvl")).Folders.size(), 1u);
    EXPECT_EQ(folders.back(), home_->Path());

    // Copy replaces an existing target.
    form->LoadPane(a, 0, false);
    std::ofstream(Path("copy.nvl")) << "old";
    prompt.saveAnswers = {Path("copy.nvl")};
    form->FileCopy();
    EXPECT_EQ(prompt.saveRequests.back().fileName, a);
    EXPECT_EQ(SavedTitles(Path("copy.nvl")), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(form->RecentFiles.at(0).Path, Path("copy.nvl"));

    // Rename never replaces an existing file.
    form->AddRecentFile(a, false, false);
    prompt.inputAnswers = {"copy.nvl"};
    form->FileRename();
    EXPECT_EQ(prompt.inputRequests.back().title, "Rename file");
    EXPECT_EQ(prompt.inputRequests.back().prompt, "Enter new name:");
    EXPECT_EQ(prompt.inputRequests.back().value, "a.nvl");
    EXPECT_EQ(AskedTexts().back(), "Cannot rename file \"" + a + "\"");
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(SavedTitles(Path("copy.nvl")).size(), 3u);

    // Another letter case is another name here: a real rename, followed by panes and recent entries.
    form->LoadPane(a, 1, false);
    prompt.inputAnswers = {"A.nvl"};
    form->FileRename();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(Path("A.nvl")));
    EXPECT_EQ(form->Panes[0].FileName, Path("A.nvl"));
    EXPECT_EQ(form->Panes[1].FileName, Path("A.nvl"));
    EXPECT_EQ(form->RecentFiles.at(0).Path, Path("A.nvl"));
    EXPECT_EQ(form->RecentFiles.at(0).Caption, "A.nvl");

    // The same name does nothing; a name with a path moves the file there.
    fs::create_directories(Path("sub"));
    prompt.inputAnswers = {"A.nvl"};
    form->FileRename();
    EXPECT_TRUE(fs::exists(Path("A.nvl")));
    prompt.inputAnswers = {Path("sub/moved.nvl")};
    form->FileRename();
    EXPECT_TRUE(fs::exists(Path("sub/moved.nvl")));
    EXPECT_EQ(form->Panes[0].FileName, Path("sub/moved.nvl"));
}

TEST_F(NVLPanesTest, OptionsFileRoundTrip) {
    const std::string a = ThreeTests("a.nvl");
    fs::create_directories(Path("lists"));
    const std::string b = ThreeTests("lists/b.nvl");
    fs::create_directories(Path("Examples"));
    ThreeTests("Examples/ex.nvl");
    form->AddRecentFile(b, false, false);
    form->LoadPane(a, 0, false);
    form->LoadPane(b, 1, false);
    form->FPosition = 2;
    form->HPanelRatio = 0.3;
    form->FilesPanelRatioV = 0.71234;
    form->Options.ViewStyle = 2;
    form->Options.ShowSubfolders = false;
    form->Options.DeleteToRecycleBin = false;
    form->Options.CreateBackupFiles = true;
    form->Options.DisabledIsGray = false;
    form->Panes[0].ColumnWidths[3] = 77;
    form->RecentColumnWidths[1] = 333;
    form->SortByColumn(1, 1);
    form->SortByColumn(1, 1);  // a second click on the same column turns the direction
    form->Panes[0].SortColumn = -1;
    ASSERT_TRUE(form->CloseQuery());

    TIniFile ini(Path("NVL_Mgr.ini"));
    EXPECT_EQ(ini.ReadString("TestViewLeft", "File", ""), a);
    EXPECT_EQ(ini.ReadInteger("Proportions", "HPanelRatio", 0), 30000);
    EXPECT_EQ(ini.ReadInteger("Proportions", "FilesPanelRatioV", 0), 71234);
    EXPECT_EQ(ini.ReadInteger("Options", "SortColumnR", 0), 1);
    EXPECT_EQ(ini.ReadBool("Options", "SortModeR", false), form->Panes[1].SortAscending);

    TNVLForm again;
    again.LoadOptions();
    EXPECT_EQ(again.Panes[0].FileName, a);
    EXPECT_EQ(again.Panes[1].FileName, b);
    EXPECT_EQ(again.FPosition, 2);
    EXPECT_DOUBLE_EQ(again.HPanelRatio, 0.3);
    EXPECT_DOUBLE_EQ(again.FilesPanelRatioV, 0.71234);
    EXPECT_EQ(again.Options.ViewStyle, 2);
    EXPECT_FALSE(again.Options.ShowSubfolders);
    EXPECT_FALSE(again.Options.DeleteToRecycleBin);
    EXPECT_TRUE(again.Options.CreateBackupFiles);
    EXPECT_FALSE(again.Options.DisabledIsGray);
    EXPECT_EQ(again.Panes[0].ColumnWidths[3], 77);
    EXPECT_EQ(again.RecentColumnWidths[1], 333);
    EXPECT_EQ(again.Panes[0].SortColumn, -1);
    EXPECT_EQ(again.Panes[1].SortColumn, 1);
    EXPECT_EQ(again.Panes[1].SortAscending, form->Panes[1].SortAscending);
    // Stored recent files first come back at the end, then the program folder's and the examples' lists
    // go on top unless listed.
    std::vector<std::string> recent;
    for (const auto& e : again.RecentFiles) recent.push_back(e.Path);
    EXPECT_EQ(recent, (std::vector<std::string>{Path("Examples/ex.nvl"), a, b}));

    // A stored file that is gone is left out; a ratio out of range is one half.
    TIniFile edit(Path("NVL_Mgr.ini"));
    edit.WriteString("RecentFiles", "1", Path("gone.nvl"));
    edit.WriteInteger("Proportions", "HPanelRatio", 250000);
    edit.UpdateFile();
    TNVLForm third;
    third.LoadOptions();
    EXPECT_DOUBLE_EQ(third.HPanelRatio, 0.5);
    for (const auto& e : third.RecentFiles) EXPECT_NE(e.Path, Path("gone.nvl"));
}

TEST_F(NVLPanesTest, ActivationWithoutAllRightsClosesTheWindow) {
    const std::string a = ThreeTests("a.nvl");
    EXPECT_TRUE(form->Activate());
    // An operator lacking one of the rights (here "Manage action profiles") and no other login.
    users.FindByID(1)->Rights = kNVLManagerRights & ~2048;
    EXPECT_FALSE(form->Activate());
    EXPECT_EQ(prompt.loginRequests.size(), 1u) << "a login was offered";
    // An operator with the rights given at the question: granted, and the temporary login ends.
    TUserRec admin;
    admin.ID = 2;
    admin.Name = "admin";
    admin.Password = "pw";
    admin.Status = usEnabled;
    admin.Rights = kNVLManagerRights;
    users.Add(admin, true);
    prompt.loginAnswers = {{"admin", "pw", false}};
    EXPECT_TRUE(form->Activate());
    EXPECT_EQ(TempUserID, -1);
}

TEST_F(NVLPanesTest, ClosingAsksForEachModifiedPaneAndStaysWhenASaveFails) {
    const std::string a = ThreeTests("a.nvl");
    form->LoadPane(a, 0, false);
    form->SetModified(0, true);
    form->Panes[0].FileName = Path("missing/dir/a.nvl");
    prompt.answers = {mrYes};
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_EQ(form->Panes[0].FileName, Path("missing/dir/a.nvl"));
    prompt.answers = {mrNo};
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_TRUE(fs::exists(Path("NVL_Mgr.ini")));
}

}  // namespace
}  // namespace nv::testing
