// The threshold text of each test method, as the alert texts show it: one row per method.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/base/datetime.h"
#include "core/model/test_classes.h"
#include "core/text/test_macros.h"

namespace nv {

namespace {

// The cast is unchecked: Id must be the method id of t. The table keeps this rule by calling row n
// only for a test whose GetMethodId() is n, so a row must use its own number with R.
template <int Id>
const auto& R(const TCustomTest& t) {
    return static_cast<const TMethodTest<Id>&>(t).Rec;
}

std::string Num(int64_t v) { return std::to_string(v); }

// An index outside the table gives an empty name instead of a read past its end; a row that adds a
// value then shows, for example, ": 5".
template <size_t N>
std::string NameOf(const std::array<const char*, N>& names, int64_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? names[static_cast<size_t>(index)] : "";
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string Timeout(int32_t t) { return "Timeout " + Num(t) + " sec"; }

// Each limit appears only when its switch is on. The size is divided as an integer, so 1572864
// bytes show as "1 Mb".
template <class Rec>
std::string MailLimits(const Rec& r) {
    std::string s;
    if (r.UseMsgsLimit) s += "MsgsLimit: " + Num(r.MsgsLimit);
    if (r.UseSizeLimit) s += " SizeLimit: " + Num(r.SizeLimit / 1048576) + " Mb";
    // With the size limit alone the text starts with the separating blank, which is trimmed here;
    // with neither limit the result is empty, which row 24 relies on.
    return Trimmed(s);
}

// Joins the checks that are switched on: CRC and contents give "Check CRC & Contents", contents
// alone "Check Contents". With none on, only accessibility is tested.
template <int Id>
std::string WebChecks(const TCustomTest& t) {
    const auto& r = R<Id>(t);
    std::string s;
    if (r.CheckCRC) s = "Check CRC";
    // Decided at compile time, because only the record of method 36 is asked for CheckHeader; a
    // plain if would need that field in the record of method 2 as well.
    if constexpr (Id == 36) {
        if (r.CheckHeader) s = s.empty() ? "Check Header" : s + " & Header";
    }
    if (r.CheckContents) s = s.empty() ? "Check Contents" : s + " & Contents";
    return s.empty() ? "Check accessibility" : s;
}

using TThresholdFn = std::string (*)(const TCustomTest&);

// clang-format off
const std::array<TThresholdFn, kTestMethodsCount> kThresholds = {
    /* 0 */ [](const TCustomTest& t) {
        char buf[96];
        // The doubled percent sign prints one, as in "50% lost; Timeout: 1000 ms".
        std::snprintf(buf, sizeof buf, "%d%% lost; Timeout: %d ms", R<0>(t).MaxLostRatio, R<0>(t).Timeout);
        return std::string(buf);
    },
    /* 1 */ [](const TCustomTest& t) { return "Timeout: " + Num(R<1>(t).Timeout) + " ms"; },
    /* 2 */ WebChecks<2>,
    /* 3 */ [](const TCustomTest& t) { return "MinSpace: " + FormatKbSize(R<3>(t).MinFreeSpace); },
    /* 4 */ [](const TCustomTest& t) { return "MaxSize: " + FormatKbSize(R<4>(t).MaxSize / 1024); },
    /* 5 */ [](const TCustomTest& t) {
        const auto& r = R<5>(t);
        // The text names the state that raises the alert, so a file that is fine when it exists
        // shows "Absent".
        std::string s = r.OkIfExists ? "Absent" : "Present";
        if (r.UseMinAge) s += ", MinAge: " + Num(r.MinAge);
        if (r.UseMaxAge) s += ", MaxAge: " + Num(r.MaxAge);
        return s;
    },
    /* 6 */ [](const TCustomTest& t) {
        return NameOf(kConditionNames, R<6>(t).Condition) + ": " + Num(R<6>(t).ErrorLevel);
    },
    /* 7 */ nullptr,
    /* 8 */ [](const TCustomTest& t) { return "CRC: " + Num(R<8>(t).CRC); },
    /* 9 */ nullptr,
    /* 10 */ [](const TCustomTest& t) {
        const auto& r = R<10>(t);
        if (r.TestMode == 0) return std::string("Check availability");
        // MinFreeSpace has two units: a percentage when InPercent is set, otherwise a size in the
        // kilobytes FormatKbSize takes.
        return r.InPercent ? "MinSpace: " + Num(r.MinFreeSpace) + "%" : "MinSpace: " + FormatKbSize(r.MinFreeSpace);
    },
    /* 11 */ nullptr, /* 12 */ nullptr, /* 13 */ nullptr, /* 14 */ nullptr, /* 15 */ nullptr,
    /* 16 */ [](const TCustomTest& t) {
        const auto& r = R<16>(t);
        std::string s;
        if (r.UseMinCount) s = "MinCount: " + Num(r.MinCount);
        // The separator is written only after a minimum: "MinCount: 2; MaxCount: 9", but
        // "MaxCount: 9" alone. With neither limit the text is empty.
        if (r.UseMaxCount) s += (s.empty() ? "" : "; ") + std::string("MaxCount: ") + Num(r.MaxCount);
        return s;
    },
    /* 17 */ nullptr,
    /* 18 */ [](const TCustomTest& t) { return NameOf(kConditionNames, R<18>(t).Condition) + ": " + R<18>(t).Value; },
    /* 19 */ nullptr,
    /* 20 */ [](const TCustomTest& t) { return "MaxUsage: " + Num(R<20>(t).MaxCPUUsage) + "%"; },
    /* 21 */ [](const TCustomTest& t) { return NameOf(kFileCompareModeNames, R<21>(t).AlertMode); },
    /* 22 */ [](const TCustomTest& t) {
        const auto& r = R<22>(t);
        // The condition applies only when the query is run and a field of it is checked; in the
        // other cases the timeout is the threshold.
        if (r.ExecuteQuery == 1 && r.CheckField == 1) return NameOf(kConditionNames, r.Condition) + ": " + r.Value;
        return "Timeout: " + Num(r.Timeout);
    },
    /* 23 */ [](const TCustomTest& t) { return Timeout(R<23>(t).Timeout); },
    /* 24 */ [](const TCustomTest& t) {
        const std::string s = MailLimits(R<24>(t));
        // Without any limit switched on, the timeout stands in as the threshold.
        return s.empty() ? Timeout(R<24>(t).Timeout) : s;
    },
    /* 25 */ [](const TCustomTest& t) {
        // Here the CheckMailBox flag, not the presence of limits, chooses between limits and
        // timeout.
        return R<25>(t).CheckMailBox ? MailLimits(R<25>(t)) : Timeout(R<25>(t).Timeout);
    },
    /* 26 */ [](const TCustomTest& t) { return Timeout(R<26>(t).Timeout); },
    /* 27 */ [](const TCustomTest& t) { return Timeout(R<27>(t).Timeout); },
    /* 28 */ [](const TCustomTest& t) {
        const auto& r = R<28>(t);
        std::string s = NameOf(kTraceCheckModeNames, r.CheckMode);
        // Modes 1 to 4 compare with a number and 5 and 6 with a text; mode 0 has no operand and
        // shows its name alone. Mode 2 with value 12 gives "HopsMoreThan: 12". The ranges follow
        // the order of kTraceCheckModeNames.
        if (r.CheckMode >= 1 && r.CheckMode <= 4) s += ": " + Num(r.CheckValue);
        else if (r.CheckMode == 5 || r.CheckMode == 6) s += ": " + r.CheckValueText;
        return s;
    },
    /* 29 */ [](const TCustomTest& t) { return "FilesLimit: " + Num(R<29>(t).FilesLimit); },
    /* 30 */ nullptr,
    /* 31 */ [](const TCustomTest& t) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", R<31>(t).Value);
        // The value is written as the other numbers of the program are, with the system's separator.
        std::string value = buf;
        std::replace(value.begin(), value.end(), '.', FormatSettings()->DecimalSeparator);
        return NameOf(kConditionNames, R<31>(t).Condition) + ": " + value;
    },
    /* 32 */ nullptr,
    /* 33 */ [](const TCustomTest& t) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Port: %d; Timeout: %d ms", R<33>(t).Port, R<33>(t).Timeout);
        return std::string(buf);
    },
    /* 34 */ [](const TCustomTest& t) {
        const auto& r = R<34>(t);
        // The two forms read different fields: the limit when it is in use, otherwise the timeout,
        // both in seconds.
        return r.UseDifferenceLimit ? "DifferenceLimit: " + Num(r.DifferenceLimit) + " sec" : Timeout(r.Timeout);
    },
    /* 35 */ [](const TCustomTest& t) { return "Timeout " + Num(R<35>(t).Timeout) + " ms"; },
    /* 36 */ WebChecks<36>,
    /* 37 */ [](const TCustomTest& t) { return R<37>(t).LookFor; },
};
// clang-format on

}  // namespace

