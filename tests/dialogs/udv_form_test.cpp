// The user-defined variables editor: the grid's keys, the check of OK with its questions as a table
// over the model, and the window driven to OK (read back by Python after the main window's command
// saved the file) and to Cancel.
#include "dialogs/udv_form.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include "tests/dialogs/dialogs_fixture.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

class UDVFormTest : public nvtest::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        SetRows({{"udv_server", "alpha"}, {"udv_port", " 80 "}});
    }
    void SetRows(const std::vector<TUDVRow>& rows) {
        TUDVPairs p;
        for (const auto& r : rows) p.Names.push_back(r.Name), p.Values.push_back(r.Value);
        list_.Assign(std::move(p));
    }
    static std::vector<std::pair<std::string, std::string>> Pairs(const TUDVList& l) {
        std::vector<std::pair<std::string, std::string>> out;
        const auto s = l.Snapshot();
        for (size_t i = 0; i < s->Names.size(); ++i) out.emplace_back(s->Names[i], s->Values[i]);
        return out;
    }
    static void SetCell(TUDVForm& f, int row, int column, const QString& text) {
        f.Grid()->item(row, column)->setText(text);
    }
    TUDVList list_;
};

struct CheckCase {
    const char* what;
    std::vector<TUDVRow> rows;
    std::vector<int> answers;  // to the questions, in order
    int stop;                  // the row to edit, -1 when accepted
    std::vector<std::string> questions;
    std::vector<std::pair<std::string, std::string>> after;  // the list afterwards
};

TEST_F(UDVFormTest, CheckOfOk) {
    const std::vector<std::pair<std::string, std::string>> before = {{"udv_old", "1"}};
    const std::vector<CheckCase> cases = {
        {"names lower-cased and prefixed", {{"Server", "s"}, {" UDV_Port ", " 8080 "}}, {}, -1, {},
         {{"udv_server", "s"}, {"udv_port", " 8080 "}}},
        {"duplicate, No keeps the first", {{"a", "1"}, {"udv_A", "2"}}, {mrNo}, -1,
         {"Duplicated variable \"udv_a\" in line #2\r\nWould you like to rename it (if you press no, line will be removed)?"},
         {{"udv_a", "1"}}},
        {"duplicate, Yes stops and keeps the old list", {{"a", "1"}, {"udv_A", "2"}}, {mrYes}, 1,
         {"Duplicated variable \"udv_a\" in line #2\r\nWould you like to rename it (if you press no, line will be removed)?"},
         before},
        {"blank name dropped silently, value included", {{"   ", "lost"}, {"b", "2"}}, {}, -1, {}, {{"udv_b", "2"}}},
        {"undefined placeholder, No", {{"udv_??", ""}, {"c", "3"}}, {mrNo}, -1,
         {"Undefined variable in line #1\r\nWould you like to define it (if you press no, line will be removed)?"},
         {{"udv_c", "3"}}},
        {"bare prefix is undefined, Yes", {{"c", "3"}, {"UDV_", "x"}}, {mrYes}, 1,
         {"Undefined variable in line #2\r\nWould you like to define it (if you press no, line will be removed)?"},
         before},
        {"row numbers count dropped rows", {{"d", "1"}, {"udv_??", ""}, {"D", "2"}}, {mrNo, mrNo}, -1,
         {"Undefined variable in line #2\r\nWould you like to define it (if you press no, line will be removed)?",
          "Duplicated variable \"udv_d\" in line #3\r\nWould you like to rename it (if you press no, line will be removed)?"},
         {{"udv_d", "1"}}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetRows({{"udv_old", "1"}});
        TUDVEditorModel model(list_);
        model.Rows = c.rows;
        prompt.asked.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(model.Check(), c.stop);
        EXPECT_EQ(Messages(prompt), c.questions);
        for (const auto& a : prompt.asked) EXPECT_EQ(a.buttons, mbYes | mbNo);
        EXPECT_EQ(Pairs(list_), c.after);
    }
}

TEST_F(UDVFormTest, StoppedCheckDropsTheRowsAnsweredNoAndPointsAtTheRowToEdit) {
    TUDVEditorModel model(list_);
    model.Rows = {{"udv_??", ""}, {"x", "1"}, {"X", "2"}};
    prompt.answers = {mrNo, mrYes};
    EXPECT_EQ(model.Check(), 1);  // "X", now the second row
    ASSERT_EQ(model.Rows.size(), 2u);
    EXPECT_EQ(model.Rows[0].Name, "x");
    EXPECT_EQ(model.Rows[1].Name, "X");
}

TEST_F(UDVFormTest, GridKeys) {
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* f = qobject_cast<TUDVForm*>(w);
        if (!f) return;
        EXPECT_EQ(f->windowTitle(), "User Defined Variables");
        QTableWidget* g = f->Grid();
        EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Variable");
        EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "Value");
        ASSERT_EQ(g->rowCount(), 2);
        // Insert on the second row: a placeholder there, the rest moving down.
        g->setCurrentCell(1, 0);
        QTest::keyRelease(g, Qt::Key_Insert);
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->item(1, 0)->text(), "udv_??");
        EXPECT_EQ(g->item(2, 0)->text(), "udv_port");
        // Down on the last row appends one.
        g->setCurrentCell(2, 1);
        QTest::keyPress(g, Qt::Key_Down);
        ASSERT_EQ(g->rowCount(), 4);
        EXPECT_EQ(g->item(3, 0)->text(), "udv_??");
        // Ctrl+Delete removes the current row, but never the last one left.
        g->setCurrentCell(3, 0);
        QTest::keyPress(g, Qt::Key_Delete, Qt::ControlModifier);
        g->setCurrentCell(1, 0);
        QTest::keyPress(g, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(g->rowCount(), 2);
        EXPECT_EQ(g->item(1, 0)->text(), "udv_port");
        nvtest::SaveShot(*f, "udv_form");
        QTest::mouseClick(f->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditUserVariables(list_));
    EXPECT_TRUE(driver.Done());
}

