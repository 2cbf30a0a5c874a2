// The parameter changes of the bulk commands: which field of which test kinds a parameter name changes.
#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <vector>

#include "core/model/custom_test.h"
#include "core/files/keyed_string_bound.h"
#include "core/base/product_basics.h"
#include "core/model/test_list.h"
#include "core/model/test_timeouts.h"
#include "core/base/strings.h"
#include "front/rci/bulk_commands.h"

namespace nv {

namespace {

// A parameter name and the record field it changes in each test kind it applies to.
struct TParamTarget {
    int Method;
    const char* Field;
};

struct TParamRow {
    const char* Param;
    bool Numeric;
    std::vector<TParamTarget> Targets;
};

std::vector<TParamTarget> Targets(std::initializer_list<int> methods, const char* field) {
    std::vector<TParamTarget> out;
    for (int m : methods) out.push_back({m, field});
    return out;
}

std::vector<TParamTarget> Join(std::vector<TParamTarget> a, const std::vector<TParamTarget>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Method ids: 0 Ping, 1 TCP, 9 Oracle, 10 UNC, 11 Interbase, 12 MS SQL, 13 MySQL, 14 Postgre, 15 Sybase,
// 16 Process, 17 Service, 18 SNMP, 19 event log, 20 CPU, 22 ODBC, 23 SMTP, 24 POP3, 25 IMAP, 26 DNS,
// 27 LDAP, 28 Trace, 30 RAS, 31 performance counter, 33 UDP, 34 NTP, 35 RADIUS, 36 HTTP.
const std::vector<TParamRow>& ParamTable() {
    static const std::vector<TParamRow> table = [] {
        // The six SQL server tests share a record whose user field is "User".
        const auto userKinds = Join(Targets({9, 11, 12, 13, 14, 15}, "User"),
                                    Targets({10, 16, 17, 19, 20, 31, 24, 25, 30, 35, 36}, "Username"));
        const auto passwordKinds =
            Targets({9, 11, 12, 13, 14, 15, 10, 16, 17, 19, 20, 31, 24, 25, 30, 35, 36, 27}, "Password");
        return std::vector<TParamRow>{
            {"timeout", true, Targets({0, 18, 1, 22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36}, "Timeout")},
            {"username", false, userKinds},
            {"password", false, passwordKinds},
            {"sqlquery", false, Targets({22}, "SQLQuery")},
        };
    }();
    return table;
}

// A decimal 32-bit integer, an optional sign and digits only.
bool ParseDecimal(const std::string& text, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return false;
    out = v;
    return true;
}

std::string CaretMToCrLf(const std::string& text) { return ReplaceAll("^M", "\r\n", text, true); }

}  // namespace

int TCmdHelper::ChangeTestParam(bool replace, const std::string& name, const std::string& paramIn,
                                const std::string& oldValueIn, const std::string& valueIn, std::string& error) {
    const std::string param = LowerAscii(paramIn);
    error.clear();
    std::string value = valueIn, oldValue = oldValueIn;

    const TParamRow* row = nullptr;
    for (const TParamRow& r : ParamTable())
        if (param == r.Param) row = &r;

    int64_t number = 0, oldNumber = 0;
    if (row && row->Numeric &&
        (!ParseDecimal(value, number) || (replace && !ParseDecimal(oldValue, oldNumber)))) {
        error = "Wrong number format";
        return -1;
    }

    // A time-out the program would not wait as given is refused for every test the command names, so
    // that nothing changes.
    if (row && param == "timeout") {
        ForEachMatch(name, [&](TCustomTest& t) {
            if (!error.empty()) return false;
            const TMethodTimeout& timeout = MethodTimeout(t.GetMethodId());
            const bool targeted = std::any_of(row->Targets.begin(), row->Targets.end(), [&](const TParamTarget& p) {
                return p.Method == t.GetMethodId();
            });
            if (!targeted || !timeout.Field || TimeoutValueInRange(number, timeout)) return false;
            error = "Wrong timeout value " + value + " for \"" + t.Title + "\": from 0 to " +
                    std::to_string(MaxTimeoutValue(timeout.Unit)) +
                    (timeout.Unit == TTimeoutUnit::Seconds ? " seconds" : " ms");
            return false;
        });
        if (!error.empty()) return -1;
    }

    // A text the test list could not save is refused before any test changes.
    if (row && !row->Numeric) {
        error = KeyedStringRefusal("The value", value);
        if (!error.empty()) return -1;
    }

    if (row) {
        return ForEachMatch(name, [&](TCustomTest& t) {
            for (const TParamTarget& target : row->Targets) {
                if (target.Method != t.GetMethodId()) continue;
                TRecordView view = t.Params();
                const int f = view.Desc().IndexOf(target.Field);
                if (f < 0) return false;
                const size_t i = static_cast<size_t>(f);
                if (row->Numeric) {
                    if (replace && view.GetInt(i) != oldNumber) return false;
                    view.SetInt(i, number);
                } else {
                    if (replace && view.GetText(i) != oldValue) return false;
                    view.SetText(i, value);
                }
                return true;
            }
            return false;
        });
    }

    if (param == "comment") {
        value = CaretMToCrLf(value);
        oldValue = CaretMToCrLf(oldValue);
        error = KeyedStringRefusal("The comment", value);
        if (!error.empty()) return -1;
        return ForEachMatch(name, [&](TCustomTest& t) {
            if (replace && t.Comment != oldValue) return false;
            t.Comment = value;
            return true;
        });
    }

    if (param.rfind("commentline", 0) == 0) {
        int64_t line = 0;
        const std::string rest = Trim(param.size() > 11 ? param.substr(11, 22) : std::string());
        if (!ParseDecimal(rest, line) || line < 1 || line > 99) {
            error = "Wrong commentline number";
            return -1;
        }
        const int n = static_cast<int>(line);
        // Each line adds to a comment: one that would grow past what the list holds refuses the command.
        ForEachMatch(name, [&](TCustomTest& t) {
            if (!error.empty() || (replace && GetTextLine(t.Comment, n) != oldValue)) return false;
            error = KeyedStringRefusal("The comment of \"" + t.Title + "\" with this line",
                                       SetTextLine(t.Comment, value, n));
            return false;
        });
        if (!error.empty()) return -1;
        return ForEachMatch(name, [&](TCustomTest& t) {
            if (replace && GetTextLine(t.Comment, n) != oldValue) return false;
            t.Comment = SetTextLine(t.Comment, value, n);
            return true;
        });
    }
    // Any other parameter name changes nothing and is no error.
    return 0;
}

}  // namespace nv
