#pragma once
// The ODBC log: one SQL statement per test record ([Logging] odbcLogSQLQuery with the test's macros),
// executed on the data source odbcLogSource. Failures go to the status bar and, gated by
// LogFailedActions and repeated at most every 10 minutes, to the system log; more than 20 in a row
// pause the ODBC log for 10 minutes.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

class TCustomTest;

void WriteODBCLog(TCustomTest& test);
// Clears the error state (the Options dialog calls it when it saves the settings).
void ResetODBCLogErrors();

struct TOdbcLogState {
    std::string LastError;        // last error text reported to the system log
    TDateTime LastReported = 0;   // when it was reported
    TDateTime PausedUntil = 0;    // no statements before this time
    int32_t ConsecutiveErrors = 0;
};
const TOdbcLogState& OdbcLogState();

// The statement for a test: the query's test macros replaced, each inserted value with its single
// quotes doubled, so a value placed between the query's quotes stays one SQL literal. The query's own
// text is not touched.
// Covers %DateTime%, %TestName%, %Status% and %Reply% (any letter case) until the message macro
// pipeline takes over with the same quoting.
std::string ExpandOdbcLogQuery(const std::string& query, const TCustomTest& test);
// Doubles every single quote.
std::string QuoteSqlValue(const std::string& value);

}  // namespace nv
