#pragma once
// Deleting a folder with everything in it without ever leaving it through a symbolic link.
#include <string>

namespace nv::setup {

// Deletes path and, when it is a folder, everything below it. A symbolic link anywhere (path itself
// included) is removed as a link; what it points to is never touched. Folders without write or search
// permission for their owner get it first, so a read-only tree goes too. False when anything stays.
bool RemoveFolderTree(const std::string& path);

}  // namespace nv::setup
