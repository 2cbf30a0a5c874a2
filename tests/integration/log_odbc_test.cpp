// The ODBC log against real drivers: rows inserted into SQLite and PostgreSQL and read back with sqlite3
// and psql, hostile replies staying literals; failures against a stopped server, the error report in the
// system log and the pause after more than 20 failures in a row.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/logging/log_odbc.h"
#include "engine/logging/logging.h"
#include "tests/support/log_fixture.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_tool.h"
#include "core/base/atomic_file.h"
#include "core/settings/settings.h"

namespace {

const char kHostileReply[] = "it's 5 ms'); drop table nvlog; --";

class OdbcLogTest : public nvtest::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        settings.Logging.UseODBClog = true;
        // A data source name of its own per test: the driver manager keeps what it read of odbc.ini.
        static int serial = 0;
        dsn = "nvlog" + std::to_string(++serial);
        settings.Logging.odbcLogSource = dsn;
        settings.Logging.odbcLogTimeout = 5;
        Publish();
        SetResult(ping, "O'Brien", 1, kHostileReply);
    }
    int CountInLog(const std::string& text) const {
        const std::string log = Read(home.File("common.txt"));
        int n = 0;
        for (size_t p = 0; (p = log.find(text, p)) != std::string::npos; p += text.size()) ++n;
        return n;
    }
    nvtest::OdbcIni ini{home.Path()};
    nv::TPingTest ping;
    std::string dsn;
};

TEST_F(OdbcLogTest, SqliteRowsHoldTheValuesAsTheyWere) {
    const std::string db = home.File("log.db");
    ini.AddSqlite(dsn, db);
    nvtest::RunTool("sqlite3 " + db + " 'create table nvlog (time varchar(40), testname varchar(60), status "
                                      "varchar(20), reply varchar(200))'");
    nv::WriteLog("", &ping);
    SetResult(ping, "second", 2, "Request timed out");
    Tick(1);
    nv::WriteLog("", &ping);
    EXPECT_TRUE(statusBar.empty()) << statusBar.front();
    EXPECT_EQ(nvtest::RunTool("sqlite3 " + db + " 'select * from nvlog order by time'"),
              std::string("15/03/2026 14:05:09|O'Brien|Host is alive|") + kHostileReply +
                  "\n15/03/2026 14:05:10|second|No answer|Request timed out\n");
    EXPECT_EQ(nv::OdbcLogState().ConsecutiveErrors, 0);
    // The common log has the records too; no ODBC error in it.
    EXPECT_EQ(CountInLog("ODBC"), 0);
}

TEST_F(OdbcLogTest, SystemMessagesAndDisabledLogDoNotWriteRows) {
    const std::string db = home.File("log.db");
    ini.AddSqlite(dsn, db);
    nvtest::RunTool("sqlite3 " + db + " 'create table nvlog (time text, testname text, status text, reply text)'");
    nv::WriteLog("a system message");
    settings.Logging.UseODBClog = false;
    Publish();
    nv::WriteLog("", &ping);
    settings.Logging.UseODBClog = true;
    settings.Norvan.LogNameMethod = 3;  // the common log off: the ODBC log still works
    Publish();
    nv::WriteLog("", &ping);
    EXPECT_EQ(nvtest::RunTool("sqlite3 " + db + " 'select testname from nvlog'"), "O'Brien\n");
}

