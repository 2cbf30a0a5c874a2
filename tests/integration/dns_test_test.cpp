// The DNS test end to end: the query bytes as dnspython reads them, answers of stand-in servers (dnspython-built
// packets, misbehaving on purpose), and the test through the frame against a real name server (nsd) beside
// monitoring-plugins' check_dig and check_dns on the same server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/model/test_classes.h"
#include "engine/probes/dns.h"
#include "tests/support/child_process.h"
#include "tests/support/dns_packets.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/nsd_server.h"
#include "tests/support/private_loopback.h"

using namespace nv;
using namespace nvtest;

namespace {

const std::map<std::string, std::string>& Answers() {
    static const auto answers = DnsAnswers();
    return answers;
}

// The prepared answer with the ID of the request (or that ID plus delta).
std::string AnswerFor(const std::string& request, const std::string& key, int delta = 0) {
    // A copy, so the shared packet keeps its own ID; at() throws for a key that was not prepared.
    std::string reply = Answers().at(key);
    if (request.size() >= 2) {
        // The ID is the first two bytes, high byte first. The casts to uint8_t keep a byte of 0x80
        // or more from turning negative. Bytes 0x12 0x34 with delta 1 give 0x1235; 0xFFFF with
        // delta 1 wraps to 0.
        const uint16_t id = static_cast<uint16_t>(((static_cast<uint8_t>(request[0]) << 8) |
                                                   static_cast<uint8_t>(request[1])) + delta);
        reply[0] = static_cast<char>(id >> 8);
        reply[1] = static_cast<char>(id & 0xFF);
    }
    return reply;
}

// Reads n bytes from fd (fewer on close or after 3 s of silence).
std::string ReadBytes(int fd, size_t n) {
    std::string out;
    char buf[512];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        // The 3 s count anew for each wait, so a slow sender may take longer in total.
        if (poll(&p, 1, 3000) <= 0) break;
        // Asks for no more than is still missing, so that bytes after the first n stay in the
        // socket for the next call: the length prefix is read without taking any of the message.
        const ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

std::unique_ptr<TDnsTest> DnsTest(const std::string& server, int port, const std::string& name, int type,
                                  const std::string& expected = "", bool udp = true, int timeout = 5) {
    auto t = std::make_unique<TDnsTest>();
    t->TestId = 1;
    t->Title = "dns";
    t->Rec.Server = server;
    t->Rec.Port = port;
    t->Rec.Hostname = name;
    t->Rec.QueryType = type;
    t->Rec.QueryFlags = 1;
    t->Rec.UseUDP = udp;
    t->Rec.Timeout = timeout;
    // Without an expected text the result check is off, and the test does not compare the answer
    // with anything.
    t->Rec.CheckResult = expected.empty() ? 0 : 1;
    t->Rec.ExpectedResult = expected;
    return t;
}

// The size check comes first because size() - 3 would wrap around for a shorter reply; it also
// asks for at least one character before the unit.
bool EndsWithMs(const std::string& reply) { return reply.size() > 3 && reply.substr(reply.size() - 3) == " ms"; }

}  // namespace

TEST(DnsQueryTest, QueryBytesAsDnspythonReadsThem) {
    ASSERT_FALSE(Answers().empty());  // built before a server needs them
    FakeUdpServer udp([](const std::string& request) { return AnswerFor(request, "mx"); });
    std::string answer, error;
    // Both queries get the same prepared packet, so the capital letter and the final dot here must
    // not make its question count as a different one.
    ASSERT_GT(DnsQuery("Example.test.", "127.0.0.1", udp.Port(), 15, false, 1, 2, answer, error), 0) << error;
    EXPECT_EQ(error, "");
    ASSERT_GT(DnsQuery("example.test", "127.0.0.1", udp.Port(), 15, false, 0, 2, answer, error), 0) << error;
    std::vector<std::string> lines;
    EXPECT_EQ(DnsParseAnswer(answer, 15, "example.test", lines), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"mail.example.test"});

