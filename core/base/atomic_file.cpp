#include "core/base/atomic_file.h"

#include <cerrno>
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

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(Reason("Cannot open file", path, errno));
    std::string data;
    // One allocation for the whole file instead of growing in read-sized steps.
    struct stat st {};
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

TAtomicFileWriter::TAtomicFileWriter(const std::string& path, mode_t mode, bool forceMode) : path_(path) {
    struct stat st {};
    mode_t finalMode = mode;
    if (!forceMode && ::stat(path.c_str(), &st) == 0) finalMode = st.st_mode & 07777;

    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throw EInOutError(Reason("Cannot create file", path, errno));
    tmp_ = name.data();
    if (::fchmod(fd_, finalMode) != 0) Fail("Cannot set the mode of file");
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tmp_.c_str());
    }
}

void TAtomicFileWriter::Fail(const char* what) {
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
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
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        throw EInOutError(Reason("Cannot write file", path_, err));
    }
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        throw EInOutError(Reason("Cannot replace file", path_, err));
    }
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

}  // namespace nv
