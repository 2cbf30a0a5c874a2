// The ODBC client through unixODBC against real drivers: SQLite (a database file) and PostgreSQL (a
// server started on loopback). Values are compared with what isql prints for the same query, and
// written rows are checked with sqlite3 and psql.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/db/odbc_client.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace {

using nv::TOdbcValue;

// 300 characters against the 255 that Columns() expects back, so the column that stores it shows
// where the client cuts a text.
const std::string kLongText(300, 'a');
// Longer than one part the client reads, and different at each place.
const std::string kTextColumn = [] {
    // The loop adds whole entries, "part 0;part 1;" and so on, and stops with the first one that
    // brings the text to 3000 characters or more. The running number makes a repeated or swapped
    // piece visible.
    std::string s;
    for (int i = 0; s.size() < 3000; ++i) s += "part " + std::to_string(i) + ";";
    return s;
}();

// One column of the typed test table: its declaration per server, the value stored, what the client
// reads back (type code and value).
struct Column {
    std::string name;
    std::string sqliteType, pgType;
    // SQL source text, with its own quotes where the type needs them, because CreateTableSql
    // pastes it into the insert unchanged.
    std::string literal;
    // The ODBC type codes the two drivers report for the same column. They differ where a driver
    // maps the declared type its own way: "real" is SQL_DOUBLE from SQLite and SQL_REAL from
    // PostgreSQL.
    int sqliteCode, pgCode;
    TOdbcValue expected;
    std::optional<TOdbcValue> sqliteExpected = {};  // when SQLite reads it otherwise
};

// The order of the entries is part of the contract: it gives the order in the create statement, in
// the inserted values, in "select *" and in isql's output. Entry i is therefore column i + 1 for
// the client. The names ci and cv are also used by the row tests and by the second insert, so they
// must stay.
std::vector<Column> Columns() {
    using nv::EncodeDate;
    using nv::EncodeTime;
    // A time column is read with SQL_SUCCESS and its true type code, but the value handed back is
    // this fixed text.
    const auto inaccessible = TOdbcValue::Text(nv::kInaccessibleValue);
    // The timestamp is stored as 10:20:30.5 and expected as 10:20:30: the client drops the
    // fraction, and half a second is far outside the 1e-9 tolerance of ExpectValue. The numeric
    // column needs two expectations, the text "12.34" from PostgreSQL and the double 12.34 from
    // SQLite.
    return {
        {"ci", "integer", "integer", "42", SQL_INTEGER, SQL_INTEGER, TOdbcValue::Integer(42)},
        {"cb", "bigint", "bigint", "9000000000", SQL_BIGINT, SQL_BIGINT, TOdbcValue::Integer(9000000000)},
        {"cs", "smallint", "smallint", "-7", SQL_SMALLINT, SQL_SMALLINT, TOdbcValue::Integer(-7)},
        // SQLite keeps every floating-point column as a double.
        {"cr", "real", "real", "1.5", SQL_DOUBLE, SQL_REAL, TOdbcValue::Float(1.5)},
        {"cd", "double", "double precision", "2.25", SQL_DOUBLE, SQL_FLOAT, TOdbcValue::Float(2.25)},
        // SQLite does not hold a text to its declared width, and PostgreSQL's text is unbounded.
        {"cv", "varchar(255)", "text", "'" + kLongText + "'", SQL_VARCHAR, SQL_VARCHAR,
         TOdbcValue::Text(kLongText.substr(0, 255))},
        // A TEXT column is a long text to SQLite's driver, handed over in parts; its first 255
        // characters are the value.
        {"ctx", "text", "text", "'" + kTextColumn + "'", SQL_LONGVARCHAR, SQL_VARCHAR,
         TOdbcValue::Text(kTextColumn.substr(0, 255))},
        {"cu", "varchar(20)", "varchar(20)", "'gr\xC3\xBC\xC3\x9F'", SQL_VARCHAR, SQL_VARCHAR,
         TOdbcValue::Text("gr\xC3\xBC\xC3\x9F")},
        {"cdt", "date", "date", "'2024-02-29'", SQL_TYPE_DATE, SQL_TYPE_DATE,
         TOdbcValue::DateTime(EncodeDate(2024, 2, 29))},
        {"cts", "timestamp", "timestamp", "'2024-01-01 10:20:30.5'", SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
         TOdbcValue::DateTime(EncodeDate(2024, 1, 1) + EncodeTime(10, 20, 30))},
        {"ctm", "time", "time", "'10:20:30'", SQL_TYPE_TIME, SQL_TYPE_TIME, inaccessible},
        {"cbit", "bit", "boolean", "true", SQL_BIT, SQL_BIT, TOdbcValue::Boolean(true)},
        {"cn", "numeric(10,2)", "numeric(10,2)", "12.34", SQL_DOUBLE, SQL_NUMERIC, TOdbcValue::Text("12.34"),
         TOdbcValue::Float(12.34)},
    };
}

