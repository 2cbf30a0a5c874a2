// The Options dialog's buttons that open other editors or try a setting: colour profiles, operators,
// report and action profiles (the shared report slots), and the ODBC log's "Test" on a real SQLite data
// source read back by Python's sqlite3.
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/lists/palette_list.h"
#include "core/lists/report_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/actions_list.h"
#include "engine/reports/reports.h"
#include "engine/db/odbc_client.h"
#include "front/main_form/main_form.h"
#include "front/ui/editor_slots.h"
#include "front/ui/ui_colors.h"
#include "dialogs/options/options_rows.h"
#include "dialogs/options/report_slots_editor.h"
#include "tests/dialogs/options/options_fixture.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/qt_wait.h"
#include "tests/support/silent_peer.h"
#include "engine/cycle/synchronize.h"

namespace {

// The editor slots are shared by the whole program, so a test starts with them empty, fills the
// ones it needs before it builds its form, and gets the former ones put back afterwards. A form
// built with a slot left empty behaves as in a program that lacks that editor.
class OptionsButtons : public nvtest::OptionsFixture {
protected:
    void SetUp() override {
        // The base is set up first here and torn down last below, so the slots change only while
        // the base's own set-up stands.
        OptionsFixture::SetUp();
        saved_ = nv::ui::EditorSlots();
        // Empty slots are what keeps the buttons disabled in the first test. A slot filled by an
        // earlier test would enable them and could call a lambda whose captured locals are gone.
        nv::ui::EditorSlots() = {};
    }
    void TearDown() override {
        nv::ui::EditorSlots() = saved_;
        OptionsFixture::TearDown();
    }
    // Finds an option's row by its control name, because the form's Value and SetValue take a row
    // and not a name. An unknown name throws, so a control renamed in the table fails the test at
    // once instead of yielding some other row.
    static const nv::TOptionRow& Row(const std::string& name) {
        for (const nv::TOptionRow& r : nv::OptionRows())
            if (r.Name == name) return r;
        throw std::runtime_error("no row " + name);
    }
    // The slots as they were before the test, copied in SetUp and written back in TearDown.
    nv::ui::TEditorSlots saved_;
};

// The slots are empty here, so loading the form has to disable the buttons that depend on them.
// They must stay in view, so that the page keeps its layout and the operator sees that the
// function exists.
TEST_F(OptionsButtons, WithoutTheirEditorsTheButtonsStayVisibleAndDisabled) {
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    for (const char* name : {"InterfaceColorBtn", "HTMLColorBtn", "RepBtn1", "RepBtn6", "RepActBtn", "SAlertBtn3",
                             "UsersBtn"}) {
        SCOPED_TRACE(name);
        // A missing control ends the test here, since the next lines dereference the pointer.
        QWidget* b = form.Control(name);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled());
        // The form is never shown, so isVisible would be false for its children in any case.
        // isHidden tells whether the button itself was hidden.
        EXPECT_FALSE(b->isHidden());
    }
    // The ODBC test needs no editor slot, so its button is enabled even with the slots empty.
    EXPECT_TRUE(form.Control("odbcTestBtn")->isEnabled());
}

