#pragma once
// The arithmetic of a month shown as a grid of seven columns: day 1 in row 1 at the column of its
// weekday counted from the first day of the week, the days following row by row.
namespace nv {

int MonthDays(int year, int month);  // 0 for a month outside 1..12
// The weekday of a date, 0 = Sunday .. 6 = Saturday.
int WeekdayOf(int year, int month, int day);
// The column (0..6) of day 1 when the first column is the weekday startOfWeek (0 = Sunday).
int MonthFirstColumn(int year, int month, int startOfWeek);
// The day shown in column col (0..6) of row row (1..6), 0 for an empty cell.
int MonthGridDay(int year, int month, int startOfWeek, int col, int row);

}  // namespace nv
