// Printing through the real print dialog into a PDF file, read back with poppler's pdftotext,
// pdfinfo and pdfimages: what a user would find on paper, judged by tools that are not ours.
#include "widgets/printing.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "core/base/prompt.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using nvtest::ModalDriver;

namespace {

// Matches one word element of pdftotext's -bbox output. The coordinates are in points from the
// page's top left corner, so yMin is the upper edge. Words() fills the members by position, so
// their order must stay that of the regex groups.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The member order is part of the setup: pdf is built from home, and the destructor body runs
// while home, pdf and prompt still exist. A test queues the dialog's answer on driver, calls a
// Print function, then reads the file through the helpers below.
struct PrintTest : ::testing::Test {
    QApplication& app = nvtest::QtApp();  // before the driver's timer
    nvtest::TempHome home;
    std::string pdf = home.File("out.pdf");
    ModalDriver driver;
    ScriptedPrompt prompt;

    PrintTest() {
        // Printer() is reached anew on each line and the Print functions use the same settings
        // later, so this state outlives one test. Setting it all here keeps one test from
        // inheriting another's file name or paper.
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(QString::fromStdString(pdf));
        // Page breaks and the columns that fit depend on the paper, so size and orientation are
        // pinned rather than taken from the machine's default.
        Printer().setPageSize(QPageSize(QPageSize::A4));
        Printer().setPageOrientation(QPageLayout::Portrait);
        Printer().setDocName("untitled");
        SetPrompt(&prompt);
    }
    ~PrintTest() override {
        // The global prompt points at a member of this fixture, so it has to be withdrawn before
        // that member is destroyed.
        SetPrompt(nullptr);
        // Kept for a look beside the windows' pictures when asked for.
        const char* shots = std::getenv("NORVANE_UI_SHOTS");
        // A test that cancels or has nothing to print leaves no file. Without the Printed() check
        // copy_file would throw, and an exception leaving a destructor ends the whole run.
        if (shots && *shots && Printed())
            std::filesystem::copy_file(
                pdf, std::string(shots) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf",
                std::filesystem::copy_options::overwrite_existing);
    }

    // What the dialog looked like, then a press of Print (after choosing the selection range when
    // asked) or Cancel.
    struct Seen {
        QString caption;
        bool offersSelection = false;
        bool presetSelection = false;
    };
    // Only queues the answer, so it must be called before the Print function, which blocks while
    // its dialog is open. The step writes through the reference later, so seen has to live until
    // that call returns; the two flags are copied.
    void AnswerDialog(Seen& seen, bool print, bool chooseSelection = false) {
        driver.Then([&seen, print, chooseSelection](QWidget* w) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
            seen.caption = dialog->windowTitle();
            seen.offersSelection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            // The radio button belongs to Qt's own dialog and is reached by its object name. If it
            // isn't there, presetSelection becomes false and chooseSelection has no effect.
            auto* selection = dialog->findChild<QRadioButton*>("printSelection");
            seen.presetSelection = selection && selection->isChecked();
            // The choice has to be made before accept(), which turns the state of the dialog's
            // controls into the printer's settings.
            if (chooseSelection && selection) selection->setChecked(true);
            if (print) dialog->accept();
            else dialog->reject();
        });
    }

