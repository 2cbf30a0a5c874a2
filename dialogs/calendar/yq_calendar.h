#pragma once
// TYQCalendar: one month as a grid of seven columns and seven rows, the weekday names in the first
// row and the day numbers below, starting with the weekday StartOfWeek (0 = Sunday).
#include <QTableWidget>

#include <functional>

namespace nv {

class TYQCalendar : public QTableWidget {
    Q_OBJECT
public:
    explicit TYQCalendar(QWidget* parent = nullptr);

    int Year() const { return year_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    // Values of 0 or less, a month above 12 or a day past the month's end are ignored, and so is the
    // value already set. A change turns UseCurrentDate off, rebuilds the grid and raises OnChange;
    // a day that the new month lacks becomes the 1st.
    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    int StartOfWeek() const { return startOfWeek_; }
    void SetStartOfWeek(int day);
    bool UseCurrentDate() const { return useCurrentDate_; }
    void SetUseCurrentDate(bool on);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }

    // The number shown in a cell (rows 1..6), 0 for an empty cell or the weekday row.
    int CellDay(int col, int row) const;
    // Redraws every cell; OnDrawCell then colours each day cell.
    void Repaint();

    std::function<void()> OnChange;
    std::function<void(int col, int row, QTableWidgetItem* item)> OnDrawCell;
    // Space and Enter go here instead of the grid.
    std::function<void(int key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The selected day shows only in the calendar that has the focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetDate(int year, int month, int day);
    void Rebuild();

    int year_ = 0, month_ = 0, day_ = 0;
    int startOfWeek_ = 0;
    bool useCurrentDate_ = true;
    bool readOnly_ = false;
    bool rebuilding_ = false;
};

}  // namespace nv
