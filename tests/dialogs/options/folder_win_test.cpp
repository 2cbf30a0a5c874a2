// The folder properties dialog: the root's texts, the first switch to own settings, own settings that
// survive a spell of inheriting, "Cancel", a folder that vanished, the checks of "OK" and the record
// as the saved test-list file holds it.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "core/files/test_list_file.h"
#include "core/lists/report_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/reports/reports.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/folder_properties/comment_lines.h"
#include "dialogs/folder_properties/folder_win.h"
#include "dialogs/options/column_editor.h"
#include "dialogs/options/report_slots_editor.h"
#include "front/ui/editor_slots.h"
#include "tests/dialogs/options/options_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/nvl_reader.h"

namespace {

using nv::fgColors;
using nv::fgColumns;
using nv::fgComment;
using nv::fgReports;
using nv::fgStatistics;
using nv::TFolderWin;

// Each test starts from a settings file with default columns and one sort key, plus a folder list
// holding the root and one child, "Servers", that inherits all five groups. A test changes the
// records through Root() and Child(), opens a TFolderWin on one of them, drives its controls, and
// then compares WorkingCopy() with the record in the list. The two differ until OK succeeds, so
// the tests check both sides.
class FolderWinTest : public nvtest::OptionsFixture {
protected:
    // The order matters: the base fixture comes first, then the settings are written, then the
    // folders are built. The sort key {3, 1}, field 3 descending, is what a folder receives on its
    // first switch to its own columns, and later tests look for exactly these numbers.
    void SetUp() override {
        OptionsFixture::SetUp();
        nv::TSettings s = Prepared();
        nv::SetDefaultColumns(s.MonitorColumns.Layout);
        s.SortingColumns.Count = 1;
        s.SortingColumns.Entry[0] = {3, 1};
        WriteSettings(s);
        auto* root = new nv::TFolderRec;
        nv::InitRootFolder(*root);
        folders.AddRec(root, true);
        auto* child = new nv::TFolderRec;
        child->Name = "Servers";
        child->ParentId = 0;
        child->InheritColumns = child->InheritColors = child->InheritReports = true;
        child->InheritStatistics = child->InheritComment = true;
        // AddRec returns a position in the list, not an id, so the id is read back from the stored
        // record. Tests keep the id because positions and ids are different things to Delete and
        // FindById.
        childId = folders.GetFolder(folders.AddRec(child, false))->Id;
    }

    // Both helpers look the record up again on each call, so they show what the list holds now
    // rather than an earlier copy. They dereference the result directly: a test that removes the
    // child must not call Child() afterwards, and reads folders.GetFolder(0) instead.
    nv::TFolderRec& Root() { return *folders.FindById(0); }
    nv::TFolderRec& Child() { return *folders.FindById(childId); }

