// oxa.ini as the configurator reads and writes it: the defaults of a missing file, the golden text after
// Apply (key order, escaped address list, address edits without blanks, the agent's own values kept),
// mode 0600, the password in Data2 recovered by the Perl reference, and the stand-in agent's reader
// taking what was written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "agenttools/configurator/configurator.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "tests/support/fake_agent_settings.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using nv::cfg::TConfigurator;

namespace {

// The member order matters: home comes first because model is built from its path. The destructor
// body runs before the members are destroyed, so the global prompt pointer is cleared while prompt
// still exists.
struct CfgFixture {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    TConfigurator model{home.Path()};
    CfgFixture() { SetPrompt(&prompt); }
    ~CfgFixture() { SetPrompt(nullptr); }
    std::string Ini() const { return home.File("oxa.ini"); }
};

// The temporary stream closes at the end of the statement, so the text is on disk before the
// caller's next line reads the file or changes its mode.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The value reaches the script through a shell, inside single quotes. That holds for the hex
// digits passed here, but text with a quote in it would break the command.
std::string PerlPassword(const std::string& data2) {
    return nvtest::RunTool(std::string("perl '") + NV_SOURCE_DIR + "/tests/support/oxa_ini_password.pl' '" + data2 + "'");
}

}  // namespace

TEST(AgentSettingsFile, NoFileGivesTheDefaultsAndApplyWritesWholeSeconds) {
    CfgFixture fx;
    fx.model.LoadSettingsIntoControls();
    const mgr::TAgentSettings& s = fx.model.Config.Settings;
    EXPECT_EQ(s.Port, 1055);
    EXPECT_EQ(s.TimeoutSec, 1);  // 10 ms shows as the spin's lower bound
    EXPECT_EQ(s.IPList, (std::vector<std::pair<std::string, bool>>{{"127.0.0.1", true}}));
    EXPECT_EQ(s.UpdateAddr, "127.0.0.1");
    EXPECT_EQ(s.ManageAddr, "127.0.0.1");
    EXPECT_FALSE(s.SomeIP);
    EXPECT_TRUE(s.LogBad);
    EXPECT_EQ(fx.model.SettingsStatusText, "Settings: Applied");
    fx.model.Config.Settings.Password = "secret";  // exactly six characters pass
    ASSERT_TRUE(fx.model.ApplySettings());
    // The settings hold the timeout in seconds and the file holds milliseconds, so the 1 loaded
    // above must come out as 1000.
    const TIniFile ini(fx.Ini());
    EXPECT_EQ(ini.ReadString("Basic", "Timeout", ""), "1000");
    EXPECT_TRUE(fx.prompt.asked.empty());
}

