#pragma once
// The relay program without its window: the settings, the telnet server with its two counters, Apply
// with its fall-back to the old port, the service part (status, install and removal, start and stop)
// and the messages. The window only draws it; in service mode it runs alone.
#include <functional>
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "platform/service.h"
#include "telnet/telnet_server.h"
#include "telnet/velmora_settings.h"

namespace nv {

inline constexpr const char* kVelmoraTitle = "NV Telnet Service";
inline constexpr const char* kVelmoraServiceName = "NVVelmora";
// The display name the unit is installed with; the service class's own one has a plain apostrophe.
inline constexpr const char* kVelmoraInstallDisplayName = "Norvane`s Telnet Service";
inline constexpr const char* kVelmoraServiceDisplayName = "Norvane's Telnet Service";
inline constexpr const char* kVelmoraHelpTopic = "norvan.chm::/HTML/velmora/index.htm";

// A message outside a dialog of its own: an event of the service "NVVelmora" (id 1002) in service mode,
// else a box through the prompt. Never raises.
void VelmoraReportMessage(bool serviceMode, const std::string& text, uint16_t type = 1, uint16_t category = 0,
                          uint32_t id = 1002);

class TVelmoraController {
public:
    explicit TVelmoraController(bool serviceMode, std::string iniPath = VelmoraIniPath());
    ~TVelmoraController();
    TVelmoraController(const TVelmoraController&) = delete;
    TVelmoraController& operator=(const TVelmoraController&) = delete;

    // Loads the settings, reports the values it could not take, and opens the telnet server when
    // [Telnet] Active is on, or in service mode whatever the setting (never on a port or an address the file
    // does not name right).
    void FormCreate();
    // Whether the telnet server is meant to run: in service mode, or when [Telnet] Active is on.
    bool ServerWanted() const { return serviceMode_ || settings_.TelnetActive; }

    bool ServiceMode() const { return serviceMode_; }
    const TVelmoraSettings& Settings() const { return settings_; }
    // Whether the telnet server listens, and on which port.
    bool TelnetActive() const { return server_.Active(); }
    int TelnetPort() const { return server_.Port(); }

    // The settings of the window's five edits (TelnetActive: the combo's choice).
    void Apply(const TVelmoraSettings& edits);

    // Counters of sessions, changed in the main thread only.
    int ActiveCount = 0;
    int ServedCount = 0;
    TDateTime StartedAt = 0;
    void UpdateCounters();

    // The service part of the window.
    std::string SStatusText;
    std::string SStateText;
    bool ServiceInstalled = false;
    bool ServiceRunning = false;
    void UpdateServiceStatus();
    // Install or Uninstall.
    void ServiceButtonClicked();
    // Start or Stop; settingsChanged tells that the window's edits wait to be applied, applyEdits applies them.
    void ServiceButton2Clicked(bool settingsChanged, const std::function<void()>& applyEdits);

    // Whether the window may close now (asks when the telnet server runs).
    bool CanClose(bool sessionEnding);

    void ReportMessage(const std::string& text) { VelmoraReportMessage(serviceMode_, text); }

    // Called after every change the window shows (counters, settings, server state, service part).
    std::function<void()> OnChanged;
    // The waits of a service start or stop; tests pass one that does not sleep.
    SleepFunction Sleep;
    // The manager that installs and removes the unit.
    std::function<std::unique_ptr<ServiceControl>()> UnitsControl;
    // The program the unit starts.
    std::string ProgramPath;

private:
    bool OpenServer(int port);
    void CloseServer();
    void Save();
    void Changed();

    bool serviceMode_;
    std::string iniPath_;
    TVelmoraSettings settings_;
    TTelnetServer server_;
};

}  // namespace nv
