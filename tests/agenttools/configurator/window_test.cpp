// The configurator's window on Qt's offscreen platform: the controls filled from oxa.ini, Apply through
// its button, the service panel over an in-memory service manager (installed, not installed, unknown),
// installing a unit systemd accepts, the questions before starting, and closing with unsaved changes.
// With NORVANE_UI_SHOTS set, the window is saved as a picture.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "agenttools/configurator/cfg_window.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "engine/probes/service_query.h"
#include "platform/fake_service_control.h"
#include "tests/support/paste_keys.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using nv::cfg::TConfigurator;
using nv::cfg::TForm1;

namespace {

// The test's one fake behind every control the code makes.
class SharedFake : public ServiceControl {
public:
    // The code owns and destroys each control it gets from a factory. This wrapper only forwards
    // to a fake it does not own, so the services and recorded calls survive from one control to
    // the next, and the fake must outlive them all.
    explicit SharedFake(FakeServiceControl& fake) : fake_(fake) {}
    void Start(const std::string& s) override { fake_.Start(s); }
    void Stop(const std::string& s) override { fake_.Stop(s); }
    ServiceStatus Query(const std::string& s) override { return fake_.Query(s); }
    void Enable(const std::string& s) override { fake_.Enable(s); }
    void Disable(const std::string& s) override { fake_.Disable(s); }

private:
    FakeServiceControl& fake_;
};

// The window works on the model by reference, so the model is declared first and released last.
// The fake and the prompt stand before both because the model and the window reach them while they
// live.
struct CfgWindow : ::testing::Test {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    FakeServiceControl fake;
    std::unique_ptr<TConfigurator> model;
    std::unique_ptr<TForm1> window;
    int sleeps = 0;

    // The application object must exist before a widget is made. The prompt, the factory and the
    // unit folder are global to the process, so TearDown has to undo each of them; the factory
    // also captures this fixture and would otherwise point to a destroyed object in the next test.
    void SetUp() override {
        nvtest::QtApp();
        SetPrompt(&prompt);
        SetServiceControlFactory([this](const std::string&) { return std::make_unique<SharedFake>(fake); });
        ::setenv("NORVANE_UNIT_DIR", home.Path().c_str(), 1);
    }
    // The window goes before the model it refers to, and both go before the prompt and the factory
    // are taken away, so nothing they do while closing finds those missing.
    void TearDown() override {
        window.reset();
        model.reset();
        ::unsetenv("NORVANE_UNIT_DIR");
        SetServiceControlFactory({});
        SetPrompt(nullptr);
    }
    // The folder holds an agent program (a stand-in) unless told otherwise.
    void Open(bool withAgent = true) {
        const std::string agent = home.File("oxa");
        // An agent file the test has already written is left alone.
        if (withAgent && !std::ifstream(agent).good()) {
            std::ofstream(agent) << "#!/bin/sh\nexit 0\n";
            ::chmod(agent.c_str(), 0755);
        }
        model = std::make_unique<TConfigurator>(home.Path());
        // The hooks are set before the window is made, so its first look at the service already
        // goes to the fake. The replaced Sleep returns at once, which keeps the waiting loops from
        // taking real time.
        model->UnitsControl = [this] { return std::make_unique<SharedFake>(fake); };
        model->Sleep = [this](int) { ++sleeps; };
        window = std::make_unique<TForm1>(*model);
        window->FormCreate();
        window->show();
    }
    // Reduces the recorded messages to their texts, so a test can compare the whole sequence at
    // once and an extra question fails it too.
    std::vector<std::string> Asked() const {
        std::vector<std::string> texts;
        for (const auto& a : prompt.asked) texts.push_back(a.text);
        return texts;
    }
    // Changes only the fake. Called before Open, it sets what the window shows first; called
    // later, it stays unseen until RefreshServiceStatus runs.
    void Installed(int state) { fake.services["OXAService.service"] = {true, state, 0}; }
};

}  // namespace

