// The syslog, TCP/UDP data and web-pager actions against real receivers on loopback: rsyslogd (its parsed
// fields), socat writing what arrives to a file, and nginx with its access log; and the system-log lines.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/datetime.h"
#include "core/model/test_methods.h"
#include "core/text/message_macros.h"
#include "engine/net/ip_helpers.h"
#include "engine/senders/syslog_sender.h"
#include "engine/senders/web_pager.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/rsyslog_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

std::unique_ptr<TCustomTest> BadWebTest() {
    auto t = CreateTestByMethod(0);
    t->Title = "web";
    t->SetStatus(2, "Request timed out", 0);
    return t;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until the file holds at least size bytes (or the time is up); returns its content.
std::string WaitForFile(const std::string& path, size_t size, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string content;
    while ((content = ReadFile(path)).size() < size && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return content;
}

// socat receiving one TCP connection or UDP datagrams on a free port into a file.
class SocatSink {
public:
    SocatSink(const TempHome& home, bool udp) : file_(home.File(udp ? "udp.bin" : "tcp.bin")) {
        port_ = udp ? ClosedUdpPort() : ClosedTcpPort();
        const std::string listen = udp ? "UDP-RECV:" + std::to_string(port_) + ",bind=127.0.0.1"
                                       : "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr";
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/bin/socat", "-u", listen, "OPEN:" + file_ + ",creat,append"});
        ok_ = WaitForLoopbackPort(udp ? "udp" : "tcp", port_);
    }
    bool Ok() const { return ok_; }
    uint16_t Port() const { return static_cast<uint16_t>(port_); }
    const std::string& File() const { return file_; }

private:
    std::string file_;
    int port_ = 0;
    bool ok_ = false;
    std::unique_ptr<ChildServer> server_;
};

class DataSenders : public ActionKindsTest {
protected:
    void Send(uint16_t port, const std::string& initial, const std::string& final = "", int wait = 0,
              uint8_t protocol = 0) {
        TTCPdataAction a;
        a.Rec.Server = "127.0.0.1";
        a.Rec.Port = port;
        a.Rec.InitPacket = initial;
        a.Rec.FinalPacket = final;
        a.Rec.Wait = wait;
        a.Rec.Protocol = protocol;
        a.Execute(nullptr, test.get());
    }
    std::string Sent(uint16_t port, const char* proto = "TCP") {
        return "Data to 127.0.0.1 (" + std::string(proto) + " port " + std::to_string(port) + ") has been sent";
    }
    TempHome home;
    std::unique_ptr<TCustomTest> test = BadWebTest();
};

}  // namespace

// Facility 16, severity 3: "<131>", the time stamp with a blank for the leading zero of the 5th and both
// digits on the 15th, as rsyslogd parses them.
TEST_F(ActionKindsTest, SyslogAsRsyslogParsesIt) {
    if (!RsyslogServer::Installed()) GTEST_SKIP() << "rsyslog is not installed";
    RsyslogServer rsyslog;
    ASSERT_TRUE(rsyslog.Ok()) << rsyslog.Output();
    auto test = BadWebTest();
    SteppedClock clock(EncodeDate(2026, 1, 5) + EncodeTime(9, 3, 7, 0));
    SetClock(&clock);
    TSyslogAction a;
    a.Rec.Server = "127.0.0.1";
    a.Rec.Port = static_cast<uint16_t>(rsyslog.Port());
    a.Rec.Facility = 16;
    a.Rec.Severity = 3;
    a.Rec.Message = "Test: %TestName%; Status: %Status%";
    a.Execute(nullptr, test.get());
    clock.Set(EncodeDate(2026, 3, 15) + EncodeTime(23, 59, 1, 0));
    a.Execute(nullptr, test.get());
    SetClock(nullptr);
    const auto got = rsyslog.Messages(2);
    ASSERT_EQ(got.size(), 2u);
    const std::string tag = std::string(program_invocation_short_name) + "[" + std::to_string(::getpid()) + "]:";
    EXPECT_EQ(got[0].Pri, 131);
    EXPECT_EQ(got[0].Timestamp, "Jan  5 09:03:07");
    EXPECT_EQ(got[1].Timestamp, "Mar 15 23:59:01");
    for (const auto& m : got) {
        EXPECT_EQ(m.Tag, tag);
        EXPECT_EQ(m.Text, "Test: web; Status: No answer");
        EXPECT_EQ(m.Host, AddrToStr(GetLocalAddress()));
    }
    const std::string sent = "Syslog: Data to 127.0.0.1 (UDP port " + std::to_string(rsyslog.Port()) + ") has been sent";
    EXPECT_EQ(log.Lines, (std::vector<std::string>{sent, sent}));

    log.Lines.clear();
    a.Rec.Server = "no-such-host.invalid";
    a.Execute(nullptr, test.get());
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0].rfind("Error: Cannot send syslog data to no-such-host.invalid (UDP port " +
                                     std::to_string(rsyslog.Port()) + "). ",
                                 0),
              0u)
        << log.Lines[0];
}