// The two palette buttons hand their present id to the same editor and take over the id it
// returns. An answer of -1 or of the id already chosen must leave the palette as it is.
TEST_F(OptionsButtons, ColourProfilesChangeThePaletteOnlyForAnotherChoice) {
    std::vector<int> asked;
    int answer = 0;
    // The lambda reads answer by reference, so the test sets the editor's next reply by assigning
    // it before a click.
    nv::ui::EditorSlots().ShowColorProfiles = [&](int id) {
        asked.push_back(id);
        return answer;
    };
    nv::TPalettesList palettes;
    nv::TPalettesList* savedPalettes = nv::PalettesList;
    // The list is installed before the form is built, so that the form finds "Night" by its id.
    // The pointer goes back at the end, before this local list is destroyed.
    nv::PalettesList = &palettes;
    palettes.EnsureDefaultPalette();
    nv::TPaletteRec night = nv::DefaultPalette();
    night.Name = "Night";
    // One changed colour marks the palette: the sample label further down is recognised by this
    // background.
    night.Colors[3].Background = 0x123456;
    // The id is read back from the list, so the test does not depend on how ids are given out.
    const int32_t nightId = palettes.Item(palettes.Add(night, false))->ID;
    nv::TSettings s = Prepared();
    // The stored id 2 is what the editor must be asked with at the first click.
    s.Interface.DefaultMonPaletteID = 2;
    WriteSettings(s);
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    auto* button = static_cast<QPushButton*>(form.Control("InterfaceColorBtn"));
    ASSERT_TRUE(button->isEnabled());
    // First refusal: after -1 the option still holds 2, as the next request shows.
    answer = -1;
    button->click();
    // Second case without a change: the editor returns the id it was given.
    answer = 2;
    button->click();
    EXPECT_EQ(form.Value(Row("InterfaceColorEdit")).Number, 2);
    answer = nightId;
    // The third request still carries 2, because neither earlier answer changed the option. From
    // here on it holds the id of "Night".
    button->click();
    // The HTML page's sample shows the chosen palette: its bad-status label in that element's colours.
    QLabel* bad = nullptr;
    // The sample label is searched for by its text within the panel.
    for (QLabel* l : form.Control("ColorsPanel")->findChildren<QLabel*>())
        if (l->text() == "Bad status") bad = l;
    ASSERT_NE(bad, nullptr);
    // Choosing the interface palette must not recolour the HTML sample. This also shows that the
    // match two lines below comes from the HTML button.
    EXPECT_NE(bad->palette().color(QPalette::Window), nv::ui::ToQColor(0x123456));
    // answer is still the id of "Night", so the same reply now goes to the HTML palette.
    static_cast<QPushButton*>(form.Control("HTMLColorBtn"))->click();
    EXPECT_EQ(bad->palette().color(QPalette::Window), nv::ui::ToQColor(0x123456));
    EXPECT_EQ(static_cast<QLineEdit*>(form.Control("HTMLColorEdit"))->text(), "Night");
    // Three requests from the interface button with its id 2, then one from the HTML button, whose
    // own palette id is 0.
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 2, 0}));
    ASSERT_TRUE(form.FinishBtnClick());
    const auto ini = ReadIni();
    // The file holds the ids, not the names, under a key for each of the two palettes.
    EXPECT_EQ(ini.at("Interface/DefaultMonPaletteID"), std::to_string(nightId));
    EXPECT_EQ(ini.at("Interface/DefaultLogPaletteID"), std::to_string(nightId));
    nv::PalettesList = savedPalettes;
}

// The user editor makes sense only while remote control is on, so its button follows the box at
// once, without a save.
TEST_F(OptionsButtons, UserProfilesFollowsTheRemoteControlBox) {
    std::vector<int> asked;
    nv::ui::EditorSlots().EditUsers = [&](int id) {
        asked.push_back(id);
        return -1;
    };
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    auto* rci = static_cast<QCheckBox*>(form.Control("RCIChk"));
    auto* users = static_cast<QPushButton*>(form.Control("UsersBtn"));
    EXPECT_EQ(users->toolTip(), "User profiles");
    // The box's state after loading is not assumed: the first click only has to leave box and
    // button in agreement.
    rci->click();
    EXPECT_EQ(users->isEnabled(), rci->isChecked());
    // Brings the box to ticked from either state, so that the button can be clicked.
    if (!rci->isChecked()) rci->click();
    ASSERT_TRUE(users->isEnabled());
    users->click();
    // One request with -1. The clicks on the box itself open no editor.
    EXPECT_EQ(asked, std::vector<int>{-1});
    rci->click();
    EXPECT_FALSE(users->isEnabled());
}

