#pragma once
// The text log: one line per record, fields joined by TAB, ended by CR LF; no header.
#include <string>

#include "engine/logging/log_record.h"

namespace nv {

// "[" date-time "]" TAB "Sys" TAB message, or "[" date-time "]" TAB "   " TAB name padded to 20
// characters TAB status name TAB reply TAB method text. Line breaks and TABs inside the message and
// the reply are escaped (EscapeLogText), so a record stays one line.
std::string TextLogRecord(const TLogRecord& record);

}  // namespace nv
