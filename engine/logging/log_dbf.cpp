#include "engine/logging/log_dbf.h"

#include <charconv>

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

class TDbfLogTarget : public TLogTarget {
public:
    explicit TDbfLogTarget(const TLogTargetContext& context) { table_.FileName = context.FileName; }
    bool Create() override {
        try {
            SetDbfLogFields(table_);
            table_.CreateTable();
            table_.Open();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    bool OpenForAppend() override {
        try {
            table_.Open();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    void Write(const TLogRecord& record) override {
        WriteDbfLogRecord(table_, record);
        table_.Close();
    }

private:
    TDbf table_;
};

}  // namespace

std::unique_ptr<TLogTarget> MakeDbfLogTarget(const TLogTargetContext& context) {
    return std::make_unique<TDbfLogTarget>(context);
}

}  // namespace nv
