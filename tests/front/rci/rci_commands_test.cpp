#include "front/rci/rci_commands.h"

#include <gtest/gtest.h>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "core/base/strings.h"
#include "engine/net/ip_helpers.h"
#include "tests/front/rci_fixture.h"

using namespace nv;
using nvtest::RecordingHost;
using nvtest::StandardTree;

namespace {

constexpr TUserRights kAllRights = 0x1FFF;

struct RciCommandsTest : ::testing::Test {
    RecordingHost host;
    StandardTree tree{host};
    TRciCommandProcessor processor{host};
    TRciSession session{host};

    RciCommandsTest() { LogIn(kAllRights); }
    void LogIn(TUserRights rights) {
        session.Operator.Name = "ann";
        session.Operator.Status = usEnabled;
        session.Operator.Rights = rights;
        session.CurrentFolder = tree.root;
    }
    // The request as a client sends it: command, each parameter followed by LF, then CR.
    std::string Run(const std::string& command, const std::vector<std::string>& params = {}) {
        std::string text = command + "\n";
        for (const std::string& p : params) text += p + "\n";
        const TRciReply r = processor.Execute(session, text + "\r");
        EXPECT_EQ(r.Text.substr(r.Text.size() >= 2 ? r.Text.size() - 2 : 0), "\n\r");
        return r.Text.substr(0, r.Text.size() - 2);
    }
    TCustomTest& Test(const std::string& title, int32_t folder) {
        for (int i = 0; i < host.tests.Count(); ++i)
            if (host.tests.GetTest(i)->Title == title && host.tests.GetTest(i)->FolderId == folder)
                return *host.tests.GetTest(i);
        throw std::runtime_error("no test " + title);
    }
};

// One row per command that needs a right: the bit, the request and the reply when the right is held.
struct RightRow {
    const char* command;
    std::vector<std::string> params;
    TUserRights right;
    const char* reply;
    const char* call;  // what the controller was asked to do ("" none)
};

const std::vector<RightRow>& RightRows() {
    static const std::vector<RightRow> rows{
        {"terminate", {}, 32, "200\nNorvane will be terminated.", ""},
        {"reload_app", {}, 32, "200\nNorvane will be restarted.", ""},
        {"start_monitoring", {}, 32, "200\nMonitoring started.", "start_monitoring"},
        {"stop_monitoring", {}, 32, "200\nMonitoring stopped.", "stop_monitoring"},
        {"enable_alerts", {}, 2048, "200\nAlerts enabled.", "alerts on"},
        {"disable_alerts", {}, 2048, "200\nAlerts disabled.", "alerts off"},
        {"reload_cfg", {}, 64, "200\nSettings reloaded", "reload_cfg"},
        {"disabletestsbyid", {"1"}, 8, "200\n", "disable web1"},
        {"enabletestsbyid", {"6"}, 8, "200\n", "enable pc1"},
        {"resettestsbyid", {"2"}, 16, "200\n", "reset db1"},
        {"disabletest", {"web2"}, 8, "200\ncommand has been applied to 0 test item(s)", ""},
        {"enabletest", {"pc1"}, 8, "200\ncommand has been applied to 0 test item(s)", ""},
        {"disableall", {}, 8, "200\ncommand has been applied to 0 test item(s)", ""},
        {"enableall", {}, 8, "200\ncommand has been applied to 0 test item(s)", ""},
        {"resettest", {"web1"}, 16, "200\ncommand has been applied to 0 test item(s)", ""},
        {"resetall", {}, 16, "200\ncommand has been applied to 0 test item(s)", ""},
        {"settestparam", {"web1", "timeout", "5"}, 2, "200\ncommand has been applied to 0 test item(s)", ""},
        {"replacetestparam", {"web1", "timeout", "0", "5"}, 2, "200\ncommand has been applied to 0 test item(s)",
         ""},
        {"showuservariables", {}, 2048, "200\n", ""},
        {"setuservariable", {"udv_x", "1"}, 2048, "200\n", "set udv_x=1"},
        {"saveuservariables", {}, 2048, "200\n", "save variables"},
        {"loaduservariables", {}, 2048, "200\n", "load variables"},
    };
    return rows;
}

}  // namespace

