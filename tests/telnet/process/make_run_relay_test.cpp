// `make run`'s program folder as README's telnet relay section uses it: scripts/run_norvan (what `make
// run` runs) lays the folder out and starts the monitor on it; then the two commands of README.md, read
// from the README itself, start velmora on that folder and the real telnet client, which logs in as the
// sample operator "admin" (no password), asks getstatus and leaves with disconnect (its "Bye" the last
// line, without a prompt), and "local" logs in too. Also the sample
// operators as Python reads users.lst, and the sample folder made where none was.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "tests/support/list_file_reader.h"
#include "tests/telnet/process/velmora_process_fixture.h"

namespace {

namespace fs = std::filesystem;

// The lines of README.md's telnet relay section that are commands (indented by four blanks).
std::vector<std::string> ReadmeRelayCommands() {
    std::ifstream in(std::string(NV_SOURCE_DIR) + "/README.md");
    std::vector<std::string> commands;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## The telnet relay";
        else if (inSection && line.rfind("    ", 0) == 0) commands.push_back(line.substr(4));
    }
    return commands;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(MakeRunRelay, ReadmesTwoCommandsLogInThroughVelmoraOnMakeRunsFolder) {
    // `make run`'s ports are fixed; another program holding them is no fault of ours.
    for (const int port : {1054, 2323})
        if (nvtest::Listening(port)) GTEST_SKIP() << "port " << port << " is in use on this computer";
    const std::vector<std::string> commands = ReadmeRelayCommands();
    ASSERT_EQ(commands.size(), 2u) << "README's telnet relay section holds its two commands";

    // A build folder of our own whose programs are the real build's, so that the script makes its
    // run/ folder here and not in the build tree.
    nvtest::TempHome top;
    const fs::path built = fs::path(NV_VELMORA_PROGRAM).parent_path().parent_path();
    fs::create_directories(top.File("build"));
    for (const char* part : {"front", "telnet"}) fs::create_directory_symlink(built / part, top.File("build") + "/" + part);
    // Everything runs without a display, so the monitor runs as the service in the foreground and velmora
    // without its window.
    const std::string prelude = "cd " + Quoted(top.Path()) + " && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && " +
                                "export HOME=" + Quoted(top.Path()) + " && ";
    nvtest::ChildServer makeRun({"/bin/bash", "-c", prelude + "exec bash " + Quoted(std::string(NV_SOURCE_DIR) +
                                                                                     "/scripts/run_norvan") + " build"},
                                top.File("make_run.out"));
    const std::string run = top.File("build/run");
    auto output = [&] { return fs::exists(top.File("make_run.out")) ? nv::ReadWholeFile(top.File("make_run.out")) : ""; };
    ASSERT_TRUE(nvtest::WaitListening(1054)) << output();

    nvtest::ChildServer relay({"/bin/bash", "-c", prelude + commands[0]}, top.File("velmora.out"));
    ASSERT_TRUE(nvtest::WaitListening(2323))
        << (fs::exists(top.File("velmora.out")) ? nv::ReadWholeFile(top.File("velmora.out")) : "");
    // On loopback only: the passwordless sample operators are let in as coming from this computer.
    const std::string sockets = nvtest::RunProgram({"/usr/bin/ss", "-ltnH", "sport = :2323"}).Output;
    EXPECT_NE(sockets.find(" 127.0.0.1:2323 "), std::string::npos) << sockets;
    EXPECT_EQ(sockets.find("0.0.0.0:2323"), std::string::npos) << sockets;

    const std::string script = top.File("session.exp");
    std::ofstream(script) << "set timeout 15\n"
                             "proc fail {what} { puts \"\\nEXPECT FAILED: $what\"; exit 1 }\n"
                             "spawn sh -c {" << commands[1] << "}\n" << R"(
expect {
  "User name: " {}
  timeout { fail "User name" }
}
send "admin\r"
expect {
  "Password: " {}
  timeout { fail "Password" }
}
send "\r"
expect {
  -re {Ok\. Hello admin\r\n\r\nNV Status: \r\nOk\. nv version=[^\r]*\r\n} {}
  "Authorization failed" { fail "login refused" }
  timeout { fail "login and status" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt" }
}
send "getstatus\r"
expect {
  -re {getstatus\r\n\r\nOk\. nv version=[^\r]*\r\n nv running on=[^\r]*\r\n} {}
  timeout { fail "getstatus" }
}
expect {
  -re { file loaded=[^\r]*/build/run/sample\.nvl\r\n} {}
  timeout { fail "the sample list" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt after getstatus" }
}
send "disconnect\r"
# "Bye" is the last word: no prompt after it before the connection closes.
expect {
  -re {Ok\. Bye\r\n(\r\n)?>} { fail "a prompt after Bye" }
  -re {Ok\. Bye\r\n(\r\n)?Connection closed by foreign host\.} {}
  timeout { fail "disconnect" }
}
expect eof
# The other sample operator, "local", logs in the same way.
spawn sh -c {)" << commands[1] << R"(}
expect {
  "User name: " {}
  timeout { fail "User name of local" }
}
send "local\r"
expect {
  "Password: " {}
  timeout { fail "Password of local" }
}
send "\r"
expect {
  -re {Ok\. Hello local\r\n\r\nNV Status: } {}
  "Authorization failed" { fail "login of local refused" }
  timeout { fail "login of local" }
}
send "disconnect\r"
expect {
  "Connection closed by foreign host." {}
  timeout { fail "disconnect of local" }
}
expect eof
exit 0
)";
    const nvtest::ProgramResult r = nvtest::RunProgram({"/usr/bin/expect", "-f", script});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    const std::string log = fs::exists(run + "/Logs/system.txt") ? nv::ReadWholeFile(run + "/Logs/system.txt") : "";
    EXPECT_NE(log.find("RCI connection established. Operator: admin"), std::string::npos) << log << output();
}

TEST(MakeRunRelay, SampleOperatorsAreAllowedFromThisComputerAndTheFolderIsMadeWhenMissing) {
    nvtest::TempHome top;
    const std::string folder = top.File("new/sample folder");
    const nvtest::ProgramResult r = nvtest::RunProgram({NV_SAMPLE_HOME_PROGRAM, folder});
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(r.Output, "");
    for (const char* file : {"users.lst", "sample.nvl", "HostName.lst"}) EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
    // An independent reader: each operator's addresses and their marks.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromStdString(nvtest::ReadListFileJson("read_users", folder + "/users.lst")));
    std::string read;
    for (const QJsonValue& u : doc.object()["users"].toArray())
        read += u["name"].toString().toStdString() + " [" + u["addresses"].toString().toStdString() + "] " +
                u["marks"].toString().toStdString() + "\n";
    EXPECT_EQ(read, "admin [127.0.0.1\r\n::1] 11\nlocal [127.0.0.1\r\n::1] 11\n");
}

}  // namespace
