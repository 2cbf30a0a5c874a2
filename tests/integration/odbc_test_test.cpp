// The ODBC test through the test-thread frame on real drivers (SQLite, and PostgreSQL on loopback),
// with the values it reports checked against what isql prints for the same query, and through a
// stand-in agent for the request lines and the reply handling.
#include <gtest/gtest.h>
#include <sql.h>

#include <regex>

#include "core/base/datetime.h"
#include "core/lists/user_variables_list.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/checks/odbc_test_thread.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// The key under which the agent is listed for the frame; a test with this AgentId goes through the
// agent, while -1 runs it here.
constexpr int32_t kAgentId = 7;

struct QueryCase {
    std::string what;
    std::string sql;
    // The comparison of the query's value with the limit, as the cases use it: 0 less than, 1 more
    // than, 2 equal, 4 contains, 5 does not contain.
    int condition;
    std::string value;
    // What a query without a row leads to: 1 gives status 8 (Bad), 2 gives status 7 (Ok), 0 gives
    // status 3 (Unknown).
    int emptyStatus;
    uint8_t status;
    std::string reply;  // empty: what isql prints for the query
};

// Builds a test that runs without an agent and checks row 1, column 1. Callers change single
// fields afterwards, such as the login or the row.
std::unique_ptr<TODBCTest> OdbcTest(const std::string& dsn, const std::string& sql, int condition,
                                    const std::string& value, int emptyStatus = 0) {
    auto t = std::make_unique<TODBCTest>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Rec.Datasource = dsn;
    t->Rec.Timeout = 10;
    t->Rec.SQLQuery = sql;
    // An empty query turns the execution off, which leaves a test of the connection alone.
    t->Rec.ExecuteQuery = sql.empty() ? 0 : 1;
    t->Rec.CheckField = 1;
    t->Rec.FieldRow = 1;
    t->Rec.FieldCol = 1;
    t->Rec.Condition = condition;
    t->Rec.Value = value;
    t->Rec.EmptyStatus = static_cast<uint16_t>(emptyStatus);
    return t;
}

