/*
 * Checks the date-time value, a double that counts days from 1899-12-30 with the time of day as
 * its fraction: encoding and decoding, formatting by pattern, parsing, the replaceable clock and
 * the limits of the calendar. Many expected values are built with EncodeDate and EncodeTime, so
 * the fixed numbers of the first test carry the later ones.
 */
#include "core/base/datetime.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/base/exceptions.h"

using namespace nv;

namespace {

TFormatSettings Us() { return TFormatSettings{}; }

TFormatSettings German() {
    TFormatSettings fs;
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.DateSeparator = '.';
    fs.LongTimeFormat = "hh:nn:ss";
    fs.DecimalSeparator = ',';
    return fs;
}

}  // namespace

TEST(DateTime, EncodesDaysSince1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    int y, m, d, h, n, s, z;
    // The whole part 45356 is 5 March 2024, and the fraction 0.75 is 18 of 24 hours.
    DecodeDate(45356.75, y, m, d);
    DecodeTime(45356.75, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 3, 5, 18, 0, 0, 0}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // a Tuesday
}

TEST(DateTime, FormatsPatternLetters) {
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // The letters mm mean minutes after an hour and the month elsewhere, so hh:mm gives 14:07 but
    // mmyyyy gives 032024. AM/PM or a/p turns hour 14 into 2, and quoted text is copied as it
    // stands.
    struct Case { const char* fmt; const char* want; } cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {"d.m.yy", "5.3.24"},
        {"mmyyyy", "032024"},
        {"hh:mm", "14:07"},
        {"h:m:s.zzz", "14:7:9.045"},
        {"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"yyyy'mm'\"dd\"", "2024mmdd"},
        {"c", "3/5/2024 2:07:09 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt, Us()), c.want) << c.fmt;
    // At midnight the pattern c leaves the time out.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), Us()), "3/5/2024");
    EXPECT_EQ(FormatDateTime("ddddd tt", dt, German()), "05.03.2024 14:07:09");
}

TEST(DateTime, ParsesInTheOrderOfTheShortDateFormat) {
    TDateTime dt;
    ASSERT_TRUE(TryStrToDateTime("05.03.2024 14:30:00", dt, German()));
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0));
    ASSERT_TRUE(TryStrToDateTime("3/5/2024 2:30 PM", dt, Us()));
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0));
    ASSERT_TRUE(TryStrToDate("3/5/24", dt, Us()));
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5));
    for (const char* bad : {"", "32/13/2024", "abc", "3/5/2024 25:00", "3/5/2024 x"})
        EXPECT_FALSE(TryStrToDateTime(bad, dt, Us())) << bad;
}

TEST(DateTime, ReplaceableClock) {
    FixedClock fixed(EncodeDate(2024, 3, 5) + 0.25);
    SetClock(&fixed);
    EXPECT_DOUBLE_EQ(Now(), EncodeDate(2024, 3, 5) + 0.25);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2024, 3, 5));
    // The clock is a local whose address was handed over, so it is taken out again before it goes
    // out of scope.
    SetClock(nullptr);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

// The date functions cover 0001-01-01 .. 9999-12-31. Anything else (a damaged file's 1e103, NaN or
// infinity) is never computed on: it formats as an empty text and decodes as zeros.
TEST(DateTime, ValuesOutsideTheCalendarAreNeverComputedOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TDateTime first = EncodeDate(1, 1, 1);
    const TDateTime last = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999);
    // The calendar runs from day -693593 to day 2958465, so -7e5 and 3e6 lie a little outside it.
    // 9.3e18 is also too large for a signed 64-bit integer, where a plain conversion would be
    // undefined.
    for (const double bad : {1e103, -1e103, nan, inf, -inf, 3e6, -7e5, last + 1.0, first - 1.0,
                             std::numeric_limits<double>::max(), 9.3e18, -9.3e18}) {
        EXPECT_FALSE(IsValidDateTime(bad)) << bad;
        EXPECT_EQ(CheckedDateTime(bad), 0.0) << bad;
        EXPECT_EQ(DateTimeToStr(bad), "") << bad;
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", bad), "") << bad;
        // The parts start at -1, so a decode that left them untouched would give a sum of -7
        // instead of 0.
        int y = -1, m = -1, d = -1, hh = -1, nn = -1, ss = -1, ms = -1;
        DecodeDate(bad, y, m, d);
        DecodeTime(bad, hh, nn, ss, ms);
        EXPECT_EQ(y + m + d + hh + nn + ss + ms, 0) << bad;
        EXPECT_EQ(DateOf(bad), 0.0);
        // No result is expected of this call and the next; they only have to return.
        DayOfWeek(bad);
        DateTimeToUnix(bad, false);
    }
    for (const TDateTime good : {first, last, 0.0, -0.5, EncodeDate(2026, 12, 13)}) {
        EXPECT_TRUE(IsValidDateTime(good)) << good;
        EXPECT_EQ(CheckedDateTime(good), good);
        EXPECT_NE(DateTimeToStr(good), "") << good;
    }
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", first), "0001-01-01 00:00:00");
    // The 999 milliseconds are cut off, not rounded up, or the text would run past the last second
    // of the year.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", last), "9999-12-31 23:59:59");
}
