/*
 * Reads the command line in two passes: the first, before the settings load, picks the settings
 * file, and the second lays overrides over the loaded settings.
 */
#include "core/settings/start_switches.h"

#include "core/settings/settings.h"
#include "core/base/strings.h"

namespace nv {
namespace {

}  // namespace

std::optional<std::string> IniSwitchFileName(const std::vector<std::string>& args) {
    // An argument shorter than five characters just fails the comparison, and substr(5, 200) is
    // reached only after a match. A bare "/ini=" gives an empty name, not nullopt.
    for (const std::string& a : args)
        if (LowerAscii(a.substr(0, 5)) == "/ini=") return a.substr(5, 200);
    return std::nullopt;
}

void ApplyIniSwitch(const std::vector<std::string>& args) {
    if (auto name = IniSwitchFileName(args)) SetSettingsFileName(*name);
}

TStartSwitches ParseStartSwitches(const std::vector<std::string>& args) {
    static const struct {
        const char* text;
        bool errorHandler;
        int value;
    } kSwitches[] = {
        {"/errorhandler=default", true, 0}, {"/errorhandler=ignore", true, 1}, {"/errorhandler=quit", true, 2},
        {"/start", false, 0},               {"/stop", false, 1},
    };
    TStartSwitches out;
    for (const std::string& a : args) {
        const std::string low = LowerAscii(a);
        for (const auto& sw : kSwitches)
            if (low == sw.text) (sw.errorHandler ? out.ErrorHandlerMode : out.StartStopMode) = sw.value;
    }
    return out;
}

void ApplyStartSwitches(const std::vector<std::string>& args, TSettings& s) {
    const TStartSwitches sw = ParseStartSwitches(args);
    // The optional is tested, not its value, so "/errorhandler=default" still sets 0, while a
    // missing switch leaves both fields as they were.
    if (sw.ErrorHandlerMode) {
        s.Environ.ErrorHandlerMode = *sw.ErrorHandlerMode;
        s.RunOnly.ErrorHandlerMode = sw.ErrorHandlerMode;
    }
    if (sw.StartStopMode) {
        s.Environ.StartStopMode = *sw.StartStopMode;
        s.RunOnly.StartStopMode = sw.StartStopMode;
    }
}

void ApplyStartSwitches(const std::vector<std::string>& args) {
    // Edits a copy and publishes it whole instead of changing the published settings in place.
    TSettings s = *Settings();
    ApplyStartSwitches(args, s);
    PublishSettings(std::move(s));
}

}  // namespace nv
