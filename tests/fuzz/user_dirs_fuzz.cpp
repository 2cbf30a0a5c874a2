// The desktop folder read from a user-dirs.dirs file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shell_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)nv::DesktopDirFromUserDirs(text, "/home/user");
    return 0;
}