TEST_F(RciCommandsTest, EachRightIsCheckedBeforeTheCommandRuns) {
    for (const RightRow& row : RightRows()) {
        host.calls.clear();
        host.terminateRequested = host.restartRequested = false;
        LogIn(kAllRights & ~row.right);
        EXPECT_EQ(Run(row.command, row.params), "600\n") << row.command;
        EXPECT_TRUE(host.calls.empty()) << row.command;
        EXPECT_FALSE(host.terminateRequested || host.restartRequested) << row.command;

        LogIn(row.right);
        EXPECT_EQ(Run(row.command, row.params), row.reply) << row.command;
        if (*row.call) {
            ASSERT_EQ(host.calls.size(), 1u) << row.command;
            EXPECT_EQ(host.calls[0], row.call) << row.command;
        }
    }
}

TEST_F(RciCommandsTest, TerminateAndRestartOnlyRaiseTheirRequests) {
    Run("terminate");
    EXPECT_TRUE(host.terminateRequested);
    EXPECT_FALSE(host.restartRequested);
    Run("reload_app");
    EXPECT_TRUE(host.restartRequested);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RciCommandsTest, ADisabledOperatorHoldsNoRight) {
    session.Operator.Status = usDisabled;
    EXPECT_EQ(Run("start_monitoring"), "600\n");
    EXPECT_FALSE(host.monitoring);
}

TEST_F(RciCommandsTest, CommandsWithoutRightRunForEveryOperator) {
    LogIn(0);
    EXPECT_EQ(Run("folderlist"), "200\n" + host.folderBody);
    EXPECT_EQ(Run("testlist"), "200\n" + host.testBody);
    EXPECT_EQ(Run("refreshtestsbyid", {"1", "x", "999", "6"}), "200\n");
    EXPECT_TRUE(Test("web1", tree.servers).RefreshNow);
    EXPECT_FALSE(Test("pc1", tree.desktops).RefreshNow);  // disabled
    EXPECT_EQ(Run("refreshall", {"-r"}), "200\ncommand has been applied to 5 test item(s)");
    EXPECT_EQ(Run("refreshtest", {"_AllPing", "-r"}), "200\ncommand has been applied to 2 test item(s)");
    EXPECT_EQ(Run("help").substr(0, 4), "200\n");
    EXPECT_EQ(Run("getstatus").substr(0, 4), "200\n");
}

TEST_F(RciCommandsTest, GetStatusReportsTheProgramState) {
    host.monitoring = true;
    host.alertsDisabled = true;
    EXPECT_EQ(Run("GetStatus"), "200\nnv version=Advanced Norvane v 4.16\nnv running on=" + GetLocalHostName() +
                                    "\nmonitoring=1\nalerts=0\nfile loaded=/srv/norvane/lists/main.nvl\nfolders=4"
                                    "\ntests=6\nstarted at=" + RciStampText(host.startedAt) +
                                    "\ntests performed=12345678901");
}

TEST_F(RciCommandsTest, RequestFormsAndUnknownCommands) {
    EXPECT_EQ(processor.Execute(session, "getstatus").Text, "502\nEndOfTransmission signal missed\n\r");
    EXPECT_EQ(processor.Execute(session, "  \r").Text, "\n\r");  // blanks and CR: empty reply text
    EXPECT_EQ(processor.Execute(session, "getstatus\r").Text.substr(0, 4), "200\n");
    EXPECT_EQ(Run(" FooBar "), "500\nUnknown command \"foobar\". Type \"help\" to get assistance.");
    // The processor deciphers the payload under the session key.
    session.SessionKey = "0123456789abcdef";
    EXPECT_EQ(processor.HandleRequest(session, EncryptFramed("help\n\r", session.SessionKey, 0)).Text,
              "200\n" + EncodeCrLf(TRciCommandProcessor::HelpText()) + "\n\r");
}

