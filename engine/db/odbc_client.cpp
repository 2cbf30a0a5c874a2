/*
 * Runs each ODBC job through a Session that builds environment, connection and statement in that
 * order and whose destructor undoes whatever steps were reached. Its steps go through
 * Session::Diag, which stores the return code and overwrites the caller's diagnostics, so both
 * describe the same call. OdbcQueryValue describes the column first, then moves to the row, and
 * lets ReadValue choose a C buffer by SQL type, with ReadText and ReadFixed fetching the data.
 * Listing data sources needs no connection and uses an environment of its own.
 */
#include "engine/db/odbc_client.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstring>
#include <mutex>

namespace nv {

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The characters of a text column kept in a value.
constexpr size_t kMaxTextChars = 255;

// Cuts UTF-8 text after max characters.
std::string FirstChars(const std::string& s, size_t max) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
        // falls before a lead byte and splits no character. With max 2, the bytes 61 C3 A9 62 are
        // cut at i = 3, which keeps the two-byte character whole.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == max) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

// Handles of one call, freed in the order the client releases them whatever step failed.
struct Session {
    // A null handle marks a step that was not reached; the destructor relies on this to know what
    // to free.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;
    SQLRETURN rc = SQL_SUCCESS;  // code of the last call whose diagnostics were taken
    // Borrowed from the caller, so the string must outlive the session.
    std::string* diagnostics;

    explicit Session(std::string& diag) : diagnostics(&diag) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Has to follow the ODBC call directly, because the next call on the same handle discards its
    // diagnostic records. The text is replaced on success too, so messages of earlier steps do not
    // pile up.
    bool Diag(SQLRETURN code, SQLSMALLINT type, SQLHANDLE h) {
        rc = code;
        *diagnostics = OdbcDiagnostics(type, h);
        return Succeeded(code);
    }

    // Environment for ODBC 3 and a connection handle.
    bool Allocate() {
        LoadOdbc();
        if (!Diag(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, env)) return false;
        // The version must be set before a connection handle is allocated, or the driver manager
        // refuses that allocation. The number travels in the pointer argument itself.
        if (!Diag(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, env))
            return false;
        return Diag(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_DBC, dbc);
    }

    bool Connect(const std::string& dsn, const std::string& user, const std::string& password) {
        // The ODBC prototypes take non-const text although they only read it here; SQL_NTS makes
        // each string end at its zero byte.
        auto text = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
        connected = Diag(SQLConnect(dbc, text(dsn), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS),
                         SQL_HANDLE_DBC, dbc);
        return connected;
    }

    bool AllocateStatement() { return Diag(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_STMT, stmt); }

    ~Session() {
        // Children go before parents: ODBC does not free an environment that still has
        // connections, nor a connection that is still open.
        if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (dbc != SQL_NULL_HDBC) {
            if (connected) {
                // The commit comes before SQLDisconnect, which fails while a transaction is still
                // open in manual-commit mode.
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
                SQLDisconnect(dbc);
            }
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV) {
            SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT);
            SQLFreeHandle(SQL_HANDLE_ENV, env);
        }
    }
};

// Call between Allocate and Connect, since the login time-out has to be in place before
// connecting. The result is ignored, so a driver that does not support the attribute can still be
// used.
void SetTimeout(SQLHDBC dbc, SQLINTEGER attr, int seconds) {
    SQLSetConnectAttr(dbc, attr, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(seconds)), SQL_IS_UINTEGER);
}

// Reads a character column whole (the driver hands long texts over in pieces).
SQLRETURN ReadText(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out, bool& isNull) {
    out.clear();
    isNull = false;
    char buf[1024];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buf, sizeof buf, &ind);
        // No data after earlier pieces is the normal end of the text; on the first call there was
        // nothing to read, and the code is passed on.
        if (rc == SQL_NO_DATA) return out.empty() ? rc : SQL_SUCCESS;
        if (!Succeeded(rc)) return rc;
        if (ind == SQL_NULL_DATA) {
            isNull = true;
            return rc;
        }
        // The indicator gives the length left before this call, not what was stored, and one byte
        // of buf goes to the terminating zero. A 2500-byte text reports 2500 but leaves 1023 bytes
        // here. That already passes the limit of 1020 below, enough for 255 characters of four
        // bytes, so the loop ends after one piece.
        const size_t got = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf)) ? sizeof buf - 1 : size_t(ind);
        out.append(buf, got);
        if (rc == SQL_SUCCESS) return rc;
        // SQL_SUCCESS_WITH_INFO: truncated; the rest follows. Stop once enough characters are in.
        if (out.size() > 4 * kMaxTextChars) return SQL_SUCCESS;
    }
}

// T must be the C type that cType names, as the driver writes in that layout. For SQL NULL it
// leaves out untouched and only sets the indicator.
template <typename T>
SQLRETURN ReadFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, T& out, bool& isNull) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, cType, &out, sizeof out, &ind);
    isNull = Succeeded(rc) && ind == SQL_NULL_DATA;
    return rc;
}

