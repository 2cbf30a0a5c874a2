#pragma once
// Walks over folders for the folder-size and file-count tests. Entries are taken with their own status
// (lstat): a symbolic link counts as a file of its own size and a linked folder is never entered, so a
// link loop cannot make a walk endless. Masks use * and ?; "*.*" matches every name, with or without a
// dot. Paths may be local or share paths (share_access.h).
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

class TFileAccess;

// Whether name matches mask ("*.*" and "*" match every name).
bool MaskMatches(const std::string& mask, const std::string& name);

// Total size in bytes of the files a path names: a file, a folder (its files; its subfolders too when
// recursive), a mask in the last part ("/var/log/*.log": the matching files, and the matching folders
// measured as folders), or a drive letter with a colon ("C:": that drive's files). -1 when nothing
// matches; a subfolder that cannot be listed adds nothing.
int64_t FolderSize(const std::string& path, bool recursive);
int64_t FolderSize(TFileAccess& files, const std::string& path, bool recursive);

struct TCountSettings {
    std::string Mask = "*.*";
    bool SubFolders = false;
    int CountMode = 0;       // 0 all files, 1 older than, 2 newer than, 3 bigger than, 4 smaller than, 5 folders
    int64_t CountValue = 0;  // minutes for 1 and 2, bytes for 3 and 4
};

// The entries of folder matching the mask that the count mode takes (with SubFolders, those of every
// subfolder below as well). now is the reference time for the age modes.
int64_t CountMatchingFiles(TFileAccess& files, const std::string& folder, const TCountSettings& settings, TDateTime now);

// A file's last-write time as a local date-time.
TDateTime FileTimeOf(const struct stat& st);

}  // namespace nv