// The two kinds of editor answer differently: the report editor returns a profile id, which is
// stored as it is, while the action editor is given an id but returns a position in the list,
// which the form must turn into an id.
TEST_F(OptionsButtons, ReportAndActionProfilesComeFromTheirEditors) {
    nv::TActionsList actions;
    nv::TActionsList* savedActions = nv::ActionsList;
    nv::ActionsList = &actions;
    actions.AddNew("Night");
    actions.AddNew("Day");
    // Position 1 is "Day", the second profile added. Its id is what the form must store after the
    // editor answers 1.
    const int32_t dayId = actions.Item(1)->Id;
    std::vector<int> reportAsked, actionAsked;
    nv::ui::EditorSlots().EditReportProfiles = [&](int id) {
        reportAsked.push_back(id);
        // An arbitrary id, easy to follow: it should appear in RepCombo3 and then as ReportType3
        // in the file.
        return 42;
    };
    nv::ui::EditorSlots().EditActionProfilesById = [&](int id) {
        actionAsked.push_back(id);
        return 1;  // the list index of "Day"
    };
    {
        // The form lives in this block, so it is gone before the actions list it works with is
        // taken away.
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        static_cast<QPushButton*>(form.Control("RepBtn3"))->click();
        EXPECT_EQ(form.Value(Row("RepCombo3")).Number, 42);
        static_cast<QPushButton*>(form.Control("RepActBtn"))->click();
        // Answer 1 became the id of "Day". Storing the 1 itself would point to whatever profile
        // has that id.
        EXPECT_EQ(form.Value(Row("ReportActionCombo")).Number, dayId);
        EXPECT_EQ(static_cast<QComboBox*>(form.Control("ReportActionCombo"))->currentText(), "Day");
        static_cast<QPushButton*>(form.Control("SAlertBtn2"))->click();
        EXPECT_EQ(form.Value(Row("SchedActions2")).Number, dayId);
        EXPECT_EQ(reportAsked, std::vector<int>{0});
        // The report button was asked with 3, the action profile held at that time, and the
        // scheduler's button with -1, its row's value before the choice.
        EXPECT_EQ(actionAsked, (std::vector<int>{3, -1}));
        // "Day" holds no actions: no warning about scheduled actions.
        EXPECT_TRUE(prompt.asked.empty());
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const auto ini = ReadIni();
    EXPECT_EQ(ini.at("Reports/ReportType3"), "42");
    EXPECT_EQ(ini.at("Reports/ActionsProfile"), std::to_string(dayId));
    EXPECT_EQ(ini.at("Scheduler/SchedAlerts2"), std::to_string(dayId));
    nv::ActionsList = savedActions;
}

// A profile chosen for a slot is taken as a wish to create that report, so the slot's box is
// ticked along with it.
TEST_F(OptionsButtons, ChoosingAReportProfileTicksItsSlot) {
    nv::TReportsList reports;
    nv::TReportsList* savedReports = nv::ReportsList;
    nv::ReportsList = &reports;
    nv::TReportProfile weekly;
    weekly.Name = "Weekly";
    const int32_t weeklyId = reports.Item(reports.Add(weekly, false))->ID;
    {
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        auto* combo = static_cast<QComboBox*>(form.Control("RepCombo4"));
        // The combo is filled from the installed list, which holds one profile, so index 0 is
        // "Weekly".
        ASSERT_EQ(combo->count(), 1);
        combo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends for a choice by the user. The
        // form listens to that signal, so the test sends it.
        Q_EMIT combo->activated(0);
        // The test never touches this box: the tick comes from the choice in the combo.
        EXPECT_TRUE(static_cast<QCheckBox*>(form.Control("CreateRep4"))->isChecked());
        EXPECT_EQ(form.Value(Row("RepCombo4")).Number, weeklyId);
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const auto ini = ReadIni();
    EXPECT_EQ(ini.at("Reports/CreateReport4"), "1");
    EXPECT_EQ(ini.at("Reports/ReportType4"), std::to_string(weeklyId));
    nv::ReportsList = savedReports;
}

// "Generate reports now" writes the slots as shown, for the whole tree, and says how many it made.
TEST_F(OptionsButtons, GenerateReportsNowWritesTheSlotsShown) {
    // The form is not saved in this test. The report can therefore come only from what the
    // controls hold at the click.
    nv::TReportsList reports;
    nv::TReportsList* savedReports = nv::ReportsList;
    nv::ReportsList = &reports;
    nv::TReportProfile text;
    text.Name = "Text";
    text.Kind = nv::rkTXT;
    text.StatusFlags = 0x7F;
    text.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    text.Columns[0].Include = 1;  // Test name
    reports.Add(text, false);
    nv::TFoldersList folders;
    auto* root = new nv::TFolderRec;
    nv::InitRootFolder(*root);
    folders.AddRec(root, true);
    nv::TTestList tests;
    auto t = nv::CreateTestByMethod(0);
    t->Title = "gateway";
    tests.AddTest(std::move(t), false);
    // The generator takes its folders and tests from these pointers, so they are set before the
    // click and cleared before the local lists are destroyed.
    nv::SetReportLists(&folders, &tests);
    const std::string file = home.File("now.txt");
    {
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        auto* combo = static_cast<QComboBox*>(form.Control("RepCombo2"));
        combo->setCurrentIndex(0);
        Q_EMIT combo->activated(0);
        // The path is typed in quotes, yet the file is read below under the plain path, so the
        // quotes must be removed before it is opened.
        static_cast<QLineEdit*>(form.Control("RepFile2"))->setText(QString::fromStdString("\"" + file + "\""));
        auto* generate = static_cast<QPushButton*>(form.Control("GenReportsBtn"));
        ASSERT_TRUE(generate->isEnabled());
        generate->click();
        ASSERT_FALSE(prompt.asked.empty());
        // One slot is in use, so the count is 1.
        EXPECT_EQ(prompt.asked.back().text, "1 report(s) created");
    }
    std::string body;
    std::getline(std::ifstream(file), body);
    // getline stops at the line feed and leaves the carriage return in place. The header is thus
    // the one included column, a tab and a CR LF line end.
    EXPECT_EQ(body, "Test name\t\r");
    nv::SetReportLists(nullptr, nullptr);
    nv::ReportsList = savedReports;
}

// Runs the real button against a real driver. The point is the macro: a test name with quotes in
// it must arrive in the table as data and not as part of the statement.
TEST_F(OptionsButtons, OdbcTestRunsTheQueryWithQuotedMacroValues) {
    // The driver is an optional package, so the test is skipped where it is absent.
    if (nvtest::OdbcIni::DriverPath("libsqlite3odbc.so").empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    nvtest::OdbcIni odbc(home.Path());
    const std::string db = home.File("log.db");
    odbc.AddSqlite("NvLog", db);
    std::string diagnostics;
    // The table is created beforehand, as the statement tried by the button inserts into it.
    ASSERT_EQ(nv::OdbcExecute("NvLog", "", "", "CREATE TABLE log (name TEXT)", 5, diagnostics), 0) << diagnostics;

    // The first test of the program's list gives the macros; its name would end the literal unquoted.
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto test = nv::CreateTestByMethod(0);
    // Put in unchanged, the statement would read VALUES ('it's'); DROP TABLE log; --'), with the
    // literal ending after "it". With its quotes doubled the whole name stays one literal.
    test->Title = "it's'); DROP TABLE log; --";
    tests.AddTest(std::move(test), false);
    nv::TMainForm main(folders, tests, {});
    // The dialog finds the program's test list through this global form, so it is set before the
    // click and cleared before main is destroyed.
    nv::SetMainForm(&main);

    nv::TOptionsForm form;
    form.LoadActivationPhase();
    // The blanks around the name must be dropped, or no source called NvLog would be found.
    form.SetValue(Row("odbcSourceEdit"), {0, "  NvLog  "});
    form.SetValue(Row("odbcSQLEdit"), {0, "INSERT INTO log VALUES ('%TestName%')"});
    static_cast<QPushButton*>(form.Control("odbcTestBtn"))->click();
    // The click returns before the query has ended. The result comes through the event loop, so
    // the test runs it until the form is free again, for 20 seconds at most.
    ASSERT_TRUE(nvtest::ProcessEventsUntil([&form] { return !form.OdbcTestBusy(); }, 20000));
    // The second try fails in the database itself, to check how an error is reported.
    form.SetValue(Row("odbcSQLEdit"), {0, "INSERT INTO missing VALUES (1)"});
    static_cast<QPushButton*>(form.Control("odbcTestBtn"))->click();
    ASSERT_TRUE(nvtest::ProcessEventsUntil([&form] { return !form.OdbcTestBusy(); }, 20000));
    nv::SetMainForm(nullptr);

    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].text, "Query executed");
    // rfind with position 0 returns 0 exactly when the text starts with this prefix. The driver's
    // own words follow and are checked only for the table's name.
    EXPECT_EQ(prompt.asked[1].text.rfind("Return code: -1\r\n", 0), 0u) << prompt.asked[1].text;
    EXPECT_NE(prompt.asked[1].text.find("missing"), std::string::npos) << prompt.asked[1].text;
    // The row is read by another program straight from the file, so the check does not lean on the
    // ODBC code under test.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import sqlite3,sys\nprint(sqlite3.connect(sys.argv[1]).execute('select name from "
                                        "log').fetchall())",
                                  QString::fromStdString(db)});
    ASSERT_TRUE(py.waitForFinished(20000));
    // Python prints the string in double quotes because it contains single ones. The name is
    // intact, and the table still exists.
    EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), "[(\"it's'); DROP TABLE log; --\",)]");
}