TEST_F(CfgWindow, ShowsTheDefaultsAndApplyStoresTheControls) {
    std::ofstream(home.File("oxa.ini")) << "[AgentInfo]\nName=Lab agent\nPlatform=Linux x86_64\nVersion=2.0\n"
                                           "Developer=Norvane\n";
    Open();
    EXPECT_EQ(window->windowTitle(), "Remote Monitoring Agent Setup   v. 1.11");
    EXPECT_EQ(window->ManagmentChk->text(), "Enable remote managment from address(es)");
    EXPECT_EQ(window->AgentLabel->text(), "Agent: Lab agent");
    EXPECT_EQ(window->PlatformLabel->text(), "Platform: Linux x86_64");
    EXPECT_EQ(window->DeveloperLabel->text(), "Developer: Norvane");
    EXPECT_EQ(window->PortEdit->value(), 1055);
    EXPECT_EQ(window->TimeoutEdit->value(), 1);
    ASSERT_EQ(window->IPListBox->count(), 1);
    EXPECT_EQ(window->IPListBox->item(0)->text(), "127.0.0.1");
    EXPECT_EQ(window->IPListBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(window->UpdateIPEdit->text(), "127.0.0.1");
    EXPECT_EQ(window->ManageIPEdit->text(), "127.0.0.1");
    // The default SomeIP of false appears here as a checked box.
    EXPECT_TRUE(window->AnyIPChk->isChecked());
    ASSERT_EQ(window->TestListBox->count(), 19);
    EXPECT_EQ(window->TestListBox->item(4)->text(), "Drive Free Space");
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Applied");
    EXPECT_EQ(window->AppStatusLabel->text(), "Application status: Not active");
    EXPECT_EQ(window->StartStopBtn->text(), "Activate");

    // An edit marks the settings modified; Apply stores them and shows the edits as stored.
    QTest::keyClicks(window->PswdEdit, "secret1");
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Modifications not saved");
    window->UpdateIPEdit->setText("10.0.0.1 - 10.0.0.9");
    window->UpdateChk->setChecked(true);
    window->TestListBox->item(0)->setCheckState(Qt::Checked);
    window->ApplyBtn->click();
    // The message part is evaluated only when the expectation fails, that is when the list is not
    // empty, so front() is not called on an empty list.
    EXPECT_TRUE(Asked().empty()) << Asked().front();
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Applied");
    // The blanks around the dash are dropped on Apply, and the field is refilled with the text as
    // stored.
    EXPECT_EQ(window->UpdateIPEdit->text(), "10.0.0.1-10.0.0.9");
    const TIniFile ini(home.File("oxa.ini"));
    EXPECT_EQ(ini.ReadString("Basic", "Timeout", ""), "1000");
    EXPECT_EQ(ini.ReadString("RemoteManagment", "AllowUpdates", ""), "1");
    EXPECT_EQ(ini.ReadString("RemoteManagment", "UpdateAddr", ""), "10.0.0.1-10.0.0.9");
    EXPECT_EQ(ini.ReadString("EnabledTests", "Ping", ""), "1");
    EXPECT_EQ(ini.ReadString("AgentInfo", "Name", ""), "Lab agent");
    nvtest::SaveShot(*window, "oxa_cfg_window");

    // A failing check puts the focus on its control and writes nothing.
    window->PswdEdit->setText("12345");
    window->ApplyBtn->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Password must contain 6 characters or more"});
    EXPECT_EQ(window->focusWidget(), window->PswdEdit);
    // Fourteen digits are twice the length of secret1, the password applied before. Had 12345 been
    // written, there would be ten.
    EXPECT_EQ(TIniFile(home.File("oxa.ini")).ReadString("Basic", "Data1", "").size(), 14u);
}

// The settings file's values have no bound: a 70,000-character paste into each text field reaches
// oxa.ini whole on Apply.
TEST_F(CfgWindow, ALongPasteIntoEachTextFieldIsAppliedWhole) {
    Open();
    const struct {
        QLineEdit* field;
        char c;
        const char* section;
        const char* key;
    } rows[] = {{window->CommentEdit, 'c', "Basic", "Comment"},
                {window->LogOkEdit, 'o', "Logging", "OkLogFile"},
                {window->LogBadEdit, 'b', "Logging", "BadLogFile"},
                {window->PswdEdit, 'w', "", ""}};
    // Key events reach the field with the focus only in an active window, so the test waits for
    // that before pasting.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field->objectName().toStdString() + row.key);
        nvtest::PasteIntoField(row.field, QString(70000, QChar(row.c)));
        EXPECT_EQ(row.field->text(), QString(70000, QChar(row.c)));
    }
    window->ApplyBtn->click();
    EXPECT_TRUE(Asked().empty()) << Asked().front();
    const TIniFile ini(home.File("oxa.ini"));
    for (const auto& row : rows) {
        if (*row.key) {
            // Comparing the full string, not just its length, also catches a value cut and filled
            // up or split over lines.
            EXPECT_EQ(ini.ReadString(row.section, row.key, ""), std::string(70000, row.c)) << row.key;
        }
    }
    EXPECT_EQ(window->PswdEdit->text().size(), 70000);
}

