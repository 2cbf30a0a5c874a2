// The method tree and the test chooser: the fixed tree with its groups, the chooser's folders and
// tests, a test deleted while the chooser lives, and the master table of the test properties dialog
// filled through the chooser.
#include "dialogs/test_properties/test_pickers.h"

#include <QComboBox>
#include <QImage>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/settings/settings.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"
#include "tests/support/program_on_path.h"
#include "widgets/view_images.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

// Drives both pickers as a user would: a step queued on a ModalDriver runs while Execute, or the
// click that opens the chooser, is still blocking, and the result is checked after that call
// returns. A step therefore has to be queued before the call that opens its window. The lists
// shown are the fixture's own tests and folders, filled with AddFixtureTest, and refusals are read
// from prompt.asked. The master tests go one level deeper: RunEdit opens the properties dialog,
// and a second driver answers the choosers opened from it.
class PickersTest : public nvtest::TestDialogTest {
protected:
    // Walks the whole tree, nested and collapsed nodes included, and gives the first node whose
    // first column is exactly this text. Null means no such node, which some tests use to check
    // that a title is absent, so titles within one tree have to differ.
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
};

TEST_F(PickersTest, MethodTreeSelectsLeavesInsideGroupsAndRefusesGroups) {
    TTestsTreeWin win;
    // The 42 nodes are the 38 method leaves counted in NodesShowTheirMethodsOrTheFoldersPicture
    // plus 4 groups. A method added to the tree changes this number, that one and perhaps the
    // count of top-level nodes.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(win.Tree()); *it; ++it) ++nodes;
    EXPECT_EQ(nodes, 42);
    EXPECT_EQ(win.Tree()->topLevelItemCount(), 17);

    nvtest::ModalDriver driver;
    driver.Then([&](QWidget*) {
        QTreeWidgetItem* current = win.Tree()->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), "Oracle");
        EXPECT_EQ(current->parent()->text(0), "Databases");
        EXPECT_TRUE(win.Description()->toPlainText().startsWith("Oracle"));
        // A group has no method to return, so selecting one has to switch OK off; selecting the
        // HTTP leaf further down switches it on again.
        win.Tree()->setCurrentItem(Node(win.Tree(), "Custom"));
        EXPECT_FALSE(win.OkButton()->isEnabled());
        win.Tree()->setCurrentItem(Node(win.Tree(), "plug-in (DLL)"));
        EXPECT_EQ(win.Description()->toPlainText(), "Check by plug-in DLL\ntest does not implemented in this version");
        win.Tree()->setCurrentItem(Node(win.Tree(), "HTTP test"));
        EXPECT_TRUE(win.OkButton()->isEnabled());
        nvtest::SaveShot(win, "method_tree");
        win.OkButton()->click();
    });
    // The argument chooses the node selected at opening (9 is Oracle, inside Databases), while the
    // result is the method of the node selected at OK: 36 for the HTTP test.
    EXPECT_EQ(win.Execute(9), 36);
    driver.Then([&](QWidget*) {
        // The same window is used again, so this also shows that the HTTP selection of the first
        // run is gone: no node stands for 38, and nothing is selected in its place.
        EXPECT_EQ(win.Tree()->currentItem(), nullptr);
        win.reject();
    });
    // Cancelling gives -1, which cannot be mistaken for a method, since method 0 is a real one.
    EXPECT_EQ(win.Execute(38), -1);
}

