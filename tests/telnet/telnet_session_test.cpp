// Telnet sessions of the relay, end to end over loopback: a raw client types, the relay's server
// relays into a recording stand-in of the remote control, and the test compares what the stand-in
// received and what the client saw.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <cstring>
#include <cerrno>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cycle/synchronize.h"
#include "telnet/telnet_server.h"
#include "tests/support/child_process.h"
#include "tests/support/private_loopback.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_rci_server.h"
#include "tests/telnet/raw_telnet_client.h"

using namespace nv;
using nvtest::RawTelnetClient;

namespace {

struct TelnetSessions : ::testing::Test {
    TelnetSessions() {
        nvtest::QtApp();
        InitMainThread();
    }
    void SetUp() override {
        rci.Reply = [](const std::string& request) {
            if (request == "\n\r") return std::string("\n\r");
            if (request.rfind("ti\n", 0) == 0) return std::string("200\nline one%0D%0Aline two\nthird line\n\r");
            return std::string("200\ndone\n\r");
        };
        server.SetRciTarget({"127.0.0.1", rci.Port(), 3});
        server.Open(port);
    }
    void TearDown() override { server.Close(); }

    nvtest::RecordingRciServer rci{"admin", "s3cret"};
    int active = 0;
    int served = 0;
    TTelnetServer server{[this] { ++active, ++served; }, [this] { --active; }};
    int port = nvtest::FreeLoopbackTcpPort();
};

TEST_F(TelnetSessions, TypedLinesBecomeTheseRequests) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.LogIn("admin", "s3cret")) << client.Received();
    ASSERT_TRUE(rci.WaitForRequests(1));
    EXPECT_EQ(rci.Requests()[0], "getstatus\n\r");  // sent by the relay after the login

    const struct {
        std::string typed;
        std::string request;
    } rows[] = {
        {"stop monitoring", "stop_monitoring\n\r"},
        {"STOP  Monitoring", "stop_monitoring\n\r"},
        {"  Start\tmonitoring ", "Start\tmonitoring\n\r"},  // a tab is no blank: not the two-word form
        {"Enable Alerts", "enable_alerts\n\r"},
        {"disable   alerts", "disable_alerts\n\r"},
        {"RELOAD app", "reload_app\n\r"},
        {"reload cfg", "reload_cfg\n\r"},
        {"stop monitoring now", "stop\nmonitoring\nnow\n\r"},
        {"DisableTest Web1", "DisableTest\nWeb1\n\r"},  // case kept outside the six forms
        {"disabletest \"web one\" -r", "disabletest\nweb one\n-r\n\r"},
        {"settestparam web1 comment It's mine", "settestparam\nweb1\ncomment\nIt's mine\n\r"},
        {"settestparam web1 comment \"two  words\"", "settestparam\nweb1\ncomment\ntwo words\n\r"},
        {"ti 'a b' c", "ti\na b\nc\n\r"},
        {"ti a\"b c\"d", "ti\na\"b c\"d\n\r"},  // quotes inside a field stay
        {"ti \"open end", "ti\n\"open end\n\r"},  // no partner: the rest is one field, quote kept
        {"ti \"\"", "ti\n\n\r"},                 // an empty quoted field
        {"getstatq\bus", "getstatus\n\r"},        // backspace removes the character before it
        {"   ", "\n\r"},                          // a blank line sends an empty command
    };
    for (const auto& row : rows) {
        const size_t before = rci.Requests().size();
        client.Send(row.typed + "\r\n");
        ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << row.typed << "\n" << client.Rest();
        ASSERT_TRUE(rci.WaitForRequests(before + 1)) << row.typed;
        EXPECT_EQ(rci.Requests().back(), row.request) << row.typed;
    }
}

TEST_F(TelnetSessions, PrintsRepliesAndThePrompt) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send("admin\r\n");
    ASSERT_TRUE(client.WaitFor("Password: "));
    client.Send("s3cret\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nOk. Hello admin\r\n\r\nNV Status: \r\nOk. done\r\n\r\n>")) << client.Received();

    client.Send("ti web1\r\n");
    ASSERT_TRUE(client.WaitFor("\r\n"));
    ASSERT_TRUE(client.WaitFor("Ok. line one\r\nline two\r\n third line\r\n\r\n>")) << client.Rest();

    client.Send("\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nError.\r\n\r\n>")) << client.Rest();
}

