// Alert actions in the running program: "norvan /service" with a test that fails and an action profile
// that starts a program, restarts a service (python3-dbusmock's stand-in manager on a private bus) and
// inserts a row through ODBC; what each receiver saw and the lines of the system log. The service thread's
// line comes back from a worker of the program's own group, which the program stops when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/custom_action.h"
#include "tests/integration/failing_service_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/support/child_process.h"
#include "tests/support/dbus_mock.h"
#include "tests/support/mail_receiver.h"
#include "tests/support/odbc_ini.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"
#include "tests/support/tap_peer.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace std::chrono_literals;

namespace {

template <class Kind>
std::unique_ptr<Kind> BadAction(const std::string& name) {
    auto a = std::make_unique<Kind>();
    a->Name = name;
    a->BadList = 1;
    a->StartAfter = 1;
    a->RepeatCount = 1;  // once per bad period
    return a;
}

// record.sh in the program folder: writes its arguments, a line each, to args.txt beside it.
void WriteRecordScript(const nvtest::TempHome& home) {
    std::ofstream(home.File("record.sh")) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
    std::filesystem::permissions(home.File("record.sh"), std::filesystem::perms::owner_all);
}

// The program folder's actions.lst holding actions, and watch.nvl with the failing TCP test "web" whose
// alert profile is profileId, loaded at the service's start, which logs failed actions too.
void WriteFailingWebWithActions(const nvtest::TempHome& home, const nv::TActionsList& actions, int32_t profileId) {
    actions.SaveActionsFile(home.File("actions.lst"));
    const std::string list = home.File("watch.nvl");
    nvtest::SaveFailingTcpTestList(list, "web", profileId);
    nv::TIniFile ini(home.File("norvan.ini"));
    nvtest::WriteServiceStartSettings(ini, list);
    ini.WriteInteger("Logging", "LogFailedActions", 1);
    ini.UpdateFile();
}

}  // namespace

TEST(ActionKindsService, ABadResultRunsTheProgramTheServiceRestartAndTheQuery) {
    if (!nvtest::DbusMockBus::Available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    nvtest::DbusMockBus bus(home);
    ASSERT_EQ(bus.StartSystemd(), "");
    nvtest::OdbcIni odbc(home.Path());
    const std::string db = home.File("alerts.db");
    ASSERT_EQ(nvtest::RunProgram({"/usr/bin/sqlite3", db, "create table t(name text, status text)"}).ExitCode, 0);
    odbc.AddSqlite("alerts", db);
    WriteRecordScript(home);

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    {
        nv::TActionsProfile& p = *actions.Item(0);
        auto run = BadAction<nv::TRunProgramAction>("record");
        run->Rec.CommandLine = home.File("record.sh") + " %TestName% \"%Status%\"";
        p.AddAction(std::move(run));
        auto restart = BadAction<nv::TRestartServiceAction>("restart cron");
        restart->Rec.Service = "cron";
        p.AddAction(std::move(restart));
        auto sql = BadAction<nv::TSQLAction>("note");
        sql->Rec.Datasource = "alerts";
        sql->Rec.SQLQuery = "insert into t values ('%TestName%', '%Status%')";
        sql->Rec.Timeout = 10;
        p.AddAction(std::move(sql));
    }
    WriteFailingWebWithActions(home, actions, profileId);

    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("Service \"cron\" restarted")) << norvan.SystemLog() << norvan.Output();
    EXPECT_TRUE(norvan.WaitForLog("SQL query executed (Action profile: \"Alerts\")")) << norvan.SystemLog();
    EXPECT_TRUE(norvan.WaitForLog("Command \"" + home.File("record.sh") + " web \"No answer\"\" executed"))
        << norvan.SystemLog();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");

    EXPECT_EQ(nv::ReadWholeFile(home.File("args.txt")), "web\nNo answer\n");
    EXPECT_EQ(nvtest::RunPython("import sqlite3, sys\n"
                                "print(list(sqlite3.connect(sys.argv[1]).execute('select * from t')))\n",
                                {db}),
              "[('web', 'No answer')]");
    std::istringstream calls(bus.SystemdCalls());
    std::string jobs;
    for (std::string line; std::getline(calls, line);)
        if (line.rfind("StartUnit", 0) == 0 || line.rfind("StopUnit", 0) == 0) jobs += line + "\n";
    EXPECT_EQ(jobs, "StopUnit cron.service replace\nStartUnit cron.service replace\n");
}