    // Saves the lists and returns the file's raw bytes, so that two states of the whole list can
    // be compared at once, including fields the dialog does not show. Binary mode keeps the CRLF
    // pairs inside comments unchanged on any platform.
    std::string SavedList() {
        const std::string path = home.File("list.nvl");
        nv::SaveTestListFile(path, folders, tests);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::string Cell(TFolderWin& win, int row) {
        const QTableWidgetItem* item = win.CommentGrid()->item(row, 1);
        return item ? item->text().toStdString() : std::string();
    }
    // Changes an item that already exists, so the row must have been filled by the window. Rows
    // added with setRowCount have no items yet and need setItem instead.
    static void SetCell(TFolderWin& win, int row, const char* text) {
        win.CommentGrid()->item(row, 1)->setText(text);
    }

    nv::TFoldersList folders;
    nv::TTestList tests;
    int32_t childId = 0;
};

// In every heritage group button 0 means inherit and button 1 means own settings. The root has no
// parent: for columns, colours and reports its button 0 falls back on the program's settings,
// while statistics and comment have nothing to fall back on, so their group is disabled and fixed
// at 1.
TEST_F(FolderWinTest, TheRootOffersTheCommonSettingsAndCannotInheritStatisticsOrComment) {
    TFolderWin root(folders, Root());
    root.Activate();
    EXPECT_EQ(root.findChild<QLineEdit*>("FolderPathEdit")->text(), "Root\\");
    for (auto g : {fgColumns, fgColors, fgReports})
        EXPECT_EQ(root.HeritageGroup(g)->button(0)->text(), "Use common settings (Options dialog)") << g;
    for (auto [g, box] : {std::pair{fgStatistics, "StatHeritageGroup"}, {fgComment, "CommentHeritageGroup"}}) {
        EXPECT_FALSE(root.Control(box)->isEnabled()) << box;
        EXPECT_EQ(root.HeritageGroup(g)->checkedId(), 1) << box;
    }
    // The working copy has to agree with the fixed buttons, since it is the working copy that OK
    // writes to the list.
    EXPECT_FALSE(root.WorkingCopy().InheritStatistics);
    EXPECT_FALSE(root.WorkingCopy().InheritComment);

    TFolderWin child(folders, Child());
    child.Activate();
    EXPECT_EQ(child.findChild<QLineEdit*>("FolderPathEdit")->text(), "Root\\Servers\\");
    for (int g = 0; g < nv::kFolderGroups; ++g) {
        EXPECT_EQ(child.HeritageGroup(static_cast<nv::TFolderGroup>(g))->button(0)->text(), "Use inheritable settings from parent");
        EXPECT_EQ(child.HeritageGroup(static_cast<nv::TFolderGroup>(g))->checkedId(), 0);
    }
    EXPECT_TRUE(child.Control("StatHeritageGroup")->isEnabled());
    // Inherited settings are shown, not edited.
    EXPECT_FALSE(child.ColumnEditor()->Columns()->isEnabled());
    EXPECT_FALSE(child.Control("RepFile1")->isEnabled());
    EXPECT_FALSE(child.Control("DailyTimeEdit")->isEnabled());
    EXPECT_FALSE(child.CommentGrid()->isEnabled());
}

// The two kinds of start differ on purpose in the data: the parent's columns are all hidden while
// the defaults are not, so a copy from the wrong source shows up in the check marks. Statistics
// and comment are given values on the root that the child can only have got from there.
TEST_F(FolderWinTest, AFirstSwitchStartsColumnsFromTheDefaultsAndStatisticsAndCommentFromTheParent) {
    // The root has columns of its own (all hidden), a monthly reset and a comment.
    Root().InheritColumns = false;
    nv::LayoutToFolderColumns(nv::Settings()->MonitorColumns.Layout, Root().Columns);
    for (auto& c : Root().Columns) c.Visible = 0;
    // Mode 3 is the monthly reset. The time is a fraction of a day: 0.75 * 24 = 18, which the
    // monthly time box shows below as 18:00.
    Root().StatReset.ResetMode = 3;
    Root().StatReset.ResetTime = 0.75;
    Root().Comment = "line one\r\nline two";

    TFolderWin win(folders, Child());
    win.Activate();
    // Inheriting, the child shows its parent's columns.
    EXPECT_EQ(win.ColumnEditor()->Columns()->item(0)->checkState(), Qt::Unchecked);

    // Up to here the list showed the parent's hidden columns. The switch replaces them with the
    // program's layout and its single sort key, field 3 descending, although the parent has
    // columns of its own.
    win.ChooseItem(fgColumns, 1);
    const nv::TColumnLayout& defaults = nv::Settings()->MonitorColumns.Layout;
    for (int r = 0; r < nv::kColumnCount; ++r)
        EXPECT_EQ(win.ColumnEditor()->Columns()->item(r)->checkState() == Qt::Checked, defaults[static_cast<size_t>(r)].Visible) << r;
    ASSERT_EQ(win.ColumnEditor()->SortKeys()->count(), 1);
    EXPECT_EQ(win.WorkingCopy().SortKeyCount, 1);
    EXPECT_EQ(win.WorkingCopy().SortKeys[0].FieldId, 3);
    EXPECT_EQ(win.WorkingCopy().SortKeys[0].Descending, 1);

    win.ChooseItem(fgStatistics, 1);
    const nv::TStatResetRec& st = win.WorkingCopy().StatReset;
    EXPECT_EQ(st.ResetMode, 3);
    EXPECT_DOUBLE_EQ(st.ResetTime, 0.75);
    EXPECT_EQ(st.ResetDayOfWeek, 1);  // never set: the first day
    EXPECT_EQ(st.ResetDayOfMonth, 1);
    EXPECT_TRUE(win.findChild<QAbstractButton*>("ResetMonthlyR")->isChecked());
    EXPECT_EQ(win.findChild<QLineEdit*>("MonthlyTimeEdit")->text(), "18:00");
    // Just the time box of the chosen reset mode can be edited; the daily one stays disabled
    // although the group now has its own settings.
    EXPECT_TRUE(win.Control("MonthlyTimeEdit")->isEnabled());
    EXPECT_FALSE(win.Control("DailyTimeEdit")->isEnabled());
    EXPECT_TRUE(win.Control("ResetActionChk")->isEnabled());

    win.ChooseItem(fgComment, 1);
    ASSERT_EQ(win.CommentGrid()->rowCount(), 4);  // headings, two lines, an empty row
    EXPECT_EQ(Cell(win, 1), "line one");
    EXPECT_EQ(Cell(win, 2), "line two");
    EXPECT_EQ(win.CommentGrid()->item(2, 0)->text(), "%FCommentLine2%");
    // The box joins all text rows with CRLF, the empty last row included: "line one", "line two"
    // and "" give a text that ends in a line break. OK drops that row, so the stored comment below
    // has no such ending.
    EXPECT_EQ(win.findChild<QLineEdit*>("CommentEdit")->text().toStdString(), "line one\r\nline two\r\n");

    ASSERT_TRUE(win.OKBtnClick());
    EXPECT_FALSE(Child().InheritColumns);
    EXPECT_FALSE(Child().InheritStatistics);
    EXPECT_EQ(Child().StatReset.ResetMode, 3);
    EXPECT_EQ(Child().StatReset.ResetDayOfMonth, 1);
    // The empty row below the last line is dropped without a question.
    EXPECT_EQ(Child().Comment, "line one\r\nline two");
    EXPECT_TRUE(prompt.asked.empty());
}

// Switching a group to inherit replaces what the controls show but must not lose what was typed.
// The edits are therefore made in the controls and not in the record, and have to come back after
// a full round of inherit and own before OK is pressed.
TEST_F(FolderWinTest, OwnSettingsSurviveInheritingAndComeBack) {
    Child().InheritColumns = false;
    nv::LayoutToFolderColumns(nv::Settings()->MonitorColumns.Layout, Child().Columns);
    Child().InheritReports = false;
    Child().InheritComment = false;
    Child().Comment = "mine";

    TFolderWin win(folders, Child());
    win.Activate();
    QListWidget* columns = win.ColumnEditor()->Columns();
    ASSERT_EQ(columns->item(0)->checkState(), Qt::Checked);
    columns->item(0)->setCheckState(Qt::Unchecked);
    // Controls count the slots from 1 and the record from 0, so RepFile2 and CreateRep2 belong to
    // Reports[1].
    win.findChild<QLineEdit*>("RepFile2")->setText("own.htm");
    win.findChild<QCheckBox*>("CreateRep2")->setChecked(true);
    SetCell(win, 1, "changed");

    for (auto g : {fgColumns, fgReports, fgComment}) win.ChooseItem(g, 0);
    EXPECT_EQ(columns->item(0)->checkState(), Qt::Checked);  // the parent's (the defaults)
    EXPECT_EQ(win.findChild<QLineEdit*>("RepFile2")->text().toStdString(), nv::Settings()->Reports.ReportFile[1]);
    EXPECT_EQ(Cell(win, 1), "");  // the root has no comment

    for (auto g : {fgColumns, fgReports, fgComment}) win.ChooseItem(g, 1);
    EXPECT_EQ(columns->item(0)->checkState(), Qt::Unchecked);
    // The relative name typed above comes back as a full path under the home folder, so the round
    // through inheriting also completes file names.
    EXPECT_EQ(win.findChild<QLineEdit*>("RepFile2")->text().toStdString(), home.Path() + "/own.htm");
    EXPECT_TRUE(win.findChild<QCheckBox*>("CreateRep2")->isChecked());
    EXPECT_EQ(Cell(win, 1), "changed");

    ASSERT_TRUE(win.OKBtnClick());
    EXPECT_EQ(Child().Columns[0].Visible, 0);
    EXPECT_TRUE(Child().ReportSettings.Reports[1].Enabled);
    EXPECT_EQ(Child().Comment, "changed");
}

// Every group is switched and several are edited, so a write to the list before OK, from whichever
// page, would change the saved bytes. The comment "kept" is stored although the child inherits its
// comment, which also covers a value that is not in force.
TEST_F(FolderWinTest, CancelLeavesTheFolderListAsItWas) {
    Child().Comment = "kept";
    const std::string before = SavedList();
    TFolderWin win(folders, Child());
    win.Activate();
    for (int g = 0; g < nv::kFolderGroups; ++g) win.ChooseItem(static_cast<nv::TFolderGroup>(g), 1);
    win.ColumnEditor()->Columns()->item(1)->setCheckState(Qt::Unchecked);
    SetCell(win, 1, "typed");
    win.findChild<QAbstractButton*>("ResetDailyR")->click();
    win.findChild<QPushButton*>("CancelBtn")->click();
    EXPECT_EQ(win.result(), QDialog::Rejected);
    EXPECT_EQ(SavedList(), before);
}

// Two ways for the folder to be missing: the id is unknown from the start, and then no dialog may
// open; or it disappears while the dialog is open, and then OK must not write to a record that is
// gone.
TEST_F(FolderWinTest, AnUnknownOrVanishedFolderChangesNothing) {
    {
        nvtest::ModalDriver none;
        EXPECT_FALSE(nv::EditFolderProperties(999, &folders));
        // Events are run before looking at the driver, so that a dialog that was merely queued
        // would have been noticed too.
        QApplication::processEvents();
        EXPECT_TRUE(none.seen.empty());
    }

    // The folder goes while its dialog is open (a script removed it): "OK" reports it and returns false.
    nvtest::ModalDriver driver;
    // The step runs inside EditFolderProperties, while its modal dialog is open. It has to end by
    // clicking a button that closes the dialog, or the call below would not return.
    driver.Then([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Folder properties");
        static_cast<TFolderWin*>(w)->ChooseItem(fgComment, 1);
        // Delete takes a position, so the id is converted first. The message checked below still
        // names the full path Root\Servers\, though by then the list can no longer supply it.
        folders.Delete(folders.IndexOfId(childId), true);
        w->findChild<QPushButton*>("OKBtn")->click();
    });
    EXPECT_FALSE(nv::EditFolderProperties(childId, &folders));
    EXPECT_TRUE(driver.Done());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "Cannot find folder Root\\Servers\\!\r\nThe folder may have been removed by a script or remote user while "
              "you edited its properties");
    // The root is the one folder left, and its comment is still empty: the edit was neither
    // written to another folder nor brought the deleted one back.
    EXPECT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.GetFolder(0)->Comment, "");
}