TEST_F(RciCommandsTest, HelpTextLines) {
    const std::string help = TRciCommandProcessor::HelpText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = help.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(help.substr(start, p - start));
    lines.push_back(help.substr(start));
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(lines[0], "Available commands:");
    EXPECT_EQ(lines[2], "-- managment commands: --");
    EXPECT_EQ(lines[15], "tl | ShowTests [-r] [-s:name|-s:status|-s:testtime|-s:reply|-s:method]");
    EXPECT_EQ(lines[20], "EnableTest  <test name>|<group name> [-r]");
    EXPECT_EQ(lines[22], "ResetTest   <test name>|<group name> [-r]");
    for (int i = 23; i <= 26; ++i) EXPECT_EQ(lines[i].find('['), 12u) << lines[i];
    EXPECT_EQ(lines[27], "SetTestParam     <test name>|<group name> <param> <new value> [-r]");
    EXPECT_EQ(lines[36], "disconnect");
    EXPECT_EQ(lines[37], "");
    EXPECT_EQ(lines[38].rfind("For more information visit ", 0), 0u);
}

TEST_F(RciCommandsTest, ChangeFolderRules) {
    struct Case {
        int32_t from;
        const char* param;
        const char* reply;
        int32_t to;
    };
    const Case cases[] = {
        {tree.root, "", "501\nfolder name/path missed", tree.root},
        {tree.root, "servers", "200\nCurrent folder is Root\\Servers\\", tree.servers},
        {tree.root, "SERVERS\\web", "200\nCurrent folder is Root\\Servers\\Web\\", tree.web},
        {tree.web, "..\\", "200\nCurrent folder is Root\\Servers\\", tree.servers},
        {tree.web, "..\\..\\desktops", "200\nCurrent folder is Root\\Desktops\\", tree.desktops},
        {tree.web, "\\desktops", "200\nCurrent folder is Root\\Desktops\\", tree.desktops},  // from the root
        {tree.web, "\\", "200\nCurrent folder is Root\\", tree.root},
        // In the root the step up stops, and what is left is looked for as a subfolder name.
        {tree.root, "..\\", "501\ninvalid folder name%0D%0ACurrent folder is Root\\", tree.root},
        // The steps up stay taken when the rest is not found.
        {tree.web, "..\\nothing", "501\ninvalid folder name%0D%0ACurrent folder is Root\\Servers\\", tree.servers},
    };
    for (const Case& c : cases) {
        session.CurrentFolder = c.from;
        EXPECT_EQ(Run("cd", {c.param}), c.reply) << c.param;
        EXPECT_EQ(session.CurrentFolder, c.to) << c.param;
    }
    session.CurrentFolder = tree.root;
    EXPECT_EQ(Run("changefolder", {"desktops"}), "200\nCurrent folder is Root\\Desktops\\");
}

// When the session's folder is gone, a command that only reads (the status, the lists) is answered with
// the notice and the session is back in the root; so is a folder command, which is dropped. A command
// that changes something keeps its own reply and the change stands; the notice comes with the next
// command.
TEST_F(RciCommandsTest, ARemovedCurrentFolderIsReportedInPlaceOfAReadOrOnTheNextCommand) {
    const std::string notice =
        "300\nFolder that you have been selected doesn`t exist anymore (probably it was removed by another "
        "operator)%0D%0ACurrent folder resetted to Root\\";
    // The session stands in Desktops (made again when an earlier case removed it), which is then removed.
    const auto removeDesktops = [&] {
        if (host.folders.IndexOfId(tree.desktops) < 0) tree.desktops = host.AddFolder("Desktops", tree.root);
        session.CurrentFolder = tree.desktops;
        host.folders.Delete(host.folders.IndexOfId(tree.desktops), true);
    };
    struct Read {
        const char* command;
        std::vector<std::string> params;
    };
    const Read reads[] = {
        {"getstatus", {}}, {"folderlist", {}}, {"testlist", {}}, {"GetStatus", {}},
        {"disableall", {}}, {"fl", {}},         {"cd", {"servers"}}, {"no_such_command", {}},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.command);
        removeDesktops();
        host.calls.clear();
        EXPECT_EQ(Run(read.command, read.params), notice);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(session.CurrentFolder, tree.root);
        // Once reset, the same command is answered as usual.
        EXPECT_EQ(Run(read.command, read.params).substr(0, 4), read.command == std::string("no_such_command")
                                                                  ? "500\n"
                                                                  : "200\n");
    }

    // Every command that changes something, with the right it needs held.
    struct Change {
        const char* command;
        std::vector<std::string> params;
        const char* reply;
    };
    const Change changes[] = {
        {"terminate", {}, "200\nNorvane will be terminated."},
        {"reload_app", {}, "200\nNorvane will be restarted."},
        {"start_monitoring", {}, "200\nMonitoring started."},
        {"stop_monitoring", {}, "200\nMonitoring stopped."},
        {"enable_alerts", {}, "200\nAlerts enabled."},
        {"disable_alerts", {}, "200\nAlerts disabled."},
        {"reload_cfg", {}, "200\nSettings reloaded"},
        {"disabletestsbyid", {"1"}, "200\n"},
        {"enabletestsbyid", {"6"}, "200\n"},
        {"resettestsbyid", {"2"}, "200\n"},
        {"refreshtestsbyid", {"1"}, "200\n"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.command);
        removeDesktops();
        EXPECT_EQ(Run(change.command, change.params), change.reply);
        EXPECT_EQ(session.CurrentFolder, tree.desktops);
        EXPECT_EQ(Run("getstatus"), notice);
        EXPECT_EQ(session.CurrentFolder, tree.root);
    }
    // The changes were made: monitoring was started and stopped, alerts went off, the ids reached their tests.
    EXPECT_FALSE(host.monitoring);
    EXPECT_TRUE(host.alertsDisabled);
    EXPECT_TRUE(host.terminateRequested);
    EXPECT_TRUE(host.restartRequested);
}

