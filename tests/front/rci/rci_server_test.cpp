// The remote-control server on loopback, driven by real clients: the system's own client (RCIRequest,
// as the telnet relay uses it) in a thread of its own while the test's main thread runs the server's
// event loop, and an independent Perl client written from the wire format.
#include "front/rci/rci_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/prompt.h"
#include "core/base/rci_protocol.h"
#include "core/settings/settings.h"
#include "engine/net/rci_client.h"
#include "engine/net/blocking_socket.h"
#include "tests/front/rci_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/telnet/raw_telnet_client.h"

using namespace nv;
using nvtest::RawTelnetClient;
using nvtest::RecordingHost;
using nvtest::StandardTree;

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_front";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Serves the event loop until done() holds or the deadline passes.
void ServeUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the client in a thread of its own while the main thread serves the server.
void WithClient(const std::function<void()>& client) {
    std::atomic<bool> finished{false};
    std::thread t([&] {
        client();
        finished = true;
    });
    ServeUntil([&] { return finished.load(); }, 20000);
    t.join();
}

// A connected client of the system's own protocol code.
struct Client {
    TRciSocket socket;
    std::string key;
    std::string error;

    explicit Client(uint16_t port) { socket.Connect("127.0.0.1", port, 3000); }
    std::string Login(const std::string& name, const std::string& password) {
        std::string packet, reply;
        BuildRCILogin(name, password, key, packet);
        RCIRequest(socket, 3000, packet, reply, error, "");
        return reply;
    }
    std::string Request(const std::string& text) {
        std::string reply;
        RCIRequest(socket, 3000, EncryptFramed(text, key, 4), reply, error, key);
        return reply;
    }
    // The next frame the server sends on its own, deciphered; empty when none came in time.
    std::string Notice(int timeoutMs) {
        std::string reply;
        RCIRequest(socket, timeoutMs, "", reply, error, key);
        return reply;
    }
    // Whether the server has closed the connection (end of file, or a reset when it left bytes unread,
    // within the time).
    bool ClosedByServer(int timeoutMs = 3000) {
        pollfd p{socket.Handle(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        const ssize_t n = ::recv(socket.Handle(), &c, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
};

struct RciServerTest : ::testing::Test {
    RecordingHost host;
    StandardTree tree{host};
    std::unique_ptr<TRCIForm> form;
    uint16_t port = 0;

    RciServerTest() {
        App();
        Configure([](TRCISettings& r) { r.MaxClients = 4; });
        host.AddOperator("admin", "adm1n", 0x1FFF, "127.0.0.1", "1", usEnabled, "Ann Admin");
        host.AddOperator("viewer", "v", 0, "10.1.1.1\r\n127.0.0.1", "01");
        host.AddOperator("off", "pw", 0x1FFF, "127.0.0.1", "1", usDisabled);
        host.AddOperator("unmarked", "pw", 0x1FFF, "127.0.0.1", "0");
        form = std::make_unique<TRCIForm>(host);
        form->ListenAddress = QHostAddress(QHostAddress::LocalHost);
        EXPECT_TRUE(form->StartRci());
        port = form->ServerPort();
    }
    ~RciServerTest() override {
        form.reset();
        PublishSettings(TSettings());
    }
    static void Configure(const std::function<void(TRCISettings&)>& change) {
        TSettings s = *Settings();
        s.RCI.Enabled = true;
        s.RCI.Port = 0;
        change(s.RCI);
        PublishSettings(s);
    }
    // count connections that each send frame, served one by one (the listening socket's queue is shorter than
    // the places) until served(i) holds after the i-th.
    std::vector<std::unique_ptr<RawTelnetClient>> SendOneByOne(int count, const std::string& frame,
                                                               const std::function<bool(int)>& served) {
        std::vector<std::unique_ptr<RawTelnetClient>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<RawTelnetClient>(port));
            clients.back()->Send(frame);
            ServeUntil([&] { return served(i); });
        }
        return clients;
    }
    // Every place for a refusal taken by a wrong login, then closed logins that wait for a place, their
    // clients gone.
    std::string wrong, right;
    void RefuseThenWaitClosed(int closed) {
        std::string key;
        BuildRCILogin("admin", "wrong", key, wrong);
        BuildRCILogin("admin", "adm1n", key, right);
        const auto guessers = SendOneByOne(TRCIForm::kMaxRefusedWaiting, wrong,
                                           [&](int i) { return form->Status().Rejected == i + 1; });
        ASSERT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting);
        const auto gone = SendOneByOne(closed, wrong, [&](int i) {
            return form->Status().Active == TRCIForm::kMaxRefusedWaiting + i + 1;
        });
        ASSERT_EQ(form->Status().Active, TRCIForm::kMaxRefusedWaiting + closed);
    }
    // [RCI] Port set to a free port and the tick that moves the server there.
    void MoveToAnotherPort() {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const int other = probe.serverPort();
        probe.close();
        Configure([other](TRCISettings& r) { r.Port = other; });
        form->Tick();
        EXPECT_EQ(form->ServerPort(), other);
    }
    bool MemoHas(const std::string& text) const {
        for (const std::string& line : form->Status().Memo)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The system log's lines equal to line and those of its counts ("RCI: <n><counted>"): how many lines
    // and how many events they account for together.
    struct Account {
        int lines = 0;
        int events = 0;
    };
    Account Accounted(const std::string& line, const std::string& counted) const {
        Account a;
        for (const std::string& l : host.systemLog) {
            if (l == line) {
                ++a.lines;
                ++a.events;
            } else if (l.rfind("RCI: ", 0) == 0 && l.find(counted) != std::string::npos) {
                ++a.lines;
                a.events += std::stoi(l.substr(5));
            }
        }
        return a;
    }
};

}  // namespace

TEST_F(RciServerTest, OperatorsLogInAndCommandsRunWithTheirRights) {
    std::string hello, status, started, refused, viewerHello, help;
    WithClient([&] {
        Client admin(port), viewer(port);
        hello = admin.Login("admin", "adm1n");
        viewerHello = viewer.Login("viewer", "v");
        status = admin.Request("getstatus\n\r");
        started = admin.Request("start_monitoring\n\r");
        refused = viewer.Request("stop_monitoring\n\r");
        help = viewer.Request("help\n\r");
    });
    EXPECT_EQ(hello, "200\nHello Ann Admin\n\r");
    EXPECT_EQ(viewerHello, "200\nHello viewer\n\r");
    EXPECT_EQ(status.substr(0, 33), "200\nnv version=Advanced Norvane v");
    EXPECT_NE(status.find("\nmonitoring=0\n"), std::string::npos);
    EXPECT_EQ(started, "200\nMonitoring started.\n\r");
    EXPECT_EQ(refused, "600\n\n\r");
    EXPECT_TRUE(host.monitoring);
    EXPECT_EQ(help, "200\n" + EncodeCrLf(TRciCommandProcessor::HelpText()) + "\n\r");

    ServeUntil([&] { return form->Status().Active == 0; });
    const TRciStatus& st = form->Status();
    EXPECT_EQ(st.Accepted, 2);
    EXPECT_EQ(st.Rejected, 0);
    EXPECT_EQ(st.Active, 0);
    EXPECT_TRUE(st.Operators.empty());  // both sessions ended
    EXPECT_TRUE(MemoHas("RCI connection established. Operator: admin"));
    EXPECT_TRUE(MemoHas("RCI connection established. Operator: viewer"));
    EXPECT_TRUE(MemoHas("IP Connection from 127.0.0.1 .. Accepted"));
    // Each operator's login is named on a line of its own, the second's within the same second too; the ticks
    // after them have no count to write.
    ServeUntil([] { return false; }, 2100);
    EXPECT_EQ(host.systemLog, (std::vector<std::string>{"RCI enabled", "RCI connection established. Operator: admin",
                                                         "RCI connection established. Operator: viewer"}));
}

TEST_F(RciServerTest, LoginFailuresAnswerInTheClearAndClose) {
    struct Case {
        const char* name;
        const char* password;
        const char* reply;
        const char* memo;
    } cases[] = {
        {"admin", "wrong", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password. Operator: admin"},
        {"nobody", "adm1n", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password. "},
        {"off", "pw", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password. Operator: off"},
        {"unmarked", "pw", "602\nUnacceptable IP address\n\r",
         "RCI Authorization failed: Unacceptable IP address. Operator: unmarked"},
    };
    for (const Case& c : cases) {
        std::string reply;
        bool closed = false;
        WithClient([&] {
            Client client(port);
            reply = client.Login(c.name, c.password);
            closed = client.ClosedByServer();
        });
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_TRUE(closed) << c.name;
        ASSERT_FALSE(form->Status().Memo.empty());
        const std::string& top = form->Status().Memo.front();
        EXPECT_EQ(top.substr(top.find(' ') + 1), c.memo) << c.name;
    }
    EXPECT_EQ(form->Status().Rejected, 4);
    EXPECT_EQ(form->Status().Accepted, 0);
    // The system log names the operator but never the password that was tried.
    for (const std::string& line : host.systemLog) {
        EXPECT_EQ(line.find("wrong"), std::string::npos);
        EXPECT_EQ(line.find("adm1n"), std::string::npos);
    }
}

TEST_F(RciServerTest, MaxClientsOperatorsRefuseTheNextConnection) {
    std::atomic<int> step{0};
    bool fifthClosed = false, sixthServed = false;
    int fourLoggedIn = 0;
    std::thread t([&] {
        std::vector<std::unique_ptr<Client>> four;
        for (int i = 0; i < 4; ++i) {
            four.push_back(std::make_unique<Client>(port));
            if (four.back()->Login("admin", "adm1n") == "200\nHello Ann Admin\n\r") ++fourLoggedIn;
        }
        Client fifth(port);
        fifthClosed = fifth.ClosedByServer();
        four[0]->socket.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Client sixth(port);
        sixthServed = sixth.Login("admin", "adm1n") == "200\nHello Ann Admin\n\r";
        step = 1;
    });
    ServeUntil([&] { return step.load() == 1; }, 20000);
    t.join();
    EXPECT_EQ(fourLoggedIn, 4);
    EXPECT_TRUE(fifthClosed);
    EXPECT_TRUE(sixthServed);
    EXPECT_EQ(form->Status().Rejected, 1);
    EXPECT_TRUE(MemoHas("IP Connection from 127.0.0.1 .. Rejected"));
    EXPECT_NE(std::find(host.systemLog.begin(), host.systemLog.end(), "IP Connection from 127.0.0.1 .. Rejected"),
              host.systemLog.end());
}

TEST_F(RciServerTest, ABurstFromOneAddressGivesWayOldestFirstOnceItHadItsGrace) {
    // A client sends its login at once: while they are young, six connections of one address all wait,
    // past the address's bound of four.
    std::vector<std::unique_ptr<RawTelnetClient>> burst;
    for (int i = 0; i < 6; ++i) burst.push_back(std::make_unique<RawTelnetClient>(port));
    ServeUntil([&] { return form->Status().Active + form->Status().Rejected == 6; });
    EXPECT_EQ(form->Status().Active, 6);
    EXPECT_EQ(form->Status().Rejected, 0);
    // Once they have had the time to send a login, each newcomer of the address takes the place of the
    // oldest.
    const auto young = std::chrono::steady_clock::now() + std::chrono::milliseconds(TRCIForm::kLoginGraceMs + 100);
    ServeUntil([&] { return std::chrono::steady_clock::now() >= young; });
    for (int i = 0; i < 2; ++i) burst.push_back(std::make_unique<RawTelnetClient>(port));
    ServeUntil([&] { return form->Status().Rejected == 2; });
    EXPECT_EQ(form->Status().Active, 6);
    EXPECT_EQ(form->Status().Rejected, 2);
    EXPECT_EQ(form->Sessions().size(), 6u);
    EXPECT_TRUE(MemoHas("IP Connection from 127.0.0.1 .. closed: too many connections not logged in"));
    // The two oldest were closed with the inactivity notice, the others wait for their logins.
    for (size_t i = 0; i < burst.size(); ++i) {
        const bool ended = burst[i]->WaitClosed(i < 2 ? 3000 : 100);
        EXPECT_EQ(ended, i < 2) << i;
        if (i < 2) {
            EXPECT_EQ(DecryptText(burst[i]->Received().substr(4), ""), "303\n\r") << i;
        }
    }
}

// Past the bound in all, connections that have had their grace give way, of the address holding more than
// its share first: a burst from one address closes no connection on its way, and once its connections are
// old its own newcomers bring it back within the bound, never pushing out another address's connection,
// which then logs in.
TEST_F(RciServerTest, AFloodFromOneAddressGivesWayItselfAtTheBoundInAll) {
    host.AddOperator("remote", "r", 0x1FFF, "127.0.0.2", "1");
    RawTelnetClient other(port, "127.0.0.2");
    ServeUntil([&] { return form->Status().Active == 1; });
    constexpr int kFlood = TRCIForm::kMaxPending + 8;
    std::vector<std::unique_ptr<RawTelnetClient>> flood;
    for (int i = 0; i < kFlood; ++i) flood.push_back(std::make_unique<RawTelnetClient>(port));
    ServeUntil([&] { return form->Status().Active == 1 + kFlood; });
    EXPECT_EQ(form->Status().Active, 1 + kFlood) << "young connections are not closed";
    EXPECT_EQ(form->Status().Rejected, 0);
    const auto old = std::chrono::steady_clock::now() + std::chrono::milliseconds(TRCIForm::kLoginGraceMs + 100);
    ServeUntil([&] { return std::chrono::steady_clock::now() >= old; });
    constexpr int kLate = 8;
    for (int i = 0; i < kLate; ++i) flood.push_back(std::make_unique<RawTelnetClient>(port));
    ServeUntil([&] { return form->Status().Active + form->Status().Rejected == 1 + kFlood + kLate; });
    EXPECT_EQ(form->Sessions().size(), static_cast<size_t>(TRCIForm::kMaxPending));
    EXPECT_EQ(form->Status().Rejected, kFlood + kLate + 1 - TRCIForm::kMaxPending);
    std::string key, packet;
    BuildRCILogin("remote", "r", key, packet);
    other.Send(packet);
    EXPECT_TRUE(other.WaitFor("200\nHello remote\n\r")) << other.Received().size();
    // The flood's oldest went, its newest stay.
    EXPECT_TRUE(flood.front()->WaitClosed(3000));
    EXPECT_FALSE(flood.back()->WaitClosed(100));
}

// MaxClients counts operators who have logged in: with the places of all but one taken by connections
// that never log in, and more of them coming, an operator still gets in.
TEST_F(RciServerTest, ConnectionsThatNeverLogInCannotLockTheOperatorsOut) {
    Configure([](TRCISettings& r) { r.MaxClients = 1; });
    std::string login, status;
    WithClient([&] {
        std::vector<std::unique_ptr<TSyncSocket>> idle;
        for (int i = 0; i < 40; ++i) {
            idle.push_back(std::make_unique<TSyncSocket>());
            idle.back()->Connect("127.0.0.1", port, 3000);
        }
        Client op(port);
        login = op.Login("admin", "adm1n");
        status = op.Request("getstatus\n\r").substr(0, 4);
    });
    EXPECT_EQ(login, "200\nHello Ann Admin\n\r");
    EXPECT_EQ(status, "200\n");
    // The connections not logged in are back within the bound in all once they have had their half second.
    ServeUntil([&] { return form->Sessions().size() <= static_cast<size_t>(TRCIForm::kMaxPending); }, 3000);
    EXPECT_LE(form->Sessions().size(), static_cast<size_t>(TRCIForm::kMaxPending));
}

TEST_F(RciServerTest, IdleSessionsGetTheTimeoutNoticeAndClose) {
    form->IdleTimeoutMsOverride = 300;
    std::string loggedIn, notice, beforeLogin;
    bool closed = false, closedBeforeLogin = false;
    std::vector<std::string> busy;
    WithClient([&] {
        // A client that keeps sending, even unknown commands, is never timed out.
        Client active(port);
        loggedIn = active.Login("admin", "adm1n");
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            busy.push_back(active.Request("nonsense\n\r"));
        }
        notice = active.Notice(3000);
        closed = active.ClosedByServer();
        // Before login the notice is enciphered under the empty key.
        Client silent(port);
        std::string reply;
        RCIRequest(silent.socket, 3000, "", reply, silent.error, "");
        beforeLogin = DecryptText(reply, "");
        closedBeforeLogin = silent.ClosedByServer();
    });
    EXPECT_EQ(loggedIn, "200\nHello Ann Admin\n\r");
    for (const std::string& r : busy) EXPECT_EQ(r.substr(0, 4), "500\n");
    EXPECT_EQ(notice, "303\n\r");
    EXPECT_TRUE(closed);
    EXPECT_EQ(beforeLogin, "303\n\r");
    EXPECT_TRUE(closedBeforeLogin);
}

TEST_F(RciServerTest, OversizedAndSplitFrames) {
    bool oversizedClosed = false;
    std::string splitReply;
    WithClient([&] {
        Client big(port);
        std::string head(4, '\0');
        const uint32_t len = (2u << 20);
        std::memcpy(head.data(), &len, 4);
        big.socket.SendText(head + std::string(1000, 'x'));
        oversizedClosed = big.ClosedByServer();

        // A login arriving in pieces is taken once complete.
        Client slow(port);
        std::string packet;
        BuildRCILogin("admin", "adm1n", slow.key, packet);
        slow.socket.SendText(packet.substr(0, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slow.socket.SendText(packet.substr(3, 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RCIRequest(slow.socket, 3000, packet.substr(13), splitReply, slow.error, "");
    });
    EXPECT_TRUE(oversizedClosed);
    EXPECT_EQ(splitReply, "200\nHello Ann Admin\n\r");
}

TEST_F(RciServerTest, ForceDisconnectAndTheDisconnectCommand) {
    std::atomic<bool> loggedIn{false};
    std::string notice, bye;
    bool closed = false, byeClosed = false;
    std::thread t([&] {
        Client a(port);
        a.Login("admin", "adm1n");
        loggedIn = true;
        notice = a.Notice(5000);
        closed = a.ClosedByServer();
        Client b(port);
        b.Login("viewer", "v");
        bye = b.Request("disconnect\n\r");
        byeClosed = b.ClosedByServer();
    });
    ServeUntil([&] { return loggedIn.load() && form->Status().Operators.size() == 1; });
    ASSERT_EQ(form->Status().Operators.size(), 1u);
    EXPECT_NE(form->Status().Operators[0].Text.find(" admin"), std::string::npos);
    // The disconnect button asks first; No leaves the session alone.
    ScriptedPrompt prompt;
    prompt.answers = {mrNo, mrYes};
    SetPrompt(&prompt);
    EXPECT_FALSE(form->DisconnectOperator(0));
    EXPECT_TRUE(form->DisconnectOperator(0));
    SetPrompt(nullptr);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].text, "Disconnect admin?");
    EXPECT_EQ(prompt.asked[0].buttons, mbYes | mbNo);
    ServeUntil([&] { return !bye.empty() && form->Status().Active == 0; });
    t.join();
    EXPECT_EQ(notice, "701\n\r");
    EXPECT_TRUE(closed);
    EXPECT_EQ(bye, "200\nBye\n\r");
    EXPECT_TRUE(byeClosed);
}

TEST_F(RciServerTest, ReloadThatSwitchesTheServerOffAnswersFirst) {
    host.onReload = [&] { form->StopRci(); };
    std::string reply;
    bool closed = false;
    WithClient([&] {
        Client c(port);
        c.Login("admin", "adm1n");
        reply = c.Request("reload_cfg\n\r");
        closed = c.ClosedByServer();
    });
    EXPECT_EQ(reply, "200\nSettings reloaded\n\r");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->Active());
    EXPECT_EQ(form->Status().Caption, "RCI status: not active");
    EXPECT_NE(form->Status().Memo.front().find("RCI disabled"), std::string::npos);
}

TEST_F(RciServerTest, TerminateAndRestartRunAtTheNextTickOnce) {
    std::string t1, t2;
    WithClient([&] {
        Client c(port);
        c.Login("admin", "adm1n");
        t1 = c.Request("terminate\n\r");
        t2 = c.Request("reload_app\n\r");
    });
    EXPECT_EQ(t1, "200\nNorvane will be terminated.\n\r");
    EXPECT_EQ(t2, "200\nNorvane will be restarted.\n\r");
    EXPECT_TRUE(host.calls.empty());  // nothing happens inside the reply
    form->Tick();
    form->Tick();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"restart", "terminate"}));
}

TEST_F(RciServerTest, PortInUseAndPortChange) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    const int busy = other.serverPort();
    form->StopRci();
    Configure([&](TRCISettings& r) { r.Port = busy; });
    EXPECT_FALSE(form->StartRci());
    const std::string text = "Error: cannot open port #" + std::to_string(busy) + ". Probably port in use";
    EXPECT_NE(form->Status().Memo.front().find(text), std::string::npos);
    EXPECT_EQ(host.systemLog.back(), "RCI " + text);
    EXPECT_EQ(form->Status().Caption, "RCI status: not active");

