// The paging library against the modem and paging terminal of tests/support/tap_peer.py on a pty pair:
// what the terminal reassembles, the log-on, the numeric page's dial lines, a block asked for again, the
// refusals and silences that end a page, cancel, and one port held by one page at a time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/settings/settings_helpers.h"
#include "engine/senders/power_page.h"
#include "tests/support/tap_peer.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// One page's notifications as the worker sends them.
class PageWatch {
public:
    // The returned callback keeps a bare pointer to this object, so a watch must outlive the page
    // it was given to. Each message other than the progress one counts as the end of the page.
    TPowerPageNotify Notify() {
        return [this](int message) {
            std::lock_guard<std::mutex> lock(m_);
            if (message == kPagerProgressMessage) ++progress_;
            else done_ = true;
            cv_.notify_all();
        };
    }
    // The predicate looks at the stored flag, so an end that came before the wait is not lost.
    // False means that the seconds ran out.
    bool WaitDone(int seconds = 20) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; });
    }
    int Progress() {
        std::lock_guard<std::mutex> lock(m_);
        return progress_;
    }
    // Also wakes with true when the page is done, so a page that ends early does not hold the test
    // for the whole wait; true alone therefore does not prove that the count was reached.
    bool WaitProgress(int count, int seconds = 20) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return progress_ >= count || done_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int progress_ = 0;
    bool done_ = false;
};

// The code starts at -1, so an outcome nobody filled in cannot pass for a page that ended with 0.
struct Outcome {
    int released = 0, code = -1;
    std::string text;
    std::vector<std::string> progress;
};

// Reads one progress line per progress notification, then the outcome, as the sender window does.
Outcome Collect(int handle, int progressCount) {
    Outcome o;
    int code = 0;
    // Each call takes the next waiting line, so the count must match the notifications: with one
    // call too few, a progress line would be taken for the outcome.
    for (int i = 0; i < progressCount; ++i) {
        std::string line;
        GetPowerPageStatus(handle, code, line);
        o.progress.push_back(line);
    }
    o.released = GetPowerPageStatus(handle, o.code, o.text);
    ForgetPowerPage(handle);
    return o;
}

TPowerPageRequest TapRequest(const std::string& device) {
    TPowerPageRequest r;
    r.Port = device;
    r.BaudText = "N2400";
    r.InitString = "AUTO";
    r.DialString = "ATDT";
    // The access text holds the terminal's number and the password, parted by "^": 5550100 is
    // dialled, ab12cd goes into the log-on.
    r.AccessText = "5550100^ab12cd";
    r.PagerId = "7001";
    r.BlockText = "10";
    // 19 characters, two line ends of 2 each and 10 more make 33, so blocks of 10 give 10 + 10 +
    // 10 + 3. The tests count on this length.
    r.Message = "Host changed status\r\n\r\nTest : web";
    return r;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PowerPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The waits are set through a free function and stay in force after a test, hence the
        // reset in TearDown. They must stay well below the 20 seconds of WaitDone, or a page with
        // a silent peer would run past it.
        TPowerPageTimings t;
        t.CommandMs = 1500;
        t.ConnectMs = 3000;
        t.PromptEveryMs = 500;
        t.PromptTries = 3;
        t.ReplyMs = 3000;
        SetPowerPageTimings(t);
    }
    void TearDown() override { SetPowerPageTimings(TPowerPageTimings()); }

    // Runs a page to its end.
    Outcome Page(const TPowerPageRequest& request) {
        PageWatch watch;
        int handle = 0;
        std::string text;
        const int r = MultiTaskPowerPage(request, watch.Notify(), handle, text);
        EXPECT_EQ(r, 0) << text;
        // A page that could not start has no session to collect; its code and text are passed on
        // with released 0, so the caller's checks show the reason.
        if (r != 0) return Outcome{0, r, text, {}};
        EXPECT_TRUE(watch.WaitDone());
        // The count is read after the end notification, so that Collect asks for the lines of the
        // whole page.
        return Collect(handle, watch.Progress());
    }
    TempHome home;
};