TEST_F(TelnetSessions, AsksTheClientNotToEchoOnlyThePassword) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send("admin\r\n");
    ASSERT_TRUE(client.WaitFor("\r\n\xFF\xFB\x01Password: ")) << client.Received();
    client.Send("s3cret\r\n");
    ASSERT_TRUE(client.WaitFor("\xFF\xFC\x01\r\nOk. Hello admin")) << client.Received();
    ASSERT_TRUE(client.WaitFor(">"));
    // Nothing else of the protocol is sent.
    size_t iacs = 0;
    for (const char c : client.Received()) iacs += c == '\xFF';
    EXPECT_EQ(iacs, 2u);
    EXPECT_EQ(client.Received().find("s3cret"), std::string::npos);
}

// Replies, notices and names holding 0xFF (as a command of the protocol would begin: IAC SB, IAC WILL,
// IAC DONT, IAC IAC) reach the client with each 0xFF doubled, so its data is what the reply held; the
// relay's own two commands around the password stay single.
TEST_F(TelnetSessions, EveryDataByte0xFFIsDoubledItsOwnNegotiationIsNot) {
    const std::string listing = "hide\xFF\xFA\x18 one%0D%0Ahide\xFF\xFB\x01 two%0D%0Aend\xFF\xFE\x01\xFF\xFF";
    rci.Reply = [listing](const std::string& request) {
        if (request == "\n\r") return std::string("\n\r");
        if (request.rfind("tl\n", 0) == 0) return "200\n" + listing + "\nlast\xFF\n\r";
        return std::string("200\ndone\n\r");
    };
    RawTelnetClient client(port);
    ASSERT_TRUE(client.LogIn("admin", "s3cret")) << client.Received();
    client.Send("tl\r\n");
    ASSERT_TRUE(client.WaitFor("last\xFF\xFF\r\n\r\n>")) << client.Rest();
    rci.Notify("303\nbye\xFF\xFD\n\r", true);
    ASSERT_TRUE(client.WaitClosed());

    int negotiation = 0;
    std::string fault;
    const std::string data = RawTelnetClient::Data(client.Received(), negotiation, fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(negotiation, 2);
    EXPECT_NE(data.find("\r\nOk. hide\xFF\xFA\\x18 one\r\nhide\xFF\xFB\\x01 two\r\nend\xFF\xFE\\x01\xFF\xFF\r\n "
                        "last\xFF\r\n\r\n>"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find("timeout. bye\xFF\xFD\r\n"), std::string::npos) << data;
}

// A client's Ctrl+C (IAC IP IAC DO TIMING-MARK) while it waits for the user name, and after the login
// between two commands of one read, and inside a typed line: each mark is answered WILL TIMING-MARK after
// the output of the lines before it and before that of the lines after it; IP and the mark stay out of the
// typed lines. Other options the client asks for get no answer, as before.
TEST_F(TelnetSessions, AClientsTimingMarkIsAnsweredAfterTheOutputOfTheLinesBeforeIt) {
    const std::string ipAndMark = "\xFF\xF4\xFF\xFD\x06", willMark = "\xFF\xFB\x06";
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send(ipAndMark);
    ASSERT_TRUE(client.WaitFor(willMark)) << client.Received();
    client.Send("admin\r\n");
    ASSERT_TRUE(client.WaitFor("Password: "));
    client.Send("s3cret\r\n");
    ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << client.Received();

    client.Send("help\r\n" + ipAndMark + "ti web1\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nOk. done\r\n\r\n>" + willMark + "\r\nOk. line one\r\nline two\r\n third line\r\n\r\n>"))
        << client.Rest();
    client.Send("t" + ipAndMark + "i web2\r\n");
    ASSERT_TRUE(client.WaitFor(willMark + "\r\nOk. line one")) << client.Rest();
    ASSERT_TRUE(client.WaitFor("\r\n\r\n>"));
    // The client asks for go-ahead suppression, the terminal type and the window size, and offers a
    // timing mark of its own: none of them is answered.
    client.Send("\xFF\xFD\x03\xFF\xFD\x18\xFF\xFD\x1F\xFF\xFB\x06help\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nOk. done\r\n\r\n>")) << client.Rest();
    client.Idle(100);

    const std::vector<std::string> expected = {"getstatus\n\r", "help\n\r", "ti\nweb1\n\r", "ti\nweb2\n\r", "help\n\r"};
    EXPECT_EQ(rci.Requests(), expected);
    int negotiation = 0;
    std::string fault;
    RawTelnetClient::Data(client.Received(), negotiation, fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(negotiation, 2 + 3);  // the echo around the password, and one answer for each mark
    EXPECT_EQ(client.Rest(), "");
}

TEST_F(TelnetSessions, EachLineOfOneReadIsACommandOfItsOwn) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    ASSERT_TRUE(rci.WaitForRequests(1));
    client.Send("disabletest web1\r\nenabletest web2\r\nhelp\r\n");
    ASSERT_TRUE(rci.WaitForRequests(4));
    const std::vector<std::string> expected = {"getstatus\n\r", "disabletest\nweb1\n\r", "enabletest\nweb2\n\r",
                                               "help\n\r"};
    EXPECT_EQ(rci.Requests(), expected);
}

