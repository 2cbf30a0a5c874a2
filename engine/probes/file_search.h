#pragma once
// Searching and comparing file contents for the file-compare test. Files may be local or on a share
// (share_access.h). Read errors raise EInOutError with the system's text; a local name that leads to a
// FIFO, device, socket or folder raises ENotRegularFile before anything is read or compared. A file is
// read no further than it was long when its size was taken, and the stop of the TFileAccess given ends
// the read.
#include <cstdint>
#include <string>

namespace nv {

class TFileAccess;

// The largest second file FileContainsFile takes.
constexpr int64_t kContainedFileLimit = 8388608;

// 1-based byte position of the first occurrence of text in the file, -1 when there is none (an empty text
// or a file shorter than the text included). Without case sensitivity A-Z and a-z are the same; with
// wholeWord an occurrence counts only when no letter or digit touches it on either side, the file's start
// and end being word bounds. The file is read in windows, so it may be of any size.
int64_t SearchInFile(const std::string& fileName, const std::string& text, bool caseSensitive, bool wholeWord);
int64_t SearchInFile(TFileAccess& files, const std::string& fileName, const std::string& text, bool caseSensitive,
                     bool wholeWord);

// SearchInFile of the second file's whole contents in the first (case-sensitive, not whole-word). A second
// file over 8 MB raises "The size of the second file cannot exceed 8Mb".
int64_t FileContainsFile(const std::string& fileName, const std::string& secondFileName);
int64_t FileContainsFile(TFileAccess& files, const std::string& fileName, const std::string& secondFileName);

// Whether two files hold the same bytes. Files of different lengths differ, so a truncated copy does not
// pass for the whole.
bool FilesEqual(const std::string& fileName, const std::string& secondFileName);
bool FilesEqual(TFileAccess& files, const std::string& fileName, const std::string& secondFileName);

}  // namespace nv
