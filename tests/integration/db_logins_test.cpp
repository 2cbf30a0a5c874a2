// The database login checks against real servers on loopback (PostgreSQL and MariaDB from Debian's
// packages), through the test-thread frame, beside the verdicts of monitoring-plugins' check_pgsql and
// check_mysql on the same servers and logins.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>

#include "core/model/test_classes.h"
#include "engine/probes/db_connection.h"
#include "tests/support/child_process.h"
#include "tests/support/firebird_server.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/postgres_server.h"

using namespace nv;
using namespace nvtest;

namespace {

struct Login {
    std::string what;
    std::string host;
    int port;
    std::string database, user, password;
    uint8_t status;
    int protocol = 0;
};

template <class T>
FrameResult RunLogin(const Login& l) {
    T test;
    test.TestId = 1;
    test.AgentId = -1;
    test.Rec.Server = l.host;
    test.Rec.Port = l.port;
    test.Rec.Database = l.database;
    test.Rec.User = l.user;
    test.Rec.Password = l.password;
    test.Rec.Protocol = l.protocol;
    return RunThroughFrame(test);
}

// A port on 127.0.0.1 where nothing listens (a listener's port after it is closed).
int ClosedPort() {
    int port = 0;
    {
        FakeTcpServer s([](int) {});
        port = s.Port();
    }
    return port;
}

// The cases every server answers alike: the server's own login, then what makes it fail.
std::vector<Login> LoginCases(const std::string& host, int port, const std::string& db, const std::string& user,
                              const std::string& password) {
    return {
        {"right login", host, port, db, user, password, 1},
        {"wrong password", host, port, db, user, password + "x", 2},
        {"unknown user", host, port, db, "nobody_here", password, 2},
        {"missing database", host, port, "no_such_db", user, password, 2},
        {"closed port", host, ClosedPort(), db, user, password, 2},
        // One name, never options: the server is asked for a database of exactly that name.
        {"database with options in it", host, port, db + " sslmode=disable", user, password, 2},
    };
}

void ExpectVerdict(const FrameResult& r, uint8_t status) {
    EXPECT_EQ(r.Status, status);
    if (status == 1) {
        EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;
    } else {
        EXPECT_EQ(r.Reply, "");
    }
}

// check_* exits 0 for a good login and 2 for a failed one.
void ExpectPluginAgrees(const std::string& plugin, const std::vector<std::string>& args, uint8_t status) {
    const std::string path = PluginPath(plugin);
    if (path.empty()) return;
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramResult r = RunProgram(argv);
    EXPECT_EQ(r.ExitCode, status == 1 ? 0 : 2) << plugin << ": " << r.Output;
}

// A listener that accepts and never says a word, until the test ends.
std::unique_ptr<FakeTcpServer> SilentServer() {
    return std::make_unique<FakeTcpServer>([](int fd) {
        char b[256];
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < 100 && poll(&p, 1, 100) >= 0; ++i)
            if ((p.revents & POLLIN) && read(fd, b, sizeof b) <= 0) break;
    });
}

// A silent server makes the login give up at its time-out, not hang.
void ExpectSilentServerTimesOut(std::unique_ptr<TDbConnection> conn) {
    auto silent = SilentServer();
    conn->Host = "127.0.0.1";
    conn->Port = silent->Port();
    conn->Database = conn->User = conn->Password = "x";
    conn->TimeoutS = 2;
    const auto t0 = std::chrono::steady_clock::now();
    conn->Connect();
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(conn->Connected());
    EXPECT_LE(s, 8);
}

}  // namespace

TEST(DbLogins, DefaultTimeoutIsThirtySeconds) {
    EXPECT_EQ(CreatePgConnection()->TimeoutS, 30);
    EXPECT_EQ(CreateMySqlConnection()->TimeoutS, 30);
}

