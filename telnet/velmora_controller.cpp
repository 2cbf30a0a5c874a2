/*
 * Holds the relay's settings, counters and service state, and drives the telnet server and the
 * installed service from them. FormCreate loads the ini file, configures the server and opens it
 * if wanted; it has to run before the other calls. Apply later takes the window's edits, reopens
 * the server when its port or state changed, and saves what took effect. Session starts and ends
 * come back from the server as counter steps, and changes reach the window through OnChanged.
 */
#include "telnet/velmora_controller.h"

#include "core/base/prompt.h"
#include "engine/probes/service_query.h"
#include "platform/event_log.h"
#include "platform/unit_service_control.h"

namespace nv {

// A service has no user to answer a box, so its messages go to the event log, and to standard
// error when writing there throws. Otherwise a box shows the text; category and id are not shown,
// and every type but an error appears as information.
void VelmoraReportMessage(bool serviceMode, const std::string& text, uint16_t type, uint16_t category, uint32_t id) {
    if (serviceMode) {
        EventRecord r;
        r.source = kVelmoraServiceName;
        r.type = type;
        r.category = category;
        r.eventId = id;
        r.text = text;
        try {
            CurrentEventLog().Write(r);
        } catch (const std::exception& e) {
            WriteEventToStandardError(r, e.what());
        }
        return;
    }
    CurrentPrompt().MessageDlg(text, type == EVENTLOG_ERROR_TYPE ? TMsgDlgType::mtError : TMsgDlgType::mtInformation,
                               mbOK);
}

TVelmoraController::TVelmoraController(bool serviceMode, std::string iniPath)
    : UnitsControl(ServiceControlForUnits),
      ProgramPath(ProgramFilePath()),
      serviceMode_(serviceMode),
      iniPath_(std::move(iniPath)),
      server_([this] {
                  // The first callback is a session's start, the second its end. After three
                  // starts and one end, ActiveCount is 2 and ServedCount 3.
                  ++ActiveCount;
                  ++ServedCount;
                  UpdateCounters();
              },
              [this] {
                  // CloseServer sets the count to 0 by itself, so an end counted after that must
                  // not take it to -1.
                  if (ActiveCount > 0) --ActiveCount;
                  UpdateCounters();
              }) {}

// The server's callbacks use this object's counters and OnChanged, so it is closed while they
// still exist.
TVelmoraController::~TVelmoraController() { server_.Close(); }

// OnChanged is empty until a window sets it, and again once that window is destroyed.
void TVelmoraController::Changed() {
    if (OnChanged) OnChanged();
}

void TVelmoraController::UpdateCounters() { Changed(); }

void TVelmoraController::FormCreate() {
    settings_ = LoadServiceSettings(iniPath_);
    // Target, limits, address and port are all in place before the server opens and can accept a
    // connection. The port is set even if the server stays closed, because Apply compares the
    // edits with it.
    server_.SetRciTarget(settings_.Rci);
    server_.SetLimits(settings_.Limits);
    server_.SetListenAddress(settings_.TelnetAddress);
    server_.SetPort(settings_.TelnetPort);
    StartedAt = Now();
    ActiveCount = 0;
    ServedCount = 0;
    if (!settings_.Problems.empty()) {
        std::string text;
        // All problems go into one message, one per line, instead of a box for each.
        for (const std::string& p : settings_.Problems) text += (text.empty() ? "" : "\n") + p;
        ReportMessage(text);
    }
    if (ServerWanted() && settings_.TelnetListenValid) OpenServer(settings_.TelnetPort);
    Changed();
}

bool TVelmoraController::OpenServer(int port) {
    try {
        server_.Open(port);
        return true;
    } catch (const std::exception&) {
        ReportMessage("Cannot open port #" + std::to_string(port) + ". Probably port is in use.");
        return false;
    }
}

// ServedCount keeps its total. OnChanged is not called here; the callers do that once their own
// changes are complete.
void TVelmoraController::CloseServer() {
    server_.Close();
    // Every session has ended with the server; their last counter steps were dropped with them.
    ActiveCount = 0;
}

void TVelmoraController::Save() {
    try {
        SaveServiceSettings(settings_, iniPath_);
    } catch (const std::exception& e) {
        // A failed write is reported, and the settings stay in effect in memory.
        ReportMessage(e.what());
    }
}

void TVelmoraController::Apply(const TVelmoraSettings& edits) {
    settings_.Rci = edits.Rci;
    server_.SetRciTarget(settings_.Rci);
    // With port and state unchanged the server is not reopened, so a new remote control target
    // does not cut off connected operators.
    if (edits.TelnetPort == server_.Port() && edits.TelnetActive == settings_.TelnetActive) {
        Save();
        Changed();
        return;
    }
    settings_.TelnetActive = edits.TelnetActive;
    // Read before SetPort replaces it, as the way back. Going from port 23 to a busy 2323 closes
    // 23, fails on 2323 and opens 23 again; if that fails too, the server is recorded as inactive.
    const int oldPort = server_.Port();
    CloseServer();
    server_.SetPort(edits.TelnetPort);
    if (settings_.TelnetActive) {
        try {
            server_.Open(edits.TelnetPort);
        } catch (const std::exception&) {
            ReportMessage("Cannot open port #" + std::to_string(edits.TelnetPort) + ". Probably port is in use.");
            server_.SetPort(oldPort);
            try {
                server_.Open(oldPort);
            } catch (const std::exception&) {
                settings_.TelnetActive = false;
            }
        }
    }
    // Taken from the server, not from the edits: after a fallback it is the old port that gets
    // saved.
    settings_.TelnetPort = server_.Port();
    Save();
    Changed();
}

void TVelmoraController::UpdateServiceStatus() {
    // Cleared first, so that a failed query leaves the buttons at Install and a disabled Start.
    ServiceInstalled = false;
    ServiceRunning = false;
    try {
        ServiceStatus status;
        const int rc = GetServiceStatus("", kVelmoraServiceName, status);
        if (rc == 0) {
            SStatusText = "Status: Installed";
            SStateText = "State: " + ServiceStateText(status.state);
            ServiceInstalled = true;
            // A service on its way up counts as running, so the button offers Stop; in a state not
            // listed here, such as paused, it offers Start.
            ServiceRunning = status.state == SERVICE_START_PENDING || status.state == SERVICE_RUNNING ||
                             status.state == SERVICE_CONTINUE_PENDING;
        } else if (rc == 123 || rc == 1060) {
            SStatusText = "Status: Not installed";
            SStateText = "State: ";
        } else if (rc == kServiceErrorNoManager) {
            // Nobody to ask, as on a computer not run by systemd: said where the status would be, so
            // that the window opens without a box on every start.
            SStatusText = "Status: " + ServiceLastErrorText();
            SStateText = "State: Unknown";
        } else {
            SStatusText = "Status: Unknown";
            SStateText = "State: Unknown";
            // Drawn before the box opens, since the box holds this call until it is answered and
            // the window would show the old status meanwhile.
            Changed();
            CurrentPrompt().MessageDlg(ServiceLastErrorText(), TMsgDlgType::mtError, mbOK);
        }
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
    Changed();
}

void TVelmoraController::ServiceButtonClicked() {
    const std::string display = kVelmoraInstallDisplayName;
    try {
        auto control = UnitsControl();
        // Decided by the last status query, not a new one. Success and failure both end in
        // UpdateServiceStatus, which brings the flag up to date.
        if (ServiceInstalled) {
            UninstallService(kVelmoraServiceName, *control, Sleep);
            CurrentPrompt().ShowMessage("Service \"" + display + "\" uninstalled");
        } else {
            ServiceInstallRequest r;
            r.name = kVelmoraServiceName;
            r.displayName = display;
            r.program = ProgramPath;
            // The service runs this same program, with this argument.
            r.args = {"/service"};
            InstallService(r, control.get());
            CurrentPrompt().ShowMessage("Service \"" + display + "\" installed");
        }
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(std::string("Error: ") + e.what(), TMsgDlgType::mtError, mbOK);
    }
    UpdateServiceStatus();
}

void TVelmoraController::ServiceButton2Clicked(bool settingsChanged, const std::function<void()>& applyEdits) {
    std::string error;
    bool done;
    if (!ServiceRunning) {
        if (settingsChanged) {
            const int answer =
                CurrentPrompt().MessageDlg("Settings was changed. Save?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
            // Cancelling, or closing the box without an answer, leaves everything as it was. With
            // No the edits stay unapplied and the start goes on.
            if (answer == mrCancel || answer == mrNone) return;
            if (answer == mrYes && applyEdits) applyEdits();
        }
        // Tested after the edits are applied, since they may have just switched the server on. It
        // is closed before the service starts, so this process has let go of the port by then.
        if (settings_.TelnetActive) {
            if (CurrentPrompt().MessageDlg("Telnet server is active. Deactivate application and start service?",
                                           TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
                return;
            CloseServer();
            settings_.TelnetActive = false;
            Save();
            Changed();
        }
        done = StartStopService("", kVelmoraServiceName, error, true, ssmStart, Sleep);
    } else {
        done = StartStopService("", kVelmoraServiceName, error, true, ssmStop, Sleep);
    }
    if (!done) CurrentPrompt().MessageDlg("Error: " + error, TMsgDlgType::mtError, mbOK);
    UpdateServiceStatus();
}

bool TVelmoraController::CanClose(bool sessionEnding) {
    // The question is left out when no server would be stopped, in service mode, and when the
    // desktop session ends. Otherwise just an explicit yes closes the window.
    if (!server_.Active() || serviceMode_ || sessionEnding) return true;
    return CurrentPrompt().MessageDlg("NV Telnet Service will be terminated. Are you sure?",
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

}  // namespace nv
