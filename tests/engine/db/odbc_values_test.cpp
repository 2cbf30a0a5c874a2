// Date and timestamp records of ODBC as date-times, and values as text.
#include <gtest/gtest.h>

#include "engine/db/odbc_client.h"

namespace {

TEST(OdbcValues, DateAndTimestampRecords) {
    using nv::EncodeDate;
    using nv::EncodeTime;
    struct DateCase {
        nv::TOdbcDate in;
        nv::TDateTime out;
    };
    // A year below 1, a zero month or day, or a day the month lacks gives 0: 29 February passes
    // for 2024, a leap year, but not for 2023.
    const DateCase dates[] = {
        {{2024, 2, 29}, EncodeDate(2024, 2, 29)}, {{0, 1, 1}, 0}, {{-5, 1, 1}, 0},
        {{2024, 0, 1}, 0},                        {{2024, 1, 0}, 0}, {{2023, 2, 29}, 0},
    };
    for (const auto& c : dates) EXPECT_EQ(nv::OdbcDateValue(c.in), c.out) << c.in.year << "-" << c.in.month;

    struct StampCase {
        nv::TOdbcTimestamp in;
        nv::TDateTime out;
    };
    // A date part that is no valid date counts as 0 and leaves the time standing, so month 0 with
    // 23:59:59 yields the time of day alone.
    const StampCase stamps[] = {
        // The fraction (500 ms here, in nanoseconds) is dropped.
        {{2024, 1, 1, 10, 20, 30, 500000000}, EncodeDate(2024, 1, 1) + EncodeTime(10, 20, 30)},
        {{0, 0, 0, 10, 20, 30, 0}, EncodeTime(10, 20, 30)},
        {{2024, 0, 1, 23, 59, 59, 0}, EncodeTime(23, 59, 59)},
        {{1999, 12, 31, 0, 0, 0, 0}, EncodeDate(1999, 12, 31)},
    };
    // Days plus a fraction of a day is inexact in a double, so the last bits may differ.
    for (const auto& c : stamps) EXPECT_DOUBLE_EQ(nv::OdbcTimestampValue(c.in), c.out) << c.in.year;
}

TEST(OdbcValues, AsString) {
    EXPECT_EQ(nv::TOdbcValue().AsString(), "");
    EXPECT_EQ(nv::TOdbcValue::Text("abc").AsString(), "abc");
    // Too large for 32 bits, so a narrowing on the way to text would show.
    EXPECT_EQ(nv::TOdbcValue::Integer(9000000000).AsString(), "9000000000");
    EXPECT_EQ(nv::TOdbcValue::Float(2.25).AsString(), "2.25");
    EXPECT_EQ(nv::TOdbcValue::Boolean(true).AsString(), "True");
    EXPECT_EQ(nv::TOdbcValue::DateTime(nv::EncodeDate(2024, 1, 2)).AsString(),
              nv::DateTimeToStr(nv::EncodeDate(2024, 1, 2)));
}

}  // namespace
