// The remote control of a running "norvan /service": a program folder with a test list, two operators of
// complementary rights and [RCI] Enabled on a free loopback port, driven by the independent Perl client
// (tests/support/rci_perl_client.pl), which logs in, sends the requests and decodes the list bodies.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <memory>
#include <sstream>
#include <tuple>

#include "core/model/folders_list.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/files/test_list_file.h"
#include "core/lists/user_variables_list.h"
#include "core/lists/user_list.h"
#include "core/lists/schedule_list.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/custom_action.h"
#include "engine/net/blocking_socket.h"
#include "engine/net/rci_client.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/unprivileged_run.h"
#include "tests/support/child_process.h"
#include "tests/support/first_tests_end.h"
#include "tests/support/list_file_py.h"
#include "tests/support/loopback_client.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

// The rights the two operators hold: together every right, each right held by exactly one of them.
constexpr TUserRights kViewerRights = urEnableTests | urManageActionProfiles;
constexpr TUserRights kAdminRights = 0x1FFF & ~kViewerRights;

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A request as a client sends it: the command, each parameter followed by LF, then CR.
std::string Request(const std::string& command, const std::vector<std::string>& params = {}) {
    std::string text = command + "\n";
    for (const std::string& p : params) text += p + "\n";
    return text + "\r";
}

// A port on loopback that nothing listens on just now.
// A port no other test's connection takes while the server is closed and opened again.
int FreePort() { return nvtest::ClosedTcpPort(); }

// What the Perl client printed: the login reply, then one entry per request ("CLOSED" when the server
// ended the connection first), and the decoded body lines.
struct PerlRun {
    std::string login;                 // the plain login reply, or "CLOSED"
    std::vector<std::string> replies;  // deciphered replies in request order, "CLOSED" at the end if closed
    std::vector<std::string> body;     // BODY, FOLDER and TEST lines
};

struct RciService : ::testing::Test {
    nvtest::TempHome home;
    nvtest::NorvanProcess norvan{home};
    std::string list;
    int port = FreePort();
    bool unprivileged = false;  // run as a user whom file permissions bind (unprivileged_run.h)
    int saveMode = 1;           // [Service] SaveMode

    void SetUp() override {
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
        list = home.File("watch.nvl");
        WriteList();
        WriteOperators();
    }
    void TearDown() override { ::unsetenv("NORVANE_REGISTRY"); }

    // Root (gateway)
    //   Servers (web1 Ping, db1 MySQL)
    //     Web (web1 HTTP, web2 Ping)
    //   Desktops (pc1 Ping, disabled)
    void WriteList() {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        const int32_t root = folders.GetFolder(0)->Id;
        auto folder = [&](const std::string& name, int32_t parent, const std::string& comment = "") {
            TFolderRec f;
            f.Name = name;
            f.Comment = comment;
            f.ParentId = parent;
            return folders.GetFolder(folders.AddCopy(f, false))->Id;
        };
        const int32_t servers = folder("Servers", root, "rack 1");
        const int32_t web = folder("Web", servers);
        const int32_t desktops = folder("Desktops", root);
        auto test = [&](int method, const std::string& title, int32_t folderId, const std::string& comment = "") {
            auto t = CreateTestByMethod(method);
            t->Title = title;
            t->FolderId = folderId;
            t->Comment = comment;
            t->Interval = 60.0 / 86400;
            t->CreatedTime = 46000.25;
            t->ModifiedTime = 46001.5;
            if (auto* ping = dynamic_cast<TPingTest*>(t.get())) {
                ping->Rec.Host = "127.0.0.1";
                ping->Rec.Timeout = 1000;
            }
            return tests.GetTest(tests.AddTest(std::move(t), false));
        };
        test(0, "gateway", root, "main line")->Status = 1;  // Host is alive
        test(0, "web1", servers)->Status = 2;               // No answer
        test(13, "db1", servers)->Status = 3;               // Unknown
        test(36, "web1", web, "front page");
        test(0, "web2", web);
        test(0, "pc1", desktops)->Disabled = true;
        SaveTestListFile(list, folders, tests);
    }

    void WriteOperators() {
        TUsersList users;
        auto add = [&](const std::string& name, const std::string& password, TUserRights rights,
                       const std::string& addresses, const std::string& marks, uint8_t status) {
            TUserRec u;
            u.Name = name;
            u.FullName = name == "admin" ? "Ann Admin" : "";
            u.Password = password;
            u.Rights = rights;
            u.Addresses = addresses;
            u.AddressMarks = marks;
            u.Status = status;
            users.Add(u, false);
        };
        add("admin", "adm1n", kAdminRights, "127.0.0.1", "1", usEnabled);
        add("viewer", "v", kViewerRights, "10.1.1.1\r\n127.0.0.1", "01", usEnabled);
        add("unmarked", "pw", 0x1FFF, "10.1.1.1\r\n127.0.0.1", "10", usEnabled);
        add("nomarks", "pw", 0x1FFF, "127.0.0.1", "", usEnabled);
        add("off", "pw", 0x1FFF, "127.0.0.1", "1", usDisabled);
        users.SaveToFile(home.File("users.lst"));
    }

    void Start(int maxClients = 4, int timeoutSeconds = 300, bool asService = true,
               const std::vector<std::string>& switches = {}) {
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Environ", "FileLoadMode", 1);
        ini.WriteString("Environ", "LoadFileName", list);
        ini.WriteInteger("Environ", "StartStopMode", 1);  // loaded, not monitoring: statuses stay put
        ini.WriteInteger("Logging", "SysLogSameFile", 0);
        ini.WriteString("Logging", "SysLogFileName", "system.txt");
        ini.WriteBool("Misc", "StoreStatistics", true);  // the statuses in the file are loaded
        // Dates in the texts come out the same whatever the machine's locale.
        ini.WriteBool("FixedFormats", "UseFixedFormats", true);
        ini.WriteString("FixedFormats", "FixedDateFormat", "yyyy-mm-dd");
        ini.WriteString("FixedFormats", "FixedTimeFormat", "hh:nn:ss");
        ini.WriteInteger("FixedFormats", "DateSeparator", '-');
        ini.WriteInteger("FixedFormats", "TimeSeparator", ':');
        ini.WriteBool("RCI", "Enabled", true);
        ini.WriteInteger("RCI", "Port", port);
        ini.WriteInteger("RCI", "MaxClients", maxClients);
        ini.WriteInteger("RCI", "Timeout", timeoutSeconds);
        ini.WriteBool("RCI", "LogSuccess", true);
        ini.WriteBool("RCI", "LogError", true);
        ini.WriteInteger("Service", "SaveMode", saveMode);
        ini.UpdateFile();
        const int enabledBefore = norvan.LogCount("\tRCI enabled");
        std::vector<std::string> args = asService ? std::vector<std::string>{"/service"} : std::vector<std::string>{};
        args.insert(args.end(), switches.begin(), switches.end());
        if (unprivileged) {
            nvtest::HandOver(home.Path());
            const auto cmd = nvtest::UnprivilegedCommand(NV_NORVAN_PROGRAM, args);
            ASSERT_TRUE(norvan.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
        } else {
            ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, args));
        }
        ASSERT_TRUE(norvan.WaitForLog("\tRCI enabled", enabledBefore + 1)) << norvan.Output() << norvan.SystemLog();
    }

    // A port bound here and never listened on: it refuses every connection, and no other program can
    // take it while the object lives.
    struct RefusingPort {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        uint16_t port = 0;
        RefusingPort() {
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t atSize = sizeof at;
            if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &atSize) == 0)
                port = ntohs(at.sin_port);
        }
        ~RefusingPort() { ::close(fd); }
        RefusingPort(const RefusingPort&) = delete;
        RefusingPort& operator=(const RefusingPort&) = delete;
    };

    // The script file holding lines runs as the "Execute NVS script" action of a test in the root that
    // fails at once (a connection to refusing's port) once monitoring starts; the list's other tests
    // stay disabled, so that no probe of theirs holds up what the script does. The action's runs are
    // logged.
    void FailingTestRunsScript(const std::string& lines, const RefusingPort& refusing) {
        ASSERT_NE(refusing.port, 0);
        std::ofstream(home.File("run.nvs")) << lines;
        TActionsList actions;
        const int32_t profileId = actions.Item(actions.AddNew("Run the script"))->Id;
        {
            auto script = std::make_unique<TScriptAction>();
            script->Name = "script";
            script->BadList = 1;
            script->StartAfter = 1;
            script->RepeatCount = 1;
            script->Rec.ScriptFile = home.File("run.nvs");
            actions.Item(0)->AddAction(std::move(script));
        }
        actions.SaveActionsFile(home.File("actions.lst"));
        TFoldersList folders;
        TTestList tests;
        LoadTestListFile(list, folders, tests, false);
        for (int i = 0; i < tests.Count(); ++i) tests.GetTest(i)->Disabled = true;
        auto t = std::make_unique<TTCPTest>();
        t->Title = "closed port";
        t->FolderId = folders.GetFolder(0)->Id;
        t->Interval = 60.0 / 86400;
        t->AlertProfileId = profileId;
        t->Rec.Host = "127.0.0.1";
        t->Rec.Port = refusing.port;
        t->Rec.Timeout = 3;
        t->UseCommonLog = true;
        t->CommLogMode = 2;  // every result
        tests.AddTest(std::move(t), false);
        SaveTestListFile(list, folders, tests);
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Logging", "LogSuccessActions", 1);
        ini.WriteInteger("Logging", "LogFailedActions", 1);
        ini.UpdateFile();
    }
    // The same with a script of one command followed by a program that makes the file flag: a request
    // "+" Hex(flag) waits until the command has been run.
    void FailingTestRunsThenMarks(const std::string& command, const std::string& flag, const RefusingPort& refusing) {
        FailingTestRunsScript(command + "\r\nexecuteprogram 10000 /usr/bin/touch " + flag + "\r\n", refusing);
    }

    // What the service of process pid said in its event log: the journal's entries of the process where
    // a journal runs, else its standard error (EventsReadable: not where they go to a syslog).
    std::string ServiceEvents(pid_t pid) const {
        if (::access("/run/systemd/journal/socket", F_OK) == 0)
            return nvtest::RunTool("journalctl --no-pager -o cat _PID=" + std::to_string(pid) + " 2>/dev/null");
        return norvan.Output();
    }
    static bool EventsReadable() {
        return ::access("/run/systemd/journal/socket", F_OK) == 0 || ::access("/dev/log", F_OK) != 0;
    }

    // Runs the Perl client as the operator with the requests ("-" waits for a frame without sending; "+"
    // and the hex of a path waits until that file exists).
    PerlRun Perl(const std::string& name, const std::string& password, const std::vector<std::string>& requests,
                 bool decode = false) {
        return PerlWith(decode ? "-d" : "", name, password, requests);
    }
    // The same once the server listens on port (after a move): tried again every 0.1 s, 100 times at most.
    PerlRun PerlOnceListening(const std::string& name, const std::string& password,
                              const std::vector<std::string>& requests) {
        PerlRun run;
        for (int attempt = 0; attempt < 100 && ReplyCode(run.login) != 200; ++attempt) {
            try {
                run = Perl(name, password, requests);
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // not listening there yet
            }
        }
        return run;
    }
    // The same with the client's options (how it writes: together, byte by byte, with a half-close).
    PerlRun PerlWith(const std::string& options, const std::string& name, const std::string& password,
                     const std::vector<std::string>& requests) {
        std::string command = std::string("perl ") + NV_SOURCE_DIR + "/tests/support/rci_perl_client.pl " +
                              (options.empty() ? "" : options + " ") + "127.0.0.1 " + std::to_string(port) + " " + name + " " +
                              (password.empty() ? "''" : password);
        for (const std::string& r : requests) command += " " + (r == "-" || r[0] == '+' || r[0] == '@' ? r : Hex(r));
        std::istringstream out(nvtest::RunTool(command));
        PerlRun run;
        for (std::string line; std::getline(out, line);) {
            const std::string word = line.substr(0, line.find(' '));
            const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
            if (word == "LOGIN") run.login = Unhex(rest);
            else if (word == "REPLY") run.replies.push_back(Unhex(rest));
            else if (word == "CLOSED") (run.login.empty() ? run.login : run.replies.emplace_back()) = "CLOSED";
            else if (word == "OPEN") run.replies.push_back("OPEN");
            else run.body.push_back(line);
        }
        return run;
    }
};