TEST_F(DataSenders, TcpPacketsArriveAsSent) {
    {
        SocatSink sink(home, false);
        ASSERT_TRUE(sink.Ok());
        Send(sink.Port(), "HELLO%0D%0A");
        EXPECT_EQ(WaitForFile(sink.File(), 7), "HELLO\r\n");
        EXPECT_EQ(WaitForLines(1), (std::vector<std::string>{Sent(sink.Port())}));
    }
    {
        // The final packet one second later, on the same connection; the line only then.
        std::filesystem::remove(home.File("tcp.bin"));
        SocatSink sink(home, false);
        ASSERT_TRUE(sink.Ok());
        log.Lines.clear();
        const auto start = std::chrono::steady_clock::now();
        Send(sink.Port(), "%TestName% down;", " still down", 1);
        EXPECT_EQ(WaitForFile(sink.File(), 9), "web down;");
        EXPECT_TRUE(log.Lines.empty());
        EXPECT_EQ(WaitForFile(sink.File(), 20), "web down; still down");
        EXPECT_EQ(WaitForLines(1), (std::vector<std::string>{Sent(sink.Port())}));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
    {
        // A mebibyte arrives whole: the sender lets the connection flush before it goes.
        std::filesystem::remove(home.File("tcp.bin"));
        SocatSink sink(home, false);
        ASSERT_TRUE(sink.Ok());
        log.Lines.clear();
        std::string big(1 << 20, 'x');
        for (size_t i = 0; i < big.size(); i += 4096) big[i] = 'y';
        Send(sink.Port(), big);
        const std::string got = WaitForFile(sink.File(), big.size(), 20000);
        EXPECT_EQ(got.size(), big.size());
        EXPECT_TRUE(got == big);
        EXPECT_EQ(WaitForLines(1), (std::vector<std::string>{Sent(sink.Port())}));
    }
}

TEST_F(DataSenders, APeerThatClosesDuringTheWaitAndAClosedPort) {
    FakeTcpServer closer([](int fd) { ::shutdown(fd, SHUT_RDWR); });
    Send(static_cast<uint16_t>(closer.Port()), "A", "B", 1);
    WaitForLines(1, 5000);
    WaitForLines(2, 1500);  // nothing more may come
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send data to 127.0.0.1, TCP port " +
                                                   std::to_string(closer.Port()) + ". Connection closed by remote host"}));

    log.Lines.clear();
    const int closed = ClosedTcpPort();
    Send(static_cast<uint16_t>(closed), "A", "B", 0);
    WaitForLines(1);
    WaitForLines(2, 500);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send data to 127.0.0.1 (TCP port " +
                                                   std::to_string(closed) + "). Connection refused"}));
}

TEST_F(DataSenders, UdpOneDatagramLoggedAtOnce) {
    SocatSink sink(home, true);
    ASSERT_TRUE(sink.Ok());
    Send(sink.Port(), "PING%09%TestName%", "", 5, 1);
    EXPECT_EQ(WaitForLines(1, 2000), (std::vector<std::string>{Sent(sink.Port(), "UDP")}));
    EXPECT_EQ(WaitForFile(sink.File(), 8), "PING\tweb");
}