// Builds both statements in one pass over Columns(), so the declared columns and the inserted
// values cannot get out of step.
std::string CreateTableSql(bool pg) {
    std::string create = "create table typed (", values = "insert into typed values (";
    for (const Column& c : Columns()) {
        create += c.name + " " + (pg ? c.pgType : c.sqliteType) + ",";
        values += c.literal + ",";
    }
    // Both lists end in a comma at this point, which the closing bracket overwrites: "(ci
    // integer,cb bigint," ends as "(ci integer,cb bigint)". With no columns it would overwrite the
    // opening bracket instead.
    create.back() = ')';
    values.back() = ')';
    return create + ";\n" + values + ";\n";
}

// The columns isql prints for one row of the query (batch mode, "|" between the values).
std::vector<std::string> IsqlRow(const std::string& dsn, const std::string& user, const std::string& password,
                                 const std::string& sql) {
    // The quoted heredoc marker keeps the shell from expanding anything in the SQL. An empty user
    // and password leave only spaces, so isql is then given the data source alone.
    const std::string out =
        nvtest::RunTool("isql -b -d'|' " + dsn + " " + user + " " + password + " <<'NV_SQL_EOF'\n" + sql + "\nNV_SQL_EOF\n");
    std::vector<std::string> cols;
    // Only the first output line is used, so a value with a line break would be cut there. An
    // empty last column gives no cell, since getline returns nothing after a final "|"; callers
    // that index the result must check its size first.
    std::stringstream line(out.substr(0, out.find('\n')));
    std::string cell;
    while (std::getline(line, cell, '|')) cols.push_back(cell);
    return cols;
}

