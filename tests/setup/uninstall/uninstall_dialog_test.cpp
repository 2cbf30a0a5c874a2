// The uninstaller's window offscreen on an installed tree: the labels before and after "&Start", the
// colours of the results, the buttons, and what closing does. With NORVANE_UI_SHOTS set, the window is
// saved as a picture before and after the removal.
#include "setup/uninstall/uninstall_dialog.h"

#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "core/base/atomic_file.h"
#include "platform/registry.h"
#include "tests/support/qt_app.h"
#include "tests/support/x_input.h"
#include "tests/setup/uninstall/installed_tree.h"
#include "tests/setup/uninstall/undeletable_folder.h"

namespace {

namespace fs = std::filesystem;
using nv::setup::TUninstDlg;
using nv::setup::TUninstallModel;

// symlink_status looks at the entry itself, so a link counts as present even when its target is
// gone. A check that followed links would take a dangling one for deleted.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The application object has to exist before any widget. The model's Sleep is replaced by one that
// returns at once, so pauses cost the tests no time, and the dialog takes ownership of the model.
// The window is exposed before it is returned, since callers test isVisible and click its buttons.
// Declare the tree before the dialog, so that the dialog is destroyed while the tree still exists.
std::unique_ptr<TUninstDlg> DialogOf(const nvtest::InstalledTree& tree) {
    nvtest::QtApp();
    auto model = std::make_unique<TUninstallModel>(tree.Program(), tree.Uninstaller());
    model->Sleep = [](int) {};
    auto dlg = std::make_unique<TUninstDlg>(std::move(model));
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    return dlg;
}

// Whether the label draws its text in red: judged from its pixels, not from how it was told to.
bool DrawnRed(QLabel* label) {
    // The label is rendered into a picture and its strongly red pixels are counted: (200, 0, 0)
    // counts, black fails on red and white on green. More than five are needed, so a few tinted
    // pixels at the edges of letters do not make a label red.
    const QImage img = label->grab().toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
        }
    return red > 5;
}

// Follows one complete removal in three stages: the window as it opens, the state after Start, and
// the state after Close. Closing does work of its own, since the uninstaller and the program
// folder go only then.
TEST(UninstallDialog, ShowsTheStepsAndAfterStartAllOkThenClosingTakesTheFolder) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    auto dlg = DialogOf(tree);
    EXPECT_EQ(dlg->windowTitle(), "UnInstall");
    EXPECT_EQ(dlg->Label2->text(), "This program will remove software \"Norvane\" from your computer.");
    const QLabel* texts[] = {dlg->Item1Text, dlg->Item2Text, dlg->Item3Text, dlg->Item4Text};
    const char* expected[] = {"Program group ...", "Icon from desktop ...", "Program registry keys ...", "Program files ..."};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(texts[i]->text(), expected[i]);
    // The services installed are named before anything is removed.
    EXPECT_EQ(dlg->Item0Text->text(), "Services NorvanService, NVVelmora ...");
    for (QLabel* r : {dlg->Item0Result, dlg->Item1Result, dlg->Item2Result, dlg->Item3Result, dlg->Item4Result})
        EXPECT_TRUE(r->text().isEmpty());
    EXPECT_TRUE(dlg->StartBtn->isVisible());
    EXPECT_TRUE(dlg->ExitBtn->isVisible());
    EXPECT_FALSE(dlg->CloseBtn->isVisible());
    nvtest::SaveShot(*dlg, "uninstaller_before_start");

    // No wait follows the click, so the checks rely on the removal running to its end inside the
    // click handler. If it became asynchronous, they would read the labels too early.
    QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
    for (QLabel* r : {dlg->Item0Result, dlg->Item1Result, dlg->Item2Result, dlg->Item3Result, dlg->Item4Result}) {
        EXPECT_EQ(r->text(), "Ok") << r->objectName().toStdString();
        EXPECT_FALSE(DrawnRed(r)) << r->objectName().toStdString();
    }
    EXPECT_FALSE(dlg->StartBtn->isVisible());
    EXPECT_FALSE(dlg->ExitBtn->isVisible());
    EXPECT_TRUE(dlg->CloseBtn->isVisible());
    EXPECT_FALSE(Exists(tree.Group()));
    EXPECT_FALSE(Exists(tree.DesktopLink()));
    EXPECT_FALSE(Exists(tree.StartupLink()));
    for (const std::string& s : nvtest::InstalledTree::InstalledServices()) EXPECT_FALSE(Exists(tree.Units() + "/" + s + ".service"));
    nvtest::SaveShot(*dlg, "uninstaller_after_start");
    // Until the window closes the uninstaller stays.
    EXPECT_TRUE(Exists(tree.Uninstaller()));
    QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(Exists(tree.Program()));
}

