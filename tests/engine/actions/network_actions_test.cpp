// SNMP Set, SNMP Trap, SNPP page, SQL query and Log Event against real receivers on loopback: Net-SNMP's
// snmpd (read back with snmpget) and snmptrapd, an SNPP peer after RFC 1861 in Python, SQLite through
// unixODBC (read back with Python's sqlite3) and rsyslogd; what each recorded and the system-log lines.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/lists/mail_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/message_bodies.h"
#include "engine/probes/snmp_mgr.h"
#include "platform/event_log.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/private_loopback.h"
#include "tests/support/rsyslog_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/silent_peer.h"
#include "tests/support/snmp_servers.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

std::unique_ptr<TCustomTest> BadWebTest() {
    auto t = CreateTestByMethod(0);
    t->Title = "web";
    t->SetStatus(2, "Request timed out", 0);
    return t;
}

}  // namespace

TEST_F(ActionKindsTest, SnmpSetChangesTheAgentsVariable) {
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    auto test = BadWebTest();
    struct Case {
        std::string what, address, community, oid, value, line, stored;
        int timeout, retries;
    };
    const std::vector<Case> cases = {
        {"set", "%udv_agent%", "private", SnmpAgent::Oid(SnmpAgent::kNumber), "42", "SNMP Set action completed",
         "42", 3000, 1},
        {"read-only community", agent.Address(), "public", SnmpAgent::Oid(SnmpAgent::kNumber), "7",
         "SNMP Set Error 2: " + SnmpErrorText(2), "42", 3000, 1},
        {"bad OID", agent.Address(), "private", "1.3.x.6", "1", "SNMP Set Error: incorrect OID value `1.3.x.6`", "42",
         3000, 1},
        {"receiver down", "127.0.0.1:" + std::to_string(ClosedUdpPort()), "private",
         SnmpAgent::Oid(SnmpAgent::kNumber), "1", "SNMP Set Error 40: cannot connect to remote SNMP agent", "42", 300, 1},
        // Values no editor gives (a damaged or hand-made actions file) take the editor's defaults (2000 ms,
        // one retry) instead of keeping the worker waiting for days.
        {"time-out and retries out of range", "127.0.0.1:" + std::to_string(ClosedUdpPort()), "private",
         SnmpAgent::Oid(SnmpAgent::kNumber), "1", "SNMP Set Error 40: cannot connect to remote SNMP agent", "42",
         100000000, 1000000},
    };
    UDVList.SetValue("agent", agent.Address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Lines.clear();
        TSNMPSetAction a;
        a.Rec.Agent = c.address;
        a.Rec.Community = c.community;
        a.Rec.OID = c.oid;
        a.Rec.Value = c.value;
        a.Rec.Timeout = c.timeout;
        a.Rec.Retries = c.retries;
        a.Execute(nullptr, test.get());
        EXPECT_EQ(Settled(), (std::vector<std::string>{c.line}));
        const auto got = agent.Get(SnmpAgent::Oid(SnmpAgent::kNumber));
        EXPECT_NE(got.Output.find("INTEGER: " + c.stored), std::string::npos) << got.Output;
    }
    UDVList.Clear();
}

