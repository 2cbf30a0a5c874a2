// The SNMP manager, the SNMP test and the local MIB-II against Net-SNMP's snmpd on loopback, judged beside
// the Net-SNMP tools (snmpget, snmpset) and monitoring-plugins' check_snmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>
#include <sstream>

#include "core/model/test_classes.h"
#include "engine/probes/snmp_mgr.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/snmp_servers.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Times are counted in days, so a second is this fraction of one; the tests use it to move
// LastTestTime into the past.
constexpr double kSecond = 1.0 / 86400.0;

// An empty agent makes the test read this computer's own MIB-II instead of asking over the
// network. The condition describes the alarm: the status is 8 when it holds and 7 when it does
// not.
std::unique_ptr<TSNMPTest> NewSnmpTest(const std::string& agent, const std::string& oid, int condition,
                                       const std::string& value, const std::string& community = "public") {
    auto t = std::make_unique<TSNMPTest>();
    t->TestId = 18;
    t->AgentId = -1;
    t->Rec.Agent = agent;
    t->Rec.Community = community;
    t->Rec.Timeout = 3000;
    t->Rec.Retries = 1;
    t->Rec.OID = oid;
    t->Rec.Condition = condition;
    t->Rec.Value = value;
    return t;
}

// The values snmpget printed, by numeric OID without the leading dot ("STRING: "x"" gives x).
std::map<std::string, std::string> ToolValues(const std::string& output) {
    std::map<std::string, std::string> values;
    // The type word is optional, so a value printed without one still matches: ".1.3.6 = INTEGER:
    // 42" gives 42, and a bare pair of quotes gives an empty text. Lines of another form, such as
    // error messages, are passed over.
    static const std::regex line(R"(^\.([0-9.]+) = (?:[A-Za-z0-9-]+: )?(.*)$)");
    std::istringstream in(output);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        std::string v = m[2];
        // The size check keeps a single quote character from being taken for both the opening and
        // the closing one.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        values[m[1]] = v;
    }
    return values;
}

// The status snmpset -v1 reported ("Reason: (noSuchName) ..."), 0 when it succeeded.
int ToolStatus(const ProgramResult& r) {
    if (r.ExitCode == 0) return 0;
    const std::pair<const char*, int> names[] = {{"(tooBig)", 1}, {"(noSuchName)", 2}, {"(badValue)", 3},
                                                 {"(readOnly)", 4}, {"(genErr)", 5}};
    for (const auto& [name, status] : names)
        if (r.Output.find(std::string("Reason: ") + name) != std::string::npos) return status;
    // A failure without a known reason must not look like the 0 of a success.
    return -1;
}

// Counts the packets snmpd has logged since it started. The log only grows, so a caller takes the
// count before and after a step and compares the difference.
size_t Requests(const SnmpAgent& agent) {
    const std::string log = agent.Log();
    size_t n = 0;
    for (size_t p = 0; (p = log.find("Connection from UDP", p)) != std::string::npos; ++p) ++n;
    return n;
}

}  // namespace