TEST_F(TelnetSessions, OddClientsStillLogIn) {
    const struct {
        const char* what;
        std::vector<std::string> segments;  // the name and password lines as the client sends them
    } rows[] = {
        {"CR and LF in separate segments", {"admin\r", "\n", "s3cret\r", "\n"}},
        {"CR NUL line ends", {std::string("admin\r\0", 7), std::string("s3cret\r\0", 8)}},
        {"the client's own negotiation", {"\xFF\xFD\x01\xFF\xFB\x18" "admin\r\n", "\xFF\xFD\x01" "s3cret\r\n"}},
    };
    for (const auto& row : rows) {
        RawTelnetClient client(port);
        ASSERT_TRUE(client.WaitFor("User name: "));
        client.Send(row.segments[0]);
        if (row.segments.size() == 4) client.Send(row.segments[1]);
        ASSERT_TRUE(client.WaitFor("Password: ")) << row.what;
        client.Idle(50);
        for (size_t i = row.segments.size() == 4 ? 2 : 1; i < row.segments.size(); ++i) {
            client.Send(row.segments[i]);
            client.Idle(50);
        }
        EXPECT_TRUE(client.WaitFor("Ok. Hello admin")) << row.what << "\n" << client.Received();
    }
    EXPECT_EQ(rci.Refused(), 0);
}

// The stand-in refuses at once; the relay answers no sooner than its delay after the password came.
TEST_F(TelnetSessions, WrongPasswordIsPrintedAfterADelayThenTheConnectionCloses) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    const auto sent = std::chrono::steady_clock::now();
    client.Send("admin\r\nnope\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nAuthorization failed. Invalid user name or password\r\n")) << client.Received();
    EXPECT_GE(std::chrono::steady_clock::now() - sent, kTelnetWrongPasswordDelay - std::chrono::milliseconds(50));
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(rci.Refused(), 1);
    // A correct login is not delayed.
    RawTelnetClient op(port);
    ASSERT_TRUE(op.WaitFor("User name: "));
    const auto typed = std::chrono::steady_clock::now();
    op.Send("admin\r\ns3cret\r\n");
    ASSERT_TRUE(op.WaitFor("\r\n\r\n>")) << op.Received();
    EXPECT_LT(std::chrono::steady_clock::now() - typed, kTelnetWrongPasswordDelay / 2);
}

TEST_F(TelnetSessions, RefusedRemoteControlPortIsPrintedThenTheConnectionCloses) {
    server.SetRciTarget({"127.0.0.1", nvtest::FreeLoopbackTcpPort(), 3});
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send("admin\r\ns3cret\r\n");
    ASSERT_TRUE(client.WaitFor("\r\nConnection error: Connection refused\r\n")) << client.Received();
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(TelnetSessions, NoticeOfTheRemoteControlIsPrintedThenTheConnectionCloses) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    rci.Notify("303\n\r", true);
    ASSERT_TRUE(client.WaitFor("\r\nSession closed: user inactivity timeout.\r\n")) << client.Rest();
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(TelnetSessions, LostRemoteControlClosesWithoutAWord) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    rci.Notify("", true);  // an empty frame, then the close
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Rest(), "");
}

TEST_F(TelnetSessions, CountsActiveAndServedSessions) {
    {
        RawTelnetClient one(port);
        RawTelnetClient two(port);
        ASSERT_TRUE(one.LogIn("admin", "s3cret"));
        ASSERT_TRUE(two.LogIn("admin", "s3cret"));
        EXPECT_EQ(active, 2);
        EXPECT_EQ(served, 2);
        EXPECT_EQ(rci.Logins(), 2);  // one login of its own per telnet user
    }
    RawTelnetClient three(port);
    ASSERT_TRUE(three.WaitFor("User name: "));
    for (int i = 0; i < 200 && active != 1; ++i) three.Idle(10);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(served, 3);
}

