/*
 * Measures folders and counts their entries, listing one folder at a time through a TFileAccess.
 * FolderSize sorts its path into a drive letter, a mask or one named entry. The first two go to
 * MatchingSize, which applies the mask to one level and hands folders on to FolderContentsSize,
 * which recurses without a mask. CountMatchingFiles recurses by itself and applies mask and count
 * mode at each level. The listing callbacks only collect subfolder names; the subfolders are
 * entered after that listing has ended.
 */
#include "engine/probes/folder_walk.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "engine/probes/drive_space.h"
#include "engine/probes/path_access.h"

namespace nv {

namespace {

constexpr double kMinutesPerDay = 1440.0;

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The folder part (with its separator) and the last part of path.
void SplitLast(const std::string& path, std::string& folder, std::string& last) {
    const size_t sep = path.find_last_of("/\\");
    folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    last = sep == std::string::npos ? path : path.substr(sep + 1);
}

int64_t FolderContentsSize(TFileAccess& files, const std::string& folder, bool recursive);

// Size of the entries of folder matching mask; -1 when the folder cannot be listed or nothing matches.
int64_t MatchingSize(TFileAccess& files, const std::string& folder, const std::string& mask, bool descendAlways,
                     bool recursive) {
    int64_t total = 0;
    bool any = false;
    std::vector<std::string> subfolders;
    const bool ok = files.List(folder.empty() ? "." : folder, [&](const std::string& name, const struct stat& st) {
        if (!MaskMatches(mask, name)) return;
        // Set for a matching folder too, even one that is not entered, so such a match gives 0 and
        // not -1.
        any = true;
        if (S_ISDIR(st.st_mode)) {
            // With descendAlways a matching folder is measured without recursive as well; its own
            // subfolders still depend on recursive, which is passed on unchanged.
            if (recursive || descendAlways) subfolders.push_back(name);
        } else {
            total += st.st_size;
        }
    });
    if (!ok || !any) return -1;
    for (const auto& name : subfolders) {
        const int64_t sub = FolderContentsSize(files, TFileAccess::Join(folder, name), recursive);
        // A subfolder that cannot be listed comes back as -1; adding that would take a byte off
        // the total.
        if (sub > 0) total += sub;
    }
    return total;
}

// The files of a folder ("folder\*.*"): subfolders only when recursive. 0 for an empty folder.
int64_t FolderContentsSize(TFileAccess& files, const std::string& folder, bool recursive) {
    int64_t total = 0;
    std::vector<std::string> subfolders;
    const bool ok = files.List(folder, [&](const std::string& name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            if (recursive) subfolders.push_back(name);
        } else {
            total += st.st_size;
        }
    });
    if (!ok) return -1;
    for (const auto& name : subfolders) {
        const int64_t sub = FolderContentsSize(files, TFileAccess::Join(folder, name), recursive);
        if (sub > 0) total += sub;
    }
    return total;
}

bool IsDriveLetter(const std::string& path) {
    // isalpha is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

bool MaskMatches(const std::string& mask, const std::string& name) {
    // These must be settled before fnmatch, for which "*.*" demands a dot: "README" matches here
    // but would not there.
    if (mask == "*.*" || mask == "*" || mask.empty()) return true;
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
}

TDateTime FileTimeOf(const struct stat& st) {
    return UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), true);
}

int64_t FolderSize(TFileAccess& files, const std::string& rawPath, bool recursive) {
    std::string path = rawPath;
    // Turns "C:\" into the two characters IsDriveLetter asks for; the size test keeps a lone "/"
    // whole.
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (IsDriveLetter(path)) {
        const std::string mount = DriveMountPath(path);
        if (mount.empty()) return -1;
        return MatchingSize(files, mount, "*.*", false, recursive);
    }
    std::string folder, last;
    SplitLast(path, folder, last);
    // "*.*" stands for the files of the folder, so its subfolders wait for recursive; a mask like
    // "*.log" also measures the folders it matches.
    if (HasWildcards(last)) return MatchingSize(files, folder, last, last.find("*.*") == std::string::npos, recursive);
    // One named entry: the path itself, followed when it is a link (the user named it).
    struct stat st {};
    if (!files.Stat(path, st)) return -1;
    if (!S_ISDIR(st.st_mode)) return st.st_size;
    const int64_t size = FolderContentsSize(files, path, recursive);
    // The folder exists, so a failed listing counts as 0 here.
    return size < 0 ? 0 : size;
}

int64_t FolderSize(const std::string& path, bool recursive) {
    TFileAccess files;
    return FolderSize(files, path, recursive);
}

int64_t CountMatchingFiles(TFileAccess& files, const std::string& folder, const TCountSettings& settings,
                           TDateTime now) {
    // A date-time counts in days: a CountValue of 90 minutes moves the limit back by 90 / 1440 =
    // 0.0625.
    const TDateTime limit = now - static_cast<double>(settings.CountValue) / kMinutesPerDay;
    int64_t count = 0;
    std::vector<std::string> subfolders;
    files.List(folder, [&](const std::string& name, const struct stat& st) {
        const bool isFolder = S_ISDIR(st.st_mode);
        // Collected before the mask is tested, so "*.txt" still reaches the files inside a folder
        // named "docs".
        if (isFolder && settings.SubFolders) subfolders.push_back(name);
        if (!MaskMatches(settings.Mask, name)) return;
        if (isFolder) {
            if (settings.CountMode == 5) ++count;
            return;
        }
        switch (settings.CountMode) {
            case 0: ++count; break;
            case 1: if (FileTimeOf(st) < limit) ++count; break;
            // The negated test takes a file dated exactly at the limit, so modes 1 and 2 split the
            // files with no gap. Modes 3 and 4 both leave out a file of exactly CountValue bytes.
            case 2: if (!(FileTimeOf(st) < limit)) ++count; break;
            case 3: if (st.st_size > settings.CountValue) ++count; break;
            case 4: if (st.st_size < settings.CountValue) ++count; break;
            default: break;
        }
    });
    // now is handed down unchanged, so all levels are judged against the same limit.
    for (const auto& name : subfolders)
        count += CountMatchingFiles(files, TFileAccess::Join(folder, name), settings, now);
    return count;
}

}  // namespace nv
