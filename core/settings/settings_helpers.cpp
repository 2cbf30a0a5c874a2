/*
 * Finds files around the program's folder, converts the six-digit time texts, and starts outside
 * programs for sounds and help pages. ProgramFolder is the root on which the help, data-file and
 * log paths are built. Sound control shares one locked player record: StartSound fills it and
 * hands the process id to a detached watcher thread, which restarts the player or clears the
 * record, while StopSoundLoop only drops the loop flag and sends a signal. The two process-wide
 * lists are replaced whole through atomic shared pointers, so their readers need no mutex here.
 */
#include "core/settings/settings_helpers.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings/settings.h"
#include "core/base/system_helpers.h"

namespace nv {
namespace {

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined gives false.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is not a folder counts, devices and pipes included.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The first program of the list found in PATH.
std::string FindProgram(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // The names form the outer loop, so an earlier name wins wherever it lies: paplay in the last
    // folder of PATH is taken before aplay in the first.
    for (const char* name : names) {
        size_t start = 0;
        // The <= lets a trailing colon yield its empty last entry: for "/bin:" the second round
        // starts at 5, the size of the text. An empty entry of PATH means the current folder.
        while (start <= dirs.size()) {
            size_t colon = dirs.find(':', start);
            if (colon == std::string::npos) colon = dirs.size();
            std::string dir = dirs.substr(start, colon - start);
            if (dir.empty()) dir = ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && IsFile(candidate)) return candidate;
            start = colon + 1;
        }
    }
    return {};
}

// Starts the program without waiting: each argument is quoted for StartProgram's split, so names with
// blanks or quotes reach the program as one argument and no shell is involved.
bool StartDetached(const std::vector<std::string>& argv) {
    std::string commandLine;
    for (const std::string& a : argv) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += '"';
        // A quote inside an argument is doubled, so a"b goes out as "a""b".
        for (char c : a) commandLine += c == '"' ? std::string("\"\"") : std::string(1, c);
        commandLine += '"';
    }
    return StartProgram(commandLine, "", false, 0);
}

// Holds an immutable value that is swapped as a whole. A reader keeps its own shared pointer, so a
// list it is walking stays alive after a replacement. The value starts as an empty object, so a
// load before the first store gives an empty list and not null.
template <typename T>
struct Snapshot {
    std::atomic<std::shared_ptr<const T>> value{std::make_shared<const T>()};
};

Snapshot<std::vector<std::string>>& BypassList() {
    static Snapshot<std::vector<std::string>> s;
    return s;
}
Snapshot<std::vector<std::string>>& PagingDevices() {
    static Snapshot<std::vector<std::string>> s;
    return s;
}

// The one player of the program. Its watcher waits for the player's end without reaping it (WNOWAIT), so
// the process id cannot pass to another process while StopSoundLoop may still signal it; the reaping and
// the next start happen under the lock.
struct TSoundPlayer {
    std::mutex lock;
    pid_t pid = -1;
    bool loop = false;
    std::vector<std::string> argv;
};

TSoundPlayer& Player() {
    static TSoundPlayer* player = new TSoundPlayer;  // watchers may outlive static destruction
    return *player;
}

void WatchPlayer(pid_t pid) {
    TSoundPlayer& p = Player();
    for (;;) {
        siginfo_t info{};
        // The wait runs without the lock; otherwise StopSoundLoop and SoundPlaying would block
        // until the sound ended. A wait broken off by a signal is simply repeated.
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        std::lock_guard guard(p.lock);
        int status = 0;
        waitpid(pid, &status, 0);
        // A player ended by a signal counts as failed too, so the SIGTERM of StopSoundLoop cannot
        // lead to a restart.
        const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (p.loop && !failed) {
            pid = SpawnProgram(p.argv, "", nullptr, false);
            p.pid = pid;
            // The next round waits for the new process; a failed start falls through to the
            // clean-up, which lets StartSound accept a sound again.
            if (pid > 0) continue;
        }
        p.pid = -1;
        p.loop = false;
        return;
    }
}

bool StartSound(const std::string& fileName, bool loop) {
    if (fileName.empty() || !IsFile(fileName)) return false;
    const std::string player = FindProgram({"paplay", "aplay"});
    if (player.empty()) return false;
    TSoundPlayer& p = Player();
    std::lock_guard guard(p.lock);
    // The id stays set until the watcher has reaped the player, so a sound that has just ended can
    // still refuse a new one for a moment. The "--" in the arguments below keeps a file name that
    // begins with '-' from being read as an option.
    if (p.pid > 0) return false;
    // aplay would print its progress on our terminal.
    p.argv = player.ends_with("/aplay") ? std::vector<std::string>{player, "-q", "--", fileName}
                                        : std::vector<std::string>{player, "--", fileName};
    const pid_t pid = SpawnProgram(p.argv, "", nullptr, false);
    if (pid <= 0) return false;
    p.pid = pid;
    p.loop = loop;
    // The lock is still held here, so the watcher cannot change the record before StartSound has
    // finished with it.
    std::thread(WatchPlayer, pid).detach();
    return true;
}

}  // namespace

