/*
 * Checks how start arguments turn into settings for a single run. IniSwitchFileName picks the
 * settings file and lets the first match win, while ParseStartSwitches lets the last valid one
 * win. ApplyStartSwitches then puts the result over values already loaded, so it has to run after
 * the load.
 */
#include "core/settings/start_switches.h"

#include <gtest/gtest.h>

#include "core/settings/settings.h"

using namespace nv;

TEST(StartSwitches, IniSwitchTakesTheFirstPrefixIgnoringCase) {
    struct Case {
        std::vector<std::string> args;
        // No value means that no switch was given, which differs from "/ini=", where the name is
        // given but empty.
        std::optional<std::string> want;
    } cases[] = {
        {{}, std::nullopt},
        {{"/ini=Other.ini"}, "Other.ini"},
        {{"/INI=Other.INI"}, "Other.INI"},               // the name keeps the case typed
        {{"/start", "/Ini=a.ini", "/ini=b.ini"}, "a.ini"},  // any place, the first one counts
        {{"/ini="}, ""},
        {{"ini=a.ini", "-ini=b.ini", "/ini"}, std::nullopt},
        {{"/ini=" + std::string(250, 'x')}, std::string(200, 'x')},  // at most 200 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(IniSwitchFileName(c.args), c.want);
    }
}

TEST(StartSwitches, TheLastErrorHandlerAndStartSwitchWin) {
    struct Case {
        std::vector<std::string> args;
        // The handler names map to default 0, ignore 1 and quit 2. An unknown or empty name counts
        // as no switch.
        std::optional<int> errorHandler;
        // "/start" is 0 and "/stop" is 1, so 0 is a real choice and cannot stand for "not given".
        std::optional<int> startStop;
    } cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{"/errorhandler=default"}, 0, std::nullopt},
        {{"/ErrorHandler=IGNORE"}, 1, std::nullopt},
        {{"/errorhandler=quit"}, 2, std::nullopt},
        {{"/errorhandler=quit", "/errorhandler=ignore"}, 1, std::nullopt},
        {{"/errorhandler=other", "/errorhandler="}, std::nullopt, std::nullopt},
        {{"/START"}, std::nullopt, 0},
        {{"/start", "/stop"}, std::nullopt, 1},
        {{"/stop", "/start", "/list=a.nvl"}, std::nullopt, 0},
        {{"/stopped", "/start ", "start"}, std::nullopt, std::nullopt},  // whole arguments only
        {{"/service", "/stop", "/errorhandler=Default"}, 0, 1},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const TStartSwitches sw = ParseStartSwitches(c.args);
        EXPECT_EQ(sw.ErrorHandlerMode, c.errorHandler);
        EXPECT_EQ(sw.StartStopMode, c.startStop);
    }
}

TEST(StartSwitches, OverrideTheLoadedValuesForThisRun) {
    TSettings s;
    s.Environ.ErrorHandlerMode = 2;
    s.Environ.StartStopMode = 2;
    ApplyStartSwitches({"/start"}, s);
    EXPECT_EQ(s.Environ.StartStopMode, 0);
    EXPECT_EQ(s.Environ.ErrorHandlerMode, 2);  // no switch: the file's value stays
    // RunOnly records what came from a switch, apart from the value in use; its error handler
    // entry stays empty because no such switch was given.
    EXPECT_EQ(s.RunOnly.StartStopMode, 0);
    EXPECT_FALSE(s.RunOnly.ErrorHandlerMode.has_value());
}