// The first value isql prints for the query (batch mode, no header).
std::string IsqlValue(const std::string& dsn, const std::string& user, const std::string& password,
                      const std::string& sql) {
    // The SQL stands in double quotes for the shell, so its single quotes pass through, but a
    // double quote or "$" in a query would not. Error output is merged in, so that a failing isql
    // shows up in the comparison.
    std::string out = RunTool("printf '%s\\n' \"" + sql + "\" | isql -b -x0x7c -d'|' '" + dsn + "' '" + user + "' '" +
                              password + "' 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    // Cuts at the first separator. A result of one column has none, find returns npos and the
    // whole text is kept.
    return out.substr(0, out.find('|'));
}

std::vector<QueryCase> Cases() {
    // The condition describes the bad state: where it holds the status is 8, where it does not the
    // status is 7. So 150 "more than 100" gives 8 and 150 "less than 100" gives 7. The 64-bit case
    // has both 9000000000 and its limit above 2147483647, so a value cut to 32 bits would show.
    // Without a row the condition is not applied and the empty status decides.
    return {
        {"more than 100 on 150", "select n from t where k = 'a'", 1, "100", 0, 8, ""},
        {"less than 100 on 150", "select n from t where k = 'a'", 0, "100", 0, 7, ""},
        {"equal", "select n from t where k = 'a'", 2, "150", 0, 8, ""},
        // As numbers 9 < 10; as texts "9" sorts after "10": the limit is not a number, texts decide.
        {"non-number limit: text comparison", "select n from t where k = 'b'", 1, "1x", 0, 8, ""},
        {"bigint beyond 32 bits", "select big from t where k = 'a'", 1, "8000000000", 0, 8, ""},
        {"no row, empty status Ok", "select n from t where k = 'none'", 1, "1", 2, 7, kInaccessibleValue},
        {"no row, empty status Bad", "select n from t where k = 'none'", 1, "1", 1, 8, kInaccessibleValue},
        {"no row, empty status Unknown", "select n from t where k = 'none'", 1, "1", 0, 3, kInaccessibleValue},
        {"contain", "select s from t where k = 'a'", 4, "llo w", 0, 8, ""},
        {"contain, absent", "select s from t where k = 'a'", 4, "xyz", 0, 7, ""},
        {"not contain", "select s from t where k = 'a'", 5, "xyz", 0, 8, ""},
        {"double", "select d from t where k = 'a'", 0, "3", 0, 8, ""},
        {"date against the local format", "select dt from t where k = 'a'", 2, "29.02.2024", 0, 8, "29.02.2024"},
        {"date, other day", "select dt from t where k = 'a'", 2, "28.02.2024", 0, 7, "29.02.2024"},
        {"timestamp later", "select ts from t where k = 'a'", 1, "01.01.2024 10:00:00", 0, 8, ""},
        {"timestamp not later", "select ts from t where k = 'a'", 1, "01.01.2024 11:00:00", 0, 7, ""},
    };
}

void RunCases(const std::string& dsn, const std::string& user, const std::string& password, bool checkIsql) {
    // Dates are shown and read in the local format: a day-first one here, unlike the built-in default.
    TFormatSettings fs;
    // Set before the cases run, because both the limits and the shown dates depend on it:
    // 29.02.2024 can only be read with the day first.
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "dd.MM.yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(fs);
    for (const QueryCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        auto t = OdbcTest(dsn, c.sql, c.condition, c.value, c.emptyStatus);
        t->Rec.Login = user;
        t->Rec.Password = password;
        const FrameResult r = RunThroughFrame(*t);
        // The reply is attached to the message, since it holds the error text when a case goes
        // wrong.
        EXPECT_EQ(r.Status, c.status) << r.Reply;
        // A fixed reply is needed for the dates, which isql prints as 2024-02-29 and the test
        // shows as 29.02.2024. Timestamps and the double are left out of the isql comparison by
        // searching the query text for "ts " and "d from", so only their status is checked. A new
        // query containing one of these pieces would be left out as well.
        if (!c.reply.empty()) {
            EXPECT_EQ(r.Reply, c.reply);
        } else if (checkIsql && c.sql.find("ts ") == std::string::npos && c.sql.find("d from") == std::string::npos) {
            EXPECT_EQ(r.Reply, IsqlValue(dsn, user, password, c.sql));
        }
    }
}

// Handed to sqlite3 inside double quotes of the shell, so it must not contain a double quote
// itself. Row "a" serves most cases; row "b" holds the 9 for the text comparison. The fetch test
// relies on n being 9 and 150, in that order.
const char kCreateTable[] =
    "create table t (k varchar(10), n integer, big bigint, s varchar(40), d double precision, dt date, "
    "ts timestamp);\n"
    "insert into t values ('a', 150, 9000000000, 'hello world', 2.5, '2024-02-29', '2024-01-01 10:20:30');\n"
    "insert into t values ('b', 9, 1, 'x', 0, '2024-01-01', '2024-01-01 00:00:00');\n";

}  // namespace

TEST(OdbcTest, SqliteQueryVerdicts) {
    if (OdbcIni::DriverPath("libsqlite3odbc.so").empty()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    TempHome home;
    OdbcIni ini(home.Path());
    // The tables are made with the sqlite3 tool and not through ODBC, so the data does not depend
    // on the code under test.
    RunTool("sqlite3 '" + home.File("t.db") + "' \"" + kCreateTable + "\"");
    ini.AddSqlite("nvlite", home.File("t.db"));
    RunCases("nvlite", "", "", true);

    // Without a query: a connection, the response time.
    auto t = OdbcTest("nvlite", "", 0, "");
    FrameResult r = RunThroughFrame(*t);
    // With no value to judge, a connection that succeeds gives status 1, not one of the verdicts 7
    // and 8.
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;

    // A failing query: "Error: " and the driver's diagnostics.
    t = OdbcTest("nvlite", "select nothing from nowhere", 1, "1");
    r = RunThroughFrame(*t);
    // The connection worked and only the query failed, so the status is 3 and not the 2 of a
    // failed connection.
    EXPECT_EQ(r.Status, 3);
    // rfind from position 0 can match only at the very start, so this asks whether the reply
    // begins with the prefix.
    EXPECT_EQ(r.Reply.rfind("Error: ", 0), 0u) << r.Reply;
    // The statement is refused while it is parsed, before the missing table could be noticed.
    EXPECT_NE(r.Reply.find("syntax error"), std::string::npos) << r.Reply;

    // A data source that does not exist: the connection fails, status 2 without the check.
    t = OdbcTest("no_such_dsn", "", 0, "");
    r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply.rfind("Error: ", 0), 0u) << r.Reply;
}