// --- every command, by the operator's rights ---

struct CommandRow {
    std::string request;
    TUserRights right;  // 0: any operator
    std::string held;   // the reply (its start, when it ends in "...") when the right is held
};

bool Matches(const std::string& reply, const std::string& expected) {
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...")
        return reply.rfind(expected.substr(0, expected.size() - 3), 0) == 0;
    return reply == expected;
}

TEST_F(RciService, EveryCommandAnswersByTheOperatorsRights) {
    Start();
    const std::string applied = "200\ncommand has been applied to ...";
    const std::vector<CommandRow> rows = {
        {Request("getstatus"), 0, "200\nnv version=Advanced Norvane v 4.16\nnv running on=..."},
        {Request("stop_monitoring"), urStartStopMonitoring, "200\nMonitoring stopped.\n\r"},
        {Request("start_monitoring"), urStartStopMonitoring, "200\nMonitoring started.\n\r"},
        {Request("stop_monitoring"), urStartStopMonitoring, "200\nMonitoring stopped.\n\r"},
        {Request("disable_alerts"), urManageActionProfiles, "200\nAlerts disabled.\n\r"},
        {Request("enable_alerts"), urManageActionProfiles, "200\nAlerts enabled.\n\r"},
        {Request("reload_cfg"), urChangeOptions, "200\nSettings reloaded\n\r"},
        {Request("folderlist"), 0, std::string("200\n\x05\x00\x04\x00\x00\x00", 10) + "..."},
        {Request("testlist"), 0, std::string("200\n\x05\x00\x06\x00\x00\x00", 10) + "..."},
        {Request("disabletestsbyid", {"2"}), urEnableTests, "200\n\n\r"},
        {Request("enabletestsbyid", {"2"}), urEnableTests, "200\n\n\r"},
        {Request("resettestsbyid", {"2", "x"}), urResetStatistics, "200\n\n\r"},
        {Request("refreshtestsbyid", {"2"}), 0, "200\n\n\r"},
        {Request("cd", {"servers"}), 0, "200\nCurrent folder is Root\\Servers\\\n\r"},
        {Request("fl"), 0, "200\nCurrent folder is Root\\Servers\\%0D%0ASubfolders:..."},
        {Request("tl"), 0, "200\nCurrent folder is Root\\Servers\\%0D%0ATests:..."},
        {Request("ti", {"db1"}), 0, "200\n%0D%0A..."},
        {Request("disabletest", {"web1"}), urEnableTests, "200\ncommand has been applied to 1 test item(s)\n\r"},
        {Request("enabletest", {"web1"}), urEnableTests, "200\ncommand has been applied to 1 test item(s)\n\r"},
        {Request("disableall", {"-r"}), urEnableTests, "200\ncommand has been applied to 4 test item(s)\n\r"},
        {Request("enableall", {"-r"}), urEnableTests, "200\ncommand has been applied to 4 test item(s)\n\r"},
        {Request("resettest", {"db1"}), urResetStatistics, "200\ncommand has been applied to 1 test item(s)\n\r"},
        {Request("resetall"), urResetStatistics, "200\ncommand has been applied to 2 test item(s)\n\r"},
        {Request("refreshtest", {"_AllPing", "-r"}), 0, applied},
        {Request("refreshall"), 0, applied},
        {Request("settestparam", {"_AllPing", "timeout", "1500", "-r"}), urConfigureTests,
         "200\ncommand has been applied to 2 test item(s)\n\r"},
        // A time-out the tests would not wait as given is refused, and nothing changes.
        {Request("settestparam", {"_AllPing", "timeout", "-1", "-r"}), urConfigureTests,
         "300\nWrong timeout value -1 for \"web1\": from 0 to 86400000 ms\n\r"},
        {Request("settestparam", {"_AllPing", "timeout", "86400001", "-r"}), urConfigureTests,
         "300\nWrong timeout value 86400001 for \"web1\": from 0 to 86400000 ms\n\r"},
        {Request("replacetestparam", {"_AllPing", "timeout", "1500", "2500"}), urConfigureTests,
         "200\ncommand has been applied to 1 test item(s)\n\r"},
        {Request("setuservariable", {"udv_site", "north"}), urManageActionProfiles, "200\n\n\r"},
        {Request("saveuservariables"), urManageActionProfiles, "200\n\n\r"},
        {Request("loaduservariables"), urManageActionProfiles, "200\n\n\r"},
        {Request("showuservariables"), urManageActionProfiles, "200\nudv_site\tnorth%0D%0A\n\r"},
        {Request("help"), 0, "200\nAvailable commands:%0D%0A..."},
        {Request("terminate"), urStartStopMonitoring, ""},
        {Request("reload_app"), urStartStopMonitoring, ""},
        {Request("disconnect"), 0, "200\nBye\n\r"},
    };
    for (const auto& [name, password, rights] : {std::tuple{"admin", "adm1n", kAdminRights},
                                                 std::tuple{"viewer", "v", kViewerRights}}) {
        SCOPED_TRACE(name);
        // Ending or restarting the program is tried only by the operator who may not.
        std::vector<const CommandRow*> sent;
        std::vector<std::string> requests;
        for (const CommandRow& row : rows) {
            if (row.held.empty() && (rights & row.right) != 0) continue;
            sent.push_back(&row);
            requests.push_back(row.request);
        }
        const PerlRun run = Perl(name, password, requests);
        EXPECT_EQ(ReplyCode(run.login), 200) << run.login;
        ASSERT_EQ(run.replies.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            const CommandRow& row = *sent[i];
            SCOPED_TRACE(row.request);
            const bool held = row.right == 0 || (rights & row.right) == row.right;
            if (held)
                EXPECT_TRUE(Matches(run.replies[i], row.held)) << Hex(run.replies[i]) << "\n" << run.replies[i];
            else
                EXPECT_EQ(run.replies[i], "600\n\n\r");
        }
    }
    // The variable the viewer saved is in the program's variables file.
    TUDVList saved;
    saved.LoadFromFile(home.File("udvmacro.lst"));
    EXPECT_EQ(saved.ExpandVariables("%udv_site%"), "north");
    // Nothing asked for an end or a restart: the service still runs and answers.
    EXPECT_FALSE(norvan.Ended(0));
    EXPECT_EQ(ReplyCode(Perl("viewer", "v", {Request("getstatus")}).replies.at(0)), 200);
}

// reload_cfg over a settings file that became unreadable: the command answers with the file and the
// system's reason, the settings in force stay (the server still answers), the session and the service go
// on, and the list changed meanwhile is saved at stop. The layout cannot be written to the unreadable
// file at stop either: said, and the exit status says so.
TEST_F(RciService, ReloadingAnUnreadableSettingsFileAnswersAndTheServiceGoesOn) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    unprivileged = true;
    saveMode = 0;  // changes are saved at stop
    Start();
    EXPECT_EQ(Perl("viewer", "v", {Request("disabletest", {"gateway"})}).replies,
              std::vector<std::string>{"200\ncommand has been applied to 1 test item(s)\n\r"});
    const std::string ini = home.File("norvan.ini");
    const std::string bytes = ReadWholeFile(ini);
    ASSERT_EQ(::chmod(ini.c_str(), 0), 0);
    const PerlRun run = Perl("admin", "adm1n", {Request("reload_cfg"), Request("getstatus")});
    ASSERT_EQ(run.replies.size(), 2u);
    EXPECT_EQ(run.replies[0],
              "300\nCannot reload settings. Cannot open file \"" + ini + "\": Permission denied\n\r");
    EXPECT_EQ(ReplyCode(run.replies[1]), 200) << run.replies[1];
    EXPECT_FALSE(norvan.Ended(0)) << norvan.Output();
    EXPECT_EQ(ReplyCode(Perl("viewer", "v", {Request("getstatus")}).replies.at(0)), 200);

    EXPECT_EQ(norvan.Stop(), 1) << norvan.Output();
    if (::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0) {
        // Without a journal the service's events are on standard error.
        const std::string out = norvan.Output();
        const std::string said = "Error: Cannot save settings\nCannot open file \"" + ini + "\"";
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(out.find(said), out.rfind(said)) << "said once";
    }
    TFoldersList folders;
    TTestList tests;
    LoadTestListFile(list, folders, tests, false);
    bool gatewayDisabled = false;
    for (int i = 0; i < tests.Count(); ++i)
        if (tests.GetTest(i)->Title == "gateway") gatewayDisabled = tests.GetTest(i)->Disabled;
    EXPECT_TRUE(gatewayDisabled);
    EXPECT_EQ(ReadWholeFile(ini), bytes);  // root reads it; nobody wrote it
}

// --- golden texts ---

// Cut or padded with blanks to n characters.
std::string Pad(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}

TEST_F(RciService, HelpFolderTestAndTestInfoTexts) {
    Start();
    const PerlRun run = Perl("viewer", "v",
                             {Request("help"), Request("fl", {"-r"}), Request("tl", {"-r", "-s:name"}),
                              Request("cd", {"servers\\web"}), Request("fl"), Request("tl"), Request("ti", {"web1"}),
                              Request("ti", {"gateway"}), Request("ti", {"nothing"})});
    ASSERT_EQ(run.replies.size(), 9u);
    const std::string help =
        "Available commands:%0D%0A%0D%0A-- managment commands: --%0D%0Agetstatus%0D%0Astart monitoring%0D%0A"
        "stop monitoring%0D%0Aenable alerts%0D%0Adisable alerts%0D%0Areload app%0D%0Areload cfg%0D%0Aterminate"
        "%0D%0A%0D%0A-- folder/test lists: --%0D%0Acd | ChangeFolder <folder name>|<path>%0D%0A"
        "fl | ShowFolders [-r]%0D%0Atl | ShowTests [-r] [-s:name|-s:status|-s:testtime|-s:reply|-s:method]%0D%0A"
        "ti | TestInfo <test name>%0D%0A%0D%0A-- test manipulation: --%0D%0A"
        "DisableTest <test name>|<group name> [-r]%0D%0AEnableTest  <test name>|<group name> [-r]%0D%0A"
        "RefreshTest <test name>|<group name> [-r]%0D%0AResetTest   <test name>|<group name> [-r]%0D%0A"
        "DisableAll  [-r]%0D%0AEnableAll   [-r]%0D%0ARefreshAll  [-r]%0D%0AResetAll    [-r]%0D%0A"
        "SetTestParam     <test name>|<group name> <param> <new value> [-r]%0D%0A"
        "ReplaceTestParam <test name>|<group name> <param> <old value> <new value> [-r]%0D%0A%0D%0A"
        "-- other: --%0D%0AShowUserVariables [<variable>]%0D%0ASetUserVariable <variable> <value>%0D%0A"
        "SaveUserVariables%0D%0ALoadUserVariables%0D%0Ahelp%0D%0Adisconnect%0D%0A%0D%0A"
        "For more information visit http://www.norvane.example/velmora.htm";
    EXPECT_EQ(run.replies[0], "200\n" + help + "\n\r");

    const std::string crlf = "%0D%0A";
    // Folder lines: name padded to 30, two blanks, good/bad/unknown of the folder's own tests.
    EXPECT_EQ(run.replies[1], "200\nCurrent folder is Root\\" + crlf + "Subfolders:" + crlf + crlf +
                                  Pad("Servers", 30) + "  0/1/1" + crlf + Pad(" Web", 30) + "  0/0/0" + crlf +
                                  Pad("Desktops", 30) + "  0/0/0" + crlf + "\n\r");
    // Test lines: title padded to 30, two blanks, status padded to 18, reply; sorted by title with the
    // exchange sort, which leaves the two web1 tests in the order its exchanges give (Web's first).
    auto line = [&](const std::string& title, const std::string& status) {
        return Pad(title, 30) + "  " + Pad(status, 18) + crlf;
    };
    EXPECT_EQ(run.replies[2], "200\nCurrent folder is Root\\" + crlf + "Tests:" + crlf + crlf +
                                  line("db1", "Unknown") + line("gateway", "Host is alive") +
                                  line("pc1", "Disabled") + line("web1", "Not tested") +
                                  line("web1", "No answer") + line("web2", "Not tested") + "\n\r");
    EXPECT_EQ(run.replies[3], "200\nCurrent folder is Root\\Servers\\Web\\\n\r");
    EXPECT_EQ(run.replies[4], "200\nCurrent folder is Root\\Servers\\Web\\" + crlf + "Subfolders:" + crlf + crlf +
                                  "\n\r");
    EXPECT_EQ(run.replies[5], "200\nCurrent folder is Root\\Servers\\Web\\" + crlf + "Tests:" + crlf + crlf +
                                  line("web1", "Not tested") + line("web2", "Not tested") + "\n\r");
    // Test details: every field with a text, name padded to 18. The title is looked for in the current
    // folder first (the HTTP test of Web), then anywhere (gateway in the root).
    auto details = [&](const std::vector<std::pair<std::string, std::string>>& head) {
        std::string text = "200\n" + crlf;
        for (const auto& [field, value] : head) text += Pad(field, 18) + ": " + value + crlf;
        for (const char* field : {"Total time", "Alive time", "Dead time", "Unknown time"})
            text += Pad(field, 18) + ": 00:00:00" + crlf;
        for (const char* field : {"Total tests", "Passed tests", "Failed tests", "Unknown tests"})
            text += Pad(field, 18) + ": 0" + crlf;
        text += Pad("Average reply", 18) + ": 0.0" + crlf;
        for (const char* field : {"Min reply", "Max reply", "Status changes"}) text += Pad(field, 18) + ": 0" + crlf;
        return text + Pad("Created at", 18) + ": 2025-12-09 06:00:00" + crlf + Pad("Modified at", 18) +
               ": 2025-12-10 12:00:00" + crlf + Pad("Test by", 18) + ": Norvane" + crlf + "\n\r";
    };
    EXPECT_EQ(run.replies[6], details({{"Test name", "web1"},
                                       {"Status", "Not tested"},
                                       {"Recurrences", "0"},
                                       {"Interval", "00:01:00"},
                                       {"Test method", "HTTP test ()"},
                                       {"Comment", "front page"}}));
    EXPECT_EQ(run.replies[7], details({{"Test name", "gateway"},
                                       {"Status", "Host is alive"},
                                       {"Recurrences", "0"},
                                       {"Interval", "00:01:00"},
                                       {"Test method", "ping (timeout - 1000 ms)"},
                                       {"Comment", "main line"}}));
    EXPECT_EQ(run.replies[8], "300\ntest \"nothing\" not found\n\r");
}

