// The relay as people meet it: a real "norvan /service" with its remote control on a free loopback
// port and an operator allowed from 127.0.0.1, the real velmora program on another free port, and the
// real telnet client driven by expect (and watched through tmux for what its screen shows), or a raw
// socket where a test needs chosen bytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/lists/user_list.h"
#include "tests/support/trace_namespaces.h"
#include "tests/telnet/process/velmora_process_fixture.h"
#include "tests/telnet/raw_telnet_client.h"

using namespace nv;
using nvtest::RawTelnetClient;

namespace {

using nvtest::Listening;
using nvtest::VelmoraWithNorvan;
using nvtest::WaitListening;

TEST_F(VelmoraWithNorvan, TelnetUnderExpectLogsInAndStopsMonitoring) {
    StartNorvan();
    StartVelmora();
    const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "STOP  Monitoring\r"
expect {
  "\r\nOk. Monitoring stopped.\r\n\r\n>" {}
  timeout { fail "stop" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_TRUE(norvan.WaitForLog("Monitor stopped")) << norvan.SystemLog();
    EXPECT_TRUE(norvan.WaitForLog("RCI connection established. Operator: admin"));
}

TEST_F(VelmoraWithNorvan, TheTypedPasswordIsNotOnTheClientsScreen) {
    StartNorvan();
    StartVelmora();
    const std::string socket = home.File("tmux.sock");
    auto tmux = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/tmux", "-S", socket});
        return nvtest::RunProgram(args);
    };
    ASSERT_EQ(tmux({"new-session", "-d", "-x", "120", "-y", "40", "telnet", "127.0.0.1", std::to_string(telnetPort)})
                  .ExitCode,
              0);
    auto screen = [&] { return tmux({"capture-pane", "-p", "-S", "-100"}).Output; };
    auto waitScreen = [&](const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(waitScreen("User name:")) << screen();
    tmux({"send-keys", "-t", "0", "admin", "Enter"});
    ASSERT_TRUE(waitScreen("Password:")) << screen();
    tmux({"send-keys", "-t", "0", "adm1n", "Enter"});
    ASSERT_TRUE(waitScreen("NV Status:")) << screen();
    ASSERT_TRUE(waitScreen("nv version=")) << screen();
    // The name is echoed as usual, the password is not; after it the echo is back. (The pane is read
    // with its trailing blanks cut off.)
    tmux({"send-keys", "-t", "0", "help", "Enter"});
    ASSERT_TRUE(waitScreen("Available commands:")) << screen();
    const std::string shown = screen();
    tmux({"kill-server"});
    EXPECT_NE(shown.find("User name: admin"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("adm1n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(">help"), std::string::npos) << shown;
}

TEST_F(VelmoraWithNorvan, EndsOfASession) {
    StartNorvan(3);
    StartVelmora();
    {
        SCOPED_TRACE("wrong password");
        RawTelnetClient client(telnetPort);
        ASSERT_TRUE(client.WaitFor("User name: "));
        client.Send("admin\r\nwrong\r\n");
        EXPECT_TRUE(client.WaitFor("\r\nAuthorization failed. Invalid user name or password\r\n")) << client.Received();
        EXPECT_TRUE(client.WaitClosed());
    }
    {
        SCOPED_TRACE("norvan's inactivity time-out of 3 seconds");
        RawTelnetClient client(telnetPort);
        ASSERT_TRUE(client.LogIn("admin", "adm1n")) << client.Received();
        EXPECT_TRUE(client.WaitFor("\r\nSession closed: user inactivity timeout.\r\n", 10000)) << client.Rest();
        EXPECT_TRUE(client.WaitClosed());
    }
    {
        SCOPED_TRACE("two telnet users, two sessions of the remote control");
        // Logins in the same second: a line for the first, a count line for the other.
        const long before = norvan.EstablishedLogins();
        RawTelnetClient one(telnetPort);
        RawTelnetClient two(telnetPort);
        ASSERT_TRUE(one.LogIn("admin", "adm1n"));
        ASSERT_TRUE(two.LogIn("admin", "adm1n"));
        EXPECT_TRUE(norvan.WaitForEstablished(before + 2)) << norvan.SystemLog();
        SCOPED_TRACE("norvan killed");
        ::kill(norvan.Pid(), SIGKILL);
        EXPECT_TRUE(one.WaitClosed());
        EXPECT_TRUE(two.WaitClosed());
        EXPECT_EQ(one.Rest(), "");
    }
}

// Two network namespaces joined by a veth pair: this computer (10.203.1.1), where norvan and velmora
// run, and another computer (10.203.1.2) with a telnet client. Needs root and iproute2.
class TwoComputers {
public:
    TwoComputers() {
        const std::string id = std::to_string(::getpid());
        here_ = "nvvhere" + id;
        there_ = "nvvthere" + id;
        const std::string& ip = nvtest::kIp;
        const std::vector<std::vector<std::string>> steps = {
            {ip, "netns", "add", here_},
            {ip, "netns", "add", there_},
            {ip, "-n", here_, "link", "add", "nvvh" + id, "type", "veth", "peer", "name", "nvvt" + id, "netns", there_},
            {ip, "-n", here_, "addr", "add", "10.203.1.1/24", "dev", "nvvh" + id},
            {ip, "-n", there_, "addr", "add", "10.203.1.2/24", "dev", "nvvt" + id},
            {ip, "-n", here_, "link", "set", "nvvh" + id, "up"},
            {ip, "-n", there_, "link", "set", "nvvt" + id, "up"},
            {ip, "-n", here_, "link", "set", "lo", "up"},
            {ip, "-n", there_, "link", "set", "lo", "up"},
        };
        for (const auto& step : steps) {
            const nvtest::ProgramResult r = nvtest::RunProgram(step);
            if (r.ExitCode != 0) {
                error_ = "ip " + step[1] + " " + step[2] + " ... failed: " + r.Output;
                return;
            }
        }
        ok_ = true;
    }
    ~TwoComputers() {
        for (const auto& n : {here_, there_}) nvtest::RunProgram({nvtest::kIp, "netns", "del", n});
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Here() const { return here_; }
    const std::string& There() const { return there_; }

private:
    std::string here_, there_, error_;
    bool ok_ = false;
};

// README's recipe for telnet clients elsewhere (passwords set, velmora on every address): the operator
// "local", who has no password and stands for whoever works at the machine, and any other operator
// without a password, cannot be had from another computer through the relay, although the remote control
// sees every login through it come from 127.0.0.1. The refusal reads as the remote control's own reply to
// a wrong password, which the test gets from norvan itself.
TEST_F(VelmoraWithNorvan, AnEmptyPasswordFromAnotherComputerIsRefusedAsAWrongOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for the network namespaces";
    TwoComputers net;
    ASSERT_TRUE(net.Ok()) << net.Error();
    {
        nv::TUsersList users;
        users.LoadFromFile(home.File("users.lst"));
        nv::TUserRec local;
        local.Name = "local";
        local.Rights = 0x1FFF;
        local.Addresses = "127.0.0.1";
        local.AddressMarks = "1";
        local.Status = nv::usEnabled;
        users.Add(local, false);
        users.SaveToFile(home.File("users.lst"));
    }
    nvtest::InNamespace onThisComputer(net.Here());
    ASSERT_TRUE(onThisComputer.Entered());
    StartNorvan();
    StartVelmora();  // every address of the computer

    const std::string refused = R"(
expect {
  "\r\nAuthorization failed. Invalid user name or password\r\n" {}
  "Ok. Hello" { fail "let in" }
  timeout { fail "refusal" }
}
expect {
  eof {}
  timeout { fail "not closed" }
}
)";
    const std::string admitted = R"(
expect {
  -re {Ok\. Hello [^\r]*\r\n\r\nNV Status: \r\nOk\. nv version=[^\r]*\r\n} {}
  "Authorization failed" { fail "refused" }
  timeout { fail "login" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt" }
}
send "disconnect\r"
expect {
  eof {}
  timeout { fail "disconnect" }
}
)";
    const struct {
        const char* what;
        bool elsewhere;
        const char* telnet;  // the client's command line; $port is velmora's
        const char* user;
        const char* password;
        bool in;
    } rows[] = {
        {"local, no password, from another computer", true, "telnet 10.203.1.1 $port", "local", "", false},
        {"admin, no password, from another computer", true, "telnet 10.203.1.1 $port", "admin", "", false},
        {"admin, blanks for a password, from another computer", true, "telnet 10.203.1.1 $port", "admin", "  ", false},
        {"admin, wrong password, from another computer: norvan's refusal", true, "telnet 10.203.1.1 $port", "admin",
         "nope", false},
        {"admin with its password from another computer", true, "telnet 10.203.1.1 $port", "admin", "adm1n", true},
        {"local, no password, from 127.0.0.1", false, "telnet 127.0.0.1 $port", "local", "", true},
        {"local, no password, from 127.0.0.2", false, "telnet -b 127.0.0.2 127.0.0.1 $port", "local", "", true},
        {"local, no password, from this computer's own interface address", false, "telnet 10.203.1.1 $port", "local",
         "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int refusalsBefore = norvan.LogCount("RCI Authorization failed");
        nvtest::ProgramResult r;
        {
            std::unique_ptr<nvtest::InNamespace> elsewhere;
            if (row.elsewhere) {
                elsewhere = std::make_unique<nvtest::InNamespace>(net.There());
                ASSERT_TRUE(elsewhere->Entered());
            }
            r = Expect(std::string("spawn ") + row.telnet + R"(
expect {
  "User name: " {}
  timeout { fail "User name" }
}
send ")" + row.user + R"(
"
expect {
  "Password: " {}
  timeout { fail "Password" }
}
send ")" + row.password + R"(
"
)" + (row.in ? admitted : refused));
        }
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        // Only the wrong password reached the remote control; velmora refused the empty ones itself.
        const bool wrongPassword = std::string(row.password) == "nope";
        if (wrongPassword) {
            EXPECT_TRUE(norvan.WaitForLog("RCI Authorization failed", refusalsBefore + 1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(wrongPassword ? 0 : 200));
        EXPECT_EQ(norvan.LogCount("RCI Authorization failed"), refusalsBefore + (wrongPassword ? 1 : 0))
            << norvan.SystemLog();
    }
    // Four logins: three of "local", one of "admin", each in a line of its own or, in a second that has one,
    // counted in a line of their own.
    EXPECT_TRUE(norvan.WaitForEstablished(4)) << norvan.SystemLog();
    EXPECT_EQ(norvan.EstablishedLogins(), 4) << norvan.SystemLog();
    EXPECT_LE(norvan.LogCount("RCI connection established. Operator: admin"), 1) << norvan.SystemLog();
    EXPECT_EQ(norvan.LogCount("RCI Authorization failed"), 1) << norvan.SystemLog();
}

TEST_F(VelmoraWithNorvan, RefusedRemoteControlPortEndsTheSession) {
    StartVelmora({}, true, nvtest::FreeLoopbackTcpPort());
    RawTelnetClient client(telnetPort);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send("admin\r\nadm1n\r\n");
    EXPECT_TRUE(client.WaitFor("\r\nConnection error: Connection refused\r\n")) << client.Received();
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(VelmoraWithNorvan, AsAServiceItListensEvenWhenInactive) {
    StartVelmora({"/service"}, false);
    EXPECT_TRUE(Listening(telnetPort));
    // SIGTERM, as the service manager stops it, ends the process and its server.
    const pid_t pid = velmora->Pid();
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(WaitListening(telnetPort, false));
}

TEST_F(VelmoraWithNorvan, AsAnApplicationItHonoursInactive) {
    TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", telnetPort);
    ini.WriteBool("Telnet", "Active", false);
    ini.UpdateFile();
    velmora = std::make_unique<nvtest::ChildServer>(std::vector<std::string>{NV_VELMORA_PROGRAM},
                                                    home.File("velmora.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(velmora->Running()) << VelmoraOutput();
    EXPECT_FALSE(Listening(telnetPort));
}

TEST_F(VelmoraWithNorvan, WithAWindowItRunsAndEndsOnSigterm) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StartVelmora();
    ::unsetenv("QT_QPA_PLATFORM");
    RawTelnetClient client(telnetPort);
    EXPECT_TRUE(client.WaitFor("User name: "));
    ::kill(velmora->Pid(), SIGTERM);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(WaitListening(telnetPort, false));
}

TEST_F(VelmoraWithNorvan, AUsersApplicationCannotOpenPort23) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int unprivileged = 1024;
    in >> unprivileged;
    if (unprivileged <= 23) GTEST_SKIP() << "every user may open port 23 on this machine";
    std::filesystem::permissions(home.Path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", 23);
    ini.UpdateFile();
    velmora = std::make_unique<nvtest::ChildServer>(
        std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 NV_VELMORA_PROGRAM},
        home.File("velmora.out"));
    for (int i = 0; i < 250 && VelmoraOutput().find("Cannot open port") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(VelmoraOutput().find("Cannot open port #23. Probably port is in use."), std::string::npos)
        << VelmoraOutput();
}

// A monitored server's reply and a test's name holding an escape sequence that clears, recolours and
// retitles the screen, a bell and a C1 control: `tl` through the relay reaches the system's telnet client
// with each of those bytes written as \xNN text, and no control byte of the reply reaches it at all.
TEST_F(VelmoraWithNorvan, ControlBytesOfARepliesReachTheTelnetClientAsText) {
    const std::string list = home.File("controls.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        auto t = std::make_unique<TScriptTest>();
        t->Title = "name\x1b]0;owned\x07";
        t->Interval = 600.0 / kSecsPerDay;
        t->Rec.Language = "JScript";
        // The reply: an erase of the screen, a colour, a bell and the C1 control CSI (U+009B).
        t->Rec.Script = "function performtest() { return 'ok:\\x1b[2J\\x1b[31mR\\x07\\u009b1m'; }";
        t->Rec.Timeout = 10000;
        tests.AddTest(std::move(t), false);
        SaveTestListFile(list, folders, tests);
    }
    StartNorvan(300, 8, list);
    StartVelmora();
    const std::string session = home.File("session.log");
    // Monitoring started, then `tl` again until the test has run once (its reply shows).
    const nvtest::ProgramResult r = Expect("log_file -noappend {" + session + "}\n" + kTelnetLogin + R"(
send "start monitoring\r"
expect {
  "\r\n\r\n>" {}
  timeout { fail "start" }
}
set seen 0
for {set i 0} {$i < 40 && !$seen} {incr i} {
  send "tl\r"
  expect {
    -re {R\\x07} { set seen 1 }
    "\r\n\r\n>" { after 250 }
    timeout { fail "tl" }
  }
}
if {!$seen} { fail "the reply in tl" }
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt after tl" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::ifstream in(session, std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(seen.find("name\\x1B]0;owned\\x07"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\\x1B[2J\\x1B[31mR\\x07\\xC2\\x9B1m"), std::string::npos) << seen;
    // Nothing of a reply's control bytes: only the relay's line ends (and the client's own echo of them).
    const size_t control = seen.find_first_of(std::string("\x00\x07\x1b\x7f\x9b\xc2", 6));
    EXPECT_EQ(control, std::string::npos) << "byte " << static_cast<int>(static_cast<unsigned char>(seen[control]))
                                          << " reached the client:\n" << seen;
}

}  // namespace

namespace {

// The lines of the listing that follows the last `header` of a telnet session's log, up to the blank line
// before the next prompt.
std::vector<std::string> ListingLines(const std::string& seen, const std::string& header) {
    std::vector<std::string> lines;
    const size_t at = seen.rfind(header);
    if (at == std::string::npos) return lines;
    const size_t end = seen.find("\r\n\r\n>", at + header.size());
    const std::string body = seen.substr(at + header.size(), end == std::string::npos ? std::string::npos : end + 2 - at - header.size());
    for (size_t from = 0, to; (to = body.find("\r\n", from)) != std::string::npos; from = to + 2)
        lines.push_back(body.substr(from, to - from));
    return lines;
}

// A script test in folder that answers "ok", run every ten minutes: a test whose name is what is looked at.
std::unique_ptr<TScriptTest> OkScriptTest(const std::string& title, int32_t folder) {
    auto t = std::make_unique<TScriptTest>();
    t->Title = title;
    t->FolderId = folder;
    t->Interval = 600.0 / kSecsPerDay;
    t->Rec.Language = "JScript";
    t->Rec.Script = "function performtest() { return 'ok'; }";
    return t;
}

// A test named with a TAB, a CR, an LF and control bytes (as an import or `settestparam` may give it) in a
// folder named with line breaks, under a root folder so named: `tl -r` and `fl -r` through the relay reach
// the system's telnet client with every test, every folder and the current folder's path on one line.
TEST_F(VelmoraWithNorvan, TlAndFlKeepEveryTestAndFolderOnOneLine) {
    const std::string list = home.File("weird.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        folders.GetFolder(0)->Name = "Root\r\nof\tall";  // the current folder of a new session
        TFolderRec sub;
        sub.Name = "Lab\r\nrack\t7";
        sub.ParentId = folders.GetFolder(0)->Id;
        const int32_t subId = folders.GetFolder(folders.AddCopy(sub, false))->Id;
        const std::pair<std::string, int32_t> titles[] = {
            {"Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m", folders.GetFolder(0)->Id},
            {"second\r\n", subId},
            {"third", subId},
        };
        for (const auto& [title, folder] : titles) tests.AddTest(OkScriptTest(title, folder), false);
        SaveTestListFile(list, folders, tests);
    }
    StartNorvan(300, 8, list);
    StartVelmora();
    const std::string session = home.File("session.log");
    const nvtest::ProgramResult r = Expect("log_file -noappend {" + session + "}\n" + kTelnetLogin + R"(
send "tl -r\r"
expect {
  "\r\n\r\n>" {}
  timeout { fail "tl -r" }
}
send "fl -r\r"
expect {
  "\r\n\r\n>" {}
  timeout { fail "fl -r" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::ifstream in(session, std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> tests = ListingLines(seen, "Tests:\r\n\r\n");
    ASSERT_EQ(tests.size(), 3u) << seen;
    // The relay writes the control bytes as text; the title's TAB, CR and LF came as blanks.
    EXPECT_EQ(tests[0].rfind("Weird TAB CR LF \\x01\\x07\\x1B[31mRED\\x1B[0m  ", 0), 0u) << tests[0];
    EXPECT_EQ(tests[1].rfind("second" + std::string(24, ' ') + "  ", 0), 0u) << tests[1];
    EXPECT_EQ(tests[2].rfind("third" + std::string(25, ' ') + "  ", 0), 0u) << tests[2];
    const std::vector<std::string> folders = ListingLines(seen, "Subfolders:\r\n\r\n");
    ASSERT_EQ(folders.size(), 1u) << seen;
    EXPECT_EQ(folders[0], "Lab  rack 7" + std::string(19, ' ') + "  0/0/0");
    // The current folder's path on the first line of each listing, its CR, LF and TAB as blanks.
    for (const char* next : {"Tests:", "Subfolders:"})
        EXPECT_NE(seen.find("Current folder is Root  of all\\\r\n" + std::string(next) + "\r\n"), std::string::npos)
            << seen;
}

// Tests named with 0xFF bytes as a telnet command would begin (IAC SB, which swallows what follows up to
// an IAC SE; IAC WILL ECHO, which a client answers and obeys; IAC DONT), as a list from elsewhere may
// hold them: `tl` through the relay shows the system's telnet client every test and the prompt after
// them, and a raw read of the same listing holds no 0xFF that is not doubled but the relay's two
// commands around the password.
TEST_F(VelmoraWithNorvan, ANameHolding0xFFReachesTheTelnetClientAsData) {
    const std::string list = home.File("iac.nvl");
    const std::vector<std::string> titles = {"hide\xFF\xFA\x18 one", "hide\xFF\xFB\x01 two", "hide\xFF\xFE\x01 three",
                                             "fourth"};
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (const std::string& title : titles) tests.AddTest(OkScriptTest(title, folders.GetFolder(0)->Id), false);
        SaveTestListFile(list, folders, tests);
    }
    StartNorvan(300, 8, list);
    StartVelmora();
    const std::string session = home.File("session.log");
    const nvtest::ProgramResult r = Expect("log_file -noappend {" + session + "}\n" + kTelnetLogin + R"(
send "tl\r"
expect {
  -re {fourth[^\r]*\r\n\r\n>} {}
  timeout { fail "tl and its prompt" }
}
send "help\r"
expect {
  "Available commands:" {}
  timeout { fail "the session after tl" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt after help" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::ifstream in(session, std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> shown = ListingLines(seen, "Tests:\r\n\r\n");
    ASSERT_EQ(shown.size(), titles.size()) << seen;
    // The client shows the bytes 0xFF on as they came; the rest of each title, escaped where it is a
    // control byte, follows them.
    for (const auto& [line, tail] : {std::pair<size_t, const char*>{0, "\\x18 one"}, {1, "\\x01 two"}, {2, "\\x01 three"}}) {
        EXPECT_EQ(shown[line].rfind("hide", 0), 0u) << shown[line];
        EXPECT_NE(shown[line].find(tail), std::string::npos) << shown[line];
    }
    EXPECT_EQ(shown[3].rfind("fourth ", 0), 0u) << shown[3];

    // The bytes themselves, from a socket of the test's own.
    RawTelnetClient client(telnetPort);
    ASSERT_TRUE(client.LogIn("admin", "adm1n")) << client.Received();
    client.Send("tl\r\n");
    ASSERT_TRUE(client.WaitFor("Tests:\r\n\r\n")) << client.Rest();
    ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << client.Rest();
    int negotiation = 0;
    std::string fault;
    const std::string data = RawTelnetClient::Data(client.Received(), negotiation, fault);
    EXPECT_EQ(fault, "") << client.Received();
    EXPECT_EQ(negotiation, 2);
    const std::vector<std::string> listed = ListingLines(data, "Tests:\r\n\r\n");
    ASSERT_EQ(listed.size(), titles.size()) << data;
    EXPECT_EQ(listed[0].rfind("hide\xFF\xFA\\x18 one", 0), 0u) << listed[0];
    EXPECT_EQ(listed[1].rfind("hide\xFF\xFB\\x01 two", 0), 0u) << listed[1];
    EXPECT_EQ(listed[2].rfind("hide\xFF\xFE\\x01 three", 0), 0u) << listed[2];
    // Every 0xFF of the titles came doubled.
    EXPECT_NE(client.Received().find("hide\xFF\xFF\xFA"), std::string::npos);
}

}  // namespace

namespace {

// A list of two tests, "alpha" and "beta", for the service to load.
std::string TwoTestList(const nvtest::TempHome& home) {
    const std::string list = home.File("two.nvl");
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    for (const char* title : {"alpha", "beta"}) tests.AddTest(OkScriptTest(title, folders.GetFolder(0)->Id), false);
    SaveTestListFile(list, folders, tests);
    return list;
}

// The titles at the start of the lines of the last `tl` listing in seen.
std::vector<std::string> ListedTitles(const std::string& seen) {
    std::vector<std::string> titles;
    for (const std::string& line : ListingLines(seen, "Tests:\r\n\r\n")) titles.push_back(line.substr(0, line.find(' ')));
    return titles;
}

// After the login a client's interrupt, IAC IP IAC DO TIMING-MARK, gets WILL TIMING-MARK from the real
// velmora before the real service's tests are listed by `tl`; the same bytes inside the typed word leave
// it "tl".
TEST_F(VelmoraWithNorvan, ATimingMarkAfterTheLoginIsAnsweredAndTlThenListsTheTests) {
    StartNorvan(300, 8, TwoTestList(home));
    StartVelmora();
    const std::string ipAndMark = "\xFF\xF4\xFF\xFD\x06", willMark = "\xFF\xFB\x06";
    RawTelnetClient client(telnetPort);
    ASSERT_TRUE(client.LogIn("admin", "adm1n")) << client.Received();
    client.Send(ipAndMark);
    ASSERT_TRUE(client.WaitFor(willMark)) << client.Rest();
    client.Send("tl\r\n");
    ASSERT_TRUE(client.WaitFor("Tests:\r\n\r\n")) << client.Rest();
    ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << client.Rest();
    EXPECT_EQ(ListedTitles(client.Received()), (std::vector<std::string>{"alpha", "beta"})) << client.Received();
    client.Send("t" + ipAndMark + "l\r\n");
    ASSERT_TRUE(client.WaitFor(willMark)) << client.Rest();
    ASSERT_TRUE(client.WaitFor("Tests:\r\n\r\n")) << client.Rest();
    ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << client.Rest();
    EXPECT_EQ(ListedTitles(client.Received()), (std::vector<std::string>{"alpha", "beta"}));
    int negotiation = 0;
    std::string fault;
    RawTelnetClient::Data(client.Received(), negotiation, fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(negotiation, 4);
}

// The system's telnet client under expect: Ctrl+C after the login (which it sends as IAC IP and a timing
// mark, throwing output away until the mark is answered), then `tl`: the tests and the prompt show, and
// `fl` after them too. A line holding "☃" sends the same for the character's last byte (0x83, Ctrl+C with
// the eighth bit, to a client not in binary mode): its reply and what follows show as well.
TEST_F(VelmoraWithNorvan, TelnetsCtrlCLeavesTheSessionShowingOutput) {
    StartNorvan(300, 8, TwoTestList(home));
    StartVelmora();
    const std::string session = home.File("session.log");
    const nvtest::ProgramResult r = Expect("log_file -noappend {" + session + "}\n" + kTelnetLogin + R"(
send "\003"
send "tl\r"
expect {
  -re {alpha[^\r]*\r\nbeta[^\r]*\r\n\r\n>} {}
  timeout { fail "tl after Ctrl+C" }
}
send "\003"
send "fl\r"
expect {
  "Subfolders:" {}
  timeout { fail "fl after a second Ctrl+C" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt after fl" }
}
send "ti \u2603\r"
expect {
  "\r\n\r\n>" {}
  timeout { fail "the reply to a line with a snowman" }
}
send "tl\r"
expect {
  -re {alpha[^\r]*\r\nbeta[^\r]*\r\n\r\n>} {}
  timeout { fail "tl after the snowman" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
