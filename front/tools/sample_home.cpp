// Fills the program folder of `make run` as a fresh installation has it (`make dist` ships its lists for
// setup to install): empty profile list files and a sample test list ("sample.nvl") of tests of this
// machine with the methods the monitor checks. The optional ports are those of echo listeners on
// 127.0.0.1 that `make run` starts for the TCP and UDP tests. The folder is made when missing.
// Usage: nv_sample_home <folder> [<tcp echo port> <udp echo port>]
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/lists/holiday_list.h"
#include "core/lists/global_lists.h"
#include "core/lists/mail_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_variables_list.h"
#include "core/lists/user_list.h"
#include "engine/actions/actions_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/files/test_list_file.h"
#include "core/model/test_methods.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

void Set(nv::TCustomTest& test, const char* field, const std::string& value) {
    nv::TRecordView p = test.Params();
    const int i = p.Desc().IndexOf(field);
    if (i < 0) throw nv::Exception(std::string("no field ") + field);
    if (p.Field(static_cast<size_t>(i)).Kind == nv::TFieldKind::String)
        p.SetText(static_cast<size_t>(i), value);
    else
        p.SetInt(static_cast<size_t>(i), std::stoll(value));
}

nv::TCustomTest& Add(nv::TTestList& tests, int method, const std::string& title, int32_t folder) {
    auto t = nv::CreateTestByMethod(method);
    t->Title = title;
    t->FolderId = folder;
    t->Interval = 10 * kSecond;
    t->ScheduleId = -1;
    t->AlertProfileId = -1;
    t->AgentId = -1;
    t->UseCommonLog = true;
    const int i = tests.AddTest(std::move(t), false);
    return *tests.GetTest(i);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> [<tcp echo port> <udp echo port>]\n", argv[0]);
        return 2;
    }
    try {
        // The folder is made when it is not there yet, with its parents, as `mkdir -p` would.
        std::filesystem::create_directories(argv[1]);
        const std::string dir = std::string(argv[1]) + "/";
        nv::CreateGlobalLists();
        nv::HolidaysList->SaveToFile(dir + "holidays.lst");
        nv::SchedulesList->SaveToFile(dir + "schedule.lst");
        nv::PalettesList->SaveToFile(dir + "Palettes.lst");
        nv::MailsList->SaveToFile(dir + "MailList.lst");
        nv::ReportsList->SaveToFile(dir + "RepPList.lst");
        nv::ProxiesList->SaveToFile(dir + "proxies.lst");
        // The two operators an installation lays down: "admin", who manages the operators, and "local",
        // whoever works at this machine without logging in. Both hold every right and no password, and
        // may log in to the remote control from this computer only (127.0.0.1 and ::1, so that the
        // telnet relay on the same computer lets them in), from another one once its address is marked.
        for (const char* name : {"admin", "local"}) {
            nv::TUserRec u;
            u.Name = name;
            u.Status = nv::usEnabled;
            u.Rights = 0x1FFF;
            u.Addresses = "127.0.0.1\r\n::1";
            u.AddressMarks = "11";
            nv::UsersList->Add(u, false);
        }
        nv::UsersList->SaveToFile(dir + "users.lst");
        nv::AgentsList->SaveToFile(dir + "agents.lst");
        nv::UDVList.SaveToFile(dir + "udvmacro.lst");
        nv::TActionsList().SaveActionsFile(dir + "actions.lst");
        nv::DestroyGlobalLists();
        nv::WriteFileAtomic(dir + "prbypass.lst", "");
        // The trace window's router descriptions: a name or domain, then its description.
        nv::WriteFileAtomic(dir + "HostName.lst",
                            "LOCALHOST      This computer\n"
                            "COM            Commercial organisations\n"
                            "ORG            Non-profit organisations\n"
                            "NET            Network providers\n"
                            "EDU            Educational institutions\n"
                            "ARPA           Reverse look-up domain\n"
                            "INVALID        Names that never resolve\n");

        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        nv::TFolderRec f;
        f.Name = "This machine";
        f.ParentId = 0;
        f.InheritColumns = f.InheritColors = f.InheritReports = f.InheritStatistics = f.InheritComment = true;
        const int32_t local = folders.GetFolder(folders.AddCopy(f, false))->Id;

        nv::TCustomTest& ping = Add(tests, 0, "Ping loopback", local);
        Set(ping, "Host", "127.0.0.1");
        Set(ping, "Timeout", "1000");
        Set(ping, "Retries", "1");
        Set(ping, "PacketSize", "32");
        Set(ping, "MaxLostRatio", "50");  // alive while under half of the echoes are lost
        Set(ping, "DisplayMode", "1");    // the average round trip
        nv::TCustomTest& ssh = Add(tests, 1, "SSH port", local);
        Set(ssh, "Host", "127.0.0.1");
        Set(ssh, "Port", "22");
        Set(ssh, "Timeout", "2000");
        nv::TCustomTest& trace = Add(tests, 28, "Trace loopback", local);
        Set(trace, "Host", "127.0.0.1");
        Set(trace, "Timeout", "1000");
        Set(trace, "Retries", "1");
        Set(trace, "PacketSize", "32");
        Set(trace, "DisplayMode", "6");  // the hop report
        Set(trace, "CheckMode", "2");    // alert when more hops than
        Set(trace, "CheckValue", "1");
        // This computer's TCP segments received per second, from its own MIB-II: bad from 100000 a second.
        nv::TCustomTest& snmp = Add(tests, 18, "TCP segments in", local);
        Set(snmp, "OID", "1.3.6.1.2.1.6.10.0");
        Set(snmp, "Condition", "12");
        Set(snmp, "Value", "100000");
        Set(snmp, "Timeout", "2000");
        nv::TCustomTest& program = Add(tests, 6, "External program", local);
        Set(program, "CommandLine", "/bin/true");
        Set(program, "Condition", "3");  // bad unless it ends with 0
        Set(program, "ErrorLevel", "0");
        Set(program, "UseKillAfter", "1");
        Set(program, "KillAfter", "5");
        nv::TCustomTest& process = Add(tests, 16, "Monitor process", local);
        // The monitor itself: at least one program named norvan runs (the list manager, "norvan
        // /nvlmanager", is another one, and so is a second monitor on another list).
        Set(process, "Process", "norvan");
        Set(process, "UseMinCount", "1");
        Set(process, "MinCount", "1");
        nv::TCustomTest& script = Add(tests, 32, "Script", local);
        Set(script, "Language", "JScript");
        Set(script, "Script", "function performtest() { return 'Ok:' + new Date().getSeconds() + ' s'; }");
        Set(script, "Timeout", "5000");
        if (argc == 4) {
            // Alert when the echo does not carry the request back.
            nv::TCustomTest& tcp = Add(tests, 1, "Echo over TCP", local);
            Set(tcp, "Host", "127.0.0.1");
            Set(tcp, "Port", argv[2]);
            Set(tcp, "Timeout", "2000");
            Set(tcp, "SendData", "1");
            Set(tcp, "DataToSend", "hello%0A");
            Set(tcp, "CheckReply", "1");
            Set(tcp, "ReplyCheckMode", "3");
            Set(tcp, "ExpectedReply", "hello");
            nv::TCustomTest& udp = Add(tests, 33, "Echo over UDP", local);
            Set(udp, "Server", "127.0.0.1");
            Set(udp, "Port", argv[3]);
            Set(udp, "Timeout", "2");
            Set(udp, "Retries", "2");
            Set(udp, "DataToSend", "hello%0A");
            Set(udp, "AlertMode", "3");
            Set(udp, "CheckData", "hello");
        }
        nv::SaveTestListFile(dir + "sample.nvl", folders, tests);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