// Each case gets a new tree, arranges one fault and expects one row to differ: row "item" shows
// "text", and the other four show "Ok".
TEST(UninstallDialog, FaultsAreShownInRedAndKeepTheUninstaller) {
    struct Case {
        const char* what;
        // Arranges the fault; returns a folder whose entries then cannot be deleted, or "".
        std::function<std::string(nvtest::InstalledTree&)> arrange;
        int item;  // 0..4
        const char* text;
        bool red;
    } cases[] = {
        {"own file under Examples",
         [](nvtest::InstalledTree& t) {
             // The place matters: a foreign file in Examples, a folder of the installation, turns
             // the step into a warning, while one directly in the program folder leaves it "Ok" in
             // a later test.
             std::ofstream(t.Program() + "Examples/mine.nvl") << "mine";
             return std::string();
         },
         4, "Warning: Cannot delete some files", true},
        {"a desktop link that cannot be deleted",
         [](nvtest::InstalledTree& t) { return fs::path(t.DesktopLink()).parent_path().string(); }, 2,
         "Error. Cannot delete icon", true},
        {"no program group", [](nvtest::InstalledTree& t) { fs::remove_all(t.Group()); return std::string(); }, 1,
         "Skip (group is absent)", false},
        {"a start-up link that cannot be deleted",
         [](nvtest::InstalledTree& t) { return fs::path(t.StartupLink()).parent_path().string(); }, 1,
         "Error: Cannot delete link from Startup menu", true},
        {"a service unit that cannot be deleted", [](nvtest::InstalledTree& t) { return t.Units(); }, 0,
         "Error. Cannot remove service NorvanService, NVVelmora", true},
        // The entry goes after the files; the step's result then turns into the error.
        {"an uninstall entry that cannot be deleted",
         [](nvtest::InstalledTree& t) {
             // LayOut writes the entry to the system store for root and to the user store for
             // others, so the folder to lock is chosen the same way.
             return fs::path(::geteuid() == 0 ? t.SystemRegistry() : t.UserRegistry()).parent_path().string();
         },
         3, "Error. Cannot delete key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string locked = c.arrange(tree);
        // Locked after arrange, which may still have to write or delete. Declared after the tree,
        // the lock is also released before the tree is deleted when the loop goes on early.
        std::unique_ptr<nvtest::UndeletableFolder> lock;
        if (!locked.empty()) {
            lock = std::make_unique<nvtest::UndeletableFolder>(locked);
            if (!lock->Held()) {
                std::cout << "case skipped: " << locked << " cannot be made undeletable here\n";
                continue;
            }
        }
        auto dlg = DialogOf(tree);
        QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
        // The fault has done its work by now. Opening the folder here lets the closing and the
        // tree's destructor run without it.
        lock.reset();
        QLabel* results[] = {dlg->Item0Result, dlg->Item1Result, dlg->Item2Result, dlg->Item3Result, dlg->Item4Result};
        for (int i = 0; i <= 4; ++i) {
            if (i == c.item) {
                EXPECT_EQ(results[i]->text(), c.text);
                EXPECT_EQ(DrawnRed(results[i]), c.red);
            } else {
                EXPECT_EQ(results[i]->text(), "Ok") << i;
            }
        }
        // The row number is enough to tell the pictures apart: two cases share row 1, but only one
        // of them is red.
        if (c.red) nvtest::SaveShot(*dlg, ("uninstaller_fault_" + std::to_string(c.item)).c_str());
        dlg->close();  // the close box
        // A link, unit or registry entry that could not be deleted does not hold the uninstaller
        // back; files left under Examples do. So for item 3 both are gone after closing, and for
        // item 4 both remain.
        EXPECT_EQ(Exists(tree.Uninstaller()), c.item == 4);
        EXPECT_EQ(Exists(tree.Program()), c.item == 4);
    }
}

TEST(UninstallDialog, LeavingBeforeStartRemovesNothing) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    auto dlg = DialogOf(tree);
    QTest::mouseClick(dlg->ExitBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    for (const std::string& f : tree.Files()) EXPECT_TRUE(Exists(tree.Program() + f)) << f;
    EXPECT_TRUE(Exists(tree.Uninstaller()));
    EXPECT_TRUE(Exists(tree.Group()));
    EXPECT_TRUE(Exists(tree.StartupLink()));
    for (const std::string& s : nvtest::InstalledTree::InstalledServices()) EXPECT_EQ(tree.UnitState(s), "enabled\n");
}

TEST(UninstallDialog, AFolderTheEntryDoesNotNameIsNoInstallationAndNothingIsRemoved) {
    // A copy of the uninstaller in a folder holding the operator's files under the installation's names,
    // while the uninstall entry names the real installation elsewhere.
    nvtest::InstalledTree tree;
    tree.LayOut();
    const std::string downloads = tree.Path("home/Downloads/");
    fs::create_directories(downloads + "Examples");
    // Except for mylist.nvl these names also occur in the installation, so names alone cannot tell
    // this folder from a real one. What differs is that the uninstall entry points to the
    // uninstaller in Program().
    for (const char* name : {"norvan", "norvan.ini", "users.lst", "Examples/sample.nvl", "mylist.nvl"})
        std::ofstream(downloads + name) << "the operator's " << name;
    std::ofstream(downloads + "UnInstal") << "#!/bin/sh\n";
    // Taken over the whole root once the extra folder is complete, so the last check covers the
    // real installation, the registry stores and the units as well as the downloads.
    const std::string before = nvtest::InstalledTree::Snapshot(tree.Root());

    nvtest::QtApp();
    auto model = std::make_unique<TUninstallModel>(downloads, downloads + "UnInstal");
    model->Sleep = [](int) {};
    TUninstDlg dlg(std::move(model));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.Label2->text().toStdString(),
              "There is no installation of \"Norvane\" in \"" + tree.Path("home/Downloads") + "\".\nNothing will be removed.");
    EXPECT_FALSE(dlg.StartBtn->isVisible());
    EXPECT_FALSE(dlg.Item0Text->isVisible());
    EXPECT_TRUE(dlg.CloseBtn->isVisible());
    nvtest::SaveShot(dlg, "uninstaller_no_installation");
    // Start reached anyway (a key bound to it) runs nothing either.
    dlg.StartBtnClick();
    // By the end of these two calls the window must be closed, with no entry, mode or byte under
    // the root changed.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(nvtest::InstalledTree::Snapshot(tree.Root()), before);
}

