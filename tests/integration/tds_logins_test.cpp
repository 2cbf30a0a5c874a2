// The MS SQL (TDS 7.4) and Sybase (TDS 5.0) logins through DB-Library against the TDS stand-in on
// loopback (no such server exists in Debian): verdicts, what arrives at the server, the database
// selection, and that Sybase logins never overlap while MS SQL logins do.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <regex>
#include <thread>

#include "core/model/test_classes.h"
#include "engine/probes/sybase_client.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/tds_standin.h"

using namespace nv;
using namespace nvtest;

namespace {

template <class T>
std::unique_ptr<T> Login(int id, const std::string& server, const std::string& db, const std::string& user,
                         const std::string& password) {
    auto t = std::make_unique<T>();
    t->TestId = id;
    t->AgentId = -1;
    t->Rec.Server = server;
    t->Rec.Database = db;
    t->Rec.User = user;
    t->Rec.Password = password;
    return t;
}

std::vector<TdsStandIn::Event> OfKind(const std::vector<TdsStandIn::Event>& events, const std::string& kind) {
    std::vector<TdsStandIn::Event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [&kind](const TdsStandIn::Event& e) { return e.Kind == kind; });
    return out;
}

template <class T>
void LoginTable(const std::string& loginKind, const std::string& quotedUse) {
    TdsStandIn tds("secret", "norvane,other");
    const std::string server = "127.0.0.1:" + std::to_string(tds.Port());
    int closedPort = 0;
    {
        FakeTcpServer s([](int) {});
        closedPort = s.Port();
    }
    struct Case {
        std::string what, server, db, password;
        uint8_t status;
        std::string sql;  // the "use" that arrives; empty: none
    } cases[] = {
        {"right login", server, "norvane", "secret", 1, quotedUse},
        {"no database named", server, "", "secret", 1, ""},
        {"wrong password", server, "norvane", "wrong", 2, ""},
        {"missing database", server, "nodb", "secret", 2, quotedUse.substr(0, 4) + (quotedUse[4] == '[' ? "[nodb]" : "nodb")},
        {"closed port", "127.0.0.1:" + std::to_string(closedPort), "norvane", "secret", 2, ""},
        // A bracketed name with a second statement behind it is refused before anything is sent.
        {"bracketed name with more", server, "[norvane] drop table x --]", "secret", 2, ""},
        // MS SQL: one bracketed name; Sybase: refused before anything is sent.
        {"name with a second statement", server, "norvane drop table x", "secret", 2,
         quotedUse[4] == '[' ? "use [norvane drop table x]" : ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tds.Clear();
        auto t = Login<T>(1, c.server, c.db, "monitor", c.password);
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        if (c.status == 1) {
            EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;
        } else {
            EXPECT_EQ(r.Reply, "");
        }
        // The stand-in notes a hang-up once it sees it; give it a moment.
        auto events = tds.Events();
        for (int i = 0; i < 60 && OfKind(events, "close").size() < OfKind(events, "open").size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            events = tds.Events();
        }
        const auto logins = OfKind(events, loginKind);
        if (c.what == "closed port") continue;
        if (c.what.rfind("bracketed", 0) == 0 || (loginKind == "login50" && c.what.rfind("name with", 0) == 0)) {
            EXPECT_TRUE(OfKind(events, "open").empty());
            continue;
        }
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].Field("user"), "monitor");
        EXPECT_EQ(logins[0].Field("password"), c.password);
        const auto sql = OfKind(events, "sql");
        std::vector<std::string> uses;
        for (const auto& e : sql)
            if (e.Field("text").rfind("use ", 0) == 0) uses.push_back(e.Field("text"));
        if (c.sql.empty()) {
            EXPECT_TRUE(uses.empty());
        } else {
            ASSERT_EQ(uses.size(), 1u);
            EXPECT_EQ(uses[0].substr(0, c.sql.size()), c.sql);
        }
        // Every connection is closed again, a failed database selection too.
        EXPECT_EQ(OfKind(events, "close").size(), OfKind(events, "open").size());
    }
}

// Two logins started together; returns the times of the second connection's opening and of the first
// "use" (which a login sends only after the stand-in's one-second hold).
template <class T>
std::pair<double, double> LoginsTogether(TdsStandIn& tds) {
    const std::string server = "127.0.0.1:" + std::to_string(tds.Port());
    auto a = Login<T>(1, server, "norvane", "monitor", "secret");
    auto b = Login<T>(2, server, "norvane", "monitor", "secret");
    tds.Clear();
    const auto results = RunThroughFrameTogether({a.get(), b.get()});
    EXPECT_EQ(results[0].Status, 1);
    EXPECT_EQ(results[1].Status, 1);
    const auto events = tds.Events();
    const auto opens = OfKind(events, "open"), uses = OfKind(events, "sql");
    EXPECT_EQ(opens.size(), 2u);
    EXPECT_FALSE(uses.empty());
    if (opens.size() < 2 || uses.empty()) return {0, 0};
    return {opens[1].Time, uses[0].Time};
}

}  // namespace