// Each verdict beside check_snmp's on the same variable: exit 0 is our 7, exit 2 our 8.
TEST(SnmpTest, VerdictsBesideCheckSnmp) {
    TempHome home;
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    const std::string checkSnmp = PluginPath("check_snmp");
    // An empty return plays an agent that never answers.
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    const std::string silentAgent = "127.0.0.1:" + std::to_string(silent.Port());

    // Conditions 0 to 5 raise the alarm when the value is below the limit, above it, equal, not
    // equal, contains the text, or lacks it. In check_snmp's ranges "a:" alarms below a, "~:a"
    // above it, "@a:a" on a itself and "a:a" on everything else; --invert-search alarms when the
    // pattern is found. For the rounding rows, a gauge of 7 equals both 7.4 and 6.6, which round
    // to 7.
    const struct {
        int var;
        int condition;
        const char* value;
        std::vector<std::string> check;  // check_snmp's options for the same verdict
        int status;
        const char* reply;
    } cases[] = {
        // Counter32 above 2^31 is unsigned.
        {SnmpAgent::kCounterHigh, 0, "2500000000", {"-c", "2500000000:"}, 7, "3000000000"},
        {SnmpAgent::kCounterHigh, 1, "2500000000", {"-c", "~:2500000000"}, 8, "3000000000"},
        {SnmpAgent::kCounterHigh, 2, "3000000000", {"-c", "@3000000000:3000000000"}, 8, "3000000000"},
        {SnmpAgent::kCounterHigh, 3, "3000000000", {"-c", "3000000000:3000000000"}, 7, "3000000000"},
        // INTEGER -5 is negative.
        {SnmpAgent::kMinus5, 0, "0", {"-c", "0:"}, 8, "-5"},
        {SnmpAgent::kMinus5, 0, "-6", {"-c", "-6:"}, 7, "-5"},
        {SnmpAgent::kMinus5, 1, "-10", {"-c", "~:-10"}, 8, "-5"},
        {SnmpAgent::kMinus5, 2, "-5", {"-c", "@-5:-5"}, 8, "-5"},
        {SnmpAgent::kMinus5, 3, "-5", {"-c", "-5:-5"}, 7, "-5"},
        {SnmpAgent::kTicksMax, 1, "4294967294", {"-c", "~:4294967294"}, 8, "4294967295"},
        // EqualTo compares with the limit rounded to an integer.
        {SnmpAgent::kGauge, 2, "7.4", {"-c", "@7:7"}, 8, "7"},
        {SnmpAgent::kGauge, 3, "6.6", {"-c", "7:7"}, 7, "7"},
        // Texts, compared exactly.
        {SnmpAgent::kText, 4, "world", {"--invert-search", "-r", "world"}, 8, "hello world"},
        {SnmpAgent::kText, 4, "World", {"--invert-search", "-r", "World"}, 7, "hello world"},
        {SnmpAgent::kText, 5, "xyz", {"-r", "xyz"}, 8, "hello world"},
        {SnmpAgent::kText, 5, "hello", {"-r", "hello"}, 7, "hello world"},
        {SnmpAgent::kText, 2, "hello world", {"--invert-search", "-r", "(^|[ \"])hello world\"?$"}, 8, "hello world"},
        {SnmpAgent::kText, 2, "hello", {"--invert-search", "-r", "(^|[ \"])hello\"?$"}, 7, "hello world"},
        {SnmpAgent::kIpAddress, 2, "10.1.2.3", {"--invert-search", "-r", "(^| )10\\.1\\.2\\.3$"}, 8, "10.1.2.3"},
        {SnmpAgent::kIpAddress, 3, "10.1.2.3", {"-r", "(^| )10\\.1\\.2\\.3$"}, 7, "10.1.2.3"},
        // A number with a text condition is judged as its text.
        {SnmpAgent::kCounterHigh, 4, "000", {"--invert-search", "-r", "000"}, 8, "3000000000"},
    };
    for (const auto& c : cases) {
        const std::string oid = SnmpAgent::Oid(c.var);
        auto t = NewSnmpTest(agent.Address(), oid, c.condition, c.value);
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << oid << " condition " << c.condition << " " << c.value;
        EXPECT_EQ(r.Reply, c.reply) << oid;
        // Without the plugin our own verdicts are still checked; only the comparison is left out.
        if (checkSnmp.empty()) continue;
        std::vector<std::string> argv{checkSnmp, "-H", "127.0.0.1", "-p", std::to_string(agent.Port()), "-P", "1",
                                      "-C", "public", "-t", "10", "-o", oid};
        argv.insert(argv.end(), c.check.begin(), c.check.end());
        const ProgramResult check = RunProgram(argv);
        EXPECT_EQ(check.ExitCode, c.status == 7 ? 0 : 2) << oid << " condition " << c.condition << ": " << check.Output;
    }

    // Values check_snmp has no verdict on, shown as the Part shows them.
    const std::pair<int, const char*> texts[] = {
        {SnmpAgent::kObjectId, "1 3 6 1 4 1 99999 42 "},
        {SnmpAgent::kZeroString, "ab"},
        {SnmpAgent::kUnsignedHigh, "4000000000"},
    };
    // The condition only gets the test to run, and the reply is what counts. An object identifier
    // is shown as its numbers with a space after each one, the last included, and an unsigned
    // value above 2^31 does not turn negative.
    for (const auto& [var, text] : texts) {
        auto t = NewSnmpTest(agent.Address(), SnmpAgent::Oid(var), 4, "x");
        EXPECT_EQ(RunThroughFrame(*t).Reply, text) << var;
    }

    // No verdict at all: 3 with an empty reply, as check_snmp finds nothing to judge either.
    const struct {
        // Three ways to get no value: a variable the agent does not have, a community it does not
        // accept, and an agent that stays silent.
        std::string agent, oid, community;
    } failures[] = {
        {agent.Address(), "1.3.6.1.4.1.99999.77.0", "public"},
        {agent.Address(), SnmpAgent::Oid(SnmpAgent::kGauge), "wrong"},
        {silentAgent, SnmpAgent::Oid(SnmpAgent::kGauge), "public"},
    };
    for (const auto& f : failures) {
        auto t = NewSnmpTest(f.agent, f.oid, 1, "0", f.community);
        // snmpd drops a request with a wrong community without a word, so two of the three rows
        // wait out the whole timeout; a short one without retries keeps them quick.
        t->Rec.Timeout = 500;
        t->Rec.Retries = 0;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, 3) << f.agent << " " << f.oid << " " << f.community;
        EXPECT_EQ(r.Reply, "");
        EXPECT_EQ(t->RunTime.LastValue, "");
        if (checkSnmp.empty()) continue;
        // The address has the form host:port, and the plugin wants the port as an option of its
        // own.
        const auto colon = f.agent.find(':');
        const ProgramResult check = RunProgram({checkSnmp, "-H", "127.0.0.1", "-p", f.agent.substr(colon + 1), "-P", "1",
                                                "-C", f.community, "-t", "2", "-o", f.oid, "-c", "0:"});
        // Any code but 0 will do, since only the lack of an OK is common to both sides here.
        EXPECT_NE(check.ExitCode, 0) << check.Output;
    }
}