// The test listing of a real service as the Perl client reads it: each reply's first 20 characters,
// a blank in place of each CR, LF and TAB, so each test keeps its one line.
TEST_F(RciService, TheTestListingGivesTheFirstTwentyCharactersOfEachReply) {
    {
        TFoldersList folders;
        TTestList tests;
        LoadTestListFile(list, folders, tests, false);
        for (int i = 0; i < tests.Count(); ++i) {
            TCustomTest& t = *tests.GetTest(i);
            if (t.Title == "gateway") t.Reply = "12 ms, IP: 127.0.0.1, TTL 64";
            if (t.Title == "db1") t.Reply = "Access denied\r\nfor user\tnorvan";
            if (t.Title == "web1" && t.GetStatus() == 2) t.Reply = "\tno answer";
        }
        SaveTestListFile(list, folders, tests);
    }
    Start();
    const PerlRun run = Perl("viewer", "v", {Request("tl", {"-r", "-s:name"})});
    ASSERT_EQ(run.replies.size(), 1u);
    const std::string crlf = "%0D%0A";
    auto line = [&](const std::string& title, const std::string& status, const std::string& reply) {
        return Pad(title, 30) + "  " + Pad(status, 18) + reply + crlf;
    };
    EXPECT_EQ(run.replies[0], "200\nCurrent folder is Root\\" + crlf + "Tests:" + crlf + crlf +
                                  line("db1", "Unknown", "Access denied  for u") +
                                  line("gateway", "Host is alive", "12 ms, IP: 127.0.0.1") +
                                  line("pc1", "Disabled", "") + line("web1", "Not tested", "") +
                                  line("web1", "No answer", " no answer") + line("web2", "Not tested", "") + "\n\r");
}

// --- the list bodies, decoded by the Perl client ---

TEST_F(RciService, ListBodiesDecodeToTheLoadedList) {
    Start();
    const PerlRun run = Perl("admin", "adm1n", {Request("folderlist"), Request("testlist")}, true);
    ASSERT_EQ(run.replies.size(), 2u);
    TFoldersList folders;
    TTestList tests;
    LoadTestListFile(list, folders, tests, false);
    std::vector<std::string> expected{"BODY 5 " + std::to_string(folders.Count())};
    const std::vector<std::string> counts = {"1 0 0", "0 1 1", "0 0 0", "0 0 0"};  // Root, Servers, Web, Desktops
    for (int i = 0; i < folders.Count(); ++i) {
        const TFolderRec& f = *folders.GetFolder(i);
        expected.push_back("FOLDER " + Hex(f.Name) + " " + Hex(f.Comment) + " " + std::to_string(f.Id) + " " +
                           std::to_string(f.ParentId) + " 1 " + counts.at(static_cast<size_t>(i)));
    }
    expected.push_back("BODY 5 " + std::to_string(tests.Count()));
    for (int i = 0; i < tests.Count(); ++i) {
        const TCustomTest& t = *tests.GetTest(i);
        char interval[64];
        std::snprintf(interval, sizeof interval, "%.17g", t.Interval);
        expected.push_back("TEST " + Hex(t.Title) + " " + Hex(t.Comment) + " " + Hex(t.GetFieldText(8)) + " " +
                           interval + " " + (t.Disabled ? "1" : "0") + " " + std::to_string(t.TestId) + " " +
                           std::to_string(t.FolderId) + " " + std::to_string(t.GetStatus()) + " " + " 0  ");
    }
    EXPECT_EQ(run.body, expected);
    // The method texts are the ones a person reads, not empty fields.
    EXPECT_NE(run.body.back().find(Hex("ping (timeout - 1000 ms)")), std::string::npos) << run.body.back();
}

// A schedule and an action profile in the program folder's lists, as the program loads them; their ids.
std::pair<int32_t, int32_t> WriteScheduleAndProfile(const nvtest::TempHome& home, const std::string& schedule,
                                                    const std::string& profile) {
    TSchedulesList schedules;
    const int32_t scheduleId = schedules.Item(schedules.AddNew(schedule))->ID;
    schedules.SaveToFile(home.File("schedule.lst"));
    TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew(profile))->Id;
    actions.SaveActionsFile(home.File("actions.lst"));
    return {scheduleId, profileId};
}

// The last two fields of a decoded TEST line: the schedule and action-profile names, as hex.
std::string NamesOf(const std::string& testLine) {
    std::vector<std::string> words{""};
    for (char c : testLine) {
        if (c == ' ') words.emplace_back();
        else words.back().push_back(c);
    }
    return words.size() == 13 ? words[11] + " " + words[12] : "fields: " + std::to_string(words.size());
}

TEST_F(RciService, ListBodyAndTestInfoNameTheSchedulesAndActionProfiles) {
    const auto [scheduleId, profileId] = WriteScheduleAndProfile(home, "Work hours", "Mail ops");
    {
        // web2 runs by the schedule and alerts through the profile (ids of the lists just written).
        TFoldersList folders;
        TTestList tests;
        LoadTestListFile(list, folders, tests, false);
        for (int i = 0; i < tests.Count(); ++i)
            if (tests.GetTest(i)->Title == "web2") {
                tests.GetTest(i)->ScheduleId = scheduleId;
                tests.GetTest(i)->AlertProfileId = profileId;
            }
        SaveTestListFile(list, folders, tests);
    }
    Start();
    const PerlRun run = Perl("admin", "adm1n", {Request("testlist"), Request("ti", {"web2"})}, true);
    ASSERT_EQ(run.replies.size(), 2u);
    ASSERT_EQ(run.body.size(), 7u) << run.body.front();
    for (size_t i = 1; i < run.body.size(); ++i) {
        const bool web2 = run.body[i].rfind("TEST " + Hex("web2") + " ", 0) == 0;
        EXPECT_EQ(NamesOf(run.body[i]), web2 ? Hex("Work hours") + " " + Hex("Mail ops") : " ") << run.body[i];
    }
    EXPECT_NE(run.replies[1].find("Work hours"), std::string::npos) << run.replies[1];
    EXPECT_NE(run.replies[1].find("Mail ops"), std::string::npos) << run.replies[1];
}

TEST_F(RciService, ALegacyListKeepsItsScheduleAndProfileByName) {
    // Legacy records name their schedule ("Nights") and profile ("Page me"); the running program
    // resolves the names against its own lists while loading.
    WriteScheduleAndProfile(home, "Nights", "Page me");
    std::filesystem::remove(list);
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + list +
                    "' legacy");
    Start();
    const PerlRun run = Perl("admin", "adm1n", {Request("testlist")}, true);
    ASSERT_EQ(run.replies.size(), 1u);
    ASSERT_EQ(run.body.size(), 26u) << (run.body.empty() ? run.replies[0] : run.body.front());
    for (size_t i = 1; i < run.body.size(); ++i)
        EXPECT_EQ(NamesOf(run.body[i]), Hex("Nights") + " " + Hex("Page me")) << run.body[i];
}

// Test lists whose header and bytes disagree at the start of "norvan /service": the list's count one
// below its six tests, -1, or one byte after its last test; and one (built by the independent generator)
// whose folder "Mail" names a missing parent, repaired into "Lost&Found". The service runs the tests
// read and names the file read in part, with the folders and tests it read, in its event log (not its
// system log); with no change made and StoreStatistics on,
// its stop saves the statistics after keeping the former bytes beside the list byte for byte, names the
// copy in the system log, and the settings keep naming the list.
TEST_F(RciService, AListReadInPartAtStartRunsItsTestsAndItsStopKeepsItsBytes) {
    const std::string copy = home.File("watch.damaged.~nv");
    const std::string good = ReadWholeFile(list);
    // The test count follows the folders: where it is, from the same folders saved without tests.
    size_t countAt = 0;
    {
        TFoldersList folders;
        TTestList tests, none;
        LoadTestListFile(list, folders, tests, false);
        SaveTestListFile(home.File("folders.nvl"), folders, none);
        countAt = ReadWholeFile(home.File("folders.nvl")).size() - 8;
    }
    const auto withCount = [&](int32_t count) {
        std::string b = good;
        std::memcpy(&b[countAt], &count, 4);
        return b;
    };
    ASSERT_EQ(withCount(6), good);
    const struct {
        const char* damage;
        std::string bytes;  // empty: the generator's
        int tests;          // what getstatus counts
        std::string read;   // what the event log says was read ("" for the repair)
    } cases[] = {
        {"lower", withCount(5), 5, "Read: 4 folders and 5 of 5 tests, the first "},
        {"-1", withCount(-1), 6,
         "Read: 4 folders and 6 tests of a file whose header announces -1 tests, all " + std::to_string(good.size()) +
             " bytes of it. The next save keeps its bytes beside it."},
        {"append", good + '\0', 6,
         "Read: 4 folders and 6 of 6 tests, the first " + std::to_string(good.size()) + " of " +
             std::to_string(good.size() + 1) + " bytes. Not read: the rest of the file; the next save keeps its bytes "
             "beside it."},
        {"orphan", "", 38, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove(copy);
        if (c.bytes.empty())
            nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + list +
                            "' 8 - " + c.damage);
        else
            WriteFileAtomic(list, c.bytes);
        const std::string original = ReadWholeFile(list);
        const std::string savedLine = "The damaged list file \"" + list + "\" was saved with the " +
                                      std::to_string(c.tests) + " tests read; its former bytes are kept in \"" +
                                      copy + "\"";
        const int saved = norvan.LogCount(savedLine);
        // The event log shows each line break as one.
        const std::string noted = "TestList from file \"" + list + "\" was read in part\n" + c.read;
        Start();
        const pid_t pid = norvan.Pid();
        const PerlRun run = Perl("viewer", "v", {Request("getstatus")});
        ASSERT_EQ(run.replies.size(), 1u) << run.login;
        EXPECT_NE(run.replies[0].find("\ntests=" + std::to_string(c.tests) + "\n"), std::string::npos) << run.replies[0];
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        if (!c.read.empty() && EventsReadable()) {
            EXPECT_NE(ServiceEvents(pid).find(noted), std::string::npos) << ServiceEvents(pid);
        }
        EXPECT_EQ(norvan.LogCount("read in part"), 0) << norvan.SystemLog();
        EXPECT_EQ(ReadWholeFile(copy), original);
        EXPECT_EQ(norvan.LogCount(savedLine), saved + 1) << norvan.SystemLog();
        EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), static_cast<size_t>(c.tests));
        EXPECT_EQ(TIniFile(home.File("norvan.ini")).ReadString("Norvane", "FileList", ""), list);
    }
}

