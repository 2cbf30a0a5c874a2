#pragma once
// The installation itself, without windows: runs setup.ini's entries for the chosen components, copies
// the setup program into the destination as the uninstaller, records the uninstall entry, and makes the
// desktop and program-group links. The wizard shows its log and progress through the callbacks.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "setup/install/setup_components.h"
#include "setup/install/setup_script.h"

namespace nv::setup {

// The uninstall entry: its registry key and values.
extern const char* const kUninstallRegistryKey;
inline constexpr char kUninstallDisplayName[] = "Advanced Norvane 4";
// The uninstaller's file name in the program folder.
inline constexpr char kUninstallerName[] = "UnInstal";
// The program group's folder in the programs folder, and the desktop link's file name.
inline constexpr char kProgramGroupName[] = "Norvane";
inline constexpr char kDesktopLinkName[] = "Norvane.desktop";
// The message that ends an installation with a failed step.
inline constexpr char kSetupErrorsWarning[] =
    "Warning: some errors were detected during the setup process.\rSee log for details.";

class TSetupInstaller {
public:
    std::string Source;       // the distribution folder, ending with '/'
    std::string Destination;  // the program folder, ending with '/' (added when missing)
    std::array<bool, kComponentCount> Checked{};
    std::string ProgramFile;  // the setup program copied as the uninstaller; empty: the running program

    // The log, one line per step; the result is appended to the step's line when it ends.
    std::vector<std::string> Log;
    std::function<void()> OnLogChanged;
    std::function<void(int maximum)> OnProgressMaximum;
    std::function<void(int position)> OnProgress;
    // Lets the window handle its events while a step waits.
    std::function<void()> ProcessMessages;
    // The pauses after making folders and before a second copy attempt (tests pass a recorder).
    std::function<void(int milliseconds)> Sleep;
    // Shown when a step failed (the window also puts the focus on the log then).
    std::function<void(const std::string& text)> ShowWarning;

    // Runs the script in mode 0 (installation) or 1 (upgrade or repair) and registers the uninstaller;
    // true when no copy, command, uninstaller copy or registration failed.
    bool RunSetupScript(int Mode);
    // Whether the last run left the uninstaller in the program folder with the entry naming it: the
    // folder is then an installation, whatever else failed.
    bool UninstallerRegistered = false;

    // The steps, each logging its line; false when it failed. Nothing is made or written through a
    // symbolic link on the way below the destination: such an entry "leads out of its folder".
    bool CopySetupFile(const std::string& Name);
    bool RunSetupCommand(const std::string& RawCommandLine);
    // A sub-folder that cannot be made is logged only; one whose name or way leads out of the program
    // folder (a "..", a link on the way) is a faulty script or a trap, and fails the installation.
    enum class TFolderResult { Ok, Failed, LeadsOut };
    TFolderResult MakeSetupFolder(const std::string& Name);
    bool RegisterUninstaller(const std::string& destination);
    void AppendLog(const std::string& line);
    void AppendLogResult(const std::string& Text);

    // "Done": the desktop link, the program group, and the main program started. Returns the error
    // text of a start that failed, else empty.
    std::string CreateShortcuts(bool desktopIcon, bool programGroup, bool runNow);

    // The main program's file in the destination, which the links and "Run Norvane now" start.
    std::string MainProgram() const { return Destination + "norvan"; }

private:
    void Pause(int milliseconds);
    bool Runs(const TSetupEntry& entry) const;
};

// The message that ends an installation with failed steps: kSetupErrorsWarning, then the steps that
// failed as their log lines name them ("copying file users.lst"), the first twelve.
std::string SetupErrorsMessage(const std::vector<std::string>& failedSteps);

// The destination field as the wizard keeps it when the field is left: trimmed, an empty field the
// default folder, "~/" the home folder, made a full path, ending with '/'.
std::string NormalizeDestination(const std::string& text, const std::string& defaultFolder);
// The folder of the value LastRunPath under the user's key of the product, where the monitor records
// its own file at every start, when an installation lives there (its uninstaller, and the uninstall
// entry naming it); else the default folder.
std::string InitialDestination();
// True when folder (ending with '/') holds the uninstaller that the uninstall entry names.
bool IsInstallationFolder(const std::string& folder);
// /opt/norvane4/ for root, ~/norvane4/ for anyone else.
std::string DefaultDestination();

}  // namespace nv::setup
