// The agent settings editor against agent stand-ins: GetSettings fills the controls' values, Apply sends
// the SetSettings text (golden bytes) to every ticked agent, a new port and password are stored only for
// agents that took them, and the checks before anything is sent.
#include <gtest/gtest.h>

#include "agenttools/manager/agent_settings.h"
#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using nv::mgr::TAgentSettingsEditor;
using nvtest::FakeAgent;
using nvtest::ManagerFixture;

namespace {

// Two agent stand-ins, "a" and "b", that take the password "secret1", in the manager's list, and a
// settings editor of that manager, not yet opened.
struct TwoAgentsAndAnEditor {
    // Members are built in this order, and the initialisers below read the earlier ones: ia and ib
    // need fx and the ports of a and b, and the editor needs the manager. Destruction runs
    // backwards, so the editor goes before its manager.
    ManagerFixture fx;
    FakeAgent a{"secret1"}, b{"secret1"};
    const int32_t ia = fx.Add("a", a.Port());
    const int32_t ib = fx.Add("b", b.Port());
    TAgentSettingsEditor editor{fx.manager};
};

}  // namespace

TEST(SettingsEditor, GetSettingsFillsTheValues) {
    ManagerFixture fx;
    FakeAgent agent("secret1"), other("secret1");
    auto s = agent.Settings();
    s.Comment = "lab agent";
    s.FilterActive = true;
    s.FilterList = "10.0.0.1\r\n10.0.0.2";
    // One mark per line of FilterList, in the same order: "01" leaves the first address unticked
    // and ticks the second.
    s.FilterMarks = "01";
    // Milliseconds on the agent's side; the editor works in seconds, so 45000 must arrive as 45.
    s.Timeout = 45000;
    agent.ChangeSettings(s);
    // Added before "lab" so that list order (other, lab, third) differs from the order expected in
    // ApplyTo, where the selected agents move to the front.
    const int32_t b = fx.Add("other", other.Port());
    const int32_t a = fx.Add("lab", agent.Port());
    const int32_t c = fx.Add("third", other.Port());
    TAgentSettingsEditor editor(fx.manager);
    // Two agents are selected, but the values and the caption come from the first one alone.
    ASSERT_TRUE(editor.Execute({a, c}));
    EXPECT_EQ(editor.Caption, "Agent: lab");  // the first row selected
    const mgr::TAgentSettings& got = editor.Settings;
    EXPECT_EQ(got.Port, agent.Port());
    EXPECT_EQ(got.TimeoutSec, 45);
    EXPECT_EQ(got.Password, "secret1");
    EXPECT_EQ(got.Comment, "lab agent");
    EXPECT_TRUE(got.SomeIP);
    const std::vector<std::pair<std::string, bool>> addresses = {{"10.0.0.1", false}, {"10.0.0.2", true}};
    EXPECT_EQ(got.IPList, addresses);
    EXPECT_FALSE(got.LogOk);
    EXPECT_TRUE(got.LogBad);
    EXPECT_EQ(got.LogOkFile, "log.txt");
    EXPECT_TRUE(got.Update);
    EXPECT_TRUE(got.Manage);
    EXPECT_EQ(got.ManageAddr, "127.0.0.1");
    // The order of the tests is fixed and equals that of the SetSettings text in the next test.
    // One that is off and one that is on are looked at here.
    ASSERT_EQ(got.Tests.size(), 19u);
    EXPECT_EQ(got.Tests[0], (std::pair<std::string, bool>{"Ping", false}));
    EXPECT_EQ(got.Tests[4], (std::pair<std::string, bool>{"Drive Free Space", true}));
    // The selection first and ticked, then the others.
    const std::vector<std::pair<int32_t, bool>> applyTo = {{a, true}, {c, true}, {b, false}};
    EXPECT_EQ(editor.ApplyTo, applyTo);
    EXPECT_TRUE(fx.prompt.asked.empty());
}

