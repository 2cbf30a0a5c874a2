#pragma once
// The holiday calendar "Calendar": one year as twelve month grids, Monday first, where Space or
// Enter marks the current day of a month as a holiday or clears the mark. Marks change the holiday
// list at once; EditHolidays writes holidays.lst on OK and reads it back on Cancel.
#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QTableWidgetItem;

namespace nv {

class TDayList;
class TYQCalendar;

class TCalendarForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalendarForm(TDayList& holidays, QWidget* parent = nullptr);

    TYQCalendar* Calendar(int month) const { return calendars_.at(static_cast<size_t>(month - 1)); }
    int Year() const;
    void PrevYearClick();
    void NextYearClick();
    void ClearBtnClick();
    // Space or Enter on a month: the month's current date in or out of the list.
    void ToggleDay(TYQCalendar* calendar);

private:
    void YearChanged();
    void DrawCell(TYQCalendar* calendar, int col, int row, QTableWidgetItem* item);

    TDayList& holidays_;
    QLabel* yearLabel_ = nullptr;
    std::array<TYQCalendar*, 12> calendars_{};
};

// The schedules editor's "Holidays" button: the calendar over the holiday list, then on OK the list
// written to fileName, on Cancel read back from it (a missing file leaves the list empty). True for OK.
bool EditHolidays(TDayList& holidays, const std::string& fileName, QWidget* parent = nullptr);

}  // namespace nv
