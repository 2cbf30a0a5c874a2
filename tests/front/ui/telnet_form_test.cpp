// The telnet window: a session against the system's telnet server (started under socat as an
// unprivileged user, running the test's script instead of a login), byte-exact exchanges with a
// scripted peer, the terminal's screen against python3-pyte's for the same bytes, the field limits and
// the four window modes.
#include "front/ui/telnet_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "engine/net/host_lookup.h"
#include "front/app_state.h"
#include "front/telnet_io.h"
#include "front/ui/vt_terminal.h"
#include "tests/support/qt_app.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nv::telnet_codes;
using namespace nvtest;
using nv::ui::TTelnetForm;

namespace {

using namespace std::chrono_literals;

// Tests the condition before it waits, so a state already reached returns at once. Each round
// processes Qt events, so that the form can go on with its work, and then sleeps 5 ms; after the
// limit, 8 seconds by default, it gives false.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 8000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Makes a byte string from numbers, so that zero bytes and values above 127 can stand in the
// middle, where a plain literal would end at the zero.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Gives two hexadecimal digits for each byte, which makes failed comparisons readable and carries
// data with any byte values to Python as an argument. The bytes are read as unsigned char, because
// a negative char would index before the digits: byte 255 gives d[15] twice, "ff".
std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) h += {d[c >> 4], d[c & 15]};
    return h;
}

// A peer that follows a script of sends and waits, and keeps every byte the client sent.
class ScriptedPeer {
public:
    // steps: text to send, or "<wait N>" to wait until the client sent N bytes in all.
    explicit ScriptedPeer(std::vector<std::string> steps, bool holdOpen = true)
        : steps_(std::move(steps)), server_([this, holdOpen](int fd) { Run(fd, holdOpen); }) {}
    int Port() const { return server_.Port(); }
    // Returns a copy made under the lock, because the server's thread may append while the test
    // compares.
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool Closed() const { return closed_; }

private:
    // Waits at most ms for data and takes one read of up to 4096 bytes. A timeout changes nothing;
    // an end of the connection or a read error sets closed_, which ends the loops in Run.
    void ReadSome(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<size_t>(n));
    }
    void Run(int fd, bool holdOpen) {
        for (const std::string& step : steps_) {
            if (step.rfind("<wait ", 0) == 0) {
                // Skips the six characters of the prefix; stoul stops at the closing bracket, so
                // "<wait 13>" gives 13.
                const size_t want = std::stoul(step.substr(6));
                // The number counts from the start of the connection, so a wait for 13 after a
                // wait for 3 needs ten more bytes. After 400 rounds of up to 10 ms, about four
                // seconds, the script goes on regardless, and a missing answer then shows as a
                // difference in the test.
                for (int i = 0; i < 400 && !closed_ && Received().size() < want; ++i) ReadSome(fd, 10);
            } else {
                SendAll(fd, step);
            }
        }
        while (holdOpen && !closed_ && !server_.Stopping()) ReadSome(fd, 20);
    }
    std::vector<std::string> steps_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> closed_{false};
    // Stands last, so that it is built after the members that Run uses and destroyed before them.
    FakeTcpServer server_;
};

// The system's telnet server on a free loopback port, for one script instead of the login program;
// socat hands each connection over as inetd does.
class TelnetServer {
public:
    explicit TelnetServer(const std::string& script) {
        // Started by root, the server runs as nobody, who needs read and execute rights on the
        // folder and on the script; hence mode 755 for both.
        folder_ = home_.Path();
        ::chmod(folder_.c_str(), 0755);
        const std::string file = home_.File("session.sh");
        std::ofstream(file) << "#!/bin/sh\n" << script;
        ::chmod(file.c_str(), 0755);
        port_ = ClosedTcpPort();
        std::vector<std::string> argv;
        // Changing the user takes root's rights, so under another account the list stays empty and
        // the command begins with socat itself.
        if (::geteuid() == 0) argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        // With fork, each connection gets a process of its own; with nofork, that process becomes
        // telnetd, which then has the connection as its standard input and output. The script's
        // path after -E takes the place of the login program.
        argv.insert(argv.end(), {"/usr/bin/socat",
                                 "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
                                 "EXEC:/usr/sbin/telnetd -h -E " + file + ",nofork"});
        server_ = std::make_unique<ChildServer>(argv, home_.File("socat.log"));
        // A constructor cannot use ASSERT_TRUE, so the result is kept for the tests to check
        // through Ready().
        ready_ = WaitForLoopbackPort("tcp", port_);
    }
    static bool Installed() { return HaveProgram("/usr/sbin/telnetd") && HaveProgram("/usr/bin/socat"); }
    bool Ready() const { return ready_; }
    int Port() const { return port_; }

private:
    TempHome home_;
    std::string folder_;
    int port_ = 0;
    bool ready_ = false;
    // Declared after home_, so the server is destroyed before the folder that holds its script and
    // its log.
    std::unique_ptr<ChildServer> server_;
};

