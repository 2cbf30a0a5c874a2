#pragma once
// The agent configurator oxa_cfg without its window: the local agent's settings in oxa.ini, the service
// OXAService panel, the agent application started from the program folder, and the texts the window shows.
#include <functional>
#include <memory>
#include <string>

#include "agenttools/configurator/agent_config_file.h"
#include "agenttools/configurator/agent_messages.h"
#include "platform/service.h"

namespace nv::cfg {

constexpr char kAgentServiceName[] = "OXAService";
constexpr char kAgentServiceDisplayName[] = "YQ Remote Monitoring Agent";
constexpr char kAgentProgramName[] = "oxa";

// Runs "<folder>/oxa /info" in the folder and waits at most limitMs for it to end; a hung agent is killed
// so the configurator still starts with what oxa.ini holds. False when it could not run or was killed.
bool RunAgentInfo(const std::string& folder, int limitMs = 10000);

class TConfigurator {
public:
    explicit TConfigurator(std::string folder);  // the program folder, ending in '/'

    const std::string& Folder() const { return folder_; }
    std::string IniPath() const { return folder_ + "oxa.ini"; }

    // Whether the folder holds the agent program; without it the agent line says so, and neither the
    // application nor a service can be started.
    void CheckAgentProgram();
    // "Agent: ", "Platform: ", "Version: ", "Developer: " with [AgentInfo]; an unreadable file shows its error.
    void ReadAgentInfo();
    // oxa.ini into Config, then not modified.
    void LoadSettingsIntoControls();
    // The checks of Apply (false after the message, with the control in FailedControl), then oxa.ini.
    bool ApplySettings();
    void SetModified(bool modified);
    void RefreshServiceStatus();
    // While set, a state that cannot be read keeps its message for ShowHeldServiceMessage: at start the
    // window and the settings' own messages come first, and the reason shows over the window.
    bool HoldServiceMessage = false;
    void ShowHeldServiceMessage();
    void AgentStopped();

    void ServiceBtnClick();   // Install / Uninstall
    void ServiceBtn2Click();  // Start / Stop
    void StartStopBtnClick(); // Activate / Deactivate
    // True when the window may close.
    bool FormCloseQuery();

    // The agent's messages: the folder's registered message (0: none) and this window's receiver name.
    // False after the error message when the message cannot be registered.
    bool RegisterMessage();
    void BroadcastAgent(uint32_t wParam);
    // A message body of the registered message; a copy-data status record.
    void NewMessageHandler(const TAgentMessage& message);
    void WMCopyData(uint32_t dwData, const std::string& data);
    uint32_t MessageId = 0;
    std::string ReceiverName;

    TAgentConfig Config;
    mgr::TSettingsControl FailedControl = mgr::TSettingsControl::None;

    bool AgentPresent = true;
    bool Installed = false, ServiceRunning = false, AppActive = false, Modified = false, StatusReceived = false;
    std::string AgentText = "Agent: ", PlatformText = "Platform: ", VersionText = "Version: ",
                DeveloperText = "Developer: ";
    std::string ServiceStatusText, ServiceStateText, SettingsStatusText;
    std::string AppStatusText = "Application status: Not active";
    std::string ActiveConnText = "Active remote connections: ", PerformedText = "Connections performed: ",
                RejectedText = "Connections rejected: ";
    std::string ServiceBtnCaption() const { return Installed ? "Uninstall" : "Install"; }
    bool ServiceBtnEnabled() const { return Installed || AgentPresent; }
    bool StartStopEnabled() const { return AppActive || AgentPresent; }
    std::string ServiceBtn2Caption() const { return ServiceRunning ? "Stop" : "Start"; }
    bool ServiceBtn2Enabled() const { return Installed; }
    std::string StartStopCaption() const { return AppActive ? "Deactivate" : "Activate"; }

    // Replaceable for tests: the manager that installs units, the one-second wait of the service calls.
    std::function<std::unique_ptr<ServiceControl>()> UnitsControl;
    SleepFunction Sleep;
    // Called whenever the texts or state changed (the window refreshes its controls); SettingsLoaded when
    // Config was read again from the file (the window refills its controls).
    std::function<void()> Changed;
    // Runs the wait for the service's start or stop; the window shows its hourglass meanwhile.
    std::function<void(const std::function<void()>&)> Busy;
    std::function<void()> SettingsLoaded;
    // The message bus: to every other receiver of the folder, and to one receiver.
    std::function<void(uint32_t id, const std::string& body)> Broadcast;
    std::function<void(const std::string& name, uint32_t id, const std::string& body)> Send;

private:
    bool AskSaveBeforeStart();
    void Notify() {
        if (Changed) Changed();
    }
    std::string folder_;
    bool remoteQuestionOpen_ = false;
    std::string heldServiceMessage_;
};

}  // namespace nv::cfg
