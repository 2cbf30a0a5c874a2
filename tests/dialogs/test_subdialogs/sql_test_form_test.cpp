// The ODBC test dialog: the builder's record kept byte for byte and changed one field per control; the
// data sources of a private odbc.ini against odbcinst; Test on an SQLite database through its ODBC
// driver, and through the fake agent (the request bytes it received).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>

#include "core/base/prompt.h"
#include "dialogs/test_subdialogs/sql_test_form.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/qt_app.h"
#include "tests/support/fake_agent.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/temp_home.h"
#include "tests/support/qt_wait.h"
#include "tests/support/silent_peer.h"
#include "engine/cycle/synchronize.h"
#include <QTimer>
#include <QDialogButtonBox>
#include <memory>
#include <QPushButton>

using namespace nv;

namespace {

// Test runs beside the window: each call waits for its outcome.
void TestAndWait(TSQLTestForm& f) {
    // RunTest only starts the try; its outcome arrives through the event loop, so events must be
    // processed until Testing() turns false. A try refused for an empty query leaves it false from
    // the start. The button must read "Test" again in either case.
    f.RunTest();
    EXPECT_TRUE(nvtest::ProcessEventsUntil([&f] { return !f.Testing(); }, 20000));
    EXPECT_EQ(f.TestButton()->text(), "Test");
}

// Declare it before the form, as each test here does: locals are destroyed in reverse order, so
// the form goes first and never outlives the prompt it asks.
struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

}  // namespace

