/*
 * Checks how log rows are limited to a range of days, starting from the time text in each row's
 * caption. ItemDate turns that text into a whole day number under the current date format,
 * CutByDates counts the rows to drop at either end, and DatesNeedReload tells whether the rows at
 * hand can still answer a new range. A bound of 0 means that side is open. The date format is
 * shared state, so each test sets it before reading any caption, and the fixture puts the old one
 * back afterwards.
 */
#include "front/log_view_dates.h"

#include <gtest/gtest.h>

#include "core/base/datetime.h"
#include "core/base/exceptions.h"

namespace nv {
namespace {

// Rows with these captions, numbered from first on.
std::vector<TLogViewRow> Rows(const std::vector<std::string>& captions, int first = 1) {
    std::vector<TLogViewRow> rows;
    for (const std::string& c : captions) {
        TLogViewRow& r = rows.emplace_back();
        r.Set(c, {});
        // The number is the row's place in the file. Starting at 3 therefore stands for a list
        // whose first two rows were cut off earlier.
        r.number = first++;
    }
    return rows;
}

class LogViewDatesTest : public ::testing::Test {
protected:
    // The settings are copied by value, so the copy outlasts the SetFormatSettings calls in the
    // tests and TearDown can restore it.
    void SetUp() override { saved_ = *FormatSettings(); }
    void TearDown() override { SetFormatSettings(saved_); }
    // Starts from the current settings and replaces only the date and time forms, so the result
    // does not depend on the machine's own formats for these.
    static void Use(const std::string& date, char separator) {
        TFormatSettings fs = *FormatSettings();
        fs.ShortDateFormat = date;
        fs.DateSeparator = separator;
        fs.LongTimeFormat = "hh:nn:ss";
        fs.TimeSeparator = ':';
        SetFormatSettings(fs);
    }
    // Days are consecutive whole numbers, which lets the tests write the next day as d14 + 1 and
    // compare days as integers.
    static int Day(int y, int m, int d) { return static_cast<int>(EncodeDate(y, m, d)); }

private:
    TFormatSettings saved_;
};

// The day of a time text under two date forms: brackets and blanks around it go, month names are read,
// only the day counts; a text of the other form is no date.
TEST_F(LogViewDatesTest, ItemDateUnderTwoDateForms) {
    const struct {
        const char* form;
        char separator;
        const char* caption;
        int day;  // 0: raises
    } cases[] = {
        {"dd/mm/yyyy", '/', "[15/03/2026 14:05:09]", Day(2026, 3, 15)},
        {"dd/mm/yyyy", '/', "  [15/03/2026 23:59:59]  ", Day(2026, 3, 15)},
        {"dd/mm/yyyy", '/', "15/03/2026", Day(2026, 3, 15)},
        {"dd/mm/yyyy", '/', "[15/March/2026 14:05:09]", Day(2026, 3, 15)},
        {"dd/mm/yyyy", '/', "[03.15.2026 14:05:09]", 0},
        {"dd/mm/yyyy", '/', "", 0},
        {"dd/mm/yyyy", '/', "[]", 0},
        {"dd/mm/yyyy", '/', "Monitoring started", 0},
        {"mm.dd.yyyy", '.', "[03.15.2026 14:05:09]", Day(2026, 3, 15)},
        {"mm.dd.yyyy", '.', "03.16.2026 00:00:00", Day(2026, 3, 16)},
        {"mm.dd.yyyy", '.', "[15/03/2026 14:05:09]", 0},
        {"mm.dd.yyyy", '.', "[15.03.2026 14:05:09]", 0},  // month 15
    };
    for (const auto& c : cases) {
        Use(c.form, c.separator);
        // 0 can mark the raising cases because no date in the table has that day number.
        // ItemDateOrZero must return this same 0 where ItemDate raises.
        if (c.day) {
            EXPECT_EQ(ItemDate(c.caption), c.day) << c.form << " " << c.caption;
        } else {
            EXPECT_THROW(ItemDate(c.caption), EConvertError) << c.form << " " << c.caption;
        }
        EXPECT_EQ(ItemDateOrZero(c.caption), c.day) << c.form << " " << c.caption;
    }
}

// What a range cuts: only from the top and the bottom, up to a row whose date cannot be read.
TEST_F(LogViewDatesTest, CutByDates) {
    Use("dd/mm/yyyy", '/');
    const int d14 = Day(2026, 3, 14), d15 = d14 + 1, d16 = d14 + 2, d17 = d14 + 3;
    const std::vector<std::string> days = {"[14/03/2026 10:00:00]", "[15/03/2026 10:00:00]", "[15/03/2026 11:00:00]",
                                           "[16/03/2026 10:00:00]", "[17/03/2026 10:00:00]"};
    // top and bottom are counts of rows to drop, not indexes. In "both", from and to are the 15th:
    // one row goes at the top, the 17th and 16th go at the bottom, and two rows stay. When from
    // lies after every row, top takes all five and leaves bottom nothing, even though to would
    // drop rows too.
    const struct {
        const char* name;
        std::vector<std::string> captions;
        int from, to;
        size_t top, bottom;
        bool wrong;
    } cases[] = {
        {"no bounds", days, 0, 0, 0, 0, false},
        {"from only", days, d15, 0, 1, 0, false},
        {"to only", days, 0, d15, 0, 2, false},
        {"both", days, d15, d15, 1, 2, false},
        {"one day, outside", days, d17 + 1, 0, 5, 0, false},
        {"bottom never passes the top", days, d17 + 1, d14, 5, 0, false},
        {"from before all", days, d14 - 9, d17, 0, 0, false},
        {"unreadable first row stops the top",
         {"", "[14/03/2026 10:00:00]", "[16/03/2026 10:00:00]"}, d16, 0, 0, 0, true},
        {"unreadable row in the middle stops it there",
         {"[14/03/2026 10:00:00]", "garbage", "[14/03/2026 11:00:00]", "[16/03/2026 10:00:00]"}, d16, 0, 1, 0, true},
        {"unreadable last row stops the bottom",
         {"[14/03/2026 10:00:00]", "[17/03/2026 10:00:00]", "[nope]"}, 0, d14, 0, 0, true},
        {"unreadable rows between are not looked at",
         {"[14/03/2026 10:00:00]", "x", "[16/03/2026 10:00:00]"}, d14, d16, 0, 0, false},
        {"empty", {}, d15, d16, 0, 0, false},
    };
    for (const auto& c : cases) {
        // wrongDate is set only when a cut really meets the unreadable row. With "garbage" second
        // and from on the 16th, the first row goes, the cut stops with top at 1, and the later row
        // of the 14th stays. With "x" between two rows inside the range, both ends stop before it
        // and nothing is reported.
        const TDateCut cut = CutByDates(Rows(c.captions), c.from, c.to);
        EXPECT_EQ(cut.top, c.top) << c.name;
        EXPECT_EQ(cut.bottom, c.bottom) << c.name;
        EXPECT_EQ(cut.wrongDate, c.wrong) << c.name;
    }
}

// A reload is needed for no rows, or for a bound that reaches past a side an earlier cut took off.
TEST_F(LogViewDatesTest, DatesNeedReload) {
    Use("dd/mm/yyyy", '/');
    const int d15 = Day(2026, 3, 15), d16 = d15 + 1, d17 = d15 + 2;
    const std::vector<std::string> middle = {"[16/03/2026 10:00:00]", "[16/03/2026 11:00:00]"};
    // Row numbers against records show which side was cut. Numbers 3 and 4 of 4 mean the top is
    // missing and the bottom complete; 1 and 2 of 5 mean the reverse.
    const struct {
        const char* name;
        std::vector<TLogViewRow> rows;
        size_t records;  // of the file
        int from, to;
        bool reload;
    } cases[] = {
        {"no rows", {}, 0, 0, 0, true},
        {"whole file, any bounds", Rows(middle, 1), 2, d15, d17, false},
        {"cut at the top, later from", Rows(middle, 3), 4, d17, 0, false},
        {"cut at the top, same day", Rows(middle, 3), 4, d16, 0, false},
        {"cut at the top, earlier from", Rows(middle, 3), 4, d15, 0, true},
        {"cut at the top, no from", Rows(middle, 3), 4, 0, d17, false},
        {"cut at the bottom, later to", Rows(middle, 1), 5, 0, d17, true},
        {"cut at the bottom, earlier to", Rows(middle, 1), 5, 0, d15, false},
        {"cut at the bottom, no to", Rows(middle, 1), 5, d15, 0, false},
        {"cut at the top, first date unreadable", Rows({"?", "[16/03/2026 10:00:00]"}, 3), 4, d17, 0, true},
    };
    // With the top cut and the first row on the 16th, from the 15th needs a reload, while the 16th
    // or 17th does not. An open bound asks for none by itself. If the first date cannot be read
    // there is nothing to compare with, so even a later from reloads.
    for (const auto& c : cases) EXPECT_EQ(DatesNeedReload(c.rows, c.from, c.to, c.records), c.reload) << c.name;
}

}  // namespace
}  // namespace nv
