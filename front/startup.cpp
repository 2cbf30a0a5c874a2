#include "front/startup.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/model/deferred_free.h"
#include "core/model/folders_list.h"
#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/settings/start_switches.h"
#include "core/model/test_list.h"
#include "core/base/atomic_file.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "engine/cycle/synchronize.h"
#include "engine/net/http_transfer.h"
#include "front/app_state.h"
#include "front/command_line.h"
#include "front/date_format_check.h"
#include "front/list_files.h"
#include "front/main_form/main_form.h"
#include "front/main_form/script_executor.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/monitor_program.h"
#include "front/norvan_service.h"
#include "front/report_message.h"
#include "front/service_install.h"
#include "front/startup_status.h"
#include "platform/app_exceptions.h"
#include "platform/event_log.h"
#include "platform/logind_power.h"
#include "platform/msgbus.h"
#include "platform/registry.h"
#include "platform/service_prompt.h"
#include "platform/service_signals.h"
#include "platform/stop_signal.h"
#include "platform/unit_service_control.h"

namespace nv {
namespace {

TWindowFace& WindowFace() {
    static TWindowFace face;
    return face;
}

bool WindowsShown(const std::vector<std::string>& args) {
    const TWindowFace& f = WindowFace();
    return RunModeOf(args) != TRunMode::Service && f.DisplayPresent && f.CreateApplication && f.OpenMainWindow &&
           f.DisplayPresent();
}

// The application object: one that shows windows when the program has them and a display is there.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv, const std::vector<std::string>& args) {
    if (WindowsShown(args)) return WindowFace().CreateApplication(argc, argv);
    return std::make_unique<TGuardedCoreApplication>(argc, argv);
}

// The main window over the controller, when the program shows windows; none otherwise.
std::shared_ptr<void> OpenMainWindow(TMainForm& form, const std::vector<std::string>& args) {
    return WindowsShown(args) ? WindowFace().OpenMainWindow(form) : nullptr;
}

// Runs the event loop until a stop signal has been handled; returns the loop's exit code. Then the
// action workers (service control, SNMP set, SNPP, event log, web pager) are told to stop and joined
// with a deadline, before the lists and the log they report to go away.
int RunEventLoop(QCoreApplication& app) {
    const int rc = app.exec();
    ProcessWorkers().StopAndJoin(TWorkerGroup::kDefaultDeadline);
    RunDeferredFrees();
    return rc;
}

// The settings file at start: read when it can be; otherwise the file and the system's reason are
// reported the way a list file that cannot be loaded is, and the program runs on the defaults without
// ever writing them over the file it could not read.
void LoadSettingsAtStart() {
    RemoveStaleTemporaryFiles(SettingsFilePath());
    try {
        LoadSettings();
        // Values out of their range run on their defaults: each is named the way a file that cannot be
        // read is, with the value and what is used instead.
        std::string named;
        for (const std::string& problem : Settings()->Problems) named += (named.empty() ? "" : "\n") + problem;
        if (!named.empty()) {
            if (!ServiceMode && CurrentPrompt().CanAsk()) std::fprintf(stderr, "%s\n", named.c_str());
            ReportMessage(named, EVENTLOG_WARNING_TYPE, 0, kNorvanEventId);
        }
    } catch (const std::exception& e) {
        UseDefaultSettings();
        const std::string text = "Error: Cannot load settings\r\n" + std::string(e.what()) +
                                 "\r\nThe program runs on its default settings and leaves the file as it is.";
        // A box is seen only by the one at the screen: standard error has it too, as the other
        // programs' settings files have (a prompt that cannot ask writes it there itself).
        if (!ServiceMode && CurrentPrompt().CanAsk()) std::fprintf(stderr, "%s\n", PlainLineBreaks(text).c_str());
        ReportMessage(text, EVENTLOG_ERROR_TYPE, 0, kNorvanEventId);
    }
}

// The list manager acts for an operator from its first activation on: without any (no users.lst, or one
// that holds none) it would only say "UserList removed or damaged!" and close. Said at once instead,
// with the file and what to do, on standard error too (a box is seen only at the screen); false then.
bool OperatorsForListManager() {
    if (UsersList && UsersList->Count() > 0) return true;
    const std::string file = ProgramFolder() + "users.lst";
    std::error_code ec;
    const bool missing = !std::filesystem::exists(file, ec) && !ec;
    const std::string text =
        (missing ? "The operators list \"" + file + "\" is missing"
                 : "The operators list \"" + file + "\" holds no operators or cannot be read") +
        ": the list manager works for an operator and does not open without one.\r\n"
        "Put back the users.lst of this installation (from a backup, or from another installation of "
        "Norvane) and start the list manager again.";
    if (CurrentPrompt().CanAsk()) std::fprintf(stderr, "%s\n", PlainLineBreaks(text).c_str());
    CurrentPrompt().MessageDlg(text, TMsgDlgType::mtError, mbOK);
    return false;
}

// A save that closing made and that failed (reported already) ends the process with status 1, so the
// service manager and scripts see it.
int ExitStatus(int loopStatus, const TMonitorProgram& program) {
    return loopStatus == 0 && program.form->SaveFailedAtClose() ? 1 : loopStatus;
}

int RunService(QCoreApplication& app, const std::vector<std::string>& args) {
    ServiceMode = true;
    EventLogPrompt prompt(CurrentEventLog(), kServiceName);
    SetPrompt(&prompt);
    int rc = 0;
    {
        // The status window exists, unseen, while the service starts.
        TDebugForm status(false);
        SetDebugForm(&status);
        ApplyIniSwitch(args);
        LoadSettingsAtStart();
        CheckDateFormat();
        TMonitorProgram program(args);
        TNorvanService service(*program.form);
        service.ServiceCreate();
        // Caught from here on, so a stop that comes during start-up waits for the event loop.
        ServiceSignals sigs({
            [&] {
                // systemd stops a service the same way when the computer goes down: the system's state
                // tells the two apart.
                if (SystemShuttingDown())
                    service.ServiceShutdown();
                else
                    service.ServiceStop();
                app.quit();
            },
            [&] { service.ServicePause(); },
            [&] { service.ServiceContinue(); },
            {},
        });
        const TScriptStopFdScope scriptStop(sigs.Fd());
        LoadListFiles();
        SetDebugForm(nullptr);
        program.form->InitMainForm();
        service.OnStopRequest = [&program] { program.form->ServiceStopRequest(); };
        service.ServiceStart();
        // A service has no window: its form is active from the start.
        program.form->FormActivate();
        const auto remote = StartRemoteControl(*program.form);
        QSocketNotifier notifier(sigs.Fd(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&sigs] { sigs.Dispatch(); });
        rc = ExitStatus(RunEventLoop(app), program);
    }
    SetPrompt(nullptr);
    return rc;
}

int RunApplication(QCoreApplication& app, const std::vector<std::string>& args) {
    ServiceMode = false;
    // SIGTERM (the end of the desktop session) and SIGINT (Ctrl-C) from the start: a message box of the
    // start-up or any dialog open later closes, and the program ends through its close.
    StopSignal stop;
    const bool windows = WindowsShown(args);
    if (RunModeOf(args) == TRunMode::ListManager && (!windows || !WindowFace().OpenListManager)) {
        // Said first: the lists and settings are not loaded for a window that cannot open, nor their
        // errors shown.
        const std::string reason = WindowFace().NoDisplayReason ? WindowFace().NoDisplayReason() : "";
        CurrentPrompt().ShowMessage(reason.rfind("cannot open display", 0) == 0
                                        ? "The list manager is a window of the desktop program; it needs a display: " +
                                              reason + "."
                                        : "The list manager is a window of the desktop program; it needs a display.");
        return 1;
    }
    TDebugForm status(!windows && ::isatty(STDOUT_FILENO) != 0);
    SetDebugForm(&status);
    // Where windows are shown the lines go into the status window, until the main window comes.
    std::shared_ptr<void> statusWindow =
        windows && WindowFace().OpenStatusWindow ? WindowFace().OpenStatusWindow(status) : nullptr;
    status.Add("Norvane status window");
    status.Add("");
    StatusLine("] Started");
    StatusLine("] App Init ..");
    ApplyIniSwitch(args);
    LoadSettingsAtStart();
    ApplyStartSwitches(args);
    StatusLine("] Check regional settings ..");
    CheckDateFormat();
    StatusLine("] Main Form ..");
    TMonitorProgram program(args);
    if (RunModeOf(args) == TRunMode::ListManager) {
        ListManagerMode = true;
        StatusLine("] Load settings  ..");
        LoadListFiles();
        SetDebugForm(nullptr);
        statusWindow.reset();
        if (!OperatorsForListManager()) return 1;
        const std::shared_ptr<void> manager = WindowFace().OpenListManager();
        // A stop closes the window as its close button does, but as a request from outside to end: a
        // changed list is saved with no question that nobody may be there to answer.
        stop.SetClose([&app] {
            TerminateRequested = true;
            QMetaObject::invokeMethod(&app, "closeAllWindows");
        });
        const int rc = RunEventLoop(app);
        return rc == 0 && CloseSaveFailed ? 1 : rc;
    }
    StatusLine("] Tools Forms ..");
    // Without a display the main window is not drawn: the same controller as in service mode runs, and
    // the program ends on SIGTERM or SIGINT (Ctrl-C) as if its window were closed. A stop is a request
    // from outside to end, as the remote control's "terminate" is: a modified list is saved, with no
    // question that nobody may be there to answer.
    stop.SetClose([&] {
        TerminateRequested = true;
        program.form->FSessionEnding = true;
        bool canClose = true;
        program.form->FormCloseQuery(canClose);
    });
    // A script waiting for a program it started gives up when the program is asked to stop.
    const TScriptStopFdScope scriptStop(stop.Fd());
    StatusLine("] Load settings  ..");
    LoadListFiles();
    if (KeepStatusSwitch(args)) {
        status.Add("");
        status.Add("Press Alt+F4 to close this window .. ");
        if (statusWindow && WindowFace().HoldStatusWindow) WindowFace().HoldStatusWindow(statusWindow);
    }
    SetDebugForm(nullptr);
    statusWindow.reset();
    program.form->InitMainForm();
    const auto remote = StartRemoteControl(*program.form);
    const std::shared_ptr<void> window = OpenMainWindow(*program.form, args);
    if (window && WindowFace().MainWindowActivated)
        QTimer::singleShot(0, &app, [window] { WindowFace().MainWindowActivated(window); });
    return ExitStatus(RunEventLoop(app), program);
}

}  // namespace

