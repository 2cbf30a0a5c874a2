/*
 * Reaches entries below one open folder by walking relative paths a part at a time, each part
 * opened from the handle of the one before. Lookups, deletions and pattern matches first obtain
 * the parent folder's handle this way, then act on the last name through that handle, so renaming
 * a folder on the way cannot redirect them. The base handle lives as long as the object and is
 * never handed out; callers get handles of their own to close.
 */
#include "setup/uninstall/folder_entries_no_follow.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nv::setup {
namespace {

// O_NOFOLLOW guards only the last name of a path, which is why folders are opened one part at a
// time with these flags.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a handle when it goes out of scope.
struct FdGuard {
    // May be -1, so a failed OpenParent can be stored here directly.
    int fd;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// A failed open leaves fd_ at -1 and lookups then find nothing; IsOpen tells that apart from an
// empty folder.
TFolderEntries::TFolderEntries(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

TFolderEntries::~TFolderEntries() {
    if (fd_ >= 0) ::close(fd_);
}

int TFolderEntries::OpenFolder(const std::string& rel, bool create, TReach& reach, bool* made) const {
    reach = TReach::Failed;
    if (fd_ < 0) return -1;
    // Working on a duplicate lets the loop close each handle it leaves without closing fd_, and
    // gives the caller a handle to own even when rel is empty.
    int current = ::dup(fd_);
    if (current < 0) return -1;
    size_t start = 0;
    // Empty parts and "." are skipped, so "a//./b" opens a, then b, and a leading slash still
    // starts at this folder.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        // ".." would climb out of the folder as surely as a link.
        if (part == "..") {
            ::close(current);
            reach = TReach::LeadsOut;
            return -1;
        }
        int next = ::openat(current, part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current, part.c_str(), 0755) == 0) {
                // Set only when this call made a folder and never reset, so the caller must start
                // it at false.
                if (made) *made = true;
            }
            // Tried even if mkdirat failed, since another process may have made the folder in
            // between.
            next = ::openat(current, part.c_str(), kFolderFlags);
        }
        if (next < 0) {
            // The open's error does not reliably tell a link from a plain file here, so the entry
            // itself is examined.
            struct stat st {};
            if (::fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                reach = TReach::LeadsOut;
            ::close(current);
            return -1;
        }
        ::close(current);
        current = next;
    }
    reach = TReach::Ok;
    return current;
}

// "Examples/sample.nvl" opens "Examples" and leaves "sample.nvl"; a name without a slash opens
// this folder itself, and a trailing slash leaves leaf empty.
int TFolderEntries::OpenParent(const std::string& rel, std::string& leaf) const {
    const size_t slash = rel.rfind('/');
    leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    TReach reach;
    return OpenFolder(slash == std::string::npos ? std::string() : rel.substr(0, slash), false, reach);
}

bool TFolderEntries::FileExists(const std::string& rel) const {
    std::string leaf;
    const FdGuard parent{OpenParent(rel, leaf)};
    if (parent.fd < 0 || leaf.empty()) return false;
    struct stat st {};
    // Flag 0 follows a link in the last part, so a dangling link counts as no file.
    return ::fstatat(parent.fd, leaf.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

std::string TFolderEntries::PathInFolder(int folderHandle, const std::string& leaf) {
    return "/proc/self/fd/" + std::to_string(folderHandle) + "/" + leaf;
}

bool TFolderEntries::RemoveNonFolder(const std::string& rel) const {
    std::string leaf;
    const FdGuard parent{OpenParent(rel, leaf)};
    if (parent.fd < 0) return true;
    struct stat st {};
    if (::fstatat(parent.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    // ENOENT means something else removed the entry after the check, which is the wanted result
    // too.
    return ::unlinkat(parent.fd, leaf.c_str(), 0) == 0 || errno == ENOENT;
}

bool TFolderEntries::RemoveLinkOrEmptyFolder(const std::string& rel) const {
    std::string leaf;
    const FdGuard parent{OpenParent(rel, leaf)};
    if (parent.fd < 0) return true;
    struct stat st {};
    if (::fstatat(parent.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return ::unlinkat(parent.fd, leaf.c_str(), 0) == 0 || errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
    // AT_REMOVEDIR refuses a folder that still has entries, so its contents are never lost here.
    return ::unlinkat(parent.fd, leaf.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool TFolderEntries::RemoveSocket(const std::string& rel) const {
    std::string leaf;
    const FdGuard parent{OpenParent(rel, leaf)};
    if (parent.fd < 0) return true;
    struct stat st {};
    if (::fstatat(parent.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // Another kind of entry under the name stays untouched and still counts as success.
    if (!S_ISSOCK(st.st_mode)) return true;
    // Another account's socket is that account's program's way in (a monitor it runs from this folder):
    // not the uninstaller's to take away.
    if (st.st_uid != ::geteuid()) return false;
    return ::unlinkat(parent.fd, leaf.c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<std::string> TFolderEntries::MatchNonFolders(const std::string& pattern) const {
    // The mode is the entry's own, so a link to a folder is listed as well.
    return Match(pattern, [](unsigned mode) { return !S_ISDIR(mode); });
}

std::vector<std::string> TFolderEntries::MatchSockets(const std::string& pattern) const {
    return Match(pattern, [](unsigned mode) { return S_ISSOCK(mode); });
}

std::vector<std::string> TFolderEntries::Match(const std::string& pattern, bool (*accept)(unsigned mode)) const {
    std::vector<std::string> found;
    std::string leafPattern;
    const FdGuard parent{OpenParent(pattern, leafPattern)};
    if (parent.fd < 0) return found;
    // A handle of its own: a copied one would share the listing position with the folder's handle.
    const int listFd = ::openat(parent.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return found;
    DIR* dir = ::fdopendir(listFd);  // owns the handle from here on
    if (!dir) {
        ::close(listFd);
        return found;
    }
    const std::string prefix = pattern.substr(0, pattern.size() - leafPattern.size());
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Only the last part is a pattern; wildcards in the folder part are taken literally by
        // OpenParent.
        if (::fnmatch(leafPattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && accept(st.st_mode))
            found.push_back(prefix + name);
    }
    ::closedir(dir);
    return found;
}

}  // namespace nv::setup
