// The widget helpers on real widgets: combo history, indexes of lists and trees, the memo's caret and
// the searches in memos and list views.
#include "widgets/widget_helpers.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

using namespace nv;

namespace {

QStringList Items(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

// A list view of rows of cells, as the windows build them.
struct ListFixture {
    QStandardItemModel model;
    QTreeView view;
    explicit ListFixture(const std::vector<QStringList>& rows, int height = 300) {
        model.setHorizontalHeaderLabels({"Test name", "Status", "Reply"});
        for (const QStringList& r : rows) {
            QList<QStandardItem*> cells;
            for (const QString& t : r) cells << new QStandardItem(t);
            model.appendRow(cells);
        }
        view.setRootIsDecorated(false);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setModel(&model);
        view.resize(400, height);
        view.show();
    }
    int TopRow() const { return view.indexAt(QPoint(1, 1)).row(); }
};

}  // namespace

TEST(ComboHistory, MovesTheTextUpAndKeepsWhatIsTyped) {
    nvtest::QtApp();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"x", "abc"});
    combo.setEditText("typed");
    AddComboHistory(&combo, "  abc ");
    EXPECT_EQ(Items(combo), QStringList({"abc", "x"}));
    EXPECT_EQ(combo.currentText(), "typed");
    AddComboHistory(&combo, "   ");
    EXPECT_EQ(Items(combo), QStringList({"abc", "x"}));
    AddComboHistory(&combo, "Grüße");
    EXPECT_EQ(Items(combo), QStringList({"Grüße", "abc", "x"}));
}

