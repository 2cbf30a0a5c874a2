#pragma once
// Command-line switches that choose the settings file and override settings for one run.
#include <optional>
#include <string>
#include <vector>

namespace nv {

struct TSettings;

// The settings-file name of the first argument that starts with "/ini=" (ignoring case): its characters
// from the sixth on, at most 200, as typed. None without such an argument.
std::optional<std::string> IniSwitchFileName(const std::vector<std::string>& args);
// Before the settings are loaded: makes that name the settings file's name.
void ApplyIniSwitch(const std::vector<std::string>& args);

// "/errorhandler=default|ignore|quit" and "/start" / "/stop", compared in lower case; a later argument
// overrides an earlier one.
struct TStartSwitches {
    std::optional<int> ErrorHandlerMode;  // 0, 1, 2
    std::optional<int> StartStopMode;     // 0, 1
};
TStartSwitches ParseStartSwitches(const std::vector<std::string>& args);
// After the settings are loaded: sets the values in s for this run only (they are not saved).
void ApplyStartSwitches(const std::vector<std::string>& args, TSettings& s);
// The same on the published settings (main thread).
void ApplyStartSwitches(const std::vector<std::string>& args);

}  // namespace nv
