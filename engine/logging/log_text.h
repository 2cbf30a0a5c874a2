#pragma once
// The text log: one line per record, fields joined by TAB, ended by CR LF; no header.
#include <string>

#include "engine/logging/log_record.h"

namespace nv {

// "[" date-time "]" TAB "Sys" TAB message, or "[" date-time "]" TAB "   " TAB name padded to 20
// characters TAB status name TAB reply TAB method text. Line breaks and TABs inside the message, the
// name, the reply and the method text are escaped (EscapeLogText), so a record stays one line of its
// fields.
std::string TextLogRecord(const TLogRecord& record);

}  // namespace nv
