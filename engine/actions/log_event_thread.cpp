// One event-log record in a worker thread: the journal (or syslog) here, another computer's syslog there.
#include <exception>

#include "engine/actions/action_threads.h"
#include "engine/cycle/service_logon.h"
#include "platform/event_log.h"

namespace nv {

namespace {

uint16_t EventTypeOf(int type) {
    switch (type) {
        case 0: return EVENTLOG_ERROR_TYPE;
        case 1: return EVENTLOG_WARNING_TYPE;
        case 2: return EVENTLOG_INFORMATION_TYPE;
        case 3: return EVENTLOG_AUDIT_SUCCESS;
        case 4: return EVENTLOG_AUDIT_FAILURE;
        default: return EVENTLOG_SUCCESS;
    }
}

}  // namespace

TLogEventThread::TLogEventThread(std::string computer, std::string source, int eventType, int category, int eventId,
                                 std::string description, std::string user, std::string password)
    : Computer(std::move(computer)),
      Source(std::move(source)),
      Description(std::move(description)),
      User(std::move(user)),
      Password(std::move(password)),
      EventType(eventType),
      Category(category),
      EventId(eventId) {}

void TLogEventThread::Execute() {
    TServiceUserScope asUser(ServiceUser());
    // The system log is written as text or as HTML by its own writer, which escapes what it needs: the
    // place is written plain (an escaped form would show its entities in the HTML log).
    const std::string place = Computer.empty() ? " on <local computer>." : " on " + Computer + ".";
    EventRecord record;
    record.computer = Computer;
    record.source = Source;
    record.identifier = Source;
    record.type = EventTypeOf(EventType);
    record.category = static_cast<uint16_t>(Category);
    record.eventId = static_cast<uint32_t>(EventId);
    record.text = Description;
    try {
        CurrentEventLog().Write(record);
    } catch (const EEventLogOpenError& e) {
        Pass("Error: Cannot open NT Event Log" + place + "\r\n" + e.what(), true);
    } catch (const std::exception& e) {
        Pass("Error: Cannot log event" + place + "\r\n" + e.what(), true);
    }
}

void StartEventLogWrite(const std::string& computer, const std::string& source, int eventType,
                        const std::string& user, const std::string& password, const std::string& description,
                        int eventId, int category) {
    TActionThread::Start(
        std::make_unique<TLogEventThread>(computer, source, eventType, category, eventId, description, user, password));
}

}  // namespace nv
