#pragma once
// An in-memory event log for unit tests: entries oldest first, each with the fields a reader gives.
// Cursors are "s=<SeqnumId>;i=<Sequence in hex>" unless an entry brings its own.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/event_log_reader.h"

namespace nv {

class FakeEventLog {
public:
    // Appends an entry; it gets the next sequence number and a cursor when it has none.
    void Add(EventLogEntry entry);
    std::vector<EventLogEntry> Entries() const;
    // A reader over the entries as they are now.
    std::unique_ptr<EventLogReader> Open() const;
    // Open raises this text instead when set.
    void FailOpen(std::string message);

private:
    mutable std::mutex mutex_;
    std::vector<EventLogEntry> entries_;
    uint64_t next_ = 1;
    std::string openError_;
};

}  // namespace nv