    // Judges by the file alone, so a test that prints twice removes the first PDF in between;
    // otherwise the old output could pass for the new.
    bool Printed() const { return std::filesystem::exists(pdf); }
    // The text as pdftotext reads it, the font's ligatures spelt out ("fi" prints as one glyph).
    std::string Text() const {
        // With -layout, texts side by side on paper stay side by side in the output, and the final
        // dash sends it to standard output.
        std::string text = nvtest::RunTool("pdftotext -layout '" + pdf + "' -");
        // Without this a search for "first" would miss the word when its "fi" came out as one
        // character. The first pair spells out its type so that the others can be plain brace
        // lists. The search can resume at p because the letters put in contain no ligature.
        for (const auto& [glyph, letters] : {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"},
                                             {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x80", "ff"}})
            for (size_t p = text.find(glyph); p != std::string::npos; p = text.find(glyph, p))
                text.replace(p, glyph.size(), letters);
        return text;
    }
    // The key goes into the pattern as it is, so it must hold no regex characters. The dot stops
    // at the line's end: from a line "Pages: 1" the result is "1". A missing key gives an empty
    // string.
    std::string Info(const std::string& key) const {
        const std::string info = nvtest::RunTool("pdfinfo '" + pdf + "'");
        std::smatch m;
        if (!std::regex_search(info, m, std::regex(key + ":\\s*(.*)"))) return "";
        return m[1];
    }
    // Splits at the form feed that pdftotext writes after each page. A blank page still counts, as
    // its form feed pushes an empty string, so a stray empty sheet shows up in the page count.
    std::vector<std::string> Pages() const {
        std::vector<std::string> pages;
        std::string text = Text(), page;
        for (char c : text) {
            if (c == '\f') pages.push_back(page), page.clear();
            else page += c;
        }
        // What follows the last form feed is taken as a page only if it holds something other than
        // blanks and line ends.
        if (!page.empty() && page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
        return pages;
    }
    // Gives positions where Text() gives only reading order. A word ends at a blank, so a caption
    // of two words becomes two entries, and the text keeps any XML escapes of the output.
    std::vector<Word> Words() const {
        const std::string html = nvtest::RunTool("pdftotext -bbox '" + pdf + "' -");
        std::vector<Word> words;
        const std::regex re(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
        // The iterator and its matches point into html, which is why the output is held in a named
        // variable. A default-made iterator marks the end.
        for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
            words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                             (*it)[5]});
        return words;
    }
};

// A report-style list view of tests.
struct ListView {
    // Declared before the view so that it is destroyed after it.
    QStandardItemModel model;
    QTreeView view;
    // Cell texts tell their place: row 4, column 2 holds "r4c2". Row names are padded to three
    // digits, so that "test001" can't also be found inside a longer name, as "test1" would be in
    // "test10". Zero rows still leave the header captions.
    ListView(int rows, const QStringList& captions = {"Test name", "Status", "Reply"}) {
        model.setHorizontalHeaderLabels(captions);
        for (int i = 0; i < rows; ++i) {
            QList<QStandardItem*> cells;
            cells << new QStandardItem(QString("test%1").arg(i, 3, 10, QChar('0')));
            for (int c = 1; c < captions.size(); ++c) cells << new QStandardItem(QString("r%1c%2").arg(i).arg(c));
            model.appendRow(cells);
        }
        view.setRootIsDecorated(false);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        // Setting a model gives the view a new selection model, so Select() can work only after
        // this.
        view.setModel(&model);
        view.resize(500, 300);
        view.show();
    }
    // Adds to the present selection, as the flags hold no Clear. Rows widens the one index given
    // to the whole row.
    void Select(std::initializer_list<int> rows) {
        for (int r : rows)
            view.selectionModel()->select(model.index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Counts substrings, not words, and steps on by one character, so overlapping finds count too.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(PrintTest, EmptyListAndMemoHaveNothingToPrint) {
    // The header captions are there even with no rows, so this also shows that a header alone
    // isn't worth a page.
    ListView list(0);
    PrintListView(&list.view, "Tests List", "Print");
    QPlainTextEdit memo;
    PrintMemo(&memo, "Log", "Print");
    // Stops the test here when a message is missing, before the entries are indexed.
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].text, "Nothing to print");
    EXPECT_EQ(prompt.asked[1].text, "Nothing to print");
    EXPECT_TRUE(driver.seen.empty());  // no dialog
    EXPECT_FALSE(Printed());
}

TEST_F(PrintTest, OneSelectedItemStillPrintsAllUnlessTheUserChoosesTheSelection) {
    ListView list(5);
    list.Select({2});
    Seen seen;
    AnswerDialog(seen, true);
    PrintListView(&list.view, "Norvane [Quillet]", "Print  [Quillet]");
    EXPECT_EQ(seen.caption, "Print  [Quillet]");
    EXPECT_TRUE(seen.offersSelection);
    EXPECT_FALSE(seen.presetSelection);
    ASSERT_TRUE(Printed());
    EXPECT_EQ(Info("Title"), "Norvane [Quillet]");
    const std::string text = Text();
    // Exactly one find for each text also shows that a list fitting one page has its header
    // printed once.
    for (const char* t : {"Test name", "Status", "Reply", "test000", "test002", "test004", "r4c2"})
        EXPECT_EQ(Count(text, t), 1u) << t << "\n" << text;

    std::filesystem::remove(pdf);
    AnswerDialog(seen, true, true);
    PrintListView(&list.view, "Tests List", "Print");
    const std::string chosen = Text();
    // The header comes along with a printed selection, while unselected rows stay out.
    EXPECT_EQ(Count(chosen, "test002"), 1u);
    EXPECT_EQ(Count(chosen, "test000"), 0u);
    EXPECT_EQ(Count(chosen, "Test name"), 1u);
}

TEST_F(PrintTest, TwoSelectedItemsPresetTheSelectionAndCancelPrintsNothing) {
    ListView list(6);
    Seen seen;
    AnswerDialog(seen, false);
    PrintListView(&list.view, "Tests List", "");
    EXPECT_FALSE(seen.offersSelection);  // nothing selected
    EXPECT_FALSE(Printed());

    // Selected in falling order on purpose, to tell the list's order from the order of selection.
    list.Select({4, 1});
    AnswerDialog(seen, true);
    PrintListView(&list.view, "Tests List", "Print");
    EXPECT_TRUE(seen.presetSelection);
    const std::string text = Text();
    EXPECT_EQ(Count(text, "test001"), 1u);
    EXPECT_EQ(Count(text, "test004"), 1u);
    // Counts can't be negative, so a sum of zero means that none of the four unselected rows was
    // printed.
    EXPECT_EQ(Count(text, "test000") + Count(text, "test002") + Count(text, "test003") + Count(text, "test005"), 0u);
    // In list order, whatever order they were selected in.
    EXPECT_LT(text.find("test001"), text.find("test004"));
}

// A long list: the header tops every page and every row is printed once, in order, below it.
TEST_F(PrintTest, LongListRepeatsTheHeaderOnEveryPage) {
    ListView list(150);
    Seen seen;
    AnswerDialog(seen, true);
    PrintListView(&list.view, "Tests List", "Print");
    const std::vector<std::string> pages = Pages();
    ASSERT_GE(pages.size(), 2u);
    // The page count from pdfinfo is a second witness that the split at form feeds is right.
    EXPECT_EQ(Info("Pages"), std::to_string(pages.size()));
    // Runs on across the pages, so a row dropped or doubled at a page break breaks the sequence.
    int next = 0;
    for (const std::string& page : pages) {
        const size_t header = page.find("Test name");
        ASSERT_NE(header, std::string::npos) << page;
        EXPECT_EQ(page.find_first_not_of(" \n"), header) << "the header is the first thing on the page";
        std::smatch m;
        std::string rest = page;
        int onPage = 0;
        while (std::regex_search(rest, m, std::regex("test([0-9]{3})"))) {
            EXPECT_EQ(std::stoi(m[1]), next) << "rows in order, none lost or repeated";
            ++next, ++onPage;
            // The suffix points into rest; it is turned into a new string before rest is
            // overwritten. The match is stale from here until the next search fills it.
            rest = m.suffix();
        }
        // Applies to the last page as well, so the rows must fill more than a token part of each
        // sheet.
        EXPECT_GT(onPage, 10);
    }
    EXPECT_EQ(next, 150);
}

// Cells take the column's alignment: right-aligned texts end at one edge, centred ones share a middle.
TEST_F(PrintTest, CellsFollowTheColumnsAlignment) {
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Name", "Reply", "Status"});
    // The alignment is set on the header sections alone and no cell gets its own, so an aligned
    // cell must have taken it from its column.
    model.setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    model.setHeaderData(2, Qt::Horizontal, int(Qt::AlignHCenter), Qt::TextAlignmentRole);
    // The texts of a column differ in width, so left-aligned ones would end at different edges and
    // have different middles.
    const QStringList replies = {"7", "12345", "abc"}, states = {"ok", "Unknown", "bad"};
    for (int i = 0; i < 3; ++i)
        model.appendRow({new QStandardItem(QString("t%1").arg(i)), new QStandardItem(replies[i]),
                         new QStandardItem(states[i])});
    QTreeView view;
    view.setModel(&model);
    view.header()->resizeSection(1, 150);
    view.header()->resizeSection(2, 150);
    view.show();
    Seen seen;
    AnswerDialog(seen, true);
    PrintListView(&view, "Tests List", "Print");
    std::map<std::string, Word> at;
    // A repeated text would overwrite the earlier one, so the words looked up must be unique in
    // the table.
    for (const Word& w : Words()) at[w.text] = w;
    // Asserted first because operator[] makes an all-zero Word for a missing text, and two such
    // words would agree on any edge.
    for (const char* t : {"7", "12345", "abc", "Reply", "ok", "Unknown", "bad", "Status"}) ASSERT_TRUE(at.count(t)) << t;
    EXPECT_NEAR(at["7"].xMax, at["12345"].xMax, 1.0);
    EXPECT_NEAR(at["7"].xMax, at["Reply"].xMax, 1.0);
    // Guards the two checks above: five digits are far wider than one, so their common right edge
    // can't come from equal widths.
    EXPECT_GT(at["12345"].xMax - at["12345"].xMin, 3 * (at["7"].xMax - at["7"].xMin));
    const auto mid = [&](const char* t) { return (at[t].xMin + at[t].xMax) / 2; };
    EXPECT_NEAR(mid("ok"), mid("Unknown"), 1.0);
    EXPECT_NEAR(mid("ok"), mid("Status"), 1.0);
    EXPECT_LT(at["t0"].xMin, at["7"].xMin);  // left column, left-aligned first
}

// A column that starts beyond the page's right edge is not printed; hidden columns never are.
TEST_F(PrintTest, ColumnsBeyondThePageAndHiddenOnesAreLeftOut) {
    ListView list(3, {"Test name", "Comment", "Far", "Beyond"});
    // The wide column itself starts on the page, just after the names, so its caption is printed;
    // "Far" starts past it and drops out.
    list.view.header()->resizeSection(1, 2000);  // wider than the page once scaled
    Seen seen;
    AnswerDialog(seen, true);
    PrintListView(&list.view, "Tests List", "Print");
    std::string text = Text();
    EXPECT_EQ(Count(text, "Comment"), 1u);
    EXPECT_EQ(Count(text, "Far"), 0u);
    EXPECT_EQ(Count(text, "r0c2"), 0u);

    std::filesystem::remove(pdf);
    list.view.header()->resizeSection(1, 60);
    // With the narrow column there is room again. "Beyond" lies after the hidden column and is
    // printed, so "Far" is missing for being hidden and not for lack of space.
    list.view.header()->hideSection(2);
    AnswerDialog(seen, true);
    PrintListView(&list.view, "Tests List", "Print");
    text = Text();
    EXPECT_EQ(Count(text, "Far"), 0u);
    EXPECT_EQ(Count(text, "Beyond"), 1u);
    EXPECT_EQ(Count(text, "r1c3"), 1u);
}

TEST_F(PrintTest, MemoPrintsItsLinesOrTheKeptSelection) {
    QPlainTextEdit memo;
    memo.setPlainText("first line\nsecond line\nthird line");
    Seen seen;
    AnswerDialog(seen, true);
    PrintMemo(&memo, "Trace", "Print  [Trace]");
    EXPECT_EQ(seen.caption, "Print  [Trace]");
    EXPECT_FALSE(seen.offersSelection);
    EXPECT_EQ(Info("Title"), "Trace");
    std::string text = Text();
    // A text not found gives npos, the largest value. A missing "first line" thus fails here, but
    // a missing "third line" would pass the order check, hence the separate check for it.
    EXPECT_LT(text.find("first line"), text.find("second line")) << text;
    EXPECT_LT(text.find("second line"), text.find("third line"));
    EXPECT_NE(text.find("third line"), std::string::npos);

    QTextCursor c = memo.textCursor();
    // "first line" and its line break take 11 characters, so 11 is the start of "second line".
    // That line and its break take 12 more, "third" starts at 23 and ends at 28.
    c.setPosition(11);
    c.setPosition(28, QTextCursor::KeepAnchor);  // "second line\nthird"
    // textCursor() returned a copy, so the selection takes effect only when it is set back.
    memo.setTextCursor(c);
    std::filesystem::remove(pdf);
    AnswerDialog(seen, true);
    PrintMemo(&memo, "Trace", "Print");
    EXPECT_TRUE(seen.offersSelection);
    EXPECT_TRUE(seen.presetSelection);
    text = Text();
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second line"), std::string::npos);
    EXPECT_NE(text.find("third"), std::string::npos);
    // The selection ends inside the last line, so finding the full line would mean that whole
    // lines were printed instead of the selected characters.
    EXPECT_EQ(text.find("third line"), std::string::npos);
}

// A rich edit prints as its plain lines.
TEST_F(PrintTest, RichEditPrintsItsPlainText) {
    QTextEdit edit;
    // The markup cuts the first paragraph into differently styled runs, which must come out as one
    // line of text.
    edit.setHtml("<p><b>Alert</b> on <i>web1</i></p><p>second paragraph</p>");
    Seen seen;
    AnswerDialog(seen, true);
    PrintMemo(&edit, "Report", "Print");
    const std::string text = Text();
    EXPECT_NE(text.find("Alert on web1"), std::string::npos) << text;
    EXPECT_LT(text.find("Alert on web1"), text.find("second paragraph"));
}

TEST_F(PrintTest, LongMemoGoesOnToTheNextPage) {
    QPlainTextEdit memo;
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QString("line %1").arg(i, 3, 10, QChar('0'));
    memo.setPlainText(lines.join('\n'));
    Seen seen;
    AnswerDialog(seen, true);
    PrintMemo(&memo, "Trace", "Print");
    const std::vector<std::string> pages = Pages();
    ASSERT_GE(pages.size(), 2u);
    int next = 0;
    for (const std::string& page : pages) {
        std::smatch m;
        std::string rest = page;
        while (std::regex_search(rest, m, std::regex("line ([0-9]{3})"))) {
            EXPECT_EQ(std::stoi(m[1]), next);
            ++next;
            rest = m.suffix();
        }
    }
    // The counter ends one past the last line, 199, so this catches lines lost at the end, which
    // the loop can't see.
    EXPECT_EQ(next, 200);
}

TEST_F(PrintTest, FormPrintsItsPicture) {
    QWidget form;
    form.resize(300, 200);
    form.setStyleSheet("background: #3060c0");
    form.show();
    Seen seen;
    AnswerDialog(seen, true);
    PrintForm(&form, "Main window", "Print");
    EXPECT_FALSE(seen.offersSelection);
    EXPECT_EQ(Info("Title"), "Main window");
    EXPECT_EQ(Info("Pages"), "1");
    // One image makes three lines with the header. A form drawn as shapes and text instead of a
    // picture would leave two.
    const std::string images = nvtest::RunTool("pdfimages -list '" + pdf + "'");
    // A header of two lines, then one line per image.
    EXPECT_EQ(Count(images, "\n"), 3u) << images;
}