    // Open on a free port, then move to the busy one: the server goes back to its port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int freePort = probe.serverPort();
    probe.close();
    Configure([&](TRCISettings& r) { r.Port = freePort; });
    ASSERT_TRUE(form->StartRci());
    EXPECT_EQ(form->Status().Caption, "RCI status: active");
    Configure([&](TRCISettings& r) { r.Port = busy; });
    form->Tick();
    EXPECT_EQ(form->ServerPort(), freePort);
    EXPECT_EQ(host.systemLog.back(), "RCI " + text);
    other.close();
    form->Tick();
    EXPECT_EQ(form->ServerPort(), busy);
}

TEST_F(RciServerTest, AClientThatLeavesBeforeItsReplyDoesNotHurtTheServer) {
    // A large reply to a client that closed at once: writing to the closed socket must not raise SIGPIPE.
    host.testBody = std::string(4 << 20, 'T');
    WithClient([&] {
        for (int i = 0; i < 3; ++i) {
            Client c(port);
            c.Login("admin", "adm1n");
            c.socket.SendText(EncryptFramed("testlist\n\r", c.key, 4));
            c.socket.Close();
        }
    });
    ServeUntil([&] { return form->Status().Active == 0; });
    std::string hello;
    WithClient([&] {
        Client c(port);
        hello = c.Login("admin", "adm1n");
    });
    EXPECT_EQ(hello, "200\nHello Ann Admin\n\r");
}