TEST(SnmpTest, ChangeConditionsAgainstThePreviousRun) {
    TempHome home;
    // A fixed clock: the seconds between the runs must not depend on how fast the agent answers.
    FixedClock clock(Now());
    SetClock(&clock);
    // Declared after the clock and so destroyed before it: the global pointer is reset while the
    // clock still exists, even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { SetClock(nullptr); }
    } restore;
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    const std::string oid = SnmpAgent::Oid(SnmpAgent::kNumber);
    // Conditions 6 to 8 judge the plain difference, 9 to 11 the difference in percent of the
    // previous value, 12 to 14 the difference per second. From 1000 to 1600 in 10 s is 600 / 10 =
    // 60, an alarm at limit 50 but not at 61. From 200 to 203 is 3 / 200 = 1.5 %, and limit 1.5
    // already alarms, so reaching the limit is enough. Where no comparison is possible, the run
    // passes with an empty reply.
    const struct {
        int condition;
        const char* limit;
        const char* previous;
        const char* now;
        double secondsAgo;  // 0: no previous run
        int status;
        const char* reply;
    } cases[] = {
        {12, "50", "1000", "1600", 10, 8, "60"},
        {12, "61", "1000", "1600", 10, 7, "60"},
        {9, "5", "200", "203", 10, 7, "1.50 %"},
        {9, "1.5", "200", "203", 10, 8, "1.50 %"},
        {6, "5", "200", "203", 10, 7, "3"},
        {7, "5", "210", "203", 10, 8, "7"},
        {8, "5", "210", "203", 10, 8, "7"},
        {10, "1", "200", "150", 10, 8, "25 %"},
        {11, "1", "200", "150", 10, 8, "25 %"},
        {13, "1", "1600", "1000", 10, 8, "60"},
        {14, "1", "1000", "1005", 10, 7, "0.50"},
        {12, "50", "1000", "1600", 0, 7, ""},   // first run
        {9, "5", "0", "203", 10, 7, ""},        // percent of a previous 0
        {12, "5", "", "203", 10, 7, ""},        // no previous value (the GET before failed)
        {12, "5", "abc", "203", 10, 7, ""},
        {12, "5", "-5", "-2", 1, 7, "3.00"},    // INTEGER values keep their sign
        {12, "5", "1000", "1600", 0.4, 8, "600"},  // under a second counts as one
    };
    for (const auto& c : cases) {
        // The agent itself is changed, so the new value goes the whole way through a real GET.
        agent.Set(SnmpAgent::kNumber, "integer", c.now);
        auto t = NewSnmpTest(agent.Address(), oid, c.condition, c.limit);
        // The previous run is made up by writing its two traces into the test: the value read and
        // the time. A time of 0 means that it has never run. In the last row 0.4 s is raised to 1
        // s, so the rate is 600 and not 1500.
        t->RunTime.LastValue = c.previous;
        t->LastTestTime = c.secondsAgo > 0 ? Now() - c.secondsAgo * kSecond : 0.0;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.condition << " " << c.previous << " -> " << c.now;
        EXPECT_EQ(r.Reply, c.reply) << c.condition << " " << c.previous << " -> " << c.now;
        // This holds for the rows with an empty or unreadable previous value too, so such a run
        // costs one comparison and the following one has a base again.
        EXPECT_EQ(t->RunTime.LastValue, c.now) << "the value read is the next run's base";
    }

    // A failed GET empties the stored value, so the next change has nothing to compare with.
    auto t = NewSnmpTest(agent.Address(), "1.3.6.1.4.1.99999.77.0", 12, "5");
    t->RunTime.LastValue = "1000";
    t->Rec.Retries = 0;
    EXPECT_EQ(RunThroughFrame(*t).Status, 3);
    EXPECT_EQ(t->RunTime.LastValue, "");
    // The same test object now points at a variable that exists. The time of a previous run alone
    // is not enough: with the stored value empty there is no figure to show, and the run passes.
    t->Rec.OID = oid;
    t->LastTestTime = Now() - 10 * kSecond;
    const FrameResult next = RunThroughFrame(*t);
    EXPECT_EQ(next.Status, 7);
    EXPECT_EQ(next.Reply, "");
    // The value just read is stored all the same, ready for the run after this one.
    EXPECT_EQ(t->RunTime.LastValue, agent.Stored(SnmpAgent::kNumber));
}

