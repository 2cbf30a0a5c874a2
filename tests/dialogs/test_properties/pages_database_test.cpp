// The database pages: their checks, proposed names, histories and client-library warnings, the Oracle
// "Test" against the stand-in client library, the ODBC data sources against unixODBC (odbcinst as the
// oracle) and the ODBC query edited in its SQL dialog.
#include <QCheckBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <fstream>
#include <set>
#include <sstream>

#include "core/lists/agent_list.h"
#include "dialogs/test_subdialogs/sql_test_form.h"
#include "tests/dialogs/test_properties/page_check_cases.h"
#include "core/files/test_list_file.h"
#include "tests/support/qt_app.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/qt_wait.h"
#include "dialogs/test_properties/page_control_helpers.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

// Runs the database pages of the test property dialog the way a user would and compares messages,
// control contents and stored fields with expected values. Most tests open a dialog through RunNew
// or RunEdit, set controls by object name, press OK or a page button, and then read the resulting
// record from the shared list with Field. That list and the recorded prompts outlive a single
// dialog, so loops that count tests or messages clear them before each case. Pages are chosen by
// method number, for example 9 for Oracle and 22 for ODBC. The last two tests leave the dialog
// behind: one reads a saved list with Python, the other walks the page table.
class DatabasePagesTest : public nvtest::PageChecksTest {
protected:
    // Finds the field by name in the record's descriptor and returns string fields as they are and
    // other kinds as decimal text, so a port compares as "3306" and a set flag as "1". The name
    // must exist in the record, because a negative result of IndexOf would turn into a huge index
    // in the cast.
    static std::string Field(TCustomTest& t, const char* name) {
        TRecordView r = t.Params();
        const size_t i = static_cast<size_t>(r.Desc().IndexOf(name));
        return r.Field(i).Kind == TFieldKind::String ? r.GetText(i) : std::to_string(r.GetInt(i));
    }

    // The SQL dialog's OK as its button does it.
    static void AcceptSqlForm(QWidget* w) {
        // The cast gives null when some other window is on top, and the assertion then prints that
        // window's title. It leaves only this helper, not the lambda that called it.
        auto* f = qobject_cast<TSQLTestForm*>(w);
        ASSERT_NE(f, nullptr) << w->windowTitle().toStdString();
        // The form is closed only after TryAccept agrees; otherwise it stays open, just as it
        // would for a user.
        if (f->TryAccept()) f->accept();
    }
};

// Points the Oracle pages at a client library for the test's life (none, or the stand-in).
class OciLibrary {
public:
    // Sets process-wide environment variables, overwriting earlier values, so an object has to
    // exist before the dialog that should see it is opened. The password set here is the one the
    // successful Oracle login case types.
    explicit OciLibrary(const std::string& library, const std::string& log = "") {
        ::setenv("NORVANE_OCI_LIBRARY", library.c_str(), 1);
        ::setenv("NV_FAKE_OCI_PASSWORD", "tiger", 1);
        // Without a log path the log variable is left untouched, so callers interested only in
        // loading the library need not name a file.
        if (!log.empty()) ::setenv("NV_FAKE_OCI_LOG", log.c_str(), 1);
    }
    // Removes the variables instead of restoring earlier values. Two objects must therefore not
    // overlap in time, or the one destroyed first would take the settings of the other with it.
    ~OciLibrary() {
        for (const char* v : {"NORVANE_OCI_LIBRARY", "NV_FAKE_OCI_PASSWORD", "NV_FAKE_OCI_LOG"}) ::unsetenv(v);
    }
};