TEST(AgentSettingsFile, ApplyWritesTheGoldenTextKeepsTheAgentsValuesAndMode0600) {
    CfgFixture fx;
    // The window does not edit these two sections, so the golden comparison below shows whether
    // Apply carries them over.
    WriteText(fx.Ini(),
              "[AgentInfo]\nName=Lab agent\nPlatform=Linux\nVersion=2.0\nDeveloper=Norvane\n"
              "[Misc]\nPerfWorkMode=3\nPerfCountersInterval=900\n");
    ::chmod(fx.Ini().c_str(), 0644);
    fx.model.LoadSettingsIntoControls();
    // A reference into the model, not a copy: the edits below are what Apply writes, and s is
    // still the expected value when the file is read back at the end.
    mgr::TAgentSettings& s = fx.model.Config.Settings;
    s.Port = 2055;
    s.TimeoutSec = 45;
    s.Password = "pa ss=w0rd";
    s.Comment = "lab, room 2";
    s.SomeIP = true;
    // One unchecked address between two checked ones makes the order of the marks visible: they
    // must be stored as 101.
    s.IPList = {{"10.0.0.1", true}, {"10.0.0.2", false}, {"127.0.0.1", true}};
    s.LogOk = true;
    s.LogOkFile = "ok.log";
    s.Update = true;
    s.UpdateAddr = " 10.0.0.1 - 10.0.0.9 , 127.0.0.1 ";
    s.Manage = true;
    s.ManageAddr = "127.0.0.1, 192.168.1.1-192.168.1.20";
    s.Tests[0].second = true;   // Ping
    s.Tests[4].second = false;  // Drive Free Space
    // Editing the settings directly does not go through the window's controls, so the flag is
    // raised by hand. Otherwise the check that Apply clears it would prove nothing.
    fx.model.SetModified(true);
    ASSERT_TRUE(fx.model.ApplySettings());
    EXPECT_FALSE(fx.model.Modified);

    std::string text = ReadWholeFile(fx.Ini());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Data1=([0-9]*)\r?\n")));
    // The password has ten characters, blank and equals sign included, so 2 * 10 = 20 digits.
    EXPECT_EQ(m[1].length(), 20);  // twice the password's length
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Data2=([0-9A-F]*)\r?\n")));
    // The match refers to positions inside text, so the value is copied out before text is
    // replaced below.
    const std::string data2 = m[1];
    EXPECT_EQ(PerlPassword(data2), "pa ss=w0rd");
    // Both password values have been checked on their own by now. Fixed marks take their place so
    // that the rest of the file can be compared character by character.
    text = std::regex_replace(text, std::regex("Data1=[0-9]*"), "Data1=<digits>");
    text = std::regex_replace(text, std::regex("Data2=[0-9A-F]*"), "Data2=<password>");
    EXPECT_EQ(text, ReadWholeFile(std::string(NV_SOURCE_DIR) + "/tests/agenttools/configurator/golden/oxa_applied.ini"));

    struct stat st {};
    ASSERT_EQ(::stat(fx.Ini().c_str(), &st), 0);
    // The file was 0644 before Apply, so 0600 shows that Apply sets the mode itself and does not
    // keep the old one. The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The stand-in agent reads the same values from it.
    const nvtest::FakeAgentSettings agent = nvtest::LoadFakeAgentSettings(fx.Ini());
    EXPECT_EQ(agent.Password, "pa ss=w0rd");
    // 45 seconds * 1000.
    EXPECT_EQ(agent.Timeout, 45000);
    EXPECT_EQ(agent.FilterList, "10.0.0.1\r\n10.0.0.2\r\n127.0.0.1");
    EXPECT_EQ(agent.FilterMarks, "101");
    EXPECT_EQ(agent.UpdateAddr, "10.0.0.1-10.0.0.9,127.0.0.1");

    // Read back, the window holds what it wrote.
    TConfigurator again(fx.home.Path());
    // A second model on the same folder can know these values only from the file, not from what
    // the first one still holds in memory.
    again.LoadSettingsIntoControls();
    EXPECT_EQ(again.Config.Settings.IPList, s.IPList);
    EXPECT_EQ(again.Config.Settings.Password, "pa ss=w0rd");
    EXPECT_EQ(again.Config.Settings.Tests, s.Tests);
}

TEST(AgentSettingsFile, TheSnmpFlagAndAnEmptyPasswordRoundTrip) {
    CfgFixture fx;
    WriteText(fx.Ini(), "[EnabledTests]\nSNMP=0\nUNC=0\n");
    fx.model.LoadSettingsIntoControls();
    // SNMP has a flag of its own in Config, while UNC is an entry of the Tests list, yet both are
    // stored under EnabledTests.
    EXPECT_FALSE(fx.model.Config.Snmp);
    EXPECT_FALSE(fx.model.Config.Settings.Tests[3].second);  // UNC
    EXPECT_TRUE(fx.model.Config.Settings.Password.empty());
    // Apply refuses a password shorter than six characters, so the empty one just loaded must be
    // replaced before the flags can be written.
    fx.model.Config.Settings.Password = "secret1";
    ASSERT_TRUE(fx.model.ApplySettings());
    const TIniFile ini(fx.Ini());
    EXPECT_EQ(ini.ReadString("EnabledTests", "SNMP", ""), "0");
    EXPECT_EQ(ini.ReadString("EnabledTests", "UNC", ""), "0");
}