// "Execute NVS script" actions naming a FIFO that no writer opens and a link to /dev/zero, then one that
// starts a program: the running program refuses the two scripts at once with the reason, never waits on
// or reads them, and goes on to the program; it stops at SIGTERM. Should it ever wait on the FIFO, a
// writer opens it after a while: the script then runs empty, and the log shows it.
TEST(ActionKindsService, AScriptActionOnWhatIsNoRegularFileIsRefusedAtOnce) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string fifo = home.File("pipe.nvs"), zero = home.File("zero.nvs");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    WriteRecordScript(home);

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    {
        nv::TActionsProfile& p = *actions.Item(0);
        for (const std::string& file : {fifo, zero}) {
            auto script = BadAction<nv::TScriptAction>("script " + file);
            script->Rec.ScriptFile = file;
            p.AddAction(std::move(script));
        }
        auto run = BadAction<nv::TRunProgramAction>("record");
        run->Rec.CommandLine = home.File("record.sh") + " %TestName%";
        p.AddAction(std::move(run));
    }
    WriteFailingWebWithActions(home, actions, profileId);
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    const bool ran = norvan.WaitForLog("Command \"" + home.File("record.sh") + " web\" executed");
    const int status = norvan.Stop();
    ::unsetenv("NORVANE_REGISTRY");
    EXPECT_TRUE(ran) << norvan.SystemLog() << norvan.Output();
    EXPECT_EQ(status, 0) << norvan.Output();
    const std::string log = norvan.SystemLog();
    for (const std::string& file : {fifo, zero}) {
        EXPECT_NE(log.find("Error: Cannot open script file \"" + file + "\": " + nv::NotRegularFileText(file)), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Script " + file + " executed."), std::string::npos) << log;
    }
    EXPECT_EQ(nv::ReadWholeFile(home.File("args.txt")), "web\n");
}