// Whether every step row and the kept line got the height its text needs (letters below the line
// included), as laid out in the window now.
void ExpectRowsNotSqueezed(TUninstDlg& dlg) {
    for (QLabel* l : {dlg.Item0Text, dlg.Item1Text, dlg.Item2Text, dlg.Item3Text, dlg.Item4Text, dlg.Item0Result,
                      dlg.Item1Result, dlg.Item2Result, dlg.Item3Result, dlg.Item4Result}) {
        // A label lower than its font's height cuts its text off, which comparing the text would
        // not reveal.
        EXPECT_GE(l->height(), QFontMetrics(l->font()).height()) << l->objectName().toStdString();
    }
    // The kept line's need depends on the width it was given, so heightForWidth is asked for
    // exactly that width. It is checked only while it is shown.
    if (dlg.KeptLabel->isVisible()) {
        EXPECT_GE(dlg.KeptLabel->height(), dlg.KeptLabel->heightForWidth(dlg.KeptLabel->width()));
    }
    EXPECT_GE(dlg.height(), dlg.layout()->totalHeightForWidth(dlg.width()));
}

// The uninstall entry names the tree's uninstaller.
bool Registered(const nvtest::InstalledTree& tree) {
    // Unlike in LayOut, false is passed, so that asking does not create the key. A missing entry
    // and one that names another uninstaller both give false.
    nv::TRegistry reg(nv::setup::UninstallEntryScope());
    return reg.OpenKey(nv::setup::uninst::kUninstallRegistryKey, false) &&
           reg.ReadString("UninstallString") == tree.Uninstaller();
}

// The rows come in order 0 to 4, so one comparison covers all steps and a failure prints the whole
// list.
std::vector<std::string> Results(TUninstDlg& dlg) {
    std::vector<std::string> out;
    for (QLabel* r : {dlg.Item0Result, dlg.Item1Result, dlg.Item2Result, dlg.Item3Result, dlg.Item4Result})
        out.push_back(r->text().toStdString());
    return out;
}