// Reads the column and converts it by its SQL type.
SQLRETURN ReadValue(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT sqlType, TOdbcValue& value) {
    bool isNull = false;
    SQLRETURN rc = SQL_SUCCESS;
    // SQL_NUMERIC and SQL_DECIMAL are fetched as text, which keeps their decimal digits exact
    // instead of rounding them to a double.
    switch (sqlType) {
        // Long texts (a TEXT column, MEMO fields) arrive in parts like any text; ReadText takes them all.
        case SQL_CHAR: case SQL_NUMERIC: case SQL_DECIMAL: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
        case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: {
            std::string s;
            rc = ReadText(stmt, column, s, isNull);
            value = TOdbcValue::Text(FirstChars(s, kMaxTextChars));
            break;
        }
        case SQL_INTEGER: {
            SQLINTEGER v = 0;
            rc = ReadFixed(stmt, column, SQL_C_SLONG, v, isNull);
            value = TOdbcValue::Integer(v);
            break;
        }
        case SQL_BIGINT: {
            // The whole 64-bit value: keeping the low 32 bits would turn large counters into nonsense.
            SQLBIGINT v = 0;
            rc = ReadFixed(stmt, column, SQL_C_SBIGINT, v, isNull);
            value = TOdbcValue::Integer(v);
            break;
        }
        // A tinyint may be unsigned, and 16 bits hold both ranges: 200 stays 200.
        case SQL_SMALLINT: case SQL_TINYINT: {
            SQLSMALLINT v = 0;
            rc = ReadFixed(stmt, column, SQL_C_SSHORT, v, isNull);
            value = TOdbcValue::Integer(v);
            break;
        }
        case SQL_REAL: {
            SQLREAL v = 0;
            rc = ReadFixed(stmt, column, SQL_C_FLOAT, v, isNull);
            value = TOdbcValue::Float(double(v));
            break;
        }
        case SQL_FLOAT: case SQL_DOUBLE: {
            SQLDOUBLE v = 0;
            rc = ReadFixed(stmt, column, SQL_C_DOUBLE, v, isNull);
            value = TOdbcValue::Float(v);
            break;
        }
        case SQL_BIT: {
            unsigned char v = 0;
            rc = ReadFixed(stmt, column, SQL_C_BIT, v, isNull);
            value = TOdbcValue::Boolean(v != 0);
            break;
        }
        case SQL_TYPE_DATE: {
            SQL_DATE_STRUCT d{};
            rc = ReadFixed(stmt, column, SQL_C_TYPE_DATE, d, isNull);
            value = TOdbcValue::DateTime(OdbcDateValue({d.year, d.month, d.day}));
            break;
        }
        case SQL_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT t{};
            rc = ReadFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, t, isNull);
            value = TOdbcValue::DateTime(
                OdbcTimestampValue({t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction}));
            break;
        }
        // Nothing is fetched for other types, so the code is success and only the text shows that
        // no value was read.
        default: value = TOdbcValue::Text(kInaccessibleValue); return SQL_SUCCESS;
    }
    // Without this a NULL integer column would look like a real 0, because v keeps its initial
    // value. A failed read is not NULL: the value keeps its kind, and the caller must look at the
    // return code.
    if (isNull) value = TOdbcValue();
    return rc;
}

}  // namespace

std::string TOdbcValue::AsString() const {
    switch (kind) {
        case Kind::Null: return {};
        case Kind::Text: return text;
        case Kind::Integer: return std::to_string(integer);
        case Kind::Float: {
            char buf[64];
            // Gives the shortest digits that read back as the same double, with a point whatever
            // the C locale is; the loop below then puts in the configured separator.
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, number);
            std::string s(buf, ec == std::errc() ? p : buf);
            for (char& c : s)
                if (c == '.') c = FormatSettings()->DecimalSeparator;
            return s;
        }
        case Kind::Boolean: return boolean ? "True" : "False";
        case Kind::DateTime: return DateTimeToStr(number);
    }
    return {};
}

void LoadOdbc() {
    // Drivers load the installer library for every connection to read their settings, and unload it
    // again with the environment; each unload strands the settings it had cached. Keeping one copy
    // resident for the life of the process makes it reuse that cache instead.
    static std::once_flag once;
    // RTLD_NODELETE keeps the library mapped whatever is closed later, so the handle need not be
    // stored. The flag lets threads arrive together, and a failed load is not tried again.
    std::call_once(once, [] { ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE); });
}

void UnloadOdbc() {}

bool GetOdbcDataSources(std::vector<std::string>& names, bool system) {
    LoadOdbc();
    SQLHENV env = SQL_NULL_HENV;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::vector<std::string> found;
    // The first direction selects system or user sources; SQL_FETCH_NEXT then continues within
    // that same kind.
    SQLUSMALLINT direction = system ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;
    bool ok = true;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR desc[512] = {};
        SQLSMALLINT nameLen = 0, descLen = 0;
        const SQLRETURN rc =
            SQLDataSources(env, direction, name, sizeof name, &nameLen, desc, sizeof desc, &descLen);
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) {
            ok = false;
            break;
        }
        found.emplace_back(reinterpret_cast<char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    // Names are collected aside and handed over only after a complete listing. A listing without
    // entries succeeds and empties the caller's list.
    if (ok) names = std::move(found);
    return ok;
}