// [Misc] DoNotUse_SqlFetchAbsolute decides how the test reaches its row. The driver's absolute fetch
// counts a negative row from the end (row -1 is the last one); counted forward fetches never reach it.
TEST(OdbcTest, FetchAbsoluteSettingDecidesHowTheRowIsReached) {
    if (OdbcIni::DriverPath("libsqlite3odbc.so").empty()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    TempHome home;
    OdbcIni ini(home.Path());
    RunTool("sqlite3 '" + home.File("t.db") + "' \"" + kCreateTable + "\"");
    ini.AddSqlite("nvlite", home.File("t.db"));
    // A full copy, put back at the end, because the published settings are shared by the whole
    // process and later tests would otherwise run with a changed fetch mode.
    const TSettings saved = *Settings();
    struct Case {
        bool noAbsolute;
        int row;
        std::string reply;
    };
    // Sorted by n the rows are 9 and 150, so row 2 is also the last one. Row 2 must give 150
    // either way, while row -1 gives 150 only with the absolute fetch.
    for (const Case& c : {Case{false, 2, "150"}, Case{true, 2, "150"}, Case{false, -1, "150"},
                          Case{true, -1, kInaccessibleValue}}) {
        SCOPED_TRACE(std::to_string(c.row) + (c.noAbsolute ? " forward fetches" : " absolute fetch"));
        // Starts again from the saved settings, so that the cases differ in this one switch only.
        TSettings s = saved;
        s.Misc.DoNotUse_SqlFetchAbsolute = c.noAbsolute;
        PublishSettings(s);
        auto t = OdbcTest("nvlite", "select n from t order by n", 2, "150", 2);
        // Replaces the row 1 set by OdbcTest; the frame takes the row from the record when it runs
        // the test.
        t->Rec.FieldRow = c.row;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Reply, c.reply);
    }
    PublishSettings(saved);
}

TEST(OdbcTest, VariablesInTheQueryAreQuotedValues) {
    if (OdbcIni::DriverPath("libsqlite3odbc.so").empty()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    TempHome home;
    OdbcIni ini(home.Path());
    RunTool("sqlite3 '" + home.File("t.db") + "' \"" + kCreateTable + "\"");
    ini.AddSqlite("nvlite", home.File("t.db"));
    // A value that would end the text and add a condition is taken as a key that does not exist.
    UDVList.SetValue("udv_key", "x' or k = 'a");
    // If the value were pasted in as it is, the condition would read k = 'x' or k = 'a' and find
    // 150, which is more than 1 and gives status 8. As a quoted value it matches no row, and the
    // empty status 2 turns that into 7.
    auto t = OdbcTest("nvlite", "select n from t where k = '%udv_key%'", 1, "1", 2);
    FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, kInaccessibleValue);
    UDVList.SetValue("udv_key", "a");
    // The same test object runs again with the new value: its query still holds the placeholder,
    // which is filled in at each run.
    r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "150");
    // The list is shared by the process, so the variable must not be left for other tests.
    UDVList.Clear();
}

