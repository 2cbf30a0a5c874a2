// tessaly, the log-analysis program. Script mode runs here without windows; the window mode is not
// built yet and says so.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzer/analyzer_session.h"
#include "analyzer/analyzer_settings.h"
#include "analyzer/command_line.h"
#include "analyzer/log_storage.h"
#include "analyzer/report_profiles.h"
#include "analyzer/script_log.h"
#include "analyzer/script_runner.h"
#include "core/base/atomic_file.h"

using namespace nv;
using namespace nv::tessaly;

namespace {

// The progress of script mode goes nowhere: nobody can press "Cancel".
class TScriptProgress : public TReportProgress {};

}  // namespace

int main(int argc, char** argv) {
    const TCommandLine cmd = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd.Script) {
        std::fprintf(stderr, "tessaly: the window mode is not built yet; run a script with\n"
                             "  tessaly -script:<script file> [-log:<log file>]\n");
        return 2;
    }
    ScriptMode = true;
    ScriptFileName = cmd.ScriptFile;
    ScriptLogFileName = cmd.LogFile;
    static TScriptModePrompt prompt;
    SetPrompt(&prompt);
    // Charts are drawn with fonts, which need the application; without a display it draws offscreen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Quillet");

    try {
        LoadAnalyzerSettings();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
    CheckDateFormat();
    // A missing profile file is an empty list: a first run has none yet.
    if (FileExists(ReportProfilesPath())) {
        try {
            ReportProfiles().LoadFromFile(ReportProfilesPath());
        } catch (const std::exception& e) {
            WriteScriptLog(std::string("Error: Cannot load report profiles\r\n") + e.what());
            return 1;
        }
    }
    TAnalyzerSession session(LogStorage());
    TScriptProgress progress;
    TScriptRunner runner(session, ReportProfiles(), progress);
    const bool ran = runner.Run(ScriptFileName);
    for (const auto& line : runner.Memo) std::printf("%s\n", line.c_str());
    return ran ? 0 : 1;
}
