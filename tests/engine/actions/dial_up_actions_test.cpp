// "Dial-up to network" and "Disconnect dial-up connection" over the stand-in pppd
// (tests/support/fake_pppd.sh): what it was called with and the system-log lines.
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "core/base/prompt.h"
#include "engine/probes/dial_up.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/fake_pppd.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

TEST_F(ActionKindsTest, DialUpAndHangUpThroughPppd) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"connect"});
    TDialUpAction dial;
    dial.Rec.Connection = "isp";
    dial.Rec.Username = "bob";
    dial.Rec.Password = "s3cret";
    dial.Rec.ShowWindow = false;
    dial.Rec.Retries = 1;
    dial.Execute(nullptr, nullptr);
    EXPECT_EQ(WaitForLines(1), (std::vector<std::string>{"Dial-up connection to \"isp\" succesfully established"}));
    EXPECT_EQ(fake.Calls(), 1);
    EXPECT_NE(fake.Recorded("cmdline", 1).find("isp"), std::string::npos);
    std::ifstream pidFile(fake.PidFile("isp"));
    pid_t pppd = 0;
    ASSERT_TRUE(pidFile >> pppd);
    ASSERT_EQ(::kill(pppd, 0), 0);

    // The connection is dropped: its pppd ends.
    log.Lines.clear();
    THangUpAction hangUp;
    hangUp.Rec.Connection = "isp";
    hangUp.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Dial-up connection to \"isp\" succesfully dropped"}));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ::kill(pppd, 0) != 0 || !std::filesystem::exists(fake.PidFile("isp"));
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);

    // No connection of that entry: logged as not established.
    log.Lines.clear();
    hangUp.Rec.Connection = "office";
    hangUp.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Dial-up connection \"office\" not established"}));
}

TEST_F(ActionKindsTest, DialUpThatFailsGivesTheFailureLine) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"8"});
    TDialUpAction dial;
    dial.Rec.Connection = "isp";
    dial.Rec.Retries = 1;
    dial.Execute(nullptr, nullptr);
    EXPECT_EQ(WaitForLines(1),
              (std::vector<std::string>{"Establishing dial-up connection to \"isp\" failed\r\n" + RasErrorText(678)}));
}

// Without a window nobody reads the session's own log: what the window would show in a box goes to the
// prompt (the event log in service mode). Without pppd the disconnect action names the missing dial-up.
TEST_F(ActionKindsTest, DialUpProblemsWithoutWindowReachThePromptAndTheLog) {
    TempHome home;
    FakePppd fake(home);
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    TDialUpAction dial;
    dial.Rec.Connection = "nowhere";
    dial.Rec.ShowWindow = false;
    dial.Rec.Retries = 3;
    dial.Execute(nullptr, nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Invalid service name");
    EXPECT_EQ(prompt.asked[0].type, TMsgDlgType::mtError);

    ::setenv("NORVANE_PPPD", home.File("no-pppd-here").c_str(), 1);
    dial.Rec.Connection = "isp";
    dial.Execute(nullptr, nullptr);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].text, "TYQRas component was unable to detect\rRAS on your system.");

    THangUpAction hangUp;
    hangUp.Rec.Connection = "isp";
    hangUp.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Cannot drop dial-up connection to \"isp\".\r\nCannot load rasapi32.dll"}));
    // The sessions ended: no attempt follows.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(fake.Calls(), 0);
    SetPrompt(nullptr);
}
