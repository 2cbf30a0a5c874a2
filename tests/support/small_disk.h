#pragma once
// A small disk for the tests of a full disk: a tmpfs of the given size mounted on a folder (created when
// missing), unmounted when the object goes. Mounting needs root: Ok() is false otherwise, and the test
// skips. Header-only.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace nvtest {

class SmallDisk {
public:
    SmallDisk(const std::string& folder, int64_t bytes) : folder_(folder) {
        if (::geteuid() != 0) return;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        ok_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        // Lazily: a process of the test that still holds a file there does not keep the mount.
        if (ok_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ok() const { return ok_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    bool ok_ = false;
};

}  // namespace nvtest
