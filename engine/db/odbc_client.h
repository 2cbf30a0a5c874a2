#pragma once
// The ODBC client on the unixODBC driver manager: lists data sources, executes a statement, and fetches
// one value of a query's result, always on a fresh connection that it closes again. Database errors
// are not raised: each operation returns the last ODBC return code and the driver's diagnostics as text.
// Every call has its own environment, connection and statement, so any thread may call at any time.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

// The value text given when a column or row cannot be read, or has a type that is not converted.
inline constexpr const char* kInaccessibleValue = "Inaccessible Value";

// One value read from a result: text, integer, float, boolean or date-time; Null for SQL NULL.
struct TOdbcValue {
    enum class Kind { Null, Text, Integer, Float, Boolean, DateTime };
    Kind kind = Kind::Null;
    std::string text;
    int64_t integer = 0;
    double number = 0;  // Float and DateTime
    bool boolean = false;

    static TOdbcValue Text(std::string v) { TOdbcValue r; r.kind = Kind::Text; r.text = std::move(v); return r; }
    static TOdbcValue Integer(int64_t v) { TOdbcValue r; r.kind = Kind::Integer; r.integer = v; return r; }
    static TOdbcValue Float(double v) { TOdbcValue r; r.kind = Kind::Float; r.number = v; return r; }
    static TOdbcValue Boolean(bool v) { TOdbcValue r; r.kind = Kind::Boolean; r.boolean = v; return r; }
    static TOdbcValue DateTime(TDateTime v) { TOdbcValue r; r.kind = Kind::DateTime; r.number = v; return r; }

    // The value as text: numbers in decimal (the format settings' decimal separator), booleans
    // "True"/"False", date-times by DateTimeToStr, Null as an empty text.
    std::string AsString() const;
};

// The driver manager is linked into the program, so binding cannot fail half-way. LoadOdbc keeps the
// ODBC installer library resident (drivers would otherwise load and unload it per connection, leaking
// its cached settings each time); the operations below call it themselves too. UnloadOdbc does nothing.
void LoadOdbc();
void UnloadOdbc();

// The names of the system data sources (system) or of the current user's; false, names unchanged,
// when the driver manager cannot list them.
bool GetOdbcDataSources(std::vector<std::string>& names, bool system);

// The message texts of a handle's diagnostic records, joined by CR LF (each at most 299 bytes).
std::string OdbcDiagnostics(int16_t handleType, void* handle);

// Connects with the data source, user and password (connection and login time-out in seconds), executes
// sql directly when it is not empty, commits and disconnects. Returns the last ODBC return code.
int16_t OdbcExecute(const std::string& dsn, const std::string& user, const std::string& password,
                    const std::string& sql, int timeoutS, std::string& diagnostics);

// Executes sql and reads the value at column and row (both 1-based). sqlType receives the column's SQL
// type. Without doNotUseFetchAbsolute the row is tried with an absolute fetch first.
int16_t OdbcQueryValue(const std::string& dsn, const std::string& user, const std::string& password,
                       const std::string& sql, int timeoutS, int column, int row, TOdbcValue& value,
                       std::string& diagnostics, int16_t& sqlType, bool doNotUseFetchAbsolute = false);

// Date and timestamp records as the driver gives them.
struct TOdbcDate {
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
};
struct TOdbcTimestamp {
    int16_t year = 0;
    uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint32_t fraction = 0;
};
// 0 unless the year is above 0 and month and day are not 0.
TDateTime OdbcDateValue(const TOdbcDate& d);
// The date (0 when a part is 0) plus the time of day; the fraction is ignored.
TDateTime OdbcTimestampValue(const TOdbcTimestamp& t);

}  // namespace nv