TEST_F(PowerPage, TapPageArrivesWholeInBlocksAfterTheLogOn) {
    TapPeer peer(home, R"({"password": "ab12cd"})");
    ASSERT_TRUE(peer.Ok());
    TPowerPageRequest request = TapRequest(peer.Device());
    request.TraceFile = home.File("pager.trace");
    const Outcome o = Page(request);
    EXPECT_EQ(o.released, 1);
    EXPECT_EQ(o.code, 0) << o.text;

    // AUTO: a reset and echo off, then the terminal's number (without the password) is dialled.
    std::vector<std::string> commands;
    for (const QJsonObject& c : peer.With("cmd")) commands.push_back(c["cmd"].toString().toStdString());
    EXPECT_EQ(commands, (std::vector<std::string>{"ATZ", "ATE0V1", "ATDT5550100"}));
    // N2400: 2400 bit/s with all eight bits.
    const QJsonObject first = peer.With("cmd").at(0);
    EXPECT_EQ(first["speed"].toInt(), 2400);
    EXPECT_FALSE(first["seven_bits"].toBool());

    const auto logons = peer.With("logon");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0]["password"].toString(), "ab12cd");

    const auto blocks = peer.With("block");
    ASSERT_EQ(blocks.size(), 4u);  // 33 characters in blocks of 10
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_TRUE(blocks[i]["checksum_ok"].toBool()) << i;
        // Only the last block closes the message with ETX; the ones before it end in US, which
        // tells the terminal that more follows.
        EXPECT_EQ(blocks[i]["end"].toString(), i + 1 < blocks.size() ? "US" : "ETX") << i;
    }
    const auto pages = peer.With("page");
    ASSERT_EQ(pages.size(), 1u);
    const QJsonObject page = pages[0]["page"].toObject();
    EXPECT_EQ(page["id"].toString(), "7001");
    EXPECT_EQ(page["message"].toString(), "Host changed status\r\n\r\nTest : web");
    QJsonArray chunks = page["chunks"].toArray();
    std::vector<int> sizes;
    for (const auto& c : chunks) sizes.push_back(c.toInt());
    EXPECT_EQ(sizes, (std::vector<int>{10, 10, 10, 3}));

    // The progress lines name the steps; the dialogue is in the trace, the password only as asterisks.
    EXPECT_NE(std::find(o.progress.begin(), o.progress.end(), "Dialing 5550100"), o.progress.end());
    EXPECT_NE(std::find(o.progress.begin(), o.progress.end(), "Sending block 4 of 4"), o.progress.end());
    const std::string trace = ReadFile(home.File("pager.trace"));
    EXPECT_NE(trace.find("> <ESC>PG1******<CR>"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> ATDT5550100<CR>"), std::string::npos);
    EXPECT_NE(trace.find("< ID="), std::string::npos);
    EXPECT_EQ(trace.find("ab12cd"), std::string::npos);
    for (const std::string& line : o.progress) EXPECT_EQ(line.find("ab12cd"), std::string::npos) << line;
}

TEST_F(PowerPage, NumericPageDialsWaitsAndSendsTheDigitsAsTones) {
    TapPeer peer(home);
    ASSERT_TRUE(peer.Ok());
    TPowerPageRequest r;
    r.Port = peer.Device();
    r.BaudText = "B2400";
    r.InitString = "ATQ0";
    r.DialString = "ATDT";
    r.AccessText = "#";          // the termination string
    r.PagerId = "5550123";       // the pager's number
    r.BlockText = "1";           // the delay
    r.Message = "12\r\nATH0 000 3";  // macros may bring any text: only the tones go
    const Outcome o = Page(r);
    EXPECT_EQ(o.code, 0) << o.text;
    const auto commands = peer.With("cmd");
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0]["cmd"].toString(), "ATQ0");
    // The closing semicolon keeps the modem in command mode after dialling, which is what lets the
    // digits and the hang-up follow as further commands on the same call.
    EXPECT_EQ(commands[1]["cmd"].toString(), "ATDT5550123;");
    // "12\r\nATH0 000 3" loses its line end, T, H and blanks and leaves 12A00003; A stays because
    // it is one of the tone digits. The terminator # follows. Without the filter the line end
    // would start a command of its own out of the message.
    EXPECT_EQ(commands[2]["cmd"].toString(), "ATDT12A00003#;");
    EXPECT_EQ(commands[3]["cmd"].toString(), "ATH0");
    EXPECT_EQ(commands[1]["speed"].toInt(), 2400);
    // The B prefix gives seven data bits where the N of the TAP request gives eight.
    EXPECT_TRUE(commands[1]["seven_bits"].toBool());
    // The delay lies between the dial and the digits.
    EXPECT_GE(commands[2]["t"].toDouble() - commands[1]["t"].toDouble(), 0.95);
}

