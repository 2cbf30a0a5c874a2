/*
 * Walks the path slash by slash, making each prefix that stat cannot find.
 */
#include "core/base/directory_path.h"

#include <cerrno>
#include <sys/stat.h>

#include "core/base/file_helpers.h"

namespace nv {

bool CreateDirectoryPath(const std::string& path) {
    if (path.empty() || FolderExists(path)) return true;
    std::string p = path;
    // The closing slash makes the loop reach the last folder: "a/b/" gives "a", then "a/b".
    if (p.back() != '/') p += '/';
    for (size_t sep = p.find('/', 1); sep != std::string::npos; sep = p.find('/', sep + 1)) {
        const std::string prefix = p.substr(0, sep);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST passes because another process may create the folder after the stat.
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace nv
