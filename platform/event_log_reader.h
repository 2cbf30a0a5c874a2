#pragma once
// Reading the event log for the event-log test. On this system the log is the journal: a reader opens
// the log of a computer, walks back from the newest entry and gives each entry's fields and its
// position (cursor and sequence number). Journals have cursors, not record numbers, so nothing here
// counts entries. Callers see only EventLogReader; tests can install an in-memory log instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

// A log that cannot be opened or read; the message is the reason.
class EEventLogReadError : public Exception {
public:
    using Exception::Exception;
};

struct EventLogEntry {
    int64_t RealtimeUsec = 0;   // when it was written, microseconds since 1970 UTC
    std::string Source;         // EVENT_SOURCE, else SYSLOG_IDENTIFIER
    std::string Computer;       // _HOSTNAME
    std::string User;           // the account of _UID, "n/a" when absent or unknown
    uint32_t Type = 0;          // 1 error, 2 warning, 4 information, 8 success audit, 16 failure audit
    uint32_t EventId = 0;       // EVENT_ID, 0 when absent
    std::string Description;    // MESSAGE
    std::string Cursor;         // names this entry in this journal
    std::string SeqnumId;       // the sequence the number below counts in (the cursor's "s=")
    uint64_t Sequence = 0;      // the entry's sequence number (the cursor's "i=")
};

class EventLogReader {
public:
    virtual ~EventLogReader() = default;
    // To the newest entry; false when the log has none.
    virtual bool Newest() = 0;
    // One entry older; false when the current entry is the oldest.
    virtual bool Older() = 0;
    // The fields of the current entry.
    virtual EventLogEntry Entry() = 0;
    // True when the current entry is the one the cursor names.
    virtual bool IsAt(const std::string& cursor) = 0;
};

// The journal of this computer or the collected journal of another, narrowed by the log name:
// empty, "Application" or "System": the whole journal; "Security": audit entries; an absolute path:
// that journal file or folder. Another computer's entries are read from remoteFolder (where the journal
// receiver keeps them), or from the path given as the log, limited to entries whose _HOSTNAME is the
// computer. Throws EEventLogReadError when there is nothing to open.
std::unique_ptr<EventLogReader> OpenJournalLog(const std::string& computer, const std::string& log,
                                               const std::string& remoteFolder = "/var/log/journal/remote");

using EventLogOpener =
    std::function<std::unique_ptr<EventLogReader>(const std::string& computer, const std::string& log)>;
// The log of a computer through the installed opener (the journal unless one is installed). Any thread.
std::unique_ptr<EventLogReader> OpenEventLog(const std::string& computer, const std::string& log);
void SetEventLogOpener(EventLogOpener opener);  // an empty opener restores the journal

}  // namespace nv
