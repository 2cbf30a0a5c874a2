// The multi-test editor: what the selected tests share shows, what differs is blank or grey and stays
// each test's own unless the operator sets it; masters and the interval follow the rules of the test
// properties dialog.
#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>

#include "core/lists/agent_list.h"
#include "core/lists/global_lists.h"
#include "dialogs/test_properties/multi_edit_dlg.h"
#include "dialogs/test_properties/test_pickers.h"
#include "dialogs/test_subdialogs/agents_form.h"
#include "front/ui/editor_slots.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"

namespace nvtest {
namespace {

using nv::dialogs::TMultiEditDlg;

class MultiEditTest : public TestDialogTest {
protected:
    void SetUp() override {
        TestDialogTest::SetUp();
        saved_ = nv::ui::EditorSlots();
    }
    void TearDown() override {
        nv::ui::EditorSlots() = saved_;
        TestDialogTest::TearDown();
    }
    std::unique_ptr<TMultiEditDlg> Open(const std::vector<nv::TCustomTest*>& selected) {
        auto d = std::make_unique<TMultiEditDlg>(tests, &folders);
        std::vector<int32_t> ids;
        for (const nv::TCustomTest* t : selected) ids.push_back(t->TestId);
        EXPECT_TRUE(d->LoadTests(ids));
        return d;
    }
    template <class W>
    static W* Get(TMultiEditDlg& d, const char* name) {
        W* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString Text(TMultiEditDlg& d, const char* name) {
        if (auto* c = d.findChild<QComboBox*>(name)) return c->currentText();
        if (auto* l = d.findChild<QLineEdit*>(name)) return l->text();
        ADD_FAILURE() << name;
        return {};
    }
    static std::string Interval(const nv::TCustomTest& t) {
        int h = 0, m = 0, s = 0, ms = 0;
        nv::DecodeTime(t.Interval, h, m, s, ms);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
        return buf;
    }
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    nv::ui::TEditorSlots saved_;
};

TEST_F(MultiEditTest, CommentsAndLogModesThatDifferStayUntilSet) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(1, "b");
    a.Comment = "first";
    b.Comment = "second";
    a.PrivLogMode = 1;  // Brief
    b.PrivLogMode = 2;  // Full
    a.CommLogMode = b.CommLogMode = 3;
    a.UnknownIsBad = true;
    b.UnknownIsBad = false;
    a.ReverseAlert = b.ReverseAlert = true;
    a.RelatedURL = b.RelatedURL = "http://intranet/";
    {
        auto d = Open({&a, &b});
        EXPECT_EQ(d->windowTitle(), "Edit properties for 2 tests");
        EXPECT_EQ(Text(*d, "CommentEdit"), "");
        EXPECT_EQ(Text(*d, "URLCombo"), "http://intranet/");
        auto* priv = Get<QComboBox>(*d, "PrivLogModeEdit");
        EXPECT_EQ(priv->count(), 5);
        EXPECT_EQ(priv->currentIndex(), 0);
        EXPECT_EQ(priv->currentText(), "");
        auto* comm = Get<QComboBox>(*d, "CommLogModeEdit");
        EXPECT_EQ(comm->count(), 4);
        EXPECT_EQ(comm->currentText(), "Reply");
        EXPECT_EQ(Get<QCheckBox>(*d, "UnknownBadChk")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Get<QCheckBox>(*d, "ReverseChk")->checkState(), Qt::Checked);
        SaveShot(*d, "multi_edit");
        // OK without typing: each test keeps its own comment, mode and flag.
        ASSERT_TRUE(d->CheckAndStore());
    }
    EXPECT_EQ(a.Comment, "first");
    EXPECT_EQ(b.Comment, "second");
    EXPECT_EQ(a.PrivLogMode, 1);
    EXPECT_EQ(b.PrivLogMode, 2);
    EXPECT_TRUE(a.UnknownIsBad);
    EXPECT_FALSE(b.UnknownIsBad);
    EXPECT_EQ(a.CommLogMode, 3);
    {
        // "Full" stores mode 2 in both; a typed comment goes to both; a grey box set goes to both.
        auto d = Open({&a, &b});
        Get<QComboBox>(*d, "PrivLogModeEdit")->setCurrentText("Full");
        Get<QLineEdit>(*d, "CommentEdit")->setText("shared");
        Get<QCheckBox>(*d, "UnknownBadChk")->setCheckState(Qt::Unchecked);
        Get<QComboBox>(*d, "CommLogModeEdit")->setCurrentText("Brief");
        ASSERT_TRUE(d->CheckAndStore());
    }
    EXPECT_EQ(a.PrivLogMode, 2);
    EXPECT_EQ(b.PrivLogMode, 2);
    EXPECT_EQ(a.CommLogMode, 1);
    EXPECT_EQ(b.CommLogMode, 1);
    EXPECT_EQ(a.Comment, "shared");
    EXPECT_EQ(b.Comment, "shared");
    EXPECT_FALSE(a.UnknownIsBad);
    EXPECT_TRUE(a.ReverseAlert);
    EXPECT_EQ(a.RelatedURL, "http://intranet/");
    // The saved list, read by another reader, holds what was set for both.
    const std::vector<TNvlTest> saved = SavedTests();
    ASSERT_EQ(saved.size(), 2u);
    for (const TNvlTest& t : saved) {
        EXPECT_EQ(t.Common.at("Comment"), "shared");
        EXPECT_EQ(t.Common.at("PrivLogMode"), "2");
        EXPECT_EQ(t.Common.at("CommLogMode"), "1");
        EXPECT_EQ(t.Common.at("UnknownIsBad"), "0");
        EXPECT_EQ(t.Common.at("RelatedURL"), "http://intranet/");
    }
}

TEST_F(MultiEditTest, IntervalFieldsCarryAndRefuseZero) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(0, "b");
    a.Interval = nv::EncodeTime(0, 5, 0);
    b.Interval = nv::EncodeTime(0, 7, 0);
    struct Case {
        const char* typed;  // into the minutes, after the fields were emptied by the difference
        const char* hours;
        const char* seconds;
        const char* expected;
    } cases[] = {
        {"90", "0", "75", "01:31:15"},
        {"120", "23", "0", "23:59:59"},
        {"59", "23", "65", "23:59:59"},
        {"1440", "", "", "23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        b.Interval = nv::EncodeTime(0, 7, 0);
        a.Interval = nv::EncodeTime(0, 5, 0);
        auto d = Open({&a, &b});
        auto* h = Get<QLineEdit>(*d, "IntervalHourEdit");
        auto* m = Get<QLineEdit>(*d, "IntervalMinEdit");
        auto* s = Get<QLineEdit>(*d, "IntervalSecEdit");
        EXPECT_EQ(h->text() + m->text() + s->text(), "");
        QTest::keyClicks(m, c.typed);
        // Typing into one field fills the empty others with 0.
        EXPECT_EQ(h->text(), "0");
        EXPECT_EQ(s->text(), "0");
        if (*c.hours) h->setText(c.hours);
        if (*c.seconds) s->setText(c.seconds);
        ASSERT_TRUE(d->CheckAndStore());
        EXPECT_EQ(Interval(a), c.expected);
        EXPECT_EQ(Interval(b), c.expected);
        for (const TNvlTest& t : SavedTests()) EXPECT_EQ(SavedTime(t.Common.at("Interval")), c.expected);
    }

    // Untouched empty fields leave each test's interval; all zero is refused with the minutes focused.
    a.Interval = nv::EncodeTime(0, 5, 0);
    b.Interval = nv::EncodeTime(0, 7, 0);
    auto d = Open({&a, &b});
    d->show();
    ASSERT_TRUE(d->CheckAndStore());
    EXPECT_EQ(Interval(a), "00:05:00");
    EXPECT_EQ(Interval(b), "00:07:00");
    QTest::keyClicks(Get<QLineEdit>(*d, "IntervalSecEdit"), "0");
    EXPECT_FALSE(d->CheckAndStore());
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().text, "Time interval cannot be 00:00:00");
    EXPECT_EQ(d->focusWidget(), Get<QLineEdit>(*d, "IntervalMinEdit"));
    EXPECT_EQ(Interval(b), "00:07:00");
}

TEST_F(MultiEditTest, ArrowKeysStepTheIntervalFieldsWithinTheirLimits) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(0, "b");
    a.Interval = nv::EncodeTime(0, 5, 0);
    b.Interval = nv::EncodeTime(0, 7, 0);
    auto d = Open({&a, &b});
    auto* h = Get<QLineEdit>(*d, "IntervalHourEdit");
    auto* m = Get<QLineEdit>(*d, "IntervalMinEdit");
    auto* s = Get<QLineEdit>(*d, "IntervalSecEdit");
    // Seconds step by 5 from an empty field, which fills the other two with 0 as typing does.
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->text(), "5");
    EXPECT_EQ(h->text(), "0");
    EXPECT_EQ(m->text(), "0");
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Down);
    EXPECT_EQ(s->text(), "0");  // never below 0
    s->setText("1799");
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->text(), "1800");  // never above the field's maximum
    h->setText("23");
    QTest::keyClick(h, Qt::Key_Up);
    EXPECT_EQ(h->text(), "23");
    m->setText("1439");
    QTest::keyClick(m, Qt::Key_Up);
    QTest::keyClick(m, Qt::Key_Up);
    EXPECT_EQ(m->text(), "1440");
    s->setText("0");
    m->setText("4");
    h->setText("0");
    QTest::keyClick(m, Qt::Key_Up);
    ASSERT_TRUE(d->CheckAndStore());
    EXPECT_EQ(Interval(a), "00:05:00");
    EXPECT_EQ(Interval(b), "00:05:00");
}

