/*
 * Holds the state and the actions behind the configurator's window: the settings, the texts of the
 * status panel, and the starting, stopping and installing of the agent. User actions come in as
 * method calls and the agent's news through NewMessageHandler and WMCopyData; both update the
 * public fields and then call Notify so that the view can redraw. Saving goes through
 * ApplySettings, which checks, writes and then tells the agent to reload. RegisterMessage has to
 * succeed first, since BroadcastAgent sends nothing while MessageId is 0.
 */
#include "agenttools/configurator/configurator.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "core/base/file_helpers.h"
#include "core/base/prompt.h"
#include "core/base/system_helpers.h"
#include "engine/probes/service_query.h"
#include "platform/msgbus.h"
#include "platform/unit_service_control.h"

namespace nv::cfg {

// Runs the agent with "/info" and waits at most about limitMs for it, returning true only for a
// normal exit with code 0. The folder must end in '/', because the program name is appended
// directly.
bool RunAgentInfo(const std::string& folder, int limitMs) {
    const pid_t pid = SpawnProgram({folder + kAgentProgramName, "/info"}, folder, nullptr, true);
    if (pid < 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    for (;;) {
        // Polls without blocking, so the time limit can be watched. The child is asked before the
        // clock, so one that has just finished still counts even when the limit has passed.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);  // its own group: anything it started goes too
    // Collects the killed child; without this it would remain as a zombie for as long as the
    // configurator runs.
    waitpid(pid, &status, 0);
    return false;
}

TConfigurator::TConfigurator(std::string folder)
    : ReceiverName(ConfiguratorReceiverName()), UnitsControl(ServiceControlForUnits), folder_(std::move(folder)) {
    // The folder is joined directly with file names and is part of the registered message name, so
    // "/opt/agent" and "/opt/agent/" must end up the same. An empty folder stays empty.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    // The lambda captures this object, so it must not be copied or moved while Broadcast is in
    // use.
    Broadcast = [this](uint32_t id, const std::string& body) { MsgBusBroadcast(id, body, ReceiverName); };
    Send = [](const std::string& name, uint32_t id, const std::string& body) {
        try {
            MsgBusSend(name, id, body);
        } catch (const std::exception&) {
            // a name that is not a receiver's: nobody to answer
        }
    };
}

bool TConfigurator::RegisterMessage() {
    // An id of 0 means failure. It stays in MessageId and keeps BroadcastAgent silent.
    MessageId = RegisterAgentMessage(folder_);
    if (MessageId == 0) {
        CurrentPrompt().MessageDlg("Error: cannot register window message", TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

void TConfigurator::BroadcastAgent(uint32_t wParam) {
    if (MessageId != 0 && Broadcast) Broadcast(MessageId, EncodeAgentMessage({wParam, ReceiverName}));
}

void TConfigurator::NewMessageHandler(const TAgentMessage& message) {
    switch (message.WParam) {
        case kAgentRemoteChange:
            // Another notice may arrive while the question is open and is dropped instead of
            // opening a second one. Nothing is lost, because the file is read only after the
            // user's "Yes" and so holds the latest changes.
            if (remoteQuestionOpen_) return;
            remoteQuestionOpen_ = true;
            if (CurrentPrompt().MessageDlg("Settings was changed by remote user. Display new settings?",
                                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
                // Replaces edits not yet saved and marks the settings as applied.
                LoadSettingsIntoControls();
                if (SettingsLoaded) SettingsLoaded();
            }
            remoteQuestionOpen_ = false;
            return;
        case kAgentWhoIsThere:
            // An agent that names itself gets a direct answer; without a name the hello goes to
            // everyone registered for the folder.
            if (message.Sender.empty())
                BroadcastAgent(kAgentHello);
            else if (Send)
                Send(message.Sender, MessageId, EncodeAgentMessage({kAgentHello, ReceiverName}));
            return;
        case kAgentEnded:
            AgentStopped();
            return;
        default:
            return;
    }
}

void TConfigurator::WMCopyData(uint32_t dwData, const std::string& data) {
    TAgentStatus s;
    if (!DecodeStatusRecord(data, s)) return;
    // Describes the agent as an application only: a record with Running and AsService both set
    // gives "Not active". The service's own state comes from RefreshServiceStatus.
    AppActive = s.Running && !s.AsService;
    // Only a full record replaces the identity lines. The counters below are taken from every
    // valid record, whatever its dwData.
    if (dwData == kStatusEverything) {
        AgentText = "Agent: " + s.Name;
        PlatformText = "Platform: " + s.Platform;
        VersionText = "Version: " + s.Version;
        DeveloperText = "Developer: " + s.Developer;
    }
    if (dwData == kStatusEverything || dwData == kStatusApplication)
        AppStatusText = std::string("Application status: ") + (AppActive ? "Active" : "Not active");
    ActiveConnText = "Active remote connections: " + std::to_string(s.ActiveConnections);
    PerformedText = "Connections performed: " + std::to_string(s.Performed);
    RejectedText = "Connections rejected: " + std::to_string(s.Rejected);
    StatusReceived = true;
    Notify();
}

// Must run before ReadAgentInfo, which does nothing unless AgentPresent is set.
void TConfigurator::CheckAgentProgram() {
    AgentPresent = IsExecutableFile(folder_ + kAgentProgramName);
    if (!AgentPresent) AgentText = "Agent: No agent is installed in " + folder_;
    Notify();
}

void TConfigurator::ReadAgentInfo() {
    if (!AgentPresent) return;  // the line says so already; the file's identity would be no agent's
    try {
        const TAgentInfo info = LoadAgentInfo(IniPath());
        AgentText = "Agent: " + info.Name;
        PlatformText = "Platform: " + info.Platform;
        VersionText = "Version: " + info.Version;
        DeveloperText = "Developer: " + info.Developer;
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(e.what());
    }
    Notify();
}

void TConfigurator::LoadSettingsIntoControls() {
    Config = LoadAgentSettings(IniPath());
    Modified = true;  // so that SetModified shows the text
    SetModified(false);
}

void TConfigurator::SetModified(bool modified) {
    // Edits call this over and over, so a repeat of the same state returns without a redraw. The
    // empty text lets the very first call through.
    if (modified == Modified && !SettingsStatusText.empty()) return;
    Modified = modified;
    SettingsStatusText = modified ? "Settings: Modifications not saved" : "Settings: Applied";
    Notify();
}

// Works on Config, so the view must have copied its controls there. False means that nothing was
// applied and Modified keeps its value; the start and close questions rely on this to stop their
// action.
bool TConfigurator::ApplySettings() {
    const mgr::TSettingsCheck check = mgr::CheckAgentSettings(Config.Settings);
    FailedControl = check.Control;
    if (check.Control != mgr::TSettingsControl::None) {
        CurrentPrompt().MessageDlg(check.Message, TMsgDlgType::mtError, mbOK);
        return false;
    }
    Config.Settings.UpdateAddr = WithoutBlanks(Config.Settings.UpdateAddr);
    Config.Settings.ManageAddr = WithoutBlanks(Config.Settings.ManageAddr);
    try {
        SaveAgentSettings(IniPath(), Config);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    SetModified(false);
    // Comes after the save, because the agent answers this message by reading the file again.
    BroadcastAgent(kAgentReload);
    return true;
}

void TConfigurator::RefreshServiceStatus() {
    // A state that cannot be read is said in the panel and, with its reason, in a message shown once the
    // panel says it.
    std::string reason;
    bool unreadable = false;
    // Shared by both ways of failing, an error code and an exception. It clears the two flags so
    // that the buttons do not act on an earlier state.
    const auto unknown = [this, &reason, &unreadable](const std::string& why) {
        ServiceStatusText = "Service status: Unknown";
        ServiceStateText = "Service state: Unknown";
        Installed = ServiceRunning = false;
        reason = why;
        unreadable = true;
    };
    try {
        if (!LoadServiceApi()) throw EServiceError("the service interface is not available");
        ServiceStatus status;
        const int error = GetServiceStatus("", kAgentServiceName, status);
        if (error == 0) {
            ServiceStatusText = "Service status: Installed";
            ServiceStateText = "Service state: " + nv::ServiceStateText(status.state);
            Installed = true;
            // A service that is still starting or resuming counts as running, so ServiceBtn2Click
            // stops it rather than starting it again.
            ServiceRunning = status.state == SERVICE_START_PENDING || status.state == SERVICE_RUNNING ||
                             status.state == SERVICE_CONTINUE_PENDING;
        } else if (error == kServiceErrorNotFound) {
            ServiceStatusText = "Service status: Not installed";
            ServiceStateText = "Service state: ";
            Installed = ServiceRunning = false;
        } else {
            unknown(ServiceLastErrorText());
        }
    } catch (const std::exception& e) {
        unknown(e.what());
    }
    Notify();
    if (!unreadable) return;
    if (HoldServiceMessage) heldServiceMessage_ = reason;
    else CurrentPrompt().ShowMessage(reason);
}

void TConfigurator::ShowHeldServiceMessage() {
    // The text is taken out and cleared before the message opens, so a second call in the meantime
    // finds nothing and does not show it again.
    const std::string reason = std::move(heldServiceMessage_);
    heldServiceMessage_.clear();
    if (!reason.empty()) CurrentPrompt().ShowMessage(reason);
}

// Blanks the live values, which no longer describe a running program. The service state is read
// again as well, and RefreshServiceStatus also sends the notification for the texts set here.
void TConfigurator::AgentStopped() {
    AppActive = false;
    AppStatusText = "Application status: Not active";
    ActiveConnText = "Active remote connections: ";
    PerformedText = "Connections performed: ";
    RejectedText = "Connections rejected: ";
    StatusReceived = false;
    RefreshServiceStatus();
}

void TConfigurator::ServiceBtnClick() {
    const std::string display = kAgentServiceDisplayName;
    try {
        auto control = UnitsControl();
        // Decides by the state last read into Installed. Whatever the outcome, the refresh at the
        // end replaces it with the real state.
        if (Installed) {
            UninstallService(kAgentServiceName, *control, Sleep);
            CurrentPrompt().ShowMessage("Service \"" + display + "\" uninstalled");
        } else {
            // No "interactive" flag: a unit has no desktop to share.
            ServiceInstallRequest r;
            r.name = kAgentServiceName;
            r.displayName = display;
            r.program = folder_ + kAgentProgramName;
            // The argument is stored with the service and makes the agent run as a service instead
            // of as an application.
            r.args = {"/service"};
            InstallService(r, control.get());
            CurrentPrompt().ShowMessage("Service \"" + display + "\" installed");
        }
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(std::string("Error: ") + e.what(), TMsgDlgType::mtError, mbOK);
    }
    RefreshServiceStatus();
}

// Returns whether the start may go on. "Yes" depends on the save succeeding, "No" starts the agent
// with the file as it is and leaves the settings marked modified, and "Cancel" stops the start.
bool TConfigurator::AskSaveBeforeStart() {
    if (!Modified) return true;
    const int answer =
        CurrentPrompt().MessageDlg("Settings was changed. Save?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrYes) return ApplySettings();
    return answer == mrNo;
}

// Stopping goes straight ahead; only a start asks about unsaved settings and about an agent
// already running as an application, and each refusal leaves everything as it is.
void TConfigurator::ServiceBtn2Click() {
    int mode = ssmStop;
    if (!ServiceRunning) {
        if (!AskSaveBeforeStart()) return;
        if (AppActive) {
            if (CurrentPrompt().MessageDlg("Agent already started as application. Terminate application and start service?",
                                           TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
                return;
            BroadcastAgent(kAgentQuit);
        }
        mode = ssmStart;
    }
    std::string error;
    bool done = false;
    // Writes its result into local variables that are read right below, so Busy has to run it to
    // the end before returning.
    const auto wait = [&] { done = StartStopService("", kAgentServiceName, error, true, mode, Sleep); };
    if (Busy) Busy(wait);
    else wait();
    if (!done) CurrentPrompt().MessageDlg("Error: " + error, TMsgDlgType::mtError, mbOK);
    RefreshServiceStatus();
}

// Does not change AppActive itself. The end is learned from kAgentEnded, and a started agent shows
// as active once its status record reaches WMCopyData.
void TConfigurator::StartStopBtnClick() {
    if (AppActive) {
        BroadcastAgent(kAgentQuit);  // the agent ends and says so with kAgentEnded
        return;
    }
    if (!AskSaveBeforeStart()) return;
    if (ServiceRunning) {
        if (CurrentPrompt().MessageDlg("Agent already running as a service. Stop service and start application?",
                                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        // The wait for the stop (up to a minute) shows the hourglass, as Start and Stop do.
        std::string error;
        bool done = false;
        const auto wait = [&] { done = StartStopService("", kAgentServiceName, error, true, ssmStop, Sleep); };
        if (Busy) Busy(wait);
        else wait();
        if (!done) CurrentPrompt().MessageDlg("Error: " + error, TMsgDlgType::mtError, mbOK);
        RefreshServiceStatus();
        // The state just read decides, not the result of the stop call: while the service still
        // runs, the application is not started beside it.
        if (ServiceRunning) return;
    }
    if (!StartProgramArgs({folder_ + kAgentProgramName}, folder_, false))
        CurrentPrompt().MessageDlg("Error: cannot start " + folder_ + kAgentProgramName, TMsgDlgType::mtError, mbOK);
}

// With unsaved changes the window may close after a successful save or a "No", which discards
// them. A failed save or "Cancel" keeps it open.
bool TConfigurator::FormCloseQuery() {
    if (!Modified) return true;
    const int answer = CurrentPrompt().MessageDlg("Some settings were modified. Do you want to save changes?",
                                                  TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrYes) return ApplySettings();
    return answer == mrNo;
}

}  // namespace nv::cfg