// Two runs on the same tree. The first leaves Examples/mine.nvl and therefore the uninstaller and
// its entry; without the entry the second run would find no installation in the folder and remove
// nothing. Once the file is moved, the second run skips what is already gone and finishes the
// rest.
TEST(UninstallDialog, AnUninstallerLeftInPlaceFinishesTheRemovalOnceTheOperatorsFileIsMoved) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    std::ofstream(tree.Program() + "Examples/mine.nvl") << "mine";
    {
        auto dlg = DialogOf(tree);
        QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
        EXPECT_EQ(Results(*dlg), (std::vector<std::string>{"Ok", "Ok", "Ok", "Ok", "Warning: Cannot delete some files"}));
        EXPECT_EQ(dlg->KeptLabel->text().toStdString(), "Kept in " + tree.Program() + ": Examples/mine.nvl");
        QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    }
    // The uninstaller stays, and with it the entry that makes its folder an installation.
    EXPECT_TRUE(Exists(tree.Uninstaller()));
    EXPECT_TRUE(Registered(tree));
    fs::rename(tree.Program() + "Examples/mine.nvl", tree.Path("home/mine.nvl"));
    {
        auto dlg = DialogOf(tree);
        EXPECT_EQ(dlg->Label2->text().toStdString(), "This program will remove software \"Norvane\" from your computer.");
        EXPECT_TRUE(dlg->StartBtn->isVisible());
        QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
        // Services, group and icon went in the first run, so they are skipped. The registry step
        // still has the entry to delete, and the files step has nothing of the operator's left in
        // its way, so both say "Ok".
        EXPECT_EQ(Results(*dlg), (std::vector<std::string>{"Skip (no service installed)", "Skip (group is absent)",
                                                           "Skip (icon is absent)", "Ok", "Ok"}));
        EXPECT_FALSE(dlg->KeptLabel->isVisible());
        QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    }
    EXPECT_FALSE(Exists(tree.Program()));
    EXPECT_FALSE(Registered(tree));
    EXPECT_EQ(nv::ReadWholeFile(tree.Path("home/mine.nvl")), "mine");
}

TEST(UninstallDialog, AFileUnderASocketsNameAndAnotherFoldersDesktopLinkStayAndAreNamed) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // A regular file that merely has a socket's ending. It must stay, while LayOut's
    // NorvaneMonitor.sock, a real socket, must go.
    std::ofstream(tree.Program() + "session.sock") << "the operator's session notes";
    // Named as ours and started in our folder, but it runs another folder's monitor.
    const std::string other = tree.Path("srv/other norvane/");
    // Exec is quoted because its path holds a blank. Name and Path match our installation and only
    // Exec leads elsewhere, so the skip below shows that the program started decides whose link it
    // is.
    const std::string link = "[Desktop Entry]\nType=Application\nName=Norvane\nExec=\"" + other + "norvan\"\nPath=" +
                             tree.Program() + "\n";
    nv::WriteFileAtomic(tree.DesktopLink(), link, 0755, true);
    auto dlg = DialogOf(tree);
    QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
    // Foreign things are no fault here: the icon step is a skip, the files step stays "Ok", and
    // the uninstaller goes on closing, unlike after the warning about Examples/mine.nvl.
    EXPECT_EQ(Results(*dlg), (std::vector<std::string>{"Ok", "Ok", "Skip (icon of another folder)", "Ok", "Ok"}));
    EXPECT_TRUE(dlg->KeptLabel->isVisible());
    EXPECT_EQ(dlg->KeptLabel->text().toStdString(), "Kept in " + tree.Program() + ": session.sock\nKept in " +
                                                        tree.Path("home/Desk top/") + ": Norvane.desktop (of another folder)");
    ExpectRowsNotSqueezed(*dlg);
    nvtest::SaveShot(*dlg, "uninstaller_kept_socket_name_and_link");
    QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    EXPECT_EQ(nv::ReadWholeFile(tree.Program() + "session.sock"), "the operator's session notes");
    EXPECT_EQ(nv::ReadWholeFile(tree.DesktopLink()), link);
    EXPECT_FALSE(Exists(tree.Program() + "NorvaneMonitor.sock"));
    EXPECT_FALSE(Exists(tree.Uninstaller()));
}

