#include "core/files/damaged_list_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/files/list_file_stream.h"
#include "core/lists/profile_list.h"

namespace nv {
namespace {

std::mutex& NotesLock() {
    static std::mutex lock;
    return lock;
}
struct TReadInPart {
    bool damaged = true;      // read in part; false: only used unconverted
    int records = -1;         // what the load kept; -1: not known
    std::string text;         // what the load says was read
    std::string unconverted;  // why an older file was used unconverted; empty: it was not
};
// The files read in part, by path.
std::map<std::string, TReadInPart>& Notes() {
    static std::map<std::string, TReadInPart> notes;
    return notes;
}
std::function<void(const std::string&)>& LogWriter() {
    static std::function<void(const std::string&)> write;
    return write;
}

// One name per file however it was spelt ("dir//users.lst", a relative name).
std::string NoteKey(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(fileName, ec);
    if (ec) p = fileName;
    return p.lexically_normal().string();
}

// Called inside a catch block of a load: the exception raised again, of the same kind, with added put
// after its message. Exceptions of other kinds pass on unchanged.
[[noreturn]] void RethrowWithText(const std::string& added) {
    try {
        throw;
    } catch (const EStreamUnexpectedEnd& e) {
        throw EStreamUnexpectedEnd(e.what() + added);
    } catch (const EStreamError& e) {
        throw EStreamError(e.what() + added);
    } catch (const EInOutError& e) {
        throw EInOutError(e.what() + added);
    } catch (const Exception& e) {
        throw Exception(e.what() + added);
    }
}

}  // namespace

std::function<void(const std::string&)> SetDamagedListLog(std::function<void(const std::string&)> write) {
    std::function<void(const std::string&)> before = std::move(LogWriter());
    LogWriter() = std::move(write);
    return before;
}

void WriteDamagedListLog(const std::string& line) {
    if (LogWriter()) {
        try {
            LogWriter()(line);
            return;
        } catch (const std::exception&) {
            // Said where someone may still read it.
        }
    }
    std::cerr << line << "\n";
}

namespace {
constexpr int kCopyNames = 100;

// The bytes kept under the first of name(1) to name(kCopyNames - 1) that is free or already holds them;
// no other file is written over. Empty when every name holds other bytes.
std::string KeepBytesUnderAFreeName(const std::string& bytes, const std::function<std::string(int)>& name) {
    for (int n = 1; n < kCopyNames; ++n) {
        const std::string at = name(n);
        if (FileExists(at)) {
            if (ReadWholeFile(at) == bytes) return at;
            continue;
        }
        WriteFileAtomic(at, bytes, 0600, true);
        return at;
    }
    return {};
}
}  // namespace

std::string KeepDamagedFileCopy(const std::string& fileName) {
    if (!FileExists(fileName)) return {};
    // Read as the load read it: a FIFO put in the list's place meanwhile is refused, not waited on.
    const std::string bytes = ReadWholeFile(fileName);
    if (bytes.empty()) return {};  // nothing to keep
    const std::string stem = ChangeFileExt(fileName, "");
    const std::string kept = KeepBytesUnderAFreeName(bytes, [&stem](int n) {
        return n == 1 ? stem + ".damaged.~nv" : stem + ".damaged-" + std::to_string(n) + ".~nv";
    });
    if (!kept.empty()) return kept;
    throw Exception("Cannot keep a copy of the damaged file \"" + fileName + "\": the names " + stem +
                    ".damaged.~nv to " + stem + ".damaged-" + std::to_string(kCopyNames - 1) + ".~nv are taken");
}

std::string KeepBackupCopy(const std::string& fileName, const std::string& extension) {
    const std::string refused = "The file \"" + fileName + "\" was not converted: no backup copy of it could be kept";
    std::string bytes;
    try {
        bytes = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        throw EInOutError(refused + " (" + e.what() + ")");
    }
    const std::string stem = ChangeFileExt(fileName, "");
    std::string kept;
    try {
        kept = KeepBytesUnderAFreeName(
            bytes, [&](int n) { return n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension; });
    } catch (const std::exception& e) {
        throw EInOutError(refused + " (" + e.what() + ")");
    }
    if (kept.empty())
        throw EInOutError(refused + " (the names " + stem + extension + " to " + stem + "-" +
                          std::to_string(kCopyNames - 1) + extension + " are taken)");
    return kept;
}

void NoteListReadInPart(const std::string& fileName, int recordsRead, const std::string& whatWasRead) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    Notes()[key] = TReadInPart{true, recordsRead, whatWasRead, {}};
}

