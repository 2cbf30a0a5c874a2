#include "engine/logging/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/base/exceptions.h"
#include "core/files/log_format.h"

namespace nv {

namespace {

bool EqualsLower(const char* bytes, const char* lower, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

TLogFileState StatLogFile(const std::string& path) {
    TLogFileState s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Size = st.st_size;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    return s;
}

bool LockLogFile(int fd, int waitMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (errno == EWOULDBLOCK || errno == EINTR) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    }
    return false;
}

TLogFile::~TLogFile() { Close(); }

bool TLogFile::OpenLocked(const std::string& path, int flags) {
    Close();
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | (appendOnly_ ? O_APPEND : 0), 0644);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !LockLogFile(fd)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    locked_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

TLogStart TLogFile::Create(const std::string& path, int64_t keepBelow, bool trimTableEnd) {
    // The lock comes before emptying, so a log another writer holds is not cut under it.
    if (!OpenLocked(path, O_CREAT)) return TLogStart::Failed;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Close();
        return TLogStart::Failed;
    }
    if (st.st_size > 0 && st.st_size < keepBelow) return PositionAtEnd(trimTableEnd) ? TLogStart::Appending : TLogStart::Failed;
    if (::ftruncate(fd_, 0) != 0) {
        Close();
        return TLogStart::Failed;
    }
    writeAt_ = end_ = 0;
    tailIsTableEnd_ = false;
    return TLogStart::Created;
}

bool TLogFile::OpenForAppend(const std::string& path, const TLogFileState& onDisk, bool trimTableEnd) {
    if (fd_ >= 0 && onDisk.Exists && onDisk.Device == device_ && onDisk.Inode == inode_) {
        if (locked_) {
            // Held since the last record: nobody who locks wrote meanwhile. The length the name showed
            // tells whether anyone else changed the file (a copy-and-truncate rotation).
            if (appendOnly_) return true;
            if (onDisk.Size == end_) {
                writeAt_ = trimTableEnd && tailIsTableEnd_ && end_ > 10 ? end_ - 10 : end_;
                return true;
            }
        } else {
            if (!LockLogFile(fd_)) return false;
            locked_ = true;
        }
    } else if (!OpenLocked(path, 0)) {
        return false;
    }
    return PositionAtEnd(trimTableEnd);
}

bool TLogFile::PositionAtEnd(bool trimTableEnd) {
    // The length under the lock: another monitor may have added records since the name was looked up.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Close();
        return false;
    }
    writeAt_ = end_ = st.st_size;
    tailIsTableEnd_ = false;
    if (appendOnly_) return true;  // the kernel puts every write at the end
    constexpr size_t kEndLength = sizeof kLogTableEnd - 1;  // 8
    constexpr off_t kEndOffset = 10;                         // "</table>" CR LF
    if (trimTableEnd && st.st_size > kEndOffset) {
        char tail[kEndLength];
        const off_t at = st.st_size - kEndOffset;
        if (::pread(fd_, tail, kEndLength, at) == ssize_t(kEndLength) && EqualsLower(tail, kLogTableEnd, kEndLength))
            writeAt_ = at;
    }
    return true;
}

void TLogFile::WriteAll(const char* data, size_t size, int64_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = appendOnly_ ? ::write(fd_, data + done, size - done)
                                      : ::pwrite(fd_, data + done, size - done, off_t(at + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "Disk full";
            // A full disk may take part of the bytes: the cut record would run into the next one written
            // (one line holding the start of one record and the whole of the next). What went in is taken
            // back, under the lock no other writer appends meanwhile, so the file ends with a whole record.
            struct stat st {};
            if (appendOnly_ && done > 0 && ::fstat(fd_, &st) == 0 && st.st_size >= off_t(done))
                TruncateTo(int64_t(st.st_size) - int64_t(done));
            throw EInOutError(reason);
        }
        done += size_t(n);
    }
}

void TLogFile::TruncateTo(int64_t length) {
    // Nothing more can be done when this fails; the write's own failure is the one reported.
    (void)!::ftruncate(fd_, off_t(length));
}

void TLogFile::WriteOut(const char* data, size_t size) {
    if (appendOnly_) {
        WriteAll(data, size, 0);
        return;
    }
    // The record may go over the table end it trimmed. The part beyond the file's end goes first, so that
    // a write the disk cannot take leaves the old end where it was; the rest only overwrites bytes the
    // file already holds.
    const size_t over = size_t(std::clamp<int64_t>(end_ - writeAt_, 0, int64_t(size)));
    try {
        if (over < size) WriteAll(data + over, size - over, writeAt_ + int64_t(over));
        WriteAll(data, over, writeAt_);
    } catch (...) {
        TruncateTo(std::max(end_, writeAt_));
        throw;
    }
    writeAt_ += int64_t(size);
}

void TLogFile::Flush() {
    if (held_.empty()) return;
    // Dropped whatever the write does: bytes that failed are not tried again with the next record.
    const std::string bytes = std::move(held_);
    held_.clear();
    if (fd_ < 0) throw EInOutError("File not open");
    WriteOut(bytes.data(), bytes.size());
}

void TLogFile::Write(const std::string& bytes, bool hold) {
    if (fd_ < 0) throw EInOutError("File not open");
    if (appendOnly_) {
        // Only the length is counted here: the kernel appends.
        if (hold && held_.size() + bytes.size() < kHeldBytes) {
            held_ += bytes;
        } else if (!held_.empty()) {
            held_ += bytes;
            Flush();
        } else {
            WriteOut(bytes.data(), bytes.size());
        }
        end_ += int64_t(bytes.size());
        writeAt_ = end_;
        return;
    }
    WriteOut(bytes.data(), bytes.size());
    constexpr size_t kEndLength = sizeof kLogTableEnd - 1;
    tailIsTableEnd_ = bytes.size() >= 10 && EqualsLower(bytes.data() + bytes.size() - 10, kLogTableEnd, kEndLength);
    // Bytes written over a trimmed table end may be fewer than those that stood there: cut the rest.
    if (writeAt_ < end_ && ::ftruncate(fd_, off_t(writeAt_)) != 0) throw EInOutError(std::strerror(errno));
    end_ = writeAt_;
}

TLogFileState TLogFile::HeldState() const {
    TLogFileState s;
    if (fd_ < 0) return s;
    s.Exists = true;
    s.Size = end_;
    s.Device = device_;
    s.Inode = inode_;
    return s;
}

void TLogFile::WriteLine(const std::string& text) { Write(text + kLogLineEnd); }

void TLogFile::ReleaseLock() {
    // Other writers may append once the lock goes: what this one wrote must be in the file before.
    try {
        Flush();
    } catch (...) {
        Close();
        throw;
    }
    if (fd_ >= 0 && locked_) ::flock(fd_, LOCK_UN);
    locked_ = false;
}

void TLogFile::Close() {
    try {
        Flush();
    } catch (...) {
        // Letting the file go cannot fail: held bytes that cannot be written now have nobody to go to.
    }
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
    locked_ = false;
}

int64_t LogFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_size;
}

}  // namespace nv