TEST_F(TelnetSessions, OperatorsPastMaxClientsAreTurnedAwayUntilOneLeaves) {
    server.SetLimits({2, 60, 300});
    auto one = std::make_unique<RawTelnetClient>(port);
    RawTelnetClient two(port);
    // Connections not logged in do not count: a third is asked for a name while two wait at theirs.
    auto three = std::make_unique<RawTelnetClient>(port);
    ASSERT_TRUE(three->WaitFor("User name: "));
    ASSERT_TRUE(one->LogIn("admin", "s3cret")) << one->Received();
    ASSERT_TRUE(two.LogIn("admin", "s3cret")) << two.Received();
    // The third logs in past the two operators: told the server is busy, without a login of its own.
    three->Send("admin\r\ns3cret\r\n");
    EXPECT_TRUE(three->WaitFor("\r\nServer is busy. Try again later.\r\n")) << three->Received();
    EXPECT_TRUE(three->WaitClosed());
    EXPECT_EQ(rci.Logins(), 2);
    // A connection that comes while two are logged in is turned away at once, neither active nor served.
    {
        RawTelnetClient four(port);
        EXPECT_TRUE(four.WaitClosed());
        EXPECT_EQ(four.Received(), "Server is busy. Try again later.\r\n");
    }
    for (int i = 0; i < 500 && active != 2; ++i) two.Idle(10);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(served, 3);

    one.reset();
    for (int i = 0; i < 500 && active != 1; ++i) two.Idle(10);
    ASSERT_EQ(active, 1);
    // (The ended session gives its place back a moment after its counter step.)
    bool loggedIn = false;
    for (int attempt = 0; attempt < 100 && !loggedIn; ++attempt) {
        RawTelnetClient five(port);
        loggedIn = five.LogIn("admin", "s3cret");
    }
    EXPECT_TRUE(loggedIn);
}

constexpr const char* kGaveWay = "\r\nServer is busy. Try again later.\r\n";

// Whether the client was told that the server is busy and closed: a connection that gave way.
bool GaveWay(RawTelnetClient& c) { return c.WaitFor(kGaveWay) && c.WaitClosed(); }

// Whether the client was asked for its name within timeoutMs.
bool Asked(RawTelnetClient& c, int timeoutMs) { return c.WaitFor("User name: ", timeoutMs); }