TEST_F(PowerPage, BlockAskedForAgainIsSentAgain) {
    TapPeer peer(home, R"({"nak_once": true})");
    ASSERT_TRUE(peer.Ok());
    const Outcome o = Page(TapRequest(peer.Device()));
    EXPECT_EQ(o.code, 0) << o.text;
    const auto blocks = peer.With("block");
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0]["block"].toString(), blocks[1]["block"].toString());
    EXPECT_EQ(peer.With("nak").size(), 1u);
    ASSERT_EQ(peer.With("page").size(), 1u);
    EXPECT_EQ(peer.With("page")[0]["page"].toObject()["message"].toString(), "Host changed status\r\n\r\nTest : web");
}

TEST_F(PowerPage, RefusalsAndSilencesEndThePageWithTheirCode) {
    struct Case {
        const char* options;
        int code;
        const char* text;
    };
    // Each option makes the peer fail at another stage: the dial, the message itself, the log-on
    // (it expects "other" and gets ab12cd) and the first modem command.
    for (const Case& c : {Case{R"({"busy": 1})", ppLineBusy, "Line is busy"},
                          Case{R"({"rs": true})", ppRejected, "Paging terminal rejected the message"},
                          Case{R"({"password": "other"})", ppLoginRefused, "Paging terminal refused the log-on"},
                          Case{R"({"silent": true})", ppModemError, "Modem does not respond to ATZ"}}) {
        // A home for each case keeps the peers' records apart, so the check for no page sees only
        // this call.
        TempHome caseHome;
        TapPeer peer(caseHome, c.options);
        ASSERT_TRUE(peer.Ok());
        const Outcome o = Page(TapRequest(peer.Device()));
        EXPECT_EQ(o.released, 1) << c.options;
        EXPECT_EQ(o.code, c.code) << c.options;
        EXPECT_EQ(o.text, c.text) << c.options;
        EXPECT_TRUE(peer.With("page").empty()) << c.options;
    }
}

TEST_F(PowerPage, CancelEndsTheCallAndFreesThePort) {
    // The delayed acknowledgements keep the page running while the second request is tried and the
    // cancel is sent.
    TapPeer peer(home, R"({"ack_delay": 0.5})");
    ASSERT_TRUE(peer.Ok());
    PageWatch watch;
    int handle = 0;
    std::string text;
    ASSERT_EQ(MultiTaskPowerPage(TapRequest(peer.Device()), watch.Notify(), handle, text), 0) << text;
    // A second page on the same port finds it held.
    int second = 0;
    // Refused at the call itself, so no notification is needed and nullptr will do; second stays
    // 0, so there is nothing to forget.
    EXPECT_EQ(MultiTaskPowerPage(TapRequest(peer.Device()), nullptr, second, text), ppPortBusy);
    EXPECT_EQ(text, "Port " + peer.Device() + " is busy");
    EXPECT_EQ(second, 0);
    ASSERT_TRUE(watch.WaitProgress(6));  // sending the second block
    CancelPowerPage(handle);
    ASSERT_TRUE(watch.WaitDone());
    const Outcome o = Collect(handle, watch.Progress());
    EXPECT_EQ(o.code, ppCancelled);
    EXPECT_EQ(o.text, "Operator interrupted session");
    EXPECT_TRUE(peer.With("page").empty());
    // Released: the next page goes through.
    const Outcome next = Page(TapRequest(peer.Device()));
    EXPECT_EQ(next.code, 0) << next.text;
    EXPECT_EQ(peer.With("page").size(), 1u);
}