void SetWindowFace(TWindowFace face) { WindowFace() = std::move(face); }

void RestartProgram() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (ServiceMode && std::getenv("INVOCATION_ID")) {
        // Started by systemd: the manager restarts the unit once this process has ended.
        StartProgram("systemctl --no-block restart " + std::string(kServiceName) + ".service", "", false, 1);
        return;
    }
    // The program's own file with no parameters, so the first start's switches (/t waiting for a close,
    // /stop ...) do not come back; a service outside systemd comes back as a service all the same.
    // Quotes inside the path doubled: the split StartProgram does gives it back as it was.
    std::string commandLine = "\"";
    for (const char c : ProgramFilePath()) commandLine += c == '"' ? std::string("\"\"") : std::string(1, c);
    commandLine += "\"";
    if (ServiceMode) commandLine += " /service";
    StartProgram(commandLine, ProgramFolder(), false, 1);
}

void RecordLastRunPath() {
    // The installer offers the folder of the last started copy as the destination of an upgrade.
    TRegistry reg(TRegistryScope::User);
    if (!reg.OpenKey(kLastRunRegistryKey, true)) return;
    reg.WriteString("LastRunPath", ProgramFilePath());
    reg.Commit();
}

int RunNorvan(int argc, char** argv) {
    const std::vector<std::string> args = ArgsOf(argc, argv);
    switch (RunModeOf(args)) {
    case TRunMode::InstallService:
        return RunInstallService();
    case TRunMode::UninstallService:
        return RunUninstallService();
    case TRunMode::ShowServiceWindow:
        ShowWindowMessage = RegisterMessageName("YQ Norvane Registered Message");
        if (ShowWindowMessage == 0) {
            CurrentPrompt().ShowMessage("Error: cannot register window message");
        } else {
            CurrentPrompt().ShowMessage(
                "The service runs without a display on this system: it has no window to show.");
        }
        return 0;
    default:
        break;
    }
    MainFormState = 0;
    // Before any test thread runs: libcurl's global set-up is not safe to race.
    InitHttpTransfer();
    ShowWindowMessage = RegisterMessageName("YQ Norvane Registered Message");
    const std::unique_ptr<QCoreApplication> app = CreateApplication(argc, argv, args);
    SetSettingsRegistry(std::make_shared<TRegistrySettingsStore>());
    RecordLastRunPath();
    const int rc = RunModeOf(args) == TRunMode::Service ? RunService(*app, args) : RunApplication(*app, args);
    if (RestartRequested) RestartProgram();
    return rc;
}

}  // namespace nv
