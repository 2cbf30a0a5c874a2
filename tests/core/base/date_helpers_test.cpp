/*
 * Checks the date helpers: week numbers, parts of a date, spans in seconds and text with English
 * month names. Week numbers are compared with a list that Python prints, the rest with fixed
 * values. Month names are tested first for their replacement by numbers, then inside whole dates,
 * where the given settings decide the order of day and month.
 */
#include "core/base/date_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"

#include <cstdio>
#include <memory>

#include "core/base/exceptions.h"
#include "core/base/file_size.h"

using namespace nv;

namespace {


TFormatSettings British() {
    TFormatSettings fs;
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    return fs;
}

}  // namespace

// Python's %U counts Sunday-started weeks with the days before the first Sunday as week 0; the
// week holding 1 January is week 1 here, so it is %U + 1 unless the year starts on a Sunday.
TEST(YqDate, WeekNumberOfYearAgreesWithPython) {
    const std::string out = nvtest::RunPython(
        "import datetime, random\n"
        "random.seed(7)\n"
        "days = [datetime.date(y, 1, d) for y in range(1900, 2101) for d in (1, 7, 8)]\n"
        "lo, hi = datetime.date(1900, 1, 1).toordinal(), datetime.date(2100, 12, 31).toordinal()\n"
        "days += [datetime.date.fromordinal(random.randint(lo, hi)) for _ in range(3000)]\n"
        "days += [datetime.date(y, 12, 31) for y in range(1900, 2101)]\n"
        "for d in days:\n"
        "    w = int(d.strftime(\"%U\")) + (0 if datetime.date(d.year, 1, 1).weekday() == 6 else 1)\n"
        "    print(d.year, d.month, d.day, w)\n");
    int checked = 0;
    const char* p = out.c_str();
    int y, m, d, w, used;
    // %n gives the number of characters read, which moves p past the row just parsed; the loop
    // ends at the first text that is not four numbers.
    while (std::sscanf(p, "%d %d %d %d%n", &y, &m, &d, &w, &used) == 4) {
        p += used;
        // The 0.75 adds a time of 18:00, which must not change the week.
        ASSERT_EQ(WeekNumberOfYear(EncodeDate(y, m, d) + 0.75), w) << y << "-" << m << "-" << d;
        ++checked;
    }
    // Four fixed days in each of 201 years plus 3000 random ones make 3804 rows, so output cut
    // short fails here instead of passing unseen.
    EXPECT_EQ(checked, 201 * 4 + 3000);
}

TEST(YqDate, WeekNumberEdgeCases) {
    // 2023 starts on a Sunday.
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(2023, 1, 1)), 1);
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(2023, 1, 7)), 1);
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(2023, 1, 8)), 2);
    // 2022 starts on a Saturday: the Sunday after is already week 2.
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(2022, 1, 1)), 1);
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(2022, 1, 2)), 2);
    // Before 1899-12-30 the value is negative.
    EXPECT_EQ(WeekNumberOfYear(EncodeDate(1800, 1, 5)), 2);  // 1800-01-01 is a Wednesday
}

TEST(YqDate, PartsAndSeconds) {
    const TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 999);
    EXPECT_EQ(MonthOfDate(dt), 2);
    EXPECT_EQ(DayOfDate(dt), 29);
    EXPECT_EQ(SecondOfTime(dt), 58);
    // Before 1899-12-30 the day part is negative but the time still counts forward from midnight
    // by its size, so subtracting seven seconds gives 00:00:07 of 1 June 1850.
    EXPECT_EQ(SecondOfTime(EncodeDate(1850, 6, 1) - EncodeTime(0, 0, 7)), 7);
    EXPECT_EQ(DayOfDate(EncodeDate(1850, 6, 1)), 1);
    // A part of a second is dropped, so 1.999 seconds give 1. A negative span mirrors the positive
    // one: minus two days and five seconds is -172805.
    struct Span { TDateTime span; int64_t want; } spans[] = {
        {0, 0}, {EncodeTime(1, 1, 1), 3661}, {1 + EncodeTime(1, 1, 1), 90061}, {1.0, 86400},
        {EncodeTime(0, 0, 1, 999), 1}, {-(2 + EncodeTime(0, 0, 5)), -(2 * 86400 + 5)}, {40.0, 40 * 86400},
    };
    for (const auto& s : spans) EXPECT_EQ(DateTimeToSeconds(s.span), s.want) << s.span;
}

TEST(YqDate, MonthNamesBecomeNumbers) {
    const TFormatSettings fs;
    // A long name has to be taken whole, or June would become 6e; a lower-case march stays as it
    // is.
    struct Case { const char* text; const char* want; } cases[] = {
        {"5 March 2024", "5 3 2024"}, {"Mar 5 2024", "3 5 2024"}, {"May May", "5 5"},
        {"June Jun", "6 6"},          {"march", "march"},          {"no month", "no month"},
        {"September Sep", "9 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(MonthNamesToNumbers(c.text, fs), c.want) << c.text;
}

TEST(YqDate, TextToDateTimeWithMonthNames) {
    const TFormatSettings gb = British();
    EXPECT_DOUBLE_EQ(TextToDateTime("5 March 2024 10:00", gb), EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0));
    EXPECT_DOUBLE_EQ(TextToDateTime("05/Mar/2024 10:00:30", gb), EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 30));
    EXPECT_DOUBLE_EQ(TextToDateTime("05/03/2024", gb), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(TextToDate("5 March 2024", gb), EncodeDate(2024, 3, 5));
    // The default settings put the month first, so 3/5 is 5 March, as 05/03 is under the British
    // ones.
    EXPECT_DOUBLE_EQ(TextToDate("3/5/2024", TFormatSettings{}), EncodeDate(2024, 3, 5));
    EXPECT_THROW(TextToDate("5 March 2024 10:00", gb), EConvertError);
    EXPECT_THROW(TextToDateTime("31 February 2024", gb), EConvertError);
    EXPECT_THROW(TextToDateTime("yesterday", gb), EConvertError);
    EXPECT_THROW(TextToDate("", gb), EConvertError);
}