// Gives each test a new form with default settings, a prompt that records the questions asked, and
// a home folder of its own. The form is not shown here; a test that needs it on the screen calls
// show() itself.
class TelnetWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        SetPrompt(&prompt);
        // Comes before the form is made, because the form takes its fields from the settings in
        // its constructor.
        PublishSettings(TSettings());
        form = std::make_unique<TTelnetForm>();
        form->resize(760, 560);
    }
    // The form goes first, while the prompt is still set. State 0 returns the program to start-up,
    // where a mode change writes nothing to the ini file.
    void TearDown() override {
        form.reset();
        MainFormState = 0;
        SetPrompt(nullptr);
        PublishSettings(TSettings());
    }
    void Connect(int port) {
        form->TelnetHost()->setEditText("127.0.0.1");
        form->TelnetPort()->setEditText(QString::number(port));
        form->Start();
        ASSERT_TRUE(WaitFor([&] { return MemoText().contains("Connected"); })) << MemoText().toStdString();
    }
    QString MemoText() const { return form->TelnetMemo()->Lines().join('\n'); }
    std::string Screen() const {
        std::string all;
        for (const auto& l : form->EmulVT1()->ScreenLines()) all += l + "\n";
        return all;
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }

    TempHome home;
    ScriptedPrompt prompt;
    std::unique_ptr<TTelnetForm> form;
};

TEST_F(TelnetWindow, SessionWithTheSystemsTelnetServer) {
    if (!TelnetServer::Installed()) GTEST_SKIP() << "telnetd and socat are needed (scripts/deps)";
    // The script waits a moment before it ends: telnetd drops what its pty still holds when the script exits.
    TelnetServer server("echo \"TERM=$TERM\"\nIFS= read -r line\necho \"got [$line]\"\nsleep 1\n");
    ASSERT_TRUE(server.Ready());
    form->LocalEchoBox()->setChecked(false);
    form->show();
    Connect(server.Port());
    // isVisibleTo asks whether the button would show if the form did, so the same check also works
    // in tests that never show the form.
    EXPECT_FALSE(form->TelnetStart()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->TelnetClose()->isVisibleTo(form.get()));
    // The terminal-type answer arrived: the script's environment names the terminal.
    ASSERT_TRUE(WaitFor([&] { return MemoText().contains("TERM=vt100"); })) << MemoText().toStdString();
    // A line typed into the terminal goes out with CR LF; the script reads it and answers.
    form->EmulVT1()->setFocus();
    QTest::keyClicks(form->EmulVT1(), "hello there");
    QTest::keyClick(form->EmulVT1(), Qt::Key_Return);
    // The brackets show the whole line as the script read it: a stray CR or a lost character would
    // come out between them.
    ASSERT_TRUE(WaitFor([&] { return MemoText().contains("got [hello there]"); })) << MemoText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return MemoText().contains("Session closed"); })) << MemoText().toStdString();
    const QStringList lines = form->TelnetMemo()->Lines();
    EXPECT_EQ(lines.value(0), "Connecting to 127.0.0.1 ...");
    EXPECT_EQ(lines.value(1), "Connected");
    EXPECT_TRUE(lines.contains("got [hello there]")) << MemoText().toStdString();
    EXPECT_EQ(lines.last(), "Session closed");
    // "Session closed" is also the start of the line that Stop writes, so the wait above would
    // accept either; this check tells the server's end from the user's.
    EXPECT_FALSE(MemoText().contains("Session closed by user"));
    EXPECT_NE(Screen().find("got [hello there]"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Session closed"), std::string::npos);
    EXPECT_TRUE(form->TelnetStart()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Running());
    SaveShot(*form, "telnet_session");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(TelnetWindow, StopEndsASessionWithTheSystemsTelnetServer) {
    if (!TelnetServer::Installed()) GTEST_SKIP() << "telnetd and socat are needed (scripts/deps)";
    // The script blocks in read, since no line is sent to it, so the session is still open when
    // the test calls Stop.
    TelnetServer server("echo waiting\nIFS= read -r line\necho never\n");
    ASSERT_TRUE(server.Ready());
    Connect(server.Port());
    ASSERT_TRUE(WaitFor([&] { return MemoText().contains("waiting"); })) << MemoText().toStdString();
    form->Stop();
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "Session closed by user");
    EXPECT_NE(Screen().find("Session closed by user"), std::string::npos);
    EXPECT_TRUE(form->TelnetStart()->isVisibleTo(form.get()));
    // Leaves time for a late report of the closed connection, which must not add a second "Session
    // closed" line.
    QTest::qWait(100);
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "Session closed by user");
    EXPECT_FALSE(MemoText().contains("never"));
    EXPECT_EQ(form->TelnetMemo()->Lines().filter("Session closed").size(), 1);
}