TEST_F(CfgWindow, ServicePanelShowsInstalledNotInstalledAndUnknown) {
    Open();
    EXPECT_EQ(window->ServiceStatusLabel->text(), "Service status: Not installed");
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: ");
    EXPECT_EQ(window->ServiceBtn->text(), "Install");
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
    // With no service installed there is nothing to start, so the button keeps its caption but is
    // disabled.
    EXPECT_FALSE(window->ServiceBtn2->isEnabled());

    Installed(SERVICE_RUNNING);
    // The window does not watch the service manager; a change in the fake shows only after this
    // call.
    model->RefreshServiceStatus();
    EXPECT_EQ(window->ServiceStatusLabel->text(), "Service status: Installed");
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: RUNNING");
    EXPECT_EQ(window->ServiceBtn->text(), "Uninstall");
    EXPECT_EQ(window->ServiceBtn2->text(), "Stop");
    EXPECT_TRUE(window->ServiceBtn2->isEnabled());
    nvtest::SaveShot(*window, "oxa_cfg_window_service");

    // A manager that cannot be reached: the panel says Unknown, and a message gives the reason once the
    // panel already says so.
    struct PanelAtMessage : ScriptedPrompt {
        TForm1* Window = nullptr;
        std::vector<std::string> Panel;
        // The labels are read before the base class records the message, so Panel holds what the
        // user would see behind the message at the moment it appears.
        void ShowMessage(const std::string& text) override {
            Panel.push_back((Window->ServiceStatusLabel->text() + " / " + Window->ServiceStateLabel->text()).toStdString());
            ScriptedPrompt::ShowMessage(text);
        }
    } watch;
    // Must be set before the prompt is installed, because ShowMessage uses the pointer without a
    // check.
    watch.Window = window.get();
    SetPrompt(&watch);
    fake.managerDown = true;
    model->RefreshServiceStatus();
    // The fixture's prompt is put back before the first ASSERT below, which may leave the test
    // early and destroy watch while it is still installed.
    SetPrompt(&prompt);
    EXPECT_EQ(window->ServiceStatusLabel->text(), "Service status: Unknown");
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: Unknown");
    // The fake still holds a running service, but a state that cannot be read must not be shown
    // from memory: the buttons fall back to those of a service that is not installed.
    EXPECT_EQ(window->ServiceBtn->text(), "Install");
    EXPECT_FALSE(window->ServiceBtn2->isEnabled());
    ASSERT_EQ(watch.asked.size(), 1u);
    EXPECT_EQ(watch.asked[0].text, "systemd is not the service manager of this computer (fake)");
    EXPECT_EQ(watch.Panel, std::vector<std::string>{"Service status: Unknown / Service state: Unknown"});
    nvtest::SaveShot(*window, "oxa_cfg_window_no_manager");

    // Readable again: no message.
    fake.managerDown = false;
    model->RefreshServiceStatus();
    EXPECT_EQ(window->ServiceStatusLabel->text(), "Service status: Installed");
    // The earlier failure was recorded by watch, so an empty list here speaks for the second
    // refresh and for everything before the failure.
    EXPECT_TRUE(Asked().empty()) << Asked().front();
}