    const auto requests = udp.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string first = DecodeDnsQuery(requests[0]);
    const std::string second = DecodeDnsQuery(requests[1]);
    // Flags 1 asks for recursion; the final dot of the name is not an empty label.
    EXPECT_NE(first.find(" flags=RD qd=1 an=0 ns=0 ar=0 q=Example.test. MX IN"), std::string::npos) << first;
    EXPECT_NE(second.find(" flags=- qd=1 an=0 ns=0 ar=0 q=example.test. MX IN"), std::string::npos) << second;
    // The name takes 14 bytes: 1 + 7 for "example", 1 + 4 for "test" and the closing zero byte.
    EXPECT_EQ(requests[0].size(), 12u + 14u + 4u);  // header, labels, type and class: nothing more
    // The ID is not one fixed number.
    EXPECT_NE(first.substr(0, first.find(' ')), second.substr(0, second.find(' ')));

    // Over TCP: the length before the message, and an answer that arrives in pieces.
    std::mutex lock;
    // Written by the server's handler and read by the test, hence the lock. They are declared
    // before the server so that they outlive it.
    std::string tcpRequest, tcpPrefix;
    FakeTcpServer tcp([&](int fd) {
        const std::string prefix = ReadBytes(fd, 2);
        // High byte first, as in the ID: 0x00 0x1E is 30. If the client closes early the length is
        // 0, and the next ReadBytes returns an empty request at once.
        const size_t length = prefix.size() == 2
                                  ? static_cast<size_t>((static_cast<uint8_t>(prefix[0]) << 8) | static_cast<uint8_t>(prefix[1]))
                                  : 0;
        const std::string request = ReadBytes(fd, length);
        {
            // The lock is held for the two assignments only, not through the pauses of the sending
            // below.
            std::lock_guard<std::mutex> g(lock);
            tcpPrefix = prefix;
            tcpRequest = request;
        }
        const std::string reply = AnswerFor(request, "mx");
        std::string framed;
        framed += static_cast<char>(reply.size() >> 8);
        framed += static_cast<char>(reply.size() & 0xFF);
        framed += reply;
        // The length's two bytes apart, then the message in pieces.
        const std::pair<size_t, size_t> pieces[] = {{0, 1}, {1, 1}, {2, 7}, {9, 21}, {30, std::string::npos}};
        for (const auto& [at, n] : pieces) {
            // substr throws when its start lies past the end, so the framed reply needs at least
            // 30 bytes: prefix 2, header 12 and the question for example.test 18 already make 32.
            SendAll(fd, framed.substr(at, n));
            // The pause lets the pieces arrive one by one, so a single read does not get the whole
            // message. Five pauses take 300 ms, well within the query's 3 s.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    answer.clear();
    ASSERT_GT(DnsQuery("example.test", "127.0.0.1", tcp.Port(), 15, true, 1, 3, answer, error), 0) << error;
    lines.clear();
    EXPECT_EQ(DnsParseAnswer(answer, 15, "example.test", lines), 1);
    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(tcpPrefix.size(), 2u);
    // The prefix counts the message alone, without its own two bytes.
    EXPECT_EQ(static_cast<size_t>((static_cast<uint8_t>(tcpPrefix[0]) << 8) | static_cast<uint8_t>(tcpPrefix[1])),
              tcpRequest.size());
    EXPECT_NE(DecodeDnsQuery(tcpRequest).find(" flags=RD qd=1 an=0 ns=0 ar=0 q=example.test. MX IN"),
              std::string::npos);
}

TEST(DnsQueryTest, OnlyTheAnswerToTheQueryIsTaken) {
    ASSERT_FALSE(Answers().empty());
    // A server that sends a list of datagrams for the one request, from its own port.
    const auto serve = [](std::vector<std::string (*)(const std::string&)> replies, int& port) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname then reads back. The socket
        // is bound before the thread starts, so a query sent early waits in its queue.
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        // Captured by value, because the thread goes on after serve has returned.
        return std::thread([fd, replies] {
            char buf[1024];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            pollfd p{fd, POLLIN, 0};
            // Gives up after 3 s without a request, so that the join in the test cannot wait
            // forever.
            if (poll(&p, 1, 3000) > 0) {
                const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
                const std::string request(buf, n > 0 ? static_cast<size_t>(n) : 0);
                for (auto reply : replies) {
                    const std::string r = reply(request);
                    sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
                }
            }
            close(fd);
        });
    };
    using Make = std::string (*)(const std::string&);
    // The right answer except for its ID, which is one higher than the request's.
    const Make wrongId = [](const std::string& r) { return AnswerFor(r, "a", 1); };
    const Make notAnAnswer = [](const std::string& r) { return AnswerFor(r, "qr0"); };
    const Make otherQuestion = [](const std::string& r) { return AnswerFor(r, "a_two"); };
    const Make right = [](const std::string& r) { return AnswerFor(r, "a"); };
    // A bad datagram followed by the right one shows that the query goes on waiting after it; a
    // bad one alone shows that it ends as a time-out and not as an answer.
    struct Case {
        const char* what;
        std::vector<Make> replies;
        int result;
    } cases[] = {
        {"wrong ID, then the answer", {wrongId, right}, 1},
        {"QR 0, then the answer", {notAnAnswer, right}, 1},
        {"another question, then the answer", {otherQuestion, right}, 1},
        {"only a wrong ID", {wrongId}, 0},
        {"only QR 0", {notAnAnswer}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        std::thread server = serve(c.replies, port);
        std::string answer, error;
        // A case without a valid answer runs for its whole time-out, so it gets the short one.
        const int timeout = c.result == 0 ? 1 : 4;
        const int r = DnsQuery("www.example.test", "127.0.0.1", port, 1, false, 1, timeout, answer, error);
        // Joined before the checks: a failing ASSERT returns from the test, and destroying a
        // thread that is still joinable ends the whole program.
        server.join();
        if (c.result == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(error, "Timeout");
        } else {
            ASSERT_GT(r, 0) << error;
            std::vector<std::string> lines;
            EXPECT_EQ(DnsParseAnswer(answer, 1, "www.example.test", lines), 1);
            EXPECT_EQ(lines, std::vector<std::string>{"192.0.2.10"});
        }
    }
}

// The record types nsd would not serve, and broken answers, from a stand-in server through the frame.
TEST(DnsTestThreadTest, StandInServerAnswers) {
    ASSERT_FALSE(Answers().empty());
    // Status 1 means that the expected text was found, 8 that it was not, 3 that the test could
    // not tell. The minfo packet serves twice with only the expected text changed. The
    // soa_authority case has no expected text, so its 8 does not come from a comparison.
    struct Case {
        const char* key;
        int type;
        const char* expected;
        uint8_t status;
        const char* reply;  // exact, or "ms" for a response time
        bool cut = false;   // the answer's last byte left off
    } cases[] = {
        {"md", 3, "MD.example.test", 1, "ms"},
        {"mf", 4, "mf.example.test", 1, "ms"},
        {"mb", 7, "mb.example.test", 1, "ms"},
        {"mg", 8, "mg.example.test", 1, "ms"},
        {"mr", 9, "mr.example.test", 1, "ms"},
        {"minfo", 14, "errors.example.test", 1, "ms"},
        {"minfo", 14, "other.example.test", 8, "ms"},
        {"soa_authority", 1, "", 8, "ms"},
        {"aaaa", 28, "", 3, "Type 28 not implemented yet."},
        {"a", 1, "", 3, "Malformed DNS answer", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.expected);
        const std::string key = c.key;
        const bool cut = c.cut;
        FakeUdpServer udp([key, cut](const std::string& request) {
            std::string r = AnswerFor(request, key);
            // Cut after the ID is in place, so the packet still belongs to the request and it is
            // the parsing that fails.
            if (cut) r.pop_back();
            return r;
        });
        // The question of each prepared answer.
        const std::string name = key == "soa_authority" ? "nope.example.test"
                                 : key == "aaaa"        ? "v6.example.test"
                                 : key == "a"           ? "www.example.test"
                                                        : "old.example.test";
        // The name has to be the one in the packet's question: an answer to another question is
        // passed over and the run would end in a time-out.
        auto test = DnsTest("127.0.0.1", udp.Port(), name, c.type, c.expected);
        const FrameResult r = RunThroughFrame(*test);
        EXPECT_EQ(r.Status, c.status);
        if (std::string(c.reply) == "ms") {
            EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        } else {
            EXPECT_EQ(r.Reply, c.reply);
        }
    }
    // A name that cannot be asked.
    auto bad = DnsTest("127.0.0.1", ClosedUdpPort(), "a..b", 1);
    const FrameResult r = RunThroughFrame(*bad);
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Reply.find("empty label"), std::string::npos) << r.Reply;
}

// Gives each test a name server of its own. A skip or a fatal failure in SetUp keeps the test body
// from running, so the body can use nsd_ without checking it.
class NsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NsdServer::Installed()) GTEST_SKIP() << "nsd is not installed (scripts/deps)";
        nsd_ = std::make_unique<NsdServer>();
        ASSERT_TRUE(nsd_->Ready()) << nsd_->Log();
    }
    // A pointer, so that the server is created only after the check that nsd is installed.
    std::unique_ptr<NsdServer> nsd_;
};