std::string OdbcDiagnostics(int16_t handleType, void* handle) {
    std::string out;
    if (handle == nullptr) return out;
    // Records are numbered from 1, and the first number without a record ends the loop. A message
    // cut to fit msg returns SQL_SUCCESS_WITH_INFO and is still added.
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR msg[300] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, rec, state, &native, msg, sizeof msg, &len);
        if (!Succeeded(rc)) break;
        if (!out.empty()) out += "\r\n";
        out += reinterpret_cast<char*>(msg);
    }
    return out;
}

int16_t OdbcExecute(const std::string& dsn, const std::string& user, const std::string& password,
                    const std::string& sql, int timeoutS, std::string& diagnostics) {
    diagnostics.clear();
    Session s(diagnostics);
    if (!s.Allocate()) return s.rc;
    SetTimeout(s.dbc, SQL_ATTR_CONNECTION_TIMEOUT, timeoutS);
    SetTimeout(s.dbc, SQL_ATTR_LOGIN_TIMEOUT, timeoutS);
    if (!s.Connect(dsn, user, password)) return s.rc;
    if (!s.AllocateStatement()) return s.rc;
    // With empty sql the call just tests the connection, and the code returned is that of the
    // statement's allocation.
    if (!sql.empty()) {
        s.Diag(SQLExecDirect(s.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
               SQL_HANDLE_STMT, s.stmt);
        // Fails when the statement opened no cursor, as after an INSERT; the result stays out of
        // Diag so that it cannot replace the statement's own code.
        SQLCloseCursor(s.stmt);
    }
    return s.rc;
}

int16_t OdbcQueryValue(const std::string& dsn, const std::string& user, const std::string& password,
                       const std::string& sql, int timeoutS, int column, int row, TOdbcValue& value,
                       std::string& diagnostics, int16_t& sqlType, bool doNotUseFetchAbsolute) {
    diagnostics.clear();
    value = TOdbcValue();
    Session s(diagnostics);
    if (!s.Allocate()) return s.rc;
    SetTimeout(s.dbc, SQL_ATTR_LOGIN_TIMEOUT, timeoutS);
    if (!s.Connect(dsn, user, password) || !s.AllocateStatement()) return s.rc;
    if (!s.Diag(SQLExecDirect(s.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
                SQL_HANDLE_STMT, s.stmt))
        return s.rc;

    SQLCHAR name[256] = {};
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // A column number no driver could take is passed as 0, which every driver refuses as a data column.
    const SQLUSMALLINT col = column >= 1 && column <= 0xFFFF ? SQLUSMALLINT(column) : 0;
    // Done before any fetch, because the type found here decides how ReadValue converts the
    // column. A column number of 70000 arrives as 0, where a plain cast would have wrapped it to
    // 4464.
    if (!s.Diag(SQLDescribeCol(s.stmt, col, name, sizeof name, &nameLen, &dataType, &size, &digits, &nullable),
                SQL_HANDLE_STMT, s.stmt)) {
        value = TOdbcValue::Text(kInaccessibleValue);
        return s.rc;
    }

    bool reached = false;
    // Forward-only cursors refuse an absolute fetch, and the loop below then walks to the row. A
    // row below 1 has no such fallback.
    if (!doNotUseFetchAbsolute) reached = SQLFetchScroll(s.stmt, SQL_FETCH_ABSOLUTE, row) == SQL_SUCCESS;
    if (!reached && row >= 1) {
        int count = 0;
        // Asking for row 3 of a two-row result stops with count at 2, so the row is not reached.
        while (count < row) {
            if (SQLFetchScroll(s.stmt, SQL_FETCH_NEXT, 0) == SQL_NO_DATA) break;
            ++count;
        }
        reached = count == row;
    }
    // The fetches bypass Diag, so s.rc still holds the code of SQLDescribeCol and a missing row
    // shows only in the value text.
    if (!reached) {
        value = TOdbcValue::Text(kInaccessibleValue);
        return s.rc;
    }
    // Set only once the row is reached; on the earlier returns the caller's variable keeps what it
    // had.
    sqlType = dataType;
    const SQLRETURN rc = ReadValue(s.stmt, col, dataType, value);
    s.Diag(rc, SQL_HANDLE_STMT, s.stmt);
    return s.rc;
}

TDateTime OdbcDateValue(const TOdbcDate& d) {
    TDateTime out = 0;
    if (d.year > 0 && d.month != 0 && d.day != 0 && TryEncodeDate(d.year, d.month, d.day, out)) return out;
    return 0;
}

TDateTime OdbcTimestampValue(const TOdbcTimestamp& t) {
    TDateTime date = 0;
    // A refused date is set back to 0 while the time below is still added, and a refused time
    // likewise leaves the date standing.
    if (t.year != 0 && t.month != 0 && t.day != 0 && !TryEncodeDate(t.year, t.month, t.day, date)) date = 0;
    TDateTime time = 0;
    if (!TryEncodeTime(t.hour, t.minute, t.second, 0, time)) time = 0;
    return date + time;
}

}  // namespace nv
