// tessaly, the log-analysis program: script mode without windows, or the main window over the logs.
#include <QApplication>
#include <QGuiApplication>
#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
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
#include "analyzer/ui/log_form.h"
#include "analyzer/ui/log_handover.h"
#include "analyzer/ui/progress_form.h"
#include "analyzer/ui/script_form.h"
#include "platform/app_exceptions.h"
#include "platform/msgbus.h"
#include "platform/stop_signal.h"
#include "widgets/box_prompt.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "core/base/atomic_file.h"
#include "core/files/damaged_list_file.h"

using namespace nv;
using namespace nv::tessaly;

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration for the life of the process, and script mode leaves the
// application to the system at exit: the sanitizer build's leak checker is told it is none of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// Script mode's application, kept to the end of the process.
QGuiApplication* volatile keptApplication = nullptr;

// How long a stop may wait for the main thread: one held in a call that waits (a file system that does
// not answer, a report written into a FIFO) would otherwise never take it, and the program never end.
constexpr std::chrono::milliseconds kStopTakenWithin{1000};

// The progress of script mode goes nowhere: nobody can press "Cancel".
class TScriptProgress : public TReportProgress {};

// The progress of a load in the script window: nothing is shown, but the events are taken in every
// twentieth of a second, so that a stop (SIGTERM, SIGINT) ends the load at its next step, as in the main
// window; taking them in at every step would cost more than the load itself.
class TScriptLoadProgress : public TLoadProgress {
public:
    void SetOperation(const std::string&) override {}
    void SetMaximum(int64_t) override {}
    void SetPosition(int64_t) override {}
    void SetCount(const std::string&) override {}
    void ProcessMessages() override {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return;
        next_ = now + std::chrono::milliseconds(50);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    bool Stopped() override { return StopRequested(); }

private:
    std::chrono::steady_clock::time_point next_{};
};

// Whether the profile file is there in any form: only a missing one is an empty list, while a folder
// or an unreadable file in its place is a failure to read, said as such.
bool ProfilesPresent() {
    struct stat st {};
    return ::lstat(ReportProfilesPath().c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Loads the program's profile file; a file read in part is named with what was read of it. Profiles
// that only repeat another's name or id are dropped without a word: the others are all there.
void LoadReportProfiles() {
    const TReportsLoad load = ReportProfiles().LoadFromFile(ReportProfilesPath());
    if (!load.Note.empty() && !load.RepeatsOnly)
        WriteScriptLog("Report profiles read in part from \"" + ReportProfilesPath() + "\"" + load.Note);
}

// Normal mode: the main window; the log of the command line (else the one of the last run) is loaded
// when it is first shown, and the test of the command line selected.
int RunWindows(int argc, char** argv, const TCommandLine& cmd) {
    if (!DisplayForWindows("tessaly")) return kNoDisplayStatus;
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName("Quillet");
    static ui::TBoxPrompt prompt("Quillet");
    SetPrompt(&prompt);
    // What escapes a command is reported as the command's own errors are.
    SetExceptionHandler(&WriteScriptLog);
    // The program keeps no system log of its own: the copy of a damaged profile file is named to the
    // operator as its errors are.
    SetDamagedListLog(&WriteScriptLog);
    // A stop request (SIGTERM, SIGINT) from the start: a message box open closes, and the main window
    // closes as the Exit command does, so the layout and the latest log are saved. A stop the program
    // cannot get to ends it all the same.
    StopSignal stop;
    stop.EndUnheededStopAfter(kStopTakenWithin);
    try {
        LoadAnalyzerSettings();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
    CheckDateFormat();
    // A file that cannot be loaded is said and the window goes on with the profiles read before the
    // error; one read in part is named with what was read of it.
    if (ProfilesPresent()) {
        try {
            LoadReportProfiles();
        } catch (const std::exception& e) {
            WriteScriptLog(std::string("Error: Cannot load report profiles\r\n") + e.what());
        }
    }
    TAnalyzerSession session(LogStorage());
    TLogForm form(session);
    if (!cmd.LogToLoad.empty()) form.FirstLog = cmd.LogToLoad;
    form.FirstTest = cmd.TestName;
    form.FirstMethod = cmd.MethodText;
    // Started by the monitor with its handle: take its later hand-overs.
    THandoverReceiver handover(form, cmd.HandOverHandle, MsgBusFolders());
    stop.SetClose([&form] { form.close(); });
    form.show();
    const int rc = app.exec();
    SetPrompt(nullptr);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    const TCommandLine cmd = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd.Script) return RunWindows(argc, argv, cmd);
    ScriptMode = true;
    ScriptFileName = cmd.ScriptFile;
    ScriptLogFileName = cmd.LogFile;
    static TScriptModePrompt prompt;
    SetPrompt(&prompt);
    SetExceptionHandler(&WriteScriptLog);
    // With a display the script window lists the commands; without one the run has no window, and the
    // charts, drawn with fonts that need the application, are drawn offscreen.
    const bool display = OffscreenWithoutDisplay();
    std::unique_ptr<QGuiApplication> app(display ? new TGuardedApplication(argc, argv) : new QGuiApplication(argc, argv));
    QGuiApplication::setApplicationName("Quillet");

    try {
        LoadAnalyzerSettings();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
    CheckDateFormat();
    // A missing profile file is an empty list: a first run has none yet. A file that cannot be loaded
    // (it ends before the profiles it counts, or inside one) ends the run before any report is made. A
    // file read in part (bytes after its profiles, a count below them) runs the script with the profiles
    // read, and the log says which file and what of it was read; a repeated profile is dropped silently.
    if (ProfilesPresent()) {
        try {
            LoadReportProfiles();
        } catch (const std::exception& e) {
            WriteScriptLog(std::string("Error: Cannot load report profiles\r\n") + e.what());
            return 1;
        }
    }
    TAnalyzerSession session(LogStorage());
    if (display) {
        TScriptLoadProgress loading;
        session.Store.Progress = &loading;
        TProgressForm progress;
        TScriptForm window(session, ReportProfiles(), progress, ScriptFileName);
        StopSignal stop([&window] { window.close(); });
        stop.EndUnheededStopAfter(kStopTakenWithin);
        window.show();
        app->exec();
        session.Store.Progress = nullptr;
        return window.Succeeded() ? 0 : 1;
    }
    // Without a window nothing is kept at the end that a stop would lose: SIGTERM and SIGINT keep their
    // own action and end the run at once, wherever it is.
    TScriptProgress progress;
    TScriptRunner runner(session, ReportProfiles(), progress);
    const bool ran = runner.Run(ScriptFileName);
    for (const auto& line : runner.Memo) std::printf("%s\n", line.c_str());
    // The application is left to the system at exit: tearing it down reads the whole font
    // configuration only to free it again, which cost more than loading a small log. It stays
    // reachable, so a leak checker sees it was kept on purpose.
    keptApplication = app.release();
    return ran ? 0 : 1;
}