TEST(TdsLogins, MsSql) {
    LoginTable<TMsSQLTest>("login7", "use [norvane]");
    TdsStandIn tds("secret", "norvane");
    auto t = Login<TMsSQLTest>(1, "127.0.0.1:" + std::to_string(tds.Port()), "norvane", "monitor", "secret");
    RunThroughFrame(*t);
    const auto logins = OfKind(tds.Events(), "login7");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Field("tds_version"), "74000004");
}

TEST(TdsLogins, Sybase) { LoginTable<TSybaseTest>("login50", "use norvane"); }

TEST(TdsLogins, SybaseFieldsCutToThirty) {
    TdsStandIn tds("secret", "norvane");
    const std::string longName(40, 'u');
    auto t = Login<TSybaseTest>(1, "127.0.0.1:" + std::to_string(tds.Port()), "norvane", longName, "secret");
    RunThroughFrame(*t);
    const auto logins = OfKind(tds.Events(), "login50");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Field("user"), longName.substr(0, 30));
}

TEST(TdsLogins, SybaseLoginsNeverOverlapMsSqlLoginsDo) {
    TdsStandIn tds("secret", "norvane", 1.0);
    // Sybase: the second connection opens only after the first login has finished.
    const auto sy = LoginsTogether<TSybaseTest>(tds);
    EXPECT_GT(sy.first, sy.second) << "Sybase logins overlapped";
    // MS SQL: the second connection opens while the first login is still held.
    const auto ms = LoginsTogether<TMsSQLTest>(tds);
    EXPECT_LT(ms.first, ms.second) << "MS SQL logins ran one after the other";
}

namespace {

int OpenFds() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}

}  // namespace

// A listener that accepts and then stays silent, holding the connection open until the client leaves:
// the login gives up after its own time-out (or as soon as the program stops), with the failed-login
// verdict, for both login kinds, and leaves no socket behind.
TEST(TdsLogins, SilentServerEndsAtTheTimeOutOrAtStop) {
    std::atomic<bool> closing{false};
    FakeTcpServer silent([&closing](int fd) {
        char b[256];
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < 600 && !closing && poll(&p, 1, 100) >= 0; ++i)
            if ((p.revents & POLLIN) && read(fd, b, sizeof b) <= 0) break;
    });
    using Clock = std::chrono::steady_clock;
    LoadSybaseLib();
    const int fdsBefore = OpenFds();
    for (bool sybase : {false, true}) {
        for (bool stop : {false, true}) {
            SCOPED_TRACE(std::string(sybase ? "Sybase" : "MS SQL") + (stop ? ", program stops" : ", time-out"));
            TDirSybSqlConnect conn(sybase);
            EXPECT_EQ(conn.TimeoutS, 30);
            conn.Host = "127.0.0.1:" + std::to_string(silent.Port());
            conn.User = conn.Password = "x";
            const auto t0 = Clock::now();
            if (stop) {
                conn.Stop = [t0] { return Clock::now() - t0 > std::chrono::seconds(1); };
            } else {
                conn.TimeoutS = 3;
            }
            conn.Connect();
            const auto took = Clock::now() - t0;
            EXPECT_FALSE(conn.Connected());
            EXPECT_EQ(conn.Status(), 2);
            EXPECT_EQ(conn.GetErrorText(), "Server connection error");
            if (!stop) {
                EXPECT_GE(took, std::chrono::seconds(3));
            }
            // The wait is asked about every two seconds.
            EXPECT_LT(took, std::chrono::seconds(stop ? 4 : 6));
        }
    }
    // The listener runs in this process: give it a moment to notice the last hang-up and close its end.
    for (int i = 0; i < 40 && OpenFds() != fdsBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(OpenFds(), fdsBefore);
    closing = true;
}

// A server whose queue of connection requests is full never answers the request: the connect is tried
// again in slices until the login's time-out, then the login fails.
TEST(TdsLogins, UnansweredConnectEndsAtTheTimeOut) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TDirSybSqlConnect conn(false);
    conn.Host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    conn.User = conn.Password = "x";
    conn.TimeoutS = 5;
    const auto t0 = std::chrono::steady_clock::now();
    conn.Connect();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(conn.Status(), 2);
    EXPECT_GE(took, std::chrono::seconds(5));
    EXPECT_LT(took, std::chrono::seconds(8));
    for (int c : fillers) close(c);
    close(listener);
}

// The same through the test thread: status 2 and an empty reply.
TEST(TdsLogins, SilentServerThroughTheTestThreadFails) {
    std::atomic<bool> closing{false};
    FakeTcpServer silent([&closing](int fd) {
        pollfd p{fd, POLLIN, 0};
        char b[256];
        for (int i = 0; i < 600 && !closing && poll(&p, 1, 100) >= 0; ++i)
            if ((p.revents & POLLIN) && read(fd, b, sizeof b) <= 0) break;
    });
    auto t = Login<TMsSQLTest>(1, "127.0.0.1:" + std::to_string(silent.Port()), "", "monitor", "secret");
    const auto t0 = std::chrono::steady_clock::now();
    const FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(34));
    closing = true;
}
