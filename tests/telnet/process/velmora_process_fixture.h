#pragma once
// The relay's process tests' fixture: a real "norvan /service" with its remote control on a free loopback
// port and an operator "admin" allowed from 127.0.0.1, and the real velmora program on another free port
// with its output in velmora.out of the program folder; expect scripts drive the real telnet client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/ini_file.h"
#include "core/lists/user_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_rci_server.h"
#include "tests/support/temp_home.h"

namespace nvtest {

// Whether something listens on the TCP port, by the system's own socket list (ss -ltn).
inline bool Listening(int port) {
    const ProgramResult r = RunProgram({"/usr/bin/ss", "-ltnH"});
    return r.Output.find(":" + std::to_string(port) + " ") != std::string::npos;
}

// Waits up to 20 s: a program starting on a machine whose cores are all busy with other tests may take
// seconds to listen.
inline bool WaitListening(int port, bool wanted = true) {
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < end;) {
        if (Listening(port) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Listening(port) == wanted;
}

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_telnet_process";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct VelmoraWithNorvan : ::testing::Test {
    TempHome home;
    NorvanProcess norvan{home};
    std::unique_ptr<ChildServer> velmora;
    int rciPort = FreeLoopbackTcpPort();
    int telnetPort = FreeLoopbackTcpPort();

    void SetUp() override {
        App();
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
        nv::TUsersList users;
        nv::TUserRec u;
        u.Name = "admin";
        u.FullName = "Ann Admin";
        u.Password = "adm1n";
        u.Rights = 0x1FFF;
        u.Addresses = "127.0.0.1";
        u.AddressMarks = "1";
        u.Status = nv::usEnabled;
        users.Add(u, false);
        users.SaveToFile(home.File("users.lst"));
    }
    void TearDown() override {
        velmora.reset();
        ::unsetenv("NORVANE_REGISTRY");
    }

    // With list, the service loads that test list at its start.
    void StartNorvan(int rciTimeoutSeconds = 300, int maxClients = 8, const std::string& list = "") {
        nv::TIniFile ini(home.File("norvan.ini"));
        if (!list.empty()) {
            ini.WriteInteger("Environ", "FileLoadMode", 1);
            ini.WriteString("Environ", "LoadFileName", list);
        }
        ini.WriteInteger("Environ", "StartStopMode", 1);
        ini.WriteInteger("Logging", "SysLogSameFile", 0);
        ini.WriteString("Logging", "SysLogFileName", "system.txt");
        ini.WriteBool("RCI", "Enabled", true);
        ini.WriteInteger("RCI", "Port", rciPort);
        ini.WriteInteger("RCI", "MaxClients", maxClients);
        ini.WriteInteger("RCI", "Timeout", rciTimeoutSeconds);
        ini.WriteBool("RCI", "LogSuccess", true);
        ini.WriteBool("RCI", "LogError", true);
        ini.UpdateFile();
        ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
        ASSERT_TRUE(norvan.WaitForLog("\tRCI enabled")) << norvan.Output() << norvan.SystemLog();
    }

    // Writes velmora.ini (extra: further keys, as section, key, value) and starts velmora with args.
    void StartVelmora(const std::vector<std::string>& args = {}, bool active = true, int rciPort_ = 0,
                      const std::vector<std::array<std::string, 3>>& extra = {}) {
        nv::TIniFile ini(home.File("velmora.ini"));
        ini.WriteString("RCI", "Address", "127.0.0.1");
        ini.WriteInteger("RCI", "Port", rciPort_ ? rciPort_ : rciPort);
        ini.WriteInteger("RCI", "Timeout", 5);
        ini.WriteInteger("Telnet", "Port", telnetPort);
        ini.WriteBool("Telnet", "Active", active);
        for (const auto& [section, key, value] : extra) ini.WriteString(section, key, value);
        ini.UpdateFile();
        std::vector<std::string> argv{NV_VELMORA_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        velmora = std::make_unique<ChildServer>(argv, home.File("velmora.out"));
        ASSERT_TRUE(WaitListening(telnetPort)) << VelmoraOutput();
    }

    std::string VelmoraOutput() const {
        std::ifstream in(home.File("velmora.out"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The start of an expect script: the system's telnet client logs "admin" in and reaches the prompt.
    static inline const std::string kTelnetLogin = R"(
spawn telnet 127.0.0.1 $port
expect {
  "User name: " {}
  timeout { fail "User name" }
}
send "admin\r"
expect {
  "Password: " {}
  timeout { fail "Password" }
}
send "adm1n\r"
expect {
  -re {Ok\. Hello Ann Admin\r\n\r\nNV Status: \r\nOk\. nv version=[^\r]*\r\n} {}
  timeout { fail "login and status" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt" }
}
)";

    // The end of an expect script: the telnet client's escape, its "quit", and the session's end.
    static inline const std::string kTelnetQuit = R"(send "\035"
expect "telnet>"
send "quit\r"
expect eof
exit 0
)";

    // Runs an expect script (Tcl) with the telnet port as $port; its exit code (0: every expectation met).
    ProgramResult Expect(const std::string& body) {
        const std::string script = home.File("session.exp");
        std::ofstream(script) << "set timeout 10\n"
                                 "set port " << telnetPort << "\n"
                              << "proc fail {what} { puts \"\\nEXPECT FAILED: $what\"; exit 1 }\n" << body;
        return RunProgram({"/usr/bin/expect", "-f", script});
    }
};

}  // namespace nvtest
