/*
 * Writes a test's record as one SQL statement and counts failures to decide when to stop trying.
 * WriteODBCLog checks the pause first, then expands the query, runs it and turns a nonzero code or
 * an exception into one error text. The static state carries the count, the last reported error
 * and the end of the pause from call to call until ResetODBCLogErrors clears it.
 */
#include "engine/logging/log_odbc.h"

#include "core/text/test_macros.h"

#include <exception>

#include "core/model/custom_test.h"
#include "core/files/log_format.h"
#include "core/settings/settings.h"
#include "engine/logging/log_record.h"
#include "engine/logging/logging.h"
#include "engine/db/odbc_client.h"

namespace nv {

namespace {

constexpr int kMaxConsecutiveErrors = 20;
constexpr TDateTime kOdbcLogPause = 10.0 / (24 * 60);         // 10 minutes
constexpr TDateTime kErrorReportInterval = 10.0 / (24 * 60);  // the same error again after 10 minutes

TOdbcLogState& State() {
    static TOdbcLogState state;
    return state;
}

}  // namespace

const TOdbcLogState& OdbcLogState() { return State(); }

// Zeroing PausedUntil also ends a running pause, so the next record is tried at once.
void ResetODBCLogErrors() { State() = TOdbcLogState{}; }

std::string QuoteSqlValue(const std::string& value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        // O'Brien becomes O''Brien; the enclosing quotes are left to the query.
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string ExpandOdbcLogQuery(const std::string& query, const TCustomTest& test) {
    // Replies and other outside values end up inside the query's own quotes: each is quoted as it goes in.
    return ExpandTestMacros(test, query, TMacroQuoting::Sql);
}

void WriteODBCLog(TCustomTest& test) {
    TOdbcLogState& st = State();
    if (Now() < st.PausedUntil) {
        // Counting on from 10, the 11th failure in a row after the pause makes 21 and pauses
        // again; one success returns the count to 0.
        st.ConsecutiveErrors = 10;
        ShowLogStatus("ODBC logging paused due to recurring error(s). See system log file..");
        return;
    }
    const auto s = Settings();
    std::string error;
    try {
        LoadOdbc();
        const std::string sql = ExpandOdbcLogQuery(s->Logging.odbcLogSQLQuery, test);
        std::string diagnostics;
        const int16_t rc = OdbcExecute(s->Logging.odbcLogSource, s->Logging.odbcLogUser, s->Logging.odbcLogPswd, sql,
                                       s->Logging.odbcLogTimeout, diagnostics);
        // Success with information counts as a failure too: the row may not be what was meant.
        if (rc != 0) error = "Error code: " + std::to_string(rc) + " (" + diagnostics + ")";
    } catch (const std::exception& e) {
        error = std::string("Error: ") + e.what();
    }
    if (error.empty()) {
        st.ConsecutiveErrors = 0;
        return;
    }
    ShowLogStatus("Cannot write to ODBC log. " + error);
    ++st.ConsecutiveErrors;
    const TDateTime now = Now();
    // LastError and LastReported change only when a report is written, so the interval runs from
    // the last report, not the last failure.
    if (s->Logging.LogFailedActions && (error != st.LastError || now - st.LastReported > kErrorReportInterval)) {
        WriteLog("ODBC log error. " + error + " Logging initiated by \"" + test.Title + "\" test.");
        st.LastError = error;
        st.LastReported = now;
    }
    // The 21st failure in a row pauses; the 20th does not.
    if (st.ConsecutiveErrors > kMaxConsecutiveErrors) {
        WriteLog("More than " + std::to_string(kMaxConsecutiveErrors) + " consecutive ODBC errors occured." +
                 kLogLineEnd + "ODBC logging paused for 10 min (use Options dialog to enable it again).");
        st.PausedUntil = now + kOdbcLogPause;
    }
}

}  // namespace nv