TEST_F(CfgWindow, AFolderWithoutTheAgentSaysSoAndOffersNothingToStart) {
    // A settings file left behind by a removed agent: its name must not be shown as if the agent
    // were still there.
    std::ofstream(home.File("oxa.ini")) << "[AgentInfo]\nName=Left over\n";
    Open(false);
    EXPECT_EQ(window->AgentLabel->text().toStdString(), "Agent: No agent is installed in " + home.Path() + "/");
    EXPECT_EQ(window->PlatformLabel->text(), "Platform: ");
    EXPECT_FALSE(window->StartStopBtn->isEnabled());
    // Installing needs the agent program, so the button is off here; removing a service does not,
    // which is why the same button is enabled further down.
    EXPECT_FALSE(window->ServiceBtn->isEnabled());
    EXPECT_TRUE(Asked().empty()) << Asked().front();
    nvtest::SaveShot(*window, "oxa_cfg_window_no_agent");
    // A service installed earlier can still be removed.
    Installed(SERVICE_STOPPED);
    model->RefreshServiceStatus();
    EXPECT_TRUE(window->ServiceBtn->isEnabled());
    EXPECT_EQ(window->ServiceBtn->text(), "Uninstall");
}

TEST_F(CfgWindow, InstallWritesAUnitSystemdAcceptsAndUninstallRemovesIt) {
    const std::string agent = home.File("oxa");
    std::ofstream(agent) << "#!/bin/sh\nexit 0\n";
    ::chmod(agent.c_str(), 0755);
    Open();
    // One button does both jobs. It reads Install now, and the same click after a successful
    // installation removes the service.
    window->ServiceBtn->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Service \"YQ Remote Monitoring Agent\" installed"});
    const std::string unit = home.File("OXAService.service");
    const std::string text = ReadWholeFile(unit);
    // Program and argument are quoted separately, so a folder with blanks in its name would still
    // give systemd one program path.
    EXPECT_NE(text.find("ExecStart=\"" + agent + "\" \"/service\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Description=YQ Remote Monitoring Agent\n"), std::string::npos) << text;
    std::string verdict;
    EXPECT_NO_THROW(verdict = nvtest::RunTool("systemd-analyze verify '" + unit + "' 2>&1"));
    // The tool may also complain about other units of the computer. Its error output is merged
    // into verdict, and only a mention of this unit counts as a failure.
    EXPECT_EQ(verdict.find("OXAService"), std::string::npos) << verdict;
    EXPECT_TRUE(fake.services["OXAService.service"].enabled);
    EXPECT_EQ(window->ServiceStatusLabel->text(), "Service status: Installed");
    // Installing enables the unit but does not start it, so the state is STOPPED and the second
    // button offers a start.
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: STOPPED");
    EXPECT_TRUE(window->ServiceBtn2->isEnabled());

    prompt.asked.clear();
    window->ServiceBtn->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Service \"YQ Remote Monitoring Agent\" uninstalled"});
    EXPECT_FALSE(std::ifstream(unit).good());
}

TEST_F(CfgWindow, StartAsksAboutUnsavedSettingsAndTheRunningApplication) {
    // Set before Open, so the second button is enabled and means Start from the beginning.
    Installed(SERVICE_STOPPED);
    Open();
    // Unsaved settings: Cancel ends here; the running application: No ends here.
    QTest::keyClicks(window->CommentEdit, "x");
    // Answers are used up in order. Cancel at the first question must end the start, so a single
    // answer is enough and a second question would show in the list.
    prompt.answers = {mrCancel};
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Settings was changed. Save?"});
    model->AppActive = true;
    prompt.asked.clear();
    // The first No means go on without saving, the second No means leave the application running,
    // and only the second one ends the start.
    prompt.answers = {mrNo, mrNo};
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Settings was changed. Save?",
                                                 "Agent already started as application. Terminate application and start service?"}));
    // Covers both attempts so far: neither the Cancel nor the two answers of No may have reached
    // the service manager.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Start OXAService.service"), 0);

    prompt.asked.clear();
    model->AppActive = false;
    // With no application running only the question about saving is left. No keeps the edit
    // unsaved, and the service starts all the same.
    prompt.answers = {mrNo};
    window->ServiceBtn2->click();
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Start OXAService.service"), 1);
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: RUNNING");
    EXPECT_EQ(window->ServiceBtn2->text(), "Stop");
}

