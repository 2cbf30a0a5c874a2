// The real velmora program against a stand-in of the remote control (tests/support/rci_stand_in.pl,
// written from the wire format apart from the C++ code), which sends its answers byte for byte in the
// sends a test chooses: a notice right behind an answer, a length field cut between two sends, a length of
// 2^31-1. The system's telnet client, under expect, shows what an operator sees.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/telnet/process/velmora_process_fixture.h"

namespace {

// The hexadecimal text of bytes, as the stand-in's script takes them.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A script word: the frame of a message, enciphered under the session key by the stand-in.
std::string Text(const std::string& text) { return "text:" + Hex(text); }
// The size of that frame: the length field and the text (the cipher keeps the length).
std::size_t FrameSize(const std::string& text) { return 4 + text.size(); }

// The status answer, of two lines as the monitor's is.
const std::string kStatus = "200\nnv version=stand-in%0D%0Amonitoring=off\n\r";

// A line of /proc/<pid>/status in kB.
long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

struct VelmoraBesideAStandIn : nvtest::VelmoraWithNorvan {
    std::unique_ptr<nvtest::ChildServer> standIn;

    // Starts the stand-in with its script (one line per request, in the order they come over all
    // connections) and velmora with the stand-in as its remote control.
    void Start(const std::vector<std::string>& script) {
        {
            std::ofstream out(home.File("stand_in.script"));
            for (const std::string& line : script) out << line << "\n";
        }
        // A port below the range of outgoing connections: a flood test running beside this one can hold
        // every port of that range, and a listener asking the kernel for any free port then gets none.
        const int port = nvtest::FreeLoopbackTcpPort();
        standIn = std::make_unique<nvtest::ChildServer>(
            std::vector<std::string>{"/usr/bin/perl", std::string(NV_SOURCE_DIR) + "/tests/support/rci_stand_in.pl",
                                     std::to_string(port), home.File("stand_in.script"), home.File("stand_in.log"),
                                     "admin", "adm1n", "Ann Admin"},
            home.File("stand_in.out"));
        ASSERT_TRUE(nvtest::WaitListening(port)) << "the stand-in did not start: " << Read("stand_in.out");
        StartVelmora({}, true, port);
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(home.File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string StandInLog() const { return Read("stand_in.log"); }
    bool WaitForStandInLog(const std::string& text) const {
        for (int i = 0; i < 500; ++i) {
            if (StandInLog().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// The end of a session that the remote control's side ended: velmora closes the telnet connection, and
// the telnet client says so and ends.
const std::string kClosedByVelmora = R"(
expect {
  "Connection closed by foreign host." {}
  timeout { fail "closed" }
}
expect eof
exit 0
)";

// A notice of the remote control right behind an answer, in the same send: the answer and the notice are
// both printed (the notice was lost before, read along with the answer and dropped). The same behind the
// answer to the status that velmora asks for at the login, and a notice that comes a while after its
// answer.
TEST_F(VelmoraBesideAStandIn, AnAnswerAndANoticeInOneSendAreBothPrinted) {
    Start({
        Text(kStatus),
        Text("200\nfirst answer\n\r") + " " + Text("701\n\r") + " close",
        Text(kStatus) + " " + Text("303\n\r") + " close",
        Text(kStatus),
        Text("200\nthird answer\n\r") + " pause:300 " + Text("303\n\r") + " close",
    });
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("701 behind an answer");
        const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "help\r"
expect {
  "\r\nOk. first answer\r\n\r\n>" {}
  timeout { fail "answer" }
}
expect {
  "\r\nAnother operator disconnected you.\r\n" {}
  timeout { fail "notice" }
}
)" + kClosedByVelmora);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
    {
        SCOPED_TRACE("303 behind the status of the login");
        const nvtest::ProgramResult r = Expect(R"(
spawn telnet 127.0.0.1 $port
expect "User name: "
send "admin\r"
expect "Password: "
send "adm1n\r"
expect {
  "\r\nOk. Hello Ann Admin\r\n\r\nNV Status: \r\nOk. nv version=stand-in\r\nmonitoring=off\r\n\r\n>" {}
  timeout { fail "login and status" }
}
expect {
  "\r\nSession closed: user inactivity timeout.\r\n" {}
  timeout { fail "notice" }
}
)" + kClosedByVelmora);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
    {
        SCOPED_TRACE("303 a while after an answer");
        const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "help\r"
expect {
  "\r\nOk. third answer\r\n\r\n>" {}
  timeout { fail "answer" }
}
expect {
  "\r\nSession closed: user inactivity timeout.\r\n" {}
  timeout { fail "notice" }
}
)" + kClosedByVelmora);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
}

// Frames cut anywhere by the sends: the status answer's length field cut after 2 bytes; an answer sent
// together with the first 2 bytes of the next one, whose third byte comes with the next request and the
// rest after a pause; an answer cut inside its text. Every command gets its own answer (before, every
// command after the second ended "Request timed out").
TEST_F(VelmoraBesideAStandIn, AFrameWhoseLengthFieldIsSplitAcrossTwoSendsLeavesEveryAnswerRight) {
    const std::string a = "200\nanswer A\n\r", b = "200\nanswer B\n\r", c = "200\nanswer C\n\r",
                      d = "200\nanswer D\n\r";
    Start({
        Text(kStatus) + " send:2 pause:200",
        Text(a) + " " + Text(b) + " send:" + std::to_string(FrameSize(a) + 2) + " carry",
        "send:1 pause:200",
        Text(c) + " send:9 pause:200",
        Text(d),
    });
    ASSERT_FALSE(HasFatalFailure());
    const nvtest::ProgramResult r = Expect(kTelnetLogin + R"tcl(
foreach {command answer} {a "answer A" b "answer B" c "answer C" d "answer D"} {
  send "$command\r"
  expect {
    -re "\r\n(\[^\r]*)\r\n\r\n>" {
      if {$expect_out(1,string) ne "Ok. $answer"} { fail "$command answered: $expect_out(1,string)" }
    }
    timeout { fail "the answer to $command" }
  }
}
)tcl" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    const std::string log = StandInLog();
    for (const char* command : {"a", "b", "c", "d"})
        EXPECT_NE(log.find("REQUEST " + Hex(std::string(command) + "\n\r")), std::string::npos)
            << command << "\n" << log;
}

// A frame announcing 2^31-1 bytes, and a stream of zero bytes behind it: velmora takes none of it, ends
// that session with the reason on the operator's screen, and serves the next login; its memory stays
// where it was (before, it read on and grew by what came, to 3.2 GB for the whole length).
TEST_F(VelmoraBesideAStandIn, ALengthOf2To31Minus1EndsTheSessionAndVelmoraGoesOn) {
    Start({
        Text(kStatus),
        "length:2147483647 stream:512",
        Text(kStatus),
        Text("200\nstill here\n\r"),
    });
    ASSERT_FALSE(HasFatalFailure());
    const long startKb = StatusKb(velmora->Pid(), "VmHWM");
    {
        const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "tl\r"
expect {
  "\r\nReply packet too long: 2147483647 bytes announced, at most 4194304 accepted\r\n" {}
  timeout { fail "the reason" }
}
)" + kClosedByVelmora);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
    // The stand-in's writes fail once velmora has shut the connection: far less than the 512 MB went out.
    ASSERT_TRUE(WaitForStandInLog(" ENDED")) << StandInLog();
    const std::string log = StandInLog();
    const std::size_t at = log.find("STREAM ");
    const long long streamed = std::atoll(log.c_str() + at + 7);
    EXPECT_LT(streamed, 64ll << 20) << log;
    const long peakKb = StatusKb(velmora->Pid(), "VmHWM");
    const long residentKb = StatusKb(velmora->Pid(), "VmRSS");
    std::cout << "[ figures  ] a frame of 2^31-1 bytes announced: the stand-in wrote " << streamed
              << " bytes before velmora's end of the connection stopped it; velmora's peak resident memory "
              << startKb / 1024 << " MB at the start, " << peakKb / 1024 << " MB after, resident now "
              << residentKb / 1024 << " MB" << std::endl;
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 80 * 1024) << "velmora's peak resident memory in kB";
    EXPECT_LT(peakKb - startKb, 32 * 1024) << "velmora's growth in kB";
    {
        SCOPED_TRACE("the next login");
        const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "help\r"
expect {
  "\r\nOk. still here\r\n\r\n>" {}
  timeout { fail "answer" }
}
)" + kTelnetQuit);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
    EXPECT_TRUE(velmora->Running());
}

// A reply's text of several lines travels in its second line with each CR LF written "%0D%0A": velmora
// shows it as lines, as the remote control answers a damaged list of user variables. A raw CR inside a line
// is a control byte of the text, shown as \x0D.
TEST_F(VelmoraBesideAStandIn, AReplyTextOfSeveralLinesIsShownAsLines) {
    Start({
        Text(kStatus),
        Text("300\nCannot load UDV list. File is corrupt, or is not a UDV file%0D%0ARead: no record of the "
             "file's 297 bytes.\n\r"),
        Text("200\nname  Ok%0D%0Aother  Bad\nthird line\n\r"),
        Text("200\nraw\rCR\n\r"),
    });
    ASSERT_FALSE(HasFatalFailure());
    const std::string session = home.File("session.log");
    const nvtest::ProgramResult r = Expect("log_file -noappend {" + session + "}\n" + kTelnetLogin + R"(
send "loaduservariables\r"
expect {
  "\r\nError. Cannot load UDV list. File is corrupt, or is not a UDV file\r\nRead: no record of the file's\
 297 bytes.\r\n\r\n>" {}
  timeout { fail "the lines of the error" }
}
send "tl\r"
expect {
  "\r\nOk. name  Ok\r\nother  Bad\r\n third line\r\n\r\n>" {}
  timeout { fail "the listing" }
}
send "raw\r"
expect {
  -ex "\r\nOk. raw\\x0DCR\r\n\r\n>" {}
  timeout { fail "the raw CR" }
}
)" + kTelnetQuit);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::ifstream in(session, std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen.find("%0D%0A"), std::string::npos) << seen;
}

}  // namespace
