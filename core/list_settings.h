#pragma once
// What the profile lists take from the program settings, each through one function, so that each
// becomes a one-line call into the settings module.
#include <cstdint>
#include <string>

namespace nv {

// The folder of the list files, ending in '/': $NORVANE_HOME when set, else the executable's folder.
std::string ListFilesFolder();

// The width of the test-list column with that field id in the program's default column layout.
int32_t DefaultLayoutColumnWidth(int fieldId);

}  // namespace nv
