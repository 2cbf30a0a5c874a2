#pragma once
// A list file that could be read only in part keeps its bytes: the load notes the file, and the first
// save over it copies the damaged bytes beside it before it writes the part that was read, names the
// copy in the program's system log, and does not write at all when the copy cannot be made. Every list
// file's loader and saver goes through here; the test list keeps its own note of the same rule.
#include <cstdint>
#include <functional>
#include <string>

namespace nv {

// Where the copy is named (the program's system log); unset, the line goes to standard error. Returns
// the writer it replaces, so that a stretch that sends the lines elsewhere can put it back.
std::function<void(const std::string&)> SetDamagedListLog(std::function<void(const std::string&)> write);
// Writes one line there (what the start-up says of the list files too). Never raises: a log that cannot
// take the line must not fail the load or the save that reports into it.
void WriteDamagedListLog(const std::string& line);

// The damaged file's bytes, kept beside it in "<name>.damaged.~nv", "<name>.damaged-2.~nv" and so on:
// the first that is free or already holds these bytes; no other file is written over. Never in
// "<name>.~nv": that name is the list's backup, which the list manager's backups write over and an
// operator restores from, and the damaged bytes must stay until the operator removes them. Returns
// where they are (empty when the file is gone or empty); raises when no copy can be written.
std::string KeepDamagedFileCopy(const std::string& fileName);

// The bytes of a file about to be converted to the current format, kept beside it in "<name><extension>"
// or, when that holds other bytes, "<name>-2<extension>" and so on: the first that is free or already
// holds these bytes; no other file is written over, so an older backup stays as it is. Returns where they
// are; raises an input/output error when no copy can be written, and then the file must not be converted.
std::string KeepBackupCopy(const std::string& fileName, const std::string& extension);

// The notes of list files read in part, by path (main thread and worker threads alike), each with the
// number of records its load kept (-1 when not known) and what the load says was read (ReadInPartText,
// "\r\nRead: ..."; empty when not known).
void NoteListReadInPart(const std::string& fileName, int recordsRead, const std::string& whatWasRead = {});
void NoteListReadWhole(const std::string& fileName);
// Whether the file is noted, read in part or used unconverted (NoteListUnconverted): its first save keeps
// its bytes beside it.
bool ListReadInPart(const std::string& fileName);
// The records a file read in part kept; kNotReadInPart for a file not noted.
inline constexpr int kNotReadInPart = -2;
int RecordsReadInPart(const std::string& fileName);
// What the load of a file read in part says was read; empty for a file not noted.
std::string ReadInPartNote(const std::string& fileName);

// An older list file used as it is, since the copy its conversion keeps could not be made (why: the
// copy's failure). Noted after the load's own note (NoteListReadInPart, NoteListReadWhole), which it
// keeps: the file is noted (ListReadInPart), so that its first save keeps its bytes beside it as the copy
// would have. Returns what the load says of it: why, and that the list is used unconverted.
std::string NoteListUnconverted(const std::string& fileName, int recordsRead, const std::string& why);
// What the load of a file used unconverted said of it; empty for a file converted or not noted.
std::string UnconvertedNote(const std::string& fileName);
// Whether the file's load read it in part (NoteListReadInPart), not only left it unconverted.
bool ListDamaged(const std::string& fileName);

// How a load's text names what it read: records of the kind record ("record", "test"), after what the
// file gave before them (the test list's folders: "4 folders"; empty: nothing before them), and whether
// it names the save that keeps the file's bytes beside it. A refused load whose caller keeps nothing of
// it for a save of this file (the test list's: a service runs without it, Append adds nothing) names none.
struct TReadInPartWords {
    std::string record = "record";
    std::string before;
    bool namesSave = true;
};

// What a load that stopped part-way adds to its error: what was read and what was not. recordsRead is
// what the list kept; repeats and blanks are the records read whole but left out, because their name or
// id repeats another record's or their name is blank: the file holds them, and the text says why they
// were left out. recordsInFile is negative when the file's header could not be read. A file that ends
// cleanly after fewer records than its header announces is said to be so (nothing of it was left
// unread). Nothing for an empty file.
std::string ReadInPartText(int recordsRead, int recordsInFile, int64_t bytesRead, int64_t fileBytes, int repeats = 0,
                           int blanks = 0, const TReadInPartWords& words = {});

// One load of a list file, noted: load() reads the file and returns whether it read it whole (false when
// it kept what it read of a file it could not read whole). A load that raises is refused: it notes the
// file as read in part and its exception is raised again, of the same kind, with readInPart()
// (ReadInPartText of what it read) put after its message; exceptions of other kinds pass on unchanged.
// A load read in part returns readInPart(), the note a caller shows with the records kept; a load read
// whole returns nothing. recordsRead() is what the load kept. Either way the note keeps readInPart()'s
// text, so that a load that returned can be named with it at start-up.
std::string LoadListFile(const std::string& fileName, const std::function<bool()>& load,
                         const std::function<std::string()>& readInPart, const std::function<int()>& recordsRead);

// The records of a list file held against its header's count: a count is trusted only against the
// bytes that follow it. Every list kind reads its records through here, so no record loop decides alone
// whether a file was read whole.
class TFileStreamEx;
class TListFrame {
public:
    // Reads the records after the header, whose count (as stored, signed) is count. read() reads one
    // record from the stream and keeps it; it returns false when it stopped quietly inside a cut record
    // (what it read of it may be kept) and raises when a record cannot be read (the exception passes on,
    // the frame keeps what was read before it). Records are read up to the count; a count below 0
    // announces nothing, and then, when the records end the file (last), the records its bytes hold are
    // read, else none: a record that cannot be read ends them without raising (nothing was announced, so
    // nothing is missing), its fault kept for what the load says (Fault, ReadInPart). Returns whether the
    // frame agrees with its bytes: a count of 0 or more, the records it announces all there and, when
    // last, no byte after them.
    bool Read(TFileStreamEx& s, int32_t count, bool last, const std::function<bool()>& read);
    // Whether records the count announces are missing: the file ended, or a record stopped quietly,
    // before the count was reached. Only this makes a load fail; a count below the records held, bytes
    // after the counted records or a count below 0 are read as far as the count goes (or, below 0, as far
    // as the bytes go) and the load says so without an error.
    bool Missing() const { return started_ && announced_ >= 0 && read_ < announced_; }
    // The fault of the record that ended the records of a count below 0; empty when none did.
    const std::string& Fault() const { return fault_; }
    // Called by read() for a record it read whole and left out: its name or id repeats another record's,
    // or (variables) its name is blank. What a load says then names them as such.
    void Repeated() { ++repeats_; }
    void Blank() { ++blanks_; }
    // Whether Read was reached (the header was read), the header's count, the records read whole, and
    // where the last of them ended (the header's end before the first).
    bool Started() const { return started_; }
    int32_t Announced() const { return announced_; }
    int RecordsRead() const { return read_; }
    int64_t RecordsEnd() const { return end_; }
    // What a load that stopped or disagreed adds to its error or says as its note (ReadInPartText, after
    // the fault that ended a count below 0), kept being the records the list kept of it; start is where
    // the load began, for a file whose header was not read; words name them.
    std::string ReadInPart(int kept, int64_t fileBytes, int64_t start = 0, const TReadInPartWords& words = {}) const;

private:
    bool started_ = false;
    int32_t announced_ = -1;
    int read_ = 0;
    int repeats_ = 0;
    int blanks_ = 0;
    int64_t end_ = 0;
    std::string fault_;
};

// The system log's line after the first save over a damaged list file: what was written (written of
// the kind record, "test" or "record"; read is what the load kept, -1 when not known) and where the
// damaged bytes are.
std::string DamagedListSavedLine(const std::string& fileName, const std::string& copy, int written, int read,
                                 const std::string& record);
// The same line after the first save over an older list file that was used unconverted (and not read in
// part): the file is not damaged, it was in an older format.
std::string UnconvertedListSavedLine(const std::string& fileName, const std::string& copy);

// One save of a list file: constructed before the file is written (keeps the bytes of a file read in
// part or used unconverted aside; raises when they cannot be kept, so nothing is written), Saved() once
// the file was replaced with recordsWritten records (record names them in the log line: "record",
// "test").
class TListFileSave {
public:
    explicit TListFileSave(std::string fileName, std::string record = "record");
    void Saved(int recordsWritten);

private:
    std::string fileName_;
    std::string record_;
    std::string copy_;
    int read_ = kNotReadInPart;
    bool damaged_ = false;      // noted: read in part, or used unconverted
    bool unconverted_ = false;  // used unconverted and not read in part
};

}  // namespace nv
