#pragma once
// The entry of the monitor program: the mode chosen by the command line, the start-up sequences of the
// application and of the service, the event loop and the restart after it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCoreApplication;

namespace nv {

class TDebugForm;
class TMainForm;

// The windows of the program, given by its main file when it is built with them: whether a display is
// there, the application object that can show windows, and the main window opened over the controller
// (kept until the event loop ends). Without them, or without a display, the program runs headless.
struct TWindowFace {
    std::function<bool()> DisplayPresent;
    // Why there is no display ("cannot open display <value>", ...), for the message of a run that needs one.
    std::function<std::string()> NoDisplayReason;
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> CreateApplication;
    std::function<std::shared_ptr<void>(TMainForm& form)> OpenMainWindow;
    // The program's main window's first activation (the first-run question), once the event loop runs.
    std::function<void(const std::shared_ptr<void>& window)> MainWindowActivated;
    // The list manager's window ("/nvlmanager"); the event loop ends when it closes. It also gives the
    // application the list manager's title and icon.
    std::function<std::shared_ptr<void>()> OpenListManager;
    // The start-up status window drawing the lines of status, shown until the returned object goes.
    std::function<std::shared_ptr<void>(TDebugForm& status)> OpenStatusWindow;
    // Keeps the status window open ("/t") until the user closes it.
    std::function<void(const std::shared_ptr<void>& window)> HoldStatusWindow;
};
void SetWindowFace(TWindowFace face);

// Runs the program; returns the process's exit code.
int RunNorvan(int argc, char** argv);

// The user's key where every start of the monitor (window or service) records its own file as
// "LastRunPath".
inline constexpr char kLastRunRegistryKey[] = "Software\\Tarnwell\\Norvane 4";
void RecordLastRunPath();

// Starts the program again once this process ends: under systemd by restarting its unit, otherwise by
// running its own file with no parameters, in the program folder (a service with "/service" alone, so it
// comes back as a service).
void RestartProgram();

}  // namespace nv