// Requests sent together whose answers are large, read only a while later: each is answered in turn, the
// next one handled once the system has taken the answer before it, and none is lost.
TEST_F(RciServerTest, LargeAnswersToRequestsSentTogetherAllArriveInTurn) {
    host.testBody = std::string(4 << 20, 'T');
    std::vector<std::string> replies;
    WithClient([&] {
        Client c(port);
        ASSERT_EQ(c.Login("admin", "adm1n"), "200\nHello Ann Admin\n\r");
        std::string together;
        for (const char* text : {"testlist\n\r", "getstatus\n\r", "testlist\n\r"}) together += EncryptFramed(text, c.key, 4);
        c.socket.SendText(together);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Frames read by their lengths, as they come.
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (replies.size() < 3 && std::chrono::steady_clock::now() < deadline) {
            if (got.size() >= 4) {
                const std::size_t length = static_cast<std::size_t>(ReadLittleEndian(got, 4));
                if (got.size() >= 4 + length) {
                    replies.push_back(DecryptText(got.substr(4, length), c.key));
                    got.erase(0, 4 + length);
                    continue;
                }
            }
            pollfd p{c.socket.Handle(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(c.socket.Handle(), buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    ASSERT_EQ(replies.size(), 3u);
    for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        EXPECT_EQ(replies[i].substr(0, 4), "200\n") << i;
        EXPECT_EQ(replies[i].size(), 4 + host.testBody.size() + 2) << i;
    }
    EXPECT_EQ(ReplyCode(replies[1]), 200);
    EXPECT_NE(replies[1].find("monitoring="), std::string::npos) << replies[1];
}

TEST_F(RciServerTest, AnIndependentClientGetsTheSameReplies) {
    auto hex = [](const std::string& s) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
        return out;
    };
    host.folderBody = std::string("\x05\x00\x01\x00\x00\x00", 6) + "body\n\r\x00";
    const std::vector<std::string> requests = {"getstatus\n\r", "cd\nservers\n\r", "tl\n-s:name\n\r",
                                               "folderlist\n\r", "stop_monitoring\n\r", "nope\n\r"};
    std::string command = std::string("perl ") + NV_SOURCE_DIR + "/tests/support/rci_perl_client.pl 127.0.0.1 " +
                          std::to_string(port) + " viewer v";
    for (const std::string& r : requests) command += " " + hex(r);
    std::string output;
    WithClient([&] { output = nvtest::RunTool(command); });

    // The same requests through our own client, for the expected texts.
    std::vector<std::string> expected;
    WithClient([&] {
        Client c(port);
        expected.push_back("LOGIN " + hex(c.Login("viewer", "v")));
        for (const std::string& r : requests) expected.push_back("REPLY " + hex(c.Request(r)));
    });
    std::string joined;
    for (const std::string& e : expected) joined += e + "\n";
    EXPECT_EQ(output, joined);
    EXPECT_NE(output.find(hex("200\n" + host.folderBody + "\n\r")), std::string::npos);
    EXPECT_NE(output.find(hex("200\nCurrent folder is Root\\Servers\\")), std::string::npos);
    EXPECT_NE(output.find(hex("600\n\n\r")), std::string::npos);
}

TEST(RciStatus, MemoKeepsTheEightNewestLines) {
    TRciStatus st;
    int changes = 0;
    st.OnChange = [&] { ++changes; };
    for (int i = 1; i <= 9; ++i) st.RciLogEvent("event " + std::to_string(i));
    ASSERT_EQ(st.Memo.size(), 8u);
    EXPECT_NE(st.Memo.front().find(" event 9"), std::string::npos);
    EXPECT_NE(st.Memo.back().find(" event 2"), std::string::npos);
    EXPECT_EQ(changes, 9);
    EXPECT_EQ(st.ActiveText(), "Active: 0");
}

namespace {

// Whether the server ended the connection (whatever it sent first) within timeoutMs.
bool EndedByServer(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
    return false;
}

}  // namespace

// Clients that announce a large frame and trickle a byte now and then cannot hold the seats: before
// its login a session has Timeout from its connect, whatever it sends. A real login then gets a seat.
TEST_F(RciServerTest, TricklingClientsAreFreedAfterTheTimeoutFromTheirConnect) {
    Configure([](TRCISettings& r) { r.MaxClients = 2; });
    form->IdleTimeoutMsOverride = 500;
    std::atomic<int> freed{0};
    WithClient([&] {
        auto trickle = [&] {
            Client c(port);
            std::string head(4, '\0');
            const uint32_t len = 500;  // no more than a login may be
            std::memcpy(head.data(), &len, 4);
            c.socket.SendText(head);
            // Three seconds of one byte every 100 ms, six times the time-out.
            for (int i = 0; i < 30; ++i) {
                if (EndedByServer(c.socket.Handle(), 100)) {
                    ++freed;
                    return;
                }
                ::send(c.socket.Handle(), "x", 1, MSG_NOSIGNAL);
            }
        };
        std::thread a(trickle), b(trickle);
        a.join();
        b.join();
    });
    EXPECT_EQ(freed.load(), 2);
    EXPECT_TRUE(MemoHas("IP Connection from 127.0.0.1 .. closed: no login within 500 ms"));
    // The seats are free once the server has seen both ends, however long a loaded machine takes.
    ServeUntil([&] { return form->Status().Active == 0; });
    EXPECT_EQ(form->Status().Active, 0);
    std::string login;
    WithClient([&] {
        Client legit(port);
        login = legit.Login("admin", "adm1n");
    });
    EXPECT_EQ(login, "200\nHello Ann Admin\n\r");
    EXPECT_EQ(form->Status().Rejected, 0);
}

// A flood of refused connections writes one system-log line a second; the rest are counted in one line.
TEST_F(RciServerTest, RefusedConnectionsAreLoggedAtMostOnceASecond) {
    TSettings s = *Settings();
    s.RCI.LogError = true;
    PublishSettings(s);
    constexpr int kRefused = 60;
    // Four operators hold every place.
    std::vector<std::unique_ptr<Client>> held;
    WithClient([&] {
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<Client>(port));
            held.back()->Login("admin", "adm1n");
        }
    });
    ServeUntil([&] { return form->Status().Accepted == 4; });
    for (int i = 0; i < kRefused; ++i) {
        TSyncSocket extra;
        extra.Connect("127.0.0.1", port, 3000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ServeUntil([&] { return form->Status().Rejected == kRefused; });
    // The next ticks report what was not logged yet.
    int logged = 0, lines = 0;
    const auto count = [&] {
        logged = lines = 0;
        for (const std::string& line : host.systemLog) {
            if (line == "IP Connection from 127.0.0.1 .. Rejected") {
                ++logged;
                ++lines;
            } else if (line.rfind("RCI: ", 0) == 0 && line.find(" more connection(s) rejected") != std::string::npos) {
                logged += std::stoi(line.substr(5));
                ++lines;
            }
        }
        return logged == kRefused;
    };
    ServeUntil(count, 5000);
    EXPECT_EQ(form->Status().Rejected, kRefused);
    EXPECT_EQ(logged, kRefused);
    EXPECT_LT(lines, 10);
    EXPECT_GE(lines, 2);
}

// A refused login is answered after its delay, and meanwhile it is no longer among the connections not
// logged in: six refused at once from one address all get their reply, none closed for newcomers of its
// address once they are past the time to send a login, while a correct login from the same address is
// answered at once.
TEST_F(RciServerTest, ARefusedLoginIsAnsweredAfterItsDelayAndACorrectOneAtOnce) {
    constexpr int kDelayMs = 1500;
    form->RefusalDelayMsOverride = kDelayMs;
    constexpr int kGuesses = 6;
    std::vector<std::unique_ptr<RawTelnetClient>> guesses;
    const auto sent = std::chrono::steady_clock::now();
    for (int i = 0; i < kGuesses; ++i) {
        guesses.push_back(std::make_unique<RawTelnetClient>(port));
        std::string key, packet;
        BuildRCILogin("admin", "wrong", key, packet);
        guesses.back()->Send(packet);
    }
    ServeUntil([&] { return form->Status().Rejected == kGuesses; });
    ASSERT_EQ(form->Status().Rejected, kGuesses);
    const auto graceOver = sent + std::chrono::milliseconds(TRCIForm::kLoginGraceMs + 100);
    ServeUntil([&] { return std::chrono::steady_clock::now() >= graceOver; });
    std::vector<std::unique_ptr<RawTelnetClient>> newcomers;
    for (int i = 0; i <= TRCIForm::kMaxPendingPerPeer; ++i) newcomers.push_back(std::make_unique<RawTelnetClient>(port));
    RawTelnetClient op(port);
    std::string key, packet;
    BuildRCILogin("admin", "adm1n", key, packet);
    const auto opSent = std::chrono::steady_clock::now();
    op.Send(packet);
    EXPECT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r"));
    const auto ms = [](auto since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    };
    EXPECT_LT(ms(opSent), kDelayMs / 2);
    for (int i = 0; i < kGuesses; ++i) {
        guesses[static_cast<size_t>(i)]->Idle(1);
        EXPECT_TRUE(guesses[static_cast<size_t>(i)]->Received().empty()) << i;  // not yet answered
    }
    for (int i = 0; i < kGuesses; ++i) {
        RawTelnetClient& g = *guesses[static_cast<size_t>(i)];
        EXPECT_TRUE(g.WaitFor("602\nInvalid user name or password\n\r")) << i;
        EXPECT_GE(ms(sent), kDelayMs - 100) << i;
        EXPECT_TRUE(g.WaitClosed()) << i;
    }
    EXPECT_FALSE(MemoHas("too many connections not logged in"));
}

// A refusal holds its place for the whole delay, also when its guesser hangs up at once: a login not answered
// at once was a wrong one, so hanging up must not free the place for the next guess. While every place is
// taken a login that comes is not read, not even a correct one; when the first places fall due the logins
// waiting are checked in the order they came, the operator's answered at once, the guess after another delay.
TEST_F(RciServerTest, RefusalsHoldTheirPlacesForTheWholeDelayEvenWhenTheirGuessersHangUp) {
    constexpr int kDelayMs = 1500;
    form->RefusalDelayMsOverride = kDelayMs;
    std::string key, wrong, right;
    BuildRCILogin("admin", "wrong", key, wrong);
    BuildRCILogin("admin", "adm1n", key, right);
    const auto ms = [](auto since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    };
    const auto sent = std::chrono::steady_clock::now();
    {
        const auto guessers = SendOneByOne(TRCIForm::kMaxRefusedWaiting, wrong,
                                           [&](int i) { return form->Status().Rejected == i + 1; });
        ASSERT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting);
    }
    // The guessers have hung up; their connections wait for their answers all the same (a client that has
    // closed only its sending side still reads them).
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(form->Status().Active, TRCIForm::kMaxRefusedWaiting);
    RawTelnetClient guess(port);
    guess.Send(wrong);
    RawTelnetClient op(port);
    op.Send(right);
    op.Idle(300);
    EXPECT_EQ(op.Received(), "") << "read while every place was taken";
    EXPECT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting) << "a guess checked while every place was taken";
    ASSERT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r", 5000)) << op.Received();
    EXPECT_GE(ms(sent), kDelayMs - 20);
    EXPECT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting + 1) << "the guess that came first was checked first";
    const auto opAnswered = std::chrono::steady_clock::now();
    EXPECT_TRUE(guess.WaitFor("602\nInvalid user name or password\n\r", 5000)) << guess.Received();
    EXPECT_GE(ms(opAnswered), kDelayMs - 100);
    EXPECT_EQ(form->Status().Operators.size(), 1u);
}

// Logins waiting for a place whose clients close before their turn are answered too, but after the logins
// of clients that still send: the operator's login behind them is checked as soon as the first places fall
// due, theirs after it.
TEST_F(RciServerTest, WaitingLoginsWhoseClientsCloseTheirSideComeAfterThoseThatStay) {
    form->RefusalDelayMsOverride = 4000;  // the places stay taken while the logins behind them come
    RefuseThenWaitClosed(2 * TRCIForm::kMaxRefusedWaiting);
    // The refusals counted when the operator's session is established.
    int rejectedAtLogin = -1;
    form->Status().OnChange = [&] {
        if (rejectedAtLogin < 0 && !form->Status().Operators.empty()) rejectedAtLogin = form->Status().Rejected;
    };
    RawTelnetClient op(port);
    op.Send(right);
    ASSERT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r", 6000)) << op.Received();
    EXPECT_EQ(rejectedAtLogin, TRCIForm::kMaxRefusedWaiting)
        << "a login whose client had closed its side went before the operator's";
    // Theirs are checked in their turn, each refusal written to a client that has gone.
    ServeUntil([&] { return form->Status().Rejected > TRCIForm::kMaxRefusedWaiting; }, 3000);
    EXPECT_GT(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting);
}

// At the bound of logins waiting, those whose clients have closed their side give way unchecked: neither the
// listener nor the places are held for clients that have gone.
TEST_F(RciServerTest, AtTheBoundWaitingLoginsWhoseClientsClosedGiveWay) {
    form->RefusalDelayMsOverride = 1500;
    RefuseThenWaitClosed(TRCIForm::kMaxLoginsWaiting);
    RawTelnetClient op(port);
    op.Send(right);
    ASSERT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r", 5000)) << op.Received();
    ServeUntil([&] { return form->Status().Active <= TRCIForm::kMaxRefusedWaiting + 1; }, 3000);
    EXPECT_LE(form->Status().Active, TRCIForm::kMaxRefusedWaiting + 1) << "they gave way";
    EXPECT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting) << "a login whose client had gone was checked";
}