TEST_F(RciCommandsTest, FolderListing) {
    Test("web1", tree.servers).Status = 1;  // good
    Test("db1", tree.servers).Status = 2;   // bad
    const std::string flat = Run("fl");
    EXPECT_EQ(flat, "200\n" + EncodeCrLf("Current folder is Root\\\r\nSubfolders:\r\n\r\n" +
                                         PadRight("Servers", 30) + "  1/1/0\r\n" + PadRight("Desktops", 30) +
                                         "  0/0/0\r\n"));
    // "-R" is recursive: the option is lower-cased.
    EXPECT_EQ(Run("showfolders", {"-R"}),
              "200\n" + EncodeCrLf("Current folder is Root\\\r\nSubfolders:\r\n\r\n" + PadRight("Servers", 30) +
                                   "  1/1/0\r\n" + PadRight(" Web", 30) + "  0/0/0\r\n" + PadRight("Desktops", 30) +
                                   "  0/0/0\r\n"));
}

TEST_F(RciCommandsTest, TestListingSortAndRecursion) {
    session.CurrentFolder = tree.servers;
    Test("web1", tree.servers).Reply = "a reply much longer than twenty";
    auto line = [](const std::string& title, const std::string& status, const std::string& reply) {
        return PadRight(title, 30) + "  " + PadRight(status, 18) + reply + "\r\n";
    };
    const std::string head = "Current folder is Root\\Servers\\\r\nTests:\r\n\r\n";
    const std::string web1 = line("web1", StatusNames[0], "a reply much longer ");
    const std::string db1 = line("db1", StatusNames[0], "");
    const std::string mail1 = line("mail1", StatusNames[0], "");
    EXPECT_EQ(Run("tl"), "200\n" + EncodeCrLf(head + web1 + db1 + mail1));
    EXPECT_EQ(Run("tl", {"-S:NAME"}), "200\n" + EncodeCrLf(head + db1 + mail1 + web1));
    // Recursion must come first: "-s:name -r" sorts but does not recurse.
    EXPECT_EQ(Run("tl", {"-s:name", "-r"}), "200\n" + EncodeCrLf(head + db1 + mail1 + web1));
    const std::string recursive = Run("showtests", {"-r", "-s:name"});
    const std::string web1http = line("web1", StatusNames[0], "");
    const std::string web2 = line("web2", StatusNames[0], "");
    EXPECT_EQ(recursive, "200\n" + EncodeCrLf(head + db1 + mail1 + web1 + web1http + web2));
    // A long title is cut to 30 characters.
    host.AddTest(0, std::string(40, 'x'), tree.desktops).Disabled = true;
    session.CurrentFolder = tree.desktops;
    EXPECT_EQ(Run("tl"), "200\n" + EncodeCrLf("Current folder is Root\\Desktops\\\r\nTests:\r\n\r\n" +
                                              line("pc1", "Disabled", "") + line(std::string(30, 'x'), "Disabled", "")));
    EXPECT_EQ(std::string(StatusNames[9]), "Disabled");
}

