#include "engine/logging/log_text.h"

#include <exception>
#include <utility>

#include "core/files/log_format.h"
#include "engine/logging/log_file.h"
#include "engine/logging/log_target.h"

namespace nv {

namespace {

// Appends the name, escaped, padded with blanks to width characters (UTF-8 continuation bytes do not
// count); longer names as they are.
void AppendPaddedName(std::string& out, const std::string& name) {
    const size_t from = out.size();
    EscapeLogText(out, name);
    int chars = 0;
    for (size_t i = from; i < out.size(); ++i)
        if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) ++chars;
    if (chars < kTextLogNameWidth) out.append(size_t(kTextLogNameWidth - chars), ' ');
}

}  // namespace

std::string TextLogRecord(const TLogRecord& r) {
    // Appended in place: the record is written for every result, and a temporary per field cost more
    // than the write itself.
    std::string out;
    out.reserve(128 + r.Message.size() + r.TestName.size() + r.Reply.size() + r.MethodText.size());
    out += '[';
    out += LogDateTimeText(r.Time);
    out += ']';
    out += kTextLogSeparator;
    if (r.System) {
        // A message with line breaks (server and socket errors often have them) would split the record.
        out += kTextLogSystemTag;
        out += kTextLogSeparator;
        EscapeLogText(out, r.Message);
    } else {
        out += kTextLogTestTag;
        out += kTextLogSeparator;
        // The name and the method's text are escaped like the reply: a name can hold a TAB or a line
        // break (a list file's, an agent's process), which would move every later field of the record.
        AppendPaddedName(out, r.TestName);
        out += kTextLogSeparator;
        out += r.StatusName;
        out += kTextLogSeparator;
        EscapeLogText(out, r.Reply);
        out += kTextLogSeparator;
        EscapeLogText(out, r.MethodText);
    }
    out += kLogLineEnd;
    return out;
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
    void Write(const TLogTargetContext& c, const TLogRecord& record) override {
        file_.Write(TextLogRecord(record), c.Hold);
    }
    bool LockHeld() const override { return file_.LockHeld(); }
    TLogFileState HeldState() const override { return file_.HeldState(); }
    void ReleaseLock() override {
        try {
            file_.ReleaseLock();
        } catch (const std::exception& e) {
            // The held records are lost with the file let go; the next record opens it again.
            releaseError_ = e.what();
        }
    }
    std::string TakeReleaseError() override { return std::exchange(releaseError_, {}); }

private:
    std::string releaseError_;
    // Append-only: a record is one write at the end, whole, whoever else appends.
    TLogFile file_{true};
};

}  // namespace

std::unique_ptr<TLogTarget> MakeTextLogTarget() {
    return std::make_unique<TTextLogTarget>();
}

}  // namespace nv
