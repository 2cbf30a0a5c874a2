#pragma once
// Writing the event log. On this system an event goes to the journal with its id as a field, to the
// local syslog where no journal runs, and an event meant for another computer goes to that computer's
// syslog as one UDP line. Callers see only EventLog; tests can install their own.
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

// Event types as the callers number them.
enum EventType : uint16_t {
    EVENTLOG_SUCCESS = 0,
    EVENTLOG_ERROR_TYPE = 1,
    EVENTLOG_WARNING_TYPE = 2,
    EVENTLOG_INFORMATION_TYPE = 4,
    EVENTLOG_AUDIT_SUCCESS = 8,
    EVENTLOG_AUDIT_FAILURE = 16,
};

// Every event the program writes about itself carries this id and category 0.
constexpr uint32_t kNorvanEventId = 1002;

// An event that could not be written; the message is the system's reason.
class EEventLogError : public Exception {
public:
    using Exception::Exception;
};

// The log could not be opened (the other computer's name does not resolve, no socket could be made):
// nothing was offered to it.
class EEventLogOpenError : public EEventLogError {
public:
    using EEventLogError::EEventLogError;
};

struct EventRecord {
    std::string computer;  // empty: this computer
    std::string source;    // the registered source name, e.g. "NorvanService"
    uint16_t type = EVENTLOG_INFORMATION_TYPE;
    uint16_t category = 0;
    uint32_t eventId = kNorvanEventId;
    std::string text;
    // The syslog identifier (tag) of this event; empty: the log's own. The event-log action names its
    // own event source here.
    std::string identifier;
};

class EventLog {
public:
    virtual ~EventLog() = default;
    // Writes one event; throws EEventLogError when it cannot.
    virtual void Write(const EventRecord& record) = 0;
};

// The syslog severity of an event type: error -> LOG_ERR, warning -> LOG_WARNING, audit failure ->
// LOG_NOTICE, information and everything else -> LOG_INFO.
int EventPriority(uint16_t type);

// True when the computer name means this computer: empty, ".", "localhost" or this host's name (with
// or without its domain, leading backslashes ignored). An address is always another computer.
bool IsThisComputer(const std::string& computer);

struct SystemEventLogOptions {
    std::string identifier;                     // SYSLOG_IDENTIFIER and syslog tag; empty: the program's name
    bool useJournal = true;                     // off: straight to the local syslog socket
    std::string syslogSocket = "/dev/log";      // the local syslog socket
    uint16_t remotePort = 514;                  // the other computer's syslog port
};

// The journal, the local syslog or a remote syslog, chosen per event as described above.
class SystemEventLog : public EventLog {
public:
    explicit SystemEventLog(SystemEventLogOptions options = {});
    void Write(const EventRecord& record) override;
    const std::string& Identifier() const { return options_.identifier; }

private:
    SystemEventLogOptions options_;
};

// Standard error is the last place an event can go when the event log refuses it. The first time, one
// line says that no system log is reachable and why; every event is then printed plainly on a line of
// its own ("<source>: <text>"), without the reason repeated. Any thread.
void WriteEventToStandardError(const EventRecord& record, const std::string& reason);

// The event log in force (a SystemEventLog with default options until one is installed).
EventLog& CurrentEventLog();
void SetEventLog(EventLog* log);  // nullptr restores the default; the caller keeps the object alive

}  // namespace nv
