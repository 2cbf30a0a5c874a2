#pragma once
// Where every log record of the monitor goes: the common log (test records and, by default, system
// messages), the separate system log, the tests' private logs and the ODBC log. Log files stay open
// between records (the writers' lock is held for a burst of records and let go when the event loop comes
// back round, so other monitors may write the same log). The first record of each burst looks the name
// up again, so a log renamed, removed or replaced by a rotation, or started over at the size limit, is
// followed by a new file of the configured name. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "core/files/log_format.h"

namespace nv {

class TCustomTest;

// A test record when test is given (message unused), else the system message. System messages go to the
// separate system log when [Logging] SysLogSameFile is off and SysLogFileName is set, else to the common
// log; test records go to the common log and then to the ODBC log when it is on.
void WriteLog(const std::string& message, TCustomTest* test = nullptr);
// A record in a private log: nothing when fileName is empty; date macros in the name are expanded, the
// kind follows the unexpanded name.
void WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName);

// The common log's name now: by [Norvan] LogNameMethod, LogFileName, LogFile2Name with its date macro,
// or empty (logging disabled).
std::string CommonLogName();
// By the extension, in any case: ".htm"/".html" HTML, ".dbf" DBF, anything else text.
TLogKind LogKindOfFile(const std::string& fileName);

// Writes one record into fileName, creating the file (or starting it over at the size limit, by
// [Norvan] LogOverMode) as needed. A file that cannot be created or opened puts an error into the status
// bar and the record is lost; write errors of text and HTML logs raise EInOutError. Nothing happens for
// an empty name or the plug-in kind.
void WriteLogRecord(const std::string& message, TCustomTest* test, const std::string& fileName, uint8_t kind,
                    bool noSizeLimit, bool systemLog);

// Lets every log file kept open go (at exit, or before another program must find them closed).
void CloseLogFiles();
// Lets the writers' lock of every log file go (the files stay open). Runs by itself once the event loop
// comes back round after records were written.
void ReleaseLogLocks();

// Called with the record's test (none for a system message) after a record created the common log;
// the monitor fills it to write the current states of the tests into the new log.
extern std::function<void(TCustomTest*)> OnNewCommonLog;

// The main window's status bar; by default texts go nowhere.
using TLogStatusHandler = std::function<void(const std::string&)>;
void SetLogStatusHandler(TLogStatusHandler handler);
void ShowLogStatus(const std::string& text);
// "Error: " + text in the status bar.
void ShowLogError(const std::string& text);

}  // namespace nv
