#pragma once
// Creating a folder with every missing folder above it, for the programs that write into folders a user
// names (reports, installation).
#include <string>

namespace nv {

// True at once for an empty path or an existing folder; otherwise creates each missing folder from the
// top down and is false when one cannot be created.
bool CreateDirectoryPath(const std::string& path);

}  // namespace nv
