#include "setup/uninstall/uninstall_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shell_folders.h"
#include "platform/unit_service_control.h"
#include "setup/uninstall/folder_entries_no_follow.h"
#include "setup/uninstall/folder_tree_removal.h"
#include "setup/uninstall/uninstall_file_table.h"

namespace nv::setup {

using namespace uninst;
namespace {

// lstat: a link counts as what it is, not as what it points to.
bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Deletes a file or link when there is one; false only when one is there and stays.
bool DeleteFileEntry(const std::string& path) {
    if (!EntryExists(path)) return true;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

TRegistryScope UninstallEntryScope() { return ::geteuid() == 0 ? TRegistryScope::System : TRegistryScope::User; }

TUninstallModel::TUninstallModel(std::string programFolder, std::string ownFile)
    : UnitsControl(ServiceControlForUnits), folder_(WithSlash(std::move(programFolder))), ownFile_(std::move(ownFile)) {}

const std::vector<std::string>& TUninstallModel::ServiceNames() {
    static const std::vector<std::string> names = {"NorvanService", "NVVelmora", "NVWebService", "OXAService"};
    return names;
}

void TUninstallModel::RemoveService(const std::string& name) {
    try {
        auto control = UnitsControl();
        if (!control) return;
        UninstallService(name, *control, Sleep);
    } catch (const Exception&) {
        // Not installed, not stopping or not deletable: the service stays and the step goes on.
    }
}

std::string TUninstallModel::RemoveProgramGroup() {
    std::string result;
    const std::string group = GetProgramsFolder() + kProgramGroupName;
    if (EntryExists(group)) result = RemoveFolderTree(group) ? kResultOk : kGroupError;
    else result = kGroupAbsent;
    if (!DeleteFileEntry(GetStartupFolder() + kLinkFileName)) result = kStartupLinkError;
    return result;
}

std::string TUninstallModel::RemoveDesktopIcon() {
    const std::string icon = GetDesktopFolder() + kLinkFileName;
    if (!EntryExists(icon)) return kIconAbsent;
    return DeleteFileEntry(icon) ? kResultOk : kIconError;
}

bool TUninstallModel::RemoveRegistryKeys() {
    bool ok = true;
    {
        TRegistry reg(UninstallEntryScope());
        if (reg.KeyExists(kUninstallRegistryKey) && !reg.DeleteKey(kUninstallRegistryKey)) ok = false;
    }
    {
        TRegistry reg(TRegistryScope::User);
        if (reg.OpenKey(kUserProductRegistryKey, false) && reg.ValueExists(kFirstRunMarkValue)) {
            reg.DeleteValue(kFirstRunMarkValue);
            if (!reg.Commit()) ok = false;
        }
    }
    // The event-log source and the settings' product key go when they can; neither decides the result.
    TRegistry system(TRegistryScope::System);
    if (system.KeyExists(kEventLogSourceRegistryKey)) system.DeleteKey(kEventLogSourceRegistryKey);
    if (system.KeyExists(kMachineProductRegistryKey)) system.DeleteKey(kMachineProductRegistryKey);
    return ok;
}

std::string TUninstallModel::RemoveProgramFiles() {
    // Every name is reached from the program folder without following a link on the way: a sub-folder
    // that is a link to a folder elsewhere goes as a link, and what it points to is never entered.
    const TFolderEntries program(folder_);
    if (!program.IsOpen()) {
        complete_ = false;
        return kFilesWarning;
    }
    bool complete = true;
    for (const std::string& name : UninstallFileTable())
        if (!program.RemoveNonFolder(name)) complete = false;  // a folder under a file's name stays the operator's
    for (const std::string& pattern : UninstallFilePatterns())
        for (const std::string& name : program.MatchNonFolders(pattern)) program.RemoveNonFolder(name);
    for (const std::string& folder : UninstallFolders())
        if (!program.RemoveLinkOrEmptyFolder(folder)) complete = false;
    program.RemoveLinkOrEmptyFolder(kUninstallLogFolder);
    complete_ = complete;
    return complete ? kResultOk : kFilesWarning;
}

void TUninstallModel::Finish() {
    if (!complete_) return;
    if (!ownFile_.empty()) ::unlink(ownFile_.c_str());
    std::string folder = folder_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ::rmdir(folder.c_str());  // stays when the operator keeps files of his own there
}

bool IsAlarmingResult(int item, const std::string& text) {
    return text.find(item == 4 ? "Warning" : "Error") != std::string::npos;
}

}  // namespace nv::setup