TEST_F(PickersTest, ChooserShowsFoldersAndTestsAndForgetsVanishedTests) {
    // Without any folder there is no root node to hang tests on, so the tree stays empty.
    TFoldersList none;
    TTestList empty;
    TTestListForm emptyForm(empty, none);
    emptyForm.FillTree();
    EXPECT_EQ(emptyForm.Tree()->topLevelItemCount(), 0);

    TCustomTest& b = AddFixtureTest(0, "beta");
    AddFixtureTest(1, "Alpha");
    TCustomTest& orphan = AddFixtureTest(0, "orphan");
    // No folder has the id 99. The chooser leaves such a test out instead of showing it under the
    // root, as the check for "orphan" below expects.
    orphan.FolderId = 99;
    // Copied now so that the step can find the test by its id without going through the reference
    // to it.
    const int32_t betaId = b.TestId;
    TTestListForm form(tests, folders);
    form.FillTree();
    ASSERT_EQ(form.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = form.Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    // beta was added first, so the order of the nodes is not the order of the list.
    EXPECT_EQ(root->child(0)->text(0), "Alpha");
    EXPECT_EQ(root->child(1)->text(0), "beta");
    EXPECT_EQ(Node(form.Tree(), "orphan"), nullptr);

    // Picked after a script deleted it: no test.
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget*) {
        // The tree is not filled again after the deletion, so the selected node still stands for a
        // test that is gone. Accepting has to look the test up again, and it answers with the
        // message instead of returning it.
        form.Tree()->setCurrentItem(root->child(1));
        tests.Delete(tests.IndexOfId(betaId), true);
        form.accept();
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Please, select a test");
        // Ends the modal loop after the refused accept, so that Execute returns, with null for a
        // cancelled choice.
        form.reject();
    });
    EXPECT_EQ(form.Execute(), nullptr);
}

TEST_F(PickersTest, MastersAddedThroughTheChooserWithTheirLimits) {
    TCustomTest& m1 = AddFixtureTest(0, "m1");
    TCustomTest& self = AddFixtureTest(1, "self");
    // The masters are written straight into the record, with MasterCount kept in step. 19 of them
    // leave one free place under the limit of 20: m1 takes it, and the next addition is refused.
    for (int i = 0; i < 19; ++i) {
        TCustomTest& t = AddFixtureTest(0, "filler" + std::to_string(i));
        self.Masters[static_cast<size_t>(i)] = TMasterRec{t.TestId, mcAlive};
        self.MasterCount = i + 1;
    }
    // Builds a step that selects the titled test under the given condition and accepts. Title and
    // condition are captured by value because the step runs long after pick has returned.
    const auto pick = [&](const char* title, int condition) {
        return [this, title, condition](QWidget* w) {
            auto* chooser = qobject_cast<TTestListForm*>(w);
            ASSERT_NE(chooser, nullptr);
            chooser->ConditionCombo()->setCurrentIndex(condition);
            chooser->Tree()->setCurrentItem(Node(chooser->Tree(), title));
            chooser->accept();
        };
    };
    // Declared outside the step so that it outlives it; made inside, when the properties dialog is
    // already open, to answer the choosers opened from there.
    std::unique_ptr<nvtest::ModalDriver> inner;
    RunEdit(self, [&](TNorvanDlg& d) {
        inner = std::make_unique<nvtest::ModalDriver>();
        // The steps are used in this order, one for each chooser: the first click meets "self",
        // the second "m1" with condition index 3.
        inner->Then(pick("self", 0)).Then(pick("m1", 3));
        auto* add = Find<QToolButton>(d, "NewMasterBtn");
        add->click();
        ASSERT_GE(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked.back().text, "Test cannot depend on itself");
        add->click();
        auto* view = Find<QTreeWidget>(d, "MastersListView");
        // 19 fillers and m1 make 20 rows, which also proves that the refused "self" left no row
        // behind.
        ASSERT_EQ(view->topLevelItemCount(), 20);
        EXPECT_EQ(view->topLevelItem(19)->text(1), " \"dead\" or \"unknown\"");
        add->click();  // a 21st is refused before the chooser opens
        EXPECT_EQ(prompt.asked.back().text, "A maximum of 20 Master tests can be defined");
        EXPECT_TRUE(inner->Done());
        Ok(d);
    });
    ASSERT_EQ(self.MasterCount, 20);
    EXPECT_EQ(self.Masters[19].MasterId, m1.TestId);
    // Index 3 of the condition box has to come out as this constant; a reordered box would store
    // another condition without any message.
    EXPECT_EQ(self.Masters[19].Condition, mcDeadOrUnknown);
}

