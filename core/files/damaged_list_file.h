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

// The damaged file's bytes, kept beside it: in "<name>.~nv", the list's backup, unless that holds
// something else (the operator's own older backup), which is never written over; then in
// "<name>.damaged.~nv", "<name>.damaged-2.~nv" and so on, the first that is free or already holds these
// bytes. Returns where they are (empty when the file is gone or empty); raises when no copy can be
// written.
std::string KeepDamagedFileCopy(const std::string& fileName);

// The notes of list files read in part, by path (main thread and worker threads alike).
void NoteListReadInPart(const std::string& fileName);
void NoteListReadWhole(const std::string& fileName);
bool ListReadInPart(const std::string& fileName);

// What a load that stopped part-way adds to its error: what was read and what was not. recordsInFile
// is negative when the file's header could not be read. Nothing for an empty file.
std::string ReadInPartText(int recordsRead, int recordsInFile, int64_t bytesRead, int64_t fileBytes);

// One load of a list file, noted: load() reads the file and returns whether it read it whole (false when
// it stopped quietly inside a cut record). A load that raises notes the file as read in part and its
// exception is raised again, of the same kind, with readInPart() (ReadInPartText of what it read) put
// after its message; exceptions of other kinds pass on unchanged.
void LoadListFile(const std::string& fileName, const std::function<bool()>& load,
                  const std::function<std::string()>& readInPart);

// One save of a list file: constructed before the file is written (keeps a damaged file's bytes aside;
// raises when they cannot be kept, so nothing is written), Saved() once the file was replaced.
class TListFileSave {
public:
    explicit TListFileSave(std::string fileName);
    void Saved();

private:
    std::string fileName_;
    std::string copy_;
    bool damaged_ = false;
};

}  // namespace nv