std::string NoteListUnconverted(const std::string& fileName, int recordsRead, const std::string& why) {
    const std::string note = why + "\r\nThe list is used as the file holds it; the next save keeps its bytes beside it.";
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    const auto it = Notes().find(key);
    if (it == Notes().end()) {
        Notes()[key] = TReadInPart{false, recordsRead, {}, note};
    } else {
        it->second.records = recordsRead;
        it->second.unconverted = note;
    }
    return note;
}

std::string UnconvertedNote(const std::string& fileName) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    const auto it = Notes().find(key);
    return it == Notes().end() ? std::string() : it->second.unconverted;
}

bool ListDamaged(const std::string& fileName) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    const auto it = Notes().find(key);
    return it != Notes().end() && it->second.damaged;
}

void NoteListReadWhole(const std::string& fileName) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    Notes().erase(key);
}

bool ListReadInPart(const std::string& fileName) { return RecordsReadInPart(fileName) != kNotReadInPart; }

int RecordsReadInPart(const std::string& fileName) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    const auto it = Notes().find(key);
    return it == Notes().end() ? kNotReadInPart : it->second.records;
}

std::string ReadInPartNote(const std::string& fileName) {
    const std::string key = NoteKey(fileName);
    std::lock_guard<std::mutex> hold(NotesLock());
    const auto it = Notes().find(key);
    return it == Notes().end() ? std::string() : it->second.text;
}

namespace {

// n records of the kind record: "no test", "1 test", "4 tests".
std::string Records(int n, const std::string& record) {
    if (n <= 0) return "no " + record;
    return std::to_string(n) + " " + record + (n == 1 ? "" : "s");
}

// Why records read whole were left out, put after what was read: the file holds them, so they are
// neither missing nor unread. Nothing when none was.
std::string LeftOutText(int repeats, int blanks) {
    std::string text;
    const auto clause = [&text](int n, const char* one, const char* many) {
        if (n <= 0) return;
        text += n == 1 ? std::string("; 1 of them was left out: ") + one
                       : "; " + std::to_string(n) + " of them were left out: " + many;
    };
    clause(repeats, "its name or id repeats another record's", "the name or id of each repeats another record's");
    clause(blanks, "its name is blank", "their names are blank");
    return text;
}

// What the file gave before its records, joined to what is said of them.
std::string AfterBefore(const TReadInPartWords& words) { return words.before.empty() ? "" : words.before + " and "; }

// How the text ends: the file read to its end, or not.
std::string Ending(bool wholeFile, const TReadInPartWords& words) {
    if (wholeFile) return words.namesSave ? ". The next save keeps its bytes beside it." : ".";
    return words.namesSave ? ". Not read: the rest of the file; the next save keeps its bytes beside it."
                           : ". Not read: the rest of the file.";
}

}  // namespace

std::string ReadInPartText(int recordsRead, int recordsInFile, int64_t bytesRead, int64_t fileBytes, int repeats,
                           int blanks, const TReadInPartWords& words) {
    if (fileBytes <= 0) return {};  // an empty file holds nothing that could be lost
    // The records the file gave whole, those the list left out among them.
    const int held = std::max(recordsRead, 0) + repeats + blanks;
    const std::string leftOut = LeftOutText(repeats, blanks);
    const std::string announced = std::to_string(recordsInFile) + " " + words.record + "s it announces";
    std::string text = "\r\nRead: ";
    if (recordsInFile >= 0 && bytesRead >= fileBytes) {
        // The file ends cleanly: nothing was left unread.
        text += "all " + std::to_string(fileBytes) + " bytes of the file, which hold " + AfterBefore(words);
        if (held >= recordsInFile && recordsInFile > 0)
            text += recordsInFile == 1 ? "the 1 " + words.record + " it announces" : "the " + announced;
        else
            text += (held <= 0 ? std::string("none") : std::to_string(held)) + " of the " + announced;
        return text + leftOut + Ending(true, words);
    }
    if (held <= 0 && words.before.empty())
        text += "no " + words.record + " of the file's " + std::to_string(fileBytes) + " bytes";
    else
        // What came before the records was read even where none of them was: the bytes read say how far.
        text += AfterBefore(words) +
                (held <= 0 ? "no " + words.record : std::to_string(held) + " of " + std::to_string(recordsInFile) +
                                                         " " + words.record + "s") +
                ", the first " + std::to_string(bytesRead) + " of " + std::to_string(fileBytes) + " bytes" + leftOut;
    return text + Ending(false, words);
}