TEST_F(TelnetWindow, ScriptedPeerGetsTheNegotiationAnswersAndTheKeys) {
    // The peer asks for option 24, then requests its value, then offers and asks for option 5,
    // which the client has to refuse both ways. "Welcome" comes last, so by the time it shows the
    // script has passed its waits.
    ScriptedPeer peer({B({IAC, DO, 24}), "<wait 3>", B({IAC, SB, 24, 1, IAC, SE}), "<wait 13>",
                       B({IAC, WILL, 5, IAC, DO, 5}), "<wait 19>", "Welcome\r\n"});
    form->show();
    Connect(peer.Port());
    ASSERT_TRUE(WaitFor([&] { return MemoText().contains("Welcome"); })) << MemoText().toStdString();
    // Twenty bytes: 3 accept option 24, 11 send the name VT100 with its frame, and 6 refuse option
    // 5 in both directions.
    const std::string negotiation = B({IAC, WILL, 24, IAC, SB, 24, 0}) + "VT100" + B({IAC, SE, IAC, DONT, 5, IAC, WONT, 5});
    EXPECT_EQ(Hex(peer.Received()), Hex(negotiation));

    // Keys of the terminal: Enter as CR LF; the up arrow as the emulator gives it, or in its ESC O form.
    const struct {
        const char* name;
        bool arrow;
        bool echo;
        std::function<void(QWidget*)> type;
        std::string sent;
        const char* echoed;  // what the view then shows ("" nothing)
    } cases[] = {
        {"enter", false, false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, "\r\n", ""},
        {"up", false, false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); }, "\x1b[A", ""},
        {"up with Arrow", true, false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); }, "\x1bOA", ""},
        {"end with Arrow", true, false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_End); }, "\x1bOF", ""},
        {"letter, no echo", false, false, [](QWidget* w) { QTest::keyClicks(w, "k"); }, "k", ""},
        {"letters, echo", false, true, [](QWidget* w) { QTest::keyClicks(w, "echoed"); }, "echoed", "echoed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->ArrowCheck1()->setChecked(c.arrow);
        form->LocalEchoBox()->setChecked(c.echo);
        // Marks how much the peer already has, so that each case compares just its own bytes.
        const size_t before = peer.Received().size();
        form->EmulVT1()->setFocus();
        c.type(form->EmulVT1());
        ASSERT_TRUE(WaitFor([&] { return peer.Received().size() >= before + c.sent.size(); }));
        EXPECT_EQ(Hex(peer.Received().substr(before)), Hex(c.sent));
        if (*c.echoed) {
            EXPECT_NE(Screen().find(c.echoed), std::string::npos) << Screen();
        }
    }
    // Keys of the simple window: Enter as CR LF, characters as they are, shown only with local echo.
    for (bool echo : {false, true}) {
        SCOPED_TRACE(echo);
        form->LocalEchoBox()->setChecked(echo);
        const size_t before = peer.Received().size();
        const int linesBefore = form->TelnetMemo()->Lines().size();
        form->TelnetMemo()->setFocus();
        QTest::keyClicks(form->TelnetMemo(), echo ? "shown" : "quiet");
        QTest::keyClick(form->TelnetMemo(), Qt::Key_Return);
        // Both words have five letters, and CR LF makes seven bytes.
        ASSERT_TRUE(WaitFor([&] { return peer.Received().size() >= before + 7; }));
        EXPECT_EQ(peer.Received().substr(before), std::string(echo ? "shown" : "quiet") + "\r\n");
        // The pass without echo runs first; in the other order "shown" would still be in the
        // window when its absence is checked.
        EXPECT_EQ(MemoText().contains("shown"), echo);
        EXPECT_FALSE(MemoText().contains("quiet"));
        EXPECT_EQ(form->TelnetMemo()->Lines().size(), linesBefore + (echo ? 1 : 0));
    }
    // Stop: the user's line, the socket closed, no "Session closed" of the server after it.
    form->Stop();
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "Session closed by user");
    EXPECT_NE(Screen().find("Session closed by user"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return peer.Closed(); }));
    QTest::qWait(50);
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "Session closed by user");
    EXPECT_FALSE(form->Running());
}