// The list with its root folder's id damaged (0x7FFFFFFF over bytes 36 to 39: the length of the root's
// last reserved text turns below 0, read as empty, and the root's id becomes 127), started and stopped twice:
// the first start repairs it, "Lost&Found" under the root whatever its id, and the first stop saves it
// after keeping its bytes beside it; the second start loads it whole (no warning, no other "Lost&Found")
// and the second stop adds no copy.
TEST_F(RciService, AListWhoseRootIdIsDamagedLoadsWholeOnceSaved) {
    const std::string copy = home.File("watch.damaged.~nv");
    std::string damaged = ReadWholeFile(list);
    const int32_t id = 0x7FFFFFFF;
    std::memcpy(&damaged[36], &id, 4);
    WriteFileAtomic(list, damaged);
    const std::string warning = "Error detected in NVL file.";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Start();
        const std::string status = Perl("viewer", "v", {Request("getstatus")}).replies.at(0);
        // The four folders and "Lost&Found", the six tests.
        EXPECT_NE(status.find("\nfolders=5\ntests=6\n"), std::string::npos) << status;
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        // Where the event log is standard error, the repair's warning shows there at the first start only.
        if (::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0) {
            EXPECT_EQ(norvan.Output().find(warning) != std::string::npos, run == 1) << norvan.Output();
        }
        EXPECT_EQ(ReadWholeFile(copy), damaged);
        EXPECT_FALSE(std::filesystem::exists(home.File("watch.damaged-2.~nv")));
        EXPECT_EQ(norvan.LogCount("The damaged list file \"" + list + "\" was saved"), 1) << norvan.SystemLog();
    }
    const auto tests = nvtest::ReadNvlWithPython(list);
    EXPECT_EQ(tests.size(), 6u);
}

// The lines of a "fl" reply's listing, one per folder, each CR LF of the reply written "%0D%0A".
std::vector<std::string> ListedFolders(const std::string& reply) {
    const std::string head = "Subfolders:%0D%0A%0D%0A";
    std::vector<std::string> lines;
    const size_t at = reply.find(head);
    if (at == std::string::npos) return lines;
    std::string rest = reply.substr(at + head.size());
    for (size_t end; (end = rest.find("%0D%0A")) != std::string::npos; rest.erase(0, end + 6))
        lines.push_back(rest.substr(0, end));
    return lines;
}

// Test lists built by the independent generator whose folders repeat an id or are misread, at the start
// of "norvan /service", stopped and started again: "Servers" stored with the root's id 0 (its parent the
// root, so itself as read), the root's id stored as 0x7FFFFFFF, and a list as the program saves it with
// the second byte of the root name's length 01 (the three folders after the root are read from the zeros
// of the records: id 0, parent 0 each). At each start "fl -r" from the root lists every other folder of
// the service's list once; after each stop the saved list, read by the independent reader, holds those
// folders: the root first, each id once and none below 1 but the root's, no folder its own parent, every
// folder on a path up to the root. Both stops leave the list the same size, and the damaged bytes are
// kept in one copy.
TEST_F(RciService, FoldersThatRepeatAnIdOrAreMisreadAreAllUnderTheRootAfterEachStop) {
    const std::string copy = home.File("watch.damaged.~nv");
    for (const char* fixture : {"8 - dupzero", "8 - rootmax", "bare - rootname"}) {
        SCOPED_TRACE(fixture);
        std::filesystem::remove(copy);
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + list + "' " +
                        fixture);
        const std::string original = ReadWholeFile(list);
        std::vector<size_t> sizes;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            Start();
            const PerlRun asked = Perl("viewer", "v", {Request("getstatus"), Request("fl", {"-r"})});
            ASSERT_EQ(asked.replies.size(), 2u) << asked.login;
            const std::string& status = asked.replies[0];
            const size_t countAt = status.find("\nfolders=");
            ASSERT_NE(countAt, std::string::npos) << status;
            const size_t held = std::stoul(status.substr(countAt + 9));
            const std::vector<std::string> listed = ListedFolders(asked.replies[1]);
            EXPECT_EQ(listed.size() + 1, held) << asked.replies[1];
            EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();

            const nvtest::TNvlFile saved = nvtest::ReadNvlFileWithPython(list);
            ASSERT_EQ(saved.Folders.size(), held);
            const auto field = [&](size_t i, const char* name) { return saved.Folders[i].Fields.at(name); };
            EXPECT_EQ(field(0, "ParentId"), "-1");
            std::map<std::string, size_t> byId;
            for (size_t i = 0; i < held; ++i) EXPECT_TRUE(byId.emplace(field(i, "Id"), i).second) << field(i, "Id");
            for (size_t i = 1; i < held; ++i) {
                SCOPED_TRACE(field(i, "Name"));
                EXPECT_GT(std::stol(field(i, "Id")), 0);
                EXPECT_NE(field(i, "ParentId"), field(i, "Id"));
                size_t at = i;
                for (size_t steps = 0; at != 0 && steps <= held; ++steps) {
                    const auto parent = byId.find(field(at, "ParentId"));
                    if (parent == byId.end()) break;
                    at = parent->second;
                }
                EXPECT_EQ(at, 0u) << "no path up to the root";
            }
            if (std::string(fixture) == "8 - dupzero") {
                // "Servers" is listed right under the root, its comment kept, under an id of its own.
                EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                                        [](const std::string& l) { return l.rfind("Servers ", 0) == 0; }),
                          1)
                    << asked.replies[1];
                bool found = false;
                for (size_t i = 1; i < held; ++i)
                    if (field(i, "Name") == "Servers") {
                        found = true;
                        EXPECT_EQ(field(i, "ParentId"), "0");
                        EXPECT_EQ(field(i, "Comment"), "comment of Servers\r\nline 2");
                    }
                EXPECT_TRUE(found);
            }
            sizes.push_back(ReadWholeFile(list).size());
            EXPECT_EQ(ReadWholeFile(copy), original);
            EXPECT_FALSE(std::filesystem::exists(home.File("watch.damaged-2.~nv")));
        }
        EXPECT_EQ(sizes[0], sizes[1]);
    }
}

// Where a test list's test count starts (after the folders), from the same folders saved without tests.
size_t TestCountAt(const std::string& list, const std::string& scratch) {
    TFoldersList folders;
    TTestList tests, none;
    LoadTestListFile(list, folders, tests, false);
    SaveTestListFile(scratch, folders, none);
    return ReadWholeFile(scratch).size() - 8;
}

// Test lists whose tests are missing at the start of "norvan /service", saving changes at stop: the list
// cut at 60% of its tests' bytes (inside a test record), and the list whose count announces one test
// more than it holds. The load is refused: the event log says "Cannot load TestList from file" with the
// error, the folders and tests read, and that the service runs with no tests and leaves the file as it is,
// naming no save; the service runs a new empty list, and after a change through the remote control and
// the stop the file holds its bytes, no copy was needed, and the settings keep naming it as the list last
// used.
TEST_F(RciService, AListWithTestsMissingIsRefusedAtStartAndNeverWrittenOver) {
    saveMode = 0;
    const std::string good = ReadWholeFile(list);
    const size_t countAt = TestCountAt(list, home.File("folders.nvl"));
    std::string countAbove = good;
    const int32_t seven = 7;
    std::memcpy(&countAbove[countAt], &seven, 4);
    const size_t testsAt = countAt + 8;
    const struct {
        const char* damage;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut at 60% of its tests", good.substr(0, testsAt + (good.size() - testsAt) * 6 / 10), "Unexpected end of file."},
        {"count one above", countAbove, "Cannot read list of tests. File may be damaged"},
    };
    const std::string runsEmpty = "The service runs with no tests and leaves the file as it is.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        WriteFileAtomic(list, c.bytes);
        Start();
        const pid_t pid = norvan.Pid();
        const PerlRun run = Perl("viewer", "v", {Request("getstatus"), Request("disableall", {"-r"})});
        ASSERT_EQ(run.replies.size(), 2u) << run.login << ::testing::PrintToString(run.replies);
        EXPECT_NE(run.replies[0].find("\nfolders=1\ntests=0\n"), std::string::npos) << run.replies[0];
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        EXPECT_EQ(ReadWholeFile(list), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(home.File("watch.damaged.~nv")));
        EXPECT_EQ(norvan.LogCount("The damaged list file"), 0) << norvan.SystemLog();
        EXPECT_EQ(norvan.LogCount("was read in part"), 0) << norvan.SystemLog();
        // The settings still name it as the list last used: the next start tries it again.
        EXPECT_EQ(TIniFile(home.File("norvan.ini")).ReadString("Norvane", "FileList", ""), list);
        if (EventsReadable()) {
            const std::string events = ServiceEvents(pid);
            const std::string head = "Cannot load TestList from file \"" + list + "\"\n" + c.error + "\nRead: ";
            const size_t at = events.find(head);
            ASSERT_NE(at, std::string::npos) << events;
            const size_t end = events.find("\n" + runsEmpty + "\n", at);
            ASSERT_NE(end, std::string::npos) << events;
            // What was read, on its line between them, ends there: no save is named.
            const std::string read = events.substr(at + head.size(), end - at - head.size());
            EXPECT_EQ(read.find('\n'), std::string::npos) << read;
            EXPECT_NE(read.find("4 folders and "), std::string::npos) << read;
            EXPECT_EQ(read.find("save"), std::string::npos) << read;
            EXPECT_TRUE(read.ends_with("tests it announces.") || read.ends_with(". Not read: the rest of the file."))
                << read;
        }
    }
}

