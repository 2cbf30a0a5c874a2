#pragma once
// Whole-file reads and crash-safe writes: the new contents go to a temporary file in the same folder,
// are flushed to disk and renamed over the old file, so a reader sees the old file or the new one,
// never a half-written one.
#include <cstddef>
#include <string>
#include <sys/types.h>

#include "core/base/exceptions.h"

namespace nv {

// A name that leads to something other than a regular file: a folder, a FIFO, a device, a socket. A
// reader of logs, tables and the like takes none of them: a FIFO would hold the open or the read until
// a writer came, and a device such as /dev/zero never ends.
class ENotRegularFile : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The reason given for such a name: "File \"<path>\" is not a regular file".
std::string NotRegularFileText(const std::string& path);

// Raises ENotRegularFile when the name leads (links followed) to something that is there and is no
// regular file; a name that leads nowhere is left to the open, which says why.
void CheckRegularFile(const std::string& path);

// Opens an existing file with flags (O_RDONLY or O_RDWR, more bits allowed), close-on-exec. A name that
// is no regular file raises ENotRegularFile and is never opened to be read: it is looked at before the
// open, and the open itself waits for nothing (a FIFO put in the file's place meanwhile is taken by its
// handle, looked at and closed). A failed open returns -1 with errno set, for the caller's own message.
// The handle returned blocks as usual.
int OpenRegularFile(const std::string& path, int flags);

// What a reader takes without a bound of its own: the whole file, however large.
inline constexpr size_t kWholeFile = static_cast<size_t>(-1);

// A file larger than its reader's bound: whatever it holds, it cannot be what the reader reads (a
// settings file, a script, a template), and reading on would only fill the memory.
class EFileTooLarge : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The reason given for such a file: "Cannot read file \"<path>\": it is larger than <bound>", the bound
// in MB or KB where it is a whole number of them, else in bytes.
std::string TooLargeFileText(const std::string& path, size_t bound);

// Reads the whole of a regular file (a link to one counts), opened as OpenRegularFile opens it: a FIFO,
// device, socket or folder raises ENotRegularFile unread and unwaited for. A file of more than bound
// bytes raises EFileTooLarge, found from its size before anything is read, or from the bytes read when
// it grows meanwhile. Any other failure raises EInOutError with the system's reason.
std::string ReadWholeFile(const std::string& path, size_t bound = kWholeFile);

// The rest of a file the caller opened itself (with OpenRegularFile, to give its own texts for a failed
// open), read as ReadWholeFile reads: up to bound, else EFileTooLarge; a read error raises EInOutError.
// The handle is closed however the read ends.
std::string ReadOpenFile(int fd, const std::string& path, size_t bound = kWholeFile);

// Reads a file the program takes on purpose from the system (under /proc or /sys, the system's services
// file): opened and read to its end as it is, with no look at what it is. Never for a name that comes
// from settings, a list, a dialog or the command line.
std::string ReadSystemFile(const std::string& path);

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