// snmptrapd on port 162 of a private network namespace (the kind always sends to 162).
TEST_F(ActionKindsTest, SnmpTrapAsSnmptrapdPrintsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    PrivateLoopback ns;
    ASSERT_TRUE(ns.Ok());
    SnmpTrapReceiver receiver(162);
    ASSERT_TRUE(receiver.Ok());
    auto test = BadWebTest();
    TSNMPTrapAction a;
    a.Rec.Destination = "";  // 127.0.0.1
    a.Rec.Agent = "10.%udv_net%.7";
    a.Rec.Community = "public";
    a.Rec.Enterprise = "1.3.6.1.4.1.99999";
    a.Rec.GenericTrap = 6;
    a.Rec.SpecificTrap = 3;
    a.Rec.VariableOID = "1.3.6.1.4.1.99999.5";
    a.Rec.Value = "%TestName% is %Status%";
    a.Rec.ValueType = 2;  // OCTET STRING
    UDVList.SetValue("net", "1.2");
    a.Execute(nullptr, test.get());
    a.Rec.Value = "-5";
    a.Rec.ValueType = 1;  // INTEGER
    a.Rec.GenericTrap = 2;
    a.Rec.SpecificTrap = 0;
    a.Execute(nullptr, test.get());
    UDVList.Clear();
    const auto lines = receiver.Traps(2);
    ASSERT_EQ(lines.size(), 2u);
    // Every field but the time stamp (the system's tick count).
    const auto withoutStamp = [](std::string line) {
        size_t p = 0;
        for (int i = 0; i < 7; ++i) p = line.find('|', p) + 1;
        const size_t e = line.find('|', p);
        return line.erase(p, e - p);
    };
    EXPECT_EQ(withoutStamp(lines[0]),
              "TRAP|0|public|10.1.2.7|.1.3.6.1.4.1.99999|6|.3||.1.3.6.1.4.1.99999.5 = STRING: \"web is No answer\"");
    EXPECT_EQ(withoutStamp(lines[1]), "TRAP|0|public|10.1.2.7|.1.3.6.1.4.1.99999|2|0||.1.3.6.1.4.1.99999.5 = INTEGER: -5");
    EXPECT_TRUE(log.Lines.empty());  // success is not logged

    a.Rec.Destination = "no-such-host.invalid";
    a.Execute(nullptr, test.get());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error #-2: Cannot send SNMP Trap to no-such-host.invalid"}));
}

namespace {

// The SNPP peer of tests/support/snpp_peer.py with its record of every line received.
class SnppPeer {
public:
    explicit SnppPeer(const TempHome& home) : record_(home.File("snpp.rec")) {
        std::ofstream(record_).close();
        const std::string script = std::string(NV_SOURCE_DIR) + "/tests/support/snpp_peer.py";
        server_ = std::make_unique<ChildServer>(std::vector<std::string>{"/usr/bin/python3", "-u", script, record_},
                                                home.File("snpp.out"));
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            std::ifstream out(home.File("snpp.out"));
            out >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    int Port() const { return port_; }
    // The lines received since the last call, as sent (line ends included).
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        std::ifstream in(record_);
        int n = 0;
        for (std::string hex; std::getline(in, hex); ++n)
            if (n >= taken_) out.push_back(FromHex(hex));
        taken_ = n;
        return out;
    }

private:
    static std::string FromHex(const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    }
    std::string record_;
    int port_ = 0;
    int taken_ = 0;
    std::unique_ptr<ChildServer> server_;
};

class SnppAction : public ActionKindsTest {
protected:
    void SetUp() override {
        ActionKindsTest::SetUp();
        saved_ = MailsList;
        MailsList = &mails;
        TMailRec hello;
        hello.Name = "hello";
        hello.Body = "HELLO";
        helloId = mails.Item(mails.Add(hello, false))->ID;
        TMailRec ended;
        ended.Name = "ended";
        ended.Body = "HELLO\r\n";
        endedId = mails.Item(mails.Add(ended, false))->ID;
    }
    void TearDown() override {
        MailsList = saved_;
        ActionKindsTest::TearDown();
    }
    std::vector<std::string> Page(const std::string& pager, int32_t templateId, bool login = false,
                                  const std::string& password = "s3cret", int port = -1) {
        TSNPPAction a;
        a.Rec.Server = "127.0.0.1";
        a.Rec.Port = static_cast<uint16_t>(port < 0 ? peer.Port() : port);
        a.Rec.PagerId = pager;
        a.Rec.MailTemplateId = templateId;
        a.Rec.Login = login;
        a.Rec.Username = "bob";
        a.Rec.Password = password;
        a.Execute(nullptr, test.get());
        WaitForWorkers();
        return peer.Take();
    }
    TempHome home;
    SnppPeer peer{home};
    TMailsList mails;
    int32_t helloId = 0, endedId = 0;
    std::unique_ptr<TCustomTest> test = BadWebTest();

private:
    TMailsList* saved_ = nullptr;
};

}  // namespace