// The listing's reply column: the reply's first 20 characters, its CR, LF and TAB each a blank in place
// (nothing trimmed), a UTF-8 character counted as one and never cut.
TEST_F(RciCommandsTest, TestListingGivesTheReplysFirstTwentyCharacters) {
    struct TCase {
        const char* reply;
        const char* shown;
    } const cases[] = {
        {"", ""},
        {"15 ms", "15 ms"},
        {"exactly twenty chars", "exactly twenty chars"},
        {"12 ms, IP: 127.0.0.1, and more", "12 ms, IP: 127.0.0.1"},
        {"line one\r\nline two and three", "line one  line two a"},
        {"\tTAB first, then text", " TAB first, then tex"},
        {"  blanks   kept  ", "  blanks   kept  "},
        {"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nafter", "                    "},
        {"nineteen characters\xC3\xA9\xC3\xA9", "nineteen characters\xC3\xA9"},
        {"\xE2\x82\xAC 5 \xE2\x82\xAC 10 \xE2\x82\xAC 15 \xE2\x82\xAC 20 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         "\xE2\x82\xAC 5 \xE2\x82\xAC 10 \xE2\x82\xAC 15 \xE2\x82\xAC 20 \xE2\x82\xAC"},
    };
    session.CurrentFolder = tree.desktops;
    TCustomTest& pc1 = Test("pc1", tree.desktops);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reply);
        pc1.Reply = c.reply;
        EXPECT_EQ(Run("tl"), "200\n" + EncodeCrLf("Current folder is Root\\Desktops\\\r\nTests:\r\n\r\n" +
                                                  PadRight("pc1", 30) + "  " + PadRight(StatusNames[pc1.GetStatus()], 18) +
                                                  c.shown + "\r\n"));
    }
}

// A test's title and a folder's name in the listings: cut to 30 characters (a UTF-8 character counted
// once and never cut), each CR, LF and TAB a blank in place, padded to 30 characters, so every test and
// every folder keeps one line and the next column starts at the same character on each. The current
// folder's path on the line a listing or a change of folder begins with gets the same blanks, uncut.
TEST_F(RciCommandsTest, ListingsKeepEveryTestAndFolderOnOneLine) {
    struct TCase {
        const char* name;
        const char* shown;   // the first column, 30 characters
        const char* inPath;  // the folder's name in "Current folder is <path>"
    } const cases[] = {
        {"Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m", "Weird TAB CR LF \x01\x07\x1b[31mRED\x1b[0m",
         "Weird TAB CR LF \x01\x07\x1b[31mRED\x1b[0m"},
        {"a\r\nb", "a  b                          ", "a  b"},
        {"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nafter", "                              ",
         "                              after"},
        {"short", "short                         ", "short"},
        {"caf\xc3\xa9", "caf\xc3\xa9                          ", "caf\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac"},
    };
    TCustomTest& pc1 = Test("pc1", tree.desktops);
    TFolderRec& desktops = *host.folders.FindById(tree.desktops);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        desktops.Name = "Desktops";
        pc1.Title = c.name;
        pc1.Reply = "ok\r\n";
        session.CurrentFolder = tree.desktops;
        EXPECT_EQ(Run("tl"), "200\n" + EncodeCrLf("Current folder is Root\\Desktops\\\r\nTests:\r\n\r\n" +
                                                  std::string(c.shown) + "  " + PadRight("Disabled", 18) + "ok  \r\n"));
        desktops.Name = c.name;
        session.CurrentFolder = tree.root;
        EXPECT_EQ(Run("showfolders", {"-r"}),
                  "200\n" + EncodeCrLf("Current folder is Root\\\r\nSubfolders:\r\n\r\n" + PadRight("Servers", 30) +
                                       "  0/0/0\r\n" + PadRight(" Web", 30) + "  0/0/0\r\n" + c.shown + "  0/0/0\r\n"));
        // Inside that folder: its path whole, on the listings' first line and on a failed change's.
        session.CurrentFolder = tree.desktops;
        const std::string here = "Current folder is Root\\" + std::string(c.inPath) + "\\";
        EXPECT_EQ(Run("tl"), "200\n" + EncodeCrLf(here + "\r\nTests:\r\n\r\n" + c.shown + "  " +
                                                  PadRight("Disabled", 18) + "ok  \r\n"));
        EXPECT_EQ(Run("fl"), "200\n" + EncodeCrLf(here + "\r\nSubfolders:\r\n\r\n"));
        EXPECT_EQ(Run("cd", {"nowhere"}), "501\n" + EncodeCrLf("invalid folder name\r\n" + here));
    }
    // A subfolder's name follows its indent in the same 30 characters.
    desktops.Name = "Desktops";
    session.CurrentFolder = tree.root;
    host.AddFolder("Lab\tA\r\nB", tree.desktops);
    EXPECT_EQ(Run("fl", {"-r"}),
              "200\n" + EncodeCrLf("Current folder is Root\\\r\nSubfolders:\r\n\r\n" + PadRight("Servers", 30) +
                                   "  0/0/0\r\n" + PadRight(" Web", 30) + "  0/0/0\r\n" + PadRight("Desktops", 30) +
                                   "  0/0/0\r\n" + PadRight(" Lab A  B", 30) + "  0/0/0\r\n"));
}