// At the bound of logins waiting, all of clients that stay, the listener is paused; the moment one of those
// clients closes its side its login gives way and the listener takes the next connection, long before a
// refusal is due to free a place.
TEST_F(RciServerTest, AtTheBoundAWaitingClientThatClosesItsSideLetsTheListenerAcceptAtOnce) {
    form->RefusalDelayMsOverride = 3000;
    host.AddOperator("remote", "r", 0x1FFF, "127.0.0.2", "1");
    std::string key;
    BuildRCILogin("admin", "wrong", key, wrong);
    const auto refused = SendOneByOne(TRCIForm::kMaxRefusedWaiting, wrong,
                                      [&](int i) { return form->Status().Rejected == i + 1; });
    const auto staying = SendOneByOne(TRCIForm::kMaxLoginsWaiting, wrong, [&](int i) {
        return form->Status().Active == TRCIForm::kMaxRefusedWaiting + i + 1;
    });
    const int full = TRCIForm::kMaxRefusedWaiting + TRCIForm::kMaxLoginsWaiting;
    ASSERT_EQ(form->Status().Active, full);
    std::string packet;
    BuildRCILogin("remote", "r", key, packet);
    RawTelnetClient op(port, "127.0.0.2");
    op.Send(packet);
    op.Idle(300);
    EXPECT_FALSE(MemoHas("IP Connection from 127.0.0.2 .. Accepted")) << "the listener is paused at the bound";
    const auto closedAt = std::chrono::steady_clock::now();
    staying.back()->CloseSending();
    EXPECT_TRUE(staying.back()->WaitClosed(1000)) << "its login gave way";
    ServeUntil([&] { return MemoHas("IP Connection from 127.0.0.2 .. Accepted"); }, 1000);
    EXPECT_TRUE(MemoHas("IP Connection from 127.0.0.2 .. Accepted"));
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::milliseconds(1000));
    EXPECT_EQ(form->Status().Rejected, TRCIForm::kMaxRefusedWaiting) << "no place was freed meanwhile";
    // Its address holds no place: its login is the first checked when the refusals are due.
    ASSERT_TRUE(op.WaitFor("200\nHello remote\n\r", 5000)) << op.Received();
}