TEST(SnmpTest, AgentOfTheListIsNotAsked) {
    TempHome home;
    // Atomic because the server's handler counts on its own thread while the test reads the
    // result.
    std::atomic<int> connections{0};
    FakeTcpServer fakeAgent([&connections](int) { ++connections; });
    auto t = NewSnmpTest("127.0.0.1:1", "1.3.6.1.2.1.1.5.0", 2, "x");
    // Number 4 is the entry in the agent list handed to the frame below, which points at the fake
    // server. The SNMP test must refuse such an agent without connecting to it or touching the
    // stored value.
    t->AgentId = 4;
    t->RunTime.LastValue = "kept";
    const FrameResult r = RunThroughFrame(*t, {{4, TAgentRecord{"127.0.0.1", fakeAgent.Port(), 2000, "pw"}}});
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "not implemented");
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(t->RunTime.LastValue, "kept");
}

// SnmpMgrSet takes the value as text and no type: it reads the variable first, converts the text
// to the type found there, and only then sends the SET.
TEST(SnmpMgr, SetEachTypeReadBackBySnmpget) {
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    const struct {
        int var;
        const char* value;
        const char* readBack;  // snmpget's text after the type
    } cases[] = {
        {SnmpAgent::kMinus5, "42", "42"},
        {SnmpAgent::kMinus5, "-2147483648", "-2147483648"},
        {SnmpAgent::kCounterHigh, "4000000000", "4000000000"},
        {SnmpAgent::kTicksMax, "5", "(5) 0:00:00.05"},
        {SnmpAgent::kIpAddress, " 10.9.8.7", "10.9.8.7"},
        {SnmpAgent::kGauge, "4294967295", "4294967295"},
        {SnmpAgent::kText, "new text", "new text"},
        {SnmpAgent::kText, "", ""},
        {SnmpAgent::kUnsignedHigh, "9", "9"},
    };
    for (const auto& c : cases) {
        const std::string oid = SnmpAgent::Oid(c.var);
        EXPECT_EQ(SnmpMgrSet(agent.Address(), "private", 5000, 1, oid, c.value), 0) << oid << " " << c.value;
        // Read back with the Net-SNMP tool, not with our own GET, so that a mistake made alike in
        // writing and reading cannot cancel itself out.
        const auto values = ToolValues(agent.Get(oid).Output);
        // Stops here when the variable is absent from the output, because at() would throw on it.
        ASSERT_EQ(values.count(oid), 1u) << agent.Get(oid).Output;
        EXPECT_EQ(values.at(oid), c.readBack) << oid;
    }

    // Refusals as snmpset -v1 reports them for the same request.
    const struct {
        // The type letter is for snmpset alone, which has to be told what our side learns from the
        // agent.
        std::string oid, community, value, toolType;
    } refusals[] = {
        {SnmpAgent::Oid(SnmpAgent::kText), "public", "x", "s"},        // read-only community
        {SnmpAgent::Oid(SnmpAgent::kText), "private", "reject", "s"},  // the agent refuses the value
        {"1.3.6.1.4.1.99999.77.0", "private", "1", "i"},               // no such variable
        {"1.3.6.1.2.1.1.1.0", "private", "x", "s"},                    // sysDescr is read-only
    };
    for (const auto& r : refusals) {
        const int ours = SnmpMgrSet(agent.Address(), r.community, 5000, 1, r.oid, r.value);
        const ProgramResult tool = agent.SetWithTool(r.oid, r.toolType, r.value, r.community);
        // Checked apart from the comparison, so that two successes cannot pass as a matching
        // refusal.
        EXPECT_NE(ours, 0) << r.oid;
        EXPECT_EQ(ours, ToolStatus(tool)) << r.oid << " " << r.community << ": " << tool.Output;
    }
    // Still the empty text from the last kText row above: none of the refused requests has changed
    // it.
    EXPECT_EQ(agent.Stored(SnmpAgent::kText), "");

    // A value the variable's type cannot take raises before anything is sent: the GET is the only request.
    size_t before = Requests(agent);
    // Written out instead of EXPECT_THROW because the message is checked too; ADD_FAILURE reports
    // the case where nothing is thrown.
    try {
        SnmpMgrSet(agent.Address(), "private", 5000, 0, SnmpAgent::Oid(SnmpAgent::kMinus5), "abc");
        ADD_FAILURE() << "abc set on an INTEGER";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    try {
        // 300 does not fit into one byte of an address.
        SnmpMgrSet(agent.Address(), "private", 5000, 0, SnmpAgent::Oid(SnmpAgent::kIpAddress), "10.0.0.300");
        ADD_FAILURE() << "10.0.0.300 set on an IpAddress";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "10.0.0.300 is not valid IP address");
    }
    // An object identifier cannot be set from text at all, not even from one that is well formed
    // like "1.3".
    EXPECT_THROW(SnmpMgrSet(agent.Address(), "private", 5000, 0, SnmpAgent::Oid(SnmpAgent::kObjectId), "1.3"),
                 EConvertError);
    // Three calls with no retries make three GETs. A SET sent in spite of the exception would
    // raise the count.
    EXPECT_EQ(Requests(agent), before + 3);
    EXPECT_EQ(agent.Stored(SnmpAgent::kMinus5), "-2147483648");
    EXPECT_EQ(agent.Stored(SnmpAgent::kIpAddress), "10.9.8.7");

    // Nobody to speak to.
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    const std::string silentAgent = "127.0.0.1:" + std::to_string(silent.Port());
    // No answer and no session are kept apart: here the packets leave and nothing returns, while a
    // host name that cannot be resolved, as below, ends before any request is sent.
    EXPECT_EQ(SnmpMgrSet(silentAgent, "private", 300, 1, SnmpAgent::Oid(1), "1"), kSnmpNoAnswer);
    EXPECT_EQ(silent.Requests().size(), 2u) << "one request and one retry";
    EXPECT_EQ(SnmpMgrSet("no-such-host.invalid", "private", 300, 0, SnmpAgent::Oid(1), "1"), kSnmpNoSession);
    TSnmpVarBind bind;
    EXPECT_EQ(SnmpMgrGet(silentAgent, "public", 300, 0, SnmpAgent::Oid(1), bind), kSnmpNoAnswer);
    EXPECT_EQ(SnmpMgrGet("no-such-host.invalid", "public", 300, 0, SnmpAgent::Oid(1), bind), kSnmpNoSession);
    // The agent is running, so the exception comes from the text of the identifier, which is not a
    // number after 1.3.
    EXPECT_THROW(SnmpMgrGet(agent.Address(), "public", 300, 0, "1.3.x", bind), EConvertError);
}

