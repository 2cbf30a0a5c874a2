// The monitor's command line: which mode the first parameter chooses, and which of several switches wins.
#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "core/settings/start_switches.h"
#include "front/command_line.h"

namespace nv {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, FirstParameterChoosesTheMode) {
    const struct {
        Args args;
        TRunMode mode;
    } cases[] = {
        {{}, TRunMode::Application},
        {{"/installservice"}, TRunMode::InstallService},
        {{"/INSTALLSERVICE"}, TRunMode::InstallService},
        {{"/UnInstallService"}, TRunMode::UninstallService},
        {{"/ShowServiceWindow"}, TRunMode::ShowServiceWindow},
        {{"/service"}, TRunMode::Service},
        // Service mode needs the exact spelling; anything else starts the interactive monitor.
        {{"/Service"}, TRunMode::Application},
        {{"/SERVICE"}, TRunMode::Application},
        {{"/NVLManager"}, TRunMode::ListManager},
        // Only the first parameter chooses a mode.
        {{"/start", "/service"}, TRunMode::Application},
        {{"/ini=x.ini", "/nvlmanager"}, TRunMode::Application},
        {{"/installservice", "/uninstallservice"}, TRunMode::InstallService},
        {{"/service "}, TRunMode::Application},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(RunModeOf(c.args), c.mode) << joined;
    }
}

TEST(CommandLine, StatusSwitchIsExactAndFirst) {
    EXPECT_TRUE(KeepStatusSwitch({"/t"}));
    EXPECT_FALSE(KeepStatusSwitch({"/T"}));
    EXPECT_FALSE(KeepStatusSwitch({"/start", "/t"}));
    EXPECT_FALSE(KeepStatusSwitch({}));
}

TEST(CommandLine, WindowStateFirstSwitchWinsElseTheSetting) {
    const struct {
        Args args;
        int winStatusMode;
        int expected;
    } cases[] = {
        {{"/normal", "/minimized"}, 3, 2},
        {{"/MAXIMIZED"}, 0, 1},
        {{"/stop", "/Minimized", "/maximized"}, 2, 0},
        {{}, 0, 0},
        {{}, 1, 1},
        {{}, 2, 2},
        {{}, 3, 7},  // the state saved last time (7 stands for it here)
        {{}, 9, 7},
        {{"/minimised"}, 2, 2},  // not a switch
    };
    for (const auto& c : cases) EXPECT_EQ(InitialWindowState(c.args, c.winStatusMode, 7), c.expected);
}

TEST(CommandLine, ListSwitchIsTheFirstPrefixIgnoringCaseKeptAsTyped) {
    EXPECT_EQ(ListSwitchFileName({"/start", "/LIST=/srv/Mon.nvl", "/list=/other.nvl"}), "/srv/Mon.nvl");
    EXPECT_EQ(ListSwitchFileName({"/list="}), "");
    EXPECT_FALSE(ListSwitchFileName({"/lis=x", "list=x"}).has_value());
    // At most 200 characters of the name are taken.
    const std::string longName(250, 'n');
    EXPECT_EQ(ListSwitchFileName({"/list=" + longName})->size(), 200u);
}

// The settings switches, as the monitor's start-up applies them: /ini= the first one, /errorhandler= and
// /start, /stop the last one, all ignoring case.
TEST(CommandLine, SettingsSwitchesWhichOneWins) {
    const struct {
        Args args;
        std::optional<std::string> ini;
        std::optional<int> errorHandler;
        std::optional<int> startStop;
    } cases[] = {
        {{"/start", "/stop"}, {}, {}, 1},
        {{"/STOP", "/Start"}, {}, {}, 0},
        {{"/errorhandler=quit", "/ErrorHandler=Ignore"}, {}, 1, {}},
        {{"/errorhandler=DEFAULT"}, {}, 0, {}},
        {{"/errorhandler=other"}, {}, {}, {}},
        {{"/INI=First.ini", "/ini=second.ini"}, "First.ini", {}, {}},
        {{"/service", "/ini=svc.ini", "/start"}, "svc.ini", {}, 0},
        {{"/startx", "/stop "}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniSwitchFileName(c.args), c.ini);
        const TStartSwitches sw = ParseStartSwitches(c.args);
        EXPECT_EQ(sw.ErrorHandlerMode, c.errorHandler);
        EXPECT_EQ(sw.StartStopMode, c.startStop);
    }
}

}  // namespace
}  // namespace nv