// Returns the whole content, line ends included. A file that cannot be opened gives an empty
// string and no error, so a caller sees it only through a text search that finds nothing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(DatabasePagesTest, ChecksGiveTheirMessageAndFocus) {
    // Builds the setter for a case that fills one control. The inner lambda copies both pointers
    // because it runs long after this call has returned; they point to string literals, which live
    // as long as the program.
    const auto server = [](const char* control, const char* text) {
        return [=](TNorvanDlg& d) { SetText(d, control, text); };
    };
    // An empty message means that OK must pass and add one test. RunChecks returns before it
    // compares the focus in that case, which is why nullptr is allowed there. The blank cases show
    // that spaces and tabs count as missing, and the InterBase case with only a server shows that
    // the database is the value the check requires.
    RunChecks({
        {"oracle without a server", 9, [](TNorvanDlg&) {}, "Please, specify a server", "orServerCombo"},
        {"oracle server blank", 9, server("orServerCombo", "   "), "Please, specify a server", "orServerCombo"},
        {"oracle with a server", 9, server("orServerCombo", "orcl"), "", nullptr},
        {"interbase without a database", 11, server("ibServerCombo", "fb"), "Please, specify a database", "ibBaseCombo"},
        {"interbase database blank", 11, server("ibBaseCombo", " \t"), "Please, specify a database", "ibBaseCombo"},
        {"interbase with a database and no server", 11, server("ibBaseCombo", "/db/x.fdb"), "", nullptr},
        // The other servers log in to their default database; even the server may stay empty.
        {"ms sql empty", 12, [](TNorvanDlg&) {}, "", nullptr},
        {"mysql empty", 13, [](TNorvanDlg&) {}, "", nullptr},
        {"postgresql empty", 14, [](TNorvanDlg&) {}, "", nullptr},
        {"sybase empty", 15, [](TNorvanDlg&) {}, "", nullptr},
        {"odbc without a data source", 22, [](TNorvanDlg&) {}, "Please, specify ODBC data source", "odbcSourceCombo"},
        {"odbc data source blank", 22, server("odbcSourceCombo", "  "), "Please, specify ODBC data source",
         "odbcSourceCombo"},
        {"odbc with a data source", 22, server("odbcSourceCombo", "lite"), "", nullptr},
    });
}

