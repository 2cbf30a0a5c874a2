/*
 * Turns the program's arguments into start-up decisions. ArgsOf drops the program name, and the
 * other functions take its result, so index 0 is the first real parameter. The run mode and "/t"
 * look at that parameter alone, while the window state and list file are searched for in all of
 * them.
 */
#include "front/command_line.h"

namespace nv {

TRunMode RunModeOf(const std::vector<std::string>& args) {
    if (args.empty()) return TRunMode::Application;
    const std::string& p1 = args[0];
    const std::string low = LowerAscii(p1);
    if (low == "/installservice") return TRunMode::InstallService;
    if (low == "/uninstallservice") return TRunMode::UninstallService;
    if (low == "/showservicewindow") return TRunMode::ShowServiceWindow;
    // Compared as typed, unlike its neighbours: "/Service" falls through and gives Application.
    if (p1 == "/service") return TRunMode::Service;
    if (low == "/nvlmanager") return TRunMode::ListManager;
    return TRunMode::Application;
}

bool KeepStatusSwitch(const std::vector<std::string>& args) { return !args.empty() && args[0] == "/t"; }

std::optional<int> WindowStateSwitch(const std::vector<std::string>& args) {
    static const char* const kStates[] = {"/minimized", "/maximized", "/normal"};
    for (const std::string& a : args) {
        const std::string low = LowerAscii(a);
        for (int i = 0; i < 3; ++i)
            if (low == kStates[i]) return i;
    }
    return std::nullopt;
}

int InitialWindowState(const std::vector<std::string>& args, int winStatusMode, int lastState) {
    if (auto sw = WindowStateSwitch(args)) return *sw;
    // Without a switch, 1 gives 1, while 3 or -1 gives lastState, which is returned unchecked.
    if (winStatusMode >= 0 && winStatusMode <= 2) return winStatusMode;
    return lastState;
}

std::optional<std::string> ListSwitchFileName(const std::vector<std::string>& args) {
    // A bare "/list=" gives an empty name, not nullopt, and ends the search.
    for (const std::string& a : args)
        if (LowerAscii(a.substr(0, 6)) == "/list=") return a.substr(6, 200);
    return std::nullopt;
}

std::vector<std::string> ArgsOf(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
    return out;
}

}  // namespace nv
