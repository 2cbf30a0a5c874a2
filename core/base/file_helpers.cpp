/*
 * Resolves a path to one directory entry and answers questions about it. FindFirstEntry does the
 * lookup and hands back the path with its stat data, from which the folder test, size and
 * modification time are read without touching the disk again. IsExecutableFile bypasses it and
 * takes its path literally, with no wildcards and no backslash conversion.
 */
#include "core/base/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>

#include <algorithm>
#include <vector>

namespace nv {

namespace {

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool StatPath(const std::string& path, struct stat& st) {
    // A dangling link is still an entry of its folder.
    return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

constexpr int64_t kUnixTo1601Seconds = 11644473600LL;

}  // namespace

std::optional<FileEntry> FindFirstEntry(const std::string& rawPath) {
    std::string path(rawPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return std::nullopt;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);

    FileEntry entry;
    if (!HasWildcards(pattern)) {
        if (!StatPath(path, entry.info)) return std::nullopt;
        entry.path = path;
        return entry;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        // Without FNM_PERIOD, "*" also matches names that start with a dot.
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) names.push_back(name);
    }
    ::closedir(dir);
    // readdir returns names in no fixed order, so sorting is what makes the first match
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {  // an entry removed meanwhile is skipped
        if (StatPath(folder + name, entry.info)) {
            entry.path = folder + name;
            return entry;
        }
    }
    return std::nullopt;
}

std::string FindFirstMatchingFile(const std::string& path) {
    const auto entry = FindFirstEntry(path);
    return entry && !entry->IsFolder() ? entry->path : std::string();
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool FolderExists(const std::string& path) {
    std::string p(path);
    if (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    const auto entry = FindFirstEntry(p);
    return entry && entry->IsFolder();
}

TDateTime GetFileCreationTime(const std::string& path) {
    const auto entry = FindFirstEntry(path);
    if (!entry) return 0;
    struct statx sx {};
    // statx can succeed without supplying a birth time, so the mask is checked too. It follows
    // links, so a dangling one fails here and gets its own status-change time.
    if (::statx(AT_FDCWD, entry->path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return UnixToDateTime(sx.stx_btime.tv_sec, static_cast<int32_t>(sx.stx_btime.tv_nsec), true);
    return UnixToDateTime(entry->info.st_ctim.tv_sec, static_cast<int32_t>(entry->info.st_ctim.tv_nsec), true);
}

TDateTime GetFileModificationTime(const std::string& path) {
    const auto entry = FindFirstEntry(path);
    if (!entry) return 0;
    return UnixToDateTime(entry->info.st_mtim.tv_sec, static_cast<int32_t>(entry->info.st_mtim.tv_nsec), true);
}

uint64_t GetFileWriteStamp(const std::string& path) {
    const auto entry = FindFirstEntry(path);
    if (!entry) return 0;
    // For example, 1 s and 500 ns after the Unix epoch gives 11644473601 * 10000000 + 5.
    const int64_t seconds = entry->info.st_mtim.tv_sec + kUnixTo1601Seconds;
    // A time before 1601 would wrap to a huge unsigned value.
    if (seconds < 0) return 0;
    return static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(entry->info.st_mtim.tv_nsec) / 100;
}

uint64_t GetFileSize64(const std::string& path) {
    const auto entry = FindFirstEntry(path);
    return entry ? static_cast<uint64_t>(entry->info.st_size) : 0;
}

}  // namespace nv