TEST_F(SnppAction, CommandsAsThePeerReceivedThem) {
    ASSERT_GT(peer.Port(), 0);
    const std::vector<std::string> hello = {"PAGE 5551234\r\n", "MESS HELLO\r\n", "SEND\r\n", "QUIT\r\n"};
    EXPECT_EQ(Page("5551234", helloId), hello);
    // A message already ending with CR LF is sent unchanged.
    EXPECT_EQ(Page("5551234", endedId), hello);
    // With the login flag, LOGI first.
    std::vector<std::string> withLogin = hello;
    withLogin.insert(withLogin.begin(), "LOGI bob s3cret\r\n");
    EXPECT_EQ(Page("5551234", helloId, true), withLogin);
    EXPECT_EQ(log.Lines, std::vector<std::string>(3, "SNPP message to 5551234 has been sent"));

    // No such template: the built-in text, six lines, goes as a DATA block (after MESS each would be a
    // command of its own).
    // The body holds the time it was made: it is made on both sides of the page, and the block sent must
    // match one of them (a second can turn while the page is sent).
    log.Lines.clear();
    const std::string bodyBefore = ActionMessageBody(-1, kBuiltInPagerText, nullptr, test.get());
    const auto lines = Page("77", 4711);
    const std::string bodyAfter = ActionMessageBody(-1, kBuiltInPagerText, nullptr, test.get());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "PAGE 77\r\n");
    EXPECT_EQ(lines[1], "DATA\r\n");
    std::string block;
    for (size_t i = 2; i < 8; ++i) block += lines[i];
    if (block != bodyBefore + "\r\n") {
        EXPECT_EQ(block, bodyAfter + "\r\n");
    }
    EXPECT_EQ(lines[2], "Host changed status\r\n");
    EXPECT_EQ(lines[4], "Test : web\r\n");
    EXPECT_EQ(lines[8], ".\r\n");
    EXPECT_EQ(lines[9], "SEND\r\n");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SNPP message to 77 has been sent"}));
}

TEST_F(SnppAction, RefusalsAndAClosedPortGiveTheErrorLine) {
    ASSERT_GT(peer.Port(), 0);
    Page("bad", helloId);
    Page("5551234", helloId, true, "wrong");
    Page("5551234", helloId, false, "", ClosedTcpPort());
    ASSERT_EQ(log.Lines.size(), 3u);
    EXPECT_EQ(log.Lines[0], "SNPP Error: PAGE: 550 Error, Invalid Pager ID");
    EXPECT_EQ(log.Lines[1], "SNPP Error: LOGI: 421 Login refused");
    EXPECT_EQ(log.Lines[2].rfind("SNPP Error: ", 0), 0u);
}

// The reply of a test lands in the table as text, however it is quoted.
TEST_F(ActionKindsTest, SqlQueryInsertsTheRowAsText) {
    TempHome home;
    OdbcIni odbc(home.Path());
    const std::string db = home.File("alerts.db");
    ASSERT_EQ(RunProgram({"/usr/bin/sqlite3", db, "create table t(name text, reply text)"}).ExitCode, 0);
    odbc.AddSqlite("alerts", db);
    auto test = BadWebTest();
    test->Reply = "x'); drop table t; --";
    TSQLAction a;
    a.Rec.Datasource = "alerts";
    a.Rec.SQLQuery = "insert into t values ('%TestName%', '%Reply%')";
    a.Rec.Timeout = 10;
    a.Execute(nullptr, test.get());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SQL query executed (Action profile: \"\")"}));
    const std::string py = "import sqlite3, sys\n"
                           "for r in sqlite3.connect(sys.argv[1]).execute('select name, reply from t'):\n"
                           "    print(repr(r))\n";
    EXPECT_EQ(RunPython(py, {db}), "('web', \"x'); drop table t; --\")");

    log.Lines.clear();
    a.Rec.Datasource = "nosuchsource";
    a.Execute(nullptr, test.get());
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot execute SQL query. ErrorCode = -1: ", 0), 0u) << log.Lines[0];
    log.Lines.clear();
    a.Rec.Datasource = "alerts";
    a.Rec.SQLQuery = "insert into missing values (1)";
    a.Execute(nullptr, nullptr);
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_NE(log.Lines[0].find("no such table: missing"), std::string::npos) << log.Lines[0];
}

