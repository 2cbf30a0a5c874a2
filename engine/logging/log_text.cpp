#include "engine/logging/log_text.h"

#include "core/files/log_format.h"
#include "engine/logging/log_file.h"
#include "engine/logging/log_target.h"

namespace nv {

namespace {

// Pads with blanks to width characters (UTF-8 continuation bytes do not count); longer texts unchanged.
std::string PadName(const std::string& name) {
    int chars = 0;
    for (unsigned char c : name)
        if ((c & 0xC0) != 0x80) ++chars;
    return chars >= kTextLogNameWidth ? name : name + std::string(size_t(kTextLogNameWidth - chars), ' ');
}

}  // namespace

std::string TextLogRecord(const TLogRecord& r) {
    std::string out = "[" + LogDateTimeText(r.Time) + "]";
    out += kTextLogSeparator;
    if (r.System) {
        // A message with line breaks (server and socket errors often have them) would split the record.
        out += kTextLogSystemTag;
        out += kTextLogSeparator;
        out += EscapeLogText(r.Message);
    } else {
        out += kTextLogTestTag;
        for (const std::string& field : {PadName(r.TestName), r.StatusName, EscapeLogText(r.Reply), r.MethodText}) {
            out += kTextLogSeparator;
            out += field;
        }
    }
    return out + kLogLineEnd;
}

namespace {

class TTextLogTarget : public TLogTarget {
public:
    TLogStart Create(const TLogTargetContext& c, int64_t keepBelow) override {
        return file_.Create(c.FileName, keepBelow, false);
    }
    bool OpenForAppend(const TLogTargetContext& c, const TLogFileState& onDisk) override {
        return file_.OpenForAppend(c.FileName, onDisk, false);
    }
    void Write(const TLogTargetContext&, const TLogRecord& record) override { file_.Write(TextLogRecord(record)); }
    bool LockHeld() const override { return file_.LockHeld(); }
    TLogFileState HeldState() const override { return file_.HeldState(); }
    void ReleaseLock() override { file_.ReleaseLock(); }

private:
    // Append-only: a record is one write at the end, whole, whoever else appends.
    TLogFile file_{true};
};

}  // namespace

std::unique_ptr<TLogTarget> MakeTextLogTarget() {
    return std::make_unique<TTextLogTarget>();
}

}  // namespace nv
