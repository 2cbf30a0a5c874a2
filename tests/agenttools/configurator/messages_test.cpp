// The configurator's window and the agent stand-in program (fake_oxa copied as "<folder>/oxa") talking
// over the message bus: "/info" fills the agent's identity, the hello brings a status record, records of
// the wrong size or signature are ignored, dwData 258 changes the status but not the name, the agent's
// hooks 260 and 272 are answered, Apply makes the agent reload oxa.ini, and Deactivate ends it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agenttools/configurator/cfg_window.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "engine/probes/service_query.h"
#include "platform/fake_service_control.h"
#include "platform/msgbus.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

// Handed to posix_spawn so that the agent inherits the test's environment.
extern char** environ;

using namespace nv;
using namespace nv::cfg;

namespace {

// Gives a test its own program folder with the agent's program in it, a scripted prompt and a fake
// service manager. The agent's pid stays -1 until StartAgent, which tells TearDown that there is
// no process to end.
struct AgentMessages : ::testing::Test {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    FakeServiceControl fake;
    std::unique_ptr<TConfigurator> model;
    std::unique_ptr<TForm1> window;
    pid_t agent = -1;

    void SetUp() override {
        nvtest::QtApp();
        SetPrompt(&prompt);
        SetServiceControlFactory([this](const std::string&) {
            // The factory has to hand out an object the caller owns, while the test needs one fake
            // whose state lasts. Each handle therefore only forwards to the fixture's fake, which
            // must outlive it.
            struct Shared : ServiceControl {
                FakeServiceControl& f;
                explicit Shared(FakeServiceControl& x) : f(x) {}
                void Start(const std::string& s) override { f.Start(s); }
                void Stop(const std::string& s) override { f.Stop(s); }
                ServiceStatus Query(const std::string& s) override { return f.Query(s); }
                void Enable(const std::string& s) override { f.Enable(s); }
                void Disable(const std::string& s) override { f.Disable(s); }
            };
            return std::make_unique<Shared>(fake);
        });
        std::filesystem::copy_file(NV_FAKE_OXA, home.File("oxa"));
    }
    void TearDown() override {
        // The window was built over *model, so it has to go before the model does.
        window.reset();
        model.reset();
        // With WNOHANG, 0 means the child still runs. A child that has just ended is collected by
        // this call, and one the test already waited for gives -1, so neither is sent a signal.
        // The second waitpid collects the killed process, so that no zombie stays.
        if (agent > 0 && waitpid(agent, nullptr, WNOHANG) == 0) {
            kill(agent, SIGKILL);
            waitpid(agent, nullptr, 0);
        }
        SetServiceControlFactory({});
        SetPrompt(nullptr);
    }
    // Before the agent has written its first line there is no log file, and that counts as an
    // empty log.
    std::string Log() { return std::ifstream(home.File("fake_oxa.log")) ? ReadWholeFile(home.File("fake_oxa.log")) : ""; }
    // Counts occurrences in the whole log, not just those since the call, so a second "got 4" is
    // asked for with times = 2. qWaitFor keeps the event loop running between looks, which lets
    // the window send and receive messages meanwhile. After 5 seconds the answer is false.
    bool LogHas(const std::string& line, int times = 1) {
        return QTest::qWaitFor([&] {
            const std::string log = Log();
            int n = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
            return n >= times;
        }, 5000);
    }
    void StartAgent() {
        char* argv[] = {nullptr, nullptr};
        std::string program = home.File("oxa");
        argv[0] = program.data();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Changes the folder of the child only; the test process stays where it is.
        posix_spawn_file_actions_addchdir_np(&actions, home.Path().c_str());
        ASSERT_EQ(posix_spawn(&agent, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns before the program has done anything, so the agent's own log line is
        // what shows that it has come up.
        ASSERT_TRUE(LogHas("started port"));
    }
    void Open() {
        model = std::make_unique<TConfigurator>(home.Path());
        window = std::make_unique<TForm1>(*model);
        window->FormCreate();
        window->show();
    }
    // Plays the agent's part by sending over the bus to the name the window receives on. The fixed
    // 100 ms of event handling is needed because a record that must be ignored leaves no change to
    // wait for.
    void SendRecord(uint32_t dwData, const std::string& data) {
        ASSERT_TRUE(MsgBusSend(model->ReceiverName, kMsgCopyData, EncodeCopyData({1, dwData, data})));
        QTest::qWait(100);
    }
};

}  // namespace

// One agent and one window go through all the steps, and each step starts from the state the last
// one left, so their order matters.
TEST_F(AgentMessages, StatusRecordsHooksApplyAndDeactivate) {
    // Runs before the window opens, so that the agent's name can be on the label from the start.
    ASSERT_TRUE(RunAgentInfo(home.Path() + "/"));
    StartAgent();
    Open();
    EXPECT_EQ(window->AgentLabel->text(), "Agent: OXA stand-in");  // from "/info"
    // The record arrives some time after the window opens. The labels checked below are filled by
    // the same record, so they need no wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->AppStatusLabel->text() == "Application status: Active"; }, 5000))
        << window->AppStatusLabel->text().toStdString();
    EXPECT_TRUE(LogHas("got 4 from " + model->ReceiverName));
    EXPECT_EQ(window->VersionLabel->text(), "Version: 1.0 (test)");
    EXPECT_EQ(window->ActiveConnLabel->text(), "Active remote connections: 1");
    EXPECT_EQ(window->PerformedLabel->text(), "Connections performed: 0");
    EXPECT_EQ(window->RejectedLabel->text(), "Connections rejected: 2");
    EXPECT_EQ(window->StartStopBtn->text(), "Deactivate");
    nvtest::SaveShot(*window, "oxa_cfg_window_agent_active");

    // Wrong size, wrong signature: nothing changes. 258: status and counters, not the name.
    TAgentStatus other;
    other.Name = "Other";
    other.Running = false;
    other.Performed = 9;
    std::string record = EncodeStatusRecord(other);
    // A whole record has 360 bytes; this one is a single byte short.
    SendRecord(kStatusEverything, record.substr(0, 359));
    std::string badSignature = record;
    // Byte 0 is the signature's length and its text starts at byte 1, so this turns the R of
    // "YqNvRAStRec" into x. The size stays 360, which leaves the signature as the only ground for
    // refusal.
    badSignature[5] = 'x';
    SendRecord(kStatusEverything, badSignature);
    EXPECT_EQ(window->AgentLabel->text(), "Agent: OXA stand-in");
    EXPECT_EQ(window->PerformedLabel->text(), "Connections performed: 0");
    // The same record, now intact: Performed = 9 and Running = false are taken over, while the
    // name "Other" is not.
    SendRecord(kStatusApplication, record);
    EXPECT_EQ(window->AgentLabel->text(), "Agent: OXA stand-in");
    EXPECT_EQ(window->AppStatusLabel->text(), "Application status: Not active");
    EXPECT_EQ(window->PerformedLabel->text(), "Connections performed: 9");
    EXPECT_EQ(window->StartStopBtn->text(), "Activate");

    // 272 carrying the agent's name is answered with 4 to that name, which brings a record again.
    kill(agent, SIGUSR2);
    // The first of the two came from the hello when the window opened.
    EXPECT_TRUE(LogHas("got 4 from " + model->ReceiverName, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->StartStopBtn->text() == "Deactivate"; }, 5000));