TEST_F(TelnetWindow, SimpleWindowShowsTheSessionAsATeletype) {
    // The length 3 is given because the NUL would end the literal. The doubled IAC is how telnet
    // sends one data byte 255, and LF CR has to end a line just as CR LF does.
    ScriptedPeer peer({"ab\tc\r\nx^Ay" + std::string("\0\v\f", 3) + "z\n\rabc\bd" + B({IAC, IAC}) + "\r\nend"});
    Connect(peer.Port());
    ASSERT_TRUE(WaitFor([&] { return MemoText().endsWith("end"); })) << MemoText().toStdString();
    const QStringList lines = form->TelnetMemo()->Lines();
    ASSERT_GE(lines.size(), 6);
    const QStringList tail = lines.mid(lines.size() - 4);
    // Tab stops lie eight columns apart: after the two letters the TAB fills six blanks, up to
    // column 8.
    EXPECT_EQ(tail[0], "ab      c");
    EXPECT_EQ(tail[1], "xyz");
    EXPECT_EQ(tail[2].toUtf8().toStdString(), "abd\xef\xbf\xbd");  // byte 255 alone is no UTF-8 text
    EXPECT_EQ(tail[3], "end");
    // The data went on from the empty line added after "Connected".
    EXPECT_EQ(lines[lines.size() - 5], "Connected");
    // Texts of one event-loop turn reach the window together, each applied on its own: a CR at the end
    // of one read and an LF at the start of the next are no CR LF pair. The lone CR stays in the line
    // (not drawn), so a backspace takes it first.
    form->TelnetMemo()->AddData("\r");
    form->TelnetMemo()->AddData("\nnext\r");
    // The first backspace removes the CR, the second the "t"; then X makes "nex" into "nexX".
    form->TelnetMemo()->AddData("\b\bX");
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "nexX");
    const QStringList after = form->TelnetMemo()->Lines();
    EXPECT_EQ(after[after.size() - 2], "end");
    EXPECT_EQ(after.last(), "nexX");
}

TEST_F(TelnetWindow, ConnectionErrorsAndUnknownHosts) {
    THostResolver none;
    none.ByName = [](const std::string&, THostEntry&) { return 11001; };
    none.ByAddress = [](uint32_t, THostEntry&) { return 11001; };
    const THostResolver old = ReplaceHostResolver(none);
    form->TelnetHost()->setEditText("  nowhere.invalid ");
    form->TelnetPort()->setEditText("23");
    form->Start();
    // The old resolver can return at once, because Start comes back here after the look-up has
    // failed.
    ReplaceHostResolver(old);
    EXPECT_EQ(form->TelnetMemo()->LastLine(), "Looking up nowhere.invalid ... not found in DNS !");
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->TelnetHost()->itemText(0), "nowhere.invalid");
    // Nothing listens: the socket's error.
    form->TelnetHost()->setEditText("127.0.0.1");
    form->TelnetPort()->setEditText(QString::number(ClosedTcpPort()));
    form->Start();
    ASSERT_TRUE(WaitFor([&] { return !form->Running(); }));
    EXPECT_TRUE(form->TelnetMemo()->LastLine().startsWith("Error: ")) << MemoText().toStdString();
    EXPECT_EQ(form->TelnetHost()->count(), 2);
}