TEST_F(RciCommandsTest, TestInfoPrefersTheCurrentFolder) {
    Test("web1", tree.web).Comment = "in web";
    session.CurrentFolder = tree.web;
    const std::string here = Run("ti", {"web1"});
    EXPECT_NE(here.find(PadRight("Comment", 18) + ": in web"), std::string::npos) << here;
    EXPECT_EQ(here.substr(0, 10), "200\n%0D%0A");
    session.CurrentFolder = tree.desktops;
    // Only in another folder: the first in list order.
    const std::string elsewhere = Run("testinfo", {"web1"});
    EXPECT_EQ(elsewhere.find("in web"), std::string::npos);
    EXPECT_NE(elsewhere.find(PadRight("Test name", 18) + ": web1%0D%0A"), std::string::npos);
    EXPECT_EQ(Run("ti", {"WEB1"}), "300\ntest \"WEB1\" not found");
}

TEST_F(RciCommandsTest, SelectionCommandsWorkOnTheCurrentFolder) {
    session.CurrentFolder = tree.servers;
    EXPECT_EQ(Run("disableall", {"-R"}), "200\ncommand has been applied to 3 test item(s)");  // not recursive
    EXPECT_EQ(Run("enableall", {"-r"}), "200\ncommand has been applied to 3 test item(s)");
    EXPECT_EQ(Run("disabletest", {"_AllPing", "-r"}), "200\ncommand has been applied to 2 test item(s)");
    EXPECT_TRUE(Test("web2", tree.web).Disabled);
    EXPECT_EQ(Run("enabletest", {"web2"}), "200\ncommand has been applied to 0 test item(s)");
    EXPECT_EQ(Run("resettest", {"web1", "-r"}), "200\ncommand has been applied to 2 test item(s)");
    EXPECT_EQ(Run("resetall"), "200\ncommand has been applied to 3 test item(s)");
}

TEST_F(RciCommandsTest, ParameterCommands) {
    session.CurrentFolder = tree.servers;
    EXPECT_EQ(Run("settestparam", {"web1", "timeout"}), "501\nparameter(s) missed");
    EXPECT_EQ(Run("replacetestparam", {"web1", "timeout", "0"}), "501\nparameter(s) missed");
    EXPECT_EQ(Run("settestparam", {"web1", "timeout", "abc"}), "300\nWrong number format");
    EXPECT_EQ(Run("settestparam", {"web1", "Timeout", "5000", "-r"}),
              "200\ncommand has been applied to 2 test item(s)");
    EXPECT_EQ(dynamic_cast<TPingTest&>(Test("web1", tree.servers)).Rec.Timeout, 5000);
    EXPECT_EQ(dynamic_cast<THTTPTest&>(Test("web1", tree.web)).Rec.Timeout, 5000);
    EXPECT_EQ(Run("replacetestparam", {"_AllPOP3", "password", "", "s3", "-r"}),
              "200\ncommand has been applied to 1 test item(s)");
    EXPECT_EQ(Run("settestparam", {"web1", "commentline0", "x"}), "300\nWrong commentline number");
}

