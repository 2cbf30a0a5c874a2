#include "setup/install/setup_installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/directory_path.h"
#include "core/base/exceptions.h"
#include "core/base/file_helpers.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "setup/uninstall/folder_entries_no_follow.h"

namespace nv::setup {

const char* const kUninstallRegistryKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane 4";

namespace {

// The result of an entry whose name leads out of its folder: it is not carried out.
constexpr char kLeavesFolderError[] = "Error: the name leads out of its folder";

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string RunningProgramFile() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// Copies the file's bytes over the target, which gets the given mode bits (the source's when mode is
// nullopt). The new file is written beside the target and renamed over it, so a program that is running
// from the target (an upgrade) keeps its old file. Empty when it was copied, else why not.
std::string CopyFileTo(const std::string& from, const std::string& to, std::optional<mode_t> mode = std::nullopt) {
    // A distribution holds files: a FIFO in one's place would hold the installation until a writer came,
    // and a device such as /dev/zero would fill the disk. Either is refused unread.
    int in = -1;
    try {
        in = OpenRegularFile(from, O_RDONLY);
    } catch (const ENotRegularFile& e) {
        return e.what();
    }
    if (in < 0) return "Cannot open file \"" + from + "\": " + SystemErrorText(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const std::string why = "Cannot open file \"" + from + "\": " + SystemErrorText(errno);
        ::close(in);
        return why;
    }
    try {
        TAtomicFileWriter out(to, mode ? *mode : (st.st_mode & 07777), true);
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EInOutError("Cannot read file \"" + from + "\": " + SystemErrorText(errno));
            if (n == 0) break;
            out.Append(buf, static_cast<size_t>(n));
        }
        out.Commit();
    } catch (const Exception& e) {
        ::close(in);
        return e.what();
    }
    ::close(in);
    return {};
}

// Files in the program folder that the programs keep to their owner, since they hold passwords once the
// operator sets them (the settings, the operators, the alert actions, the proxies, the agents): an
// installed copy gets the mode their writers give them, whatever mode the distribution's copy has (one
// any installer can read).
std::optional<mode_t> InstalledMode(const std::string& name) {
    static const char* const kPrivate[] = {"norvan.ini", "users.lst", "actions.lst", "proxies.lst", "agents.lst",
                                           "oxa.ini"};
    for (const char* p : kPrivate)
        if (name == p) return 0600;
    return std::nullopt;
}

// The step of a log line: the line before its " .. " and result.
std::string StepOfLogLine(const std::string& line) {
    const size_t dots = line.rfind(" .. ");
    return dots == std::string::npos ? line : line.substr(0, dots);
}

// A path as one word of the command-line split: in double quotes, quotes inside doubled.
std::string QuotedWord(const std::string& word) {
    std::string out = "\"";
    for (const char c : word) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Where the uninstall entry is: the system's store for root, the user's for anyone else.
TRegistryScope UninstallEntryScopeOfInstaller() { return ::geteuid() == 0 ? TRegistryScope::System : TRegistryScope::User; }

// True when both name the same existing folder, by its identity rather than its spelling.
bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A name that stays inside its folder (SetupNameLeavesFolder said so) with its "." and ".." parts taken
// away by the text alone ("Examples/../Logs" is "Logs"): the folders on the way are then walked without
// ever going up, so not even a ".." after a link can lead elsewhere.
std::string NameInside(const std::string& name) {
    return std::filesystem::path(name).lexically_normal().generic_string();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

}  // namespace

void TSetupInstaller::Pause(int milliseconds) {
    if (Sleep) Sleep(milliseconds);
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TSetupInstaller::AppendLog(const std::string& line) {
    Log.push_back(line);
    if (OnLogChanged) OnLogChanged();
}

void TSetupInstaller::AppendLogResult(const std::string& Text) {
    if (Log.empty()) Log.emplace_back();
    Log.back() += Text;
    if (OnLogChanged) OnLogChanged();
}

bool TSetupInstaller::Runs(const TSetupEntry& entry) const {
    if (entry.Component == kAlwaysComponent) return true;
    // A section number the table has no row for never runs: nothing could have checked it.
    return entry.Component >= 0 && entry.Component < kComponentCount && Checked[entry.Component];
}

bool TSetupInstaller::CopySetupFile(const std::string& Name) {
    AppendLog("copying file " + Name + " .. ");
    if (SetupNameLeavesFolder(Name)) {
        AppendLogResult(kLeavesFolderError);
        return false;
    }
    // The folders on the way are reached (and made) without following a link: a sub-folder that is a
    // link to a folder elsewhere would carry the file out of the program folder.
    const std::string inside = NameInside(Name);
    const size_t slash = inside.rfind('/');
    const std::string leaf = slash == std::string::npos ? inside : inside.substr(slash + 1);
    const TFolderEntries destination(Destination);
    TFolderEntries::TReach reach = TFolderEntries::TReach::Failed;
    bool made = false;
    const int folder = destination.OpenFolder(slash == std::string::npos ? std::string() : inside.substr(0, slash),
                                              true, reach, &made);
    if (reach == TFolderEntries::TReach::LeadsOut) {
        AppendLogResult(kLeavesFolderError);
        return false;
    }
    if (made) Pause(400);
    std::string reason = "Cannot create folder for \"" + Destination + inside + "\"";
    if (folder >= 0 && !leaf.empty() && leaf != "." && leaf != "..") {
        const std::string target = TFolderEntries::PathInFolder(folder, leaf);
        const std::optional<mode_t> mode = InstalledMode(inside);
        reason = CopyFileTo(Source + Name, target, mode);
        if (!reason.empty()) {
            Pause(300);
            reason = CopyFileTo(Source + Name, target, mode);
        }
    }
    if (folder >= 0) ::close(folder);
    AppendLogResult(reason.empty() ? "Ok" : "Error: " + reason);
    return reason.empty();
}

namespace {

// Starts the command in folder with its standard output and error going into outputFd; the process id,
// or -1 with errno set.
pid_t SpawnWithOutput(const std::vector<std::string>& words, const std::string& folder, int outputFd) {
    std::vector<std::string> args = words;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

// What a failed command said, on one line: its lines joined by ": " without a leading "Error: " of its
// own (the log line has one), at most 300 characters.
std::string CommandReason(int outputFd) {
    std::string text;
    char buf[4096];
    if (::lseek(outputFd, 0, SEEK_SET) == 0) {
        ssize_t n;
        while (text.size() < 65536 && (n = ::read(outputFd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    }
    std::string reason;
    for (std::string line : TextLines(text)) {
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        line = Trim(line);
        if (line.rfind("Error: ", 0) == 0) line = Trim(line.substr(7));
        if (line.empty()) continue;
        reason += (reason.empty() ? "" : ": ") + line;
    }
    if (reason.size() > 300) reason = reason.substr(0, 297) + "...";
    return reason;
}

// A word of a command line as a shell takes it back.
std::string ShellWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t'\"\\$`;&|<>()*?#~") == std::string::npos) return word;
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool TSetupInstaller::RunSetupCommand(const std::string& RawCommandLine) {
    AppendLog("starting " + ExpandSetupMacros(RawCommandLine, Destination, Source) + " .. ");
    std::vector<std::string> words = SetupCommandWords(RawCommandLine, Destination, Source);
    bool ok = false;
    std::string reason;
    if (words.empty()) {
        reason = "no command";
    } else {
        // A bare program name is one of the programs just installed when the destination has it, as the
        // script's commands run in that folder; anything else is looked up in PATH.
        if (words[0].find('/') == std::string::npos && IsExecutableFile(Destination + words[0]))
            words[0] = Destination + words[0];
        // What the command says goes into the log when it fails: on standard error alone nobody who
        // started the installer from the desktop would ever see why.
        const int output = ::memfd_create("setup-command", MFD_CLOEXEC);
        const pid_t pid = output >= 0 ? SpawnWithOutput(words, Destination, output) : -1;
        if (pid > 0) {
            int status = 0;
            for (;;) {
                const pid_t r = ::waitpid(pid, &status, WNOHANG);
                if (r == pid || (r < 0 && errno != EINTR)) break;
                if (ProcessMessages) ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // A command that ran and failed fails the installation as one that could not start.
            ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!ok) {
                reason = CommandReason(output);
                if (reason.empty())
                    reason = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                 : "exit status " + std::to_string(WEXITSTATUS(status));
                // What only root may do (the service's unit in the system's folder) can be done later.
                const bool denied = reason.find(SystemErrorText(EACCES)) != std::string::npos ||
                                    reason.find(SystemErrorText(EPERM)) != std::string::npos;
                if (denied && ::geteuid() != 0) {
                    std::string command;
                    for (const std::string& w : words) command += (command.empty() ? "" : " ") + ShellWord(w);
                    reason += " (this needs root: run " + command + " as root later)";
                }
            }
        } else {
            reason = SystemErrorText(errno);
        }
        if (output >= 0) ::close(output);
    }
    AppendLogResult(ok ? "Ok" : "Error: " + reason);
    return ok;
}

TSetupInstaller::TFolderResult TSetupInstaller::MakeSetupFolder(const std::string& Name) {
    const std::string folder = Destination + Name;
    AppendLog("Create sub-dir \"" + folder + "\" .. ");
    TFolderEntries::TReach reach = TFolderEntries::TReach::LeadsOut;
    int fd = -1;
    if (!SetupNameLeavesFolder(Name)) {
        // Every part of the way reached without following a link, as the files are.
        const TFolderEntries destination(Destination);
        fd = destination.OpenFolder(NameInside(Name), true, reach);
        if (fd >= 0) ::close(fd);
    }
    if (reach == TFolderEntries::TReach::LeadsOut) {
        AppendLogResult(kLeavesFolderError);
        return TFolderResult::LeadsOut;
    }
    const bool ok = reach == TFolderEntries::TReach::Ok;
    AppendLogResult(ok ? "Ok" : "Error");
    if (ok) Pause(400);
    return ok ? TFolderResult::Ok : TFolderResult::Failed;
}

bool TSetupInstaller::RegisterUninstaller(const std::string& destination) {
    TRegistry reg(UninstallEntryScopeOfInstaller());
    if (!reg.OpenKey(kUninstallRegistryKey, true)) return false;
    reg.WriteString("DisplayName", kUninstallDisplayName);
    reg.WriteString("UninstallString", destination + kUninstallerName);
    return reg.Commit();
}

bool TSetupInstaller::RunSetupScript(int Mode) {
    Destination = WithSlash(Destination);
    UninstallerRegistered = false;
    bool failed = false;
    // The steps that failed, named in the closing message.
    std::vector<std::string> failures;
    const auto fail = [&] {
        failed = true;
        if (!Log.empty()) failures.push_back(StepOfLogLine(Log.back()));
    };
    std::vector<TSetupEntry> entries;
    try {
        entries = ReadSetupScript(Source + "setup.ini", Destination, Source);
    } catch (const EInOutError& e) {
        // Without the script nothing can be installed: say why and leave the folder alone.
        AppendLog("reading " + Source + "setup.ini .. ");
        AppendLogResult(std::string("Error: ") + e.what());
        if (ShowWarning) ShowWarning(SetupErrorsMessage({StepOfLogLine(Log.back())}));
        return false;
    }
    // Installing over the folder setup runs from (the distribution, or a build of the programs) would
    // replace the very files being copied.
    const std::string self = ProgramFile.empty() ? RunningProgramFile() : ProgramFile;
    const std::string selfFolder = self.empty() ? std::string() : self.substr(0, self.rfind('/') + 1);
    if (SameFolder(Destination, Source) || (!selfFolder.empty() && SameFolder(Destination, selfFolder))) {
        AppendLog("installing into " + Destination + " .. ");
        AppendLogResult("Error: setup runs from this folder");
        if (ShowWarning) ShowWarning(SetupErrorsMessage({StepOfLogLine(Log.back())}));
        return false;
    }
    // The program folder itself: a fresh installation's first copy or command needs it.
    if (!CreateDirectoryPath(Destination)) {
        AppendLog("Create sub-dir \"" + Destination + "\" .. ");
        AppendLogResult("Error");
        fail();
    }
    if (OnProgressMaximum) OnProgressMaximum(static_cast<int>(entries.size()));
    int position = 0;
    for (const TSetupEntry& e : entries) {
        if (Runs(e)) {
            const bool exists = !SetupNameLeavesFolder(e.Argument) &&
                                TFolderEntries(Destination).FileExists(NameInside(e.Argument));
            switch (SetupEntryAction(e.Operation, Mode, exists)) {
                case TSetupAction::Copy:
                    if (!CopySetupFile(e.Argument)) fail();
                    break;
                case TSetupAction::Run:
                    if (!RunSetupCommand(e.RawArgument)) fail();
                    break;
                case TSetupAction::MakeFolder:
                    // A missing folder shows in the steps that need it; one outside the program folder is
                    // a faulty script.
                    if (MakeSetupFolder(e.Argument) == TFolderResult::LeadsOut) fail();
                    break;
                case TSetupAction::None:
                    break;
            }
        }
        if (OnProgress) OnProgress(++position);
        if (ProcessMessages) ProcessMessages();
    }

    AppendLog(std::string("copying ") + kUninstallerName + " .. ");
    const std::string selfCopy = self.empty() ? std::string("the running program is unknown")
                                              : CopyFileTo(self, Destination + kUninstallerName);
    if (selfCopy.empty()) {
        AppendLogResult("Ok");
        // The entry is what lets the operator find the uninstaller: an unwritten one is a failure too.
        AppendLog("registering uninstaller .. ");
        if (RegisterUninstaller(Destination)) {
            UninstallerRegistered = true;
            AppendLogResult("Ok");
        } else {
            AppendLogResult("Error");
            fail();
        }
    } else {
        AppendLogResult("Error: " + selfCopy);
        fail();
    }
    AppendLog("Done");
    if (failed && ShowWarning) ShowWarning(SetupErrorsMessage(failures));
    return !failed;
}

std::string TSetupInstaller::CreateShortcuts(bool desktopIcon, bool programGroup, bool runNow) {
    const std::string& D = Destination;
    const std::string norvan = MainProgram();
    if (desktopIcon) {
        const std::string folder = GetDesktopFolder();
        CreateDirectoryPath(folder);
        CreateShellLink(norvan, folder + kDesktopLinkName, D, "Norvane", "", "");
    }
    if (programGroup) {
        const std::string group = GetProgramsFolder() + kProgramGroupName + "/";
        CreateDirectoryPath(group);
        Pause(300);
        struct Link {
            int component;  // -1: always
            const char* file;
            const char* target;  // relative to the destination
            const char* description;
            bool outside;  // a program of another product: linked only when the distribution brought it
        };
        static const Link kLinks[] = {
            {0, "Norvane.desktop", "norvan", "Norvane", false},
            {1, "Quillet.desktop", "tessaly", "Quillet", false},
            {3, "OXA Manager.desktop", "oxa_mgr", "OXA Manager", false},
            {4, "Telnet Service.desktop", "velmora", "Telnet Service", false},
            {5, "Web Service.desktop", "WebService/nvweb", "Web Service", true},
            {2, "OXA (Win).desktop", "OXA-Win/oxa", "OXA for Windows", true},
            {-1, "UnInstall.desktop", kUninstallerName, "UnInstaller", false},
        };
        for (const Link& l : kLinks) {
            if (l.component >= 0 && !Checked[l.component]) continue;
            const std::string target = D + l.target;
            if (l.outside && !FileExists(target)) continue;
            const std::string folder = target.substr(0, target.rfind('/') + 1);
            CreateShellLink(target, group + l.file, folder, l.description, "", "");
        }
        if (Checked[0])
            CreateShellLink(norvan, group + "NVL Manager.desktop", D, "NVL Manager", "/NVLManager", D + "nvlman.png");
        // Documents open in the desktop's viewer for their kind.
        if (Checked[6]) CreateShellLink("xdg-open", group + "Manual.desktop", D, "Manual", QuotedWord(D + "manual.pdf"), "");
        CreateShellLink("xdg-open", group + "Help.desktop", D, "Help", QuotedWord(D + "help/HTML/mframe.htm"), "");
    }
    if (runNow && !StartProgramArgs({norvan}, D, false)) return "Error : " + SystemErrorText(errno);
    return {};
}

std::string SetupErrorsMessage(const std::vector<std::string>& failedSteps) {
    std::string text = kSetupErrorsWarning;
    if (failedSteps.empty()) return text;
    text += "\r\rFailed:";
    const size_t shown = std::min<size_t>(failedSteps.size(), 12);
    for (size_t i = 0; i < shown; ++i) text += "\r  " + failedSteps[i];
    if (failedSteps.size() > shown) text += "\r  ... and " + std::to_string(failedSteps.size() - shown) + " more";
    return text;
}

std::string DefaultDestination() {
    return ::geteuid() == 0 ? std::string("/opt/norvane4/") : HomeFolder() + "/norvane4/";
}

bool IsInstallationFolder(const std::string& folder) {
    struct stat st {};
    if (::stat((folder + kUninstallerName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    TRegistry reg(UninstallEntryScopeOfInstaller());
    return reg.OpenKey(kUninstallRegistryKey, false) && reg.ReadString("UninstallString") == folder + kUninstallerName;
}

std::string InitialDestination() {
    TRegistry reg(TRegistryScope::User);
    if (reg.OpenKey("Software\\Tarnwell\\Norvane 4", false)) {
        const std::string path = reg.ReadString("LastRunPath");
        const size_t slash = path.rfind('/');
        // The monitor records where it ran from, a build folder or a copy as well as an installation:
        // only an installation is offered for installing over.
        if (slash != std::string::npos && IsInstallationFolder(path.substr(0, slash + 1))) return path.substr(0, slash + 1);
    }
    return DefaultDestination();
}

std::string NormalizeDestination(const std::string& text, const std::string& defaultFolder) {
    std::string folder = Trim(text);
    if (folder.empty()) return WithSlash(defaultFolder);
    if (folder == "~" || folder.rfind("~/", 0) == 0) folder = HomeFolder() + folder.substr(1);
    std::string full = std::filesystem::absolute(std::filesystem::path(folder)).lexically_normal().string();
    return WithSlash(full);
}

}  // namespace nv::setup
