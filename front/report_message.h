#pragma once
// Messages that are not part of a dialog of their own: a message box in application mode, an event-log
// entry (source "NorvanService", id 1002, category 0) in service mode, where no box may appear.
#include <cstdint>
#include <string>

#include "platform/event_log.h"

namespace nv {

// In service mode writes the event; otherwise shows the text through the prompt (the other arguments
// are then ignored). Never raises: an event that cannot be written is dropped.
void ReportMessage(const std::string& message, uint16_t eventType = EVENTLOG_ERROR_TYPE, uint16_t category = 0,
                   uint32_t eventId = kNorvanEventId);

// The same for the program's own lines, which may be many (what the start-up says of its list files): a
// box shows them whole, in its details when they are more than a box holds.
void ReportMessageWhole(const std::string& message, uint16_t eventType = EVENTLOG_ERROR_TYPE, uint16_t category = 0,
                        uint32_t eventId = kNorvanEventId);

// An event of the monitor in the event log, whatever the mode (the service's life-cycle records).
void WriteServiceEvent(const std::string& text, uint16_t eventType);

}  // namespace nv
