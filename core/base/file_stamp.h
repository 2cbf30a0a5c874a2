#pragma once
// What tells one state of a file from another on disk: which file it is (device and inode), its size,
// and its modification and status-change times to the nanosecond. A copy restored from a backup keeps
// an older modification time, but it is another file of another size or change time, so comparing
// stamps notices it where comparing modification times alone does not.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace nv {

struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file the path leads to; Exists is false when there is none (or it cannot be looked at).
TFileStamp FileStampOf(const std::string& path);

}  // namespace nv
