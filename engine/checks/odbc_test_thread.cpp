/*
 * Runs an ODBC test and turns the outcome into a status and a reply. Both runs take their settings
 * from Clone and build the query with OdbcTestQuery. With a query and the field check on, the
 * local run gets a typed value from the ODBC client, while the agent run rebuilds one from reply
 * texts. Both then pass through CheckQueryResult, so the judging rules sit in one place,
 * CheckOdbcValue. Without the check, a successful run replies with the elapsed milliseconds.
 */
#include "engine/checks/odbc_test_thread.h"

#include <charconv>
#include <cmath>

#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/lists/user_variables_list.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/elapsed.h"

namespace nv {

namespace {

// The reference points into the clone, so it must not outlive it. A test of another class throws
// instead of being read as an ODBC record.
const TODBCRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TODBCTest*>(&clone);
    if (!test) throw Exception("Not an ODBC test");
    return test->Rec;
}

enum class TColumnKind { Integer, Float, Date, Other };

// These are the ODBC SQL type codes: 4, 5, -5, -6 and -7 are integer, smallint, bigint, tinyint
// and bit; 6, 7 and 8 are float, real and double; 9, 91 and 93 are dates and timestamps. Decimal
// and numeric (3 and 2) land in Other and so compare as text.
TColumnKind KindOf(int sqlType) {
    switch (sqlType) {
        case 4: case 5: case -5: case -6: case -7: return TColumnKind::Integer;
        case 6: case 7: case 8: return TColumnKind::Float;
        case 9: case 91: case 93: return TColumnKind::Date;
        default: return TColumnKind::Other;
    }
}

// Cuts spaces and control characters, such as tab and CR, from both ends; blank text becomes
// empty. The unsigned casts keep bytes of 0x80 and above from counting as negative and being cut.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The whole trimmed text must be a number: "12a" and "1.5" fail, as does a value outside 64 bits.
// from_chars takes no leading "+", so it is skipped first. Use out only after true, because "12a"
// has already written 12 to it.
bool ParseInt(const std::string& text, int64_t& out) {
    const std::string t = Trimmed(text);
    if (t.empty()) return false;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A decimal number written with the local decimal separator (or "."), as the user types a limit.
bool ParseFloat(const std::string& text, double& out) {
    std::string t = Trimmed(text);
    const char sep = FormatSettings()->DecimalSeparator;
    // With "," as the separator both "1,5" and "1.5" give 1.5. Grouped digits are not understood:
    // "1.234,5" becomes "1.234.5" and fails the end-of-text test below.
    for (char& c : t)
        if (c == sep) c = '.';
    if (t.empty()) return false;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), out);
    // from_chars also accepts "inf" and "nan"; isfinite refuses them, so they are not compared as
    // numbers.
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(out);
}

// The condition describes the bad state: 8 when it holds, 7 when it does not. Condition 1
// (greater) with value 12 and limit 10 gives 8, with value 10 it gives 7. An unknown condition
// gives 7.
template <typename T>
uint8_t Compare(int condition, const T& value, const T& limit) {
    bool bad = false;
    switch (condition) {
        case 0: bad = value < limit; break;
        case 1: bad = value > limit; break;
        case 2: bad = value == limit; break;
        case 3: bad = !(value == limit); break;
        default: return 7;
    }
    return bad ? 8 : 7;
}

}  // namespace

TOdbcVerdict CheckOdbcValue(const TODBCRec& rec, const TOdbcValue& value, int sqlType) {
    TOdbcVerdict v;
    v.Reply = value.AsString();
    // No value was found, so the condition is not applied; EmptyStatus picks the result: 0 gives
    // 3, 1 gives 8, anything else 7.
    if (sqlType == 0) {
        v.Status = rec.EmptyStatus == 0 ? 3 : rec.EmptyStatus == 1 ? 8 : 7;
        return v;
    }
    const int condition = rec.Condition;
    // Conditions 4 (contains) and 5 (does not contain) search the reply text whatever the column
    // type, so they must come before the typed comparisons. Text found gives 8 for condition 4 and
    // 7 for 5; not found gives the reverse.
    if (condition == 4 || condition == 5) {
        const bool found = v.Reply.find(rec.Value) != std::string::npos;
        v.Status = (condition == 4) == found ? 8 : 7;
        return v;
    }
    // A return inside a case ends with a typed verdict. A break means that the value or the limit
    // did not convert, and control falls to the text comparison after the switch.
    switch (KindOf(sqlType)) {
        case TColumnKind::Integer: {
            int64_t limit = 0, x = 0;
            if (value.kind == TOdbcValue::Kind::Integer) x = value.integer;
            else if (value.kind == TOdbcValue::Kind::Boolean) x = value.boolean ? 1 : 0;
            else if (!ParseInt(v.Reply, x)) break;
            if (!ParseInt(rec.Value, limit)) break;
            v.Status = Compare(condition, x, limit);
            return v;
        }
        case TColumnKind::Float: {
            double limit = 0, x = 0;
            if (value.kind == TOdbcValue::Kind::Float || value.kind == TOdbcValue::Kind::DateTime) x = value.number;
            else if (value.kind == TOdbcValue::Kind::Integer) x = static_cast<double>(value.integer);
            else if (!ParseFloat(v.Reply, x)) break;
            if (!ParseFloat(rec.Value, limit)) break;
            v.Status = Compare(condition, x, limit);
            return v;
        }
        case TColumnKind::Date: {
            TDateTime limit = 0, x = 0;
            const auto fs = FormatSettings();
            if (value.kind == TOdbcValue::Kind::DateTime) x = value.number;
            else if (!TryStrToDateTime(v.Reply, x, *fs)) break;
            if (!TryStrToDateTime(rec.Value, limit, *fs)) break;
            v.Status = Compare(condition, x, limit);
            return v;
        }
        case TColumnKind::Other: break;
    }
    // Text order goes character by character, so "9" counts as greater than "10" here, while an
    // integer column compares 9 and 10 as numbers.
    v.Status = Compare(condition, v.Reply, rec.Value);
    return v;
}