TEST_F(MultiEditTest, MastersCopiedToEveryTestButNeverToItself) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(0, "b");
    nv::TCustomTest& m = AddFixtureTest(0, "m");
    nv::TCustomTest& gone = AddFixtureTest(0, "gone");
    // a and b share [m, gone]; gone is deleted before the editor opens.
    for (nv::TCustomTest* t : {&a, &b}) {
        t->Masters[0] = nv::TMasterRec{m.TestId, nv::mcAlive};
        t->Masters[1] = nv::TMasterRec{gone.TestId, nv::mcDead};
        t->MasterCount = 2;
    }
    const int32_t aId = a.TestId, mId = m.TestId;
    tests.Delete(tests.IndexOfId(gone.TestId), true);

    {
        // The vanished master leaves the first test at opening; b, differing now, shows grey.
        auto d = Open({&a, &b});
        EXPECT_EQ(a.MasterCount, 1);
        EXPECT_EQ(b.MasterCount, 2) << "only the first test is cleaned before OK";
        auto* view = Get<QTreeWidget>(*d, "MastersListView");
        ASSERT_EQ(view->topLevelItemCount(), 1);
        EXPECT_EQ(view->topLevelItem(0)->text(0), "m");
        EXPECT_FALSE(view->styleSheet().isEmpty()) << "grey: the tests' masters differ";
        // OK without adding a master keeps every test's own masters.
        ASSERT_TRUE(d->CheckAndStore());
        EXPECT_EQ(b.MasterCount, 2);
        EXPECT_EQ(a.MasterCount, 1);
    }

    // Adding a as a master to a and b: b gets [m, a] ... the copied list, a loses its own entry.
    ModalDriver picker;
    picker.Then([&](QWidget* w) {
        auto* chooser = qobject_cast<nv::dialogs::TTestListForm*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->ConditionCombo()->setCurrentIndex(2);
        chooser->Tree()->setCurrentItem(Node(chooser->Tree(), "a"));
        chooser->accept();
    });
    picker.Then([&](QWidget* w) {
        auto* chooser = qobject_cast<nv::dialogs::TTestListForm*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->Tree()->setCurrentItem(Node(chooser->Tree(), "a"));
        chooser->accept();
    });
    auto d = Open({&a, &b});
    d->show();
    auto* view = Get<QTreeWidget>(*d, "MastersListView");
    Get<QToolButton>(*d, "NewMasterBtn")->click();
    EXPECT_TRUE(d->MastersChanged());
    EXPECT_TRUE(view->styleSheet().isEmpty());
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(1)->text(1), " \"dead\"");
    // The same test again is refused.
    Get<QToolButton>(*d, "NewMasterBtn")->click();
    EXPECT_EQ(prompt.asked.back().text, "Master test \"a\" already added to the list");
    EXPECT_TRUE(picker.Done());
    // Moving up the first master is refused by the shared routine; moving the last up works.
    view->setCurrentItem(view->topLevelItem(0));
    Get<QToolButton>(*d, "UpDownMasterBtnUp")->click();
    EXPECT_EQ(prompt.asked.back().text, "Item already on top of the list");
    view->setCurrentItem(view->topLevelItem(1));
    Get<QToolButton>(*d, "UpDownMasterBtnUp")->click();
    EXPECT_EQ(view->topLevelItem(0)->text(0), "a");
    EXPECT_EQ(d->WorkingMasters()[0].MasterId, aId);
    ASSERT_TRUE(d->CheckAndStore());
    ASSERT_EQ(b.MasterCount, 2);
    EXPECT_EQ(b.Masters[0].MasterId, aId);
    EXPECT_EQ(b.Masters[0].Condition, nv::mcDead);
    EXPECT_EQ(b.Masters[1].MasterId, mId);
    ASSERT_EQ(a.MasterCount, 1);
    EXPECT_EQ(a.Masters[0].MasterId, mId);
}

