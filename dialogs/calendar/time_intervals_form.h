#pragma once
// TTimeIntervalsForm "Time intervals": the intervals of one schedule to the minute, one row per
// interval with its day, start and end. The schedules editor gives it the schedule and shows it; each
// edit goes into the schedule at once and is reported through OnIntervalsChange.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QTableWidget;

namespace nv {

class TSchedule;
struct TInterval;

class TTimeIntervalsForm : public QWidget {
    Q_OBJECT
public:
    explicit TTimeIntervalsForm(QWidget* parent = nullptr);

    // The schedule edited from the next showing on; showing without one raises "schedule not assigned".
    void SetSchedule(TSchedule* schedule) { schedule_ = schedule; }
    TSchedule* Schedule() const { return schedule_; }
    // Normalises the schedule, gives an empty one eight placeholder rows (one per day) and shows it.
    void ShowIntervals();

    // "Holiday" for day 8, the locale's short day names for 1..7 (Monday..Sunday).
    static std::string DayName(int day);
    // A time text "hh:mm": blanks count as 0, hours above 23 read as 23 and minutes above 59 as 59;
    // any other character does not read. Minutes of the day.
    static std::optional<int> ParseTime(const std::string& text);
    // A typed day: "Holiday" ignoring case is 8, a short day name 1..7; else none.
    static std::optional<int> ParseDay(const std::string& text);

    // A typed cell (column 0 day, 1 start, 2 end) of row; what does not read leaves the cell's interval
    // as it was. The interval is written back and OnIntervalsChange raised.
    void EditCell(int row, int column, const std::string& text);
    void InsertRow();     // Insert: a placeholder with the current row's day before that row
    void AppendRow();     // Down on the last row: a placeholder with the last interval's day
    void DeleteRow();     // Ctrl+Delete: the current interval gone (the only one becomes a placeholder)

    QTableWidget* Grid() const { return grid_; }
    std::function<void(TSchedule&, const TInterval*)> OnIntervalsChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Refill();
    void UpdateCaption();

    TSchedule* schedule_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
};

}  // namespace nv
