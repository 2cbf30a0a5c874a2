/*
 * Routes each file question either to a share session or to the POSIX calls, as IsSharePath
 * decides from the path's text. Local paths first have their backslashes turned into slashes,
 * while error messages keep the name as the caller wrote it. Open, Read and Close work on one
 * current file, held either in fd_ or, when shareOpen_ is set, in the share session. The optional
 * stop callback is consulted by List and Read.
 */
#include "engine/probes/path_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"
#include "engine/probes/share_access.h"

namespace nv {

namespace {

std::string LocalPath(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& name, int err) {
    throw EInOutError(what + " \"" + name + "\". " + SystemErrorText(err));
}

}  // namespace

TFileAccess::TFileAccess(std::function<bool()> stopped) : stopped_(std::move(stopped)) {}
TFileAccess::~TFileAccess() { Close(); }

TShareSession& TFileAccess::Share() {
    if (!share_) share_ = std::make_unique<TShareSession>();
    return *share_;
}

// An existing trailing separator of either kind is kept and none is added: "/var/" and "log" give
// "/var/log". An empty folder returns the bare name, which stays relative.
std::string TFileAccess::Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + name;
    const bool backslashes = IsSharePath(folder) && folder[0] == '\\';
    return folder + (backslashes ? "\\" : "/") + name;
}

bool TFileAccess::Stat(const std::string& path, struct stat& st) {
    if (IsSharePath(path)) return Share().Stat(path, st);
    const std::string p = LocalPath(path);
    if (::stat(p.c_str(), &st) == 0) return true;
    // The lstat call overwrites errno, so the error of the first call is kept and put back when
    // both fail.
    const int e = errno;
    if (::lstat(p.c_str(), &st) == 0) return true;
    errno = e;
    return false;
}

bool TFileAccess::List(const std::string& folder,
                       const std::function<void(const std::string&, const struct stat&)>& entry) {
    // A walk over a large tree lists folder after folder; once the program is stopping every listing
    // ends, so the walk's stop is held by no more than the entry in hand.
    const auto stopping = [this] {
        // errno is set here so that a stop reads as EINTR to the caller, like an interrupted call.
        if (!stopped_ || !stopped_()) return false;
        errno = EINTR;
        return true;
    };
    if (stopping()) return false;
    if (IsSharePath(folder)) return Share().List(folder, entry);
    const std::string p = LocalPath(folder);
    // An empty name lists the current directory, because opendir does not accept an empty path.
    DIR* dir = ::opendir(p.empty() ? "." : p.c_str());
    if (!dir) return false;
    const int dfd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        if (stopping()) {
            ::closedir(dir);
            // closedir may change errno, so the stop's code is set again after it.
            errno = EINTR;
            return false;
        }
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Looking the entry up relative to the open directory avoids building its full path and
        // still works if the folder is renamed during the walk.
        if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // removed meanwhile
        entry(name, st);
    }
    ::closedir(dir);
    return true;
}

void TFileAccess::Open(const std::string& path) {
    // Closing first lets one object read several files in turn without leaking a descriptor.
    Close();
    openName_ = path;
    if (IsSharePath(path)) {
        if (!Share().Open(path)) ThrowFileError("Cannot open file", path, errno);
        // Set only after a successful open, so Read may use share_ without a null test whenever
        // this flag is true.
        shareOpen_ = true;
        return;
    }
    try {
        fd_ = OpenRegularFile(LocalPath(path), O_RDONLY);
    } catch (const ENotRegularFile&) {
        throw ENotRegularFile(NotRegularFileText(path));  // the name as the test gives it
    }
    if (fd_ < 0) ThrowFileError("Cannot open file", path, errno);
}

size_t TFileAccess::Read(void* buffer, size_t size) {
    if (stopped_ && stopped_()) throw EInOutError("Reading file \"" + openName_ + "\" was stopped");
    if (shareOpen_) {
        const int64_t n = share_->Read(buffer, size);
        if (n < 0) ThrowFileError("Read error on", openName_, errno);
        return static_cast<size_t>(n);
    }
    if (fd_ < 0) throw EInOutError("File not open");
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<size_t>(n);
        // A read interrupted by a signal before any data arrived is simply repeated.
        if (errno != EINTR) ThrowFileError("Read error on", openName_, errno);
    }
}

void TFileAccess::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Only the file is closed; the session stays in share_ for the next share path.
    if (shareOpen_ && share_) share_->Close();
    shareOpen_ = false;
}

}  // namespace nv
