/*
 * Routes a message by ServiceMode: to the event log when it is set, otherwise to a dialog of the
 * current prompt. The two report functions differ only in which dialog call they make.
 * WriteServiceEvent goes to the log in either mode.
 */
#include "front/report_message.h"

#include "core/base/prompt.h"
#include "front/app_state.h"

namespace nv {
namespace {

void WriteEvent(const std::string& text, uint16_t type, uint16_t category, uint32_t eventId) {
    EventRecord r;
    r.source = kServiceName;
    r.type = type;
    r.category = category;
    r.eventId = eventId;
    r.text = text;
    // A std::exception from the log stops here, so a failed write does not itself reach the
    // caller.
    try {
        CurrentEventLog().Write(r);
    } catch (const std::exception& e) {
        // Neither journal nor syslog takes it: standard error is the last place someone may read it.
        WriteEventToStandardError(r, e.what());
    }
}

// Any type other than error or warning, unknown values included, gets the information box.
TMsgDlgType BoxType(uint16_t eventType) {
    return eventType == EVENTLOG_ERROR_TYPE     ? TMsgDlgType::mtError
           : eventType == EVENTLOG_WARNING_TYPE ? TMsgDlgType::mtWarning
                                                : TMsgDlgType::mtInformation;
}

}  // namespace

void WriteServiceEvent(const std::string& text, uint16_t eventType) {
    WriteEvent(text, eventType, 0, kNorvanEventId);
}

void ReportMessage(const std::string& message, uint16_t eventType, uint16_t category, uint32_t eventId) {
    if (ServiceMode) {
        WriteEvent(message, eventType, category, eventId);
        return;
    }
    // The dialog has no place for category and eventId, so they are dropped here.
    CurrentPrompt().MessageDlg(message, BoxType(eventType), mbOK);
}

void ReportMessageWhole(const std::string& message, uint16_t eventType, uint16_t category, uint32_t eventId) {
    if (ServiceMode) {
        WriteEvent(message, eventType, category, eventId);
        return;
    }
    CurrentPrompt().MessageDlgWhole(message, BoxType(eventType), mbOK);
}

}  // namespace nv
