/*
 * Builds a stamp from a single stat call, which follows links: a link gets its target's stamp, a
 * dangling one counts as absent.
 */
#include "core/base/file_stamp.h"

#include <sys/stat.h>

namespace nv {

TFileStamp FileStampOf(const std::string& path) {
    struct stat st {};
    TFileStamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace nv
