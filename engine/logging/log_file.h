#pragma once
// A plain log file (HTML or text kind) kept open from one record to the next. A record takes the writers'
// lock unless it is still held from the record before; the dispatcher lets the lock go once a burst of
// records is over (see logging.cpp), so another monitor can write the same common log in between. The
// name is looked up when the lock is taken anew (TLogFileState): when the file there is no longer the one
// held (renamed or removed by a rotation, replaced by an editor), the held one is let go and the file of
// the name is opened or created.
#include <cstdint>
#include <string>

namespace nv {

// A log file as one stat of its name finds it.
struct TLogFileState {
    bool Exists = false;
    int64_t Size = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
};
TLogFileState StatLogFile(const std::string& path);

// How long a record waits for another writer's lock before it is lost with an error. Other monitors hold
// it for one record; a program that keeps it longer makes the records fail instead of stopping the cycle.
constexpr int kLogLockWaitMs = 250;

// Takes the exclusive writers' lock on fd, trying again for up to waitMs; false when it stayed held.
bool LockLogFile(int fd, int waitMs = kLogLockWaitMs);

// How a record that meant to create its file started.
enum class TLogStart {
    Failed,     // the file cannot be created or opened, or another writer holds it
    Created,    // a new or emptied file
    Appending,  // another writer made or started over the file first: the record goes at its end
};

class TLogFile {
public:
    // appendOnly: every write lands at the end of the file whoever else writes it (the text kind);
    // otherwise writes go where the record begins (the HTML kind, which overwrites its table end).
    explicit TLogFile(bool appendOnly = false) : appendOnly_(appendOnly) {}
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Starts a record in a new or emptied file. Decided again under the lock: a file that another
    // writer has meanwhile made and that holds fewer than keepBelow bytes (something, but below the size
    // limit) is appended to instead of emptied.
    TLogStart Create(const std::string& path, int64_t keepBelow, bool trimTableEnd);
    // Starts a record at the end of the existing file onDisk found; false when it cannot be opened or
    // another writer holds it. With trimTableEnd, a file longer than 10 bytes whose 8 bytes that begin
    // 10 bytes before its end read "</table>" (in any case) is written from where they begin.
    bool OpenForAppend(const std::string& path, const TLogFileState& onDisk, bool trimTableEnd);
    // Writes the bytes of the record; raises EInOutError with the system's reason when they cannot be
    // written. With hold (append-only files), the bytes may wait in memory to go out in one write with
    // the ones that follow: at the next write without hold, at Flush, when the lock goes or the file is
    // let go, and at once when kHeldBytes are waiting. The length counts them as written.
    void Write(const std::string& bytes, bool hold = false);
    // Writes the bytes that wait; raises EInOutError as Write does (they are then dropped).
    void Flush();
    // Writes the text and CR LF.
    void WriteLine(const std::string& text);
    // Lets the writers' lock go once the waiting bytes are written; the file stays open for the next
    // record. When they cannot be written, the file is let go and EInOutError raised.
    void ReleaseLock();
    bool LockHeld() const { return locked_; }
    // The held file: its identity and its length after the bytes written (under the lock nobody else
    // who locks adds to it).
    TLogFileState HeldState() const;
    // Lets the file go (after a failed write too, so it is not left blocked); waiting bytes are written
    // as far as they can be.
    void Close();

    // The most bytes that wait in memory for one write.
    static constexpr size_t kHeldBytes = 64 * 1024;
    bool IsOpen() const { return fd_ >= 0; }

private:
    bool OpenLocked(const std::string& path, int flags);
    // Writes the bytes at writeAt_ (append-only: at the end), all of them or none: a write that fails
    // part way (a full disk) takes back what it wrote, and raises EInOutError.
    void WriteOut(const char* data, size_t size);
    void WriteAll(const char* data, size_t size, int64_t at);
    void TruncateTo(int64_t length);
    // Positions the record at the end of the locked file; false (file let go) when it cannot be read.
    bool PositionAtEnd(bool trimTableEnd);

    bool appendOnly_;
    int fd_ = -1;
    bool locked_ = false;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    int64_t writeAt_ = 0;  // where the next bytes go (not used when appendOnly_)
    int64_t end_ = 0;      // the file's length after the bytes written so far
    bool tailIsTableEnd_ = false;  // the last bytes written read "</table>" CR LF (as the trim looks for)
    std::string held_;             // bytes of held records not written yet (append-only files)
};

// The size of a file in bytes; -1 when it does not exist.
int64_t LogFileSize(const std::string& path);

}  // namespace nv