TEST(AgentSettingsFile, ApplyChecksComeFirstAndWriteNothing) {
    struct Case {
        const char* what;
        std::string password;
        bool someIP;
        bool anyChecked;
        std::string manage, update;
        std::string message;
    };
    const std::string hint =
        "\r\nIP addresses should be separated by comma, to specify a range of IP addresses use dash\r\n"
        "Example: 122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100";
    // The third row has a bad update list as well, yet expects the message about the manage list,
    // which fixes the order of the two checks. Its message also shows the address with the
    // semicolon dropped, so the two addresses run together.
    const std::vector<Case> cases = {
        {"short password", "12345", false, true, "127.0.0.1", "127.0.0.1", "Password must contain 6 characters or more"},
        {"no accepted address", "123456", true, false, "127.0.0.1", "127.0.0.1", "No remote addresses allowed"},
        {"bad manage list", "123456", false, true, "10.0.0.1;10.0.0.2", "x", "Invalid IP address (10.0.0.110.0.0.2) specified" + hint},
        {"bad update list", "123456", false, true, "10.0.0.1", "10.0.0.1, x", "Illegal character (x) specified" + hint},
    };
    // A new fixture for each row gives it an empty folder and an empty list of messages, so
    // neither check below can see traces of the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CfgFixture fx;
        fx.model.LoadSettingsIntoControls();
        mgr::TAgentSettings& s = fx.model.Config.Settings;
        s.Password = c.password;
        s.SomeIP = c.someIP;
        s.IPList = {{"127.0.0.1", c.anyChecked}};
        s.ManageAddr = c.manage;
        s.UpdateAddr = c.update;
        EXPECT_FALSE(fx.model.ApplySettings());
        ASSERT_EQ(fx.prompt.asked.size(), 1u);
        EXPECT_EQ(fx.prompt.asked[0].text, c.message);
        EXPECT_FALSE(std::ifstream(fx.Ini()).good());
    }
}

TEST(AgentSettingsFile, AgentInfoRunWaitsForTheAgentAndKillsAHungOne) {
    nvtest::TempHome home;
    const std::string agent = home.File("oxa");
    // The script writes oxa.ini relative to its working directory and only when its first argument
    // is /info. Finding the name in the home folder therefore proves both the argument and the
    // directory.
    WriteText(agent, "#!/bin/sh\n[ \"$1\" = /info ] || exit 3\nprintf '[AgentInfo]\\nName=Stand-in\\n' > oxa.ini\n");
    ::chmod(agent.c_str(), 0755);
    EXPECT_TRUE(cfg::RunAgentInfo(home.Path() + "/"));
    EXPECT_EQ(cfg::LoadAgentInfo(home.File("oxa.ini")).Name, "Stand-in");

    // Rewriting an existing file keeps its mode, so the script stays executable without a second
    // chmod.
    WriteText(agent, "#!/bin/sh\nsleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cfg::RunAgentInfo(home.Path() + "/", 300));
    // Five seconds leaves room for a slow machine but is well under the script's 30, so a call
    // that waited for the script to end would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    ::unlink(agent.c_str());
    EXPECT_FALSE(cfg::RunAgentInfo(home.Path() + "/"));  // no agent: the configurator goes on
}

TEST(AgentSettingsFile, AFileLargerThanOneMegabyteIsNeitherReadNorWrittenOver) {
    struct Case {
        long long size;
        // The limit itself is still accepted: 1048576 bytes are read and 1048577 are refused.
        bool refused;
    } cases[] = {{1024 * 1024, false}, {1024 * 1024 + 1, true}, {8 * 1024 * 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CfgFixture fx;
        // A real section first, so a read would find it; then padding up to the size.
        std::string text = "[AgentInfo]\nName=Padded\n[Basic]\nPort=2000\n";
        // The header takes 42 characters, so the first case adds 1048534 semicolons and the file
        // ends at exactly the size under test.
        text += std::string(static_cast<size_t>(c.size) - text.size(), ';');
        WriteText(fx.Ini(), text);
        fx.model.ReadAgentInfo();
        fx.model.LoadSettingsIntoControls();
        if (!c.refused) {
            EXPECT_EQ(fx.model.AgentText, "Agent: Padded");
            EXPECT_EQ(fx.model.Config.Settings.Port, 2000);
            EXPECT_TRUE(fx.prompt.asked.empty());
            continue;
        }
        // Two calls above went to the file, but the user is told only once.
        ASSERT_EQ(fx.prompt.asked.size(), 1u);
        EXPECT_EQ(fx.prompt.asked[0].text, "The settings file " + fx.Ini() + " is " + std::to_string(c.size) +
                                               " bytes long; a settings file larger than 1 MB is not read");
        EXPECT_EQ(fx.model.AgentText, "Agent: ");
        // The file names port 2000 in its first lines, so the default 1055 shows that not even the
        // start of an oversized file is used.
        EXPECT_EQ(fx.model.Config.Settings.Port, 1055);
        // Apply says the same and leaves the file as it is.
        fx.model.Config.Settings.Password = "secret";
        EXPECT_FALSE(fx.model.ApplySettings());
        ASSERT_EQ(fx.prompt.asked.size(), 2u);
        EXPECT_EQ(fx.prompt.asked[1].text, fx.prompt.asked[0].text);
        EXPECT_EQ(ReadWholeFile(fx.Ini()), text);
    }
}