// Our MIB-II beside snmpd's on this machine: the same values, counters read between two of our reads.
TEST(LocalMib2, BesideSnmpd) {
    ASSERT_TRUE(LoadSnmpAgent());
    InitSnmpAgent();

    // These values stay put while the test runs and are compared for equality. The counters in the
    // next list keep moving and can only be held between two bounds.
    const std::vector<std::string> same = {
        "1.3.6.1.2.1.1.5.0",     // sysName
        "1.3.6.1.2.1.2.2.1.2.1", // ifDescr of the first interface
        "1.3.6.1.2.1.2.2.1.4.1", // ifMtu
        "1.3.6.1.2.1.4.1.0",     // ipForwarding
        "1.3.6.1.2.1.4.2.0",     // ipDefaultTTL
        "1.3.6.1.2.1.6.1.0",     // tcpRtoAlgorithm
        "1.3.6.1.2.1.6.2.0",     // tcpRtoMin
        "1.3.6.1.2.1.6.3.0",     // tcpRtoMax
        "1.3.6.1.2.1.6.4.0",     // tcpMaxConn
    };
    const std::vector<std::string> counters = {
        "1.3.6.1.2.1.4.3.0",      // ipInReceives
        "1.3.6.1.2.1.4.10.0",     // ipOutRequests
        "1.3.6.1.2.1.5.1.0",      // icmpInMsgs
        "1.3.6.1.2.1.5.14.0",     // icmpOutMsgs
        "1.3.6.1.2.1.6.5.0",      // tcpActiveOpens
        "1.3.6.1.2.1.6.10.0",     // tcpInSegs
        "1.3.6.1.2.1.6.11.0",     // tcpOutSegs
        "1.3.6.1.2.1.7.1.0",      // udpInDatagrams
        "1.3.6.1.2.1.7.2.0",      // udpNoPorts
        "1.3.6.1.2.1.7.4.0",      // udpOutDatagrams
        "1.3.6.1.2.1.2.2.1.10.1", // ifInOctets of the first interface
        "1.3.6.1.2.1.2.2.1.16.1", // ifOutOctets
    };
    // Reads from the MIB-II inside this process, with no agent in between, and returns text so
    // that numbers and names can be compared with the tool's output alike.
    auto ours = [](const std::string& oid) {
        TSnmpVarBind bind;
        EXPECT_EQ(SnmpAgentGet(oid, bind), 0) << oid;
        return SnmpValueText(bind.Value);
    };
    // snmpd keeps its counters in a cache filled at some moment after it starts, so the lower bound is read
    // before the agent starts and the upper one after its answer.
    std::map<std::string, uint64_t> first;
    for (const auto& oid : counters) first[oid] = std::stoull(ours(oid));
    SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    // The output options give numeric identifiers, enumerations as numbers and no type words, so a
    // line reads ".1.3.6.1.2.1.4.1.0 = 1". The empty MIB settings keep the machine's own MIB files
    // from changing how values are printed.
    std::vector<std::string> argv{"/usr/bin/snmpget", "-v1", "-c", "public", "-On", "-Oe", "-OQ", "-t", "5", "-M",
                                  "/nonexistent", "-m", "", agent.Address()};
    argv.insert(argv.end(), same.begin(), same.end());
    argv.insert(argv.end(), counters.begin(), counters.end());
    const ProgramResult tool = RunProgram(argv);
    std::map<std::string, uint64_t> last;
    // Read right after the tool has ended and before its exit code is judged, which keeps the span
    // between the two bounds short.
    for (const auto& oid : counters) last[oid] = std::stoull(ours(oid));
    ASSERT_EQ(tool.ExitCode, 0) << tool.Output;

    std::map<std::string, std::string> theirs;
    std::istringstream in(tool.Output);
    for (std::string l; std::getline(in, l);) {
        const auto eq = l.find(" = ");
        if (l.empty() || l[0] != '.' || eq == std::string::npos) continue;
        std::string v = l.substr(eq + 3);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // The key loses its leading dot to match the identifiers in the lists: with " = " found at
        // eq, the eq - 1 characters after the dot are the whole identifier.
        theirs[l.substr(1, eq - 1)] = v;
    }
    for (const auto& oid : same) EXPECT_EQ(ours(oid), theirs[oid]) << oid;
    for (const auto& oid : counters) {
        // Stops at a missing counter, since the index below would add an empty text and stoull
        // throws on that.
        ASSERT_EQ(theirs.count(oid), 1u) << oid << "\n" << tool.Output;
        const uint64_t v = std::stoull(theirs[oid]);
        // With 100 read before and 110 after, anything from 100 to 110 is accepted from snmpd.
        EXPECT_LE(first[oid], v) << oid;
        EXPECT_LE(v, last[oid]) << oid;
    }

    // ifNumber agrees with the ifTable's rows, and a GETNEXT walks from an object to its instance.
    TSnmpVarBind bind;
    ASSERT_EQ(SnmpAgentGet("1.3.6.1.2.1.2.1.0", bind), 0);
    // There is at least the loopback interface, through which the agent was just reached.
    EXPECT_GE(bind.Value.Integer, 1);
    const int64_t segs = SnmpQueryInteger(tcpInSegs);
    // This read comes after the upper bounds were taken, and a counter of received segments does
    // not fall.
    EXPECT_GE(segs, static_cast<int64_t>(last["1.3.6.1.2.1.6.10.0"]));
    EXPECT_GE(SnmpQueryInteger(icmpOutErrors), 0);
    // 6.13 is the table of TCP connections, and a table has no instance .0. Group 99 does not
    // exist at all. Both give the same error.
    EXPECT_EQ(SnmpAgentGet("1.3.6.1.2.1.6.13.0", bind), kSnmpNoSuchName);
    EXPECT_EQ(SnmpAgentGet("1.3.6.1.2.1.99.1.0", bind), kSnmpNoSuchName);
    try {
        // The query takes the object without its instance and moves on to the next variable. That
        // is the description text here, so a value is found but has the wrong type.
        SnmpQueryInteger(TSnmpQueryOid{1, 3, 6, 1, 2, 1, 1, 1});
        ADD_FAILURE() << "sysDescr read as an integer";
    } catch (const ENetstatError& e) {
        EXPECT_STREQ(e.what(), "Unexpected result type");
    }
    try {
        // Nothing lies behind this group, so the step to the next variable fails and the message
        // is a different one from the type error above.
        SnmpQueryInteger(TSnmpQueryOid{1, 3, 6, 1, 2, 1, 99});
        ADD_FAILURE() << "nothing follows the last group";
    } catch (const ENetstatError& e) {
        EXPECT_STREQ(e.what(), "SNMP query failed.");
    }
}

