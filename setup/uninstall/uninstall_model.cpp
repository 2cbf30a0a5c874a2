#include "setup/uninstall/uninstall_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/service.h"
#include "platform/shell_folders.h"
#include "platform/unit_service_control.h"
#include "setup/uninstall/folder_entries_no_follow.h"
#include "setup/uninstall/folder_tree_removal.h"
#include "setup/uninstall/installation_ownership.h"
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

bool TUninstallModel::IsInstallation() const {
    TRegistry reg(UninstallEntryScope());
    if (!reg.OpenKey(kUninstallRegistryKey, false)) return false;
    // The entry names the uninstaller by its path; the same file reached another way is the same.
    return SameExistingFile(reg.ReadString("UninstallString"), ownFile_) && InProgramFolder(ownFile_);
}

std::vector<std::string> TUninstallModel::InstalledServices() const {
    std::vector<std::string> installed;
    for (const std::string& name : ServiceNames())
        if (UnitOfFolder(UnitFolder() + "/" + UnitNameOf(name), folder_)) installed.push_back(name);
    return installed;
}

bool TUninstallModel::RemoveService(const std::string& name) {
    const std::string unit = UnitFolder() + "/" + UnitNameOf(name);
    // A unit that is not known to start this folder's programs (another installation's, the operator's
    // own, one that cannot be read) is not ours to stop or delete.
    if (!UnitOfFolder(unit, folder_)) return true;
    try {
        auto control = UnitsControl();
        if (control) UninstallService(name, *control, Sleep);
    } catch (const Exception&) {
        // Not stopping or not deletable: the service stays and the step goes on.
    }
    return !EntryExists(unit);
}

std::string TUninstallModel::RemoveServices() {
    const std::vector<std::string> installed = InstalledServices();
    std::string stays;
    for (const std::string& name : ServiceNames())
        if (!RemoveService(name)) stays += (stays.empty() ? "" : ", ") + name;
    if (!stays.empty()) return kServicesError + stays;
    return installed.empty() ? kServicesAbsent : kResultOk;
}

namespace {

// Why a link that is not known to be ours stays: the reason the window gives beside it, and the step
// results of the group and of the desktop icon.
struct TStayReason {
    TEntryOwner owner;
    const char* kept;
    const char* group;
    const char* icon;
};
// In the order a group whose links differ is named by: what is known first.
constexpr TStayReason kStayReasons[] = {
    {TEntryOwner::Elsewhere, "of another folder", kGroupElsewhere, kIconElsewhere},
    {TEntryOwner::ProcessBound, "names its program through /proc or /dev/fd", kGroupProcessPath, kIconProcessPath},
    {TEntryOwner::Dangling, "leads nowhere", kGroupNowhere, kIconNowhere},
    {TEntryOwner::Unknown, "cannot be read", kGroupUnreadable, kIconUnreadable},
};

const TStayReason& StayReason(TEntryOwner owner) {
    for (const TStayReason& r : kStayReasons)
        if (r.owner == owner) return r;
    return kStayReasons[3];
}

}  // namespace

void TUninstallModel::KeepLink(const std::string& path, const char* reason) {
    keptLinks_.push_back(path);
    keptReasons_.push_back(reason);
}

std::string TUninstallModel::RemoveProgramGroup() {
    std::string result;
    const std::string group = GetProgramsFolder() + kProgramGroupName;
    // The group's own links say whose it is: when its monitor and uninstaller links are there and none
    // is known to start this folder's programs, a later installation elsewhere (or the operator) made it,
    // or what it starts cannot be told.
    bool here = false;
    std::vector<TEntryOwner> others;
    for (const char* link : {"/Norvane.desktop", "/UnInstall.desktop"}) {
        if (!EntryExists(group + link)) continue;
        const TEntryOwner owner = DesktopEntryOwner(group + link, folder_);
        if (owner == TEntryOwner::Ours) here = true;
        else others.push_back(owner);
    }
    if (!others.empty() && !here) {
        const TStayReason* reason = &kStayReasons[3];
        for (const TStayReason& r : kStayReasons)
            if (std::find(others.begin(), others.end(), r.owner) != others.end()) {
                reason = &r;
                break;
            }
        result = reason->group;
        KeepLink(group + "/", reason->kept);
    } else if (EntryExists(group)) {
        result = RemoveFolderTree(group) ? kResultOk : kGroupError;
    } else {
        result = kGroupAbsent;
    }
    const std::string startup = StartupFolderPath() + kLinkFileName;
    if (EntryExists(startup)) {
        const TEntryOwner owner = DesktopEntryOwner(startup, folder_);
        if (owner != TEntryOwner::Ours) KeepLink(startup, StayReason(owner).kept);
        else if (!DeleteFileEntry(startup)) result = kStartupLinkError;
    }
    return result;
}

std::string TUninstallModel::RemoveDesktopIcon() {
    const std::string icon = GetDesktopFolder() + kLinkFileName;
    if (!EntryExists(icon)) return kIconAbsent;
    const TEntryOwner owner = DesktopEntryOwner(icon, folder_);
    if (owner == TEntryOwner::Ours) return DeleteFileEntry(icon) ? kResultOk : kIconError;
    KeepLink(icon, StayReason(owner).kept);
    return StayReason(owner).icon;
}

