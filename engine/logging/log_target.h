#pragma once
// One log file of a given kind, kept from one record to the next: each record starts by creating or
// opening it (which takes the writers' lock unless it is still held) and writes; the dispatcher lets the
// lock go when a burst of records is over (the file stays open). The dispatcher (engine/logging/logging.h) decides which file and whether to create or append;
// each kind lays out the record in its own file (log_html, log_text, log_dbf).
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/logging/log_file.h"
#include "engine/logging/log_palette.h"
#include "engine/logging/log_record.h"

namespace nv {

struct TLogTargetContext {
    std::string FileName;
    bool SystemLog = false;  // the separate system log (HTML: its two-column header)
    TLogPalette Palette;
    TDateTime Now = 0;
    // The record may wait in memory until the lock goes (when the event loop of the thread that writes
    // comes round), to go out in one write with the others of the burst; kinds that overwrite their end
    // write at once.
    bool Hold = false;
};

class TLogTarget {
public:
    virtual ~TLogTarget() = default;
    // Creates (or empties) the file and writes its header. A file another writer made or started over
    // meanwhile, holding fewer than keepBelow bytes, is appended to instead (see TLogFile::Create).
    virtual TLogStart Create(const TLogTargetContext& context, int64_t keepBelow) = 0;
    // Opens the existing file (onDisk is what its name shows now) for another record; false when it
    // cannot.
    virtual bool OpenForAppend(const TLogTargetContext& context, const TLogFileState& onDisk) = 0;
    // Writes one record; failures of plain files raise EInOutError. After a failure the dispatcher
    // destroys the target, which releases the file whatever happened.
    virtual void Write(const TLogTargetContext& context, const TLogRecord& record) = 0;
    // Whether the writers' lock is still held from the last record.
    virtual bool LockHeld() const = 0;
    // The file held as the records written so far left it (no other writer that locks can have changed it
    // while the lock is held); Exists is false when none is held.
    virtual TLogFileState HeldState() const = 0;
    // Other writers may go on once the held records are written; the file stays open. Called with the
    // dispatcher's list locked, so it shows nothing itself: a failure is kept for TakeReleaseError.
    virtual void ReleaseLock() = 0;
    // The failure of the last ReleaseLock (empty when none), which the dispatcher shows once the list is
    // free again.
    virtual std::string TakeReleaseError() { return {}; }
};

std::unique_ptr<TLogTarget> MakeHtmlLogTarget();
std::unique_ptr<TLogTarget> MakeTextLogTarget();
std::unique_ptr<TLogTarget> MakeDbfLogTarget();

}  // namespace nv