TEST_F(PowerPage, PortsThatCannotBeUsedFailAtOnce) {
    struct Case {
        TPowerPageRequest request;
        int code;
        const char* text;
    };
    TPowerPageRequest tapi = TapRequest("TAPI");
    TPowerPageRequest missing = TapRequest("/nonexistent/ttyS9");
    TPowerPageRequest notSerial = TapRequest("/dev/null");
    // /dev/null would fail as a port as well, so getting the baud text shows that the rate is
    // checked before the device is probed.
    TPowerPageRequest badBaud = TapRequest("/dev/null");
    badBaud.BaudText = "fast";
    for (const Case& c : {Case{tapi, ppNoDevice, "Paging device TAPI is not found"},
                          Case{missing, ppPortError, "Cannot open /nonexistent/ttyS9: No such file or directory"},
                          Case{notSerial, ppPortError, "/dev/null is not a serial port: Inappropriate ioctl for device"},
                          Case{badBaud, ppPortError, "Invalid baud rate \"fast\""}}) {
        int handle = 0;
        std::string text;
        EXPECT_EQ(MultiTaskPowerPage(c.request, nullptr, handle, text), c.code) << c.request.Port;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(handle, 0);
    }
}

TEST_F(PowerPage, TapiAloneTakesTheFirstFreeDeviceAndTapiNTheNth) {
    // The slower acknowledgements must keep the first page going until a whole page through the
    // second device and the TAPI1 try are over.
    TapPeer first(home, R"({"ack_delay": 0.3})", "first");
    TapPeer second(home, "{}", "second");
    ASSERT_TRUE(first.Ok() && second.Ok());
    SetPagingDeviceNames({first.Device(), second.Device()});
    PageWatch watch;
    int handle = 0;
    std::string text;
    ASSERT_EQ(MultiTaskPowerPage(TapRequest("TAPI"), watch.Notify(), handle, text), 0) << text;
    // The first device is held now: "TAPI" goes to the second, "TAPI1" waits.
    const Outcome o = Page(TapRequest("TAPI"));
    EXPECT_EQ(o.code, 0) << o.text;
    int other = 0;
    EXPECT_EQ(MultiTaskPowerPage(TapRequest("TAPI1"), nullptr, other, text), ppPortBusy);
    EXPECT_EQ(text, "Port TAPI1 is busy");
    ASSERT_TRUE(watch.WaitDone());
    EXPECT_EQ(Collect(handle, watch.Progress()).code, 0);
    EXPECT_EQ(first.With("page").size(), 1u);
    EXPECT_EQ(second.With("page").size(), 1u);
    // Both devices are free by now, so only the number can send this page to the second one.
    const Outcome third = Page(TapRequest("TAPI2"));
    EXPECT_EQ(third.code, 0) << third.text;
    EXPECT_EQ(second.With("page").size(), 2u);
    // The names outlive the test, so clearing them both sets up the last check and leaves none for
    // later tests.
    SetPagingDeviceNames({});
    EXPECT_EQ(MultiTaskPowerPage(TapRequest("TAPI"), nullptr, other, text), ppNoDevice);
    EXPECT_EQ(text, "Paging device TAPI is not found");
}

}  // namespace