// A client sends its login a moment after its connect: a burst from its address that the server accepts
// in that moment must not close it.
TEST_F(RciServerTest, ALoginSentAMomentAfterItsConnectOutlivesABurstFromItsAddress) {
    constexpr int kBurst = 2 * TRCIForm::kMaxPendingPerPeer;
    for (const int waitMs : {0, 50, 300}) {
        auto op = std::make_unique<RawTelnetClient>(port);
        const auto connected = std::chrono::steady_clock::now();
        ServeUntil([&] { return form->Status().Active == 1; });
        std::vector<std::unique_ptr<RawTelnetClient>> burst;
        for (int i = 0; i < kBurst; ++i) burst.push_back(std::make_unique<RawTelnetClient>(port));
        ServeUntil([&] { return form->Status().Active + form->Status().Rejected == 1 + kBurst; });
        ServeUntil([&] { return std::chrono::steady_clock::now() - connected >= std::chrono::milliseconds(waitMs); });
        std::string key, packet;
        BuildRCILogin("admin", "adm1n", key, packet);
        op->Send(packet);
        EXPECT_TRUE(op->WaitFor("200\nHello Ann Admin\n\r")) << waitMs;
        EXPECT_EQ(form->Status().Rejected, 0) << waitMs;
        burst.clear();
        ServeUntil([&] { return form->Status().Active == 1; });
        EXPECT_EQ(form->Status().Active, 1) << waitMs;
        EXPECT_EQ(form->Status().Operators.size(), 1u) << waitMs;
        op.reset();
        ServeUntil([&] { return form->Status().Active == 0; });
    }
    EXPECT_FALSE(MemoHas("too many connections not logged in"));
}

