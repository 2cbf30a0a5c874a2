#pragma once
// The schedules editor "Schedules": the monitor's schedules (schedule.lst) edited in place, each on a
// grid of 24 hours by 8 days (Monday to Sunday and holidays). One window serves the whole run and
// keeps its last selection. The minute-exact intervals window and the holiday calendar are reached
// through ScheduleFormHooks().
#include <QTableWidget>
#include <functional>

#include "dialogs/list_editor_frame.h"
#include "dialogs/schedules/schedules_model.h"

class QLineEdit;
class QMenu;

namespace nv::dialogs {

// Filled in by the program at start-up; while one is empty its buttons stay disabled.
struct TScheduleFormHooks {
    // Shows the time-intervals window (not modally) on schedule, which it edits in place; changed is
    // called after every change of an interval (the editor redraws its grid). anchor: the button
    // that opened it (the window places itself by it); fromTune: opened from "Tune" or the menu.
    std::function<void(TSchedule& schedule, const std::function<void()>& changed, QWidget* anchor, bool fromTune)>
        ShowTimeIntervals;
    // The holiday calendar, modally; true after OK (the editor then writes holidays.lst, after
    // Cancel it reads it back).
    std::function<bool(QWidget* parent)> ShowHolidayCalendar;
};
TScheduleFormHooks& ScheduleFormHooks();

class TScheduleForm : public TListEditorFrame {
    Q_OBJECT
public:
    explicit TScheduleForm(TSchedulesModel& model, QWidget* parent = nullptr);

    // Right 128 (schedules); selects index (-1: the first), runs the window; after OK the selected
    // index (-1 with none), after Cancel or when refused -1.
    int Execute(int index);
    // Right 128 first; then the new schedule's name question with the window shown; when a schedule
    // was made, the editor runs on it (as Execute), else -1.
    int ExecuteNew();
    // Rewrites the 192 cells from the current schedule.
    void ShowGrid();

    QTableWidget* Grid() const { return grid_; }
    QLineEdit* ScheduleName() const { return name_; }
    QPushButton* CheckButton() const { return check_; }
    QPushButton* UncheckButton() const { return uncheck_; }
    QPushButton* InvertButton() const { return invert_; }
    QPushButton* TuneButton() const { return tune_; }
    QPushButton* EditIntervalsButton() const { return intervals_; }
    QPushButton* HolidaysButton() const { return holidays_; }
    QMenu* GridMenu() const { return menu_; }
    // The cell text of day 1..8 at hour 0..23.
    QString CellText(int day, int hour) const;

    // The grid commands over the selected cells.
    void EditSelectedCells(TGridCommand command);
    void OpenIntervals(bool fromTune);
    void OpenHolidays();

protected:
    void ShowCurrent(int index) override;

private:
    int RunModal(int index, bool focusList);
    void EnableEditing(bool on);

    TSchedulesModel& schedules_;
    int current_ = -1;
    QLineEdit* name_;
    QTableWidget* grid_;
    QPushButton* check_;
    QPushButton* uncheck_;
    QPushButton* invert_;
    QPushButton* tune_;
    QPushButton* intervals_;
    QPushButton* holidays_;
    QMenu* menu_;
    QAction* menuIntervals_;
};

// The window of the run (made on first use, freed when the application goes).
TScheduleForm& ScheduleForm();

// The entry point of the main menu and the other windows: ScheduleForm().Execute(index).
int EditSchedules(int32_t index);

}  // namespace nv::dialogs
