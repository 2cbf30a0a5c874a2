// The method tree and the test chooser: the fixed tree with its groups, the chooser's folders and
// tests, a test deleted while the chooser lives, and the master table of the test properties dialog
// filled through the chooser.
#include "dialogs/test_properties/test_pickers.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "tests/dialogs/test_properties/test_dialog_fixture.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

class PickersTest : public nvtest::TestDialogTest {
protected:
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
};

TEST_F(PickersTest, MethodTreeSelectsLeavesInsideGroupsAndRefusesGroups) {
    TTestsTreeWin win;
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
        win.Tree()->setCurrentItem(Node(win.Tree(), "Custom"));
        EXPECT_FALSE(win.OkButton()->isEnabled());
        win.Tree()->setCurrentItem(Node(win.Tree(), "plug-in (DLL)"));
        EXPECT_EQ(win.Description()->toPlainText(), "Check by plug-in DLL\ntest does not implemented in this version");
        win.Tree()->setCurrentItem(Node(win.Tree(), "HTTP test"));
        EXPECT_TRUE(win.OkButton()->isEnabled());
        nvtest::SaveShot(win, "method_tree");
        win.OkButton()->click();
    });
    EXPECT_EQ(win.Execute(9), 36);
    driver.Then([&](QWidget*) {
        EXPECT_EQ(win.Tree()->currentItem(), nullptr);
        win.reject();
    });
    EXPECT_EQ(win.Execute(38), -1);
}

TEST_F(PickersTest, ChooserShowsFoldersAndTestsAndForgetsVanishedTests) {
    TFoldersList none;
    TTestList empty;
    TTestListForm emptyForm(empty, none);
    emptyForm.FillTree();
    EXPECT_EQ(emptyForm.Tree()->topLevelItemCount(), 0);

    TCustomTest& b = AddFixtureTest(0, "beta");
    AddFixtureTest(1, "Alpha");
    TCustomTest& orphan = AddFixtureTest(0, "orphan");
    orphan.FolderId = 99;
    const int32_t betaId = b.TestId;
    TTestListForm form(tests, folders);
    form.FillTree();
    ASSERT_EQ(form.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = form.Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Alpha");
    EXPECT_EQ(root->child(1)->text(0), "beta");
    EXPECT_EQ(Node(form.Tree(), "orphan"), nullptr);

    // Picked after a script deleted it: no test.
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget*) {
        form.Tree()->setCurrentItem(root->child(1));
        tests.Delete(tests.IndexOfId(betaId), true);
        form.accept();
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Please, select a test");
        form.reject();
    });
    EXPECT_EQ(form.Execute(), nullptr);
}

TEST_F(PickersTest, MastersAddedThroughTheChooserWithTheirLimits) {
    TCustomTest& m1 = AddFixtureTest(0, "m1");
    TCustomTest& self = AddFixtureTest(1, "self");
    for (int i = 0; i < 19; ++i) {
        TCustomTest& t = AddFixtureTest(0, "filler" + std::to_string(i));
        self.Masters[static_cast<size_t>(i)] = TMasterRec{t.TestId, mcAlive};
        self.MasterCount = i + 1;
    }
    const auto pick = [&](const char* title, int condition) {
        return [this, title, condition](QWidget* w) {
            auto* chooser = qobject_cast<TTestListForm*>(w);
            ASSERT_NE(chooser, nullptr);
            chooser->ConditionCombo()->setCurrentIndex(condition);
            chooser->Tree()->setCurrentItem(Node(chooser->Tree(), title));
            chooser->accept();
        };
    };
    std::unique_ptr<nvtest::ModalDriver> inner;
    RunEdit(self, [&](TNorvanDlg& d) {
        inner = std::make_unique<nvtest::ModalDriver>();
        inner->Then(pick("self", 0)).Then(pick("m1", 3));
        auto* add = Find<QToolButton>(d, "NewMasterBtn");
        add->click();
        ASSERT_GE(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked.back().text, "Test cannot depend on itself");
        add->click();
        auto* view = Find<QTreeWidget>(d, "MastersListView");
        ASSERT_EQ(view->topLevelItemCount(), 20);
        EXPECT_EQ(view->topLevelItem(19)->text(1), " \"dead\" or \"unknown\"");
        add->click();  // a 21st is refused before the chooser opens
        EXPECT_EQ(prompt.asked.back().text, "A maximum of 20 Master tests can be defined");
        EXPECT_TRUE(inner->Done());
        Ok(d);
    });
    ASSERT_EQ(self.MasterCount, 20);
    EXPECT_EQ(self.Masters[19].MasterId, m1.TestId);
    EXPECT_EQ(self.Masters[19].Condition, mcDeadOrUnknown);
}

}  // namespace
