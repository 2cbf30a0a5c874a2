// The comment editor and the text-log display mode on Qt's offscreen platform: comment rows inserted,
// renumbered and trimmed at OK; the text-log dialog on the builder's record, OK without a change keeping
// it byte for byte and each control changing only its own field.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "core/base/prompt.h"
#include "dialogs/test_subdialogs/comment_form.h"
#include "dialogs/test_subdialogs/text_log_form.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

std::vector<std::string> GridTexts(TCommentForm& f) {
    std::vector<std::string> t;
    for (int r = 0; r < f.Grid()->rowCount(); ++r) t.push_back(f.Grid()->item(r, 1) ? f.Grid()->item(r, 1)->text().toStdString() : "");
    return t;
}
std::vector<std::string> GridNames(TCommentForm& f) {
    std::vector<std::string> t;
    for (int r = 0; r < f.Grid()->rowCount(); ++r) t.push_back(f.Grid()->item(r, 0)->text().toStdString());
    return t;
}

}  // namespace

TEST(CommentForm, OpensWithAnEmptyRowAndKeepsRowOneAtOk) {
    nvtest::QtApp();
    PromptScope p;
    TCommentForm f;
    f.Open();
    EXPECT_EQ(GridNames(f), (std::vector<std::string>{"%CommentLine1%"}));
    ASSERT_TRUE(f.TryAccept());
    EXPECT_EQ(f.Lines, (std::vector<std::string>{""}));
    EXPECT_TRUE(p.prompt.asked.empty());
    std::string comment = "first\r\nsecond";
    EXPECT_EQ(CommentTextLines(comment), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(CommentLinesText({"first", "second"}), comment);
    EXPECT_EQ(CommentTextLines("a\nb\rc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CommentForm, InsertRenumbersAndTheKeysEditRows) {
    nvtest::QtApp();
    TCommentForm f;
    f.Lines = {"one", "two", "three", "four", "five"};
    f.Open();
    f.show();
    EXPECT_EQ(f.Preview()->text().toStdString(), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    f.Grid()->setCurrentCell(1, 1);
    QTest::keyClick(f.Grid(), Qt::Key_Insert);
    EXPECT_EQ(GridTexts(f), (std::vector<std::string>{"one", "", "two", "three", "four", "five", ""}));
    EXPECT_EQ(GridNames(f)[6], "%CommentLine7%");
    EXPECT_EQ(GridNames(f)[2], "%CommentLine3%");
    // Ctrl+Delete on the inserted row takes it out again.
    f.Grid()->setCurrentCell(1, 1);
    QTest::keyClick(f.Grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(GridTexts(f), (std::vector<std::string>{"one", "two", "three", "four", "five", ""}));
    EXPECT_EQ(GridNames(f).back(), "%CommentLine6%");
    // Down on the last row appends one.
    f.Grid()->setCurrentCell(5, 1);
    QTest::keyClick(f.Grid(), Qt::Key_Down);
    EXPECT_EQ(f.Grid()->rowCount(), 7);
    EXPECT_EQ(GridNames(f).back(), "%CommentLine7%");
    nvtest::SaveShot(f, "comment_form");
}

// While a line is typed, each key released shows the whole comment with it below the grid; the form
// opens again where and as large as it was closed.
TEST(CommentForm, TheWholeCommentFollowsTheLineBeingTypedAndThePlaceIsKept) {
    nvtest::QtApp();
    nvtest::TempHome home;
    PromptScope p;
    {
        TCommentForm f;
        f.Lines = {"one", "two"};
        f.Open();
        f.show();
        f.Grid()->setFocus();
        f.Grid()->setCurrentCell(1, 1);
        f.Grid()->editItem(f.Grid()->item(1, 1));
        QApplication::processEvents();
        auto* editor = f.Grid()->findChild<QLineEdit*>("CellEditor");
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "pager");
        EXPECT_EQ(f.Preview()->text().toStdString(), "one\r\npager\r\n");
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(f.Preview()->text().toStdString(), "one\r\npage\r\n");
        nvtest::SaveShot(f, "comment_form_typing");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(GridTexts(f), (std::vector<std::string>{"one", "page", ""}));
        EXPECT_EQ(f.Preview()->text().toStdString(), "one\r\npage\r\n");
        EXPECT_GT(f.minimumWidth(), 100);
        f.resize(610, 350);
        f.move(30, 40);
        f.reject();
    }
    TCommentForm again;
    EXPECT_EQ(again.size(), QSize(610, 350));
    EXPECT_EQ(again.pos(), QPoint(30, 40));
}

TEST(CommentForm, TrailingEmptyRowsAskedYesNoCancel) {
    nvtest::QtApp();
    struct Case {
        int answer;
        bool closes;
        std::vector<std::string> lines;
    };
    for (const Case& c : {Case{mrYes, true, {"a"}}, Case{mrNo, true, {"a", "", " ", ""}},
                          Case{mrCancel, false, {}}}) {
        PromptScope p;
        p.prompt.answers = {c.answer};
        TCommentForm f;
        f.Lines = {"a", "", " "};
        f.Open();  // three empty rows at the end with the open row
        EXPECT_EQ(f.TryAccept(), c.closes);
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text, "Remove last 3 empty line(s)?");
        EXPECT_EQ(p.prompt.asked[0].buttons, mbYes | mbNo | mbCancel);
        if (c.closes) EXPECT_EQ(f.Lines, c.lines);
        else EXPECT_EQ(f.Grid()->rowCount(), 4);
    }
    // One empty row goes without asking.
    PromptScope p;
    TCommentForm f;
    f.Lines = {"a", "b"};
    f.Open();
    ASSERT_TRUE(f.TryAccept());
    EXPECT_TRUE(p.prompt.asked.empty());
    EXPECT_EQ(f.Lines, (std::vector<std::string>{"a", "b"}));
}

TEST(TextLogForm, OkWithoutChangeKeepsTheRecordAndEachControlChangesItsField) {
    nvtest::QtApp();
    TTextLogRec base = nvtest::BuilderRecord<TTextLogRec>(37);
    // The builder's values as a stored test has them within the dialog's ranges: mode "found", filter 3.
    base.ReplyMode = 0;
    base.ReplyFilter = 3;
    base.ReplyRange1 = 4;
    base.ReplyRange2 = 9;
    const std::string bytes = nvtest::RecordBytes(base);
    {
        TTextLogForm f;
        f.LoadFrom(base);
        f.Normalize();
        TTextLogRec out = base;
        f.StoreTo(out);
        EXPECT_EQ(nvtest::RecordBytes(out), bytes);
        nvtest::SaveShot(f, "text_log_form");
    }
    // The builder's own bytes (a mode and filter out of range, negative numbers) also come back untouched.
    {
        const TTextLogRec raw = nvtest::BuilderRecord<TTextLogRec>(37);
        TTextLogForm f;
        f.LoadFrom(raw);
        f.Normalize();
        TTextLogRec out = raw;
        f.StoreTo(out);
        EXPECT_EQ(nvtest::RecordBytes(out), nvtest::RecordBytes(raw));
    }
    struct Change {
        const char* what;
        std::function<void(TTextLogForm&)> act;
        std::function<void(TTextLogRec&)> expect;
    };
    const std::vector<Change> changes = {
        {"mode", [](TTextLogForm& f) { f.Mode()->button(2)->setChecked(true); }, [](TTextLogRec& r) { r.ReplyMode = 2; }},
        {"first word", [](TTextLogForm& f) { f.FirstWord()->setValue(2); }, [](TTextLogRec& r) { r.ReplyRange1 = 2; }},
        {"last word", [](TTextLogForm& f) { f.LastWord()->setValue(12); }, [](TTextLogRec& r) { r.ReplyRange2 = 12; }},
        {"filter", [](TTextLogForm& f) { f.Filter()->button(0)->setChecked(true); }, [](TTextLogRec& r) { r.ReplyFilter = 0; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TTextLogForm f;
        f.LoadFrom(base);
        c.act(f);
        f.Normalize();
        TTextLogRec out = base, want = base;
        f.StoreTo(out);
        c.expect(want);
        EXPECT_EQ(nvtest::RecordBytes(out), nvtest::RecordBytes(want));
    }
}

TEST(TextLogForm, RangeInReverseIsStoredInOrderAndFilterFollowsTheMode) {
    nvtest::QtApp();
    TTextLogRec rec{};
    rec.ReplyMode = 0;
    rec.ReplyFilter = 3;
    rec.ReplyRange1 = 7;
    rec.ReplyRange2 = 3;
    TTextLogForm f;
    f.LoadFrom(rec);
    f.Normalize();
    f.StoreTo(rec);
    EXPECT_EQ(rec.ReplyRange1, 3);
    EXPECT_EQ(rec.ReplyRange2, 7);
    // Positions likewise; the word spins are left alone for filter 4.
    rec.ReplyFilter = 4;
    rec.ReplyRange1 = 900;
    rec.ReplyRange2 = 20;
    f.LoadFrom(rec);
    f.Normalize();
    f.StoreTo(rec);
    EXPECT_EQ(rec.ReplyRange1, 20);
    EXPECT_EQ(rec.ReplyRange2, 900);
    // The filter group is for mode "found" only.
    f.Mode()->button(1)->setChecked(true);
    EXPECT_FALSE(f.FirstPos()->isEnabled());
    f.Mode()->button(0)->setChecked(true);
    EXPECT_TRUE(f.FirstPos()->isEnabled());
}
