#include "setup/uninstall/folder_tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace nv::setup {
namespace {

// Opens the folder name below parentFd for reading without following a link; a folder its owner has
// closed to himself is opened for search and listing first. -1 when it is no folder or cannot be opened.
int OpenFolderNoFollow(int parentFd, const char* name) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd, name, flags);
    if (fd >= 0 || errno != EACCES) return fd;
    // The permissions are changed through a handle to the folder itself, never by its name, so a link
    // swapped in meanwhile cannot redirect the change.
    const int pathFd = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) return -1;
    struct stat st {};
    if (::fstat(pathFd, &st) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
        ::chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU);
    }
    fd = ::openat(pathFd, ".", flags);
    ::close(pathFd);
    return fd;
}

bool RemoveEntry(int parentFd, const char* name);

// Deletes everything inside the open folder fd; false when something stays.
bool EmptyFolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    const int listFd = ::dup(fd);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dir);
    bool ok = true;
    for (const std::string& n : names) ok = RemoveEntry(fd, n.c_str()) && ok;
    return ok;
}

bool RemoveEntry(int parentFd, const char* name) {
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    const int fd = OpenFolderNoFollow(parentFd, name);
    if (fd < 0) {
        // Replaced by a link or a file since it was looked at: that entry is removed as it now is.
        if (errno == ELOOP || errno == ENOTDIR) return ::unlinkat(parentFd, name, 0) == 0;
        return false;
    }
    const bool emptied = EmptyFolder(fd);
    ::close(fd);
    return emptied && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool RemoveFolderTree(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    const bool ok = RemoveEntry(parentFd, name.c_str());
    ::close(parentFd);
    return ok;
}

}  // namespace nv::setup
