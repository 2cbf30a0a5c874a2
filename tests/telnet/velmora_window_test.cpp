// The relay's window over its controller, on Qt's offscreen platform: Apply and its fall-back to the
// old port, the counters, the service part on the fake manager and the unit it installs, the closing
// question. velmora.ini is read back with crudini, listening ports with ss.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "engine/cycle/synchronize.h"
#include "engine/probes/service_query.h"
#include "platform/event_log.h"
#include "platform/fake_service_control.h"
#include "platform/unit_service_control.h"
#include "telnet/ui/velmora_window.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_rci_server.h"
#include "tests/support/temp_home.h"
#include "tests/telnet/raw_telnet_client.h"

using namespace nv;
using nvtest::RawTelnetClient;

namespace {

// The factory must hand out an owned object each time it is called, while the test keeps a single
// fake to set up and inspect. Each wrapper forwards to that same fake, so state such as a started
// service carries over from one control object to the next.
class SharedFake : public ServiceControl {
public:
    explicit SharedFake(FakeServiceControl& fake) : fake_(fake) {}
    void Start(const std::string& s) override { fake_.Start(s); }
    void Stop(const std::string& s) override { fake_.Stop(s); }
    ServiceStatus Query(const std::string& s) override { return fake_.Query(s); }
    void Enable(const std::string& s) override { fake_.Enable(s); }
    void Disable(const std::string& s) override { fake_.Disable(s); }

private:
    // Not owned. The fixture declares the fake before the controller and the window, so it
    // outlives both.
    FakeServiceControl& fake_;
};

// Asks ss rather than the program itself, so the answer does not depend on the relay's own idea of
// its state. The colon and the trailing space pin the whole number: ":23 " matches neither ":2323
// " nor ":1023 ". The address in front is not checked.
bool Listening(int port) {
    const nvtest::ProgramResult r = nvtest::RunProgram({"/usr/bin/ss", "-ltnH"});
    return r.Output.find(":" + std::to_string(port) + " ") != std::string::npos;
}

// A test calls WriteIni, then Open, and then drives the widgets. gtest builds a new fixture for
// each test, so the home folder, the fake, the scripted answers and the sleep counter start
// afresh. The window works on the controller by reference, which is why it is declared last.
struct VelmoraWindow : ::testing::Test {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    FakeServiceControl fake;
    nvtest::RecordingRciServer rci{"admin", "s3cret"};
    int telnetPort = nvtest::FreeLoopbackTcpPort();
    int sleeps = 0;
    std::unique_ptr<TVelmoraController> controller;
    std::unique_ptr<ui::TForm1> window;

    // The prompt and the service factory are process-wide hooks and must be in place before Open
    // creates the controller. The factory captures this fixture, so it must not stay installed
    // after the test.
    void SetUp() override {
        nvtest::QtApp();
        InitMainThread();
        SetPrompt(&prompt);
        SetServiceControlFactory([this](const std::string&) { return std::make_unique<SharedFake>(fake); });
    }
    // The order matters: the window refers to the controller and goes first, then the controller
    // goes while its hooks still work. The hooks are cleared last, because they point into a
    // fixture that is about to be destroyed.
    void TearDown() override {
        window.reset();
        controller.reset();
        SetServiceControlFactory({});
        SetPrompt(nullptr);
    }