// The values are read from a, changed, and sent as one identical text to both agents. The text is
// compared byte for byte, so a change in field order or escaping fails here.
TEST(SettingsEditor, ApplyToTwoAgentsSendsTheSetSettingsText) {
    TwoAgentsAndAnEditor two;
    auto& [fx, a, b, ia, ib, editor] = two;
    ASSERT_TRUE(editor.Execute({ia, ib}));
    mgr::TAgentSettings& s = editor.Settings;
    s.TimeoutSec = 5;
    // The equals sign inside the value must survive the name=value form: the text carries
    // "Password=pass=word" and the agent has to split it at the first sign only.
    s.Password = "pass=word";
    s.Comment = "comment, with = signs";
    s.LogOk = true;
    s.LogOkFile = "ok.log";
    s.SomeIP = true;
    // The address list has to fit on one line of the text, so its line breaks travel as %0D%0A,
    // and the ticks go separately as the marks 101.
    s.IPList = {{"10.0.0.1", true}, {"10.0.0.2", false}, {"127.0.0.1", true}};
    s.UpdateAddr = "127.0.0.1, 10.0.0.1 - 10.0.0.9";
    // Ping goes from off to on and Drive Free Space from on to off, so both directions of a change
    // show up in the text.
    s.Tests[0].second = true;
    s.Tests[4].second = false;
    editor.Apply();

    std::string expected = "SetSettings\nPort=" + std::to_string(a.Port()) +
                           "\nTimeout=5000\nComment=comment, with = signs\nLogOkConn=1\nLogBadConn=1\n"
                           "OkLogFile=ok.log\nBadLogFile=log.txt\nPassword=pass=word\nIPFiltering=1\n"
                           "IPFilterAddr=10.0.0.1%0D%0A10.0.0.2%0D%0A127.0.0.1\nIPFilterMarks=101\nAllowUpdates=1\n"
                           "AllowRManage=1\nUpdateAddr=127.0.0.1, 10.0.0.1 - 10.0.0.9\nManageAddr=127.0.0.1\n";
    const char* tests[] = {"Ping=1", "TCP=0", "UDP=0", "UNC=1", "Drive Free Space=0", "Folder/File Size=1",
                           "Count Files=1", "File/Folder Availability=1", "File Integrity=1", "Text Log=0",
                           "Compare Files=1", "Process=1", "Service=1", "NT Event Log=1", "CPU Usage=1",
                           "Performance Counter=1", "Script=0", "External=0", "ODBC=0"};
    for (const char* t : tests) expected += std::string(t) + "\n";
    // A lone carriage return after the last line feed ends the text, as it does for the reload
    // commands.
    expected += "\r";
    // Agent a was asked twice, GetSettings by Execute and SetSettings by Apply, while b saw only
    // the second. That is why the indexes below differ.
    ASSERT_EQ(a.Requests().size(), 2u);
    ASSERT_EQ(b.Requests().size(), 1u);
    EXPECT_EQ(a.Requests()[1].Text, expected);
    EXPECT_EQ(b.Requests()[0].Text, expected);
    // The agents stored what came.
    EXPECT_EQ(a.Settings().Password, "pass=word");
    // The agent has turned the escapes back into real line breaks.
    EXPECT_EQ(b.Settings().FilterList, "10.0.0.1\r\n10.0.0.2\r\n127.0.0.1");
    EXPECT_EQ(b.Settings().Timeout, 5000);
    EXPECT_EQ(fx.log.Caption, "Applying settings to 2 agents");
    EXPECT_EQ(fx.log.Lines,
              (std::vector<std::string>{"Applying settings to a .. Ok  New port&password was applied to the agent item",
                                        "Applying settings to b .. Ok  New port&password was applied to the agent item",
                                        "Done"}));
    EXPECT_EQ(fx.Rec(ia).Password, "pass=word");
    fx.ExpectFileEqualsList();
}

TEST(SettingsEditor, ANewPortIsStoredOnlyAfterASuccessReply) {
    ManagerFixture fx;
    FakeAgent a("secret1"), refusing("secret1");
    auto s = refusing.Settings();
    s.ManageAddr = "10.9.9.9";
    refusing.ChangeSettings(s);
    const int32_t ia = fx.Add("a", a.Port());
    const int32_t ir = fx.Add("refusing", refusing.Port());
    const int oldRefusingPort = refusing.Port();
    TAgentSettingsEditor editor(fx.manager);
    ASSERT_TRUE(editor.Execute({ia}));
    // A port nobody listens on is one the agent can move to when it takes the new settings.
    const int newPort = nvtest::ClosedTcpPort();
    editor.Settings.Port = newPort;
    editor.Settings.Password = "renewed";
    // The editor was opened for a alone; ticking the refusing agent by hand sends it the same new
    // port and password.
    editor.ApplyTo = {{ia, true}, {ir, true}};
    editor.Apply();
    EXPECT_EQ(fx.log.Lines,
              (std::vector<std::string>{"Applying settings to a .. Ok  New port&password was applied to the agent item",
                                        "Applying settings to refusing .. Command is not allowed", "Done"}));
    EXPECT_EQ(fx.Rec(ia).Port, newPort);
    EXPECT_EQ(fx.Rec(ia).Password, "renewed");
    EXPECT_EQ(fx.Rec(ir).Port, oldRefusingPort);
    EXPECT_EQ(fx.Rec(ir).Password, "secret1");
    fx.ExpectFileEqualsList();
    // The agent now listens on the new port and wants the new password: the stored record reaches it.
    EXPECT_EQ(a.Port(), newPort);
    // One refresh proves both halves: a is reached through the new port and password, the refusing
    // agent through the old ones.
    fx.manager.RefreshInfo({ia, ir});
    EXPECT_EQ(fx.State(ia), "operable");
    EXPECT_EQ(fx.State(ir), "operable");
}