TEST_F(TelnetWindow, StopDuringTheLookUpDropsTheAnswer) {
    // The look-up's worker outlives the test's frame until it sees the release.
    static std::atomic<bool> release;
    // The flag is static, so a value left by an earlier run of this test in the same process has
    // to be cleared.
    release = false;
    THostResolver slow;
    slow.ByName = [](const std::string&, THostEntry& e) {
        while (!release) std::this_thread::sleep_for(5ms);
        e.Addresses = {0x0100007Fu};
        return 0;
    };
    slow.ByAddress = [](uint32_t, THostEntry&) { return 11001; };
    const THostResolver old = ReplaceHostResolver(slow);
    form->TelnetHost()->setEditText("slow.example");
    // Start processes events while it waits for the look-up, so the timer can call Stop from
    // inside it.
    QTimer::singleShot(100, form.get(), [&] { form->Stop(); });
    form->Start();
    // Released after Start has returned, which shows that Stop ended the wait without an answer.
    // The late answer may then arrive during the 50 ms below and has to be dropped.
    release = true;
    ReplaceHostResolver(old);
    const QStringList lines = form->TelnetMemo()->Lines();
    EXPECT_EQ(lines, (QStringList{"Looking up slow.example ...", "Session closed by user"}));
    QTest::qWait(50);
    EXPECT_FALSE(MemoText().contains("Connecting"));
    EXPECT_FALSE(form->Running());
}

// pyte's screen after the same bytes: the rows with trailing blanks removed, then the cursor.
const char* kPyteScreen = R"PY(
import sys, pyte
cols, rows, data = int(sys.argv[1]), int(sys.argv[2]), bytes.fromhex(sys.argv[3])
screen = pyte.Screen(cols, rows)
pyte.ByteStream(screen).feed(data)
for line in screen.display: print(line.rstrip())
print('cursor %d %d' % (screen.cursor.y, screen.cursor.x))
)PY";

