#pragma once
// File lookups by a path whose last component may hold the wildcards * and ?. The "first match" is
// the first matching entry in byte order of the names ("." and ".." never match a wildcard).
// Backslashes are taken as "/" so paths written the other way round still work.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "core/base/datetime.h"

namespace nv {

// What a directory search reports for the first matching entry.
struct FileEntry {
    std::string path;  // the folder part of the searched path followed by the entry's name
    struct stat info {};
    bool IsFolder() const { return S_ISDIR(info.st_mode); }
};
std::optional<FileEntry> FindFirstEntry(const std::string& path);

// The folder part of the path and the first matching name; empty when nothing matches or the
// first match is a folder.
std::string FindFirstMatchingFile(const std::string& path);
// One trailing separator removed; true when the first match is a folder.
bool FolderExists(const std::string& path);
// A regular file (links followed) that this process may run.
bool IsExecutableFile(const std::string& path);
// Local date-times of the first match: birth time where the file system keeps one, else the
// status-change time; 0 when nothing matches.
TDateTime GetFileCreationTime(const std::string& path);
TDateTime GetFileModificationTime(const std::string& path);
// Last-write time in 100 ns units since 1601-01-01 UTC; 0 when nothing matches.
uint64_t GetFileWriteStamp(const std::string& path);
uint64_t GetFileSize64(const std::string& path);  // 0 when nothing matches

}  // namespace nv