TEST(SettingsEditor, PasswordOfFiveIsRefusedSixAccepted) {
    ManagerFixture fx;
    FakeAgent a("secret1");
    const int32_t ia = fx.Add("a", a.Port());
    TAgentSettingsEditor editor(fx.manager);
    ASSERT_TRUE(editor.Execute({ia}));
    editor.Settings.Password = "12345";
    // Apply names the control whose value failed the check, and None means that the checks passed.
    EXPECT_EQ(editor.Apply().Control, mgr::TSettingsControl::Password);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Password must contain 6 characters or more"});
    EXPECT_EQ(a.Requests().size(), 1u);  // only the GetSettings
    fx.prompt.asked.clear();
    editor.Settings.Password = "123456";
    EXPECT_EQ(editor.Apply().Control, mgr::TSettingsControl::None);
    // With one ticked agent the result is a message and the log stays closed, as with the bulk
    // commands.
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Operation: Applying settings\r\nResult: Ok"});
    EXPECT_EQ(a.Settings().Password, "123456");
    EXPECT_EQ(fx.log.Opened, 0);
}

// A password takes its place in agents.lst beside every agent that takes it: one longer than the file
// holds is refused naming the bound before any ticked agent is asked, the text kept; one at the bound
// reaches both agents and the list file, which reads back whole.
TEST(SettingsEditor, APasswordLongerThanTheAgentsListHoldsIsRefusedBeforeAnyAgent) {
    TwoAgentsAndAnEditor two;
    auto& [fx, a, b, ia, ib, editor] = two;
    ASSERT_TRUE(editor.Execute({ia, ib}));
    // One byte above the bound, the shortest password that must be refused for its length.
    const std::string over(65536, 'p');
    editor.Settings.Password = over;
    EXPECT_EQ(editor.Apply().Control, mgr::TSettingsControl::Password);
    EXPECT_EQ(fx.Asked(),
              std::vector<std::string>{"The password is 65536 bytes long; a list file holds texts of at most 65535 bytes"});
    EXPECT_EQ(a.Requests().size(), 1u);  // the GetSettings only
    EXPECT_EQ(b.Requests().size(), 0u);
    EXPECT_EQ(fx.log.Opened, 0);
    EXPECT_EQ(editor.Settings.Password, over);
    EXPECT_EQ(fx.Rec(ia).Password, "secret1");
    EXPECT_EQ(a.Settings().Password, "secret1");

    fx.prompt.asked.clear();
    const std::string bound(65535, 'p');
    editor.Settings.Password = bound;
    EXPECT_EQ(editor.Apply().Control, mgr::TSettingsControl::None);
    // Two agents report through the log, so no message is due. The streamed front() is evaluated
    // only when the check fails, and then the list has an entry.
    EXPECT_TRUE(fx.prompt.asked.empty()) << fx.Asked().front();
    EXPECT_EQ(a.Settings().Password, bound);
    EXPECT_EQ(b.Settings().Password, bound);
    EXPECT_EQ(fx.Rec(ia).Password, bound);
    EXPECT_EQ(fx.Rec(ib).Password, bound);
    fx.ExpectFileEqualsList();
}