// Each case gives the same bytes to a new TEmulVT and to pyte and compares rows and cursor as one
// text. In the second case, 100 letters on an 80-column screen leave 20 on the next row, ESC[K
// then erases row 1 from column 3, and CR LF on row 25 scrolls the screen up by one.
TEST_F(TelnetWindow, TerminalScreenEqualsPytesForTheSameBytes) {
    const struct {
        const char* name;
        int cols, rows;
        std::string bytes;
    } cases[] = {
        {"clear and place", 80, 25,
         "noise to be cleared\r\n\x1b[2J\x1b[HTop line\r\n\x1b[5;10HMiddle\x1b[1;70Hcorner\x1b[12;5Habc\bX\x1b[3;3H"},
        {"wrap, erase, tabs", 80, 25,
         std::string("\x1b[2J\x1b[H") + "x\tyy\tz\r\n" + std::string(100, 'w') + "\x1b[1;3H\x1b[K" +
             "\x1b[20;1Hline\x1b[2A\x1b[5Cup" + "\x1b[25;1H" + "last\r\nscrolled"},
        {"132 by 30", 132, 30, "\x1b[2J\x1b[30;120Hbottom right\x1b[H\x1b[7mreverse\x1b[0m plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TEmulVT term;
        // SetSize takes rows first, whereas pyte.Screen takes columns first.
        term.SetSize(c.rows, c.cols);
        term.WriteStr(c.bytes);
        std::string ours;
        for (const auto& l : term.ScreenLines()) ours += l + "\n";
        ours += "cursor " + std::to_string(term.CursorRow()) + " " + std::to_string(term.CursorCol());
        const std::string want = RunPython(kPyteScreen, {std::to_string(c.cols), std::to_string(c.rows), Hex(c.bytes)});
        EXPECT_EQ(ours, want);
    }
}

TEST_F(TelnetWindow, ColsAndRowsKeepTheirLimits) {
    const struct {
        QLineEdit* (TTelnetForm::*field)() const;
        bool (TTelnetForm::*exit)();
        const char* typed;
        const char* after;
        const char* message;  // "" none
        int applied;          // the terminal's size then (-1: unchanged)
    } cases[] = {
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "200", "132", "Number of columns cannot exceed 132", -1},
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "133", "132", "Number of columns cannot exceed 132", -1},
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "132", "132", "", 132},
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "9", "10", "Number of columns cannot be less than 10", -1},
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "10", "10", "", 10},
        {&TTelnetForm::TelnetCols, &TTelnetForm::TelnetColsExit, "wide", "wide", "'wide' is not a valid integer value", -1},
        {&TTelnetForm::TelnetRows, &TTelnetForm::TelnetRowsExit, "24", "25", "Number of rows cannot be less than 25", -1},
        {&TTelnetForm::TelnetRows, &TTelnetForm::TelnetRowsExit, "51", "50", "Number of rows cannot exceed 50", -1},
        {&TTelnetForm::TelnetRows, &TTelnetForm::TelnetRowsExit, "50", "50", "", 50},
        {&TTelnetForm::TelnetRows, &TTelnetForm::TelnetRowsExit, "25", "25", "", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.asked.clear();
        const bool cols = c.exit == &TTelnetForm::TelnetColsExit;
        const int before = cols ? form->EmulVT1()->Cols() : form->EmulVT1()->Rows();
        (form.get()->*c.field)()->setText(c.typed);
        // The handler returns true just when it has no message. A value out of range is reported
        // and replaced by the nearest limit in the field, but not applied to the terminal: 200
        // becomes 132 while the terminal keeps its columns. Text that is no number stays as typed.
        EXPECT_EQ((form.get()->*c.exit)(), !*c.message);
        EXPECT_EQ((form.get()->*c.field)()->text(), c.after);
        EXPECT_EQ(Asked(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // The terminal is shared by the cases, so their order counts: "132" sets 132 columns,
        // which "9" must leave alone, and "10" sets 10, which "wide" must leave alone.
        EXPECT_EQ(cols ? form->EmulVT1()->Cols() : form->EmulVT1()->Rows(), c.applied < 0 ? before : c.applied);
    }
}

TEST_F(TelnetWindow, FourModesAndTheClickThatSwitchesTheBothModes) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* term = form->EmulVT1();
    auto* memo = form->TelnetMemo();
    term->WriteStr("\x1b[2J\x1b[HTerminal view\r\n$ ");
    memo->AddData("Simple window\nline two");
    const struct {
        int mode;
        const char* caption;
        bool term, memo;
        int smallHeight;  // 0: none; else the small view's height
        const char* shot;
    } modes[] = {{0, "Terminal", true, false, 0, "telnet_mode_terminal"},
                 {1, "Simple", false, true, 0, "telnet_mode_simple"},
                 {2, "Both1", true, true, 64, "telnet_mode_both_main_terminal"},
                 {3, "Both2", true, true, 64, "telnet_mode_both_main_simple"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.caption);
        // Chosen from the button's menu.
        form->WindowsMenu()->actions()[m.mode]->trigger();
        QApplication::processEvents();
        EXPECT_EQ(form->WindowMode(), m.mode);
        EXPECT_EQ(form->TelnetWindowsBtn()->text(), m.caption);
        EXPECT_EQ(term->isVisible(), m.term);
        EXPECT_EQ(memo->isVisible(), m.memo);
        // The simple view is the small one here, 64 pixels high and under the terminal; in mode 3
        // the terminal shrinks to 64 but stays on top.
        if (m.mode == 2) {
            EXPECT_EQ(memo->height(), 64);
            EXPECT_GT(term->height(), 200);
            EXPECT_LT(term->y(), memo->y());
        }
        if (m.mode == 3) {
            EXPECT_EQ(term->height(), 64);
            EXPECT_GT(memo->height(), 200);
            EXPECT_LT(term->y(), memo->y());
        }
        // The bottom panel stays at the bottom.
        EXPECT_GT(form->TelnetCols()->y(), std::max(term->isVisible() ? term->geometry().bottom() : 0,
                                                     memo->isVisible() ? memo->geometry().bottom() : 0));
        SaveShot(*form, m.shot);
    }
    // A click into the small view switches to the other "Both" mode.
    QTest::mouseClick(term, Qt::LeftButton);
    EXPECT_EQ(form->WindowMode(), 2);
    // Applies the new layout, so that the next click meets the view where it now lies.
    QApplication::processEvents();
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->WindowMode(), 3);
    // A click into the main view changes nothing.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->WindowMode(), 3);
}