// Every node of both choosers carries its picture: a leaf or a test its method's, a group or a folder the
// folder's.
TEST_F(PickersTest, NodesShowTheirMethodsOrTheFoldersPicture) {
    // Copies of one QIcon share their cache key, so this tells whether a node uses the image
    // list's own icon, without drawing anything.
    const auto same = [](const QIcon& a, const QIcon& b) { return a.cacheKey() == b.cacheKey(); };
    const QIcon& folderPicture = ui::TestImageList()[ui::kFolderImageIndex];
    TTestsTreeWin win;
    int leaves = 0;
    std::map<int, QImage> drawn;
    for (QTreeWidgetItemIterator it(win.Tree()); *it; ++it) {
        const int method = TTestsTreeWin::MethodOfNode(*it);
        SCOPED_TRACE((*it)->text(0).toStdString());
        if (method < 0) {
            EXPECT_TRUE(same((*it)->icon(0), folderPicture));
        } else {
            ++leaves;
            EXPECT_TRUE(same((*it)->icon(0), ui::TestImageList()[static_cast<size_t>(ui::MethodImageIndex(method))]));
            // Keyed by method, so two leaves with the same method would share one entry. 38 leaves
            // and 38 entries together prove that each leaf has a method of its own.
            drawn[method] = (*it)->icon(0).pixmap(16, 16).toImage();
        }
    }
    EXPECT_EQ(leaves, 38);
    // Each method's picture is its own: no two methods draw the same pixels, nor a method the folder's.
    ASSERT_EQ(drawn.size(), 38u);
    // Different icons can still draw the same picture, which the cache keys would not show; from
    // here on the drawn pixels are compared.
    const QImage folderPixels = folderPicture.pixmap(16, 16).toImage();
    for (const auto& [method, pixels] : drawn) {
        EXPECT_NE(pixels, folderPixels) << "method " << method;
        // Taking only the larger method numbers compares each pair once: 38 x 37 / 2 = 703
        // comparisons.
        for (const auto& [other, otherPixels] : drawn)
            if (other > method) {
                EXPECT_NE(pixels, otherPixels) << "methods " << method << " and " << other;
            }
    }

    TFolderRec servers;
    servers.Name = "Servers";
    servers.ParentId = 0;
    // AddCopy gives what GetFolder takes, not the folder's id, so the id is read from the stored
    // folder.
    const int32_t sub = folders.GetFolder(folders.AddCopy(servers, false))->Id;
    AddFixtureTest(0, "ping one");
    TCustomTest& tcp = AddFixtureTest(1, "tcp one");
    tcp.FolderId = sub;
    TTestListForm form(tests, folders);
    form.FillTree();
    QTreeWidgetItem* root = form.Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(same(root->icon(0), folderPicture));
    EXPECT_TRUE(same(Node(form.Tree(), "Servers")->icon(0), folderPicture));
    EXPECT_TRUE(same(Node(form.Tree(), "ping one")->icon(0), ui::TestImageList()[static_cast<size_t>(ui::MethodImageIndex(0))]));
    EXPECT_TRUE(same(Node(form.Tree(), "tcp one")->icon(0), ui::TestImageList()[static_cast<size_t>(ui::MethodImageIndex(1))]));
    // If both methods had the same image index, the two checks above would pass with one shared
    // picture; this one would not.
    EXPECT_FALSE(same(Node(form.Tree(), "tcp one")->icon(0), Node(form.Tree(), "ping one")->icon(0)));
    form.Tree()->expandAll();
    form.show();
    nvtest::SaveShot(form, "test_chooser_pictures");
    win.Tree()->expandAll();
    win.show();
    nvtest::SaveShot(win, "method_tree_pictures");
}

// The chooser's Help opens the master-test topic of the help file with the desktop's opener.
TEST_F(PickersTest, ChooserHelpOpensTheMasterTestTopic) {
    TTestListForm form(tests, folders);
    auto* help = form.findChild<QPushButton*>("HelpBtn");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help");
    // Without the help file the message of a missing help.
    help->click();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_NE(prompt.asked[0].text.find("not initialized"), std::string::npos) << prompt.asked[0].text;
    std::filesystem::create_directories(File("help/HTML"));
    WriteFileAtomic(File("help/HTML/mframe.htm"), "<html></html>");
    // Puts a recording xdg-open on the path before the second click, so the test sees the address
    // that would be opened and no browser starts.
    nvtest::RecordingProgramOnPath opener(File(""), "xdg-open");
    help->click();
    // The address is the frame page, followed by the topic page and its anchor as the fragment.
    EXPECT_EQ(opener.Args(), "file://" + File("help/HTML/mframe.htm") + "#tests.htm#Master\n");
    // Still the one message from the first click: with the file in place, Help raises none.
    EXPECT_EQ(prompt.asked.size(), 1u);
}

