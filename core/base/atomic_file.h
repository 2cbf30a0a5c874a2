#pragma once
// Whole-file reads and crash-safe writes: the new contents go to a temporary file in the same folder,
// are flushed to disk and renamed over the old file, so a reader sees the old file or the new one,
// never a half-written one.
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace nv {

// Reads the whole file; throws EInOutError with the system's reason when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// Replaces the file's contents atomically. mode applies to a newly created file; an existing file keeps
// its permission bits unless forceMode is set (files that hold passwords force 0600).
void WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode = 0644,
                     bool forceMode = false);

// The same replacement written in pieces, for contents too large to gather first: the temporary file is
// created at once, Append writes to it, and Commit flushes and renames it. A writer destroyed without
// Commit removes its temporary file and leaves the old file alone.
//
// The temporary file is named after the file it replaces, "<path>" + kTemporaryMark + six characters,
// and stays locked (flock) by the writer until it is renamed or removed, so a writer killed half-way
// leaves a file that RemoveStaleTemporaryFiles recognises as its own and as no longer being written.
class TAtomicFileWriter {
public:
    TAtomicFileWriter(const std::string& path, mode_t mode = 0644, bool forceMode = false);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Append(const char* bytes, size_t count);
    void Commit();

private:
    [[noreturn]] void Fail(const char* what);
    std::string path_;
    std::string tmp_;
    int fd_ = -1;
};

bool FileExists(const std::string& path);

// What separates the replaced file's name from the random part of a temporary file's name.
inline constexpr char kTemporaryMark[] = ".nvtmp-";

// Removes the temporary files that writers of path left behind when they were killed: names of the
// form above beside path whose lock no living writer holds. Files of other names, and those still being
// written by this or another process, are left alone. Returns how many were removed; never raises.
int RemoveStaleTemporaryFiles(const std::string& path);

}  // namespace nv