// A script's "appendhostlist" of a list cut inside its sixth test adds nothing to the running service's
// list: the system log says "Error: Cannot append data from file" with the load's error and what was
// read, naming no save, and no "Append: added" line comes for it. The same script's append of the list
// with a byte after its tenth test adds the ten, its line in the system log followed by the load's note,
// each of its lines marked as one ("<cr> "), never run together.
TEST_F(RciService, AScriptsAppendOfAListWithTestsMissingAddsNothing) {
    const std::string cut = home.File("cut.nvl");
    const std::string tail = home.File("tail.nvl");
    const std::string ran = home.File("ran.flag");
    size_t tenBytes = 0;
    {
        // Ten tests, the file cut inside the sixth.
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        for (int i = 0; i < 10; ++i) {
            auto t = CreateTestByMethod(0);
            t->Title = "appended " + std::to_string(i);
            tests.AddTest(std::move(t), false);
        }
        SaveTestListFile(cut, folders, tests);
        const std::string ten = ReadWholeFile(cut);
        tenBytes = ten.size();
        WriteFileAtomic(tail, ten + '\x01');
        const size_t sixEnd = nvtest::FirstTestsEnd(cut, folders, tests, 6);
        const size_t fiveEnd = nvtest::FirstTestsEnd(cut, folders, tests, 5);
        WriteFileAtomic(cut, ten.substr(0, (fiveEnd + sixEnd) / 2));
    }
    const std::string bytes = ReadWholeFile(cut);
    const RefusingPort refusing;
    FailingTestRunsThenMarks("appendhostlist " + cut + "\r\nappendhostlist " + tail, ran, refusing);
    Start();
    const PerlRun run = Perl("admin", "adm1n", {Request("start_monitoring"), "+" + Hex(ran), Request("getstatus")});
    ASSERT_TRUE(FileExists(ran)) << "the script did not run\n" << norvan.SystemLog() << norvan.Output();
    ASSERT_EQ(run.replies.size(), 2u) << run.login;
    // The list's four folders and seven tests, and the tail's folder and ten tests; nothing of the cut list.
    EXPECT_NE(run.replies[1].find("\nfolders=5\ntests=17\n"), std::string::npos) << run.replies[1];
    const std::string log = norvan.SystemLog();
    const std::string refused = "\tError: Cannot append data from file \"" + cut +
                                "\" (Unexpected end of file.<cr> Read: 1 folder and 5 of 10 tests, the first ";
    EXPECT_EQ(norvan.LogCount(refused), 1) << log;
    const size_t refusedAt = log.find(refused);
    ASSERT_NE(refusedAt, std::string::npos) << log;
    const std::string refusedLine = log.substr(refusedAt, log.find("\r\n", refusedAt) - refusedAt);
    EXPECT_TRUE(refusedLine.ends_with(" bytes. Not read: the rest of the file.)")) << refusedLine;
    EXPECT_EQ(norvan.LogCount("Append: added"), 1) << log;
    EXPECT_EQ(norvan.LogCount("\tAppend: added 10 test(s) and 1 folder(s)<cr> TestList from file \"" + tail +
                              "\" was read in part<cr> Read: 1 folder and 10 of 10 tests, the first " +
                              std::to_string(tenBytes) + " of " + std::to_string(tenBytes + 1) +
                              " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.\r\n"),
              1)
        << log;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    EXPECT_EQ(ReadWholeFile(cut), bytes);
}

// Lists of folders and no test at the start of "norvan /service": the count -1 with nothing after it
// loads the four folders as a list read whole (nothing said, no copy at the stop's save); the count 0
// with bytes after it loads them too, its event log (not its system log) naming it read in part with the
// four folders read and no test, and the stop's save keeps its former bytes beside it.
TEST_F(RciService, AListOfFoldersOnlyLoadsItsFolders) {
    const std::string good = ReadWholeFile(list);
    const size_t countAt = TestCountAt(list, home.File("folders.nvl"));
    const auto foldersOnly = [&](int32_t count, const std::string& after) {
        std::string b = good.substr(0, countAt + 8);
        std::memcpy(&b[countAt], &count, 4);
        return b + after;
    };
    const std::string copy = home.File("watch.damaged.~nv");
    const struct {
        const char* name;
        std::string bytes;
        bool readInPart;
    } cases[] = {
        {"count -1", foldersOnly(-1, ""), false},
        {"count 0, bytes after it", foldersOnly(0, std::string("\x07trailer", 8)), true},
    };
    const std::string noted = "TestList from file \"" + list + "\" was read in part\nRead: 4 folders and no test, the first " +
                              std::to_string(countAt + 8) + " of " + std::to_string(countAt + 16) +
                              " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(copy);
        WriteFileAtomic(list, c.bytes);
        Start();
        const pid_t pid = norvan.Pid();
        const std::string status = Perl("viewer", "v", {Request("getstatus")}).replies.at(0);
        EXPECT_NE(status.find("\nfile loaded=" + list + "\nfolders=4\ntests=0\n"), std::string::npos) << status;
        EXPECT_EQ(Perl("viewer", "v", {Request("cd", {"servers"})}).replies.at(0),
                  "200\nCurrent folder is Root\\Servers\\\n\r");
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        EXPECT_EQ(norvan.LogCount("read in part"), 0) << norvan.SystemLog();
        if (EventsReadable()) {
            const std::string events = ServiceEvents(pid);
            EXPECT_EQ(events.find("Cannot load TestList"), std::string::npos) << events;
            EXPECT_EQ(events.find(noted) != std::string::npos, c.readInPart) << events;
        }
        EXPECT_EQ(std::filesystem::exists(copy), c.readInPart);
        if (c.readInPart) {
            EXPECT_EQ(ReadWholeFile(copy), c.bytes);
        }
        EXPECT_EQ(nvtest::ReadNvlFileWithPython(list).Folders.size(), 4u);
        EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), 0u);
    }
}

// --- monitoring, as the system log records it ---

TEST_F(RciService, StateCommandsChangeWhatStatusAndTheSystemLogShow) {
    Start();
    struct Row {
        const char* name;
        const char* password;
        std::string request;
        std::string reply;
        std::string status;  // a line getstatus then holds
        std::string logged;  // what the system log then records one more time ("" nothing)
    };
    const std::vector<Row> rows = {
        {"admin", "adm1n", Request("start_monitoring"), "200\nMonitoring started.\n\r", "\nmonitoring=1\n",
         "\tMonitor started"},
        {"admin", "adm1n", Request("stop_monitoring"), "200\nMonitoring stopped.\n\r", "\nmonitoring=0\n",
         "\tMonitor stopped"},
        {"viewer", "v", Request("disable_alerts"), "200\nAlerts disabled.\n\r", "\nalerts=0\n", ""},
        {"viewer", "v", Request("enable_alerts"), "200\nAlerts enabled.\n\r", "\nalerts=1\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        const int before = row.logged.empty() ? 0 : norvan.LogCount(row.logged);
        const PerlRun run = Perl(row.name, row.password, {row.request, Request("getstatus")});
        ASSERT_EQ(run.replies.size(), 2u);
        EXPECT_EQ(run.replies[0], row.reply);
        EXPECT_NE(run.replies[1].find(row.status), std::string::npos) << run.replies[1];
        if (!row.logged.empty()) {
            EXPECT_TRUE(norvan.WaitForLog(row.logged, before + 1)) << norvan.SystemLog();
        }
    }
    // The rest of the status: the loaded list and its size.
    const std::string status = Perl("viewer", "v", {Request("getstatus")}).replies.at(0);
    EXPECT_NE(status.find("\nfile loaded=" + list + "\nfolders=4\ntests=6\nstarted at="), std::string::npos) << status;
    // Successful logins are logged by name, a line a second; those in the same second are counted in a line of
    // their own by a tick after them. Five logins here, the first of them the admin's.
    EXPECT_TRUE(norvan.WaitForEstablished(5)) << norvan.SystemLog();
    EXPECT_EQ(norvan.EstablishedLogins(), 5) << norvan.SystemLog();
    EXPECT_GE(norvan.LogCount("RCI connection established. Operator: admin"), 1) << norvan.SystemLog();
}

// --- the session's folder removed under it ---

// A script loads another list while a session stands in Desktops: the script is the alert action of a
// test that fails as soon as the session starts monitoring. The session's next getstatus is answered
// with the notice and the new list's root; the one after it with the status of the new list. The start
// of monitoring, which changed something, kept its own reply.
TEST_F(RciService, AScriptThatLoadsTheFolderAwayIsNoticedByTheNextGetstatus) {
    const std::string other = home.File("other.nvl");
    const std::string loaded = home.File("loaded.flag");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        folders.GetFolder(0)->Name = "Elsewhere";
        SaveTestListFile(other, folders, tests);
    }
    const RefusingPort refusing;
    FailingTestRunsThenMarks("loadhostlist " + other, loaded, refusing);
    Start();
    const PerlRun run = Perl("admin", "adm1n",
                             {Request("cd", {"desktops"}), Request("start_monitoring"), "+" + Hex(loaded),
                              Request("getstatus"), Request("getstatus"), Request("cd", {"servers"})});
    const std::string commonLog = home.File("Logs/nvmonitor.txt");
    ASSERT_TRUE(FileExists(loaded)) << "the script did not run\n"
                                    << norvan.SystemLog() << (FileExists(commonLog) ? ReadWholeFile(commonLog) : "")
                                    << norvan.Output();
    ASSERT_EQ(run.replies.size(), 5u) << run.login;
    EXPECT_EQ(run.replies[0], "200\nCurrent folder is Root\\Desktops\\\n\r");
    EXPECT_EQ(run.replies[1], "200\nMonitoring started.\n\r");
    EXPECT_EQ(run.replies[2],
              "300\nFolder that you have been selected doesn`t exist anymore (probably it was removed by another "
              "operator)%0D%0ACurrent folder resetted to Elsewhere\\\n\r");
    EXPECT_NE(run.replies[3].find("\nfile loaded=" + other + "\nfolders=1\ntests=0\n"), std::string::npos)
        << run.replies[3];
    EXPECT_EQ(run.replies[3].rfind("200\n", 0), 0u) << run.replies[3];
    // The session stands in the new root, where there is no Servers.
    EXPECT_EQ(run.replies[4], "501\ninvalid folder name%0D%0ACurrent folder is Elsewhere\\\n\r");
}

// --- refused logins and sessions ---

TEST_F(RciService, RefusedLoginsAnswerInTheClearAndClose) {
    Start();
    struct Case {
        const char* what;
        const char* name;
        const char* password;
        const char* reply;
        const char* logged;  // the system log's line
    };
    const Case cases[] = {
        {"unknown operator", "nobody", "adm1n", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password."},
        {"wrong password", "admin", "admin", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password. Operator: admin"},
        {"disabled operator", "off", "pw", "602\nInvalid user name or password\n\r",
         "RCI Authorization failed: Invalid user name or password. Operator: off"},
        {"address listed but not marked", "unmarked", "pw", "602\nUnacceptable IP address\n\r",
         "RCI Authorization failed: Unacceptable IP address. Operator: unmarked"},
        {"no address marks at all", "nomarks", "pw", "602\nUnacceptable IP address\n\r",
         "RCI Authorization failed: Unacceptable IP address. Operator: nomarks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = norvan.LogCount(c.logged);
        const PerlRun run = Perl(c.name, c.password, {Request("getstatus")});
        EXPECT_EQ(run.login, c.reply);
        EXPECT_EQ(run.replies, std::vector<std::string>{"CLOSED"});
        EXPECT_TRUE(norvan.WaitForLog(c.logged, before + 1)) << norvan.SystemLog();
    }
    // Only a name that names an operator is logged.
    EXPECT_EQ(norvan.LogCount("nobody"), 0);
    // The password never reaches the log.
    EXPECT_EQ(norvan.SystemLog().find("adm1n"), std::string::npos);
}

// --- the connection's byte stream ---

// Requests written together, a login with them, or a frame trickled byte by byte: the server splits the
// stream by the frames' lengths and answers each request in turn, exactly as it answers them one at a time.
TEST_F(RciService, RequestsWrittenTogetherAreEachAnsweredInTurn) {
    Start();
    const std::vector<std::string> three = {Request("getstatus"), Request("showfolders"), Request("help")};
    const PerlRun oneByOne = Perl("admin", "adm1n", three);
    ASSERT_EQ(oneByOne.replies.size(), 3u);
    for (const std::string& reply : oneByOne.replies) ASSERT_EQ(ReplyCode(reply), 200) << reply;
    const struct {
        const char* options;
        std::vector<std::string> requests;
    } rows[] = {
        {"-t", three},                            // the login and the requests in one write
        {"-p", three},                            // logged in, then the requests in one write
        {"-s15", {Request("getstatus")}},         // every byte on its own, 15 ms apart
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        const PerlRun run = PerlWith(row.options, "admin", "adm1n", row.requests);
        EXPECT_EQ(run.login, "200\nHello Ann Admin\n\r");
        EXPECT_EQ(run.replies, std::vector<std::string>(oneByOne.replies.begin(),
                                                        oneByOne.replies.begin() + static_cast<long>(row.requests.size())));
    }
    // Each request acts before the next is read: what one changes, the next one shows.
    const PerlRun ordered = PerlWith("-t", "viewer", "v",
                                     {Request("disable_alerts"), Request("getstatus"), Request("enable_alerts"),
                                      Request("getstatus")});
    ASSERT_EQ(ordered.replies.size(), 4u);
    EXPECT_EQ(ordered.replies[0], "200\nAlerts disabled.\n\r");
    EXPECT_NE(ordered.replies[1].find("\nalerts=0\n"), std::string::npos) << ordered.replies[1];
    EXPECT_EQ(ordered.replies[2], "200\nAlerts enabled.\n\r");
    EXPECT_NE(ordered.replies[3].find("\nalerts=1\n"), std::string::npos) << ordered.replies[3];
    EXPECT_EQ(norvan.LogCount("Invalid init packet"), 0) << norvan.SystemLog();
}

// A client that closes its sending side after its last request (as a pipe that ends does) still reads:
// every frame that came whole before it is answered, the login included, and then the server closes.
TEST_F(RciService, AHalfCloseEndsTheRequestsNotTheAnswers) {
    Start();
    const std::vector<std::string> three = {Request("getstatus"), Request("showfolders"), Request("help")};
    const PerlRun reference = Perl("admin", "adm1n", three);
    ASSERT_EQ(reference.replies.size(), 3u);
    std::vector<std::string> answered = reference.replies;
    answered.push_back("CLOSED");
    for (const char* options : {"-h", "-t -h", "-p -h"}) {
        SCOPED_TRACE(options);
        const PerlRun run = PerlWith(options, "admin", "adm1n", three);
        EXPECT_EQ(run.login, "200\nHello Ann Admin\n\r");
        EXPECT_EQ(run.replies, answered);
    }
    // A login alone, then the half-close at once: the correct one is answered at once, a refused one after
    // its delay, like any other.
    const int refusedBefore = norvan.LogCount("RCI Authorization failed: Invalid user name or password. Operator: admin");
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "correct login" : "wrong password");
        const auto started = std::chrono::steady_clock::now();
        const PerlRun run = PerlWith("-h", "admin", right ? "adm1n" : "wrong", {});
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.login, right ? "200\nHello Ann Admin\n\r" : "602\nInvalid user name or password\n\r");
        EXPECT_EQ(run.replies, std::vector<std::string>{"CLOSED"});
        if (!right) {
            EXPECT_GE(ms, 2000) << "a refusal is answered after its delay";
        }
    }
    EXPECT_TRUE(norvan.WaitForLog("RCI Authorization failed: Invalid user name or password. Operator: admin",
                                  refusedBefore + 1))
        << norvan.SystemLog();
}