bool TUninstallModel::RemoveRegistryKeys() {
    bool ok = true;
    {
        TRegistry reg(TRegistryScope::User);
        if (reg.OpenKey(kUserProductRegistryKey, false)) {
            bool changed = false;
            if (reg.ValueExists(kFirstRunMarkValue)) changed = reg.DeleteValue(kFirstRunMarkValue);
            // The installer offers the folder of the monitor started last: once that folder is gone the
            // path names nothing. Another installation's path is that installation's.
            if (reg.ValueExists(kLastRunPathValue) && InProgramFolder(reg.ReadString(kLastRunPathValue)))
                changed = reg.DeleteValue(kLastRunPathValue) || changed;
            // A key left without values goes as a whole, as the installation found the store.
            if (changed && reg.ValueNames().empty()) {
                if (!reg.DeleteKey(kUserProductRegistryKey)) ok = false;
            } else if (changed && !reg.Commit()) {
                ok = false;
            }
        }
        // The user's own settings of the programs (the telnet service's window placement).
        // (The key itself may hold nothing but its sub-keys: the delete looks for both, and writes the
        // store only when it found one.)
        TRegistry(TRegistryScope::User).DeleteKey(kUserSettingsRegistryKey);
    }
    // The event-log source and the settings' product key go when they can; neither decides the result.
    TRegistry system(TRegistryScope::System);
    if (system.KeyExists(kEventLogSourceRegistryKey)) system.DeleteKey(kEventLogSourceRegistryKey);
    if (system.KeyExists(kMachineProductRegistryKey)) system.DeleteKey(kMachineProductRegistryKey);
    return ok;
}

bool TUninstallModel::RemoveUninstallEntry() {
    TRegistry reg(UninstallEntryScope());
    if (!reg.OpenKey(kUninstallRegistryKey, false)) return true;
    // The uninstaller file may be gone already: the entry names it by its path in this folder.
    const std::string named = reg.ReadString("UninstallString");
    if (!SameExistingFile(named, ownFile_) && named != ownFile_) return true;
    return TRegistry(UninstallEntryScope()).DeleteKey(kUninstallRegistryKey);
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
    for (const std::string& pattern : UninstallSocketPatterns())
        for (const std::string& name : program.MatchSockets(pattern)) program.RemoveSocket(name);
    for (const std::string& folder : UninstallFolders())
        if (!program.RemoveLinkOrEmptyFolder(folder)) complete = false;
    program.RemoveLinkOrEmptyFolder(kUninstallLogFolder);
    complete_ = complete;
    // What the operator keeps beside the programs or in folders of his own stays without making the
    // removal incomplete (the folder then stays for it); the window names it.
    kept_ = LeftInFolder();
    return complete ? kResultOk : kFilesWarning;
}

std::vector<std::string> TUninstallModel::LeftInFolder() const {
    namespace fs = std::filesystem;
    std::vector<std::string> left;
    std::error_code ec;
    const fs::path top(folder_);
    // Links are listed as they are, never entered.
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (left.size() >= kKeptListed) break;
        const fs::path& path = it->path();
        std::error_code sec;
        const bool folder = it->is_directory(sec) && !it->is_symlink(sec);
        if (!folder && SameExistingFile(path.string(), ownFile_) && InProgramFolder(path.string())) continue;
        if (folder && !fs::is_empty(path, sec)) continue;
        left.push_back(path.lexically_relative(top).generic_string() + (folder ? "/" : ""));
    }
    std::sort(left.begin(), left.end());
    return left;
}

std::vector<std::string> TUninstallModel::KeptLines() const {
    std::vector<std::string> lines;
    const auto line = [&lines](const std::string& folder, const std::vector<std::string>& names) {
        std::string text = "Kept in " + folder + ": ";
        for (size_t i = 0; i < names.size() && i < kKeptShown; ++i) text += (i ? ", " : "") + names[i];
        if (names.size() > kKeptShown) text += ", ...";
        lines.push_back(text);
    };
    if (!kept_.empty()) line(folder_, kept_);
    // The links outside, by their folders in the order the steps met them.
    std::vector<std::pair<std::string, std::vector<std::string>>> outside;
    for (size_t k = 0; k < keptLinks_.size(); ++k) {
        std::string path = keptLinks_[k];
        const bool isFolder = !path.empty() && path.back() == '/';
        if (isFolder) path.pop_back();
        const size_t slash = path.rfind('/');
        const std::string folder = path.substr(0, slash + 1);
        const std::string name = path.substr(slash + 1) + (isFolder ? "/" : "") + " (" + keptReasons_[k] + ")";
        auto it = std::find_if(outside.begin(), outside.end(), [&](const auto& f) { return f.first == folder; });
        if (it == outside.end()) outside.push_back({folder, {name}});
        else it->second.push_back(name);
    }
    for (const auto& [folder, names] : outside) line(folder, names);
    return lines;
}

bool TUninstallModel::InProgramFolder(const std::string& file) const {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = file.substr(0, slash + 1);
    if (std::filesystem::path(folder).lexically_normal() == std::filesystem::path(folder_).lexically_normal()) return true;
    // The same folder by another spelling (a link to it, "//"): by its identity.
    struct stat a {}, b {};
    return ::stat(folder.c_str(), &a) == 0 && ::stat(folder_.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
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
