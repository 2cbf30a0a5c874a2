// The time-out of every one of the 38 test methods as a run takes it: which field holds it, in which unit,
// and what 0, a negative value, a value past the longest wait and an ordinary value become.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/model/test_timeouts.h"

using namespace nv;

namespace {

struct MethodRow {
    int method;
    const char* field;  // nullptr: no time-out of its own
    TTimeoutUnit unit;
    int byDefault;  // what 0 and negative values become, in the unit
};

constexpr auto ms = TTimeoutUnit::Milliseconds;
constexpr auto sec = TTimeoutUnit::Seconds;

// Every method, by id; those without a field keep every value as it is.
const std::vector<MethodRow> kRows = {
    {0, "Timeout", ms, 0},  // Ping: 0 stands for [Ping_Trace] Timeout
    {1, "Timeout", ms, 120000},
    {2, "Timeout", ms, 0},  // URL: 0 is no time-out of its own (the transfer's limits)
    {3, nullptr, ms, 0},
    {4, nullptr, ms, 0},
    {5, nullptr, ms, 0},
    {6, "KillAfter", sec, 60},
    {7, nullptr, ms, 0},
    {8, nullptr, ms, 0},
    {9, nullptr, ms, 0},
    {10, nullptr, ms, 0},
    {11, nullptr, ms, 0},
    {12, nullptr, ms, 0},
    {13, nullptr, ms, 0},
    {14, nullptr, ms, 0},
    {15, nullptr, ms, 0},
    {16, nullptr, ms, 0},
    {17, nullptr, ms, 0},
    {18, "Timeout", ms, 2000},
    {19, nullptr, ms, 0},
    {20, nullptr, ms, 0},
    {21, nullptr, ms, 0},
    {22, "Timeout", sec, 10},
    {23, "Timeout", sec, 180},
    {24, "Timeout", sec, 60},
    {25, "Timeout", sec, 60},
    {26, "Timeout", sec, 60},
    {27, "Timeout", sec, 60},
    {28, "Timeout", ms, 4000},
    {29, nullptr, ms, 0},
    {30, nullptr, ms, 0},
    {31, nullptr, ms, 0},
    {32, "Timeout", ms, 10000},
    {33, "Timeout", sec, 5},
    {34, "Timeout", sec, 5},
    {35, "Timeout", sec, 5},
    {36, "Timeout", ms, 0},  // HTTP: as URL
    {37, nullptr, ms, 0},
};

bool IsInteger(TFieldKind k) {
    return k == TFieldKind::Byte || k == TFieldKind::Word || k == TFieldKind::Int32 || k == TFieldKind::Int64 ||
           k == TFieldKind::Flag;
}

// Every integer field of a test's record, by name.
std::vector<std::pair<std::string, int64_t>> IntFields(TCustomTest& t) {
    std::vector<std::pair<std::string, int64_t>> out;
    TRecordView v = t.Params();
    for (size_t i = 0; i < v.Count(); ++i)
        if (IsInteger(v.Field(i).Kind)) out.emplace_back(v.Field(i).Name, v.GetInt(i));
    return out;
}

TEST(TestTimeouts, EveryMethodsTimeOutIsBoundedForARun) {
    ASSERT_EQ(kRows.size(), static_cast<size_t>(kTestMethodsCount));
    for (const MethodRow& row : kRows) {
        SCOPED_TRACE(MethodInfo(row.method).Keyword);
        const TMethodTimeout& t = MethodTimeout(row.method);
        if (!row.field) {
            EXPECT_EQ(t.Field, nullptr);
            // Nothing of the record changes, whatever it holds.
            auto test = CreateTestByMethod(row.method);
            TRecordView v = test->Params();
            for (size_t i = 0; i < v.Count(); ++i)
                if (IsInteger(v.Field(i).Kind)) v.SetInt(i, -1);
            const auto before = IntFields(*test);
            BoundTestTimeout(*test);
            EXPECT_EQ(IntFields(*test), before);
            continue;
        }
        ASSERT_NE(t.Field, nullptr);
        EXPECT_EQ(std::string(t.Field), row.field);
        EXPECT_EQ(t.Unit, row.unit);
        EXPECT_EQ(t.Default, row.byDefault);
        const int64_t longest = row.unit == sec ? 86400 : 86400000;
        const struct {
            int64_t stored;
            int64_t run;
        } values[] = {
            {0, row.byDefault},         {-1, row.byDefault},   {INT_MIN, row.byDefault},
            {7, 7},                     {longest, longest},    {longest + 1, longest},
            {2147484, row.unit == sec ? 86400 : 2147484},  // seconds whose milliseconds overflow an int
            {INT_MAX, longest},
        };
        for (const auto& v : values) {
            SCOPED_TRACE(v.stored);
            auto test = CreateTestByMethod(row.method);
            TRecordView view = test->Params();
            const size_t f = static_cast<size_t>(view.Desc().IndexOf(row.field));
            view.SetInt(f, v.stored);
            BoundTestTimeout(*test);
            EXPECT_EQ(test->Params().GetInt(f), v.run);
            EXPECT_EQ(TimeoutValueInRange(v.stored, t), v.stored >= 0 && v.stored <= longest);
        }
    }
    EXPECT_THROW(MethodTimeout(38), std::exception);
    EXPECT_THROW(MethodTimeout(-1), std::exception);
}

TEST(TestTimeouts, EffectiveMillisecondsNeverMeanNoLimitNorOverflow) {
    const struct {
        int64_t value;
        TTimeoutUnit unit;
        int defaultMs;
        int ms;
    } rows[] = {
        {0, sec, 5000, 5000},           {-1, sec, 5000, 5000},          {-1, ms, 120000, 120000},
        {3, sec, 5000, 3000},           {2147484, sec, 5000, 86400000}, {INT_MAX, ms, 1, 86400000},
        {int64_t{1} << 40, sec, 1, 86400000},
        // A default that is itself out of range is bounded the same way.
        {0, ms, 0, 1},                  {0, ms, -5, 1},                 {0, ms, INT_MAX, 86400000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.value) + (r.unit == sec ? " s" : " ms"));
        EXPECT_EQ(EffectiveTimeoutMs(r.value, r.unit, r.defaultMs), r.ms);
    }
}

}  // namespace