TEST_F(TelnetWindow, SettingsAreReadAtStartAndWrittenWhileRunning) {
    // The settings loader reads [Telnet] at start; the window takes it, with its handlers run.
    std::ofstream(home.File("norvan.ini")) << "[Telnet]\nHost=router.example\nPort=2323\nEcho=0\nXLat=1\nAutoCR=1\n"
                                              "AutoLF=0\nCols=100\nRows=40\nFKeys=2\nArrow=1\nWindows=3\n";
    LoadSettings();
    // The fixture's form was made before the file was read, so the test makes its own.
    TTelnetForm f;
    EXPECT_EQ(f.TelnetHost()->currentText(), "router.example");
    EXPECT_EQ(f.TelnetPort()->currentText(), "2323");
    EXPECT_FALSE(f.LocalEchoBox()->isChecked());
    EXPECT_TRUE(f.TelnetXLat()->isChecked() && f.EmulVT1()->Xlat());
    EXPECT_TRUE(f.TelnetAutoCR()->isChecked() && f.EmulVT1()->AutoCR);
    EXPECT_FALSE(f.EmulVT1()->AutoLF);
    EXPECT_EQ(f.EmulVT1()->Cols(), 100);
    EXPECT_EQ(f.EmulVT1()->Rows(), 40);
    EXPECT_EQ(f.TelnetFKeys()->currentText(), "A11");
    // The file holds the index in the list: index 2 is "A11", and the terminal gets the index plus
    // one, 3.
    EXPECT_EQ(f.EmulVT1()->FKeys, 3);
    EXPECT_TRUE(f.ArrowCheck1()->isChecked());
    EXPECT_EQ(f.WindowMode(), 3);
    // AutoCR: a CR from the session is followed by LF; XLat: byte 0xE9 is one character.
    f.EmulVT1()->WriteStr("one\rtwo \xe9");
    EXPECT_EQ(f.EmulVT1()->ScreenLines()[0], "one");
    EXPECT_EQ(f.EmulVT1()->ScreenLines()[1], "two \xc3\xa9");

    // Not written during start-up; written while running with AutoSave.
    f.show();
    // MainFormState is still 0, so the mode changes but the file keeps Windows=3.
    f.SetWindowMode(1);
    EXPECT_EQ(TIniFile(home.File("norvan.ini")).ReadInteger("Telnet", "Windows", -1), 3);
    MainFormState = 1;
    f.TelnetCols()->setText("120");
    // The save takes in the columns typed above too, although the test has not called
    // TelnetColsExit.
    f.SetWindowMode(0);
    // Python's configparser reads the file as a check independent of TIniFile; optionxform keeps
    // the case of the key names, which it would otherwise turn to lower case.
    const std::string ini = RunPython(
        "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\n"
        "c.read(sys.argv[1])\nt=c['Telnet']\nprint(t['Windows'],t['Cols'],t['Host'],t['Echo'],t['FKeys'])",
        {home.File("norvan.ini")});
    EXPECT_EQ(ini, "0 120 router.example 0 2");
    EXPECT_EQ(Settings()->Telnet.Windows, 0);
    // Without AutoSave nothing is written.
    TSettings s = *Settings();
    s.Environ.AutoSave = false;
    PublishSettings(s);
    f.SetWindowMode(2);
    EXPECT_EQ(TIniFile(home.File("norvan.ini")).ReadInteger("Telnet", "Windows", -1), 0);
}

}  // namespace