// A time-out from norvan.ini outside what the options page offers (0-60 s) is the default of 10 s: the
// driver would take a negative one as an unsigned count of years, or refuse every record with it.
TEST_F(OdbcLogTest, ATimeOutOutOfRangeIsTheDefault) {
    const struct {
        const char* value;
        int loaded;
    } rows[] = {{"-1", 10}, {"-2147483648", 10}, {"61", 10}, {"x", 10}, {"0", 0}, {"60", 60}, {"3", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        nv::WriteFileAtomic(home.File("norvan.ini"), std::string("[Logging]\nodbcLogTimeout=") + row.value + "\n");
        nv::TSettings loaded;
        nv::LoadSettingsFile(loaded, home.File("norvan.ini"), nullptr);
        EXPECT_EQ(loaded.Logging.odbcLogTimeout, row.loaded);
    }
}

class OdbcPostgresLogTest : public OdbcLogTest {
protected:
    void SetUp() override {
        OdbcLogTest::SetUp();
        if (!nvtest::PostgresServer::Available()) GTEST_SKIP() << "PostgreSQL server binaries not installed";
        pg.Start();
        pg.Psql("create table nvlog (time timestamp, testname varchar(60), status varchar(20), reply text)");
        ini.AddPostgres(dsn, pg.Host(), pg.Port(), pg.Database());
        settings.Logging.odbcLogUser = pg.User();
        settings.Logging.odbcLogPswd = pg.Password();
        // PostgreSQL reads the quoted date in the ISO form.
        nv::TFormatSettings fs = *nv::FormatSettings();
        fs.ShortDateFormat = "yyyy-mm-dd";
        fs.DateSeparator = '-';
        nv::SetFormatSettings(fs);
        Publish();
    }
    nvtest::PostgresServer pg;
};

TEST_F(OdbcPostgresLogTest, RowsHoldTheValuesAsTheyWere) {
    nv::WriteLog("", &ping);
    EXPECT_TRUE(statusBar.empty()) << statusBar.front();
    EXPECT_EQ(pg.Psql("select time, testname, status, reply from nvlog"),
              std::string("2026-03-15 14:05:09|O'Brien|Host is alive|") + kHostileReply + "\n");
}

TEST_F(OdbcPostgresLogTest, PausesAfterMoreThanTwentyFailuresInARow) {
    pg.Stop();
    for (int i = 1; i <= 20; ++i) nv::WriteLog("", &ping);
    EXPECT_EQ(nv::OdbcLogState().ConsecutiveErrors, 20);
    EXPECT_EQ(nv::OdbcLogState().PausedUntil, 0);
    EXPECT_EQ(CountInLog("More than 20 consecutive ODBC errors"), 0);
    // The same error is reported to the system log once, not twenty times.
    EXPECT_EQ(CountInLog("\tSys\tODBC log error. Error code: -1 ("), 1);
    EXPECT_EQ(CountInLog("Logging initiated by \"O'Brien\" test."), 1);
    EXPECT_EQ(statusBar.back().rfind("Cannot write to ODBC log. Error code: -1 (", 0), 0u) << statusBar.back();

    nv::WriteLog("", &ping);  // the 21st
    EXPECT_EQ(CountInLog("\tSys\tMore than 20 consecutive ODBC errors occured.<cr> ODBC logging paused for 10 min "
                         "(use Options dialog to enable it again).\r\n"),
              1);
    EXPECT_DOUBLE_EQ(nv::OdbcLogState().PausedUntil, nv::Now() + 10.0 / 1440);

    // Records offered during the pause do not reach the server and set the counter to 10.
    pg.Start();
    Tick(60);
    nv::WriteLog("", &ping);
    EXPECT_EQ(statusBar.back(), "ODBC logging paused due to recurring error(s). See system log file..");
    EXPECT_EQ(nv::OdbcLogState().ConsecutiveErrors, 10);
    EXPECT_EQ(pg.Psql("select count(*) from nvlog"), "0\n");

    // After the pause 11 further failures pause again; the error is reported again after 10 minutes.
    pg.Stop();
    Tick(10 * 60);
    for (int i = 0; i < 10; ++i) nv::WriteLog("", &ping);
    EXPECT_EQ(nv::OdbcLogState().ConsecutiveErrors, 20);
    EXPECT_EQ(CountInLog("ODBC log error."), 2);
    EXPECT_EQ(CountInLog("More than 20"), 1);
    nv::WriteLog("", &ping);
    EXPECT_EQ(CountInLog("More than 20"), 2);

    // One success ends it.
    pg.Start();
    Tick(11 * 60);
    nv::WriteLog("", &ping);
    EXPECT_EQ(nv::OdbcLogState().ConsecutiveErrors, 0);
    EXPECT_EQ(pg.Psql("select count(*) from nvlog"), "1\n");
}

TEST_F(OdbcPostgresLogTest, FailuresStayOutOfTheSystemLogWhenFailedActionsAreNotLogged) {
    settings.Logging.LogFailedActions = false;
    Publish();
    pg.Stop();
    for (int i = 0; i < 21; ++i) nv::WriteLog("", &ping);
    EXPECT_EQ(CountInLog("ODBC log error."), 0);
    EXPECT_EQ(CountInLog("More than 20"), 1);  // whatever LogFailedActions says
}

}  // namespace