TEST(OdbcTest, PostgresQueryVerdicts) {
    // Both are needed: the server binaries to have something to query, and the driver to reach it.
    if (!PostgresServer::Available() || OdbcIni::DriverPath("psqlodbca.so").empty())
        GTEST_SKIP() << "PostgreSQL server or ODBC driver not installed";
    TempHome home;
    OdbcIni ini(home.Path());
    PostgresServer pg;
    pg.Start();
    pg.Psql(kCreateTable);
    ini.AddPostgres("nvpg", pg.Host(), pg.Port(), pg.Database());
    RunCases("nvpg", pg.User(), pg.Password(), true);
    auto t = OdbcTest("nvpg", "", 0, "");
    t->Rec.Login = pg.User();
    // With no query the login is all that is tested. A refused login counts as a failed
    // connection, status 2, and the reply carries the server's message.
    t->Rec.Password = "wrong";
    const FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Reply.find("password"), std::string::npos) << r.Reply;
}

TEST(OdbcTest, ThroughTheAgent) {
    // The agent's password must equal the one in the record below, or the request would not be
    // accepted.
    FakeAgent agent("pw");
    const std::map<int32_t, TAgentRecord> agents = {{kAgentId, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};
    struct AgentCase {
        std::string what;
        bool query, check;
        // The lines of a reply are the result line, the response time, the value and its ODBC type
        // code, 4 for an integer and 12 for a varchar. Without a query or a check it ends after
        // the time, which then becomes the shown value, as in "12 ms".
        std::string reply;
        uint8_t status;
        std::string shown;
        // The leading parameters expected in the request; empty means that they are not compared
        // in this case. The query's line break must arrive as %0D%0A, and the last two are row and
        // column, or -1 for both when there is no query or no check.
        std::vector<std::string> params;
    } cases[] = {
        {"no check", true, false, "200 OK\n12\n", 1, "12 ms",
         {"dsn", "me", "secret", "10", "select 1%0D%0Afrom t", "-1", "-1"}},
        {"no query", false, true, "200 OK\n5\n", 1, "5 ms", {"dsn", "me", "secret", "10", "", "-1", "-1"}},
        {"integer above the limit", true, true, "200 OK\n12\n150\n4\n", 8, "150",
         {"dsn", "me", "secret", "10", "select 1%0D%0Afrom t", "2", "3"}},
        {"escaped text value", true, true, "200 OK\n12\nab%0D%0Acd\n12\n", 8, "ab\r\ncd", {}},
        {"not a number in an integer column", true, true, "200 OK\n12\nabc\n4\n", 3,
         "'abc' is not a valid integer value", {}},
        {"no value", true, true, "200 OK\n12\nInaccessible Value\n0\n", 3, "Inaccessible Value", {}},
    };
    for (const AgentCase& c : cases) {
        SCOPED_TRACE(c.what);
        agent.SetReply(kAgentOdbcCommand, c.reply);
        // The limit is "more than 100". 150 passes it as a number and "ab" as a text, since
        // letters sort after digits, so both give 8. "abc" under the integer type cannot be
        // converted and gives 3.
        auto t = OdbcTest("dsn", c.query ? "select 1\r\nfrom t" : "", 1, "100");
        t->Rec.CheckField = c.check ? 1 : 0;
        t->Rec.Login = "me";
        t->Rec.Password = "secret";
        // Row and column differ from each other, so a swap in the request would be noticed.
        t->Rec.FieldRow = 2;
        t->Rec.FieldCol = 3;
        t->AgentId = kAgentId;
        const FrameResult r = RunThroughFrame(*t, agents);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Reply, c.shown);
        const auto requests = agent.Requests();
        // back() on an empty list is undefined, so the test must stop here if no request came in.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().Command, kAgentOdbcCommand);
        if (!c.params.empty()) {
            // The request may carry more parameters than are compared. The size is checked first
            // because the range below would otherwise run past the end.
            ASSERT_GE(requests.back().Params.size(), c.params.size());
            EXPECT_EQ(std::vector<std::string>(requests.back().Params.begin(),
                                               requests.back().Params.begin() + static_cast<long>(c.params.size())),
                      c.params);
        }
    }
}