// Our value agrees with isql's text of the same column.
void ExpectSameAsIsql(const TOdbcValue& v, const std::string& isql) {
    switch (v.kind) {
        case TOdbcValue::Kind::Text:
            // The client returns the fixed text where isql prints the real time of day, so there
            // is nothing to compare.
            if (v.text == nv::kInaccessibleValue) break;
            // The client's text may be cut at 255 characters while isql prints all 300, so it is
            // compared as a prefix. The length itself is held by ExpectValue.
            EXPECT_EQ(v.text, isql.substr(0, v.text.size()));
            break;
        case TOdbcValue::Kind::Integer: EXPECT_EQ(std::to_string(v.integer), isql); break;
        // isql's text is parsed first, so that the number of digits it prints does not matter.
        case TOdbcValue::Kind::Float: EXPECT_DOUBLE_EQ(v.number, std::stod(isql)); break;
        // Accepts both spellings of a boolean, 1 or 0 and t or f.
        case TOdbcValue::Kind::Boolean: EXPECT_TRUE(isql == (v.boolean ? "1" : "0") || isql == (v.boolean ? "t" : "f")) << isql; break;
        case TOdbcValue::Kind::DateTime: {
            // A value at midnight is taken for a plain date and formatted without a time, so
            // 2024-02-29 is compared on ten characters. In the other format "nn" is the minutes,
            // as "mm" is already the month.
            const bool hasTime = nv::TimeOf(v.number) != 0;
            const std::string ours = nv::FormatDateTime(hasTime ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd", v.number);
            // Compared as a prefix, so a fraction of a second that isql prints after our text does
            // no harm.
            EXPECT_EQ(ours, isql.substr(0, ours.size()));
            break;
        }
        // No column of the typed row holds a null, so one here means the value was lost on the
        // way.
        case TOdbcValue::Kind::Null: ADD_FAILURE() << "null value"; break;
    }
}

void ExpectValue(const TOdbcValue& got, const TOdbcValue& want) {
    // The kind comes first because it decides which field is compared below. A mismatch leaves
    // only this helper; the caller goes on with its next check.
    ASSERT_EQ(int(got.kind), int(want.kind)) << got.AsString();
    switch (want.kind) {
        case TOdbcValue::Kind::Float:
        // Both kinds keep their value in a double, and a date with a time is a sum of two of them,
        // so a small tolerance is needed.
        case TOdbcValue::Kind::DateTime: EXPECT_NEAR(got.number, want.number, 1e-9); break;
        default: EXPECT_EQ(got.AsString(), want.AsString());
    }
}

// Reads every column of row 1 and checks type, value and agreement with isql.
void CheckTypedColumns(const std::string& dsn, const std::string& user, const std::string& password, bool pg) {
    const std::string sql = "select * from typed";
    const auto isql = IsqlRow(dsn, user, password, sql);
    const auto cols = Columns();
    // Stops here when isql printed an error or too few cells; the loop below would otherwise read
    // isql[i] past the end.
    ASSERT_EQ(isql.size(), cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].name);
        TOdbcValue v;
        std::string diag;
        int16_t type = 0;
        // Column numbers start at 1, hence i + 1. Row 1 holds the literals of Columns(); the
        // second row of the table fills only ci and cv.
        const int16_t rc = nv::OdbcQueryValue(dsn, user, password, sql, 10, int(i + 1), 1, v, diag, type);
        EXPECT_EQ(rc, SQL_SUCCESS) << diag;
        EXPECT_EQ(type, pg ? cols[i].pgCode : cols[i].sqliteCode);
        // The separate SQLite expectation counts only for SQLite and only where the column has
        // one; otherwise both servers share the same value.
        ExpectValue(v, !pg && cols[i].sqliteExpected ? *cols[i].sqliteExpected : cols[i].expected);
        ExpectSameAsIsql(v, isql[i]);
    }
}

// Rows by absolute fetch and by counting forward fetches; positions outside the result.
void CheckRowPositions(const std::string& dsn, const std::string& user, const std::string& password) {
    // The sort fixes the rows: 42 is row 1 and 43 is row 2, whatever order the server stores them
    // in.
    const std::string sql = "select ci, cv from typed order by ci";
    // A row outside the result is not an error: row 3 of 2, or row 0, gives SQL_SUCCESS with the
    // inaccessible value. A column outside 1 to 2 gives SQL_ERROR with the same value. Row 3 is
    // tried with both ways of fetching, which must agree.
    struct Case {
        int column, row;
        bool noAbsolute;
        int16_t rc;
        std::string value;
    };
    const Case cases[] = {
        {1, 2, false, SQL_SUCCESS, "43"},  {2, 2, true, SQL_SUCCESS, "second"},
        {1, 1, true, SQL_SUCCESS, "42"},   {1, 3, false, SQL_SUCCESS, nv::kInaccessibleValue},
        {1, 3, true, SQL_SUCCESS, nv::kInaccessibleValue}, {1, 0, false, SQL_SUCCESS, nv::kInaccessibleValue},
        {3, 1, false, SQL_ERROR, nv::kInaccessibleValue},  {0, 1, false, SQL_ERROR, nv::kInaccessibleValue},
        {-1, 1, false, SQL_ERROR, nv::kInaccessibleValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row) + (c.noAbsolute ? " forward" : ""));
        TOdbcValue v;
        std::string diag;
        int16_t type = -999;
        EXPECT_EQ(nv::OdbcQueryValue(dsn, user, password, sql, 5, c.column, c.row, v, diag, type, c.noAbsolute), c.rc);
        EXPECT_EQ(v.AsString(), c.value);
        // Only a failed call has to explain itself; for a missing row the diagnostics are left
        // unchecked.
        if (c.rc != SQL_SUCCESS) {
            EXPECT_FALSE(diag.empty());
        }
    }
}

class OdbcSqliteTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the folder and the database path exist by then. The
    // second row leaves all columns but ci and cv null, and the log table starts empty.
    void SetUp() override {
        ini.AddSqlite("lite", db);
        nvtest::RunTool("sqlite3 " + db + " <<'NV_SQL_EOF'\n" + CreateTableSql(false) +
                        "insert into typed (ci, cv) values (43, 'second');\n"
                        "create table log (t varchar(40), n integer);\nNV_SQL_EOF\n");
    }
    // Must stay the first member: ini and db are initialised from its path, and it is destroyed
    // after them.
    nvtest::TempHome home;
    nvtest::OdbcIni ini{home.Path()};
    std::string db = home.File("test.db");
};

TEST_F(OdbcSqliteTest, ColumnTypesAgreeWithIsql) { CheckTypedColumns("lite", "", "", false); }
TEST_F(OdbcSqliteTest, RowPositions) { CheckRowPositions("lite", "", ""); }

TEST_F(OdbcSqliteTest, ExecuteWritesRowsAndReportsFailures) {
    // Filled beforehand to show that a successful call clears old diagnostics.
    std::string diag = "stale";
    EXPECT_EQ(nv::OdbcExecute("lite", "", "", "", 5, diag), SQL_SUCCESS);  // only connects
    EXPECT_EQ(diag, "");
    EXPECT_EQ(nv::OdbcExecute("lite", "", "", "insert into log values ('it''s', 7)", 5, diag), SQL_SUCCESS) << diag;
    // sqlite3 puts "|" between columns, and the doubled quote of the SQL literal has become a
    // single one in the stored text.
    EXPECT_EQ(nvtest::RunTool("sqlite3 " + db + " 'select t, n from log'"), "it's|7\n");

    EXPECT_EQ(nv::OdbcExecute("lite", "", "", "insert into nosuchtable values (1)", 5, diag), SQL_ERROR);
    EXPECT_NE(diag.find("no such table"), std::string::npos) << diag;

    // The statement is empty, so the failure can only come from connecting. The message is the
    // driver manager's own, as no driver has been chosen yet.
    EXPECT_EQ(nv::OdbcExecute("nosuchdsn", "", "", "", 5, diag), SQL_ERROR);
    EXPECT_NE(diag.find("Data source name not found"), std::string::npos) << diag;
    TOdbcValue v;
    int16_t type = 0;
    // The query path has to report a failed connection just as OdbcExecute does.
    EXPECT_EQ(nv::OdbcQueryValue("nosuchdsn", "", "", "select 1", 5, 1, 1, v, diag, type), SQL_ERROR);
    EXPECT_NE(diag.find("Data source name not found"), std::string::npos) << diag;
}

TEST_F(OdbcSqliteTest, DataSourcesOfTheUser) {
    // Only the entry in the ini matters here; the test does not create the database file.
    ini.AddSqlite("second", home.File("other.db"));
    // The old entry must be gone afterwards, which shows that the call replaces the list instead
    // of adding to it.
    std::vector<std::string> names{"old"};
    ASSERT_TRUE(nv::GetOdbcDataSources(names, false));
    // Sorted because the order in which the sources are listed is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"lite", "second"}));
}