// The same call is made twice with different users. The first has no rights and gets a login
// request instead of the dialog; the second, with the user id set to -1, reaches the dialog, and
// its comment arrives in the list because OK was clicked.
TEST_F(FolderWinTest, EditFolderPropertiesAsksForTheRightAndWritesOnOk) {
    // An operator without the right to configure folders is asked for a login; cancelled, nothing opens.
    nv::TUserRec viewer;
    viewer.Name = "viewer";
    viewer.Status = nv::usEnabled;
    viewer.Rights = 0;
    // The id is taken from the stored user, since Add returns a position and the local record is
    // not the one in the list.
    nv::CurrentUserID = users->Item(users->Add(viewer, false))->ID;
    {
        nvtest::ModalDriver none;
        EXPECT_FALSE(nv::EditFolderProperties(childId, &folders));
        EXPECT_EQ(prompt.loginRequests.size(), 1u);
        QApplication::processEvents();
        EXPECT_TRUE(none.seen.empty());
    }

    nv::CurrentUserID = -1;
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* win = static_cast<TFolderWin*>(w);
        win->ChooseItem(fgComment, 1);
        win->CommentGrid()->item(1, 1)->setText("from the dialog");
        w->findChild<QPushButton*>("OKBtn")->click();
    });
    EXPECT_TRUE(nv::EditFolderProperties(childId, &folders));
    EXPECT_EQ(Child().Comment, "from the dialog");
    EXPECT_FALSE(Child().InheritComment);
}