    // 260: the question; Yes shows the file's settings.
    {
        TIniFile ini(home.File("oxa.ini"));
        ini.WriteString("Basic", "Comment", "changed remotely");
        // The file must be on disk before the signal, since Yes makes the window read it.
        ini.UpdateFile();
    }
    // Queued before the signal, because the question is asked from within the wait below.
    prompt.answers = {mrYes};
    kill(agent, SIGUSR1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.asked.empty(); }, 5000));
    EXPECT_EQ(prompt.asked[0].text, "Settings was changed by remote user. Display new settings?");
    EXPECT_EQ(window->CommentEdit->text(), "changed remotely");

    // Apply broadcasts 5: the agent reads oxa.ini again.
    prompt.asked.clear();
    window->PswdEdit->setText("secret1");
    window->CommentEdit->setText("applied here");
    window->ApplyBtn->click();
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(LogHas("reloaded port 1055 comment applied here"));

    // Deactivate: the agent ends, posts 273, and the window says so.
    window->StartStopBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->StartStopBtn->text() == "Activate"; }, 5000));
    EXPECT_EQ(window->AppStatusLabel->text(), "Application status: Not active");
    EXPECT_EQ(window->ActiveConnLabel->text(), "Active remote connections: ");
    int status = 0;
    // Blocks until the agent has ended and collects it, after which TearDown finds no child left
    // to kill.
    ASSERT_EQ(waitpid(agent, &status, 0), agent);
    // A normal exit with status 0 shows that the agent ended by itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(LogHas("got 3 from " + model->ReceiverName));
}

TEST(AgentStatusRecord, FieldsRoundTripAndLengthBytesAreBounded) {
    TAgentStatus s;
    s.Name = std::string(100, 'n');  // longer than its field: cut at 80
    s.Platform = "Linux";
    s.AsService = true;
    s.Running = true;
    // A negative count and one above 65535 show that the counters keep their sign and more than 16
    // bits.
    s.ActiveConnections = -1;
    s.Rejected = 70000;
    const std::string data = EncodeStatusRecord(s);
    ASSERT_EQ(data.size(), 360u);
    // The leading byte 0x0b is 11, the length of the signature text after it.
    EXPECT_EQ(data.substr(0, 12), std::string("\x0bYqNvRAStRec"));
    TAgentStatus back;
    ASSERT_TRUE(DecodeStatusRecord(data, back));
    EXPECT_EQ(back.Name, std::string(80, 'n'));
    EXPECT_EQ(back.Platform, "Linux");
    EXPECT_TRUE(back.AsService);
    EXPECT_EQ(back.ActiveConnections, -1);
    EXPECT_EQ(back.Rejected, 70000);
    // A length byte of 255 reads 80 characters, never the next field's bytes.
    std::string forged = data;
    // Byte 101 is the length byte of Platform, which held 5 for "Linux".
    forged[101] = static_cast<char>(255);
    ASSERT_TRUE(DecodeStatusRecord(forged, back));
    EXPECT_EQ(back.Platform.size(), 80u);
    // One byte too many is refused as well: 361 instead of 360.
    EXPECT_FALSE(DecodeStatusRecord(data + "x", back));
}