// Old connections without a login hold the bound in all; the operator's login comes while the loop is busy
// and a burst from its address follows it: the newcomers close old connections without a login, never the
// login that has come.
TEST_F(RciServerTest, ALoginThatHasComeIsCheckedNotClosedByABurstFromItsAddress) {
    std::vector<std::unique_ptr<TSyncSocket>> idle;
    for (int i = 0; i < TRCIForm::kMaxPending; ++i) {
        idle.push_back(std::make_unique<TSyncSocket>());
        idle.back()->Connect("127.0.0.1", port, 3000);
    }
    ServeUntil([&] { return form->Status().Active == TRCIForm::kMaxPending; });
    const auto old = std::chrono::steady_clock::now() + std::chrono::milliseconds(TRCIForm::kLoginGraceMs + 100);
    ServeUntil([&] { return std::chrono::steady_clock::now() >= old; });
    // Nothing is served while these come: every connection waits in the kernel for the loop.
    TRciSocket op;
    op.Connect("127.0.0.1", port, 3000);
    std::string key, packet;
    BuildRCILogin("admin", "adm1n", key, packet);
    op.SendText(packet);
    for (int i = 0; i < TRCIForm::kMaxPendingPerPeer; ++i) {
        idle.push_back(std::make_unique<TSyncSocket>());
        idle.back()->Connect("127.0.0.1", port, 3000);
    }
    std::string reply, error;
    WithClient([&] { RCIRequest(op, 3000, "", reply, error, ""); });
    EXPECT_EQ(reply, "200\nHello Ann Admin\n\r") << error;
    EXPECT_TRUE(MemoHas("too many connections not logged in"));
    EXPECT_EQ(form->Status().Rejected, TRCIForm::kMaxPendingPerPeer);
}