// A refused OK leaves the child alone, so one record serves all cases. Each case expects a single
// message, the page turned to the faulty control and the focus on it.
TEST_F(FolderWinTest, OkChecksTheReportSlotsFirst) {
    Child().InheritReports = false;
    Child().ReportSettings.ActionProfileId = -1;
    struct Case {
        bool tick2, tick5, action;
        int page;
        const char* focus;
        const char* message;
    };
    // The cases fix the order of the checks. With slots 2 and 5 both ticked, slot 2 is reported.
    // With slot 2 unticked its blank name is ignored and slot 5 is reported. With actions ticked
    // and no profile chosen (-1), the action is reported ahead of both file names.
    const Case cases[] = {
        {true, true, false, fgReports, "RepFile2", "Report file name not specified"},
        {false, true, false, fgReports, "RepFile5", "Report file name not specified"},
        {true, true, true, fgReports, "ReportActionCombo", "Action profile not specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        prompt.asked.clear();
        TFolderWin win(folders, Child());
        // The window is really shown, as a hidden one cannot hold the focus that is checked at the
        // end of the case.
        win.show();
        QApplication::processEvents();
        // Starting on another page makes the later check of the current page meaningful: the
        // refusal itself has to turn to the reports page.
        win.Pages()->setCurrentIndex(fgComment);
        win.findChild<QCheckBox*>("CreateRep2")->setChecked(c.tick2);
        win.findChild<QLineEdit*>("RepFile2")->setText("  ");
        win.findChild<QCheckBox*>("CreateRep5")->setChecked(c.tick5);
        win.findChild<QLineEdit*>("RepFile5")->setText("/var/reports/");  // a folder, no file
        win.findChild<QCheckBox*>("ReportActionsChk")->setChecked(c.action);
        EXPECT_FALSE(win.OKBtnClick());
        QApplication::processEvents();
        EXPECT_EQ(win.Pages()->currentIndex(), c.page);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, c.message);
        EXPECT_EQ(QApplication::focusWidget(), win.Control(c.focus));
        EXPECT_EQ(win.findChild<QLineEdit*>("RepFile2")->text(), "");  // trimmed in place
        EXPECT_FALSE(Child().InheritReports);
        EXPECT_TRUE(Child().ReportSettings.Reports[1].FileName.empty());
    }
}

// A report file name the test list could not save is refused on OK, naming the bound; the folder stays
// as it was.
TEST_F(FolderWinTest, OkRefusesATextLongerThanTheListHolds) {
    // The bound is in bytes while the line edit counts characters, so a name can pass the control
    // and still be too long for the file.
    Child().InheritReports = false;
    Child().ReportSettings.ActionProfileId = -1;
    prompt.asked.clear();
    TFolderWin win(folders, Child());
    win.show();
    QApplication::processEvents();
    win.findChild<QCheckBox*>("CreateRep2")->setChecked(true);
    // Three-byte characters: a line edit takes 32,767 characters.
    win.findChild<QLineEdit*>("RepFile2")->setText("/var/reports/" + QString(21842, QChar(0x20AC)));
    EXPECT_FALSE(win.OKBtnClick());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "The report file name is 65539 bytes long; a list file holds texts of at most 65535 bytes");
    EXPECT_TRUE(Child().ReportSettings.Reports[1].FileName.empty());
    EXPECT_FALSE(Child().ReportSettings.Reports[1].Enabled);
}

