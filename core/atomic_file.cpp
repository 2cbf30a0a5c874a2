/*
 * Reads a file into a string and replaces a file's contents in one step, raising EInOutError with
 * the system's reason on failure. A replacement is written to a temporary file beside the target,
 * flushed, then renamed over it, so the old contents stay until the new ones are complete.
 */
#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/exceptions.h"

namespace nv {

namespace {

std::string Reason(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + std::strerror(err);
}

// The folder to flush after a rename: "a.ini" gives ".", "/a.ini" gives "/", "/etc/a.ini" gives
// "/etc".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(Reason("Cannot open file", path, errno));
    std::string data;
    // One allocation for the whole file instead of growing in read-sized steps.
    struct stat st {};
    // The size is only a hint for the reservation; the loop below reads until read returns 0.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError(Reason("Cannot read file", path, err));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

void WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode, bool forceMode) {
    struct stat st {};
    mode_t finalMode = mode;
    // The mask drops the file type bits: 0100640 becomes 0640.
    if (!forceMode && ::stat(path.c_str(), &st) == 0) finalMode = st.st_mode & 07777;

    // Same folder as the target, because rename cannot cross file systems.
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw EInOutError(Reason("Cannot create file", path, errno));
    const std::string tmp(name.data());
    // Saves errno before close and unlink can change it. It closes fd, so it must not be used once
    // fd has been closed.
    auto fail = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw EInOutError(Reason(what, path, err));
    };
    // mkstemp creates the file as 0600, so the wanted mode is set explicitly.
    if (::fchmod(fd, finalMode) != 0) fail("Cannot set the mode of file");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write file");
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the name on incomplete data.
    if (::fsync(fd) != 0) fail("Cannot write file");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw EInOutError(Reason("Cannot write file", path, err));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw EInOutError(Reason("Cannot replace file", path, err));
    }
    // Flushing the folder makes the rename itself durable; failure is ignored, as the new file is
    // already in place.
    const int dfd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace nv