// A wait of more seconds than a timer counts in milliseconds (the editor sets no upper bound) still
// waits: the timer is never started with a wrapped, negative interval, which would leave the sender
// without a final packet and without a line for ever.
TEST_F(DataSenders, AWaitBeyondTheTimersRangeStillWaits) {
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.push_back(m.toStdString());
    });
    for (uint8_t protocol : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(protocol == 0 ? "TCP" : "UDP");
        std::filesystem::remove(home.File(protocol == 0 ? "tcp.bin" : "udp.bin"));
        SocatSink sink(home, protocol == 1);
        ASSERT_TRUE(sink.Ok());
        log.Lines.clear();
        Send(sink.Port(), "first", "last", 3000000, protocol);
        EXPECT_EQ(WaitForFile(sink.File(), 5), "first");
        WaitForLines(1, 300);
        EXPECT_TRUE(log.Lines.empty());
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

namespace {

class WebPager : public ActionKindsTest {
protected:
    void SetUp() override {
        ActionKindsTest::SetUp();
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
        port = web.NewPort();
        bad = web.NewPort();
        web.Start("server { listen 127.0.0.1:" + std::to_string(port) +
                  "; location = /scripts/WWPMsg.dll { default_type text/html; return 200 "
                  "'<p>The server will locate the user and send this message.</p>'; } }\n"
                  "server { listen 127.0.0.1:" + std::to_string(bad) +
                  "; location = /scripts/WWPMsg.dll { default_type text/html; return 200 '<p>Sorry</p>'; } }");
    }
    void Page(const std::string& host, const std::string& senderName, const std::string& senderEmail) {
        TSettings s = *Settings();
        s.Pagers.WebPagerHost = host;
        PublishSettings(s);
        TICQAction a;
        a.Rec.SenderName = senderName;
        a.Rec.SenderEmail = senderEmail;
        a.Rec.Subject = "%TestName% is %Status%";
        a.Rec.ICQNumber = "123456";
        a.Rec.MailTemplateId = -1;
        a.Execute(nullptr, test.get());
        WaitForWorkers();
    }
    NginxServer web;
    int port = 0, bad = 0;
    std::unique_ptr<TCustomTest> test = BadWebTest();
};

}  // namespace

// The query as nginx logged it, parsed by Python: keys in order, values decoded back to what was meant.
TEST_F(WebPager, TheRequestAndItsVerdict) {
    // The body holds the time it was made: the expectation is made on both sides of the page, and the
    // request must match one of them (a second can turn while the page is sent).
    const std::string bodyBefore = ExpandMessageMacros(kBuiltInWebPagerText, nullptr, test.get());
    Page("127.0.0.1:" + std::to_string(port), "", "ops@example.org");
    const std::string bodyAfter = ExpandMessageMacros(kBuiltInWebPagerText, nullptr, test.get());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Message to ICQ #123456 has been sent"}));
    ASSERT_EQ(web.CountLog({"/scripts/WWPMsg.dll?"}, 1), 1);
    std::string uri;
    for (const std::string& line : web.AccessLog())
        if (line.find("/scripts/WWPMsg.dll?") != std::string::npos) {
            std::istringstream in(line);
            std::string method, p;
            in >> method >> p >> uri;
        }
    const std::string parsed = RunPython(
        "import sys, urllib.parse\n"
        "u = urllib.parse.urlsplit(sys.argv[1])\n"
        "print(u.path)\n"
        "for k, v in urllib.parse.parse_qsl(u.query, keep_blank_values=True):\n"
        "    print(k + '=' + repr(v))\n",
        {uri});
    const auto expected = [](const std::string& body) {
        const std::string bodyRepr = RunPython("import sys\nprint(repr(sys.argv[1]), end='')\n", {body});
        return "/scripts/WWPMsg.dll\nfrom='Anonymous'\nfromemail='ops@example.org'\nsubject='web is No "
               "answer'\nbody=" + bodyRepr + "\nto='123456'\nsubmit='send'";
    };
    if (parsed != expected(bodyBefore)) {
        EXPECT_EQ(parsed, expected(bodyAfter));
    }

    // A page without the sentence, and no service host: failures.
    log.Lines.clear();
    Page("127.0.0.1:" + std::to_string(bad), "Ann", "");
    Page("", "Ann", "a@b");
    EXPECT_EQ(log.Lines, std::vector<std::string>(2, "Error: Cannot send message to ICQ #123456"));
}