// Correct logins that each close their sending side at once hold no logged-in place: with MaxClients 4, six
// of them, their connections still open and unread, keep out no operator who logs in right after.
TEST_F(RciService, LoginsThatHalfCloseAtOnceKeepNoOperatorOut) {
    Start(4, 300);
    std::vector<int> halfClosed;
    for (int i = 0; i < 6; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        std::string key, packet;
        BuildRCILogin("admin", "adm1n", key, packet);
        ASSERT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
        ::shutdown(fd, SHUT_WR);
        halfClosed.push_back(fd);
    }
    const PerlRun op = Perl("admin", "adm1n", {Request("getstatus")});
    EXPECT_EQ(op.login, "200\nHello Ann Admin\n\r");
    ASSERT_EQ(op.replies.size(), 1u);
    EXPECT_EQ(ReplyCode(op.replies[0]), 200);
    // Each of the six got its answer, and then the end of its connection.
    for (const int fd : halfClosed) {
        std::string got;
        char buf[256];
        for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 5000) > 0;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(got, PlainFrame("200\nHello Ann Admin\n\r"));
        ::close(fd);
    }
    EXPECT_EQ(norvan.LogCount("Maximum number of connections reached"), 0) << norvan.SystemLog();
}

// An operator who stays logged in, through the program's own client of the remote control.
struct LoggedInOperator {
    TRciSocket socket;
    std::string key;  // the session's
    std::string reply;
    LoggedInOperator(int port, const std::string& name, const std::string& password) {
        std::string packet, error;
        socket.Connect("127.0.0.1", port, 5000);
        BuildRCILogin(name, password, key, packet);
        RCIRequest(socket, 5000, packet, reply, error, "");
        if (!error.empty()) reply = error;
    }
};

// A correct login whose client closes its sending side at once is recorded as every successful login is:
// alone, it leaves its one "established" line in the system log and no count of lines not written (its
// counters and its operator's line: test_front's RciServerTest.ACorrectLoginWhoseClientHalfClosesAtOnce*).
TEST_F(RciService, ACorrectLoginThatHalfClosesAloneIsRecorded) {
    Start(4, 300);
    const PerlRun run = PerlWith("-h", "admin", "adm1n", {});
    EXPECT_EQ(run.login, "200\nHello Ann Admin\n\r");
    EXPECT_EQ(run.replies, std::vector<std::string>{"CLOSED"});
    EXPECT_TRUE(norvan.WaitForLog("RCI connection established. Operator: admin")) << norvan.SystemLog();
    // The next ticks would write a count of lines held back: there is none.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(norvan.LogCount("RCI connection established. Operator: admin"), 1) << norvan.SystemLog();
    EXPECT_EQ(norvan.LogCount(" more connection(s) established"), 0) << norvan.SystemLog();
    // The session it opened has ended: it holds no place from the next operator.
    const PerlRun next = Perl("admin", "adm1n", {Request("getstatus")});
    EXPECT_EQ(next.login, "200\nHello Ann Admin\n\r");
}

namespace {

// The lines of log containing text: how many, the logins they account for (1 for a line of its own, n for
// "RCI: n more connection(s) established..."), and the most of them that begin with the same time stamp (the
// text before the first tab, which ends in the second).
struct LoginLines {
    long lines = 0, logins = 0, mostInOneSecond = 0;
};
LoginLines LinesNaming(const std::string& log, const std::string& text) {
    LoginLines found;
    std::map<std::string, long> perStamp;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) == std::string::npos) continue;
        if (line.back() == '\r') line.pop_back();
        // "[time stamp]<tab>Sys<tab>message"
        const size_t tab = line.find('\t');
        const size_t last = line.rfind('\t');
        const std::string message = last == std::string::npos ? line : line.substr(last + 1);
        ++found.lines;
        if (message.rfind("RCI connection established. Operator: ", 0) == 0) ++found.logins;
        else if (message.rfind("RCI: ", 0) == 0 && message.find(" more connection(s) established. ") != std::string::npos)
            found.logins += std::stol(message.substr(5));
        else ADD_FAILURE() << "not a line of established logins: " << line;
        found.mostInOneSecond = std::max(found.mostInOneSecond, ++perStamp[line.substr(0, tab == std::string::npos ? 0 : tab)]);
    }
    return found;
}

}  // namespace

// Every successful login is named in the system log with its operator: "admin" and "viewer" a tenth of a second
// apart on lines of their own, which no count follows; twenty logins of "admin" one after another, as fast as
// they go, in its line and a count that names it and its address, which together account for the twenty, at
// most two or three lines of them a second.
TEST_F(RciService, EachLoginIsNamedAndABurstIsCountedWithItsOperator) {
    Start(25, 300);
    {
        LoggedInOperator admin(port, "admin", "adm1n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        LoggedInOperator viewer(port, "viewer", "v");
        EXPECT_EQ(admin.reply, "200\nHello Ann Admin\n\r");
        EXPECT_EQ(viewer.reply, "200\nHello viewer\n\r");
    }
    EXPECT_TRUE(norvan.WaitForLog("RCI connection established. Operator: viewer")) << norvan.SystemLog();
    // The ticks after them would write a count: there is none.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (const char* op : {"admin", "viewer"}) {
        const LoginLines named = LinesNaming(norvan.SystemLog(), std::string("Operator: ") + op);
        EXPECT_EQ(named.lines, 1) << op << "\n" << norvan.SystemLog();
        EXPECT_EQ(named.logins, 1) << op;
    }
    EXPECT_EQ(norvan.LogCount(" more connection(s) established"), 0) << norvan.SystemLog();

    const size_t before = norvan.SystemLog().size();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        LoggedInOperator admin(port, "admin", "adm1n");
        EXPECT_EQ(admin.reply, "200\nHello Ann Admin\n\r") << i;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(norvan.WaitForEstablished(22)) << norvan.SystemLog();
    // A count is written at the tick after its second, or the one after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const std::string burst = norvan.SystemLog().substr(before);
    const LoginLines admin = LinesNaming(burst, "Operator: admin");
    std::cout << "[ figures  ] 20 logins of admin in " << seconds << " s: " << admin.lines << " lines, at most "
              << admin.mostInOneSecond << " in one second" << std::endl;
    EXPECT_EQ(admin.logins, 20) << burst;
    EXPECT_EQ(LinesNaming(burst, "Operator: ").lines, admin.lines) << burst;
    EXPECT_GE(LinesNaming(burst, " more connection(s) established. Operator: admin from 127.0.0.1").lines, 1) << burst;
    EXPECT_LE(admin.mostInOneSecond, 3) << burst;
    EXPECT_LE(admin.lines, 2 * (static_cast<long>(seconds) + 2)) << burst;
}

namespace {

// Connects to port, sends a frame's length field alone and waits (5 s at most) until the server ends the
// connection; true when it did.
bool AnnounceAndWaitForTheEnd(int port, uint32_t announced) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    bool ended = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const unsigned char length[4] = {
            static_cast<unsigned char>(announced), static_cast<unsigned char>(announced >> 8),
            static_cast<unsigned char>(announced >> 16), static_cast<unsigned char>(announced >> 24)};
        (void)!::send(fd, length, sizeof length, MSG_NOSIGNAL);
        char c;
        for (pollfd p{fd, POLLIN, 0}; !ended && ::poll(&p, 1, 5000) > 0;) {
            const ssize_t n = ::recv(fd, &c, 1, 0);
            ended = n <= 0;
        }
    }
    ::close(fd);
    return ended;
}

// How many of the lines of the system log's text log name a frame too long before a login, by its
// announced length, and how many the count lines ("RCI: <n> more connection(s) rejected") hold.
struct TooLongAccount {
    std::map<uint32_t, int> named;
    long counted = 0;
    size_t lastCountAt = std::string::npos;  // where the last count line begins
};
TooLongAccount AccountTooLong(const std::string& log) {
    TooLongAccount a;
    std::istringstream lines(log);
    size_t at = 0;
    for (std::string line; std::getline(lines, line); at += line.size() + 1) {
        const std::string mark = " .. closed: a frame of ";
        if (const size_t m = line.find(mark); m != std::string::npos)
            ++a.named[static_cast<uint32_t>(std::stoul(line.substr(m + mark.size())))];
        const size_t counted = line.find("RCI: ");
        if (counted != std::string::npos && line.find(" more connection(s) rejected") != std::string::npos) {
            a.counted += std::atol(line.c_str() + counted + 5);
            a.lastCountAt = at;
        }
    }
    return a;
}

}  // namespace