    // Call it before Open, whose window shows the values saved here. The RCI port is the one of
    // the recording server, so logins through the relay end up there.
    void WriteIni(bool active) {
        TVelmoraSettings s;
        s.Rci.Port = rci.Port();
        s.Rci.Timeout = 5;
        s.TelnetPort = telnetPort;
        s.TelnetActive = active;
        SaveServiceSettings(s, home.File("velmora.ini"));
    }
    void Open(bool serviceMode = false) {
        controller = std::make_unique<TVelmoraController>(serviceMode);
        // Set before FormCreate, so that no wait can take real time. The requested duration is
        // ignored and only the number of calls is kept, which lets a 60-second timeout run out at
        // once.
        controller->Sleep = [this](int) { ++sleeps; };
        controller->FormCreate();
        window = std::make_unique<ui::TForm1>(*controller);
        window->show();
    }
    // Reads the file with an outside tool, so a mistake shared by the program's own writer and
    // reader would still show. The line end printed by crudini is stripped to allow a plain
    // comparison.
    std::string Ini(const std::string& section, const std::string& key) {
        const auto r = nvtest::RunProgram({"/usr/bin/crudini", "--get", home.File("velmora.ini"), section, key});
        std::string v = r.Output;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    // Comparing the whole list checks the wording, the order and the number of boxes together, so
    // an unexpected extra box fails the test too.
    std::vector<std::string> Asked() const {
        std::vector<std::string> texts;
        for (const auto& a : prompt.asked) texts.push_back(a.text);
        return texts;
    }
};

TEST_F(VelmoraWindow, ShowsTheSettingsCountersAndServicePart) {
    WriteIni(true);
    Open();
    EXPECT_EQ(window->windowTitle(), "NV Telnet Service");
    EXPECT_EQ(window->RCIAddrEdit->currentText(), "127.0.0.1");
    EXPECT_EQ(window->RCIPortEdit->value(), rci.Port());
    EXPECT_EQ(window->TelnetPortEdit->value(), telnetPort);
    EXPECT_EQ(window->TelnetStatusCombo->currentText(), "Active");
    // The edits still equal the loaded settings, so there is nothing to apply. The button becomes
    // available once a value is changed.
    EXPECT_FALSE(window->ApplyBtn->isEnabled());
    EXPECT_TRUE(Listening(telnetPort));
    // Not installed: Install offered, Start disabled.
    EXPECT_EQ(window->SStatusText->text(), "Status: Not installed");
    EXPECT_EQ(window->SStateText->text(), "State: ");
    EXPECT_EQ(window->ServiceBtn->text(), "Install");
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
    EXPECT_FALSE(window->ServiceBtn2->isEnabled());

    RawTelnetClient one(telnetPort);
    RawTelnetClient two(telnetPort);
    ASSERT_TRUE(one.LogIn("admin", "s3cret"));
    ASSERT_TRUE(two.LogIn("admin", "s3cret"));
    EXPECT_EQ(window->AConnEdit->text(), "2");
    EXPECT_EQ(window->TConnEdit->text(), "2");
    nvtest::SaveShot(*window, "velmora_window");
    // Indexing the list is harmless when it is empty: gtest evaluates the streamed message only if
    // the expectation fails, and then there is at least one entry.
    EXPECT_TRUE(prompt.asked.empty()) << Asked()[0];
}

TEST_F(VelmoraWindow, NoServiceManagerIsSaidInTheStatusLineNotInABox) {
    // Set before Open, so that the first status query already meets the failure.
    fake.managerDown = true;
    WriteIni(true);
    Open();
    EXPECT_TRUE(prompt.asked.empty()) << Asked()[0];
    const QGroupBox* group = qobject_cast<const QGroupBox*>(window->SStatusText->parentWidget());
    // The cast gives null if the label's parent is not a group box. ASSERT ends the test there,
    // before the title is read through the pointer.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), " Service  ");
    EXPECT_EQ(window->SStatusText->text(), "Status: systemd is not the service manager of this computer (fake)");
    EXPECT_EQ(window->SStateText->text(), "State: Unknown");
    EXPECT_EQ(window->ServiceBtn->text(), "Install");
    EXPECT_FALSE(window->ServiceBtn2->isEnabled());
    // The whole reason is on view: the label is as wide as the group lets it be and tall enough.
    EXPECT_GE(window->SStatusText->height(), window->SStatusText->heightForWidth(window->SStatusText->width()));
    EXPECT_TRUE(Listening(telnetPort));
    nvtest::SaveShot(*window, "velmora_window_no_manager");

    // Once a manager answers, the line shows the service's status again.
    fake.managerDown = false;
    fake.services["NVVelmora.service"] = {true, SERVICE_STOPPED, 0};
    controller->UpdateServiceStatus();
    EXPECT_EQ(window->SStatusText->text(), "Status: Installed");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(VelmoraWindow, ApplyToAPortInUseKeepsTheOldOne) {
    WriteIni(true);
    Open();
    // Picked after Open, when the relay already occupies its own port, so the free port found here
    // is a different one.
    const int held = nvtest::FreeLoopbackTcpPort();
    nvtest::ChildServer socat({"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(held) + ",bind=127.0.0.1", "-"});
    // The child process needs time to bind. Without this wait Apply could take the port first and
    // succeed.
    ASSERT_TRUE(nvtest::WaitForLoopbackPort("tcp", held));

    window->TelnetPortEdit->setValue(held);
    EXPECT_TRUE(window->ApplyBtn->isEnabled());
    window->ApplyBtn->click();
    ASSERT_EQ(Asked(), std::vector<std::string>{"Cannot open port #" + std::to_string(held) +
                                                ". Probably port is in use."});
    // The fall-back has to be complete: the old port is open again, the file still names it, and
    // the edits return to it, which leaves Apply disabled.
    EXPECT_TRUE(Listening(telnetPort));
    EXPECT_EQ(Ini("Telnet", "Port"), std::to_string(telnetPort));
    EXPECT_EQ(Ini("Telnet", "Active"), "1");
    EXPECT_EQ(window->TelnetPortEdit->value(), telnetPort);
    EXPECT_EQ(window->TelnetStatusCombo->currentText(), "Active");
    EXPECT_FALSE(window->ApplyBtn->isEnabled());
    // A listening socket alone does not prove service, so a new client must also get the login
    // prompt on the old port.
    RawTelnetClient client(telnetPort);
    EXPECT_TRUE(client.WaitFor("User name: "));
}

TEST_F(VelmoraWindow, ApplyMovesTheServerAndSwitchesItOff) {
    WriteIni(true);
    Open();
    const int next = nvtest::FreeLoopbackTcpPort();
    window->TelnetPortEdit->setValue(next);
    window->ApplyBtn->click();
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(Listening(next));
    // Moving must release the old port as well as open the new one.
    EXPECT_FALSE(Listening(telnetPort));
    EXPECT_EQ(Ini("Telnet", "Port"), std::to_string(next));

    window->TelnetStatusCombo->setCurrentText("Inactive");
    window->ApplyBtn->click();
    EXPECT_FALSE(Listening(next));
    EXPECT_EQ(Ini("Telnet", "Active"), "0");
    EXPECT_EQ(window->TelnetStatusCombo->currentText(), "Inactive");
}

TEST_F(VelmoraWindow, UnchangedApplyKeepsALiveSession) {
    WriteIni(true);
    Open();
    RawTelnetClient client(telnetPort);
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    // Only RCI settings change here; the Telnet port and state stay as they were. Apply must save
    // them without restarting the listener, since a restart would drop the client that is logged
    // in.
    window->RCITimeoutEdit->setValue(42);
    window->RCIAddrEdit->setEditText("localhost");
    window->ApplyBtn->click();
    EXPECT_EQ(Ini("RCI", "Timeout"), "42");
    EXPECT_EQ(Ini("RCI", "Address"), "localhost");
    // Sent over the connection opened before Apply, so the reply shows that the session survived
    // and can still pass commands on.
    client.Send("help\r\n");
    EXPECT_TRUE(client.WaitFor("Ok. ok\r\n\r\n>")) << client.Rest();
    EXPECT_EQ(window->AConnEdit->text(), "1");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(VelmoraWindow, ServiceModeListensWhateverTheSetting) {
    WriteIni(false);
    // Built by hand instead of through Open, because no window is wanted here. The file says
    // inactive, yet the service flag makes the server listen.
    controller = std::make_unique<TVelmoraController>(true);
    controller->FormCreate();
    EXPECT_TRUE(controller->TelnetActive());
    EXPECT_TRUE(Listening(telnetPort));
    // The service closes without a question.
    EXPECT_TRUE(controller->CanClose(false));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(VelmoraWindow, AboutBoxAndHelp) {
    WriteIni(false);
    Open();
    nvtest::ModalDriver driver;
    // The step is queued before the click, because the click does not return while the modal box
    // is open. The step runs inside the box's own event loop and closes it with accept.
    driver.Then([](QWidget* w) {
        nvtest::SaveShot(*w, "velmora_about");
        static_cast<QDialog*>(w)->accept();
    });
    window->AboutBtn->click();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.seen, std::vector<std::string>{"NV Telnet Service"});
    // No help pages in this program folder: the help's error text.
    window->HelpBtn->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{kHelpNotAvailableText});
}

TEST_F(VelmoraWindow, ClosingWithTheServerRunningAsks) {
    WriteIni(true);
    Open();
    // Answering No makes the window refuse the close event, so close returns false and the server
    // keeps running for the check on the session's end below.
    prompt.answers = {mrNo};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Asked(), std::vector<std::string>{"NV Telnet Service will be terminated. Are you sure?"});
    EXPECT_TRUE(controller->CanClose(true));  // the desktop session ends: no question
}

TEST_F(VelmoraWindow, OpensWhereItWasClosed) {
    ::setenv("XDG_CONFIG_HOME", home.File("cfg").c_str(), 1);
    WriteIni(false);
    Open();
    window->move(123, 45);
    EXPECT_TRUE(window->close());  // the server is off: no question
    // The new window is constructed before the old one is destroyed, so the position must already
    // have been stored by close. It is also never shown, which means the constructor restores the
    // position.
    window = std::make_unique<ui::TForm1>(*controller);
    EXPECT_EQ(window->pos(), QPoint(123, 45));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(VelmoraWindow, StopRefusedOrTimedOut) {
    fake.services["NVVelmora.service"] = {true, SERVICE_RUNNING, 0};
    WriteIni(false);
    Open();
    EXPECT_EQ(window->SStatusText->text(), "Status: Installed");
    EXPECT_EQ(window->SStateText->text(), "State: RUNNING");
    EXPECT_EQ(window->ServiceBtn->text(), "Uninstall");
    EXPECT_EQ(window->ServiceBtn2->text(), "Stop");
    EXPECT_TRUE(window->ServiceBtn2->isEnabled());
    nvtest::SaveShot(*window, "velmora_window_service");

    fake.refusal = "Access denied";
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Error: Cannot stop service \"NVVelmora\". Access denied"});

    // Emptied so that the next comparison sees only the box of the second attempt.
    prompt.asked.clear();
    fake.refusal.clear();
    // Far more pending answers than the 60 polls allowed, so the service never reaches the stopped
    // state and the timeout must end the wait.
    fake.services["NVVelmora.service"].stopPendingQueries = 1000;
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Error: Cannot stop service \"NVVelmora\". Timeout (60 sec) expired"});
    // The counter covers the whole test. Exactly 60 therefore also shows that the refused stop
    // gave up at once, without waiting.
    EXPECT_EQ(sleeps, 60);
}

TEST_F(VelmoraWindow, StartingTheServiceSwitchesTheWindowsServerOff) {
    fake.services["NVVelmora.service"] = {true, SERVICE_STOPPED, 0};
    WriteIni(true);
    Open();
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
    // Leaves an unsaved edit, so Start has to ask about saving before anything else.
    window->RCIPortEdit->setValue(2000);
    // Changed settings: Cancel ends it all.
    prompt.answers = {mrCancel};
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Settings was changed. Save?"});
    EXPECT_TRUE(Listening(telnetPort));

    prompt.asked.clear();
    // The answers are used in order: the first saves the settings, the second agrees to switch off
    // the window's own server. Both would otherwise want the same Telnet port.
    prompt.answers = {mrYes, mrYes};
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Settings was changed. Save?",
                                                 "Telnet server is active. Deactivate application and start service?"}));
    EXPECT_EQ(Ini("RCI", "Port"), "2000");
    EXPECT_EQ(Ini("Telnet", "Active"), "0");
    EXPECT_FALSE(Listening(telnetPort));
    EXPECT_EQ(window->TelnetStatusCombo->currentText(), "Inactive");
    EXPECT_EQ(fake.services["NVVelmora.service"].state, SERVICE_RUNNING);
    EXPECT_EQ(window->ServiceBtn2->text(), "Stop");
    EXPECT_EQ(window->SStateText->text(), "State: RUNNING");
}