// The settings start with three faults, and each repair brings the next one to light: first the
// address list, then ManageAddr, then UpdateAddr. The function works on the values alone, so
// neither a manager nor an agent is needed.
TEST(SettingsEditor, ChecksInTheirOrder) {
    mgr::TAgentSettings s;
    s.Password = "123456";
    s.SomeIP = true;
    // Filtering is on and the only address is unticked, which would leave no remote address
    // allowed.
    s.IPList = {{"10.0.0.1", false}};
    // A semicolon does not separate addresses, so the message below shows the two run together as
    // one.
    s.ManageAddr = "10.0.0.1;10.0.0.2";
    s.UpdateAddr = "x";
    EXPECT_EQ(mgr::CheckAgentSettings(s).Message, "No remote addresses allowed");
    s.IPList[0].second = true;
    const std::string hint =
        "\r\nIP addresses should be separated by comma, to specify a range of IP addresses use dash\r\n"
        "Example: 122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100";
    EXPECT_EQ(mgr::CheckAgentSettings(s).Control, mgr::TSettingsControl::ManageAddr);
    EXPECT_EQ(mgr::CheckAgentSettings(s).Message, "Invalid IP address (10.0.0.110.0.0.2) specified" + hint);
    // An empty address field passes its own check, which lets the fault in UpdateAddr appear.
    s.ManageAddr = "";
    EXPECT_EQ(mgr::CheckAgentSettings(s).Control, mgr::TSettingsControl::UpdateAddr);
    EXPECT_EQ(mgr::CheckAgentSettings(s).Message, "Illegal character (x) specified" + hint);
    s.UpdateAddr = "10.0.0.1 - 10.0.0.5, 10.1.1.1";
    EXPECT_EQ(mgr::CheckAgentSettings(s).Control, mgr::TSettingsControl::None);
}

TEST(SettingsEditor, AnAgentThatRefusesOrSendsBadValues) {
    ManagerFixture fx;
    FakeAgent refusing("secret1"), odd("secret1");
    auto s = refusing.Settings();
    s.AllowManage = false;
    refusing.ChangeSettings(s);
    // The order of the lines matters: two good values, then a port that is no number, then a
    // comment. Reading stops at the bad port, so the first two are kept and the comment is not.
    odd.SetReply("GetSettings", "200 Ok\nLogOkConn=1\nOkLogFile=a.log\nPort=abc\nComment=never read\n");
    const int32_t ir = fx.Add("refusing", refusing.Port());
    const int32_t io = fx.Add("odd", odd.Port());
    TAgentSettingsEditor editor(fx.manager);
    // A refused request leaves nothing to edit, and Execute returns false. A bad value, as in the
    // second case, is reported too, but the editor still opens with what was read.
    EXPECT_FALSE(editor.Execute({ir}));
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Settings request from agent: refusing\r\nError: Command is not allowed"});
    fx.prompt.asked.clear();
    EXPECT_TRUE(editor.Execute({io}));
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Incorrect data received from the agent\r\n'abc' is not a valid integer value"});
    EXPECT_TRUE(editor.Settings.LogOk);
    EXPECT_EQ(editor.Settings.LogOkFile, "a.log");
    EXPECT_EQ(editor.Settings.Comment, "");
}

TEST(SettingsEditor, AddressInputBoxes) {
    ManagerFixture fx;
    std::string address;
    // The box comes back until an address is accepted: the first answer has a number above 255,
    // the second is the broadcast address, and the third is taken with its blanks trimmed.
    fx.prompt.inputAnswers = {std::string("300.1.1.1"), std::string("255.255.255.255"), std::string(" 10.1.1.1 ")};
    ASSERT_TRUE(mgr::AskNewAddress(address));
    EXPECT_EQ(address, "10.1.1.1");
    EXPECT_EQ(fx.Asked(), (std::vector<std::string>{"\"300.1.1.1\" is not correct IP address",
                                                    "\"255.255.255.255\" is not correct IP address"}));
    ASSERT_EQ(fx.prompt.inputRequests.size(), 3u);
    EXPECT_EQ(fx.prompt.inputRequests[0].title, "Add item");
    EXPECT_EQ(fx.prompt.inputRequests[0].prompt, "Enter IP address");
    // An answer of blanks ends the question with false instead of counting as a wrong address.
    fx.prompt.inputAnswers = {std::string("   ")};
    EXPECT_FALSE(mgr::AskNewAddress(address));
    fx.prompt.inputAnswers = {std::string("10.2.2.2")};
    ASSERT_TRUE(mgr::AskChangedAddress("10.1.1.1", address));
    EXPECT_EQ(address, "10.2.2.2");
    EXPECT_EQ(fx.prompt.inputRequests.back().title, "Change item");
    EXPECT_EQ(fx.prompt.inputRequests.back().value, "10.1.1.1");
    // Entering the old address again returns false, so the caller sees no change to make.
    fx.prompt.inputAnswers = {std::string("10.1.1.1")};
    EXPECT_FALSE(mgr::AskChangedAddress("10.1.1.1", address));
}