TEST_F(CfgWindow, StoppingAServiceThatIsNotRunningShowsTheReason) {
    Installed(SERVICE_RUNNING);
    Open();
    EXPECT_EQ(window->ServiceBtn2->text(), "Stop");
    // The window is not refreshed, so its button still reads Stop and the click asks for a stop
    // the manager refuses.
    fake.services["OXAService.service"].state = SERVICE_STOPPED;  // ended behind the window's back
    fake.refusal = "Unit OXAService.service is not active.";
    window->ServiceBtn2->click();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Error: Cannot stop service \"OXAService\". Unit OXAService.service is not active."});
    // After the refusal the panel is read again, so it shows the true state and offers Start
    // instead of repeating the stale Stop.
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: STOPPED");
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
}

namespace {

// Whether the hourglass shows now.
bool hourglass() {
    // Qt returns a null pointer when no override cursor is set, which is the normal case outside a
    // wait.
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

// Records whether the hourglass shows while a message is up.
struct CursorPrompt : ScriptedPrompt {
    std::vector<bool> AtMessage;
    // The cursor is noted before the base class answers, while the caller is still waiting for the
    // reply. Texts shown through ShowMessage are not noted here.
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
        AtMessage.push_back(hourglass());
        return ScriptedPrompt::MessageDlg(text, type, buttons);
    }
};

}  // namespace

// The wait for the service's stop shows the hourglass; the questions and the result do not.
TEST_F(CfgWindow, TheServiceWaitShowsTheHourglass) {
    Installed(SERVICE_RUNNING);
    // The stop stays pending for three queries, so the model has to wait between its looks at the
    // service and Sleep is called.
    fake.services["OXAService.service"].stopPendingQueries = 3;
    Open();
    std::vector<bool> during;
    // Open installs its own Sleep, so this one has to be set after it. Each call notes the cursor
    // in the middle of the wait.
    model->Sleep = [&](int) { during.push_back(hourglass()); };
    CursorPrompt watch;
    SetPrompt(&watch);
    window->ServiceBtn2->click();
    // With no entries the count below would compare 0 with 0 and pass without a single wait having
    // been seen.
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(std::count(during.begin(), during.end(), true), static_cast<long>(during.size()));
    EXPECT_FALSE(hourglass());
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
    nvtest::SaveShot(*window, "oxa_cfg_service_stopped");
    // A refused start: its message comes after the hourglass has gone.
    fake.refusal = "Unit OXAService.service failed.";
    // The stop has turned the button into Start, so this second click is the start that will be
    // refused.
    window->ServiceBtn2->click();
    SetPrompt(&prompt);
    // One message for both clicks: the successful stop said nothing, and the only text is the
    // refusal.
    ASSERT_EQ(watch.asked.size(), 1u);
    // A search backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the wording open.
    EXPECT_EQ(watch.asked[0].text.rfind("Error: ", 0), 0u) << watch.asked[0].text;
    EXPECT_EQ(watch.AtMessage, std::vector<bool>{false});
}

// Activate with the service running stops the service first: that wait of up to a minute shows the
// hourglass as Start and Stop do, and the question before it does not.
TEST_F(CfgWindow, ActivateStopsTheRunningServiceUnderTheHourglass) {
    Installed(SERVICE_RUNNING);
    fake.services["OXAService.service"].stopPendingQueries = 3;
    Open();
    std::vector<bool> during;
    model->Sleep = [&](int) { during.push_back(hourglass()); };
    CursorPrompt watch;
    // Yes agrees to stopping the service. The question has to come before the wait, so the cursor
    // noted for it must be the normal one.
    watch.answers = {mrYes};
    SetPrompt(&watch);
    window->StartStopBtn->click();
    SetPrompt(&prompt);
    ASSERT_EQ(watch.asked.size(), 1u);
    EXPECT_EQ(watch.asked[0].text, "Agent already running as a service. Stop service and start application?");
    EXPECT_EQ(watch.AtMessage, std::vector<bool>{false});
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(std::count(during.begin(), during.end(), true), static_cast<long>(during.size()));
    EXPECT_FALSE(hourglass());
    // The pending queries must lead to more looks at the state, not to further stop requests.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Stop OXAService.service"), 1);
    EXPECT_EQ(window->ServiceStateLabel->text(), "Service state: STOPPED");
    EXPECT_EQ(window->ServiceBtn2->text(), "Start");
}