// Links whose program is named through the starting process's own names, or through links that lead
// nowhere, stay, each step and kept line saying why, in a window wide enough for the longest reason.
TEST(UninstallDialog, LinksThroughTheProcesssOwnNamesOrLeadingNowhereStayAndAreNamedForThat) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // /proc/self/exe and /dev/fd/3 mean something different in each process that looks at them, so
    // resolving them in the uninstaller would not tell what the link starts for its user. "NVL
    // Manager.desktop" still starts norvan, yet the kept lines are expected to name the group as a
    // whole.
    for (const char* link : {"/Norvane.desktop", "/UnInstall.desktop"})
        nv::WriteFileAtomic(tree.Group() + link, "[Desktop Entry]\nType=Application\nExec=/proc/self/exe\n", 0755, true);
    fs::create_symlink(tree.Program() + "norvan.gone", tree.Path("home/norvan-old"));
    nv::WriteFileAtomic(tree.DesktopLink(), "[Desktop Entry]\nType=Application\nExec=" + tree.Path("home/norvan-old") + "\n",
                        0755, true);
    nv::WriteFileAtomic(tree.StartupLink(), "[Desktop Entry]\nType=Application\nExec=/dev/fd/3\n", 0755, true);
    auto dlg = DialogOf(tree);
    QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
    // Step 1 covers both the group and the start-up link, but its result gives the group's reason.
    // The start-up link's own reason appears in the kept lines, which run group, start-up,
    // desktop.
    EXPECT_EQ(Results(*dlg), (std::vector<std::string>{"Ok", "Skip (group names its program through /proc or /dev/fd)",
                                                       "Skip (icon leads nowhere)", "Ok", "Ok"}));
    EXPECT_EQ(dlg->KeptLabel->text().toStdString(),
              "Kept in " + tree.Path("data/applications/") + ": Norvane/ (names its program through /proc or /dev/fd)\n" +
                  "Kept in " + tree.Path("config/autostart/") + ": Norvane.desktop (names its program through /proc or /dev/fd)\n" +
                  "Kept in " + tree.Path("home/Desk top/") + ": Norvane.desktop (leads nowhere)");
    ExpectRowsNotSqueezed(*dlg);
    // The longest result is shown whole beside its step.
    EXPECT_GE(dlg->Item1Result->width(), dlg->Item1Result->fontMetrics().horizontalAdvance(dlg->Item1Result->text()));
    nvtest::SaveShot(*dlg, "uninstaller_process_names");
    QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(Exists(tree.Group() + "/Norvane.desktop"));
    EXPECT_TRUE(Exists(tree.StartupLink()));
    EXPECT_TRUE(Exists(tree.DesktopLink()));
}

// A link is this installation's only when what it starts, every symbolic link on the way resolved, lies
// in the program folder; a socket only when it is the running account's. What stays is named.
TEST(UninstallDialog, LinksThroughSymbolicLinksAndAnotherAccountsSocketAreJudgedWhereTheyLeadAndNamed) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    tree.LinkThroughSymlinks();
    // The expected kept line names this socket, so without it the whole case is skipped, symbolic
    // links included.
    if (!tree.OtherAccountsSocket("monitor-nobody.sock")) GTEST_SKIP() << "only root can give a socket to another account";
    // Recorded after the links were replaced, so the comparison at the end shows that the kept
    // ones are unchanged.
    const std::string startup = nv::ReadWholeFile(tree.StartupLink());
    const std::string group = nvtest::InstalledTree::Snapshot(tree.Group());
    auto dlg = DialogOf(tree);
    QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
    // The group's links lead nowhere and the start-up link to another folder's monitor; the desktop
    // link's chain ends at ours.
    EXPECT_EQ(Results(*dlg), (std::vector<std::string>{"Ok", "Skip (group leads nowhere)", "Ok", "Ok", "Ok"}));
    // norvan-beta stands in the program folder but is no file of the installation, so it is kept
    // like the operator's own. The desktop link is not named: its chain ends at the installed
    // norvan, so it was removed.
    EXPECT_EQ(dlg->KeptLabel->text().toStdString(),
              "Kept in " + tree.Program() + ": monitor-nobody.sock, norvan-beta\nKept in " + tree.Path("data/applications/") +
                  ": Norvane/ (leads nowhere)\nKept in " + tree.Path("config/autostart/") +
                  ": Norvane.desktop (of another folder)");
    ExpectRowsNotSqueezed(*dlg);
    nvtest::SaveShot(*dlg, "uninstaller_links_resolved");
    QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    EXPECT_EQ(nv::ReadWholeFile(tree.StartupLink()), startup);
    EXPECT_EQ(nvtest::InstalledTree::Snapshot(tree.Group()), group);
    EXPECT_TRUE(fs::is_socket(tree.Program() + "monitor-nobody.sock"));
    EXPECT_FALSE(Exists(tree.DesktopLink()));
    EXPECT_FALSE(Exists(tree.Uninstaller()));
}

