#pragma once
// The uninstaller's work without its window: the services, the program group with the start-up link, the
// desktop icon, the registry keys and the program files, each step giving the text its result label
// shows, and at the end the uninstaller's own file and the program folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/service.h"

namespace nv::setup {

// The uninstaller's names and texts, in a namespace of their own: the installer, linked into the same
// program, keeps some of the same names for its side.
namespace uninst {

// The uninstall entry the installer registers (in the system scope as root, else in the user's).
inline constexpr char kUninstallRegistryKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane 4";
// The user's key holding the monitor's first-run mark and the path of the monitor started last.
inline constexpr char kUserProductRegistryKey[] = "Software\\Tarnwell\\Norvane 4";
inline constexpr char kFirstRunMarkValue[] = "OptWizardVer";
inline constexpr char kLastRunPathValue[] = "LastRunPath";
// The product key in the user's store: the telnet service's window placement ("...\\Velmora\\Placement").
inline constexpr char kUserSettingsRegistryKey[] = "Software\\Tarnwell\\Norvane";
// The event-log source of the monitor's service, and the product key of the settings (system scope).
inline constexpr char kEventLogSourceRegistryKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\NorvanService";
inline constexpr char kMachineProductRegistryKey[] = "Software\\Tarnwell\\Norvane";

// The name of the program group folder, of the desktop and start-up links, and of the uninstaller's file.
inline constexpr char kProgramGroupName[] = "Norvane";
inline constexpr char kLinkFileName[] = "Norvane.desktop";
inline constexpr char kUninstallerFileName[] = "UnInstal";

// Result texts of the steps.
inline constexpr char kResultOk[] = "Ok";
inline constexpr char kServicesAbsent[] = "Skip (no service installed)";
inline constexpr char kServicesError[] = "Error. Cannot remove service ";
inline constexpr char kGroupError[] = "Error. Cannot delete program group";
inline constexpr char kGroupAbsent[] = "Skip (group is absent)";
inline constexpr char kStartupLinkError[] = "Error: Cannot delete link from Startup menu";
inline constexpr char kIconError[] = "Error. Cannot delete icon";
inline constexpr char kIconAbsent[] = "Skip (icon is absent)";
inline constexpr char kKeysError[] = "Error. Cannot delete key";
inline constexpr char kFilesWarning[] = "Warning: Cannot delete some files";
// The window's sentence when the uninstaller's folder is no installation (the uninstall entry names
// another uninstaller, or none): nothing is removed.
inline constexpr char kNoInstallation[] = "There is no installation of \"Norvane\" in \"";
// Results of the link steps when the group or the icon there starts another folder's programs.
inline constexpr char kGroupElsewhere[] = "Skip (group of another folder)";
inline constexpr char kIconElsewhere[] = "Skip (icon of another folder)";
// Result of the desktop step when the link there cannot be read (no entry file, or no program in it).
inline constexpr char kIconUnreadable[] = "Skip (icon cannot be read)";
inline constexpr char kGroupUnreadable[] = "Skip (group cannot be read)";
// Results when a link on the way to the program leads nowhere (or the links lead in a circle).
inline constexpr char kIconNowhere[] = "Skip (icon leads nowhere)";
inline constexpr char kGroupNowhere[] = "Skip (group leads nowhere)";
// Results when the program is named through the starting process's own names (/proc/self/exe,
// /proc/<pid>/cwd/..., /dev/fd/...): whichever process starts the link decides what runs, so whose it is
// cannot be told.
inline constexpr char kIconProcessPath[] = "Skip (icon names its program through /proc or /dev/fd)";
inline constexpr char kGroupProcessPath[] = "Skip (group names its program through /proc or /dev/fd)";

}  // namespace uninst

// The scope of the uninstall entry: the system's for root, the user's otherwise.
TRegistryScope UninstallEntryScope();

class TUninstallModel {
public:
    // programFolder: where the system is installed (the uninstaller's own folder); ownFile: the
    // uninstaller's file, deleted with the folder at the end of a complete removal.
    TUninstallModel(std::string programFolder, std::string ownFile);

    // The services removed, in order.
    static const std::vector<std::string>& ServiceNames();

    // True when the program folder is an installation: the uninstall entry names this uninstaller's
    // file. Anywhere else (a copy of the setup program saved under another name, an installation the
    // entry no longer names) the uninstaller removes nothing.
    bool IsInstallation() const;

    // How services are reached (the manager that fits the unit folder) and how the wait while one stops
    // sleeps; tests put a fake manager and a sleep that returns at once here.
    std::function<std::unique_ptr<ServiceControl>()> UnitsControl;
    SleepFunction Sleep;