TEST_F(NsdTest, BesideCheckDig) {
    const std::string checkDig = PluginPath("check_dig");
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    const int port = nsd_->Port();
    // Besides 1 and 8, status 2 stands for a server that gives no answer, through a closed port or
    // silence, and 4 for a server name that does not resolve. The plugin knows just good or bad,
    // so 2, 4 and 8 all go with pluginOk false.
    struct Case {
        const char* what;
        std::string server;
        int port;
        const char* name;
        int type;
        const char* expected;  // ours; check_dig gets the same text with -a
        bool udp;
        uint8_t status;
        bool pluginOk;  // check_dig's verdict: exit 0 or not
    } cases[] = {
        {"present", "127.0.0.1", port, "www.example.test", 1, "192.0.2.10", true, 1, true},
        {"present, over TCP", "127.0.0.1", port, "www.example.test", 1, "192.0.2.10", false, 1, true},
        {"one of two", "127.0.0.1", port, "multi.example.test", 1, "192.0.2.22", true, 1, true},
        {"wrong expected address", "127.0.0.1", port, "www.example.test", 1, "192.0.2.99", true, 8, false},
        {"NXDOMAIN", "127.0.0.1", port, "nope.example.test", 1, "192.0.2.10", true, 8, false},
        {"CNAME chain", "127.0.0.1", port, "chain.example.test", 1, "192.0.2.10", true, 1, true},
        {"CNAME chain, over TCP", "127.0.0.1", port, "chain.example.test", 1, "192.0.2.10", false, 1, true},
        {"MX name in another case", "127.0.0.1", port, "example.test", 15, "MAIL.example.TEST", true, 1, true},
        {"HINFO", "127.0.0.1", port, "box.example.test", 13, "OS: UNIX", true, 1, true},
        {"PTR", "127.0.0.1", port, "10.2.0.192.in-addr.arpa", 12, "www.example.test", true, 1, true},
        {"closed port", "127.0.0.1", ClosedUdpPort(), "www.example.test", 1, "192.0.2.10", true, 2, false},
        {"closed port, TCP", "127.0.0.1", ClosedTcpPort(), "www.example.test", 1, "192.0.2.10", false, 2, false},
        {"silent server", "127.0.0.1", silent.Port(), "www.example.test", 1, "192.0.2.10", true, 2, false},
        {"unresolvable server", "no-such-host.invalid", port, "www.example.test", 1, "192.0.2.10", true, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool silentCase = std::string(c.what) == "silent server";
        auto test = DnsTest(c.server, c.port, c.name, c.type, c.expected, c.udp, silentCase ? 1 : 5);
        const auto start = std::chrono::steady_clock::now();
        const FrameResult r = RunThroughFrame(*test);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.Status, c.status) << r.Reply;
        // A response time is shown only when an answer came; statuses 2 and 4 leave the reply
        // empty.
        if (c.status == 1 || c.status == 8) {
            EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        } else {
            EXPECT_EQ(r.Reply, "");
        }
        if (silentCase) {
            // Shows that the time-out of 1 s was waited for and the query did not fail at once;
            // 100 ms are left for timer differences.
            EXPECT_GE(took, std::chrono::milliseconds(900));
        }
        // Without the plugin the test's own results above are still checked; only the comparison
        // falls away.
        if (checkDig.empty()) continue;
        std::vector<std::string> argv = {checkDig, "-H", c.server, "-p", std::to_string(c.port), "-l", c.name,
                                         "-T", DnsTypeName(c.type), "-t", "2"};
        // check_dig looks for the expected text in dig's answer lines, where HINFO strings are quoted.
        const std::string expected = c.type == 13 ? "INTEL-386" : c.expected;
        argv.insert(argv.end(), {"-a", expected});
        // Passes the option on to dig, so that the plugin asks over the same transport as the
        // test.
        if (!c.udp) argv.insert(argv.end(), {"-A", "+tcp"});
        const ProgramResult plugin = RunProgram(argv);
        EXPECT_EQ(plugin.ExitCode == 0, c.pluginOk) << plugin.Output;
    }
    // The type the test cannot show: Unknown with the reason.
    auto soa = DnsTest("127.0.0.1", port, "example.test", 6);
    const FrameResult r = RunThroughFrame(*soa);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "Type SOA not implemented yet.");
}