TEST(SqlTestForm, OkWithoutChangeKeepsTheRecordAndEachControlChangesItsField) {
    nvtest::QtApp();
    const TODBCRec base = nvtest::BuilderRecord<TODBCRec>(22);
    auto run = [&](const std::function<void(TSQLTestForm&)>& act) {
        TSQLTestForm f;
        f.LoadFrom(base);
        act(f);
        // The copy of base carries the fields StoreTo leaves alone, so any difference in the bytes
        // comes from StoreTo itself.
        TODBCRec out = base;
        f.StoreTo(out);
        return nvtest::RecordBytes(out);
    };
    EXPECT_EQ(run([](TSQLTestForm&) {}), nvtest::RecordBytes(base));
    struct Change {
        const char* what;
        std::function<void(TSQLTestForm&)> act;
        std::function<void(TODBCRec&)> expect;
    };
    // List positions are stored as they are, so index 5 gives Condition 5, and the timeout is
    // stored without scaling. Check boxes and the mode are stored as numbers, 0 for off or
    // connection only.
    const std::vector<Change> changes = {
        {"dsn", [](TSQLTestForm& f) { f.DataSource()->setEditText("lite"); }, [](TODBCRec& r) { r.Datasource = "lite"; }},
        {"login", [](TSQLTestForm& f) { f.Login()->setEditText("sa"); }, [](TODBCRec& r) { r.Login = "sa"; }},
        {"password", [](TSQLTestForm& f) { f.Password()->setText("pw"); }, [](TODBCRec& r) { r.Password = "pw"; }},
        {"timeout", [](TSQLTestForm& f) { f.Timeout()->setValue(42); }, [](TODBCRec& r) { r.Timeout = 42; }},
        {"mode", [](TSQLTestForm& f) { f.ConnectionOnly()->setChecked(true); }, [](TODBCRec& r) { r.ExecuteQuery = 0; }},
        {"query", [](TSQLTestForm& f) { f.Query()->setPlainText("select 1"); }, [](TODBCRec& r) { r.SQLQuery = "select 1"; }},
        {"check field", [](TSQLTestForm& f) { f.CheckField()->setChecked(false); }, [](TODBCRec& r) { r.CheckField = 0; }},
        {"row", [](TSQLTestForm& f) { f.Row()->setValue(3); }, [](TODBCRec& r) { r.FieldRow = 3; }},
        {"col", [](TSQLTestForm& f) { f.Col()->setValue(4); }, [](TODBCRec& r) { r.FieldCol = 4; }},
        {"condition", [](TSQLTestForm& f) { f.Condition()->setCurrentIndex(5); }, [](TODBCRec& r) { r.Condition = 5; }},
        {"sample", [](TSQLTestForm& f) { f.Sample()->setText("x"); }, [](TODBCRec& r) { r.Value = "x"; }},
        {"empty status", [](TSQLTestForm& f) { f.EmptyStatus()->setCurrentIndex(2); }, [](TODBCRec& r) { r.EmptyStatus = 2; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TODBCRec want = base;
        c.expect(want);
        EXPECT_EQ(run(c.act), nvtest::RecordBytes(want));
    }
}

TEST(SqlTestForm, DataSourcesTestLocallyAndOkRule) {
    nvtest::QtApp();
    nvtest::TempHome home;
    // The ini is built on the temporary home's path, so it must come after home and be destroyed
    // before it.
    nvtest::OdbcIni ini{home.Path()};
    if (nvtest::OdbcIni::DriverPath("libsqlite3odbc.so").empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    const std::string db = home.File("t.db");
    const std::string made = nvtest::RunTool("sqlite3 " + db +
                                             " \"create table t (a integer, b varchar(20)); insert into t values (6, 'six'), (7, 'seven'); select count(*) from t;\"");
    // The tool prints the row count, so "2\n" shows that the table was made and both rows are in
    // it before the dialog is tried on it.
    ASSERT_EQ(made, "2\n");
    ini.AddSqlite("lite", db);
    // No table is made in this one; it only gives the list a second name to compare.
    ini.AddSqlite("other", home.File("o.db"));
    PromptScope p;
    TSQLTestForm f;
    TODBCRec rec{};
    rec.Timeout = 5;
    rec.ExecuteQuery = 1;
    // Row and column count from 1: row 2 of (6, 'six'), (7, 'seven') is the second pair, and its
    // column 2 is "seven".
    rec.FieldRow = 2;
    rec.FieldCol = 2;
    f.LoadFrom(rec);
    f.FillDataSources();
    std::vector<std::string> ours;
    // odbcinst prints each name in square brackets, so the dialog's names get them too. Comparing
    // the vectors checks the order as well as the names.
    for (int i = 0; i < f.DataSource()->count(); ++i) ours.push_back("[" + f.DataSource()->itemText(i).toStdString() + "]");
    std::vector<std::string> oracle;
    std::istringstream s(nvtest::RunTool("odbcinst -q -s -h"));
    for (std::string line; std::getline(s, line);)
        if (!line.empty()) oracle.push_back(line);
    EXPECT_EQ(ours, oracle);

    // OK and Test refuse an empty query in query mode.
    EXPECT_FALSE(f.TryAccept());
    TestAndWait(f);
    ASSERT_EQ(p.prompt.asked.size(), 2u);
    EXPECT_EQ(p.prompt.asked[0].text, "Please, provide an SQL query or select the \"Check connection only\" option");

    f.DataSource()->setEditText("lite");
    // The line break within the query must not keep it from running.
    f.Query()->setPlainText("select a, b\nfrom t");
    f.CheckField()->setChecked(true);
    TestAndWait(f);
    f.CheckField()->setChecked(false);
    TestAndWait(f);
    f.ConnectionOnly()->setChecked(true);
    TestAndWait(f);
    // Back to query mode, since the run before left the dialog on connection only and would never
    // have sent this query.
    f.ExecuteQuery()->setChecked(true);
    f.Query()->setPlainText("select * from nosuch");
    TestAndWait(f);
    // Two refusals and four runs make six messages, so the runs have indexes 2 to 5 in the order
    // they were started.
    ASSERT_EQ(p.prompt.asked.size(), 6u);
    EXPECT_EQ(p.prompt.asked[2].text, "Query executed, value in the field specified: seven");
    EXPECT_EQ(p.prompt.asked[3].text, "Query executed");
    EXPECT_EQ(p.prompt.asked[4].text, "ODBC connection established");
    // rfind with position 0 tests for a beginning. The rest of the text comes from the driver, so
    // only the prefix and one phrase are checked.
    EXPECT_EQ(p.prompt.asked[5].text.rfind("Error -1: ", 0), 0u) << p.prompt.asked[5].text;
    EXPECT_NE(p.prompt.asked[5].text.find("no such table"), std::string::npos);
    nvtest::SaveShot(f, "sql_test_form");
}

TEST(SqlTestForm, TestThroughTheAgentSendsTheQueryAndField) {
    nvtest::QtApp();
    nvtest::FakeAgent agent("pw");
    PromptScope p;
    TSQLTestForm f;
    f.UseAgent = true;
    f.Agent.Address = "127.0.0.1";
    f.Agent.Port = agent.Port();
    // This has to match the password the fake agent was created with.
    f.Agent.Password = "pw";
    f.Agent.Timeout = 3000;
    TODBCRec rec{};
    rec.Datasource = "dsn";
    rec.Login = "me";
    rec.Password = "secret";
    rec.Timeout = 12;
    // Connection only is chosen although row, column and field check are set, so the first request
    // shows that they are not sent in this mode.
    rec.ExecuteQuery = 0;
    rec.FieldRow = 2;
    rec.FieldCol = 3;
    rec.CheckField = 1;
    f.LoadFrom(rec);
    agent.SetReply("TEST-ODBC", "200 Ok\nfine\n");
    TestAndWait(f);  // check connection only
    f.ExecuteQuery()->setChecked(true);
    f.Query()->setPlainText("select 1\nfrom t");
    // The value comes percent-encoded and with a space on either side; the message expected below
    // has it decoded and trimmed.
    agent.SetReply("TEST-ODBC", "200 Ok\nfine\n line%0D%0Atwo \n");
    TestAndWait(f);
    agent.SetReply("TEST-ODBC", "501 Wrong parameter\n");
    TestAndWait(f);
    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The request holds one value per line: data source, login, password, timeout, query, row and
    // column. For connection only the query is empty and both numbers are -1.
    EXPECT_EQ(requests[0].Text, "TEST-ODBC\ndsn\nme\nsecret\n12\n\n-1\n-1\n\r");
    // A line break inside the query would split it over two lines of the request, so "select
    // 1\nfrom t" is sent as "select 1 from t".
    EXPECT_EQ(requests[1].Text, "TEST-ODBC\ndsn\nme\nsecret\n12\nselect 1 from t\n2\n3\n\r");
    ASSERT_EQ(p.prompt.asked.size(), 3u);
    EXPECT_EQ(p.prompt.asked[0].text, "OXA: ODBC connection established");
    EXPECT_EQ(p.prompt.asked[1].text, "OXA: Query executed, value in the field specified: line\r\ntwo");
    // An error reply is shown whole behind the prefix, its line break included.
    EXPECT_EQ(p.prompt.asked[2].text, "OXA: 501 Wrong parameter\n");
}

// Test at a database server or agent that takes the connection and never answers waits beside the
// window: the event loop goes on, the button reads "Stop" over the busy cursor, and a click on it, OK or
// closing the dialog drops the try (no message, even once its own time-out has ended it). Left alone it
// ends in the message it always gave.
TEST(SqlTestForm, TestWaitsBesideTheWindowAndStops) {
    nvtest::QtApp();
    nvtest::TempHome home;
    nvtest::OdbcIni ini{home.Path()};
    if (nvtest::OdbcIni::DriverPath("psqlodbca.so").empty()) GTEST_SKIP() << "odbc-postgresql is not installed";
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    ini.AddPostgres("silent", "127.0.0.1", silent.Port(), "db");
    PromptScope p;
    // Waits for the workers to end, then processes events for 300 ms more, since a predicate that
    // is always false turns the call into a fixed delay. The first result is kept because the
    // second call can't succeed.
    const auto workersDone = [] {
        const bool done = nvtest::ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 20000);
        nvtest::ProcessEventsUntil([] { return false; }, 300);  // a late delivery would come now
        return done;
    };
    struct Case {
        const char* name;
        bool agent;
        std::string timedOutStart;  // how the message of a try left to its time-out begins
    };
    // The same silent port serves as the database server in the first case and as the agent in the
    // second; only the beginning of the message tells the two ways apart.
    for (const Case& c : {Case{"this computer", false, "Error "}, Case{"through the agent", true, "OXA: "}}) {
        SCOPED_TRACE(c.name);
        p.prompt.asked.clear();
        // Held by pointer so that the dialog can be destroyed at a chosen moment while a try is
        // still running.
        auto f = std::make_unique<TSQLTestForm>();
        f->UseAgent = c.agent;
        f->Agent.Address = "127.0.0.1";
        f->Agent.Port = silent.Port();
        // The limits are short so that a try left alone ends well within the 20-second waits
        // below.
        f->Agent.Timeout = 2000;
        TODBCRec rec{};
        rec.Datasource = "silent";
        rec.Login = "me";
        rec.Timeout = 2;
        rec.ExecuteQuery = 0;
        f->LoadFrom(rec);
        f->show();
        QPushButton* test = f->TestButton();
        test->click();
        ASSERT_TRUE(f->Testing());
        // A 50 ms timer can fire about 20 times in the second that follows. Asking for 10 leaves
        // room for a slow machine, while a blocked event loop would give hardly any.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        nvtest::ProcessEventsUntil([] { return false; }, 1000);
        EXPECT_GE(ticks, 10);
        EXPECT_EQ(test->text(), "Stop");
        EXPECT_EQ(f->cursor().shape(), Qt::BusyCursor);
        // The same button now means stop. Testing() must be false at once, even if the worker
        // behind it is still running; workersDone then waits for that worker and for any message
        // it might bring.
        test->click();
        EXPECT_FALSE(f->Testing());
        EXPECT_EQ(test->text(), "Test");
        EXPECT_EQ(f->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(p.prompt.asked.empty()) << p.prompt.asked.front().text;

        // Left alone: the message of today.
        test->click();
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&f] { return !f->Testing(); }, 20000));
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text.rfind(c.timedOutStart, 0), 0u) << p.prompt.asked[0].text;
        p.prompt.asked.clear();

        // OK drops it first, then checks: an empty query keeps the dialog open with the check's message.
        f->ExecuteQuery()->setChecked(true);
        f->Query()->setPlainText("select 1");
        test->click();
        ASSERT_TRUE(f->Testing());
        // The query is emptied only once the try is running, because Test would refuse to start
        // without one. OK then has both a try to drop and a query to refuse.
        f->Query()->setPlainText("");
        f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(f->Testing());
        EXPECT_EQ(test->text(), "Test");
        EXPECT_TRUE(f->isVisible());
        // Exactly one message: a second would be the outcome of the dropped try.
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text,
                  "Please, provide an SQL query or select the \"Check connection only\" option");
        p.prompt.asked.clear();
        // The query is empty now, so the next click can start a try only in connection-only mode.
        f->ConnectionOnly()->setChecked(true);
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(p.prompt.asked.empty()) << p.prompt.asked.front().text;

        // Closing the dialog (Escape, Cancel) drops it; so does its end.
        test->click();
        ASSERT_TRUE(f->Testing());
        // reject closes the dialog without destroying it, so its state can still be read and the
        // button clicked again.
        f->reject();
        EXPECT_FALSE(f->Testing());
        EXPECT_EQ(test->text(), "Test");
        test->click();
        ASSERT_TRUE(f->Testing());
        // Destroys the dialog with the try still running; its late outcome must not reach the dead
        // form. The test pointer dangles from here on.
        f.reset();
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(p.prompt.asked.empty()) << p.prompt.asked.front().text;
    }
}

