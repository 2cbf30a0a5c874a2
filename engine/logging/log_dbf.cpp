#include "engine/logging/log_dbf.h"

#include <charconv>
#include <chrono>
#include <thread>
#include <utility>

#include "core/base/exceptions.h"
#include "core/files/log_format.h"
#include "engine/logging/log_target.h"

namespace nv {

namespace {

// Field numbers in kDbfLogColumns.
enum : int { fDate, fTime, fSysMsg, fHost, fStatusCod, fStatusStr, fReply, fReplyTime, fDiskSpace, fTestMethod };

TFieldType FieldTypeOfColumn(const TDbfLogColumn& c) {
    switch (c.Type) {
        case 'D': return TFieldType::ftDate;
        case 'L': return TFieldType::ftBoolean;
        case 'N': return c.Width <= 6 ? TFieldType::ftSmallint : c.Width <= 11 ? TFieldType::ftInteger : TFieldType::ftLargeint;
        default: return TFieldType::ftString;
    }
}

}  // namespace

void SetDbfLogFields(TDbf& table) {
    table.FieldDefs.clear();
    for (const TDbfLogColumn& c : kDbfLogColumns) table.AddFieldDef(c.Name, FieldTypeOfColumn(c), c.Width);
}

TDbfLogReplyNumbers DbfLogReplyNumbers(const std::string& reply) {
    TDbfLogReplyNumbers out;
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || blank == 0) return out;
    int64_t n = 0;
    const char* first = reply.data();
    const char* last = reply.data() + blank;
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last) return out;
    if (reply.find(" ms") != std::string::npos) out.ReplyTime = n;
    const struct { const char* unit; int64_t factor; } units[] = {
        {" Kb", int64_t(1) << 10}, {" Mb", int64_t(1) << 20}, {" Gb", int64_t(1) << 30}};
    for (const auto& u : units) {
        if (reply.find(u.unit) == std::string::npos) continue;
        int64_t bytes = 0;
        // A product beyond 64 bits would store a wrong number: the field stays empty instead.
        if (__builtin_mul_overflow(n, u.factor, &bytes)) out.DiskSpace.reset();
        else out.DiskSpace = bytes;
    }
    return out;
}

void WriteDbfLogRecord(TDbf& t, const TLogRecord& r) {
    t.Append();
    t.Fields(fDate).SetAsDateTime(DateOf(r.Time));
    t.Fields(fTime).SetAsString(FormatDateTime(kDbfLogTimeFormat, r.Time));
    t.Fields(fSysMsg).SetAsBoolean(r.System);
    t.Fields(fHost).SetAsString(r.System ? r.Message : r.TestName);
    if (!r.System) {
        t.Fields(fStatusCod).SetAsInteger(r.Status);
        t.Fields(fStatusStr).SetAsString(r.StatusName);
        t.Fields(fTestMethod).SetAsString(r.MethodText);
        try {
            t.Fields(fReply).SetAsString(r.Reply);
            const TDbfLogReplyNumbers n = DbfLogReplyNumbers(r.Reply);
            if (n.ReplyTime) t.Fields(fReplyTime).SetAsInteger(*n.ReplyTime);
            if (n.DiskSpace) t.Fields(fDiskSpace).SetAsInteger(*n.DiskSpace);
        } catch (const Exception&) {
            // The record is still written, with the reply and its numbers empty.
            for (int f : {fReply, fReplyTime, fDiskSpace}) t.Fields(f).Clear();
        }
    }
    t.Post();
}