// Each call has its own handles, so threads may query at the same time.
TEST_F(OdbcSqliteTest, ConcurrentCalls) {
    // Called once on the main thread, before the workers exist, so that they do not compete over
    // the loading.
    nv::LoadOdbc();
    std::vector<std::thread> threads;
    // The workers only count their good answers, and the one assertion runs on the main thread: 4
    // threads with 5 queries each make 20.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&good] {
            for (int i = 0; i < 5; ++i) {
                TOdbcValue v;
                std::string diag;
                int16_t type = 0;
                if (nv::OdbcQueryValue("lite", "", "", "select ci from typed order by ci", 5, 1, 2, v, diag, type) ==
                        SQL_SUCCESS &&
                    v.AsString() == "43")
                    ++good;
            }
        });
    }
    // All threads must have ended before the counter is read, and before it goes out of scope,
    // since they hold a reference to it.
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, 20);
}

class OdbcPostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, and the test body is then not run, so nothing below needs
        // a server that was not started.
        if (!nvtest::PostgresServer::Available()) GTEST_SKIP() << "PostgreSQL server binaries not installed";
        pg.Start();
        ini.AddPostgres("pg", pg.Host(), pg.Port(), pg.Database());
        // Same tables and second row as in the SQLite fixture, so both can share the check
        // functions. It goes through psql and needs the server running.
        pg.Psql(CreateTableSql(true) + "insert into typed (ci, cv) values (43, 'second');\n"
                                       "create table log (t varchar(40), n integer);");
    }
    nvtest::TempHome home;
    nvtest::OdbcIni ini{home.Path()};
    nvtest::PostgresServer pg;
};

TEST_F(OdbcPostgresTest, ColumnTypesAgreeWithIsql) { CheckTypedColumns("pg", pg.User(), pg.Password(), true); }
TEST_F(OdbcPostgresTest, RowPositions) { CheckRowPositions("pg", pg.User(), pg.Password()); }

// The steps build on one another: write a row, read it back, be refused with a wrong password,
// then lose the server and get it back. The data source is written only once, in SetUp, so the
// restarted server must answer at the same address.
TEST_F(OdbcPostgresTest, ExecuteAgainstRunningAndStoppedServer) {
    std::string diag;
    EXPECT_EQ(nv::OdbcExecute("pg", pg.User(), pg.Password(), "insert into log values ('it''s', 7)", 5, diag),
              SQL_SUCCESS)
        << diag;
    EXPECT_EQ(pg.Psql("select t, n from log"), "it's|7\n");
    TOdbcValue v;
    int16_t type = 0;
    EXPECT_EQ(nv::OdbcQueryValue("pg", pg.User(), pg.Password(), "select n from log", 5, 1, 1, v, diag, type),
              SQL_SUCCESS);
    EXPECT_EQ(v.AsString(), "7");

    // An empty statement only connects, so the error is that of the login and not of a query.
    EXPECT_EQ(nv::OdbcExecute("pg", pg.User(), "wrong", "", 5, diag), SQL_ERROR);
    EXPECT_NE(diag.find("password authentication failed"), std::string::npos) << diag;

    pg.Stop();
    // The wording for an unreachable server is left open; it only has to be reported as an error
    // with some text.
    EXPECT_EQ(nv::OdbcExecute("pg", pg.User(), pg.Password(), "insert into log values ('x', 1)", 2, diag),
              SQL_ERROR);
    EXPECT_FALSE(diag.empty());
    pg.Start();
    // A failure while the server was down must not spoil later calls in the same process.
    EXPECT_EQ(nv::OdbcExecute("pg", pg.User(), pg.Password(), "insert into log values ('back', 2)", 5, diag),
              SQL_SUCCESS)
        << diag;
}

}  // namespace
