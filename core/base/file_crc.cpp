#include "core/base/file_crc.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/crc.h"
#include "core/base/exceptions.h"

namespace nv {

namespace {

constexpr size_t kBlockSize = 2048;

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string Reason(const char* what, const std::string& name, int err) {
    return std::string(what) + " \"" + name + "\": " + std::strerror(err);
}

}  // namespace

int64_t FileCrc32(const std::string& fileName, const TCrcProgress& progress) {
    TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) throw EInOutError(Reason("Cannot open file", fileName, errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw EInOutError(Reason("Cannot read file", fileName, errno));
    // A folder opens for reading but has no bytes to give.
    if (S_ISDIR(st.st_mode)) throw EInOutError(Reason("Cannot read file", fileName, EISDIR));
    if (progress) progress(0, static_cast<int64_t>(st.st_size));

    uint32_t crc;
    CrcInit(crc);
    char buf[kBlockSize];
    int64_t position = 0;
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(Reason("Cannot read file", fileName, errno));
        }
        if (n == 0) break;
        CrcUpdateBuffer(buf, static_cast<size_t>(n), crc);
        position += n;
        if (progress) progress(position, static_cast<int64_t>(st.st_size));
    }
    return static_cast<int64_t>(crc);
}

}  // namespace nv