TEST_F(UDVFormTest, OkAfterAStoppedCheckAndCancelLeavesTheList) {
    bool openAfterOk = false;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* f = qobject_cast<TUDVForm*>(w);
        if (!f) return;
        SetCell(*f, 0, 0, "udv_PORT");  // now a duplicate of row 2
        prompt.answers = {mrYes};
        QTest::mouseClick(f->OkButton(), Qt::LeftButton);
        openAfterOk = f->isVisible();
        EXPECT_EQ(f->Grid()->currentRow(), 1);
        QTest::mouseClick(f->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditUserVariables(list_));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(Pairs(list_), (std::vector<std::pair<std::string, std::string>>{{"udv_server", "alpha"}, {"udv_port", " 80 "}}));
}

// The window opens again where and as large as it was closed, also in a later run (the settings file).
TEST_F(UDVFormTest, PlaceAndSizeAreKept) {
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        w->resize(530, 310);
        w->move(25, 35);
        QTest::mouseClick(qobject_cast<TUDVForm*>(w)->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditUserVariables(list_));
    TEditorDialog::ForgetPositions();  // as after a restart
    QSize size;
    QPoint pos;
    driver.Then([&](QWidget* w) {
        size = w->size();
        pos = w->pos();
        QTest::mouseClick(qobject_cast<TUDVForm*>(w)->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditUserVariables(list_));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(size, QSize(530, 310));
    EXPECT_EQ(pos, QPoint(25, 35));
}

// At the first opening (no place kept) the values and the header show whole: the value column is as
// wide as its texts with the cell's margins, and as its header asks. With NORVANE_UI_SHOTS set the
// window's picture is saved as udv_first_opening.png.
TEST_F(UDVFormTest, FirstOpeningShowsValuesAndHeaderWhole) {
    SetRows({{"udv_server", "alpha.example.net"}, {"udv_port", " 80 "}, {"udv_mail", "ops@example.net"}});
    ModalDriver driver;
    int width = 0;
    int values = 0;
    int header = 0;
    driver.Then([&](QWidget* w) {
        auto* f = qobject_cast<TUDVForm*>(w);
        if (!f) return;
        QTest::qWait(20);
        QTableWidget* g = f->Grid();
        width = g->columnWidth(1);
        // A cell's text stands between the style's text margins.
        const int margins = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        for (int r = 0; r < g->rowCount(); ++r)
            values = std::max(values, g->fontMetrics().horizontalAdvance(g->item(r, 1)->text()) + margins);
        header = g->horizontalHeader()->sectionSizeHint(1);
        nvtest::SaveShot(*w, "udv_first_opening");
        QTest::mouseClick(f->CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditUserVariables(list_));
    EXPECT_TRUE(driver.Done());
    EXPECT_GE(width, values);
    EXPECT_GE(width, header);
}

TEST_F(UDVFormTest, EmptyListOpensOnePlaceholderAndOkAsksForIt) {
    list_.Clear();
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* f = qobject_cast<TUDVForm*>(w);
        if (!f) return;
        QTest::qWait(20);
        ASSERT_EQ(f->Grid()->rowCount(), 1);
        EXPECT_EQ(f->Grid()->item(0, 0)->text(), "udv_??");
        const auto* editor = f->Grid()->viewport()->findChild<QLineEdit*>();
        EXPECT_TRUE(editor && editor->isVisible());  // the name cell is open for typing
        prompt.answers = {mrNo};
        QTest::mouseClick(f->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditUserVariables(list_));
    EXPECT_EQ(Messages(prompt), (std::vector<std::string>{
                                    "Undefined variable in line #1\r\nWould you like to define it (if you press no, line will be removed)?"}));
    EXPECT_EQ(list_.Count(), 0);
}

TEST_F(UDVFormTest, RefusedRightReturnsFalseWithoutAWindow) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    ModalDriver driver;
    EXPECT_FALSE(EditUserVariables(list_));
    QTest::qWait(20);
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(prompt.loginRequests.size(), 1u);
}

}  // namespace