namespace {

// The table stays open between records with its header in memory; a record takes the table's lock unless
// it is still held from the record before (reading the record count again, in case another monitor
// appended meanwhile) and appends. The header with the new count is written when the lock goes (the end
// of a burst of records) or the table is closed: another monitor, which reads the count after taking the
// lock, always finds it right, and a reader that does not lock finds it right between bursts.
class TDbfLogTarget : public TLogTarget {
public:
    TLogStart Create(const TLogTargetContext& c, int64_t keepBelow) override {
        // Another monitor may have made or started over the table since the name was looked up.
        const TLogFileState now = StatLogFile(c.FileName);
        if (now.Exists && now.Size > 0 && now.Size < keepBelow)
            return OpenForAppend(c, now) ? TLogStart::Appending : TLogStart::Failed;
        table_.Close();
        locked_ = false;
        table_.FileName = c.FileName;
        // Two monitors may start the table at once. Whether it is still to be made is decided under its
        // lock: the one that comes second appends to the table the first made instead of emptying it.
        // The lock is dropped between making and opening the table, and the other one may be inside a
        // record then: both wait for it a little, as the records do.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogLockWaitMs);
        for (;;) {
            try {
                SetDbfLogFields(table_);
                if (!table_.CreateTable(keepBelow))
                    return OpenForAppend(c, StatLogFile(c.FileName)) ? TLogStart::Appending : TLogStart::Failed;
                table_.Open();
                locked_ = true;
                table_.TableFile().Identity(device_, inode_);
                return TLogStart::Created;
            } catch (const EInOutError&) {
                // Locked by another monitor (making it, or writing its first records into it); a file
                // that could not be made at all is no reason to wait.
                table_.Close();
                locked_ = false;
                if (!StatLogFile(c.FileName).Exists || std::chrono::steady_clock::now() >= end)
                    return TLogStart::Failed;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } catch (const std::exception&) {
                table_.Close();
                locked_ = false;
                return TLogStart::Failed;
            }
        }
    }
    bool OpenForAppend(const TLogTargetContext& c, const TLogFileState& onDisk) override {
        try {
            if (table_.Active() && onDisk.Exists && onDisk.Device == device_ && onDisk.Inode == inode_) {
                if (locked_) {
                    // Held since the last record: the count in memory holds unless someone who does not
                    // lock changed the file.
                    const TDbfFile& f = table_.TableFile();
                    if (onDisk.Size == f.HeaderLength() + f.RecordCount() * f.RecordLength() + 1) return true;
                    ReleaseLock();
                }
                if ((locked_ = table_.TryLock())) return true;
                // Another writer is inside a record: wait for it a little, as the plain logs do.
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogLockWaitMs);
                while (std::chrono::steady_clock::now() < end) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    if ((locked_ = table_.TryLock())) return true;
                }
                return false;
            }
            // An empty file is a table another monitor is about to make (or failed to): it is made here
            // unless that one has made it meanwhile.
            if (onDisk.Exists && onDisk.Size == 0) return Create(c, INT64_MAX) != TLogStart::Failed;
            table_.Close();
            locked_ = false;
            table_.FileName = c.FileName;
            OpenWithin(kLogLockWaitMs);
            locked_ = true;
            table_.TableFile().Identity(device_, inode_);
            return true;
        } catch (const std::exception&) {
            table_.Close();
            locked_ = false;
            return false;
        }
    }
    void Write(const TLogTargetContext&, const TLogRecord& record) override {
        headerDue_ = true;
        WriteDbfLogRecord(table_, record);
    }
    bool LockHeld() const override { return locked_; }
    std::string TakeReleaseError() override { return std::exchange(releaseError_, {}); }
    TLogFileState HeldState() const override {
        TLogFileState s;
        if (!table_.Active()) return s;
        const TDbfFile& f = table_.TableFile();
        s.Exists = true;
        s.Size = f.HeaderLength() + f.RecordCount() * f.RecordLength() + 1;  // with the end-of-file mark
        s.Device = device_;
        s.Inode = inode_;
        return s;
    }
    void ReleaseLock() override {
        if (locked_ && headerDue_ && table_.Active()) {
            try {
                table_.FlushHeader();
            } catch (const std::exception& e) {
                // The records are in the table; the count is repaired from the table's length when it is
                // next opened.
                releaseError_ = "Cannot write the header of log file \"" + table_.FileName + "\": " + e.what();
            }
        }
        headerDue_ = false;
        table_.Unlock();
        locked_ = false;
    }

private:
    // Opening takes the lock at once or fails; another monitor holds it only for one record.
    void OpenWithin(int waitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            try {
                table_.Open();
                return;
            } catch (const EInOutError&) {
                if (std::chrono::steady_clock::now() >= end) throw;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }

    TDbf table_;
    bool locked_ = false;
    bool headerDue_ = false;  // records were appended since the header was last written
    std::string releaseError_;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

}  // namespace

std::unique_ptr<TLogTarget> MakeDbfLogTarget() {
    return std::make_unique<TDbfLogTarget>();
}

}  // namespace nv
