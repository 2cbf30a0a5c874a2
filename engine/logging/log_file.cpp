#include "engine/logging/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/exceptions.h"
#include "core/files/log_format.h"

namespace nv {

namespace {

// Opens with flags and takes the writer's lock; -1 (nothing left open) when either fails.
int OpenLocked(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool EqualsLower(const char* bytes, const char* lower, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

TLogFile::~TLogFile() { Close(); }

bool TLogFile::Create(const std::string& path) {
    Close();
    // The lock comes before emptying, so a log another writer holds is not cut under it.
    const int fd = OpenLocked(path, O_RDWR | O_CREAT);
    if (fd < 0) return false;
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd, path_ = path;
    return true;
}

bool TLogFile::OpenForAppend(const std::string& path, bool trimTableEnd) {
    Close();
    const int fd = OpenLocked(path, O_RDWR);
    if (fd < 0) return false;
    fd_ = fd, path_ = path;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Close();
        return false;
    }
    constexpr size_t kEndLength = sizeof kLogTableEnd - 1;  // 8
    constexpr off_t kEndOffset = 10;                         // "</table>" CR LF
    if (trimTableEnd && st.st_size > kEndOffset) {
        char tail[kEndLength];
        const off_t at = st.st_size - kEndOffset;
        const bool endsTable =
            ::pread(fd_, tail, kEndLength, at) == ssize_t(kEndLength) && EqualsLower(tail, kLogTableEnd, kEndLength);
        if (endsTable && ::ftruncate(fd_, at) != 0) {
            Close();
            return false;
        }
    }
    return true;
}

void TLogFile::Write(const std::string& bytes) {
    if (fd_ < 0) throw EInOutError("File not open");
    if (::lseek(fd_, 0, SEEK_END) < 0) throw EInOutError(std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EInOutError(n < 0 ? std::strerror(errno) : "Disk full");
        done += size_t(n);
    }
}

void TLogFile::WriteLine(const std::string& text) { Write(text + kLogLineEnd); }

void TLogFile::Close() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
}

int64_t LogFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_size;
}

}  // namespace nv