// Test through an agent that takes the connection and never answers (its time-out two minutes) ends soon
// after its stop, whichever way it is dropped: the button, OK, closing the dialog or its end. No message
// comes, and the worker is gone within a few seconds, not at the agent's time-out.
TEST(SqlTestForm, TestThroughASilentAgentEndsSoonAfterItsStop) {
    nvtest::QtApp();
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    PromptScope p;
    using Clock = std::chrono::steady_clock;
    // Each drop takes the pointer itself by reference, because the last one destroys the dialog
    // and leaves the pointer null.
    const struct {
        const char* how;
        std::function<void(std::unique_ptr<TSQLTestForm>&)> drop;
    } cases[] = {
        {"the Stop button", [](std::unique_ptr<TSQLTestForm>& f) { f->TestButton()->click(); }},
        {"OK",
         [](std::unique_ptr<TSQLTestForm>& f) {
             f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         }},
        {"Cancel", [](std::unique_ptr<TSQLTestForm>& f) { f->reject(); }},
        {"the dialog's end", [](std::unique_ptr<TSQLTestForm>& f) { f.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        p.prompt.asked.clear();
        auto f = std::make_unique<TSQLTestForm>();
        f->UseAgent = true;
        f->Agent.Address = "127.0.0.1";
        f->Agent.Port = silent.Port();
        f->Agent.Password = "pw";
        // Two minutes is far beyond both the 20-second wait and the 3-second limit below, so a
        // worker that ends in time can't have ended by this time-out.
        f->Agent.Timeout = 120000;
        TODBCRec rec{};
        rec.Datasource = "dsn";
        rec.Timeout = 2;
        f->LoadFrom(rec);
        f->show();
        f->TestButton()->click();
        ASSERT_TRUE(f->Testing());
        // Gives the worker time to connect and start waiting for the reply, so the drop meets it
        // in that wait.
        nvtest::ProcessEventsUntil([] { return false; }, 300);
        // Exactly one also shows that the case before left no worker behind.
        ASSERT_EQ(ProcessWorkers().Running(), 1);
        // Taken before the drop, so that a drop which itself blocked, such as a destructor waiting
        // for the worker, would count too.
        const auto dropped = Clock::now();
        // After the last case f is null, so nothing below may use it.
        c.drop(f);
        // The 20 seconds only keep a failing run from hanging; the limit that matters is the 3000
        // ms checked below.
        EXPECT_TRUE(nvtest::ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 20000));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - dropped).count();
        std::cout << c.how << ": the worker ended " << ms << " ms after the drop" << std::endl;
        EXPECT_LT(ms, 3000);
        nvtest::ProcessEventsUntil([] { return false; }, 300);  // a late delivery would come now
        EXPECT_TRUE(p.prompt.asked.empty()) << p.prompt.asked.front().text;
    }
}
