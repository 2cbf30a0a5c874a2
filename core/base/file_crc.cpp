#include "core/base/file_crc.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/base/atomic_file.h"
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

int64_t FileCrc32(const std::string& fileName, const TCrcProgress& progress, const TCrcStopped& stopped) {
    // A FIFO would hold the open or the read until a writer came, and a device such as /dev/zero never
    // ends: what is no regular file is refused unread.
    TFd fd(OpenRegularFile(fileName, O_RDONLY));
    if (fd.Get() < 0) throw EInOutError(Reason("Cannot open file", fileName, errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw EInOutError(Reason("Cannot read file", fileName, errno));
    if (progress) progress(0, static_cast<int64_t>(st.st_size));

    // A file written as fast as it is read would never end: it is read as far as it was long when opened.
    // One that says it is empty is read to its end, as the system's own files say 0 and still have bytes.
    const bool bounded = st.st_size > 0;
    int64_t left = st.st_size;
    uint32_t crc;
    CrcInit(crc);
    char buf[kBlockSize];
    int64_t position = 0;
    while (!bounded || left > 0) {
        if (stopped && stopped()) throw EInOutError("Reading file \"" + fileName + "\" was stopped");
        const size_t want = bounded ? static_cast<size_t>(std::min<int64_t>(left, kBlockSize)) : kBlockSize;
        const ssize_t n = ::read(fd.Get(), buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(Reason("Cannot read file", fileName, errno));
        }
        if (n == 0) break;
        CrcUpdateBuffer(buf, static_cast<size_t>(n), crc);
        position += n;
        left -= n;
        if (progress) progress(position, static_cast<int64_t>(st.st_size));
    }
    return static_cast<int64_t>(crc);
}

}  // namespace nv