TEST_F(MultiEditTest, CancelInTheAgentsChooserKeepsTheAgent) {
    for (const char* name : {"north", "south"}) {
        nv::TOXARec r;
        r.Name = name;
        nv::AgentsList->Add(r, false);
    }
    nv::AgentsList->SaveToFile(File("agents.lst"));  // Cancel reads the file back
    nv::ui::EditorSlots().ShowAgentsChooser = [](int32_t id) { return nv::ShowAgentsChooser(id); };
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(0, "b");
    const int32_t south = nv::AgentsList->Item(1)->ID;
    struct Case {
        int32_t agentB;
        int before;
        int after;
    } cases[] = {
        {south, 3, 3},  // both on the last agent: it stays
        {-1, -1, 1},    // they differ, nothing selected: the monitor itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        a.AgentId = south;
        b.AgentId = c.agentB;
        auto d = Open({&a, &b});
        auto* agent = Get<QComboBox>(*d, "AgentCombo");
        EXPECT_EQ(agent->currentIndex(), c.before);
        ModalDriver chooser;
        chooser.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        d->AgentBtnClick();
        EXPECT_TRUE(chooser.Done());
        EXPECT_EQ(agent->currentIndex(), c.after);
        ASSERT_TRUE(d->CheckAndStore());
        EXPECT_EQ(a.AgentId, c.after == 1 ? -1 : south);
        EXPECT_EQ(b.AgentId, c.after == 1 ? -1 : south);
    }
}