// A flood of wrong passwords writes one system-log line a second; the rest are counted in one line.
TEST_F(RciServerTest, LoginFailuresAreLoggedAtMostOnceASecond) {
    TSettings s = *Settings();
    s.RCI.LogError = true;
    PublishSettings(s);
    form->RefusalDelayMsOverride = 20;
    constexpr int kGuesses = 40;
    WithClient([&] {
        for (int i = 0; i < kGuesses; ++i) {
            Client c(port);
            c.Login("admin", "wrong");
        }
    });
    int logged = 0, lines = 0;
    const auto count = [&] {
        logged = lines = 0;
        for (const std::string& line : host.systemLog) {
            if (line == "RCI Authorization failed: Invalid user name or password. Operator: admin") {
                ++logged;
                ++lines;
            } else if (line.rfind("RCI: ", 0) == 0 && line.find(" more login(s) refused") != std::string::npos) {
                logged += std::stoi(line.substr(5));
                ++lines;
            }
        }
        return logged == kGuesses;
    };
    ServeUntil(count, 5000);
    EXPECT_EQ(form->Status().Rejected, kGuesses);
    EXPECT_EQ(logged, kGuesses);
    EXPECT_LT(lines, 10);
    EXPECT_GE(lines, 2);
}

// Correct logins whose clients close right after sending them are recorded as every login is, and their
// sessions hold no place once what was read shows they have ended: 30 sent and closed before the loop reads
// them are each established and refuse none, and four operators who hang up at once hold no place from the
// next one, whichever the loop sees first.
TEST_F(RciServerTest, LoginsWhoseClientsHaveGoneAreRecordedAndTakeNoLoggedInPlace) {
    std::string key, right;
    BuildRCILogin("admin", "adm1n", key, right);
    for (int i = 0; i < 30; ++i) {
        RawTelnetClient gone(port);
        gone.Send(right);
    }
    {
        // Behind them in the listening socket's queue, a live operator: answered once they have been read.
        RawTelnetClient op(port);
        op.Send(right);
        EXPECT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r")) << op.Received();
    }
    ServeUntil([&] { return form->Status().Active == 0; });
    EXPECT_EQ(form->Status().Active, 0);
    EXPECT_EQ(form->Status().Accepted, 31) << "a login whose client had gone was not recorded";
    EXPECT_EQ(form->Status().Rejected, 0) << "a login was refused for a place a client that had gone held";
    EXPECT_TRUE(form->Status().Operators.empty());

    // MaxClients operators log in and hang up while the loop looks elsewhere; the next one gets in.
    std::vector<std::unique_ptr<Client>> four;
    WithClient([&] {
        for (int i = 0; i < 4; ++i) {
            four.push_back(std::make_unique<Client>(port));
            EXPECT_EQ(four.back()->Login("admin", "adm1n"), "200\nHello Ann Admin\n\r");
        }
    });
    ASSERT_EQ(form->Status().Operators.size(), 4u);
    four.clear();
    RawTelnetClient op(port);
    op.Send(right);
    EXPECT_TRUE(op.WaitFor("200\nHello Ann Admin\n\r")) << op.Received();
    EXPECT_EQ(form->Status().Rejected, 0);
}

// A correct login whose client closes its sending side at once (as a script whose input ends does) opens a
// session and is recorded as every successful login is: the Accepted count, the operator's line, the memo
// and the "established" line of the system log. Once its answer is out, the session ends.
TEST_F(RciServerTest, ACorrectLoginWhoseClientHalfClosesAtOnceIsRecorded) {
    std::string key, right;
    BuildRCILogin("admin", "adm1n", key, right);
    std::vector<std::string> operatorLines;
    form->Status().OnChange = [&] {
        for (const auto& o : form->Status().Operators) {
            // "hh:nn <login name>"
            const std::string name = o.Text.substr(o.Text.find(' ') + 1);
            if (std::find(operatorLines.begin(), operatorLines.end(), name) == operatorLines.end())
                operatorLines.push_back(name);
        }
    };
    RawTelnetClient client(port);
    client.Send(right);
    client.CloseSending();
    EXPECT_TRUE(client.WaitFor("200\nHello Ann Admin\n\r")) << client.Received();
    EXPECT_TRUE(client.WaitClosed()) << "the session did not end after its answer";
    ServeUntil([&] { return form->Status().Active == 0; });
    const TRciStatus& st = form->Status();
    EXPECT_EQ(st.Accepted, 1);
    EXPECT_EQ(st.Rejected, 0);
    EXPECT_EQ(st.Active, 0);
    EXPECT_TRUE(st.Operators.empty());
    EXPECT_EQ(operatorLines, std::vector<std::string>{"admin"});
    EXPECT_TRUE(MemoHas("RCI connection established. Operator: admin"));
    EXPECT_EQ(host.systemLog, (std::vector<std::string>{"RCI enabled", "RCI connection established. Operator: admin"}));
}

// A flood of correct logins writes one "established" line a second, as refusals do; the others are counted
// in a line of their own, so every login is accounted for.
TEST_F(RciServerTest, CorrectLoginsAreLoggedAtMostOnceASecond) {
    constexpr int kLogins = 40;
    WithClient([&] {
        for (int i = 0; i < kLogins; ++i) {
            Client c(port);
            c.Login("admin", "adm1n");
        }
    });
    const std::string line = "RCI connection established. Operator: admin";
    const std::string counted = " more connection(s) established";
    ServeUntil([&] { return Accounted(line, counted).events == kLogins; }, 5000);
    EXPECT_EQ(form->Status().Accepted, kLogins);
    const Account a = Accounted(line, counted);
    EXPECT_EQ(a.events, kLogins);
    EXPECT_LT(a.lines, 10);
    EXPECT_GE(a.lines, 2);
}

// A session whose client has closed its side holds its place while the answers to what it sent are not yet
// written, and none once they are: decided by what was read, not by when the loop looks. A client that asks
// for a long answer, closes its side and does not read keeps the place (MaxClients 1: the next connection is
// refused); once it has read its answer, its session ends and the next operator gets in.
TEST_F(RciServerTest, AHalfClosedSessionHoldsItsPlaceUntilItsAnswersAreWritten) {
    Configure([](TRCISettings& r) { r.MaxClients = 1; });
    host.testBody = std::string(16 << 20, 'T');  // more than the system's buffers take at once
    std::string key, packet;
    BuildRCILogin("admin", "adm1n", key, packet);
    RawTelnetClient reader(port);
    reader.Send(packet);
    ASSERT_TRUE(reader.WaitFor("200\nHello Ann Admin\n\r")) << reader.Received();
    // The request, then the half-close; nothing of the answer is read for now.
    reader.Send(EncryptFramed("testlist\n\r", key, 4));
    reader.CloseSending();
    ServeUntil([] { return false; }, 500);
    ASSERT_EQ(form->Status().Operators.size(), 1u);
    TSyncSocket refused;
    refused.Connect("127.0.0.1", port, 3000);
    ServeUntil([&] { return form->Status().Rejected == 1; });
    EXPECT_EQ(form->Status().Rejected, 1) << "the connection that came while the place was held";
    // It reads its answer, and then the end: the place is free.
    EXPECT_TRUE(reader.WaitClosed(30000));
    ServeUntil([&] { return form->Status().Operators.empty(); });
    EXPECT_TRUE(form->Status().Operators.empty());
    RawTelnetClient next(port);
    next.Send(packet);
    EXPECT_TRUE(next.WaitFor("200\nHello Ann Admin\n\r")) << next.Received();
}