// The operator's own files beside the programs: the step is Ok, the files stay and are named below the
// steps, and the rows keep their height. Run with the mouse on a virtual display by the case below.
void KeptFilesAreNamedAndTheStepIsOk(bool onDisplay) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    std::ofstream(tree.Program() + "mylist.nvl") << "the operator's own list";
    fs::create_directories(tree.Program() + "Reports");
    std::ofstream(tree.Program() + "Reports/daily.htm") << "<p>report</p>";
    auto dlg = DialogOf(tree);
    EXPECT_FALSE(dlg->KeptLabel->isVisible());
    if (onDisplay) {
        // Here the click goes to a position on the screen, so the window is put in the corner and
        // given 300 ms to settle before the button's centre is turned into screen coordinates.
        dlg->move(0, 0);
        QTest::qWait(300);
        nvtest::XClick(dlg->StartBtn->mapToGlobal(dlg->StartBtn->rect().center()));
        // A click from the X server arrives through the event loop some time later, so the result
        // is polled: 100 rounds of 50 ms, about five seconds at most, ending as soon as Close
        // appears.
        for (int i = 0; i < 100 && !dlg->CloseBtn->isVisible(); ++i) QTest::qWait(50);
        QTest::qWait(300);
        if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && *shots)
            nvtest::RunTool(std::string("import -window root '") + shots + "/x_uninstaller_kept_files.png' || true");
    } else {
        QTest::mouseClick(dlg->StartBtn, Qt::LeftButton);
    }
    ASSERT_TRUE(dlg->CloseBtn->isVisible());
    EXPECT_EQ(dlg->Item4Result->text(), "Ok");
    EXPECT_FALSE(DrawnRed(dlg->Item4Result));
    EXPECT_TRUE(dlg->KeptLabel->isVisible());
    // Reports/daily.htm comes first although it was written later: by byte value a capital R sorts
    // before a small m.
    EXPECT_EQ(dlg->KeptLabel->text().toStdString(), "Kept in " + tree.Program() + ": Reports/daily.htm, mylist.nvl");
    ExpectRowsNotSqueezed(*dlg);
    nvtest::SaveShot(*dlg, "uninstaller_kept_files");
    if (onDisplay) nvtest::XClick(dlg->CloseBtn->mapToGlobal(dlg->CloseBtn->rect().center()));
    else QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    // Offscreen the click has already closed the window and the loop ends at once; on the display
    // it waits for the click to arrive.
    for (int i = 0; i < 100 && dlg->isVisible(); ++i) QTest::qWait(50);
    EXPECT_FALSE(dlg->isVisible());
    // The operator's files and their folder stay; everything of the installation, the uninstaller too,
    // is gone.
    EXPECT_EQ(nv::ReadWholeFile(tree.Program() + "mylist.nvl"), "the operator's own list");
    EXPECT_EQ(nv::ReadWholeFile(tree.Program() + "Reports/daily.htm"), "<p>report</p>");
    EXPECT_FALSE(Exists(tree.Uninstaller()));
    // The operator's files keep the folder itself in place, so the installed files are looked up
    // one by one.
    for (const std::string& f : tree.Files()) EXPECT_FALSE(Exists(tree.Program() + f)) << f;
}

TEST(UninstallDialog, WhatTheOperatorKeepsInTheFolderIsNamedBelowTheSteps) { KeptFilesAreNamedAndTheStepIsOk(false); }

TEST(UninstallDialog, KeptFilesOnTheVirtualDisplay) {
    // This case needs an X display, so it skips itself unless the variable marks the second run.
    // Its name must stay equal to the text that UninstallDialogUnderX passes to select it.
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of UninstallDialogUnderX only";
    KeptFilesAreNamedAndTheStepIsOk(true);
}

TEST(UninstallDialogUnderX, StartWithTheMouseNamesKeptFilesWithoutSqueezingTheSteps) {
    // Keeps the second run from starting a further run of its own.
    if (std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "the first run only";
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("UninstallDialog.KeptFilesOnTheVirtualDisplay"))
        GTEST_SKIP() << "no Xvfb or xdotool";
}

}  // namespace