bool PlaySoundFile(const std::string& fileName) { return StartSound(fileName, false); }
bool PlaySoundLoop(const std::string& fileName) { return StartSound(fileName, true); }

void StopSoundLoop() {
    TSoundPlayer& p = Player();
    std::lock_guard guard(p.lock);
    p.loop = false;
    // The id is left for the watcher to clear after reaping, so SoundPlaying may stay true briefly
    // after this call.
    if (p.pid > 0) kill(p.pid, SIGTERM);
}

bool SoundPlaying() {
    TSoundPlayer& p = Player();
    std::lock_guard guard(p.lock);
    return p.pid > 0;
}


std::string ProgramFolder() {
    std::string folder;
    // A variable that is set but empty counts as unset. If the link to the running program cannot
    // be read, the current folder is used.
    if (const char* home = std::getenv("NORVANE_HOME"); home && *home) {
        folder = home;
    } else {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        folder = ec ? std::filesystem::current_path().string() : exe.parent_path().string();
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string HelpFolder() { return ProgramFolder() + "help/"; }

std::string HelpFile() {
    std::string f = HelpFolder();
    f.pop_back();
    return f;
}

std::string ResolveDataFilePath(const std::string& name, const std::string& subFolder) {
    if (name.empty()) return name;
    if (name.find('/') != std::string::npos)
        return std::filesystem::absolute(std::filesystem::path(name)).lexically_normal().string();
    const std::string folder = ProgramFolder();
    if (!subFolder.empty() && IsDirectory(folder + subFolder)) return folder + subFolder + "/" + name;
    return folder + name;
}

void ResolveLogFileNames(TSettings& s) {
    auto resolve = [](std::string& name) {
        std::string bare;
        for (char c : name)
            if (c != '"') bare.push_back(c);
        // The text is replaced in place; since quotes go first, a name made only of quotes becomes
        // empty and stays so.
        name = ResolveDataFilePath(bare, "Logs");
    };
    resolve(s.Norvan.LogFileName);
    resolve(s.Norvan.LogFile2Name);
    resolve(s.Logging.SysLogFileName);
    for (std::string& f : s.Reports.ReportFile) resolve(f);
}

TDateTime HhnnssToTime(const std::string& text) {
    if (text.size() != 6) return 0;
    int v[3];
    for (int k = 0; k < 3; ++k) {
        const char a = text[static_cast<size_t>(2 * k)], b = text[static_cast<size_t>(2 * k + 1)];
        // Checking both characters rules out signs and blanks; "126000" passes here as 12, 60, 0
        // and is left to TryEncodeTime to refuse.
        if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
        v[k] = (a - '0') * 10 + (b - '0');
    }
    TDateTime t = 0;
    return TryEncodeTime(v[0], v[1], v[2], 0, t) ? t : 0;
}

std::string TimeToHhnnss(TDateTime time) {
    int h, n, s, z;
    DecodeTime(time, h, n, s, z);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", h, n, s);
    return buf;
}

const char* const kHelpNotAvailableText =
    "Error: Library hhctrl.ocx not initialized\r\nMake sure you have Internet Explorer 4.0 or higher "
    "installed on your computer";

std::string ShowHelpTopic(const std::string& topic) {
    // The windows build "<help location>::/<page path>#<anchor>"; the page path is inside the help folder.
    std::string page = topic;
    // Example: "x::/HTML/mframe.htm#a.htm" gives the page "HTML/mframe.htm" and the anchor
    // "#a.htm". The anchor must come off before the file is looked up and goes back on for the
    // browser.
    if (const size_t sep = topic.find("::/"); sep != std::string::npos) page = topic.substr(sep + 3);
    std::string anchor;
    if (const size_t hash = page.find('#'); hash != std::string::npos) {
        anchor = page.substr(hash);
        page.resize(hash);
    }
    const std::string file = HelpFolder() + page;
    // Two dots anywhere refuse the page, even inside a file name such as "a..b.htm", because the
    // page is appended to the help folder as it stands.
    if (page.empty() || page.find("..") != std::string::npos || !IsFile(file)) return kHelpNotAvailableText;
    const std::string opener = FindProgram({"xdg-open"});
    if (opener.empty() || !StartDetached({opener, "file://" + file + anchor})) return kHelpNotAvailableText;
    return {};
}

std::shared_ptr<const std::vector<std::string>> ProxyBypassList() { return BypassList().value.load(); }
void SetProxyBypassList(std::vector<std::string> list) {
    BypassList().value.store(std::make_shared<const std::vector<std::string>>(std::move(list)));
}
std::shared_ptr<const std::vector<std::string>> PagingDeviceNames() { return PagingDevices().value.load(); }
void SetPagingDeviceNames(std::vector<std::string> list) {
    PagingDevices().value.store(std::make_shared<const std::vector<std::string>>(std::move(list)));
}

}  // namespace nv
