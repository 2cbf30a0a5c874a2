#pragma once
// A folder whose entries cannot be deleted while the object lives, even by root: immutable (root, on a
// file system that has the flag) or without write permission (anyone else). Held() is false when
// neither could be done; the folder is made deletable again at the end.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace nvtest {

class UndeletableFolder {
public:
    explicit UndeletableFolder(std::string folder) : folder_(std::move(folder)) {
        if (::geteuid() == 0) {
            held_ = SetImmutable(true);
        } else {
            held_ = ::chmod(folder_.c_str(), 0555) == 0;
        }
    }
    ~UndeletableFolder() {
        if (!held_) return;
        if (::geteuid() == 0) SetImmutable(false);
        else ::chmod(folder_.c_str(), 0755);
    }
    UndeletableFolder(const UndeletableFolder&) = delete;
    UndeletableFolder& operator=(const UndeletableFolder&) = delete;

    bool Held() const { return held_; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string folder_;
    bool held_ = false;
};

}  // namespace nvtest