TEST_F(MultiEditTest, TestsDeletedWhileOpenAreSkippedAndNoTestsIsRefused) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(0, "b");
    nv::TCustomTest& c = AddFixtureTest(0, "c");
    int edited = 0;
    tests.OnTestEdited = [&](nv::TTestList&, nv::TCustomTest&) { ++edited; };
    auto d = Open({&a, &b, &c});
    EXPECT_EQ(d->windowTitle(), "Edit properties for 3 tests");
    Get<QLineEdit>(*d, "CommentEdit")->setText("after the delete");
    tests.Delete(tests.IndexOfId(a.TestId), true);  // shifts b and c
    ASSERT_TRUE(d->CheckAndStore());
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(b.Comment, "after the delete");
    EXPECT_EQ(c.Comment, "after the delete");

    TMultiEditDlg none(tests, &folders);
    EXPECT_FALSE(none.LoadTests({12345}));
    EXPECT_EQ(prompt.asked.back().text, "Please, select tests");
}

TEST_F(MultiEditTest, EntryNeedsTheConfigureRightAndOkWrites) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(1, "b");
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* d = qobject_cast<TMultiEditDlg*>(w);
        ASSERT_NE(d, nullptr) << w->windowTitle().toStdString();
        d->findChild<QLineEdit*>("CommentEdit")->setText("together");
        d->OkButton()->click();
    });
    nv::dialogs::EditTestsTogether({a.TestId, b.TestId}, targets);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(a.Comment, "together");
    EXPECT_EQ(b.Comment, "together");
}