// Each case fills the listed controls in order, presses OK and compares the title, the comment and
// just the fields named in stored, so a case can leave out what it does not care about.
TEST_F(DatabasePagesTest, ProposedTitlesAndCommentsAndTrimmedFields) {
    struct Case {
        int method;
        std::vector<std::pair<const char*, const char*>> set;
        std::string title, comment;
        std::vector<std::pair<const char*, std::string>> stored;
    };
    // The first case shows the difference between fields: the user " scott " keeps its blanks in
    // the record. For InterBase the title comes from the server, "IBase fb1", and the comment from
    // the database, "/db/emp.fdb". Values that no control was given, such as port 3306 or timeout
    // 10, are the defaults of a new test.
    const std::vector<Case> cases = {
        {9, {{"orServerCombo", "orcl"}, {"orUserCombo", " scott "}}, "Oracle orcl", "orcl",
         {{"Server", "orcl"}, {"User", " scott "}}},
        {11, {{"ibServerCombo", "fb1"}, {"ibBaseCombo", "/db/emp.fdb"}}, "IBase fb1", "/db/emp.fdb",
         {{"Database", "/db/emp.fdb"}, {"Protocol", "0"}}},
        {12, {{"msServerCombo", "ms1"}, {"msBaseCombo", "master"}}, "MSSQL ms1", "master", {{"Server", "ms1"}}},
        {13, {{"myServerCombo", "my1"}, {"myBaseCombo", "shop"}}, "MySQL my1", "shop", {{"Port", "3306"}}},
        {14, {{"pgServerCombo", "pg1"}, {"pgBaseCombo", "app"}}, "Postgre pg1", "app", {{"Port", "5432"}}},
        {15, {{"SybServerCombo", "syb1"}, {"SybBaseCombo", "pubs"}}, "Sybase syb1", "pubs", {}},
        {22, {{"odbcSourceCombo", "lite"}}, "ODBC: lite", "ODBC: lite",
         {{"Datasource", "lite"}, {"Timeout", "10"}, {"ExecuteQuery", "1"}}},
        // Servers, databases and data sources are trimmed; the names proposed from them are not (a
        // title given here).
        {9, {{"HostTitleEd", "t"}, {"orServerCombo", " orcl "}}, "t", "", {{"Server", "orcl"}}},
        {11, {{"HostTitleEd", "t"}, {"ibServerCombo", " fb1\t"}, {"ibBaseCombo", " /db/emp.fdb "}}, "t", "",
         {{"Server", "fb1"}, {"Database", "/db/emp.fdb"}}},
        {14, {{"HostTitleEd", "t"}, {"pgServerCombo", "pg1 "}, {"pgBaseCombo", " app"}}, "t", "",
         {{"Server", "pg1"}, {"Database", "app"}}},
        {22, {{"HostTitleEd", "t"}, {"odbcSourceCombo", " lite "}}, "t", "", {{"Datasource", "lite"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The list is emptied so that index 0 below is the test this case has just added.
        tests.Clear(true);
        RunNew(c.method, [&](TNorvanDlg& d) {
            for (const auto& [control, text] : c.set) SetText(d, control, text);
            Ok(d);
        });
        // Has to be an assertion that stops the test, because GetTest(0) is used right after it.
        ASSERT_EQ(tests.Count(), 1);
        TCustomTest& t = *tests.GetTest(0);
        EXPECT_EQ(t.Title, c.title);
        EXPECT_EQ(t.Comment, c.comment);
        for (const auto& [field, value] : c.stored) EXPECT_EQ(Field(t, field), value) << field;
    }
}

// The values of the list's tests come back in the history combos of their method's page.
TEST_F(DatabasePagesTest, HistoriesTakeTheListsValues) {
    for (int m : {9, 11, 12, 13, 14, 15, 22}) {
        SCOPED_TRACE(m);
        tests.Clear(true);
        // The fixture test must be in the list before the dialog opens, since its values are what
        // the history combos are expected to offer.
        TCustomTest& fixture = AddFixtureTest(m, "history " + std::to_string(m));
        RunNew(m, [&](TNorvanDlg& d) {
            // Follows the page table's own feeds instead of a list of control names, so a feed
            // added to a page is covered without a change here. One field may feed several combos,
            // and each of them is checked.
            for (const THistoryFeed& feed : PageDesc(m).History)
                for (const char* control : feed.Controls) {
                    auto* combo = Find<QComboBox>(d, control);
                    ASSERT_NE(combo, nullptr);
                    // findText returns -1 when no item matches, so index 0 already counts as
                    // found. Numeric fields are compared by their decimal text.
                    EXPECT_GE(combo->findText(QString::fromStdString(Field(fixture, feed.Field))), 0) << control;
                }
        });
    }
}

TEST_F(DatabasePagesTest, PasswordsAreMaskedAndTypingStopsAtTheFieldsLength) {
    RunNew(13, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QLineEdit>(d, "myPswdEdit")->echoMode(), QLineEdit::Password);
        // A longer stored text is shown whole; typing cannot make a text longer than its field.
        auto* server = Find<QComboBox>(d, "myServerCombo");
        // 200 characters are more than the field holds, and setting them from code keeps them all.
        // One Backspace then leaves 199, so editing does not cut the text down to the limit
        // either.
        const QString longName(200, 'h');
        server->setEditText(longName);
        EXPECT_EQ(server->currentText(), longName);
        // Puts the cursor at the end without selecting anything, so that Backspace removes exactly
        // one character.
        server->lineEdit()->end(false);
        QTest::keyClick(server->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(server->currentText().size(), 199);
        // The field is emptied first so that the count starts at zero: of 170 typed characters 164
        // stay. The login below has its own limit and keeps 62 of 70.
        server->lineEdit()->clear();
        QTest::keyClicks(server->lineEdit(), QString(170, 's'));
        EXPECT_EQ(server->currentText().size(), 164);
        auto* login = Find<QComboBox>(d, "myLoginCombo");
        QTest::keyClicks(login->lineEdit(), QString(70, 'u'));
        EXPECT_EQ(login->currentText().size(), 62);
    });
}

// The warning shows when the page's client library cannot be used; here every library but Oracle's is
// installed.
TEST_F(DatabasePagesTest, ClientLibraryWarnings) {
    // Compared character for character with the label's text, so the CR LF pairs and the blank
    // line between heading and explanation are part of the expectation.
    const std::string oracleWarning =
        "Warning: Cannot load OCI.DLL\r\n\r\nThe test could not load the Oracle Call Interface library.\r\nThe "
        "Oracle client software might not be properly installed.";
    struct Case {
        const char* name;
        int method;
        std::string library;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"oracle without a client", 9, home_->Path() + "/no-such-libclntsh.so", oracleWarning},
        {"oracle with a client", 9, NV_FAKE_OCI, ""},
        {"interbase", 11, "", ""},
        {"ms sql", 12, "", ""},
        {"mysql", 13, "", ""},
        {"postgresql", 14, "", ""},
        {"sybase", 15, "", ""},
        {"odbc has none", 22, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop: the variables are set before the dialog opens and
        // removed before the next case sets its own.
        OciLibrary oci(c.library);
        RunNew(c.method, [&](TNorvanDlg& d) {
            auto* memo = Find<QLabel>(d, "WarnMemo");
            EXPECT_EQ(memo->text().toStdString(), c.warning);
            // The label has to be hidden as well as empty when there is nothing to warn about. The
            // check runs inside the step because isVisible is true only while the dialog itself is
            // shown.
            EXPECT_EQ(memo->isVisible(), !c.warning.empty());
        });
    }
    // A missing library does not keep the test from being stored.
    OciLibrary none(home_->Path() + "/no-such-libclntsh.so");
    tests.Clear(true);
    RunNew(9, [&](TNorvanDlg& d) {
        SetText(d, "orServerCombo", "orcl");
        Ok(d);
    });
    EXPECT_EQ(tests.Count(), 1);
}

TEST_F(DatabasePagesTest, OracleTestLogsInWithThePagesValues) {
    const std::string log = home_->Path() + "/oci.log";
    struct Case {
        const char* name;
        std::string library;
        const char* password;
        std::vector<std::string> messages;
    };
    // An empty message list stands for a successful login, which is silent. The other two cases
    // differ from it in one input each, the password or the library path.
    const std::vector<Case> cases = {
        {"logged in: nothing to say", NV_FAKE_OCI, "tiger", {}},
        {"refused", NV_FAKE_OCI, "wrong", {"Oracle error #1017: ORA-01017: invalid username/password; logon denied"}},
        {"no client library", home_->Path() + "/no-such-libclntsh.so", "tiger", {"Cannot load OCI dll !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncates the log, so the calls found below belong to this case and not to the one
        // before it.
        std::ofstream(log, std::ios::trunc).close();
        OciLibrary oci(c.library, log);
        prompt.asked.clear();
        RunNew(9, [&](TNorvanDlg& d) {
            SetText(d, "orServerCombo", "db.example:1521/orcl");
            SetText(d, "orUserCombo", "scott");
            SetText(d, "orPswdEdit", c.password);
            Click(d, "OracleTestBtn");
            // The login runs beside the window; its message comes while the dialog is open.
            EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageRequestBusy(d.Page(9)); }, 10000));
            // Both cursors are checked after the request has ended: the application-wide override
            // must be gone, and the dialog's own shape must be the arrow again.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
        });
        // Compares the complete list of messages, so a second or unexpected message fails the case
        // just as a missing one does.
        EXPECT_EQ(nvtest::Messages(prompt), c.messages);
        if (c.library == NV_FAKE_OCI) {
            const std::string calls = ReadFile(log);
            EXPECT_NE(calls.find("OCIServerAttach db.example:1521/orcl\n"), std::string::npos) << calls;
            EXPECT_NE(calls.find("OCIAttrSet user=scott\n"), std::string::npos) << calls;
            EXPECT_EQ(calls.find("BAD"), std::string::npos) << calls;
        }
    }
}

// The data sources come from unixODBC on the first drop-down of an empty list, as odbcinst lists them;
// a second drop-down does not read them again.
TEST_F(DatabasePagesTest, OdbcSourcesAreReadOnTheFirstDropDown) {
    // The sources must be set up before odbcinst runs and before the dialog opens, since both
    // lists are compared with each other.
    nvtest::OdbcIni ini(home_->Path());
    ini.AddSqlite("lite-one", home_->Path() + "/one.db");
    ini.AddSqlite("lite-two", home_->Path() + "/two.db");
    std::vector<std::string> expected;
    // Keeps only lines in brackets and strips the first and last character: "[lite-one]" has 10
    // characters, so substr(1, 8) gives "lite-one".
    std::istringstream listed(nvtest::RunTool("odbcinst -q -s"));
    for (std::string line; std::getline(listed, line);)
        if (line.size() > 2 && line.front() == '[') expected.push_back(line.substr(1, line.size() - 2));
    // Checks the tool's answer itself first. Without this, two empty lists would agree later and
    // the test would prove nothing.
    ASSERT_EQ(expected, (std::vector<std::string>{"lite-one", "lite-two"}));
    RunNew(22, [&](TNorvanDlg& d) {
        auto* combo = Find<QComboBox>(d, "odbcSourceCombo");
        // The typed text is there to show that filling the list does not replace what the user has
        // entered.
        combo->setEditText("typed");
        EXPECT_EQ(combo->count(), 0);
        combo->showPopup();
        combo->hidePopup();
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
        EXPECT_EQ(items, expected);
        EXPECT_EQ(combo->currentText(), "typed");
        // Taking out one of the two items makes a second read visible: the count would go back to
        // 2, while 1 shows that the list was left alone.
        combo->removeItem(0);
        combo->showPopup();
        combo->hidePopup();
        EXPECT_EQ(combo->count(), 1);
    });
}

// The query typed on two lines is stored as one statement: each line break becomes one blank. The page's
// connection fields go into the SQL dialog and come back from it; the result check goes into the test.
TEST_F(DatabasePagesTest, OdbcQueryEditedInTheSqlDialog) {
    struct Case {
        const char* name;
        QString typed;
        std::string stored;
    };
    // The CR LF case has two line breaks and expects two blanks, so each pair counts as one break
    // and not as two.
    const std::vector<Case> cases = {
        {"two lines", "SELECT a\nFROM b", "SELECT a FROM b"},
        {"CR LF", "SELECT a\r\nFROM b\r\nWHERE c = 1", "SELECT a FROM b WHERE c = 1"},
        {"one line", "SELECT 1", "SELECT 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests.Clear(true);
        RunNew(22, [&](TNorvanDlg& d) {
            nvtest::ModalDriver inner;  // the SQL dialog opens inside the step
            SetText(d, "odbcSourceCombo", "lite");
            SetText(d, "odbcLoginEdit", "reader");
            SetText(d, "odbcPswdEdit", "secret");
            Find<QSpinBox>(d, "odbcTimeoutEdit")->setValue(25);
            // The handler has to be queued before the click, because the SQL dialog opens and
            // closes within the click. It first checks what the page handed over, then changes the
            // form and accepts it.
            inner.Then([&](QWidget* w) {
                auto* f = qobject_cast<TSQLTestForm*>(w);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->DataSource()->currentText(), "lite");
                EXPECT_EQ(f->Login()->currentText(), "reader");
                EXPECT_EQ(f->Password()->text(), "secret");
                EXPECT_EQ(f->Timeout()->value(), 25);
                EXPECT_TRUE(f->ExecuteQuery()->isChecked());
                EXPECT_FALSE(f->UseAgent);
                f->DataSource()->setEditText("lite2");
                f->Query()->setPlainText(c.typed);
                f->CheckField()->setChecked(true);
                // Row 2, column 3 and condition index 4 differ from one another, so a mix-up
                // between these three fields would show in the stored record.
                f->Row()->setValue(2);
                f->Col()->setValue(3);
                f->Condition()->setCurrentIndex(4);
                f->Sample()->setText("ok");
                f->EmptyStatus()->setCurrentIndex(2);
                AcceptSqlForm(w);
            });
            Click(d, "odbcEditBtn");
            EXPECT_TRUE(inner.Done());
            // Read before OK is pressed: the accepted values must already show on the page, with
            // the query in its one-line form.
            EXPECT_EQ(Find<QComboBox>(d, "odbcSourceCombo")->currentText(), "lite2");
            EXPECT_EQ(Find<QPlainTextEdit>(d, "odbcMemo")->toPlainText().toStdString(), c.stored);
            Ok(d);
        });
        ASSERT_EQ(tests.Count(), 1);
        TCustomTest& t = *tests.GetTest(0);
        EXPECT_EQ(Field(t, "SQLQuery"), c.stored);
        EXPECT_EQ(Field(t, "Datasource"), "lite2");
        EXPECT_EQ(Field(t, "Login"), "reader");
        EXPECT_EQ(Field(t, "Password"), "secret");
        EXPECT_EQ(Field(t, "Timeout"), "25");
        EXPECT_EQ(Field(t, "ExecuteQuery"), "1");
        EXPECT_EQ(Field(t, "CheckField"), "1");
        EXPECT_EQ(Field(t, "FieldRow"), "2");
        EXPECT_EQ(Field(t, "FieldCol"), "3");
        EXPECT_EQ(Field(t, "Condition"), "4");
        EXPECT_EQ(Field(t, "Value"), "ok");
        EXPECT_EQ(Field(t, "EmptyStatus"), "2");
    }
}

TEST_F(DatabasePagesTest, OdbcQueryBoxAndEditButton) {
    TCustomTest& test = AddFixtureTest(22, "odbc");
    const std::string query = Field(test, "SQLQuery");
    // Connection only: loading does not open the dialog; Edit checks the box, which opens it; Cancel
    // changes nothing in the test.
    {
        // Writes straight into the test's record, so the dialog opened next loads a test whose
        // query is switched off.
        TRecordView r = test.Params();
        r.SetInt(static_cast<size_t>(r.Desc().IndexOf("ExecuteQuery")), 0);
    }
    RunEdit(test, [&](TNorvanDlg& d) {
        nvtest::ModalDriver inner;
        auto* check = Find<QCheckBox>(d, "odbcSQLChk");
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(Find<QPlainTextEdit>(d, "odbcMemo")->toPlainText().toStdString(), query);
        EXPECT_TRUE(Find<QPlainTextEdit>(d, "odbcMemo")->isReadOnly());
        bool opened = false;
        inner.Then([&](QWidget* w) {
            opened = true;
            auto* f = qobject_cast<TSQLTestForm*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Query()->toPlainText().toStdString(), query);
            // This text must not survive: the form is rejected, and the query compared after OK is
            // still the fixture's own.
            f->Query()->setPlainText("DROP TABLE t");
            f->reject();
        });
        Click(d, "odbcEditBtn");
        EXPECT_TRUE(opened);
        // The box stays checked although the SQL dialog was cancelled; cancelling drops the edits
        // in the form, not the choice to run a query.
        EXPECT_TRUE(check->isChecked());
        // Choosing "Check connection only" in the dialog clears the box.
        inner.Then([&](QWidget* w) {
            auto* f = qobject_cast<TSQLTestForm*>(w);
            ASSERT_NE(f, nullptr);
            f->ConnectionOnly()->setChecked(true);
            AcceptSqlForm(w);
        });
        Click(d, "odbcEditBtn");
        EXPECT_FALSE(check->isChecked());
        // A click that checks the box opens the dialog by itself.
        inner.Then([&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        // Clicks near the left edge at half height, where the box is drawn. The middle of a widget
        // wider than its label could fall outside the part that reacts to clicks.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        EXPECT_TRUE(check->isChecked());
        EXPECT_TRUE(inner.Done());
        Ok(d);
    });
    EXPECT_EQ(Field(test, "SQLQuery"), query);
    // The last click checked the box, so OK stores 1 where the test began with 0, even though both
    // cancelled dialogs left the query alone.
    EXPECT_EQ(Field(test, "ExecuteQuery"), "1");
}

// After "New test" the page writes into the next test, never into the one just added.
TEST_F(DatabasePagesTest, OdbcQueryAfterNewTestGoesIntoTheNextTest) {
    RunNew(22, [&](TNorvanDlg& d) {
        nvtest::ModalDriver inner;
        SetText(d, "odbcSourceCombo", "lite");
        for (const char* q : {"SELECT 1", "SELECT 2"}) {
            inner.Then([q](QWidget* w) {
                auto* f = qobject_cast<TSQLTestForm*>(w);
                ASSERT_NE(f, nullptr);
                f->Query()->setPlainText(q);
                AcceptSqlForm(w);
            });
            Click(d, "odbcEditBtn");
            // Only the first pass presses the add button, which stores the test and keeps the
            // dialog open for the next one. The data source is entered again for that next test,
            // and the second pass ends with OK after the loop.
            if (std::string(q) == "SELECT 1") {
                SetText(d, "HostTitleEd", "first");
                Click(d, "AddBtn");
                SetText(d, "odbcSourceCombo", "lite");
            }
        }
        SetText(d, "HostTitleEd", "second");
        Ok(d);
    });
    // One test comes from the add button and one from OK. Had the page kept writing to the first
    // test, its query would now be "SELECT 2".
    ASSERT_EQ(tests.Count(), 2);
    EXPECT_EQ(tests.GetTest(0)->Title, "first");
    EXPECT_EQ(Field(*tests.GetTest(0), "SQLQuery"), "SELECT 1");
    EXPECT_EQ(Field(*tests.GetTest(1), "SQLQuery"), "SELECT 2");
}

// A test run through an agent tries its query through that agent.
TEST_F(DatabasePagesTest, OdbcDialogGetsTheChosenAgent) {
    TOXARec agent;
    agent.Name = "branch";
    agent.Address = "10.1.2.3";
    agent.Port = 5541;
    AgentsList->Add(agent, false);
    RunNew(22, [&](TNorvanDlg& d) {
        nvtest::ModalDriver inner;
        auto* agents = Find<QComboBox>(d, "AgentCombo");
        // Picks the last entry, which relies on the agent added above being listed at the end of
        // the combo.
        agents->setCurrentIndex(agents->count() - 1);
        inner.Then([&](QWidget* w) {
            auto* f = qobject_cast<TSQLTestForm*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(f->UseAgent);
            EXPECT_EQ(f->Agent.Address, "10.1.2.3");
            EXPECT_EQ(f->Agent.Port, 5541);
            f->reject();
        });
        Click(d, "odbcEditBtn");
    });
}

// Compares nothing itself: it opens each page with a title filled in and saves a picture under a
// name ending in the method number, such as test_properties_page_9.
TEST_F(DatabasePagesTest, PagesAreDrawn) {
    for (int m : {9, 11, 12, 13, 14, 15, 22}) {
        RunNew(m, [&](TNorvanDlg& d) {
            SetText(d, "HostTitleEd", "drawn");
            nvtest::SaveShot(d, ("test_properties_page_" + std::to_string(m)).c_str());
        });
    }
}

}  // namespace

namespace {

// What the pages stored, saved by the program's list writer and read back by the Python reader.
TEST_F(DatabasePagesTest, SavedListReadByPython) {
    RunNew(22, [&](TNorvanDlg& d) {
        nvtest::ModalDriver inner;
        // The blanks around the name are deliberate input: the file must hold the trimmed "lite".
        SetText(d, "odbcSourceCombo", " lite ");
        SetText(d, "HostTitleEd", "odbc two lines");
        inner.Then([](QWidget* w) {
            auto* f = qobject_cast<TSQLTestForm*>(w);
            ASSERT_NE(f, nullptr);
            f->Query()->setPlainText("SELECT a\nFROM b");
            f->CheckField()->setChecked(true);
            f->Row()->setValue(5);
            AcceptSqlForm(w);
        });
        Click(d, "odbcEditBtn");
        Ok(d);
    });
    RunNew(13, [&](TNorvanDlg& d) {
        SetText(d, "myServerCombo", "db.example");
        Find<QSpinBox>(d, "myPortEdit")->setValue(3310);
        SetText(d, "myBaseCombo", "shop");
        SetText(d, "myLoginCombo", "reader");
        SetText(d, "myPswdEdit", "pw");
        Ok(d);
    });
    // The ODBC test was added first, so it is entry 0 in the saved file and the MySQL test is
    // entry 1.
    ASSERT_EQ(tests.Count(), 2);
    const std::string path = home_->Path() + "/saved.nvl";
    SaveTestListFile(path, folders, tests);
    const auto saved = nvtest::ReadNvlWithPython(path);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Common.at("Method"), "22");
    EXPECT_EQ(saved[0].Common.at("Title"), "odbc two lines");
    EXPECT_EQ(saved[0].Params.at("Datasource"), "lite");
    EXPECT_EQ(saved[0].Params.at("SQLQuery"), "SELECT a FROM b");
    EXPECT_EQ(saved[0].Params.at("ExecuteQuery"), "1");
    EXPECT_EQ(saved[0].Params.at("CheckField"), "1");
    EXPECT_EQ(saved[0].Params.at("FieldRow"), "5");
    // The timeout was never touched in the dialog, so 10 is the default of a new test, written out
    // like any other value. The title checked for the MySQL test was not typed either; it was
    // proposed from the server.
    EXPECT_EQ(saved[0].Params.at("Timeout"), "10");
    EXPECT_EQ(saved[1].Common.at("Method"), "13");
    EXPECT_EQ(saved[1].Common.at("Title"), "MySQL db.example");
    EXPECT_EQ(saved[1].Common.at("Comment"), "shop");
    const std::map<std::string, std::string> mysql = {
        {"Server", "db.example"}, {"Port", "3310"}, {"Database", "shop"}, {"User", "reader"}, {"Password", "pw"}};
    for (const auto& [field, value] : mysql) EXPECT_EQ(saved[1].Params.at(field), value) << field;
}

}  // namespace