// The network senders in the running program: an e-mail (no window in service mode) and a TCP data
// packet, from the main thread's event loop.
TEST(ActionKindsService, ABadResultSendsTheMailAndTheData) {
    if (!nvtest::MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    nvtest::MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const int dataPort = nvtest::ClosedTcpPort();
    nvtest::ChildServer sink({"/usr/bin/socat", "-u", "TCP-LISTEN:" + std::to_string(dataPort) + ",bind=127.0.0.1",
                              "OPEN:" + home.File("data.bin") + ",creat"});
    ASSERT_TRUE(nvtest::WaitForLoopbackPort("tcp", dataPort));

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    {
        nv::TActionsProfile& p = *actions.Item(0);
        auto mail = BadAction<nv::TMailAction>("mail");
        mail->Rec.From = "nv@x.test";
        mail->Rec.To = "ops@x.test";
        mail->Rec.Subject = "%TestName% is %Status%";
        mail->Rec.MailTemplateId = -1;
        p.AddAction(std::move(mail));
        auto data = BadAction<nv::TTCPdataAction>("data");
        data->Rec.Server = "127.0.0.1";
        data->Rec.Port = static_cast<uint16_t>(dataPort);
        data->Rec.InitPacket = "%TestName%%0D%0A";
        p.AddAction(std::move(data));
    }
    actions.SaveActionsFile(home.File("actions.lst"));
    const std::string list = home.File("watch.nvl");
    nvtest::SaveFailingTcpTestList(list, "web", profileId);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteServiceStartSettings(ini, list);
        ini.WriteString("SMTP", "SMTPServer", "127.0.0.1");
        ini.WriteInteger("SMTP", "SMTPPort", receiver.Port());
        ini.WriteInteger("SMTP", "ShowMailWin", 0);
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    EXPECT_TRUE(norvan.WaitForLog("E-mail to ops@x.test has been sent (via 127.0.0.1)")) << norvan.SystemLog();
    EXPECT_TRUE(norvan.WaitForLog("Data to 127.0.0.1 (TCP port " + std::to_string(dataPort) + ") has been sent"))
        << norvan.SystemLog();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    EXPECT_TRUE(receiver.WaitForMail(1));
    EXPECT_EQ(nv::ReadWholeFile(home.File("data.bin")), "web\r\n");
}

// Mail actions whose attachment is a FIFO that no writer opens and a folder: the running program sends
// both mails without them, each body and the system log saying why, and ends at SIGTERM at once. A FIFO
// waited on would hold the main thread, and with it the mail and the stop; its writer comes after 15 s,
// and the mail would then carry an empty file.
TEST(ActionKindsService, AMailWhoseAttachmentIsNoRegularFileGoesWithoutIt) {
    if (!nvtest::MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    nvtest::MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const std::string fifo = home.File("pipe.log"), folder = home.File("reports");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_directories(folder);

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    for (const auto& [what, file] : {std::pair<std::string, std::string>{"fifo", fifo}, {"folder", folder}}) {
        auto mail = BadAction<nv::TMailAction>("mail " + what);
        mail->Rec.From = "nv@x.test";
        mail->Rec.To = "ops@x.test";
        mail->Rec.Subject = what;
        mail->Rec.MailTemplateId = -1;
        mail->Rec.AttachMode = 2;
        mail->Rec.AttachFile = file;
        actions.Item(0)->AddAction(std::move(mail));
    }
    WriteFailingWebWithActions(home, actions, profileId);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteString("SMTP", "SMTPServer", "127.0.0.1");
        ini.WriteInteger("SMTP", "SMTPPort", receiver.Port());
        ini.WriteInteger("SMTP", "ShowMailWin", 0);
        ini.UpdateFile();
    }
    const auto lineFor = [](const std::string& file) {
        return "Error: Attachment file not readable (" + file + "): " + nv::NotRegularFileText(file);
    };
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    const bool sent = receiver.WaitForMail(2, 10000);
    ASSERT_EQ(::kill(norvan.Pid(), SIGTERM), 0);
    const auto stopAt = std::chrono::steady_clock::now();
    const bool ended = norvan.Ended(5000);
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt).count();
    ::unsetenv("NORVANE_REGISTRY");
    RecordProperty("stop_ms", static_cast<int>(stopMs));
    const std::string log = norvan.SystemLog();
    ASSERT_TRUE(sent) << log << norvan.Output();
    EXPECT_TRUE(ended) << "SIGTERM was not served within 5 s";
    EXPECT_EQ(norvan.ExitCode(), 0) << norvan.Output();
    for (const std::string& file : {fifo, folder}) EXPECT_NE(log.find(lineFor(file)), std::string::npos) << log;
    EXPECT_EQ(norvan.LogCount("E-mail to ops@x.test has been sent (via 127.0.0.1)"), 2) << log;

    // Each mail as Python's email package reads it: its subject, how many files it carries, its last body line.
    const std::string mails = nvtest::RunPython(R"PY(
import email, email.policy, sys
seen = []
for path in sys.argv[1:]:
    msg = email.message_from_binary_file(open(path, 'rb'), policy=email.policy.default)
    body = msg.get_body(('plain',)).get_content()
    seen.append('%s|%d|%s' % (msg['Subject'], len(list(msg.iter_attachments())), body.splitlines()[-1]))
print('\n'.join(sorted(seen)))
)PY",
                                                {receiver.Folder() + "/1.eml", receiver.Folder() + "/2.eml"});
    EXPECT_EQ(mails, "fifo|0|" + lineFor(fifo) + "\nfolder|0|" + lineFor(folder));
}

// The pager in the running program: "norvan /service" pages the modem and terminal on a pty pair named by
// [Misc] FixedPagingPort, with no window, and logs the outcome.
TEST(ActionKindsService, ABadResultPagesThroughTheModem) {
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    nvtest::TapPeer peer(home, R"({"password": "s3c", "busy": 1})");
    ASSERT_TRUE(peer.Ok());

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    {
        auto pager = BadAction<nv::TPagerAction>("page");
        pager->Rec.AccessNumber = "5550100";
        pager->Rec.Password = "s3c";
        pager->Rec.PagerId = "7001";
        pager->Rec.BlockSize = 40;
        pager->Rec.Parity = 0;
        pager->Rec.MailTemplateId = -1;
        actions.Item(0)->AddAction(std::move(pager));
    }
    actions.SaveActionsFile(home.File("actions.lst"));
    const std::string list = home.File("watch.nvl");
    nvtest::SaveFailingTcpTestList(list, "web", profileId);
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteServiceStartSettings(ini, list);
        ini.WriteString("Misc", "FixedPagingPort", peer.Device());
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    // The first dial finds the line busy; the retry 15 seconds later goes through.
    EXPECT_TRUE(norvan.WaitForLog("Error: Cannot send message to pager 7001. Line is busy")) << norvan.SystemLog();
    EXPECT_TRUE(norvan.WaitForLog("Message has been sent to pager 7001")) << norvan.SystemLog();
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    const auto pages = peer.With("page");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["page"].toObject()["id"].toString(), "7001");
    EXPECT_TRUE(pages[0]["page"].toObject()["message"].toString().startsWith("Host changed status\r\n\r\nTest : web\r\n"));
    EXPECT_EQ(peer.With("logon").at(0)["password"].toString(), "s3c");
    EXPECT_TRUE(peer.With("cmd").at(0)["seven_bits"].toBool());  // parity "E,7,1"
}