// Four frames announcing more than a login before it (513, 2^31, 2^32-2 and 2^32-1 bytes), each from a
// connection of its own, then a stop of the remote control in the same second: every frame has its line in
// the system log or is counted in one, and the count comes before "RCI disabled". A stop writes what the
// one-line-a-second limit counted: SIGTERM, reload_cfg switching the remote control off, and reload_cfg
// moving it (no "RCI disabled" there; the count is written at the move).
TEST_F(RciService, OverLongFramesBeforeALoginAreEachAccountedForAtEveryStop) {
    const uint32_t lengths[] = {513, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (const char* stop : {"reload_cfg switching it off", "reload_cfg moving it", "SIGTERM"}) {
        SCOPED_TRACE(stop);
        const std::string how = stop;
        Start(4, 300);
        std::unique_ptr<LoggedInOperator> op;
        if (how != "SIGTERM") {
            op = std::make_unique<LoggedInOperator>(port, "admin", "adm1n");
            ASSERT_EQ(op->reply, "200\nHello Ann Admin\n\r");
        }
        // Refused connections are logged at most once a second: the frames come when a line may be written.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const size_t from = norvan.SystemLog().size();
        const auto started = std::chrono::steady_clock::now();
        for (const uint32_t length : lengths) EXPECT_TRUE(AnnounceAndWaitForTheEnd(port, length)) << length;
        const int newPort = FreePort();
        if (how == "SIGTERM") {
            EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        } else {
            {
                TIniFile ini(home.File("norvan.ini"));
                if (how == "reload_cfg switching it off") ini.WriteBool("RCI", "Enabled", false);
                else ini.WriteInteger("RCI", "Port", newPort);
                ini.UpdateFile();
            }
            std::string reply, error;
            RCIRequest(op->socket, 10000, EncryptFramed("reload_cfg\n\r", op->key, 4), reply, error, op->key);
            EXPECT_EQ(reply, "200\nSettings reloaded\n\r") << error;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (how == "reload_cfg switching it off") {
            EXPECT_TRUE(norvan.WaitForLog("\tRCI disabled"));
        }
        if (how == "reload_cfg moving it") {
            const int before = port;
            port = newPort;
            EXPECT_EQ(PerlOnceListening("admin", "adm1n", {Request("getstatus")}).login, "200\nHello Ann Admin\n\r");
            port = before;
        }
        const std::string log = norvan.SystemLog().substr(from);
        const TooLongAccount a = AccountTooLong(log);
        long named = 0;
        for (const auto& [length, lines] : a.named) named += lines;
        std::cout << "[ figures  ] " << stop << " " << seconds << " s after the first of four frames too long: "
                  << named << " named, " << a.counted << " counted" << std::endl;
        EXPECT_EQ(named + a.counted, 4) << log;
        EXPECT_EQ(a.named.count(513), 1u) << log;
        for (const auto& [length, lines] : a.named) {
            EXPECT_NE(std::find(std::begin(lengths), std::end(lengths), length), std::end(lengths)) << length;
        }
        if (how != "reload_cfg moving it") {
            const size_t disabled = log.find("\tRCI disabled");
            ASSERT_NE(disabled, std::string::npos) << log;
            if (a.counted > 0) {
                EXPECT_LT(a.lastCountAt, disabled) << log;
            }
            EXPECT_EQ(log.find(" more connection(s) rejected", disabled), std::string::npos) << log;
        }
        op.reset();
        if (how != "SIGTERM") {
            EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        }
    }
}

// --- user-defined variables ---

// loaduservariables of a udvmacro.lst that is damaged (built here with Python's struct, not by the
// program's writer): "300", the message, then the note of what was read on the same line, its line break
// written "%0D%0A", and nothing after that line. A file that gives no variable leaves those in force; one
// that gives some (one record of the three its count announces) replaces them with what it gave.
TEST_F(RciService, LoadingADamagedVariablesFileAnswersOnTwoLinesWithItsNoteEncoded) {
    const auto files = nvtest::PythonFiles(R"(
K = KEYS["udv"]
emit(frame("YqNvXyz", 5, 0), "signature")
emit(frame("YqNvUdv", 6, 0), "version")
emit(frame("YqNvUdv", 5, 3) + ks("udv_a", K) + ks("1", K), "count")
)");
    const auto noRecord = [&](const char* file) {
        return "no record of the file's " + std::to_string(files.at(file).size()) +
               " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.";
    };
    const struct {
        const char* what;
        const char* file;
        const char* message;
        std::string read;   // after "Read: "
        std::string shown;  // showuservariables afterwards
    } cases[] = {
        {"a wrong signature", "signature", "File is corrupt, or is not a UDV file", noRecord("signature"),
         "200\nudv_kept\tyes%0D%0A\n\r"},
        {"a wrong version", "version", "Unsupported file version, please download the latest version of Norvane",
         noRecord("version"), "200\nudv_kept\tyes%0D%0A\n\r"},
        {"a count of three and one record", "count", "Cannot read UDV list. File may be corrupt",
         "all " + std::to_string(files.at("count").size()) +
             " bytes of the file, which hold 1 of the 3 records it announces. The next save keeps its bytes beside "
             "it.",
         "200\nudv_a\t1%0D%0A\n\r"},
    };
    Start();
    ASSERT_EQ(Perl("viewer", "v", {Request("setuservariable", {"kept", "yes"})}).replies,
              std::vector<std::string>{"200\n\n\r"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = files.at(c.file);
        nv::WriteFileAtomic(home.File("udvmacro.lst"), bytes);
        const PerlRun run = Perl("viewer", "v", {Request("loaduservariables"), Request("showuservariables")});
        ASSERT_EQ(run.replies.size(), 2u);
        const std::string expected = "300\nCannot load UDV list. " + std::string(c.message) + "%0D%0ARead: " + c.read + "\n\r";
        EXPECT_EQ(run.replies[0], expected) << Hex(run.replies[0]);
        // Two lines: the code, the message; then the reply's LF CR end.
        EXPECT_EQ(std::count(run.replies[0].begin(), run.replies[0].end(), '\n'), 2) << run.replies[0];
        EXPECT_EQ(std::count(run.replies[0].begin(), run.replies[0].end(), '\r'), 1) << run.replies[0];
        EXPECT_EQ(run.replies[1], c.shown);
    }
}

// Variables lists whose header and bytes disagree (built with Python's struct): a list of four cut after
// its second record is in place at start; its two variables are there, as they are after
// loaduservariables of it, which answers 300 with what was read and what was not (variables announced
// are missing). A count one below the three records, -1, 0x80000000, and bytes after the last record
// lack no variable announced: loaduservariables answers 200 and keeps the variables read. Either way
// saveuservariables keeps the file's former bytes beside it byte for byte and names them in the log.
TEST_F(RciService, AVariablesListReadInPartKeepsItsVariablesAndItsBytes) {
    const auto files = nvtest::PythonFiles(R"(
K = KEYS["udv"]
recs = [ks("udv_" + n, K) + ks(v, K) for n, v in (("a", "1"), ("b", "2"), ("c", "3"), ("d", "4"))]
emit(frame("YqNvUdv", 5, 4) + recs[0] + recs[1], "cut")
emit(frame("YqNvUdv", 5, 2) + b"".join(recs[:3]), "lower")
emit(frame("YqNvUdv", 5, -1) + b"".join(recs[:3]), "minus1")
emit(frame("YqNvUdv", 5, -0x80000000) + b"".join(recs[:3]), "lowest")
emit(frame("YqNvUdv", 5, 3) + b"".join(recs[:3]) + b"\x07\x00\x00\x00tail", "append")
)");
    const std::string list = home.File("udvmacro.lst");
    const std::string copy = home.File("udvmacro.damaged.~nv");
    const std::string two = "200\nudv_a\t1%0D%0Audv_b\t2%0D%0A\n\r";
    const std::string three = "200\nudv_a\t1%0D%0Audv_b\t2%0D%0Audv_c\t3%0D%0A\n\r";
    const auto size = [&](const char* name) { return std::to_string(files.at(name).size()); };
    const struct {
        const char* file;
        std::string note;  // after "Read: " in the 300 answer; empty: the answer is 200
        std::string shown;
    } cases[] = {
        {"cut",
         "all " + size("cut") + " bytes of the file, which hold 2 of the 4 records it announces. The next save keeps "
                                "its bytes beside it.",
         two},
        {"lower", "", two},
        {"minus1", "", three},
        {"lowest", "", three},
        {"append", "", three},
    };

    nv::WriteFileAtomic(list, files.at("cut"));
    Start();
    ASSERT_EQ(Perl("viewer", "v", {Request("showuservariables")}).replies, std::vector<std::string>{two});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(copy);
        const std::string bytes = files.at(c.file);
        nv::WriteFileAtomic(list, bytes);
        const size_t kept = c.shown == two ? 2 : 3;
        const std::string line = "was saved with the " + std::to_string(kept) +
                                 " records read; its former bytes are kept in \"";
        const int logged = norvan.LogCount(line);
        const PerlRun run = Perl("viewer", "v",
                                 {Request("loaduservariables"), Request("showuservariables"),
                                  Request("saveuservariables"), Request("loaduservariables"),
                                  Request("showuservariables")});
        ASSERT_EQ(run.replies.size(), 5u);
        EXPECT_EQ(run.replies[0], c.note.empty() ? std::string("200\n\n\r")
                                                 : "300\nCannot load UDV list. Cannot read UDV list. File may be corrupt%0D%0ARead: " +
                                                       c.note + "\n\r");
        EXPECT_EQ(run.replies[1], c.shown);
        EXPECT_EQ(run.replies[2], "200\n\n\r");
        EXPECT_EQ(nv::ReadWholeFile(copy), bytes);
        // The list saved is read whole, with the variables kept.
        EXPECT_EQ(run.replies[3], "200\n\n\r");
        EXPECT_EQ(run.replies[4], c.shown);
        ASSERT_TRUE(norvan.WaitForLog(line, logged + 1)) << norvan.SystemLog();
        const std::string log = norvan.SystemLog();
        EXPECT_NE(log.find("udvmacro.damaged.~nv\""), std::string::npos) << log;
    }
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
}

// setuservariable with a name of 65,533 bytes: stored with "udv_" in front it would be 65,537, more than a
// list file holds, so it is refused with 501 as a value that long is, and the list still saves.
TEST_F(RciService, AVariableWhoseStoredNameWouldNotFitIsRefusedAndTheListStillSaves) {
    Start();
    const std::string request = home.File("long-name.request");
    nv::WriteFileAtomic(request, Request("setuservariable", {std::string(65533, 'n'), "v"}));
    const std::string fits = home.File("fitting-name.request");
    nv::WriteFileAtomic(fits, Request("setuservariable", {std::string(65531, 'f'), "v"}));
    const PerlRun run = Perl("viewer", "v",
                             {"@" + Hex(request), Request("saveuservariables"), "@" + Hex(fits),
                              Request("saveuservariables")});
    ASSERT_EQ(run.replies.size(), 4u);
    EXPECT_EQ(run.replies[0],
              "501\nThe variable's name as stored (\"udv_\" and the name) is 65537 bytes long; a list file holds "
              "texts of at most 65535 bytes\n\r");
    EXPECT_EQ(run.replies[1], "200\n\n\r");
    // "udv_" and 65,531 bytes: 65,535, the most a list file holds.
    EXPECT_EQ(run.replies[2], "200\n\n\r");
    EXPECT_EQ(run.replies[3], "200\n\n\r");
    const std::string saved = nvtest::RunPython(std::string(nvtest::kListFilePrelude) + R"(
data = open(sys.argv[1], "rb").read()
p = 0
def take(n):
    global p
    b = data[p:p + n]; p += n
    return b
n, = struct.unpack("<i", take(4)); take(n)
version, count = struct.unpack("<Hi", take(6))
names = []
for _ in range(count):
    n, = struct.unpack("<i", take(4)); names.append(n); take(n)
    n, = struct.unpack("<i", take(4)); take(n)
print(count, " ".join(str(n) for n in names), len(data) - p)
)", {home.File("udvmacro.lst")});
    EXPECT_EQ(saved, "1 65535 0");
}

// A connection that connects and says nothing, from a loopback address of its own choosing.
class HeldConnection {
public:
    HeldConnection(int port, const std::string& from) : fd_(nvtest::ConnectFrom(from, port)), connected_(fd_ >= 0) {}
    ~HeldConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(RciService, ConnectionsThatNeverLogInDoNotLockTheOperatorsOut) {
    Start(4, 300);
    const struct {
        const char* what;
        int held;
        bool spread;  // from 127.0.0.2 onwards, one address each; else from the operator's 127.0.0.1
    } rows[] = {
        {"4 from the operator's address", 4, false},
        {"100 from the operator's address", 100, false},
        {"100 from 100 other addresses", 100, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Refused connections are logged at most once a second: the first of this row is.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const std::string gaveWay = " .. closed: too many connections not logged in";
        const std::string counted = " more connection(s) rejected";
        const int gaveWayBefore = norvan.LogCount(gaveWay) + norvan.LogCount(counted);
        std::vector<std::unique_ptr<HeldConnection>> held;
        for (int i = 0; i < row.held; ++i) {
            const std::string from = row.spread ? "127.0.0." + std::to_string(2 + i) : "127.0.0.1";
            held.push_back(std::make_unique<HeldConnection>(port, from));
            ASSERT_TRUE(held.back()->Connected()) << i;
        }
        // Every connection has reached the server before the operator comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto since = std::chrono::steady_clock::now();
        const PerlRun op = Perl("admin", "adm1n", {Request("getstatus")});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        EXPECT_EQ(op.login, "200\nHello Ann Admin\n\r");
        ASSERT_EQ(op.replies.size(), 1u);
        EXPECT_EQ(ReplyCode(op.replies[0]), 200) << op.replies[0];
        EXPECT_LT(seconds, 5.0);
        if (row.held > 4) {
            // Those that gave way are named where refused connections are (one line a second, the
            // others counted in the next second's line).
            bool named = false;
            for (int i = 0; i < 300 && !named; ++i) {
                named = norvan.LogCount(gaveWay) + norvan.LogCount(counted) > gaveWayBefore;
                if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(named) << norvan.SystemLog();
        }
    }
}

TEST_F(RciService, AConnectionThatDoesNotLogInIsClosedAfterItsLoginTime) {
    Start(4, 300);
    for (const bool trickles : {false, true}) {
        SCOPED_TRACE(trickles ? "a byte every second" : "silent");
        HeldConnection held(port, "127.0.0.1");
        ASSERT_TRUE(held.Connected());
        const auto since = std::chrono::steady_clock::now();
        std::string received;
        bool sentLength = false;
        for (bool open = true; open;) {
            pollfd p{held.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 1000) > 0) {
                char buf[256];
                const ssize_t n = ::recv(held.Fd(), buf, sizeof buf, 0);
                if (n <= 0) open = false;
                else received.append(buf, static_cast<size_t>(n));
            } else if (trickles) {
                // A frame that announces 64 bytes and gets one a second: never whole within the login time.
                if (received.empty() && !sentLength) (void)!::send(held.Fd(), "\x40\0\0\0", 4, MSG_NOSIGNAL);
                else (void)!::send(held.Fd(), "a", 1, MSG_NOSIGNAL);
                sentLength = true;
            }
            if (std::chrono::steady_clock::now() - since > std::chrono::seconds(40)) break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        // Its own short time, not the 300 seconds of [RCI] Timeout: the inactivity notice, then the end.
        EXPECT_GE(seconds, 14.0);
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(received, EncryptFramed("303\n\r", "", 4));
    }
    EXPECT_TRUE(norvan.WaitForLog("IP Connection from 127.0.0.1 .. closed: no login within 15 s", 2))
        << norvan.SystemLog();
}

TEST_F(RciService, ATimeoutOfZeroOrBelowIsNamedAndSessionsStayOpen) {
    for (const int timeout : {0, -1}) {
        SCOPED_TRACE("Timeout=" + std::to_string(timeout));
        Start(4, timeout);
        // Once every connection was dropped at once without a word; now the default holds.
        const PerlRun run = Perl("admin", "adm1n", {Request("getstatus"), Request("getstatus")});
        EXPECT_EQ(run.login, "200\nHello Ann Admin\n\r");
        ASSERT_EQ(run.replies.size(), 2u);
        EXPECT_EQ(ReplyCode(run.replies[0]), 200);
        EXPECT_EQ(ReplyCode(run.replies[1]), 200);
        // Named where the service's messages go (standard error here, without a journal).
        if (::access("/run/systemd/journal/socket", F_OK) != 0 && ::access("/dev/log", F_OK) != 0) {
            EXPECT_NE(norvan.Output().find(home.File("norvan.ini") + ": [RCI] Timeout=" + std::to_string(timeout) +
                                           " is not a number from 1 to 36000; 300 is used."),
                      std::string::npos)
                << norvan.Output();
        }
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    }
    // reload_cfg names such a value in the system log, where the remote operator can read it.
    Start(4, 300);
    {
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("RCI", "Timeout", -7);
        ini.UpdateFile();
    }
    EXPECT_EQ(Perl("admin", "adm1n", {Request("reload_cfg"), Request("getstatus")}).replies.at(0),
              "200\nSettings reloaded\n\r");
    EXPECT_TRUE(norvan.WaitForLog(home.File("norvan.ini") + ": [RCI] Timeout=-7 is not a number from 1 to 36000; 300 is used."))
        << norvan.SystemLog();
    const PerlRun after = Perl("admin", "adm1n", {Request("getstatus")});
    ASSERT_EQ(after.replies.size(), 1u);
    EXPECT_EQ(ReplyCode(after.replies[0]), 200);
}

TEST_F(RciService, AFifthOperatorIsRefusedWhileFourAreLoggedIn) {
    Start(4, 300);
    std::vector<std::unique_ptr<LoggedInOperator>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<LoggedInOperator>(port, "admin", "adm1n"));
        ASSERT_EQ(held.back()->reply, "200\nHello Ann Admin\n\r") << i;
    }
    const PerlRun fifth = Perl("admin", "adm1n", {Request("getstatus")});
    EXPECT_EQ(fifth.login, "CLOSED");
    EXPECT_TRUE(norvan.WaitForLog("IP Connection from 127.0.0.1 .. Rejected"));
    // Once one of the four has gone, there is room again.
    held.pop_back();
    PerlRun next;
    for (int attempt = 0; attempt < 100 && ReplyCode(next.login) != 200; ++attempt) {
        next = Perl("admin", "adm1n", {Request("getstatus")});
        if (ReplyCode(next.login) != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(next.login, "200\nHello Ann Admin\n\r");
}

TEST_F(RciService, AnIdleSessionGetsTheEncryptedTimeoutNoticeAndIsClosed) {
    Start(4, 2);
    // Logged in, then silent: the next frame is the notice (the client deciphers it under the session
    // key), and the one after it is the end of the connection.
    const PerlRun run = Perl("viewer", "v", {Request("getstatus"), "-", "-"});
    EXPECT_EQ(run.login, "200\nHello viewer\n\r");
    ASSERT_EQ(run.replies.size(), 3u);
    EXPECT_EQ(ReplyCode(run.replies[0]), 200);
    EXPECT_EQ(run.replies[1], "303\n\r");
    EXPECT_EQ(run.replies[2], "CLOSED");
}

TEST_F(RciService, ReloadCfgAppliesTheRemoteControlSettingsAfterItsReply) {
    Start();
    // A new port: the reply comes on the old connection, then the server moves.
    const int oldPort = port;
    const int newPort = FreePort();
    {
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("RCI", "Port", newPort);
        ini.UpdateFile();
    }
    EXPECT_EQ(Perl("admin", "adm1n", {Request("reload_cfg")}).replies,
              std::vector<std::string>{"200\nSettings reloaded\n\r"});
    port = newPort;
    EXPECT_EQ(PerlOnceListening("admin", "adm1n", {Request("getstatus")}).login, "200\nHello Ann Admin\n\r");
    TSyncSocket old;
    EXPECT_THROW(old.Connect("127.0.0.1", oldPort, 3000), EYQSyncSockError);

    // Switched off: the request that did it is still answered, then the server closes.
    {
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteBool("RCI", "Enabled", false);
        ini.UpdateFile();
    }
    EXPECT_EQ(Perl("admin", "adm1n", {Request("reload_cfg")}).replies,
              std::vector<std::string>{"200\nSettings reloaded\n\r"});
    EXPECT_TRUE(norvan.WaitForLog("\tRCI disabled"));
    TSyncSocket after;
    EXPECT_THROW(after.Connect("127.0.0.1", newPort, 3000), EYQSyncSockError);
    EXPECT_FALSE(norvan.Ended(0));
}

// After reload_app the program starts its own file again without the first start's switches: a service
// (outside systemd) as a service, an application with no parameters at all, so "/t" waits no more.
TEST_F(RciService, ReloadAppStartsTheProgramAgain) {
    ::unsetenv("INVOCATION_ID");
    struct Cleanup {
        const nvtest::TempHome& home;
        ~Cleanup() { nvtest::KillProgramsIn(home.Path()); }
    } cleanup{home};
    const struct {
        const char* name;
        bool asService;
        std::vector<std::string> switches;
        std::vector<std::string> again;
    } rows[] = {
        {"service", true, {"/stop", "/errorhandler=ignore"}, {"/service"}},
        {"application", false, {"/t", "/stop", "/normal"}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Start(4, 300, r.asService, r.switches);
        const int enabledBefore = norvan.LogCount("\tRCI enabled");
        const int disabledBefore = norvan.LogCount("\tRCI disabled");
        EXPECT_EQ(Perl("admin", "adm1n", {Request("reload_app")}).replies,
                  std::vector<std::string>{"200\nNorvane will be restarted.\n\r"});
        ASSERT_TRUE(norvan.Ended(30000)) << norvan.Output();
        EXPECT_EQ(norvan.ExitCode(), 0);
        // The new instance answers on the same port with the same list.
        PerlRun again;
        for (int attempt = 0; attempt < 300 && ReplyCode(again.login) != 200; ++attempt) {
            try {
                again = Perl("admin", "adm1n", {Request("getstatus")});
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_EQ(again.login, "200\nHello Ann Admin\n\r") << norvan.SystemLog();
        const auto running = nvtest::ProgramArgsIn(home.Path());
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0], r.again);
        ASSERT_EQ(again.replies.size(), 1u);
        EXPECT_NE(again.replies[0].find("\nfile loaded=" + list + "\n"), std::string::npos) << again.replies[0];
        EXPECT_EQ(Perl("admin", "adm1n", {Request("terminate")}).replies,
                  std::vector<std::string>{"200\nNorvane will be terminated.\n\r"});
        // It ends in turn: its last "RCI disabled" follows a second "RCI enabled".
        EXPECT_TRUE(norvan.WaitForLog("\tRCI disabled", disabledBefore + 2)) << norvan.SystemLog();
        EXPECT_EQ(norvan.LogCount("\tRCI enabled"), enabledBefore + 1);
        for (int i = 0; i < 100 && !nvtest::ProgramArgsIn(home.Path()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Ending the program: the service by its stop, the application (headless here) by its close.
TEST_F(RciService, TerminateEndsTheProgramAfterItsReply) {
    for (const bool asService : {true, false}) {
        SCOPED_TRACE(asService ? "service" : "application");
        Start(4, 300, asService);
        const int disabledBefore = norvan.LogCount("\tRCI disabled");
        const PerlRun run = Perl("admin", "adm1n", {Request("terminate")});
        EXPECT_EQ(run.replies, std::vector<std::string>{"200\nNorvane will be terminated.\n\r"});
        ASSERT_TRUE(norvan.Ended(30000)) << norvan.Output();
        EXPECT_EQ(norvan.ExitCode(), 0) << norvan.Output();
        EXPECT_EQ(norvan.LogCount("\tRCI disabled"), disabledBefore + 1) << norvan.SystemLog();
    }
}

// SIGTERM (the end of a desktop session, kill) is a request from outside to end, as "terminate" is: a
// list changed since it was loaded is saved without a question, by the window and by the program
// without a display alike. The change comes over the remote control; the file is read back by the
// independent reader.
TEST_F(RciService, SigtermSavesTheChangedListWithoutAQuestion) {
    // A fresh installation's program folder (its lists: no box at the start), with this test's operators.
    nvtest::RunTool(std::string("'") + NV_SAMPLE_HOME_PROGRAM + "' '" + home.Path() + "'");
    WriteOperators();
    std::filesystem::create_directories(home.File("config/norvane"));
    nv::WriteFileAtomic(home.File("config/norvane/registry.ini"), "[Software\\Tarnwell\\Norvane 4]\nOptWizardVer=1\n");
    ::setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "window (offscreen)" : "no display");
        WriteList();
        if (window) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("DISPLAY", ":0", 1);
        } else {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        Start(4, 300, false);
        ::unsetenv("DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        EXPECT_EQ(Perl("viewer", "v", {Request("disabletest", {"gateway"})}).replies,
                  std::vector<std::string>{"200\ncommand has been applied to 1 test item(s)\n\r"});
        ASSERT_TRUE(nvtest::WaitForSignalCaught(norvan.Pid(), SIGTERM));
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        EXPECT_EQ(norvan.Output().find("Save now?"), std::string::npos) << norvan.Output();
        const auto tests = nvtest::ReadNvlWithPython(list);
        ASSERT_EQ(tests.size(), 6u);
        for (const auto& t : tests) {
            const bool disabled = t.Common.at("Title") == "gateway" || t.Common.at("Title") == "pc1";
            EXPECT_EQ(t.Common.at("Disabled"), disabled ? "1" : "0") << t.Common.at("Title");
        }
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