// Gives an agent's text the kind its column type calls for, so that CheckOdbcValue takes the same
// typed branches as after a local query.
TOdbcValue OdbcValueFromAgentText(const std::string& text, int sqlType) {
    switch (KindOf(sqlType)) {
        case TColumnKind::Integer: return TOdbcValue::Integer(AgentTextInt64(text));
        case TColumnKind::Float: {
            double x = 0;
            if (!ParseFloat(text, x)) throw EConvertError("'" + text + "' is not a valid floating point value");
            return TOdbcValue::Float(x);
        }
        case TColumnKind::Date: {
            TDateTime x = 0;
            if (!TryStrToDateTime(text, x, *FormatSettings()))
                throw EConvertError("'" + text + "' is not a valid date and time");
            return TOdbcValue::DateTime(x);
        }
        case TColumnKind::Other: break;
    }
    return TOdbcValue::Text(text);
}

// Callers take an empty result as "no value to check" and only report the elapsed time.
std::string OdbcTestQuery(const TODBCRec& rec) {
    if (rec.ExecuteQuery != 1) return {};
    // Variable values are outside text: quoted, they cannot change the statement.
    return UDVList.ExpandVariables(rec.SQLQuery, TMacroQuoting::Sql);
}

std::string AgentOdbcRequest(const TODBCRec& rec, const std::string& query) {
    // Must stay the same test as in DoAgentTest, which uses it to decide whether the reply's value
    // and type lines are read.
    const bool check = !query.empty() && rec.CheckField == 1;
    return AgentRequestText(kAgentOdbcCommand,
                            {rec.Datasource, rec.Login, rec.Password, std::to_string(rec.Timeout),
                             AgentEscapeCrLf(query), check ? std::to_string(rec.FieldRow) : "-1",
                             check ? std::to_string(rec.FieldCol) : "-1"});
}

// The record is fetched only for its type check: a wrong test throws at construction, not later in
// DoAgentTest, where RecordOf is called outside the try.
TODBCTestThread::TODBCTestThread(TCustomTest& test) : TCustomTestThread(test) { RecordOf(*Clone); }

void TODBCTestThread::CheckQueryResult(const TODBCRec& settings, const TOdbcValue& value, int sqlType) {
    const TOdbcVerdict v = CheckOdbcValue(settings, value, sqlType);
    Status = v.Status;
    Reply = v.Reply;
}

void TODBCTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    const TODBCRec& rec = RecordOf(*Clone);
    try {
        LoadOdbc();
        const std::string query = OdbcTestQuery(rec);
        std::string diagnostics;
        if (!query.empty() && rec.CheckField == 1) {
            TOdbcValue value;
            int16_t sqlType = 0;
            const int16_t rc = OdbcQueryValue(rec.Datasource, rec.Login, rec.Password, query, rec.Timeout,
                                              rec.FieldCol, rec.FieldRow, value, diagnostics, sqlType,
                                              Settings()->Misc.DoNotUse_SqlFetchAbsolute);
            // 0 and 1 are SQL_SUCCESS and SQL_SUCCESS_WITH_INFO. A failed value query gives status
            // 3, while the same failure in the plain execute path below gives 2.
            if (rc != 0 && rc != 1) {
                Status = 3;
                Reply = "Error: " + diagnostics;
                return;
            }
            CheckQueryResult(rec, value, sqlType);
            return;
        }
        // Started after LoadOdbc and the variable expansion, so the reply covers only the
        // OdbcExecute call.
        const TElapsed elapsed;
        const int16_t rc = OdbcExecute(rec.Datasource, rec.Login, rec.Password, query, rec.Timeout, diagnostics);
        if (rc != 0 && rc != 1) {
            Status = 2;
            Reply = "Error: " + diagnostics;
            return;
        }
        Status = 1;
        Reply = elapsed.MsText();
    } catch (const std::exception& e) {
        Status = 3;
        Reply = std::string("Error: ") + e.what();
    }
}

void TODBCTestThread::DoAgentTest() {
    const TODBCRec& rec = RecordOf(*Clone);
    const std::string query = OdbcTestQuery(rec);
    const bool check = !query.empty() && rec.CheckField == 1;
    std::string reply, error;
    try {
        if (!AgentRequest(AgentOdbcRequest(rec, query), reply, error)) return;
        const std::string ms = std::to_string(AgentTextInt(AgentReplyLine(reply, 2, true)));
        if (!check) {
            Status = 1;
            Reply = ms + " ms";
            return;
        }
        const std::string text = AgentUnescapeCrLf(AgentReplyLine(reply, 3, false));
        const int sqlType = AgentTextInt(AgentReplyLine(reply, 4, true));
        TOdbcValue value = sqlType == 0 ? TOdbcValue::Text(text) : OdbcValueFromAgentText(text, sqlType);
        CheckQueryResult(rec, value, sqlType);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateODBCTestThread(TCustomTest& test) {
    return std::make_unique<TODBCTestThread>(test);
}

}  // namespace nv
