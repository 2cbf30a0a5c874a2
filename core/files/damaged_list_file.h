#pragma once
// A list file that could be read only in part keeps its bytes: the load notes the file, and the first
// save over it copies the damaged bytes beside it before it writes the part that was read, names the
// copy in the program's system log, and does not write at all when the copy cannot be made. Every list
// file's loader and saver goes through here; the test list keeps its own note of the same rule.
#include <cstdint>
#include <functional>
#include <string>

namespace nv {

// Where the copy is named (the program's system log); unset, the line goes to standard error.
void SetDamagedListLog(std::function<void(const std::string&)> write);

// The damaged file's bytes, kept beside it in "<name>.damaged.~nv", "<name>.damaged-2.~nv" and so on:
// the first that is free or already holds these bytes; no other file is written over. Never in
// "<name>.~nv": that name is the list's backup, which the list manager's backups and a conversion's
// copy write over and an operator restores from, and the damaged bytes must stay until the operator
// removes them. Returns where they are (empty when the file is gone or empty); raises when no copy can
// be written.
std::string KeepDamagedFileCopy(const std::string& fileName);

// The notes of list files read in part, by path (main thread and worker threads alike), each with the
// number of records its load kept (-1 when not known).
void NoteListReadInPart(const std::string& fileName, int recordsRead);
void NoteListReadWhole(const std::string& fileName);
bool ListReadInPart(const std::string& fileName);
// The records a file read in part kept; kNotReadInPart for a file not noted.
inline constexpr int kNotReadInPart = -2;
int RecordsReadInPart(const std::string& fileName);

// What a load that stopped part-way adds to its error: what was read and what was not. recordsInFile
// is negative when the file's header could not be read. A file that ends cleanly after fewer records
// than its header announces is said to be so (nothing of it was left unread). Nothing for an empty file.
std::string ReadInPartText(int recordsRead, int recordsInFile, int64_t bytesRead, int64_t fileBytes);

// One load of a list file, noted: load() reads the file and returns whether it read it whole (false when
// it stopped quietly inside a cut record). A load that raises notes the file as read in part and its
// exception is raised again, of the same kind, with readInPart() (ReadInPartText of what it read) put
// after its message; exceptions of other kinds pass on unchanged. recordsRead() is what the load kept.
void LoadListFile(const std::string& fileName, const std::function<bool()>& load,
                  const std::function<std::string()>& readInPart, const std::function<int()>& recordsRead);

// The system log's line after the first save over a damaged list file: what was written (written of
// the kind record, "test" or "record"; read is what the load kept, -1 when not known) and where the
// damaged bytes are.
std::string DamagedListSavedLine(const std::string& fileName, const std::string& copy, int written, int read,
                                 const std::string& record);

// One save of a list file: constructed before the file is written (keeps a damaged file's bytes aside;
// raises when they cannot be kept, so nothing is written), Saved() once the file was replaced with
// recordsWritten records.
class TListFileSave {
public:
    explicit TListFileSave(std::string fileName);
    void Saved(int recordsWritten);

private:
    std::string fileName_;
    std::string copy_;
    int read_ = kNotReadInPart;
    bool damaged_ = false;
};

}  // namespace nv