// The SNMP test without an agent host reads this computer's MIB-II through the frame.
TEST(SnmpTest, LocalCountersPerSecond) {
    TempHome home;
    // The identifier comes without the closing .0, and the instance is found from it. The limit of
    // 100 million segments per second is out of reach, so the verdict stays 7 whatever the
    // traffic.
    auto t = NewSnmpTest("", "1.3.6.1.2.1.6.10", 12, "100000000");
    FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "") << "the first run has nothing to compare with";
    ASSERT_FALSE(t->RunTime.LastValue.empty());
    const uint64_t first = std::stoull(t->RunTime.LastValue);
    // Moves the first run two seconds back so that the rate is taken over a real span; this test
    // uses the running clock.
    t->LastTestTime = Now() - 2 * kSecond;
    r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 7);
    // The number depends on the traffic of the machine, so it is enough that there is one.
    EXPECT_FALSE(r.Reply.empty());
    EXPECT_GE(std::stoull(t->RunTime.LastValue), first);

    // Condition 3 alarms on any difference, and it is assumed that the computer is not called x.
    // The alarm shows that the name was really read, as a failed read gives 3, which is the
    // outcome of the last case.
    auto name = NewSnmpTest("", "1.3.6.1.2.1.1.5.0", 3, "x");
    EXPECT_EQ(RunThroughFrame(*name).Status, 8);
    auto missing = NewSnmpTest("", "1.3.6.1.2.1.6.13.0", 3, "x");
    EXPECT_EQ(RunThroughFrame(*missing).Status, 3);
}
