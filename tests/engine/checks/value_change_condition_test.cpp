/*
 * Checks how a change between two readings is measured and judged. ValueChange turns value,
 * previous value and elapsed seconds into one number, or returns false when the condition has
 * none; ChangeSeconds supplies the seconds and ChangeStatus compares the number with a limit. The
 * text helpers format and read such numbers.
 */
#include "engine/checks/value_change_condition.h"

#include <gtest/gtest.h>

#include "core/base/exceptions.h"

using namespace nv;

// For 200 to 203, condition 9 gives 3 / 200 = 1.5 percent; for 1000 to 1600 in 10 s, condition 12
// gives 60 per second.
TEST(ValueChange, EachCondition) {
    const struct {
        int condition;
        long double value, previous;
        int64_t seconds;
        double change;
    } cases[] = {
        {6, 1600, 1000, 10, 600},  {7, 1600, 1000, 10, -600}, {8, 1000, 1600, 10, 600},
        {9, 203, 200, 10, 1.5},    {10, 150, 200, 10, 25},    {11, 250, 200, 10, 25},
        {12, 1600, 1000, 10, 60},  {13, 1000, 1600, 10, 60},  {14, 1000, 1600, 10, 60},
        {12, 1600, 1000, 0, 600},  // no time between the runs counts as one second
        {6, 4294967295.0L, -5, 1, 4294967300.0},
    };
    for (const auto& c : cases) {
        double change = -1;
        ASSERT_TRUE(ValueChange(c.condition, c.value, c.previous, c.seconds, change)) << c.condition;
        EXPECT_DOUBLE_EQ(change, c.change) << c.condition;
    }
    double change = 0;
    for (int c : {9, 10, 11}) EXPECT_FALSE(ValueChange(c, 5, 0, 10, change)) << "percent of a previous 0: " << c;
    for (int c : {0, 5, 15}) EXPECT_FALSE(ValueChange(c, 5, 1, 10, change)) << c;
}

// Part seconds are dropped, but the result is at least 1. Reaching the limit exactly already gives
// 8.
TEST(ValueChange, SecondsStatusAndTexts) {
    const TDateTime t0 = 45000.5;
    EXPECT_EQ(ChangeSeconds(t0, t0 + 10.0 / 86400), 10);
    EXPECT_EQ(ChangeSeconds(t0, t0 + 10.9 / 86400), 10);
    EXPECT_EQ(ChangeSeconds(t0, t0 + 0.4 / 86400), 1);
    EXPECT_EQ(ChangeSeconds(t0, t0), 1);
    EXPECT_EQ(ChangeStatus(50, 50), 8);
    EXPECT_EQ(ChangeStatus(49.99, 50), 7);
    EXPECT_EQ(FormatFloatText(1.5, 2, 4), "1.50");
    EXPECT_EQ(FormatFloatText(0.5, 2, 5), " 0.50");
    EXPECT_EQ(FormatFloatText(60, 0), "60");
    EXPECT_DOUBLE_EQ(ReadFloatText(" 12.5 "), 12.5);
    EXPECT_DOUBLE_EQ(ReadFloatText("-3"), -3);
    EXPECT_THROW(ReadFloatText("abc"), EConvertError);
    EXPECT_THROW(ReadFloatText(""), EConvertError);
}