// A single empty row at the end is the grid's usual spare row and goes without a question. From
// two on the user is asked: Yes removes them, No keeps them, and Cancel refuses the OK and returns
// to the grid.
TEST_F(FolderWinTest, EmptyCommentLinesAtTheEndAreAskedAbout) {
    struct Case {
        std::vector<const char*> rows;  // the grid's text rows
        int answer;                     // to the question; mrNone: none expected
        bool accepted;
        const char* comment;
    };
    // Rows of blanks count as empty, as the third case shows. In the second, No keeps all three
    // rows: "a", "" and "" joined with CRLF give "a\r\n\r\n". In the last case two rows are empty
    // but the first does not count, leaving one, so there is no question.
    const Case cases[] = {
        {{"a", ""}, nv::mrNone, true, "a"},
        {{"a", "", ""}, nv::mrNo, true, "a\r\n\r\n"},
        {{"a", "  ", ""}, nv::mrYes, true, "a"},
        {{"a", "", ""}, nv::mrCancel, false, ""},
        {{"", ""}, nv::mrNone, true, ""},  // the first line always stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows.size()) + " rows, answer " + std::to_string(c.answer));
        // The records of questions and answers outlive a case, so both are emptied; an answer left
        // over would be given to the next case's question.
        prompt.asked.clear();
        prompt.answers.clear();
        if (c.answer != nv::mrNone) prompt.answers.push_back(c.answer);
        Child().Comment.clear();
        Child().InheritComment = false;
        TFolderWin win(folders, Child());
        win.show();
        QApplication::processEvents();
        // One more row than the case has texts, for the headings in row 0. Items are then put from
        // row 1 on, replacing what the window had filled in.
        win.CommentGrid()->setRowCount(static_cast<int>(c.rows.size()) + 1);
        for (size_t i = 0; i < c.rows.size(); ++i)
            win.CommentGrid()->setItem(static_cast<int>(i) + 1, 1, new QTableWidgetItem(c.rows[i]));
        EXPECT_EQ(win.OKBtnClick(), c.accepted);
        if (c.answer != nv::mrNone) {
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text, "Remove last 2 empty comment line(s)?");
            EXPECT_EQ(prompt.asked[0].buttons, nv::mbYes | nv::mbNo | nv::mbCancel);
        } else {
            EXPECT_TRUE(prompt.asked.empty());
        }
        QApplication::processEvents();
        if (c.accepted) EXPECT_EQ(Child().Comment, c.comment);
        else {
            // Cancel keeps the dialog open at the place to correct: the comment page, with the
            // grid focused.
            EXPECT_EQ(win.Pages()->currentIndex(), fgComment);
            EXPECT_EQ(QApplication::focusWidget(), win.CommentGrid());
        }
    }
}

// The grid starts with four rows: headings, "one", "two" and the spare empty row. After every key
// the macro names in column 0 must be numbered by position again, since the number tells which
// comment line a macro stands for.
TEST_F(FolderWinTest, TheCommentGridsKeysInsertAppendAndDeleteRows) {
    Child().InheritComment = false;
    Child().Comment = "one\r\ntwo";
    TFolderWin win(folders, Child());
    win.show();
    win.Activate();
    QTableWidget* grid = win.CommentGrid();
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    // Insert puts an empty row above the current one, so "two" moves from row 2 to row 3. The text
    // rows are now "one", "", "two" and "", which join to the text checked below.
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(Cell(win, 2), "");
    EXPECT_EQ(Cell(win, 3), "two");
    EXPECT_EQ(grid->item(4, 0)->text(), "%FCommentLine4%");
    EXPECT_EQ(win.GetCommentText(), "one\r\n\r\ntwo\r\n");
    EXPECT_EQ(win.findChild<QLineEdit*>("CommentEdit")->text().toStdString(), win.GetCommentText());

    // Row 4 is now the last one. Down has nowhere to go from there, so it appends a row instead.
    grid->setCurrentCell(4, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(5, 0)->text(), "%FCommentLine5%");

    grid->setCurrentCell(2, 1);
    // Ctrl+Delete removes the inserted row: "two" is back in row 2 and the five rows left carry
    // numbers 1 to 4 without a gap.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(Cell(win, 2), "two");
    EXPECT_EQ(grid->item(4, 0)->text(), "%FCommentLine4%");
}

// While a cell is edited, every key released shows the comment with the text typed so far; the cell
// itself takes the text when the edit ends.
TEST_F(FolderWinTest, TheCommentBoxFollowsTheCellBeingEdited) {
    Child().InheritComment = false;
    Child().Comment = "one\r\ntwo";
    TFolderWin win(folders, Child());
    win.show();
    win.Activate();
    win.Pages()->setCurrentIndex(nv::fgComment);
    QTableWidget* grid = win.CommentGrid();
    auto* box = win.findChild<QLineEdit*>("CommentEdit");
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    grid->editItem(grid->item(2, 1));
    // The cell's editor has to exist before it is looked up by its object name.
    QApplication::processEvents();
    auto* editor = grid->findChild<QLineEdit*>("CellEditor");
    ASSERT_NE(editor, nullptr);
    // With everything selected, the first typed letter replaces "two", so the box shows just the
    // new text for that line.
    editor->selectAll();
    QTest::keyClicks(editor, "on call");
    EXPECT_EQ(Cell(win, 2), "two");  // not taken yet
    EXPECT_EQ(box->text().toStdString(), "one\r\non call\r\n");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(box->text().toStdString(), "one\r\non cal\r\n");
    nvtest::SaveShot(win, "folder_comment_while_editing");
    QTest::keyClick(editor, Qt::Key_Return);
    // Events are run so that the closing editor has handed its text to the item before the cell is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(Cell(win, 2), "on cal");
    EXPECT_EQ(box->text().toStdString(), win.GetCommentText());
}