// check_dns asks port 53 only: both in a network namespace of their own, where nsd owns 127.0.0.1:53. The
// test leaves its port at 0, which stands for the "domain" service.
TEST(DnsNamespaceTest, BesideCheckDnsOnPort53) {
    if (!NsdServer::Installed()) GTEST_SKIP() << "nsd is not installed (scripts/deps)";
    const std::string checkDns = PluginPath("check_dns");
    if (checkDns.empty() || !HaveProgram("/usr/bin/nslookup"))
        GTEST_SKIP() << "check_dns and nslookup are needed (scripts/deps)";
    // Has to come before the server, which would otherwise start outside the namespace; declared
    // first, it is also destroyed after the server.
    PrivateLoopback ns;
    if (!ns.Ok()) GTEST_SKIP() << "a network namespace needs root";
    NsdServer nsd(53);
    ASSERT_TRUE(nsd.Ready()) << nsd.Log();
    struct Case {
        const char* name;
        const char* expected;
        uint8_t status;
        bool pluginOk;
    } cases[] = {
        {"www.example.test", "192.0.2.10", 1, true},
        {"www.example.test", "192.0.2.99", 8, false},
        {"alias.example.test", "192.0.2.10", 1, true},
        {"nope.example.test", "192.0.2.10", 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.expected);
        auto test = DnsTest("127.0.0.1", 0, c.name, 1, c.expected);
        const FrameResult r = RunThroughFrame(*test);
        EXPECT_EQ(r.Status, c.status) << r.Reply;
        // The options differ from check_dig's: here -H is the name to look up and -s the server,
        // while check_dig takes the server with -H and the name with -l.
        const ProgramResult plugin = RunProgram({checkDns, "-H", c.name, "-s", "127.0.0.1", "-a", c.expected, "-t", "3"});
        EXPECT_EQ(plugin.ExitCode == 0, c.pluginOk) << plugin.Output;
    }
}

// The DNS test runs on this computer only: with an agent set it asks the agent nothing.
TEST(DnsTestThreadTest, AgentGetsNothing) {
    ASSERT_FALSE(Answers().empty());
    FakeAgent agent;
    // This server could answer the query properly, so its empty request list below shows that
    // nothing was sent, not that an answer failed.
    FakeUdpServer udp([](const std::string& request) { return AnswerFor(request, "a"); });
    auto test = DnsTest("127.0.0.1", udp.Port(), "www.example.test", 1);
    test->AgentId = 7;
    // The key 7 matches the test's AgentId and the record points to the listening fake agent, so a
    // request to the agent would be seen there.
    const FrameResult r = RunThroughFrame(*test, {{7, TAgentRecord{"127.0.0.1", agent.Port(), 2000, ""}}});
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "not implemented");
    EXPECT_TRUE(agent.Requests().empty());
    EXPECT_TRUE(udp.Requests().empty());
}