// The position in the table is the stored Condition value, so the order must stay and a new name
// goes at the end. The size must match the number of names: a missing one would be a null pointer,
// from which NameOf cannot build a string.
const std::array<const char*, 15> kConditionNames = {
    "LessThan", "MoreThan",    "EqualTo",     "DifferentFrom", "Contain",      "NotContain",   "IncreaseBy", "DecreaseBy",
    "ChangeBy", "IncreaseBy%", "DecreaseBy%", "ChangeBy%",     "Increase/Sec", "Decrease/Sec", "Change/Sec"};
const std::array<const char*, 6> kFileCompareModeNames = {"FilesDifferent", "FilesIdentical", "ContainsFile",
                                                          "DoesntContainFile", "ContainsString", "DoesntContainString"};
// Indexed by CheckMode. Row 28 picks the operand by these positions, so moving a name also means
// changing the ranges there.
const std::array<const char*, 7> kTraceCheckModeNames = {"RouteChanged", "HopsDifferent", "HopsMoreThan", "HopsLessThan",
                                                         "MaxReply", "TrafficThru", "TrafficBypass"};

// Gives an empty text for an id outside the table and for a method whose row is null, so callers
// need no check of their own. A method added to the program needs its row at the index equal to
// its id.
std::string AlertThresholdText(const TCustomTest& test) {
    const int id = test.GetMethodId();
    if (id < 0 || id >= kTestMethodsCount) return {};
    const TThresholdFn fn = kThresholds[static_cast<size_t>(id)];
    return fn ? fn(test) : std::string();
}

}  // namespace nv