// A private log name is weighed as the tests store it, with the program folder and "Logs/" in front: a
// name a few bytes under the bound as typed is refused with the test properties dialog's own words, the
// window open with the name in place and the focus in it, no test changed; a name that fits as stored is
// taken for every test and the list saves it whole.
TEST_F(MultiEditTest, APrivateLogNameIsBoundedAsItIsStored) {
    nv::TCustomTest& a = AddFixtureTest(0, "a");
    nv::TCustomTest& b = AddFixtureTest(1, "b");
    std::filesystem::create_directories(nv::ProgramFolder() + "Logs");
    const std::string folder = nv::ProgramFolder() + "Logs/";
    const QString under(65535 - 4, QChar('u'));
    const QString fits(65535 - static_cast<int>(folder.size()), QChar('f'));
    const std::string refusal = "The private log file name is " + std::to_string(folder.size() + 65531) +
                                " bytes long; a list file holds texts of at most 65535 bytes";

    RunEdit(a, [&](nv::dialogs::TNorvanDlg& d) {
        SetText(d, "PrivateLogEdit", under);
        Ok(d);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(Messages(prompt), std::vector<std::string>{refusal}) << "the test properties dialog";
    driver_.reset();  // its driver would answer the next window

    prompt.asked.clear();
    int edited = 0;
    tests.OnTestEdited = [&](nv::TTestList&, nv::TCustomTest&) { ++edited; };
    bool open = false, focused = false, closed = false;
    QString kept;
    std::vector<std::string> messages;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* d = qobject_cast<TMultiEditDlg*>(w);
        ASSERT_NE(d, nullptr) << w->windowTitle().toStdString();
        auto* log = Get<QLineEdit>(*d, "PrivateLogEdit");
        log->setText(under);
        d->OkButton()->click();
        open = d->isVisible();
        kept = log->text();
        focused = d->focusWidget() == log;
        messages = Messages(prompt);
        log->setText(fits);
        d->OkButton()->click();
        closed = !d->isVisible();
        if (!closed) d->reject();
    });
    nv::dialogs::EditTestsTogether({a.TestId, b.TestId}, targets);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(messages, std::vector<std::string>{refusal});
    EXPECT_TRUE(open);
    EXPECT_TRUE(kept == under) << kept.size() << " characters kept";
    EXPECT_TRUE(focused);
    EXPECT_TRUE(closed) << ::testing::PrintToString(Messages(prompt));
    EXPECT_EQ(edited, 2);
    const std::string stored = folder + fits.toStdString();
    EXPECT_TRUE(a.PrivateLog == stored) << a.PrivateLog.substr(0, 80) << ", " << a.PrivateLog.size() << " bytes";
    EXPECT_TRUE(b.PrivateLog == stored) << b.PrivateLog.substr(0, 80) << ", " << b.PrivateLog.size() << " bytes";
    const std::vector<TNvlTest> saved = SavedTests();
    ASSERT_EQ(saved.size(), 2u);
    for (const TNvlTest& t : saved)
        EXPECT_TRUE(t.Common.at("PrivateLog") == stored) << t.Common.at("PrivateLog").size() << " bytes read back";
}

}  // namespace
}  // namespace nvtest