// A mail that attaches the common log holds the record of the result that sent it: "norvan /service"
// logs every result of a failing TCP test (log mode Full) and mails on every bad result with the log
// attached; the first mail carries the first record, the one after a refresh over the remote control
// both, read back with Python's email package. The monitor's other writes wait in memory for the end of
// the event loop's turn; the actions of a result must not.
TEST(ActionKindsService, AMailedLogHoldsTheRecordOfTheResultThatSentIt) {
    if (!nvtest::MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    nvtest::MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const std::string common = home.File("common.txt");

    nv::TActionsList actions;
    const int32_t profileId = actions.Item(actions.AddNew("Alerts"))->Id;
    {
        auto mail = BadAction<nv::TMailAction>("mail");
        mail->RepeatCount = -1;  // every bad result
        mail->Rec.From = "nv@x.test";
        mail->Rec.To = "ops@x.test";
        mail->Rec.Subject = "%TestName% is %Status%";
        mail->Rec.MailTemplateId = -1;
        mail->Rec.AttachMode = 2;
        mail->Rec.AttachFile = common;
        actions.Item(0)->AddAction(std::move(mail));
    }
    actions.SaveActionsFile(home.File("actions.lst"));
    const std::string list = home.File("watch.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto t = std::make_unique<nv::TTCPTest>();
        t->Title = "web";
        t->Interval = 3600.0 / 86400;  // the second result comes from the refresh only
        t->AlertProfileId = profileId;
        t->UseCommonLog = true;
        t->CommLogMode = 2;  // Full: a record for every result
        t->Rec.Host = "127.0.0.1";
        t->Rec.Port = static_cast<uint16_t>(nvtest::ClosedTcpPort());
        t->Rec.Timeout = 3;
        tests.AddTest(std::move(t), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    {
        nv::TUsersList users;
        nv::TUserRec admin;
        admin.Name = "admin";
        admin.Password = "adm1n";
        admin.Rights = 0x1FFF;
        admin.Addresses = "127.0.0.1";
        admin.AddressMarks = "1";
        admin.Status = nv::usEnabled;
        users.Add(admin, false);
        users.SaveToFile(home.File("users.lst"));
    }
    const int rciPort = nvtest::ClosedTcpPort();
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteServiceStartSettings(ini, list);
        ini.WriteString("Norvan", "LogFileName", common);
        ini.WriteInteger("Norvan", "LogFormat", 1);
        ini.WriteString("SMTP", "SMTPServer", "127.0.0.1");
        ini.WriteInteger("SMTP", "SMTPPort", receiver.Port());
        ini.WriteInteger("SMTP", "ShowMailWin", 0);
        ini.WriteBool("RCI", "Enabled", true);
        ini.WriteInteger("RCI", "Port", rciPort);
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(receiver.WaitForMail(1, 30000)) << norvan.SystemLog() << norvan.Output();
    ASSERT_TRUE(norvan.WaitForLog("\tRCI enabled")) << norvan.SystemLog();
    // "refreshtest" LF "web" LF CR, in hex as the independent client takes it.
    const std::string refresh = "72656672657368746573740a7765620a0d";
    const std::string replies =
        nvtest::RunTool(std::string("perl ") + NV_SOURCE_DIR + "/tests/support/rci_perl_client.pl 127.0.0.1 " +
                        std::to_string(rciPort) + " admin adm1n " + refresh);
    EXPECT_NE(replies.find("REPLY 323030"), std::string::npos) << replies;  // "200"
    ASSERT_TRUE(receiver.WaitForMail(2, 30000)) << norvan.SystemLog() << replies;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");

    // Each mail's attachment, one line per record: the test's name and status.
    const auto attached = [&](int n) {
        return nvtest::RunPython(R"PY(
import email, email.policy, sys
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
parts = list(msg.iter_attachments())
assert len(parts) == 1, len(parts)
data = parts[0].get_content()
data = data if isinstance(data, bytes) else data.encode()
assert data.endswith(b'\r\n') or not data, data
for line in data.split(b'\r\n')[:-1]:
    f = line.decode().split('\t')
    print(f[2].rstrip() + ' ' + f[3])
)PY",
                                 {receiver.Folder() + "/" + std::to_string(n) + ".eml"});
    };
    EXPECT_EQ(attached(1), "web No answer");
    EXPECT_EQ(attached(2), "web No answer\nweb No answer");
}
