#pragma once
// The names the event-log pickers offer: the logs of a computer and the sources of one of its logs. On
// this system a log is a view of the journal (platform/event_log_reader.h): every computer whose entries
// can be read has "Application", "Security" and "System"; the sources of a log are the distinct source
// names (EVENT_SOURCE, else SYSLOG_IDENTIFIER) of its entries.
#include <string>
#include <vector>

namespace nv {

// The log names of computer ("", "<local computer>" or this host: this computer; "\\name" or "name":
// that computer's entries in the collected journal) into strings (replaced). False, strings untouched,
// when the computer's log cannot be opened or holds no entry of it.
bool ListEventLogs(const std::string& computer, std::vector<std::string>& strings);

// The sorted distinct source names of logName on computer into strings (replaced). False, strings
// untouched, when the log cannot be opened or read.
bool ListEventLogSources(const std::string& computer, const std::string& logName, std::vector<std::string>& strings);

}  // namespace nv
