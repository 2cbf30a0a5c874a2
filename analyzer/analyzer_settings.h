#pragma once
// tessaly.ini: the program-wide settings of the log-analysis program (sections "Quillet", "RepColors"
// and "FixedFormats"), the program-wide state of a run (script mode, the date filter's switch), and the
// check of the date format at start-up.
#include <array>
#include <string>

#include "core/base/color.h"

namespace nv::tessaly {

constexpr int kReportColorCount = 7;

struct TReportColor {
    TColor Foreground = 16777215;
    TColor Background = 8388608;
};

struct TAnalyzerSettings {
    std::string DefRepFolder;
    // Empty (next to the report), absolute (begins with "/") or relative to the report's folder; ends in
    // "/" when not empty.
    std::string RepImagesFolder;
    bool RepFolderUseMacros = true;
    TColor WindowColor = 8388608;
    TColor TextColor = 16776960;
    TColor BadLineColor = 255;
    TColor GoodLineColor = 16776960;
    int GrWinYGrids = 6;
    int GrWinXGrids = 6;
    bool ShowToolBar = true;
    bool ShowLogPane = true;
    bool ShowChart = true;
    int ShowLogAnGrids = 0;
    TColor GrBgColor = 8388608;
    TColor GrGridColor = 12632256;
    TColor GrAliveColor = 16776960;
    TColor GrDeadColor = 255;
    TColor GrTextColor = 16777215;
    TColor GrTitleColor = 16777215;
    TColor GrUnknownColor = 65535;
    TColor GrOtherTestsColor = 12632256;
    std::array<TReportColor, kReportColorCount> RepColors{};
    bool UseFixedFormats = false;
    std::string FixedDateFormat;  // defaults: the locale's
    std::string FixedTimeFormat;
    int DateSeparator = 0;
    int TimeSeparator = 0;

    TAnalyzerSettings();
};

// The settings in force; read once at start-up.
TAnalyzerSettings& AnalyzerSettings();
// program folder + "tessaly.ini".
std::string AnalyzerIniPath();
void LoadAnalyzerSettings();
// Writes every key of the three sections.
void SaveAnalyzerSettings();

// Program-wide state of one run.
extern bool ScriptMode;
extern std::string ScriptFileName;
extern std::string ScriptLogFileName;
// True while the date filter is on; its bounds are the log store's DateFrom and DateTo.
extern bool FilterActive;

// Applies the fixed formats when on, then the short-date-format rule with this program's texts; the
// warning (empty when none) goes through the script log writer and is returned.
std::string CheckDateFormat();

}  // namespace nv::tessaly