namespace {

// Each field of these methods' records is bound by a row, moved by the page itself or edited in a
// sub-dialog (listed as such); reserved bytes and strings stay as read.
TEST(DatabaseAndMailPageTable, EveryFieldIsBoundOrListed) {
    // Needs no dialog: it gathers the fields named by the page's rows and its OtherFields list and
    // then requires each field of the record, apart from the skipped kinds, to be among them.
    for (int m : {9, 11, 12, 13, 14, 15, 22, 23, 24, 25, 27}) {
        SCOPED_TRACE(m);
        const TPageDesc& page = PageDesc(m);
        auto test = CreateTestByMethod(m);
        const TRecordView record = test->Params();
        std::set<std::string> covered;
        for (const TPageRow& row : page.Rows)
            if (row.Field) covered.insert(row.Field);
        for (const char* f : page.OtherFields) {
            EXPECT_GE(record.Desc().IndexOf(f), 0) << f;
            // insert reports false when the name is already in the set, so a field may not be both
            // bound by a row and listed, nor be listed twice.
            EXPECT_TRUE(covered.insert(f).second) << f << " is bound by a row";
        }
        for (size_t i = 0; i < record.Count(); ++i) {
            const TFieldDesc& f = record.Field(i);
            if (f.Kind == TFieldKind::Reserved || f.Kind == TFieldKind::ReservedString || f.Kind == TFieldKind::VersionGate)
                continue;
            EXPECT_TRUE(covered.count(f.Name)) << f.Name;
        }
    }
}

}  // namespace