    // The services of the table whose units, as systemd runs them, start programs in the program folder,
    // in the table's order.
    std::vector<std::string> InstalledServices() const;
    // Stops and deletes one service of this installation; a service that will not stop or cannot be
    // deleted stays, and one whose unit is not known to start this folder's programs (none installed,
    // another installation's, one that cannot be read) is not touched (true).
    // False when its unit is still there afterwards.
    bool RemoveService(const std::string& name);
    // Every service of the table in order: kResultOk, kServicesAbsent when none was installed, or
    // kServicesError followed by the names of those that stay.
    std::string RemoveServices();
    // The program group, then the start-up link, each only when it starts this folder's programs:
    // kResultOk, kGroupError, kGroupAbsent, or when none of the group's links is known to be ours
    // kGroupElsewhere, kGroupProcessPath, kGroupNowhere or kGroupUnreadable (in that order when its links
    // differ); turned into kStartupLinkError when a start-up link of this folder is there and cannot be
    // deleted. What stays for not being known as ours is added to KeptLinks(). Looking for the start-up
    // link makes no folder.
    std::string RemoveProgramGroup();
    // The desktop link, only when it starts this folder's monitor: kResultOk, kIconError, kIconAbsent,
    // kIconElsewhere, kIconProcessPath, kIconNowhere or kIconUnreadable (the last four stay and are added
    // to KeptLinks()).
    std::string RemoveDesktopIcon();
    // True when the first-run mark and a LastRunPath naming this program folder are gone (or were not
    // there). The user's product key (the telnet service's window placement), the event-log source and
    // the system's product key go too without deciding the result; a LastRunPath naming another folder
    // (another installation) stays. The uninstall entry stays: it goes with the uninstaller
    // (RemoveUninstallEntry), so that an uninstaller left in place by an incomplete removal is still
    // this folder's and can finish the removal when started again.
    bool RemoveRegistryKeys();
    // After a complete removal of the program files: the uninstall entry naming this uninstaller. True
    // when no such entry is left (one naming another uninstaller is that installation's and stays).
    bool RemoveUninstallEntry();
    // The files of the table, the backups and the folders: kResultOk, or kFilesWarning when a file of
    // the table stays or a folder of the table is not empty. Files of the operator's own beside the
    // programs, in folders of his own or in the log folder stay and leave the step Ok. Sets Complete()
    // and Kept().
    std::string RemoveProgramFiles();
    // What stays in the program folder after the files step besides the uninstaller, relative to the
    // folder (an empty folder ends with '/'), sorted; at most kKeptListed names.
    const std::vector<std::string>& Kept() const { return kept_; }
    static constexpr size_t kKeptListed = 100;
    // The group and links outside the program folder that stayed because they are not this
    // installation's (another folder's, or unreadable), by their full paths; a folder ends with '/'.
    const std::vector<std::string>& KeptLinks() const { return keptLinks_; }
    // The window's lines naming what stays: "Kept in <folder>: <names>" for the program folder (at most
    // kKeptShown names, then ", ...") and then for each folder holding a group or link of KeptLinks(),
    // each of those with the reason it stays in parentheses ("of another folder", "cannot be read",
    // "leads nowhere", "names its program through /proc or /dev/fd"). No lines when nothing stays.
    std::vector<std::string> KeptLines() const;
    static constexpr size_t kKeptShown = 8;

    // Whether the program files went completely; only then does Finish delete anything.
    bool Complete() const { return complete_; }
    // At closing: after a complete removal the uninstaller's own file goes (a running program may
    // unlink its own file), then the program folder when that left it empty.
    void Finish();

    const std::string& ProgramFolder() const { return folder_; }

private:
    // Whether the file lies directly in the program folder.
    bool InProgramFolder(const std::string& file) const;
    // The names left in the program folder besides the uninstaller.
    std::vector<std::string> LeftInFolder() const;

    std::string folder_;  // with a trailing '/'
    std::string ownFile_;
    bool complete_ = false;
    std::vector<std::string> kept_;
    std::vector<std::string> keptLinks_;
    std::vector<std::string> keptReasons_;  // beside keptLinks_
    void KeepLink(const std::string& path, const char* reason);
};

// Which result labels are shown in red: the services (item 0) and the next three steps when their text
// holds "Error", the files step (item 4) when it holds "Warning".
bool IsAlarmingResult(int item, const std::string& text);

}  // namespace nv::setup
