/*
 * Extracts the seconds of a date-time, and looks up file sizes so that no match differs from an
 * empty file.
 */
#include "core/base/file_size.h"

#include "core/base/file_helpers.h"

namespace nv {

int SecondOfTime(TDateTime dt) {
    int h, m, s, ms;
    DecodeTime(dt, h, m, s, ms);
    return s;
}

int64_t FindFileSize(const std::string& name) {
    const auto entry = FindFirstEntry(name);
    return entry ? static_cast<int64_t>(entry->info.st_size) : -1;
}

}  // namespace nv