// "Test" at a database server that never answers waits beside the window: the event loop goes on, the
// button reads "Stop" over the busy cursor, and a click on it, "Save" or closing the dialog drops the
// try (no message, even once its own time-out has ended it). Left alone it ends in the message it
// always gave.
TEST_F(OptionsButtons, OdbcTestWaitsBesideTheWindowAndStops) {
    if (nvtest::OdbcIni::DriverPath("psqlodbca.so").empty()) GTEST_SKIP() << "odbc-postgresql is not installed";
    nvtest::OdbcIni odbc(home.Path());
    // The local peer stands in for the silent server, so the try stays pending until it is dropped
    // or times out.
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    odbc.AddPostgres("silent", "127.0.0.1", silent.Port(), "db");
    // Waits until no worker runs, then 300 ms more, so that a result delivered late would reach
    // the prompt and be seen by the caller's check.
    const auto workersDone = [] {
        const bool done = nvtest::ProcessEventsUntil([] { return nv::ProcessWorkers().Running() == 0; }, 20000);
        nvtest::ProcessEventsUntil([] { return false; }, 300);  // a late delivery would come now
        return done;
    };
    // drop is the way the operator gives the try up; an empty one means it is left to its
    // time-out. saved tells whether the dialog must then end as accepted.
    struct Case {
        const char* name;
        std::function<void(nv::TOptionsForm&)> drop;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"its own button", [](nv::TOptionsForm& f) { static_cast<QPushButton*>(f.Control("odbcTestBtn"))->click(); },
         false},
        {"Save", [](nv::TOptionsForm& f) { f.findChild<QPushButton*>("FinishBtn")->click(); }, true},
        {"Escape", [](nv::TOptionsForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
        {"Cancel", [](nv::TOptionsForm& f) { f.findChild<QPushButton*>("CancelBtn")->click(); }, false},
        {"left alone", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt collects messages over the whole test, so it is emptied for each case to be
        // counted alone.
        prompt.asked.clear();
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        form.show();
        form.SetValue(Row("odbcSourceEdit"), {0, "silent"});
        form.SetValue(Row("odbcUserEdit"), {0, "me"});
        // A short time-out, so that the worker of a dropped try and the case left alone both end
        // soon.
        form.SetValue(Row("odbcTimeoutEdit"), {2, ""});
        auto* test = static_cast<QPushButton*>(form.Control("odbcTestBtn"));
        // Read before the click, which changes the caption to "Stop".
        const QString caption = test->text();
        test->click();
        // The click has already returned while the try still runs: it did not wait for the server.
        ASSERT_TRUE(form.OdbcTestBusy());
        int ticks = 0;
        QTimer ticker;
        // The timer can tick only while the event loop runs, so the count shows whether the window
        // stays responsive.
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        nvtest::ProcessEventsUntil([] { return false; }, 600);
        // A loop held by the try would tick once at most; a loaded machine may lose a few of the twelve.
        EXPECT_GE(ticks, 3);
        EXPECT_EQ(test->text(), "Stop");
        EXPECT_EQ(form.cursor().shape(), Qt::BusyCursor);
        if (!c.drop) {
            EXPECT_TRUE(nvtest::ProcessEventsUntil([&form] { return !form.OdbcTestBusy(); }, 20000));
            // The wait above ended by the try's own time-out, which must give exactly one message.
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text.rfind("Return code: -1\r\n", 0), 0u) << prompt.asked[0].text;
            EXPECT_EQ(test->text(), caption);
            continue;
        }
        c.drop(form);
        // Dropping frees the form at once; it does not wait for the worker, which may still sit in
        // its connection.
        EXPECT_FALSE(form.OdbcTestBusy());
        EXPECT_EQ(test->text(), caption);
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
        // Only "Save" accepts the dialog. Stopping by the button leaves it open, where the result
        // is still the initial Rejected.
        EXPECT_EQ(form.result() == QDialog::Accepted, c.saved);
        // The worker is given time to end, because only then could a dropped try still produce its
        // message.
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
    }

    // "Save" during a Test whose checks refuse: the Test is dropped first, then the check's message.
    prompt.asked.clear();
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    form.show();
    // Switching the ODBC log on makes "Save" check its source; with the log off an empty source
    // would pass.
    form.SetValue(Row("ODBClogChk"), {1, ""});
    form.SetValue(Row("odbcSourceEdit"), {0, "silent"});
    form.SetValue(Row("odbcTimeoutEdit"), {2, ""});
    auto* test = static_cast<QPushButton*>(form.Control("odbcTestBtn"));
    test->click();
    ASSERT_TRUE(form.OdbcTestBusy());
    // The try already runs with "silent", so emptying the box affects only the check made by
    // "Save".
    form.SetValue(Row("odbcSourceEdit"), {0, ""});
    EXPECT_FALSE(form.FinishBtnClick());
    EXPECT_FALSE(form.OdbcTestBusy());
    EXPECT_EQ(test->text(), "Test");
    // A refused save keeps the window open, although the try was dropped for it.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(workersDone());
    // The single message is the check's, so the dropped try added none.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Please, specify ODBC data source");
}

}  // namespace