TEST(ListIndexes, SelectedItemNodeAndPage) {
    nvtest::QtApp();
    ListFixture empty({});
    EXPECT_EQ(ListViewSelectedIndex(&empty.view), -1);

    ListFixture list({{"a"}, {"b"}, {"c"}, {"d"}});
    EXPECT_EQ(ListViewSelectedIndex(&list.view), -1);
    auto* sel = list.view.selectionModel();
    sel->select(list.model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(list.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(ListViewSelectedIndex(&list.view), 1);  // the first selected, not the last clicked
    EXPECT_EQ(ListItemIndex(&list.view, list.model.index(2, 1)), 2);
    EXPECT_EQ(ListItemIndex(&list.view, QModelIndex()), -1);

    // Absolute node indexes count a parent before its children, depth first.
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, {"Root"});
    auto* a = new QTreeWidgetItem(root, {"A"});
    new QTreeWidgetItem(a, {"A1"});
    auto* a2 = new QTreeWidgetItem(a, {"A2"});
    auto* b = new QTreeWidgetItem(root, {"B"});
    auto* second = new QTreeWidgetItem(&tree, {"Second"});
    struct Case {
        QTreeWidgetItem* node;
        int want;
    } cases[] = {{root, 0}, {a, 1}, {a2, 3}, {b, 4}, {second, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(TreeNodeIndex(tree.indexFromItem(c.node, 1)), c.want) << c.node->text(0).toStdString();
    EXPECT_EQ(TreeNodeIndex(QModelIndex()), -1);

    QTabWidget pages;
    pages.addTab(new QWidget, "one");
    pages.addTab(new QWidget, "two");
    pages.setCurrentIndex(1);
    EXPECT_EQ(ActivePageIndex(&pages), 1);
}

TEST(MemoCaret, LinesColumnsAndGoTo) {
    nvtest::QtApp();
    QPlainTextEdit memo;
    memo.setPlainText("first\nsecond line\n\nlast");
    EXPECT_EQ(MemoLineCount(&memo), 4);
    EXPECT_EQ(MemoLineStart(&memo, 0), 0);
    EXPECT_EQ(MemoLineStart(&memo, 1), 6);
    EXPECT_EQ(MemoLineStart(&memo, 3), 19);
    EXPECT_EQ(MemoLineStart(&memo, 9), -1);
    MemoGoTo(&memo, 1, 7);
    EXPECT_EQ(memo.textCursor().position(), 13);
    EXPECT_FALSE(memo.textCursor().hasSelection());
    EXPECT_EQ(MemoCaretLine(&memo), 1);
    EXPECT_EQ(MemoCaretColumn(&memo), 7);
    // The caret line and column are those of the selection start, whichever way it was made.
    QTextCursor c = memo.textCursor();
    c.setPosition(21);
    c.setPosition(8, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    EXPECT_EQ(MemoCaretLine(&memo), 1);
    EXPECT_EQ(MemoCaretColumn(&memo), 2);
    MemoCaretToStart(&memo);
    EXPECT_EQ(memo.textCursor().position(), 0);
    EXPECT_FALSE(memo.textCursor().hasSelection());
    MemoGoTo(&memo, 3, 99);  // past the end stays at the end
    EXPECT_EQ(memo.textCursor().position(), 23);
}

TEST(MemoSearch, ForwardFromAfterTheCaretWithCaseAndWholeWords) {
    nvtest::QtApp();
    QPlainTextEdit memo;
    memo.setPlainText("Ping host\nping hosts\nGrüße host ping");
    struct Case {
        const char* text;
        bool fromStart, caseSensitive, wholeWord;
        int caret;  // selection start before the search
        int want;
    } cases[] = {
        {"ping", true, true, false, 0, 10},
        {"ping", true, false, false, 0, 0},
        {"ping", false, false, false, 0, 10},  // the caret on a match finds the next one
        {"ping", false, false, false, 10, 32},
        {"ping", false, false, false, 32, -1},  // no wrap-around
        {"host", true, true, true, 0, 5},
        {"host", false, true, true, 5, 27},     // "hosts" is not the whole word
        {"GRÜSSE", true, false, false, 0, -1},
        {"grüße", true, false, false, 0, 21},   // positions count characters, not bytes
        {"host", true, true, true, 0, 5},
        {"", true, true, false, 0, -1},
    };
    for (const Case& c : cases) {
        QTextCursor cur = memo.textCursor();
        cur.setPosition(c.caret);
        memo.setTextCursor(cur);
        EXPECT_EQ(FindInMemo(&memo, c.text, c.fromStart, c.caseSensitive, c.wholeWord, false), c.want)
            << c.text << " from " << c.caret;
        EXPECT_EQ(memo.textCursor().position(), c.caret);  // without select nothing moves
    }
    ASSERT_EQ(FindInMemo(&memo, "HOST", true, false, true, true), 5);
    EXPECT_EQ(memo.textCursor().selectedText(), "host");
    EXPECT_EQ(FindInMemo(&memo, "HOST", false, false, true, true), 27);
    EXPECT_EQ(memo.textCursor().selectionStart(), 27);
    EXPECT_EQ(FindInMemo(&memo, "HOST", false, false, true, true), -1);
    EXPECT_EQ(memo.textCursor().selectionStart(), 27);  // a failed search keeps the selection
}

TEST(ListSearch, StartsAfterTheFocusedItemAndSelectsTheMatch) {
    nvtest::QtApp();
    ListFixture list({{"web", "ok", "12 ms"}, {"mail", "bad", "timeout"}, {"Web shop", "ok", "30 ms"},
                      {"dns", "ok", "web 2"}});
    struct Case {
        const char* text;
        bool fromStart, caseSensitive, wholeWord;
        int focused;  // -1: nothing selected
        int want;
    } cases[] = {
        {"web", true, true, false, -1, 0},
        {"web", false, true, false, 0, 3},   // "web 2" in a sub-item
        {"web", false, false, false, 0, 2},
        {"web", false, false, false, 3, 0},  // after the last item: again from the first
        {"web", false, false, false, -1, 0}, // nothing selected: from the first
        {"ms", false, true, true, 0, 2},
        {"time", true, true, true, -1, -1},
        {"ok\r12", true, true, false, -1, 0},  // the item text joins the columns with CR
        {"bad", false, true, false, 1, -1},    // no wrap-around
    };
    auto* sel = list.view.selectionModel();
    for (const Case& c : cases) {
        sel->clear();
        if (c.focused >= 0)
            sel->setCurrentIndex(list.model.index(c.focused, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_EQ(FindInListView(&list.view, c.text, c.fromStart, c.caseSensitive, c.wholeWord, false), c.want)
            << c.text << " after " << c.focused;
    }
    // A hidden column is not searched.
    list.view.header()->hideSection(2);
    EXPECT_EQ(FindInListView(&list.view, "timeout", true, true, false, false), -1);
    list.view.header()->showSection(2);

    sel->clear();
    ASSERT_EQ(FindInListView(&list.view, "mail", true, true, false, true), 1);
    EXPECT_EQ(sel->currentIndex().row(), 1);
    EXPECT_EQ(ListViewSelectedIndex(&list.view), 1);
    EXPECT_EQ(sel->selectedRows().size(), 1);
}

TEST(ListSearch, AMatchOutOfSightBecomesTheThirdVisibleRow) {
    nvtest::QtApp();
    std::vector<QStringList> rows;
    for (int i = 0; i < 300; ++i) rows.push_back({QString("test %1").arg(i), "ok", ""});
    rows[250][0] = "needle";
    rows[5][0] = "pin";
    ListFixture list(rows, 200);
    ASSERT_EQ(list.TopRow(), 0);
    ASSERT_EQ(FindInListView(&list.view, "needle", true, true, true, true), 250);
    EXPECT_EQ(list.TopRow(), 248);
    // A match already in sight does not move the view.
    ASSERT_EQ(FindInListView(&list.view, "test 251", true, true, true, true), 251);
    EXPECT_EQ(list.TopRow(), 248);
    // Above the top row: back up, again as the third row.
    ASSERT_EQ(FindInListView(&list.view, "pin", true, true, true, true), 5);
    EXPECT_EQ(list.TopRow(), 3);
}