// The report slots' file boxes of a folder have the same chooser as the options dialog's.
TEST_F(FolderWinTest, ReportFileBoxesHaveTheirChooser) {
    Child().InheritReports = false;
    TFolderWin win(folders, Child());
    win.show();
    win.Activate();
    win.Pages()->setCurrentIndex(nv::fgReports);
    nvtest::SaveShot(win, "folder_reports_choosers");
    // Each slot gets a different file name as the answer, so a chooser wired to another slot's box
    // would be caught.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto* button = win.findChild<QToolButton*>(QString("RepFile%1Btn").arg(n));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        prompt.openAnswers = {home.File("report" + std::to_string(n) + ".htm")};
        button->click();
        // The latest request is the one this click made; earlier rounds leave theirs in the list.
        EXPECT_EQ(prompt.openRequests.back().filter, "HTML files|*.htm;*.html|All files|*.*");
        EXPECT_EQ(prompt.openRequests.back().defaultExt, "htm");
        EXPECT_EQ(win.findChild<QLineEdit*>(QString("RepFile%1").arg(n))->text().toStdString(),
                  home.File("report" + std::to_string(n) + ".htm"));
    }
    // Inherited settings are shown only: the choosers are disabled with the slots.
    win.ChooseItem(fgReports, 0);
    EXPECT_FALSE(win.findChild<QToolButton*>("RepFile1Btn")->isEnabled());
}