std::string LoadListFile(const std::string& fileName, const std::function<bool()>& load,
                         const std::function<std::string()>& readInPart, const std::function<int()>& recordsRead) {
    bool whole = false;
    try {
        whole = load();
    } catch (...) {
        const std::string text = readInPart();
        NoteListReadInPart(fileName, recordsRead(), text);
        RethrowWithText(text);
    }
    if (whole) {
        NoteListReadWhole(fileName);
        return {};
    }
    std::string text = readInPart();
    NoteListReadInPart(fileName, recordsRead(), text);
    return text;
}

bool TListFrame::Read(TFileStreamEx& s, int32_t count, bool last, const std::function<bool()>& read) {
    started_ = true;
    announced_ = count;
    read_ = 0;
    repeats_ = 0;
    blanks_ = 0;
    fault_.clear();
    end_ = s.Position();
    if (count < 0 && !last) return false;  // where the records end is not known: none is read
    int64_t left = count < 0 ? INT64_MAX : count;
    while (left > 0 && !s.AtEnd()) {
        --left;
        try {
            if (!read()) return false;
        } catch (const std::exception& e) {
            // Records a count announces are missing: the load fails. A count below 0 announced none.
            if (count >= 0) throw;
            fault_ = e.what();
            return false;
        }
        ++read_;
        end_ = s.Position();
    }
    if (count < 0 || left > 0) return false;
    return !last || s.AtEnd();
}

std::string TListFrame::ReadInPart(int kept, int64_t fileBytes, int64_t start, const TReadInPartWords& words) const {
    if (!started_) return ReadInPartText(kept, -1, start, fileBytes, 0, 0, words);
    if (announced_ >= 0 || fileBytes <= 0)
        return ReadInPartText(kept, announced_, end_, fileBytes, repeats_, blanks_, words);
    // A count below 0 announces nothing: the text says what the bytes held, after the fault of a record
    // that ended them.
    const int held = std::max(kept, 0) + repeats_ + blanks_;
    const std::string leftOut = LeftOutText(repeats_, blanks_);
    std::string text = (fault_.empty() ? "" : "\r\n" + fault_) + "\r\nRead: " + AfterBefore(words);
    text += Records(held, words.record);
    text += " of a file whose header announces " + std::to_string(announced_) + " " + words.record + "s, ";
    if (end_ >= fileBytes)
        return text + "all " + std::to_string(fileBytes) + " bytes of it" + leftOut + Ending(true, words);
    return text + "the first " + std::to_string(end_) + " of " + std::to_string(fileBytes) + " bytes" + leftOut +
           Ending(false, words);
}

std::string DamagedListSavedLine(const std::string& fileName, const std::string& copy, int written, int read,
                                 const std::string& record) {
    const auto count = [&record](int n) { return std::to_string(n) + " " + record + (n == 1 ? "" : "s"); };
    std::string what;
    if (written == read)
        what = written == 0 ? "with no " + record + "s, as none was read" : "with the " + count(written) + " read";
    else if (read < 0)
        what = "with " + count(written);
    else
        what = "with " + count(written) + " (" + std::to_string(read) + " read from it)";
    return "The damaged list file \"" + fileName + "\" was saved " + what + "; its former bytes are kept in \"" + copy +
           "\"";
}

std::string UnconvertedListSavedLine(const std::string& fileName, const std::string& copy) {
    return "The list file \"" + fileName + "\" was saved in the current format; its former bytes are kept in \"" +
           copy + "\"";
}

TListFileSave::TListFileSave(std::string fileName, std::string record)
    : fileName_(std::move(fileName)), record_(std::move(record)) {
    read_ = RecordsReadInPart(fileName_);
    damaged_ = read_ != kNotReadInPart;
    unconverted_ = damaged_ && !ListDamaged(fileName_);
    if (damaged_) copy_ = KeepDamagedFileCopy(fileName_);
}

void TListFileSave::Saved(int recordsWritten) {
    if (!damaged_) return;
    NoteListReadWhole(fileName_);
    damaged_ = false;
    if (copy_.empty()) return;
    // The file is saved; a log that cannot take the line does not turn that into a failure.
    WriteDamagedListLog(unconverted_ ? UnconvertedListSavedLine(fileName_, copy_)
                                     : DamagedListSavedLine(fileName_, copy_, recordsWritten, read_, record_));
}

}  // namespace nv
