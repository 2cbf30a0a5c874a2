#pragma once
// A plain log file (HTML or text kind) held open for one record: created or emptied, or opened for
// appending with other writers kept out. Closing (or destroying) releases it, also after a failed write.
#include <cstdint>
#include <string>

namespace nv {

class TLogFile {
public:
    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Creates the file, or empties an existing one; false when it cannot be created or another writer
    // holds it.
    bool Create(const std::string& path);
    // Opens an existing file read-write, positioned at its end; false when it cannot be opened or
    // another writer holds it. With trimTableEnd, a file longer than 10 bytes whose 8 bytes that begin
    // 10 bytes before its end read "</table>" (in any case) is cut off where they begin.
    bool OpenForAppend(const std::string& path, bool trimTableEnd);
    // Writes the bytes at the end; raises EInOutError with the system's reason when they cannot be written.
    void Write(const std::string& bytes);
    // Writes the text and CR LF.
    void WriteLine(const std::string& text);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

// The size of a file in bytes; -1 when it does not exist.
int64_t LogFileSize(const std::string& path);

}  // namespace nv