// Splitting treats a line break as the end of a line: "" has no lines, and "a\r\n\r\n" has two,
// not three. Both CRLF and a bare LF are accepted, while joining writes CRLF between lines and
// none at the end. The trailing count leaves out the first line, so {"", " "} gives 1 and {""}
// gives 0, and a tab counts as empty.
TEST(CommentLines, SplitJoinAndTrailingRows) {
    EXPECT_EQ(nv::CommentLines(""), std::vector<std::string>{});
    EXPECT_EQ(nv::CommentLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nv::CommentLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(nv::CommentLines("a\nb\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nv::JoinCommentLines({"a", "", "b"}), "a\r\n\r\nb");
    EXPECT_EQ(nv::TrailingEmptyCommentLines({"", " "}), 1);
    EXPECT_EQ(nv::TrailingEmptyCommentLines({""}), 0);
    EXPECT_EQ(nv::TrailingEmptyCommentLines({"x", "", "\t"}), 2);
}

TEST_F(FolderWinTest, ThePalettePicksTheFoldersOwnColours) {
    std::vector<int> asked;
    int answer = 0;
    const auto saved = nv::ui::EditorSlots();
    // EditorSlots() is shared by the whole program, and this handler refers to local variables.
    // The saved copy has to be put back before the test ends, or a later call would reach
    // variables that no longer exist.
    nv::ui::EditorSlots().ShowColorProfiles = [&](int id) {
        asked.push_back(id);
        return answer;
    };
    Child().InheritColors = false;
    Child().PaletteId = 4;
    TFolderWin win(folders, Child());
    win.Activate();
    auto* button = win.findChild<QPushButton*>("ShowPalettesBtn");
    EXPECT_TRUE(button->isEnabled());
    answer = 4;  // the palette it has: nothing changes
    button->click();
    answer = -1;  // cancelled
    button->click();
    EXPECT_EQ(win.WorkingCopy().PaletteId, 4);
    answer = 9;
    button->click();
    // The chooser is given the palette the folder has at that moment. It is 4 all three times,
    // because the first two answers changed nothing and the 9 takes effect after the third call.
    EXPECT_EQ(asked, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(win.WorkingCopy().PaletteId, 9);
    // Inheriting changes what is shown and disables the button, but the chosen palette number
    // stays in the working copy and is written on OK.
    win.ChooseItem(fgColors, 0);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(win.WorkingCopy().InheritColors);
    EXPECT_EQ(win.findChild<QLineEdit*>("PaletteNameEdit")->text(), "<Default>");
    ASSERT_TRUE(win.OKBtnClick());
    EXPECT_TRUE(Child().InheritColors);
    EXPECT_EQ(Child().PaletteId, 9);  // kept for a later switch back
    nv::ui::EditorSlots() = saved;
}

// The record as the saved test-list file holds it, read by the independent Python reader.
TEST_F(FolderWinTest, TheSavedListHoldsTheRecordTheDialogWrote) {
    // The palette chooser is replaced by one that answers 7 at once, so that the click on the
    // palette button needs no second dialog. The earlier handlers are restored once the window is
    // closed.
    const auto saved = nv::ui::EditorSlots();
    nv::ui::EditorSlots().ShowColorProfiles = [](int) { return 7; };
    {
        TFolderWin win(folders, Child());
        win.show();
        QApplication::processEvents();
        // All five groups get their own settings first; the edits below need enabled controls.
        for (int g = 0; g < nv::kFolderGroups; ++g) win.ChooseItem(static_cast<nv::TFolderGroup>(g), 1);
        // Columns: the first one hidden, a second sort key (the column at row 2, ascending).
        win.ColumnEditor()->Columns()->item(0)->setCheckState(Qt::Unchecked);
        win.ColumnEditor()->Columns()->setCurrentRow(2);
        win.ColumnEditor()->AddSortClick();
        win.findChild<QPushButton*>("ShowPalettesBtn")->click();
        // Reports: quotes are dropped and the name becomes a full path.
        win.findChild<QCheckBox*>("CreateReportsChk")->setChecked(true);
        win.findChild<QSpinBox*>("ReportsIntervalEdit")->setValue(60);
        win.findChild<QCheckBox*>("CreateRep1")->setChecked(true);
        win.findChild<QLineEdit*>("RepFile1")->setText("night \"x\".htm");
        // Statistics: weekly, on the fourth day of the week, at 07:30, with an action first.
        win.findChild<QAbstractButton*>("ResetWeeklyR")->click();
        // The list counts from 0 and the record from 1, so index 3 is stored as day 4.
        win.findChild<QComboBox*>("WeekDayCombo")->setCurrentIndex(3);
        win.findChild<QLineEdit*>("WeeklyTimeEdit")->setText("07:30");
        win.findChild<QCheckBox*>("ResetActionChk")->setChecked(true);
        SetCell(win, 1, "Rack 4");
        // Three rows are the headings and two lines. No spare row is left, so OK has nothing to
        // drop and the comment is saved exactly as both lines.
        win.CommentGrid()->setRowCount(3);
        win.CommentGrid()->setItem(2, 1, new QTableWidgetItem("On call: Ann"));
        ASSERT_TRUE(win.OKBtnClick());
    }
    nv::ui::EditorSlots() = saved;
    const std::string path = home.File("saved.nvl");
    nv::SaveTestListFile(path, folders, tests);
    const nvtest::TNvlFile file = nvtest::ReadNvlFileWithPython(path);
    ASSERT_EQ(file.Folders.size(), 2u);
    // Folder 0 is the root, so the child is the second entry.
    const auto& f = file.Folders[1].Fields;
    // A sort key is stored as one number, twice the field id plus 1 when descending: field 3
    // descending gives 3 * 2 + 1 = 7. The palette's 7 is unrelated and comes from the replaced
    // chooser.
    const std::map<std::string, std::string> expected{
        {"Name", "Servers"},          {"InheritColumns", "0"},      {"InheritColors", "0"},
        {"InheritReports", "0"},      {"InheritStatistics", "0"},   {"InheritComment", "0"},
        {"SortKeyCount", "2"},        {"SortKey0", "7"},            {"PaletteId", "7"},
        {"AutoCreate", "1"},          {"Interval", "60"},           {"Report0Enabled", "1"},
        {"Report0File", home.Path() + "/night x.htm"},              {"ResetMode", "2"},
        {"ResetDayOfWeek", "4"},      {"ResetRunActions", "1"},     {"Comment", "Rack 4\r\nOn call: Ann"},
    };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(f.count(name)) << name;
        EXPECT_EQ(f.at(name), value) << name;
    }
    // 07:30 is 7.5 hours, so the stored fraction of a day is 7.5 / 24 = 0.3125.
    EXPECT_DOUBLE_EQ(std::stod(f.at("ResetTime")), 7.5 / 24);
    // The second sort key: the field at row 2 of the default layout, ascending.
    const int field2 = nv::Settings()->MonitorColumns.Layout[2].FieldId;
    EXPECT_EQ(f.at("SortKey1"), std::to_string(field2 * 2));
    // Column entries: field id and width (4 bytes each), then the visible and centred flags.
    ASSERT_EQ(f.at("Column0").size(), 10u);
    EXPECT_EQ(f.at("Column0")[8], 0);  // hidden
    EXPECT_EQ(f.at("Column1")[8], 1);
}

// A test-list file whose folder has a column of a field the program does not have: the load names the
// folder and the column takes its place's default; the folder's columns page fills.
TEST_F(FolderWinTest, AColumnOfAnUnknownFieldIsDroppedAtLoadAndThePageFills) {
    // Two places are altered to tell the rule apart from a general reset: field 45 is beyond the
    // highest known one, 37, and must go together with its width, while place 5 has a known field
    // and keeps both field and width. Saving takes the bad field as it is; the load is what
    // notices it.
    Child().InheritColumns = false;
    nv::LayoutToFolderColumns(nv::Settings()->MonitorColumns.Layout, Child().Columns);
    Child().Columns[2].FieldId = 45;
    Child().Columns[2].Width = 99;
    Child().Columns[5].FieldId = 7;  // a known field elsewhere stays
    Child().Columns[5].Width = 77;
    const std::string path = home.File("unknown.nvl");
    nv::SaveTestListFile(path, folders, tests);
    nv::TFoldersList loaded;
    nv::TTestList loadedTests;
    nv::LoadTestListFile(path, loaded, loadedTests, false);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "Error detected in NVL file. 1 following folder(s) have columns of unknown fields.\r\n  Servers\r\n\r\n"
              "These columns take their default fields.");
    // The folder keeps its id through saving and loading, so the child's id also finds it in the
    // second list.
    nv::TFolderRec& folder = *loaded.FindById(childId);
    // The expected defaults are built separately from the loaded folder, with every width at -1
    // before SetDefaultColumns fills the layout.
    nv::TColumnLayout defaults;
    for (auto& e : defaults) e.Width = -1;
    nv::SetDefaultColumns(defaults);
    EXPECT_EQ(folder.Columns[2].FieldId, defaults[2].FieldId);
    EXPECT_EQ(folder.Columns[2].Width, defaults[2].Width);
    EXPECT_EQ(folder.Columns[5].FieldId, 7);
    EXPECT_EQ(folder.Columns[5].Width, 77);

    // The window works on the loaded list and its folder, not the fixture's, so the page is filled
    // from what the load repaired.
    TFolderWin win(loaded, folder);
    win.show();
    win.Activate();
    win.Pages()->setCurrentIndex(fgColumns);
    QApplication::processEvents();
    ASSERT_EQ(win.ColumnEditor()->Columns()->count(), nv::kColumnCount);
    EXPECT_EQ(win.ColumnEditor()->Columns()->item(2)->text().toStdString(), nv::DefaultColumnTitle(defaults[2].FieldId));
}

// Takes one picture per page and checks no values. Colours are left inheriting, so that page is
// pictured with its controls disabled, while the other four show own settings.
TEST_F(FolderWinTest, ShotsOfTheFivePages) {
    Child().InheritColumns = Child().InheritReports = Child().InheritStatistics = Child().InheritComment = false;
    nv::LayoutToFolderColumns(nv::Settings()->MonitorColumns.Layout, Child().Columns);
    Child().SortKeyCount = 1;
    Child().StatReset = {2, 0.5, 3, 1, 0, true, -1};
    Child().Comment = "Rack 4\r\nOn call: +1 555 0100";
    Child().ReportSettings.Reports[0] = {true, 0, "servers.htm"};
    TFolderWin win(folders, Child());
    win.show();
    win.Activate();
    // The names are indexed by page number, so their order must follow the tabs and there must be
    // one for each of the kFolderGroups pages.
    const char* names[] = {"folder_columns", "folder_colors", "folder_reports", "folder_statistics", "folder_comment"};
    for (int p = 0; p < nv::kFolderGroups; ++p) {
        win.Pages()->setCurrentIndex(p);
        QApplication::processEvents();
        nvtest::SaveShot(win, names[p]);
    }
}

}  // namespace

namespace {

// "Generate reports now" of a folder with its own slots: the slots as shown, for the folder and the
// subfolders that inherit; the program's slots when the folder inherits them.
TEST_F(FolderWinTest, GenerateReportsNowUsesTheSlotsInForce) {
    // The program's report list is a global pointer, aimed here at a local list with a single
    // profile. It is put back at the end, before the local list goes away.
    nv::TReportsList reports;
    nv::TReportsList* savedReports = nv::ReportsList;
    nv::ReportsList = &reports;
    nv::TReportProfile text;
    text.Name = "Text";
    text.Kind = nv::rkTXT;
    text.StatusFlags = 0x7F;
    text.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // One column is included, so each line of the expected report below has a single value
    // followed by a tab.
    text.Columns[0].Include = 1;
    const int32_t id = reports.Item(reports.Add(text, false))->ID;
    auto t = nv::CreateTestByMethod(0);
    t->Title = "db";
    t->FolderId = childId;
    tests.AddTest(std::move(t), false);
    // The report code works on the lists set here. They belong to the fixture, so they are unset
    // again at the end of the test.
    nv::SetReportLists(&folders, &tests);
    {
        TFolderWin win(folders, Child());
        win.ChooseItem(fgReports, 1);
        auto* combo = win.findChild<QComboBox*>("RepCombo1");
        nv::SelectComboId(combo, id);
        win.findChild<QCheckBox*>("CreateRep1")->setChecked(true);
        win.findChild<QLineEdit*>("RepFile1")->setText("own.txt");
        // OK is not pressed at all: the report is made from what the controls hold, while the
        // folder's record still says it inherits.
        win.findChild<QPushButton*>("GenReportsBtn")->click();
        ASSERT_FALSE(prompt.asked.empty());
        EXPECT_EQ(prompt.asked.back().text, "1 report(s) created");
        // The program's slots: none is ticked here.
        win.ChooseItem(fgReports, 0);
        win.findChild<QPushButton*>("GenReportsBtn")->click();
        EXPECT_EQ(prompt.asked.back().text, "0 report(s) created");
    }
    std::ifstream in(nv::ResolveDataFilePath("own.txt", "Logs"));
    std::stringstream body;
    body << in.rdbuf();
    // The title line, the folder's heading with its full path and the one test in it, each ended
    // by CRLF. The second click made no report, so the file still holds what the first one wrote.
    EXPECT_EQ(body.str(), "Test name\t\r\n\r\nFolder: Root\\Servers\\\r\ndb\t\r\n\r\n");
    nv::SetReportLists(nullptr, nullptr);
    nv::ReportsList = savedReports;
}

}  // namespace
