#pragma once
// The temporary files that saves leave behind below a folder, by full path: a save that ended, well or
// badly, leaves none.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"

namespace nvtest {

inline std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(nv::kTemporaryMark) != std::string::npos)
            found.push_back(e.path().string());
    return found;
}

}  // namespace nvtest
