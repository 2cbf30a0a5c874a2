#include "core/base/atomic_file.h"

#include <dirent.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

namespace {

std::string Reason(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the open file fd is still the one the name leads to.
bool StillNamed(int fd, const std::string& name) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

constexpr size_t kRandomPart = 6;  // the XXXXXX of mkostemp

// The rest of an open file, read to its end, or to one byte past bound, which raises EFileTooLarge;
// the handle is closed.
std::string ReadToEnd(int fd, const std::string& path, size_t bound) {
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uintmax_t>(st.st_size) > bound) {
            ::close(fd);
            throw EFileTooLarge(TooLargeFileText(path, bound));
        }
        // One allocation for the whole file instead of growing in read-sized steps.
        data.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        // A file that grows while it is read is read no further than its bound allows.
        const size_t room = bound - std::min(bound, data.size());
        const size_t want = room < sizeof buf ? room + 1 : sizeof buf;
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError(Reason("Cannot read file", path, err));
        }
        if (n == 0) break;
        if (static_cast<size_t>(n) > room) {
            ::close(fd);
            throw EFileTooLarge(TooLargeFileText(path, bound));
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string SizeText(size_t bytes) {
    constexpr size_t kKb = 1024, kMb = 1024 * 1024;
    if (bytes >= kMb && bytes % kMb == 0) return std::to_string(bytes / kMb) + " MB";
    if (bytes >= kKb && bytes % kKb == 0) return std::to_string(bytes / kKb) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string TooLargeFileText(const std::string& path, size_t bound) {
    return "Cannot read file \"" + path + "\": it is larger than " + SizeText(bound);
}

std::string ReadWholeFile(const std::string& path, size_t bound) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) throw EInOutError(Reason("Cannot open file", path, errno));
    return ReadToEnd(fd, path, bound);
}

std::string ReadOpenFile(int fd, const std::string& path, size_t bound) { return ReadToEnd(fd, path, bound); }

std::string ReadSystemFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(Reason("Cannot open file", path, errno));
    return ReadToEnd(fd, path, kWholeFile);
}

std::string NotRegularFileText(const std::string& path) { return "File \"" + path + "\" is not a regular file"; }

void CheckRegularFile(const std::string& path) {
    if (struct stat st {}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw ENotRegularFile(NotRegularFileText(path));
}

int OpenRegularFile(const std::string& path, int flags) {
    CheckRegularFile(path);
    // Not a terminal for this process's own either, should a device have taken the name meanwhile.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    // The handle decides: the name may lead elsewhere since it was looked at.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ENotRegularFile(NotRegularFileText(path));
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& path, mode_t mode, bool forceMode) : path_(path) {
    struct stat st {};
    mode_t finalMode = mode;
    if (!forceMode && ::stat(path.c_str(), &st) == 0) finalMode = st.st_mode & 07777;

    for (int attempt = 0;; ++attempt) {
        std::string tmpl = path + kTemporaryMark + std::string(kRandomPart, 'X');
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        // Close-on-exec: a program started meanwhile must not inherit the lock and keep the file "in use".
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) throw EInOutError(Reason("Cannot create file", path, errno));
        tmp_ = name.data();
        // Locked before anything is written, so a clean-up never takes a file being written for a stale one.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) Fail("Cannot lock the temporary file of");
        // A clean-up may have taken the file between its creation and the lock: then start again.
        if (StillNamed(fd_, tmp_)) break;
        ::close(fd_);
        fd_ = -1;
        if (attempt == 10) throw EInOutError(Reason("Cannot create file", path, EEXIST));
    }
    if (::fchmod(fd_, finalMode) != 0) Fail("Cannot set the mode of file");
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (fd_ >= 0) {
        // Removed while still locked, so no clean-up can mistake it for a stale file meanwhile.
        ::unlink(tmp_.c_str());
        ::close(fd_);
    }
}

void TAtomicFileWriter::Fail(const char* what) {
    const int err = errno;
    if (fd_ >= 0) {
        ::unlink(tmp_.c_str());
        ::close(fd_);
    }
    fd_ = -1;
    throw EInOutError(Reason(what, path_, err));
}

void TAtomicFileWriter::Append(const char* bytes, size_t count) {
    if (fd_ < 0) throw EInOutError("Cannot write file \"" + path_ + "\": it is closed");
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file");
        }
        done += static_cast<size_t>(n);
    }
}

void TAtomicFileWriter::Commit() {
    if (fd_ < 0) throw EInOutError("Cannot write file \"" + path_ + "\": it is closed");
    if (::fsync(fd_) != 0) Fail("Cannot write file");
    // Renamed while the lock is held: until then the temporary file is visibly in use.
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) Fail("Cannot replace file");
    // fsync has already reported any write-back error; what close says now changes nothing.
    ::close(fd_);
    fd_ = -1;
    const int dfd = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode, bool forceMode) {
    TAtomicFileWriter out(path, mode, forceMode);
    out.Append(bytes.data(), bytes.size());
    out.Commit();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int RemoveStaleTemporaryFiles(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = NameOf(path) + kTemporaryMark;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string full = folder + "/" + name;
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A writer holds the lock until its file is renamed or removed: one that can be taken is stale.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(fd, full) && ::unlink(full.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace nv
