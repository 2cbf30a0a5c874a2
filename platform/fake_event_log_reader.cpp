/*
 * Keeps event-log entries in memory and hands out readers that walk them from the newest back.
 * Each reader owns a copy taken under the lock, so entries added later do not appear in it and it
 * needs no locking itself.
 */
#include "platform/fake_event_log_reader.h"

#include <cstdio>

namespace nv {

namespace {

class FakeEventLogReader final : public EventLogReader {
public:
    explicit FakeEventLogReader(std::vector<EventLogEntry> entries) : entries_(std::move(entries)) {}
    bool Newest() override {
        at_ = entries_.size();
        // With three entries at_ goes from 3 to 2, the last index, and the result is true. With
        // none the result is false and at_ wraps to the largest size_t, which the range checks in
        // the other methods treat as no current entry.
        return at_-- > 0;
    }
    bool Older() override {
        if (at_ == 0 || at_ >= entries_.size()) return false;
        --at_;
        return true;
    }
    EventLogEntry Entry() override {
        if (at_ >= entries_.size()) throw EEventLogReadError("No current entry");
        return entries_[at_];
    }
    bool IsAt(const std::string& cursor) override { return at_ < entries_.size() && entries_[at_].Cursor == cursor; }

private:
    std::vector<EventLogEntry> entries_;
    size_t at_ = 0;
};

}  // namespace

void FakeEventLog::Add(EventLogEntry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entry.SeqnumId.empty()) entry.SeqnumId = "fake";
    // Zero means no number was given. Numbering continues from a given one: after an entry with 10
    // the next gets 11.
    if (entry.Sequence == 0) entry.Sequence = next_;
    next_ = entry.Sequence + 1;
    // Built last because it uses the two fields filled in above: "fake" and 10 give "s=fake;i=a".
    if (entry.Cursor.empty()) {
        char i[32];
        std::snprintf(i, sizeof i, "%llx", static_cast<unsigned long long>(entry.Sequence));
        entry.Cursor = "s=" + entry.SeqnumId + ";i=" + i;
    }
    entries_.push_back(std::move(entry));
}

std::vector<EventLogEntry> FakeEventLog::Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::unique_ptr<EventLogReader> FakeEventLog::Open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openError_.empty()) throw EEventLogReadError(openError_);
    return std::make_unique<FakeEventLogReader>(entries_);
}

void FakeEventLog::FailOpen(std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    openError_ = std::move(message);
}

}  // namespace nv
