#pragma once
// The monitor's command line: which of its modes the process runs in (decided by the first parameter)
// and the switches read by the window and the list loader. The settings switches (/ini=, /errorhandler=,
// /start, /stop) live with the settings (core/settings/start_switches.h). Parameters exclude the program name.
#include <optional>
#include <string>
#include <vector>

#include "core/base/strings.h"

namespace nv {

enum class TRunMode {
    InstallService,     // "/installservice", ignoring case
    UninstallService,   // "/uninstallservice", ignoring case
    ShowServiceWindow,  // "/showservicewindow", ignoring case
    Service,            // "/service", exactly
    ListManager,        // "/nvlmanager", ignoring case
    Application,        // anything else, or nothing
};

TRunMode RunModeOf(const std::vector<std::string>& args);
// "/t" exactly as first parameter: the start-up status stays until its window is closed.
bool KeepStatusSwitch(const std::vector<std::string>& args);

// The first "/minimized" (0), "/maximized" (1) or "/normal" (2), ignoring case; none without one.
std::optional<int> WindowStateSwitch(const std::vector<std::string>& args);
// The window state to use: the switch, else [Environ] WinStatusMode (0, 1, 2; other values: the state
// saved last time, given as lastState).
int InitialWindowState(const std::vector<std::string>& args, int winStatusMode, int lastState);

// The test-list file of the first parameter starting with "/list=" (ignoring case): its characters from
// the seventh on, at most 200, as typed.
std::optional<std::string> ListSwitchFileName(const std::vector<std::string>& args);

// The parameters of argv without the program name.
std::vector<std::string> ArgsOf(int argc, char** argv);

}  // namespace nv
