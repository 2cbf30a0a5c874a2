/*
 * Lists the names of running processes, of this computer from /proc or of another through
 * RemoteProcessList, and counts those that match a name. GetProcessList is the way in: under one
 * lock it answers from the stored list when that is switched on, fresh and for the same machine,
 * and otherwise reads a new one. CountProcesses works on a copy of its result. The replaceable
 * reader and clock live in the same shared state, and changing either drops the stored list.
 */
#include "engine/probes/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/base/strings.h"
#include "engine/probes/host_resources.h"

namespace nv {

namespace {

// The kernel keeps 15 characters of a command name.
constexpr size_t kCommLength = 15;
constexpr auto kCacheAge = std::chrono::seconds(2);

// One instance serves the whole process. The flag on is atomic because SetProcessListCache and
// ProcessListCacheOn touch it without the lock; the other fields are used under it.
struct TProcessCache {
    std::mutex lock;  // the check, the read and the replacement happen under it
    std::atomic<bool> on{false};
    bool filled = false;
    std::vector<std::string> names;
    std::chrono::steady_clock::time_point readAt;
    std::string machine;  // lower-cased
    TProcessListReader reader;
    std::function<std::chrono::steady_clock::time_point()> clock;
};

TProcessCache& Cache() {
    static TProcessCache cache;
    return cache;
}

std::string ReadSmallFile(const std::string& path, size_t limit) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    // A read may return less than asked, so it loops. The last read can pass limit by part of a
    // buffer, which the resize below cuts off.
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The executable's base name: the link /proc/<pid>/exe (readable for own processes or as root), else
// argv[0] from the command line.
std::string ExecutableName(const std::string& dir) {
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view t(target, static_cast<size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        // Linux adds this suffix to the link once the file is removed or replaced, as after an
        // update of a running program.
        if (t.size() > deleted.size() && t.substr(t.size() - deleted.size()) == deleted)
            t.remove_suffix(deleted.size());
        return BaseName(t);
    }
    const std::string cmdline = ReadSmallFile(dir + "/cmdline", 4096);
    // c_str() ends at the first NUL, which leaves argv[0] alone.
    return BaseName(std::string_view(cmdline.c_str()));
}

bool ReadList(const std::string& machine, const std::string& user, const std::string& password,
              std::vector<std::string>& names) {
    if (machine.empty()) return ReadLocalProcessList(names);
    return RemoteProcessList(machine, user, password, names);
}

}  // namespace

bool ProcessNameFromStat(std::string_view stat, std::string_view exeName, std::string& name) {
    // "pid (comm) state ...": the name may hold blanks and parentheses, so it ends at the last ")".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    const std::string_view comm = stat.substr(open + 1, close - open - 1);
    name.assign(comm);
    // Example: "gnome-terminal-" has 15 characters and begins "gnome-terminal-server", so the
    // longer name is taken. An executable with another beginning, such as an interpreter, leaves
    // the command name as it is.
    if (comm.size() == kCommLength && exeName.size() > kCommLength && exeName.substr(0, kCommLength) == comm)
        name.assign(exeName);
    return true;
}

bool ReadLocalProcessList(std::vector<std::string>& names) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const int procFd = ::dirfd(proc);
    names.clear();
    char stat[1024];
    while (dirent* e = ::readdir(proc)) {
        const char* p = e->d_name;
        if (!*p || std::strspn(p, "0123456789") != std::strlen(p)) continue;  // only processes, not threads
        char rel[sizeof e->d_name + 8];
        std::snprintf(rel, sizeof rel, "%s/stat", p);
        const int fd = ::openat(procFd, rel, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // ended meanwhile
        // The name sits near the start: one read holds it.
        const ssize_t n = ::read(fd, stat, sizeof stat);
        ::close(fd);
        if (n <= 0) continue;
        const std::string_view text(stat, static_cast<size_t>(n));
        std::string exe;
        const auto close = text.rfind(')');
        const auto open = text.find('(');
        // Only a name of exactly 15 characters may have been cut, so the extra look at the
        // executable is spared for the others.
        if (open != std::string_view::npos && close != std::string_view::npos && close - open - 1 == kCommLength)
            exe = ExecutableName(std::string("/proc/") + p);
        std::string name;
        if (ProcessNameFromStat(text, exe, name)) names.push_back(std::move(name));
    }
    ::closedir(proc);
    return true;
}

bool GetProcessList(const std::string& machine, std::vector<std::string>* names, const std::string& user,
                    const std::string& password) {
    TProcessCache& c = Cache();
    const std::string key = LowerAscii(machine);
    std::lock_guard<std::mutex> guard(c.lock);
    // Taken before the read, so the time a slow read takes counts towards the list's age.
    const auto now = c.clock ? c.clock() : std::chrono::steady_clock::now();
    const bool on = c.on.load();
    if (on && c.filled && c.machine == key && now - c.readAt < kCacheAge) {
        if (names) *names = c.names;
        return true;
    }
    std::vector<std::string> list;
    const bool ok = c.reader ? c.reader(machine, user, password, list) : ReadList(machine, user, password, list);
    // A failed read leaves the stored list and names as they were.
    if (!ok) return false;
    if (on) {
        c.names = list;
        c.readAt = now;
        c.machine = key;
        c.filled = true;
    }
    if (names) *names = std::move(list);
    return true;
}

int CountProcesses(const std::string& machine, const std::string& name, const std::string& user,
                   const std::string& password) {
    std::vector<std::string> names;
    if (!GetProcessList(machine, &names, user, password)) return -1;
    const std::string wanted = LowerAscii(name);
    int count = 0;
    for (const auto& n : names) {
        if (n.size() < wanted.size()) continue;
        // Example: a wanted "gnome-terminal-" counts a listed "gnome-terminal-server"; a wanted
        // "gnome-term" does not, as it is shorter than 15.
        const std::string listed = LowerAscii(n);
        // A name over 15 characters is listed whole; the kernel's cut name still counts it.
        if (listed == wanted || (wanted.size() == kCommLength && listed.compare(0, kCommLength, wanted) == 0))
            ++count;
    }
    return count;
}

void SetProcessListCache(bool on) { Cache().on = on; }
bool ProcessListCacheOn() { return Cache().on; }

void SetProcessListReader(TProcessListReader reader) {
    TProcessCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.reader = std::move(reader);
    // The stored list came from the former reader, so the next call must read anew.
    c.filled = false;
}

void SetProcessListClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    TProcessCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.clock = std::move(clock);
    // readAt was taken from the former clock and cannot be compared with the new one.
    c.filled = false;
}

}  // namespace nv