TEST_F(CfgWindow, ClosingWithUnsavedChangesAsks) {
    Open();
    QTest::keyClicks(window->CommentEdit, "lab");
    prompt.answers = {mrCancel};
    // The call returns false when the window refuses to close, and Cancel must also leave the
    // folder without a settings file.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Asked(), std::vector<std::string>{"Some settings were modified. Do you want to save changes?"});
    EXPECT_FALSE(std::ifstream(home.File("oxa.ini")).good());

    // Yes with a failing check keeps the window too; No closes without writing.
    prompt.answers = {mrYes};
    // Yes tries to apply, but no password was ever typed, so the length check fails. Closing
    // anyway would lose the edit the user has just asked to keep.
    EXPECT_FALSE(window->close());
    prompt.answers = {mrNo};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(std::ifstream(home.File("oxa.ini")).good());
}

// The accepted-addresses list by keys: Ins asks for an address until a valid one or nothing is given,
// Enter changes the current one, Ctrl+Del deletes it; each change marks the settings modified and Apply
// writes the list and its marks.
TEST_F(CfgWindow, AddressListKeysAddChangeAndDeleteAndMarkTheSettingsModified) {
    Open();
    // A valid password is stored first. Without it each Apply below would be refused, and the
    // label would have no Applied state from which a change could be seen.
    window->PswdEdit->setText("secret1");
    window->ApplyBtn->click();
    ASSERT_TRUE(Asked().empty()) << Asked().front();
    ASSERT_EQ(window->SettingsLabel->text(), "Settings: Applied");
    QListWidget* box = window->IPListBox;
    // 300 is above 255, the highest value of an address part, so the first answer brings up the
    // message and the second is taken in the same key press.
    prompt.inputAnswers = {std::string("10.0.0.300"), std::string("10.0.0.7")};
    QTest::keyClick(box, Qt::Key_Insert);
    EXPECT_EQ(Asked(), std::vector<std::string>{"\"10.0.0.300\" is not correct IP address"});
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->item(1)->text(), "10.0.0.7");
    EXPECT_EQ(box->item(1)->checkState(), Qt::Checked);
    // The new entry becomes the current one, and the Enter key below relies on that to change row
    // 1.
    EXPECT_EQ(box->currentRow(), 1);
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Modifications not saved");
    // Applying between the steps sets the label back, so the next Modifications not saved comes
    // from the next key and not from this one.
    window->ApplyBtn->click();
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Applied");

    prompt.inputAnswers = {std::string("10.0.0.8")};
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(prompt.inputRequests.back().title, "Change item");
    // The dialog opens with the present address, so the user edits it and need not type it again.
    EXPECT_EQ(prompt.inputRequests.back().value, "10.0.0.7");
    EXPECT_EQ(box->item(1)->text(), "10.0.0.8");
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Modifications not saved");
    window->ApplyBtn->click();

    box->setCurrentRow(0);
    QTest::keyClick(box, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(box->count(), 1);
    // A current row remains after the deletion, so the keys still have an entry to act on.
    EXPECT_EQ(box->currentRow(), 0);
    EXPECT_EQ(window->SettingsLabel->text(), "Settings: Modifications not saved");
    window->ApplyBtn->click();
    const TIniFile ini(home.File("oxa.ini"));
    EXPECT_EQ(ini.ReadString("IncomeFilter", "FilterList", ""), "10.0.0.8");
    // One address is left, so there is one mark; the mark of the deleted address must go with it
    // or the two lists would no longer match by position.
    EXPECT_EQ(ini.ReadString("IncomeFilter", "FilterMarks", ""), "1");
}
