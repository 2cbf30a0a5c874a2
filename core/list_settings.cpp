/*
 * Works out the list files' folder afresh on each call, from the environment or the running
 * executable, and picks a default column width by field id.
 */
#include "core/list_settings.h"

#include <cstdlib>
#include <filesystem>

namespace nv {

std::string ListFilesFolder() {
    std::string folder;
    if (const char* home = std::getenv("NORVANE_HOME"); home && *home) {
        folder = home;
    } else {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // When the link cannot be read, the working directory stands in and the result becomes
        // "./".
        folder = ec ? std::string(".") : exe.parent_path().string();
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

int32_t DefaultLayoutColumnWidth(int fieldId) {
    // The built-in layout: 80 pixels, 120 for the last column.
    return fieldId == 37 ? 120 : 80;
}

}  // namespace nv