TEST_F(VelmoraWindow, InstallsAUnitSystemdAccepts) {
    // The folder mirrors the real layout below a private root, so that systemctl can later be
    // pointed at that root and find the unit in its usual place.
    const std::string unitDir = home.File("root/etc/systemd/system");
    std::filesystem::create_directories(unitDir);
    ::setenv("NORVANE_UNIT_DIR", unitDir.c_str(), 1);
    WriteIni(false);
    Open();
    // The unit must name the real program: systemd-analyze verify complains if the ExecStart file
    // is missing or not executable.
    controller->ProgramPath = NV_VELMORA_PROGRAM;
    window->ServiceBtn->click();
    ::unsetenv("NORVANE_UNIT_DIR");
    // Stands after the variable is unset, because a failed ASSERT leaves the test at once and the
    // setting would leak into later tests.
    ASSERT_EQ(Asked(), std::vector<std::string>{"Service \"Norvane`s Telnet Service\" installed"});

    const std::string unit = unitDir + "/NVVelmora.service";
    const std::string text = nvtest::RunProgram({"/bin/cat", unit}).Output;
    EXPECT_NE(text.find("Description=Norvane`s Telnet Service\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("ExecStart=\"") + NV_VELMORA_PROGRAM + "\" \"/service\"\n"), std::string::npos)
        << text;
    const auto verify = nvtest::RunProgram({"/usr/bin/systemd-analyze", "verify", unit});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Output;
    // With --root, systemctl reads the unit files and links below that folder itself, so no
    // running service manager is needed and the computer's own services are not touched.
    const auto enabled =
        nvtest::RunProgram({"/usr/bin/systemctl", "--root=" + home.File("root"), "is-enabled", "NVVelmora.service"});
    EXPECT_EQ(enabled.Output, "enabled\n");
}

}  // namespace

namespace {

// Keeps a copy of each record, so the events can be examined after the log has been unhooked.
class RecordingEventLog : public EventLog {
public:
    std::vector<EventRecord> events;
    void Write(const EventRecord& r) override { events.push_back(r); }
};

TEST(VelmoraReportMessage, ServiceWritesAnEventApplicationShowsABox) {
    RecordingEventLog log;
    SetEventLog(&log);
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    VelmoraReportMessage(true, "Cannot open port #23. Probably port is in use.");
    VelmoraReportMessage(false, "shown");
    // Both hooks point to local objects, so they are removed before the first ASSERT, which could
    // leave the function early.
    SetPrompt(nullptr);
    SetEventLog(nullptr);
    // One message went each way. A single record here and a single box below show that the service
    // message opened no box and the application message wrote no event.
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].source, "NVVelmora");
    EXPECT_EQ(log.events[0].eventId, 1002u);
    EXPECT_EQ(log.events[0].category, 0);
    EXPECT_EQ(log.events[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(log.events[0].text, "Cannot open port #23. Probably port is in use.");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "shown");
    EXPECT_EQ(prompt.asked[0].type, TMsgDlgType::mtError);
}

}  // namespace