TEST_F(TelnetSessions, PastTheBoundANewConnectionWaitsUntilOneIsOverdueThenTheFirstOfThoseGivesWay) {
    std::vector<std::unique_ptr<RawTelnetClient>> waiting;
    // When the first was asked: it falls due first, however long the others took to be asked after it.
    std::chrono::steady_clock::time_point asked;
    for (int i = 0; i < kTelnetMaxPendingPerPeer; ++i) {
        waiting.push_back(std::make_unique<RawTelnetClient>(port));
        ASSERT_TRUE(Asked(*waiting.back(), 5000));
        if (i == 0) asked = std::chrono::steady_clock::now();
    }
    // One past the bound of one address, while a person may still be answering each of the others: it
    // waits, not asked for its name; none of them gives way.
    RawTelnetClient newest(port);
    EXPECT_FALSE(Asked(newest, static_cast<int>(kTelnetNameAnswer.count()) / 2)) << newest.Received();
    for (auto& w : waiting) EXPECT_FALSE(w->WaitClosed(0));
    // Once they are overdue the first gives way, told the server is busy, and the newcomer is asked.
    ASSERT_TRUE(Asked(newest, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kTelnetNameAnswer - std::chrono::milliseconds(50));
    EXPECT_TRUE(GaveWay(*waiting[0])) << waiting[0]->Received();
    for (size_t i = 1; i < waiting.size(); ++i) EXPECT_FALSE(waiting[i]->WaitClosed(100)) << i;
    // A session that has logged in never gives way: of four more connections the first takes the place it
    // left, and each of the others makes the first overdue one that waited before give way, in the order
    // they came.
    newest.Send("admin\r\n");
    ASSERT_TRUE(newest.WaitFor("Password: "));
    newest.Send("s3cret\r\n");
    ASSERT_TRUE(newest.WaitFor("\r\n\r\n>")) << newest.Received();
    std::vector<std::unique_ptr<RawTelnetClient>> more;
    more.push_back(std::make_unique<RawTelnetClient>(port));
    ASSERT_TRUE(Asked(*more.back(), 5000)) << "the place the operator left";
    for (size_t i = 1; i < waiting.size(); ++i) {
        more.push_back(std::make_unique<RawTelnetClient>(port));
        ASSERT_TRUE(Asked(*more.back(), 5000));
        EXPECT_TRUE(GaveWay(*waiting[i])) << i;
    }
    EXPECT_FALSE(newest.WaitClosed(100));
    newest.Send("getstatus\r\n");
    EXPECT_TRUE(newest.WaitFor("\r\n\r\n>")) << newest.Rest();
}

TEST_F(TelnetSessions, AnAnswerOnTimeKeepsThePlaceAndANameSentAtOnceWithoutAPasswordDoesNot) {
    const char* from = "127.0.0.7";
    auto connect = [&] {
        auto c = std::make_unique<RawTelnetClient>(port, from);
        EXPECT_TRUE(Asked(*c, 5000)) << c->Received();
        return c;
    };
    auto stillThere = [](std::vector<RawTelnetClient*> clients) {
        for (RawTelnetClient* c : clients) EXPECT_FALSE(c->WaitClosed(50)) << c->Received();
    };
    // A name sent at once when asked, as a program sends it, with no password as soon: overdue at once.
    // A name typed as a person types keeps the place while the password may come.
    auto program = connect();
    program->Send("admin\r\n");
    ASSERT_TRUE(program->WaitFor("Password: "));
    auto person = connect();
    person->Idle(static_cast<int>(kTelnetQuickestTypedName.count()) + 50);
    person->Send("admin\r\n");
    ASSERT_TRUE(person->WaitFor("Password: "));
    auto quiet1 = connect();
    auto quiet2 = connect();
    auto quiet3 = connect();
    EXPECT_TRUE(GaveWay(*program)) << program->Received();
    stillThere({person.get(), quiet1.get(), quiet2.get(), quiet3.get()});

    // An operator who types name and password at once waits for a place while a person may be answering
    // each of the others, then gets in in the place of the first that falls due.
    {
        RawTelnetClient op(port, from);
        op.Send("admin\r\ns3cret\r\n");
        EXPECT_TRUE(op.WaitFor("Ok. Hello admin")) << op.Received();
        EXPECT_TRUE(op.WaitFor("\r\n\r\n>")) << op.Rest();
    }
    int gone = 0;
    for (RawTelnetClient* c : {person.get(), quiet1.get(), quiet2.get(), quiet3.get()}) gone += c->WaitClosed(200);
    EXPECT_EQ(gone, 1);
    // The person's password keeps its place, whoever comes.
    if (!person->WaitClosed(0)) {
        person->Send("s3cret\r\n");
        auto another = std::make_unique<RawTelnetClient>(port, from);
        EXPECT_TRUE(person->WaitFor("\r\n\r\n>")) << person->Rest();
    }
}

// Between addresses of one /24, each holding one place and each asked a moment ago, an address whose
// connection ran out of login time, or gave a wrong password, gives way first, though its connection came
// first, until a login from it clears it. Without it the newcomer waits until one falls due.
TEST_F(TelnetSessions, AnAddressThatRanOutOfTimeOrGaveAWrongPasswordGivesWayFirstUntilALoginFromItClearsIt) {
    const auto from = [](int host) { return "127.0.9." + std::to_string(host); };
    auto fillNetwork = [&] {
        std::vector<std::unique_ptr<RawTelnetClient>> held;
        for (int host = 1; host <= kTelnetMaxPendingPerNetwork; ++host) {
            held.push_back(std::make_unique<RawTelnetClient>(port, from(host).c_str()));
            EXPECT_TRUE(held.back()->WaitFor("User name: ")) << host;
        }
        return held;
    };
    auto settle = [&] {
        for (int i = 0; i < 500 && active != 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(active, 0) << served;
    };
    for (const bool wrongPassword : {false, true}) {
        SCOPED_TRACE(wrongPassword ? "a wrong password" : "a login time run out");
        if (wrongPassword) {
            RawTelnetClient late(port, from(1).c_str());
            late.Send("admin\r\nnope\r\n");
            ASSERT_TRUE(late.WaitFor("Authorization failed", 5000)) << late.Rest();
        } else {
            server.SetLimits({32, 1, 300});
            RawTelnetClient late(port, from(1).c_str());
            ASSERT_TRUE(late.WaitFor("User name: "));
            ASSERT_TRUE(late.WaitFor("\r\nLogin time-out\r\n", 5000)) << late.Rest();
            server.SetLimits({});
        }
        {
            auto held = fillNetwork();
            RawTelnetClient newcomer(port, from(9).c_str());
            ASSERT_TRUE(newcomer.WaitFor("User name: ", 500));
            EXPECT_TRUE(GaveWay(*held[0])) << held[0]->Received();
            for (size_t i = 1; i < held.size(); ++i) EXPECT_FALSE(held[i]->WaitClosed(50)) << i;

            RawTelnetClient op(port, from(1).c_str());
            op.Send("admin\r\ns3cret\r\n");
            EXPECT_TRUE(op.WaitFor("\r\n\r\n>")) << op.Received();
        }
        settle();
        // Cleared: the newcomer waits until the first falls due, as between addresses never penalised.
        {
            auto held = fillNetwork();
            RawTelnetClient newcomer(port, from(10).c_str());
            EXPECT_FALSE(newcomer.WaitFor("User name: ", static_cast<int>(kTelnetNameAnswer.count()) / 2));
            ASSERT_TRUE(newcomer.WaitFor("User name: ", 5000));
            EXPECT_TRUE(GaveWay(*held[0])) << held[0]->Received();
            EXPECT_FALSE(held.back()->WaitClosed(50));
        }
        settle();
    }
}

// At most kTelnetMaxRciLogins logins begin at once; the rest wait their turn, the least penalised and then
// the earliest first; a stopped session gives up its wait.
TEST(RciLoginGate, LetsAFewInAtOnceTheLeastPenalisedFirst) {
    TRciLoginGate gate;
    for (int i = 0; i < kTelnetMaxRciLogins; ++i) ASSERT_TRUE(gate.Enter(0, [] { return false; }));
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread> waiting;
    // Asked in this order: penalty 2, 0, 1, 0.
    const int penalties[] = {2, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        waiting.emplace_back([&, i] {
            if (!gate.Enter(penalties[i], [] { return false; })) return;
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::atomic<bool> stop{false};
    bool stoppedResult = true;
    std::thread stopped([&] { stoppedResult = gate.Enter(0, [&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    stopped.join();
    EXPECT_FALSE(stoppedResult);
    EXPECT_EQ(gate.Inside(), kTelnetMaxRciLogins);
    // One leaves at a time: the next in turn comes in.
    for (int i = 0; i < 4; ++i) {
        gate.Leave();
        for (int k = 0; k < 200; ++k) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (static_cast<int>(order.size()) == i + 1) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (std::thread& t : waiting) t.join();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
}

// What the server sees of a login whose lines wait in the socket, its thread not having read them: the
// lines are counted as the session will split them, from where its reader stands.
TEST_F(TelnetSessions, LoginLinesAreCountedBeforeTheSessionReadsThem) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int client = ends[1];
    auto context = std::make_shared<TTelnetContext>();
    TTelnetThread session(ends[0], context);  // no thread: nothing is read unless the test reads it
    auto type = [&](const std::string& bytes) {
        ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    };
    EXPECT_EQ(session.LoginLinesGiven(), 0);
    type("adm");
    EXPECT_EQ(session.LoginLinesGiven(), 0);
    type("in\r");  // a line ends on CR alone
    EXPECT_EQ(session.LoginLinesGiven(), 1);
    EXPECT_FALSE(session.Named());
    // The session reads the name; the LF that follows its CR ends no second line, nor does a telnet
    // command whose option byte is a CR.
    ASSERT_TRUE(session.HandleTelnetLine());
    EXPECT_TRUE(session.Named());
    EXPECT_EQ(session.State, 1);
    type(std::string("\n\xff\xfb\r", 4));
    EXPECT_EQ(session.LoginLinesGiven(), 1);
    type("s3cret");
    EXPECT_EQ(session.LoginLinesGiven(), 1);
    type("\r\n");
    EXPECT_EQ(session.LoginLinesGiven(), 2);
    ::close(client);
}

TEST_F(TelnetSessions, LineWithoutEndBeyond64KiBClosesTheConnection) {
    RawTelnetClient client(port);
    ASSERT_TRUE(client.WaitFor("User name: "));
    const std::string block(16 * 1024, 'x');
    for (int i = 0; i < 5; ++i) client.Send(block);
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(TelnetSessions, ClosingTheServerEndsEverySession) {
    RawTelnetClient one(port);
    RawTelnetClient two(port);
    RawTelnetClient guessing(port);
    ASSERT_TRUE(one.LogIn("admin", "s3cret"));
    ASSERT_TRUE(two.WaitFor("User name: "));
    // One waits out the delay of a wrong password.
    guessing.Send("admin\r\nnope\r\n");
    for (int i = 0; i < 200 && rci.Refused() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(rci.Refused(), 1);
    const auto start = std::chrono::steady_clock::now();
    server.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(one.WaitClosed());
    EXPECT_TRUE(two.WaitClosed());
    EXPECT_TRUE(guessing.WaitClosed());
    EXPECT_FALSE(server.Active());
}

// Which peers are on this computer, against the addresses `ip` lists for its interfaces.
TEST(PeerAddress, OnThisComputerAreLoopbackAndTheInterfacesAddresses) {
    auto ip = [](const std::string& dotted) {
        in_addr a{};
        EXPECT_EQ(::inet_pton(AF_INET, dotted.c_str(), &a), 1) << dotted;
        return ntohl(a.s_addr);
    };
    const nvtest::ProgramResult listed = nvtest::RunProgram({"/usr/sbin/ip", "-o", "-4", "addr", "show"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Output;
    std::vector<std::string> own;
    std::istringstream lines(listed.Output);
    const std::regex inet(R"(\binet (\d+\.\d+\.\d+\.\d+)/)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, inet)) own.push_back(m[1]);
    }
    ASSERT_FALSE(own.empty()) << listed.Output;
    for (const std::string& a : own) EXPECT_TRUE(IsAddressOfThisComputer(ip(a))) << a;
    for (const char* a : {"127.0.0.1", "127.0.0.2", "127.255.255.254"}) EXPECT_TRUE(IsAddressOfThisComputer(ip(a))) << a;
    // Addresses no interface holds: the documentation networks, and the neighbour of each own one.
    std::vector<std::string> foreign = {"192.0.2.1", "198.51.100.7", "203.0.113.200", "0.0.0.0"};
    for (const std::string& a : own) {
        in_addr next{htonl(ip(a) ^ 1u)};
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &next, text, sizeof text);
        foreign.push_back(text);
    }
    for (const std::string& a : foreign) {
        if ((ip(a) >> 24) == 127 || std::find(own.begin(), own.end(), a) != own.end()) continue;
        EXPECT_FALSE(IsAddressOfThisComputer(ip(a))) << a;
    }
}

// The tests' clients that connect from a loopback address of their choosing take their port at connect: tens
// of thousands of them from 127.0.0.1, each closed at once into TIME_WAIT (more than the range of local
// ports), leave the address to everyone else, who still connect from it and listen on a port of 0 there.
// Bound to port 0 before connecting, each would hold a port of its own, and past the range every
// connection and listener on 127.0.0.1 failed for a minute, the tests' own and those of tests beside them.
TEST(LoopbackClient, AFloodFromOneAddressLeavesItsPortsToOthers) {
    nvtest::PrivateLoopback lo;  // its own ports, so that the flood costs the tests beside it nothing
    if (!lo.Ok()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    const auto listener = [](sockaddr_in& at) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    sockaddr_in at{};
    const int server = listener(at);
    ASSERT_GE(server, 0);
    int range[2] = {32768, 60999};
    if (std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range"); in) in >> range[0] >> range[1];
    const int flood = range[1] - range[0] + 2000;
    for (int i = 0; i < flood; ++i) {
        const int fd = nvtest::ConnectFrom("127.0.0.1", ntohs(at.sin_port));
        ASSERT_GE(fd, 0) << "connection " << i << " of " << flood << ": " << std::strerror(errno);
        const int accepted = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(fd);  // the client's end closes first and stays in TIME_WAIT
        ::close(accepted);
    }
    ::close(server);
    // Someone else on 127.0.0.1: a listener on a port of 0, and a plain connection to it.
    sockaddr_in other{};
    const int otherServer = listener(other);
    ASSERT_GE(otherServer, 0) << std::strerror(errno);
    const int plain = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(plain, reinterpret_cast<sockaddr*>(&other), sizeof other), 0) << std::strerror(errno);
    ::close(plain);
    ::close(otherServer);
}

}  // namespace
