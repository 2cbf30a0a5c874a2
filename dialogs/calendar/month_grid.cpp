// Month grids of the calendar controls.
#include "dialogs/calendar/month_grid.h"

#include "core/base/datetime.h"

namespace nv {

int MonthDays(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int WeekdayOf(int year, int month, int day) {
    // Days from 1970-01-01 (a Thursday) by the civil-calendar count.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Months count from March = 0 to February = 11, which puts the leap day at the end of the
    // counted year.
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    // The second modulo keeps days before 1970 within 0..6.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

int MonthFirstColumn(int year, int month, int startOfWeek) {
    return ((WeekdayOf(year, month, 1) - startOfWeek) % 7 + 7) % 7;
}

int MonthGridDay(int year, int month, int startOfWeek, int col, int row) {
    const int k = MonthFirstColumn(year, month, startOfWeek);
    // June 2024 starts on a Saturday, so with Monday first k is 5: column 5, row 1 gives 1; column
    // 0, row 2 gives 3; column 0, row 1 gives -4, an empty cell.
    const int d = col + 1 - k + 7 * (row - 1);
    return d >= 1 && d <= MonthDays(year, month) ? d : 0;
}

}  // namespace nv