// Every stop of the remote control writes what the one-line-a-second limit counted before its last line:
// switched off (the options, reload_cfg, SIGTERM: StopRci), moved to another port, and the server's end.
TEST_F(RciServerTest, EveryStopWritesWhatTheLimitCountedBeforeRciDisabled) {
    Configure([](TRCISettings& r) {
        r.MaxClients = 4;
        r.LogError = true;
        r.LogSuccess = true;
    });
    form->RefusalDelayMsOverride = 20;
    std::string key, tooLong, wrong;
    BuildRCILogin(std::string(600, 'x'), "adm1n", key, tooLong);
    BuildRCILogin("admin", "wrong", key, wrong);
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"switched off", [&] { form->StopRci(); }},
        {"moved to another port", [&] { MoveToAnotherPort(); }},
        {"the server's end", [&] { form.reset(); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(form->StartRci());
        port = form->ServerPort();
        // A second after the last stop's counts each limit writes its first line again; the two after it, in
        // the same second, are counted.
        ServeUntil([] { return false; }, 1100);
        host.systemLog.clear();
        const int rejected = form->Status().Rejected, accepted = form->Status().Accepted;
        const auto frames =
            SendOneByOne(3, tooLong, [&](int i) { return form->Status().Rejected == rejected + i + 1; });
        const auto guesses =
            SendOneByOne(3, wrong, [&](int i) { return form->Status().Rejected == rejected + 3 + i + 1; });
        WithClient([&] {
            for (int i = 0; i < 3; ++i) {
                Client c(port);
                c.Login("admin", "adm1n");
            }
        });
        ASSERT_EQ(form->Status().Accepted, accepted + 3);
        stop();
        // Each kind: three events, in its lines and a count, the count before "RCI disabled".
        const std::pair<std::string, std::string> kinds[] = {
            {"IP Connection from 127.0.0.1 .. closed: a frame of " + std::to_string(tooLong.size() - 4) +
                 " bytes before the login, longer than a login (512 bytes, an operator name of 471 at most)",
             " more connection(s) rejected"},
            {"RCI Authorization failed: Invalid user name or password. Operator: admin", " more login(s) refused"},
            {"RCI connection established. Operator: admin", " more connection(s) established"},
        };
        const auto disabled = std::find(host.systemLog.begin(), host.systemLog.end(), "RCI disabled");
        for (const auto& [line, counted] : kinds) {
            EXPECT_EQ(Accounted(line, counted).events, 3) << line << "\n" << ::testing::PrintToString(host.systemLog);
            const auto count = std::find_if(host.systemLog.begin(), host.systemLog.end(), [&](const std::string& l) {
                return l.rfind("RCI: ", 0) == 0 && l.find(counted) != std::string::npos;
            });
            EXPECT_NE(count, host.systemLog.end()) << counted << "\n" << ::testing::PrintToString(host.systemLog);
            EXPECT_LT(count, disabled) << counted;
        }
        if (std::string(how) == "switched off") {
            EXPECT_NE(disabled, host.systemLog.end());
            EXPECT_EQ(host.systemLog.back(), "RCI disabled");
        }
        if (!form) {
            form = std::make_unique<TRCIForm>(host);
            form->ListenAddress = QHostAddress(QHostAddress::LocalHost);
        }
    }
}

namespace {

// Everything the peer sends until it ends the connection; what came so far when timeoutMs pass first.
std::string AllUntilEnd(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    char buf[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return got;
        got.append(buf, static_cast<size_t>(n));
    }
    return got + "<no end>";
}

}  // namespace

// A refused login whose answer is still held when the remote control closes (switched off, moved to another
// port) gets its "602" before its connection closes, without the loop running again: the program may be
// ending.
TEST_F(RciServerTest, ClosingTheServerAnswersTheRefusalsItHolds) {
    form->RefusalDelayMsOverride = 4000;
    std::string key, wrong;
    BuildRCILogin("admin", "wrong", key, wrong);
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"switched off", [&] { form->StopRci(); }},
        {"moved to another port", [&] { MoveToAnotherPort(); }},
    };
    for (const auto& [how, closeServer] : closings) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(form->StartRci());
        port = form->ServerPort();
        const int rejected = form->Status().Rejected;
        std::vector<std::unique_ptr<TSyncSocket>> guesses;
        for (int i = 0; i < 3; ++i) {
            guesses.push_back(std::make_unique<TSyncSocket>());
            guesses.back()->Connect("127.0.0.1", port, 3000);
            guesses.back()->SendText(wrong);
        }
        ServeUntil([&] { return form->Status().Rejected == rejected + 3; });
        ASSERT_EQ(form->Status().Rejected, rejected + 3);
        closeServer();
        // Read without serving the loop: what they get was handed to the system by the close itself.
        for (auto& g : guesses) EXPECT_EQ(AllUntilEnd(g->Handle(), 1000), PlainFrame("602\nInvalid user name or password\n\r"));
    }
}

// A frame announcing more than a login can be before the login (an operator whose name is too long) is named
// in the memo and the system log with its address, one line a second, the rest counted.
TEST_F(RciServerTest, FramesTooLongForALoginAreLoggedAtMostOnceASecond) {
    Configure([](TRCISettings& r) {
        r.MaxClients = 4;
        r.LogError = true;
    });
    std::string key, tooLong;
    BuildRCILogin(std::string(600, 'x'), "adm1n", key, tooLong);
    const std::string text = "IP Connection from 127.0.0.1 .. closed: a frame of " +
                             std::to_string(tooLong.size() - 4) +
                             " bytes before the login, longer than a login (512 bytes, an operator name of 471 at most)";
    EXPECT_EQ(tooLong.size() - 4, 641u);
    constexpr int kFrames = 30;
    const auto clients = SendOneByOne(kFrames, tooLong, [&](int i) { return form->Status().Rejected == i + 1; });
    ASSERT_EQ(form->Status().Rejected, kFrames);
    EXPECT_TRUE(MemoHas(text));
    int logged = 0, lines = 0;
    const auto count = [&] {
        logged = lines = 0;
        for (const std::string& line : host.systemLog) {
            if (line == text) {
                ++logged;
                ++lines;
            } else if (line.rfind("RCI: ", 0) == 0 && line.find(" more connection(s) rejected") != std::string::npos) {
                logged += std::stoi(line.substr(5));
                ++lines;
            }
        }
        return logged == kFrames;
    };
    ServeUntil(count, 5000);
    EXPECT_EQ(logged, kFrames);
    EXPECT_LT(lines, 10);
    EXPECT_GE(lines, 1);
    for (const auto& c : clients) EXPECT_TRUE(c->WaitClosed(1000));
}