// Both choosers open where and as large as they were closed, kept in the settings file; a place saved
// for a larger screen is fitted to this one.
TEST_F(PickersTest, BothChoosersKeepTheirPlaceAndSize) {
    {
        // The block ends the life of both windows before the settings file is read.
        TTestListForm form(tests, folders);
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* w) {
            w->resize(510, 390);
            w->move(40, 30);
            // Closed by cancelling, so place and size have to be kept whatever the answer was.
            static_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(form.Execute(), nullptr);
        TTestsTreeWin win;
        driver.Then([&](QWidget* w) {
            w->resize(300, 350);
            w->move(70, 20);
            static_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(win.Execute(0), -1);
        EXPECT_TRUE(driver.Done());
    }
    const TIniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadInteger("TestListForm", "Width", 0), 510);
    EXPECT_EQ(ini.ReadInteger("TestListForm", "Left", 0), 40);
    EXPECT_EQ(ini.ReadInteger("TestsTreeWin", "Height", 0), 350);
    TTestListForm form(tests, folders);
    // The new window has not been shown or executed yet, so the constructor itself has to restore
    // the place.
    EXPECT_EQ(form.size(), QSize(510, 390));
    EXPECT_EQ(form.pos(), QPoint(40, 30));
    TTestsTreeWin win;
    EXPECT_EQ(win.size(), QSize(300, 350));
    EXPECT_EQ(win.pos(), QPoint(70, 20));

    TIniFile big(SettingsFilePath());
    big.WriteInteger("TestListForm", "Left", 90000);
    big.WriteInteger("TestListForm", "Width", 90000);
    // The next chooser reads the settings file itself, so the changed values must be on disk
    // before it is made. Top and height keep their earlier values of 30 and 390.
    big.UpdateFile();
    TTestListForm fitted(tests, folders);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(room.contains(QRect(fitted.pos(), fitted.size()))) << fitted.x() << " " << fitted.width();
}

// Each activation of the test properties dialog lets the next master addition fill the chooser again:
// a test added while the dialog is open (by a script, another window) can be chosen.
TEST_F(PickersTest, ATestAddedWhileTheDialogIsOpenCanBeChosenAfterItsActivation) {
    AddFixtureTest(0, "first");
    TCustomTest& self = AddFixtureTest(1, "self");
    std::unique_ptr<nvtest::ModalDriver> inner;
    bool laterSeen = false;
    RunEdit(self, [&](TNorvanDlg& d) {
        inner = std::make_unique<nvtest::ModalDriver>();
        inner->Then([&](QWidget* w) {
            auto* chooser = qobject_cast<TTestListForm*>(w);
            ASSERT_NE(chooser, nullptr);
            // "later" is added only after this chooser has closed; finding it here would make the
            // second half of the test meaningless.
            EXPECT_EQ(Node(chooser->Tree(), "later"), nullptr);
            chooser->Tree()->setCurrentItem(Node(chooser->Tree(), "first"));
            chooser->accept();
        });
        inner->Then([&](QWidget* w) {
            auto* chooser = qobject_cast<TTestListForm*>(w);
            ASSERT_NE(chooser, nullptr);
            QTreeWidgetItem* later = Node(chooser->Tree(), "later");
            laterSeen = later != nullptr;
            if (later) chooser->Tree()->setCurrentItem(later);
            nvtest::SaveShot(*chooser, "test_chooser_refilled");
            chooser->accept();
        });
        Find<QToolButton>(d, "NewMasterBtn")->click();
        // Meanwhile a script adds a test; the dialog is active again once the chooser has closed.
        AddFixtureTest(0, "later");
        d.activateWindow();
        // Lets the activation event reach the dialog; the chooser is filled anew on the strength
        // of that event, not of the added test.
        QApplication::processEvents();
        EXPECT_TRUE(d.isActiveWindow());
        Find<QToolButton>(d, "NewMasterBtn")->click();
        EXPECT_TRUE(inner->Done());
        Ok(d);
    });
    EXPECT_TRUE(laterSeen);
    // One master from each chooser: "first" and "later".
    EXPECT_EQ(self.MasterCount, 2);
}

}  // namespace