TEST(DbLogins, PostgreSql) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "PostgreSQL server not installed";
    PostgresServer pg;
    pg.Start();
    for (const Login& l : LoginCases(pg.Host(), pg.Port(), pg.Database(), pg.User(), pg.Password())) {
        SCOPED_TRACE(l.what);
        ExpectVerdict(RunLogin<TPgSQLTest>(l), l.status);
        ExpectPluginAgrees("check_pgsql",
                           {"-H", l.host, "-P", std::to_string(l.port), "-d", l.database, "-l", l.user, "-p",
                            l.password, "-t", "10"},
                           l.status);
    }
    ExpectSilentServerTimesOut(CreatePgConnection());
}

TEST(DbLogins, PostgreSqlEndsWhenTheProgramStops) {
    auto silent = SilentServer();
    auto conn = CreatePgConnection();
    conn->Host = "127.0.0.1";
    conn->Port = silent->Port();
    conn->User = "x";
    const auto t0 = std::chrono::steady_clock::now();
    conn->Stop = [t0] { return std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(300); };
    conn->Connect();
    EXPECT_FALSE(conn->Connected());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(DbLogins, MySql) {
    if (!MariaDbServer::Available()) GTEST_SKIP() << "MariaDB server not installed";
    MariaDbServer my;
    my.Start();
    auto cases = LoginCases(my.Host(), my.Port(), my.Database(), my.User(), my.Password());
    // Over TCP also for "localhost": the port given is the one used, not the local socket.
    cases.push_back({"localhost with a port", "localhost", my.Port(), my.Database(), my.User(), my.Password(), 1});
    cases.push_back({"no database named", my.Host(), my.Port(), "", my.User(), my.Password(), 1});
    for (const Login& l : cases) {
        SCOPED_TRACE(l.what);
        ExpectVerdict(RunLogin<TMySQLTest>(l), l.status);
        std::vector<std::string> args = {"-H", l.host, "-P", std::to_string(l.port), "-u", l.user, "-p", l.password};
        if (!l.database.empty()) args.insert(args.end(), {"-d", l.database});
        if (l.host != "localhost") {
            ExpectPluginAgrees("check_mysql", args, l.status);
        }
    }
    ExpectSilentServerTimesOut(CreateMySqlConnection());
}

TEST(DbLogins, Firebird) {
    if (!FirebirdServer::Available()) GTEST_SKIP() << "Firebird server not installed";
    FirebirdServer fb;
    fb.Start();
    const std::string server = "127.0.0.1/" + std::to_string(fb.Port());
    std::vector<Login> cases = {
        {"right login", server, 0, fb.Database(), fb.User(), fb.Password(), 1},
        {"wrong password", server, 0, fb.Database(), fb.User(), fb.Password() + "x", 2},
        {"missing database", server, 0, fb.Database() + ".none", fb.User(), fb.Password(), 2},
        {"closed port", "127.0.0.1/" + std::to_string(ClosedPort()), 0, fb.Database(), fb.User(), fb.Password(), 2},
        {"no server", "", 0, fb.Database(), fb.User(), fb.Password(), 2},
    };
    for (const Login& l : cases) {
        SCOPED_TRACE(l.what);
        ExpectVerdict(RunLogin<TIBSQLTest>(l), l.status);
        if (!l.host.empty()) {
            EXPECT_EQ(fb.IsqlLogin(l.host, l.database, l.user, l.password) == 0, l.status == 1);
        }
    }
    // Only TCP is a transport here: the editor's other protocols fail the login.
    for (int protocol : {1, 2}) {
        Login l{"other protocol", server, 0, fb.Database(), fb.User(), fb.Password(), 2, protocol};
        ExpectVerdict(RunLogin<TIBSQLTest>(l), 2);
    }
    auto silent = SilentServer();
    auto conn = CreateFirebirdConnection();
    conn->Host = "127.0.0.1/" + std::to_string(silent->Port());
    conn->Database = "x";
    conn->User = conn->Password = "x";
    conn->TimeoutS = 2;
    const auto t0 = std::chrono::steady_clock::now();
    conn->Connect();
    EXPECT_FALSE(conn->Connected());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
}