// The statement runs in the main thread: a server that takes the connection and never answers may hold
// it only for the action's time-out, and a time-out outside what the editor offers (a damaged or hand-made
// actions file: 0 would be no limit at all) is the editor's default of 10 seconds.
TEST_F(ActionKindsTest, SqlQueryToASilentServerEndsWithinItsTimeOut) {
    if (OdbcIni::DriverPath("psqlodbca.so").empty()) GTEST_SKIP() << "odbc-postgresql is not installed";
    TempHome home;
    OdbcIni odbc(home.Path());
    SilentPeer peer;
    ASSERT_TRUE(peer.Ok());
    odbc.AddPostgres("silent", "127.0.0.1", peer.Port(), "alerts");
    const struct {
        int timeout;
        int bound;  // seconds within which the action must have given up
    } rows[] = {{2, 8}, {0, 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE("time-out " + std::to_string(row.timeout));
        log.Lines.clear();
        TSQLAction a;
        a.Rec.Datasource = "silent";
        a.Rec.SQLQuery = "insert into t values (1)";
        a.Rec.Timeout = row.timeout;
        // Run aside, so that a wait without end fails the case instead of the whole run: the peer's close
        // then ends the wait.
        std::atomic<bool> done{false};
        std::thread run([&] {
            a.Execute(nullptr, nullptr);
            done = true;
        });
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(row.bound))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool ended = done;
        if (!ended) peer.Close();
        run.join();
        EXPECT_TRUE(ended) << "still connecting after " << row.bound << " s";
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_EQ(log.Lines[0].rfind("Error: Cannot execute SQL query. ErrorCode = ", 0), 0u) << log.Lines[0];
        if (!ended) break;  // the peer is gone
    }
}

// Log Event through the local syslog socket of rsyslogd: the tag is the event source, the priority the
// event type's; test macros stay, variables are expanded.
TEST_F(ActionKindsTest, LogEventAsRsyslogReceivesIt) {
    if (!RsyslogServer::Installed()) GTEST_SKIP() << "rsyslog is not installed";
    RsyslogServer rsyslog;
    ASSERT_TRUE(rsyslog.Ok()) << rsyslog.Output();
    SystemEventLogOptions options;
    options.useJournal = false;
    options.syslogSocket = rsyslog.Socket();
    SystemEventLog events(options);
    SetEventLog(&events);
    UDVList.SetValue("site", "Lyon");
    auto test = BadWebTest();
    const struct {
        int type, pri;
    } cases[] = {{0, 8 + 3}, {1, 8 + 4}, {2, 8 + 6}};
    for (const auto& c : cases) {
        TLogEventAction a;
        a.Rec.Source = "Nv%udv_site%";
        a.Rec.Description = "%TestName% down at %udv_site%";
        a.Rec.EventType = c.type;
        a.Rec.EventId = 2001;
        a.Execute(nullptr, test.get());
        WaitForWorkers();  // one after the other: each thread writes on its own
    }
    const auto got = rsyslog.Messages(3);
    ASSERT_EQ(got.size(), 3u);
    const std::string tag = "NvLyon[" + std::to_string(::getpid()) + "]:";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].Pri, cases[i].pri);
        EXPECT_EQ(got[i].Tag, tag);
        EXPECT_EQ(got[i].Text, "%TestName% down at Lyon");
    }
    EXPECT_TRUE(log.Lines.empty());  // success is not logged

    // The log cannot be written: the failure line names this computer plainly.
    SystemEventLogOptions broken = options;
    broken.syslogSocket = rsyslog.Socket() + ".missing";
    SystemEventLog nowhere(broken);
    SetEventLog(&nowhere);
    TLogEventAction a;
    a.Rec.Source = "Nv";
    a.Rec.Description = "x";
    a.Execute(nullptr, nullptr);
    WaitForWorkers();
    SetEventLog(nullptr);
    UDVList.Clear();
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot log event on <local computer>.\r\n", 0), 0u) << log.Lines[0];

    // Another computer whose name does not resolve: its log cannot even be opened.
    log.Lines.clear();
    SetEventLog(&events);
    a.Rec.Computer = "no-such-host.invalid";
    a.Execute(nullptr, nullptr);
    WaitForWorkers();
    SetEventLog(nullptr);
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot open NT Event Log on no-such-host.invalid.\r\n", 0), 0u)
        << log.Lines[0];
    EXPECT_GT(log.Lines[0].size(), std::string("Error: Cannot open NT Event Log on no-such-host.invalid.\r\n").size());
}