TEST_F(RciCommandsTest, UserVariableCommands) {
    host.variables = {{"udv_host", "srv1"}, {"udv_Port", "80"}, {"udv_other", "x"}};
    EXPECT_EQ(Run("showuservariables"), "200\nudv_host\tsrv1%0D%0Audv_Port\t80%0D%0Audv_other\tx%0D%0A");
    EXPECT_EQ(Run("showuservariables", {"UDV_PORT"}), "200\nudv_Port\t80%0D%0A");
    EXPECT_EQ(Run("showuservariables", {"port"}), "200\n");  // the filter names the variable with its prefix
    EXPECT_EQ(Run("setuservariable"), "501\nname of the variable missed");
    EXPECT_EQ(Run("setuservariable", {"Name", "two words"}), "200\n");
    EXPECT_EQ(host.calls.back(), "set Name=two words");
    host.saveError = "Disk full";
    EXPECT_EQ(Run("saveuservariables"), "300\nCannot save UDV list. Disk full");
}

// An error's message travels on the reply's second line like every text of several lines: each line break
// in it (CR LF, or an LF or a CR alone) written "%0D%0A", so nothing follows that line.
TEST_F(RciCommandsTest, AnErrorsMessageOfSeveralLinesStaysOnTheSecondLine) {
    const struct {
        const char* error;
        const char* reply;
    } cases[] = {
        {"Disk full\r\nRead: no record. Not read: the rest.",
         "300\nCannot save UDV list. Disk full%0D%0ARead: no record. Not read: the rest."},
        {"first\nsecond", "300\nCannot save UDV list. first%0D%0Asecond"},
        {"first\rsecond\r\n", "300\nCannot save UDV list. first%0D%0Asecond%0D%0A"},
        {"one line", "300\nCannot save UDV list. one line"},
    };
    for (const auto& c : cases) {
        host.saveError = c.error;
        const std::string reply = Run("saveuservariables");
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(reply.find_first_of("\r\n", 4), std::string::npos) << reply;
    }
    // The same for the error of a file that cannot be read back, and of a reload.
    host.onReload = [] { throw std::runtime_error("Cannot read norvan.ini\r\nPermission denied"); };
    EXPECT_EQ(Run("reload_cfg"), "300\nCannot reload settings. Cannot read norvan.ini%0D%0APermission denied");
}

// A variable's name is stored with "udv_" in front: the bound of a list file's texts counts that name, so a
// name of 65,532 bytes or more is refused with 501 as a value that long is, and nothing is set.
TEST_F(RciCommandsTest, SetUserVariableBoundsTheNameAsStored) {
    const auto refusal = [](size_t stored) {
        return "501\nThe variable's name as stored (\"udv_\" and the name) is " + std::to_string(stored) +
               " bytes long; a list file holds texts of at most 65535 bytes";
    };
    const size_t callsBefore = host.calls.size();
    EXPECT_EQ(Run("setuservariable", {std::string(65533, 'n'), "v"}), refusal(65537));
    EXPECT_EQ(Run("setuservariable", {std::string(65532, 'n'), "v"}), refusal(65536));
    EXPECT_EQ(Run("setuservariable", {"udv_" + std::string(65532, 'n'), "v"}), refusal(65536));
    EXPECT_EQ(Run("setuservariable", {"v", std::string(65536, 'v')}),
              "501\nThe variable's value is 65536 bytes long; a list file holds texts of at most 65535 bytes");
    EXPECT_EQ(host.calls.size(), callsBefore) << host.calls.back();
    // "udv_" and 65,531 bytes, or a name that has its "udv_" (in any case) and 65,531 bytes after it: 65,535.
    EXPECT_EQ(Run("setuservariable", {std::string(65531, 'n'), "v"}), "200\n");
    EXPECT_EQ(Run("setuservariable", {"UDV_" + std::string(65531, 'n'), "v"}), "200\n");
    EXPECT_EQ(host.calls.size(), callsBefore + 2);
}

TEST_F(RciCommandsTest, DisconnectSaysByeAndCloses) {
    const TRciReply r = processor.Execute(session, "disconnect\n\r");
    EXPECT_EQ(r.Text, "200\nBye\n\r");
    EXPECT_TRUE(r.Disconnect);
    EXPECT_FALSE(processor.Execute(session, "help\n\r").Disconnect);
}
