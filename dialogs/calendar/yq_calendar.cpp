// The month grid control.
#include "dialogs/calendar/yq_calendar.h"

#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>

#include "dialogs/calendar/month_grid.h"

namespace nv {

// One weekday row and six weeks. Six are enough: a 31-day month starting in the last column ends
// in row (30 + 6) / 7 + 1 = 6.
TYQCalendar::TYQCalendar(QWidget* parent) : QTableWidget(7, 7, parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QDate today = QDate::currentDate();
    year_ = today.year();
    month_ = today.month();
    day_ = today.day();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        // Rebuild and the step back below move the current cell themselves; without this test they
        // would be handled as user moves.
        if (rebuilding_) return;
        const int d = CellDay(col, row);
        // Only a cell with a number can be selected, and none at all in a read-only calendar.
        if (d == 0 || readOnly_) {
            rebuilding_ = true;
            // The current cell has already moved when the signal arrives, so a refused move is
            // undone by going back.
            setCurrentCell(prevRow, prevCol);
            rebuilding_ = false;
            return;
        }
        SetDay(d);
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        const int d = CellDay(col, row);
        // If the move of the current cell has already set this day, SetDay ignores the repeat.
        if (d && !readOnly_) SetDay(d);
    });
    Rebuild();
}

int TYQCalendar::CellDay(int col, int row) const {
    if (row < 1) return 0;
    return MonthGridDay(year_, month_, startOfWeek_, col, row);
}

// The year, month and day setters all end here. The grid is rebuilt before OnChange, so a handler
// sees the new month. From 31 January, a change to April gives 1 April.
void TYQCalendar::SetDate(int year, int month, int day) {
    if (day > MonthDays(year, month)) day = 1;
    year_ = year;
    month_ = month;
    day_ = day;
    useCurrentDate_ = false;
    Rebuild();
    if (OnChange) OnChange();
}

void TYQCalendar::SetYear(int year) {
    if (year <= 0 || year == year_) return;
    SetDate(year, month_, day_);
}

void TYQCalendar::SetMonth(int month) {
    if (month <= 0 || month > 12 || month == month_) return;
    SetDate(year_, month, day_);
}

void TYQCalendar::SetDay(int day) {
    if (day <= 0 || day > MonthDays(year_, month_) || day == day_) return;
    SetDate(year_, month_, day);
}

void TYQCalendar::SetStartOfWeek(int day) {
    // Brings any number into 0..6, so -1 becomes 6 (Saturday) and 8 becomes 1 (Monday).
    startOfWeek_ = ((day % 7) + 7) % 7;
    Rebuild();
}

// Turning it off keeps the date shown. Turning it on jumps to today without raising OnChange.
void TYQCalendar::SetUseCurrentDate(bool on) {
    useCurrentDate_ = on;
    if (on) {
        const QDate today = QDate::currentDate();
        year_ = today.year();
        month_ = today.month();
        day_ = today.day();
        Rebuild();
    }
}

// Replaces every item, and the table deletes the old ones, so item pointers must not be kept
// across a date change.
void TYQCalendar::Rebuild() {
    rebuilding_ = true;
    const QLocale locale = QLocale::system();
    for (int c = 0; c < 7; ++c) {
        const int weekday = (startOfWeek_ + c) % 7;  // 0 = Sunday
        // Weekdays here count Sunday as 0, while QLocale expects 7.
        auto* item = new QTableWidgetItem(locale.dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat));
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        setItem(0, c, item);
    }
    for (int r = 1; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int d = CellDay(c, r);
            auto* item = new QTableWidgetItem(d ? QString::number(d) : QString());
            item->setFlags(d ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
    }
    const int k = MonthFirstColumn(year_, month_, startOfWeek_);
    // The reverse of MonthGridDay: with k = 5, day 3 gives (2 + 5) / 7 + 1 = row 2, column 0.
    setCurrentCell((day_ - 1 + k) / 7 + 1, (day_ - 1 + k) % 7);
    // Making a cell current also selects it, which should show only in the focused calendar.
    if (!hasFocus()) clearSelection();
    rebuilding_ = false;
    Repaint();
}

void TYQCalendar::Repaint() {
    if (OnDrawCell) {
        // Starts at row 1, so the weekday names are never passed to OnDrawCell.
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c) OnDrawCell(c, r, item(r, c));
    }
    viewport()->update();
}

void TYQCalendar::keyPressEvent(QKeyEvent* event) {
    if (OnKeyPress && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter)) {
        OnKeyPress(event->key());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TYQCalendar::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // Restores the selection that focusOutEvent cleared.
    if (QTableWidgetItem* it = currentItem()) it->setSelected(true);
    Repaint();
}

void TYQCalendar::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    rebuilding_ = true;
    // Clears the highlight only; the current cell and day_ stay for the next time the calendar
    // gets the focus.
    clearSelection();
    rebuilding_ = false;
    Repaint();
}

void TYQCalendar::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    const int w = (viewport()->width() - 6) / 7;
    const int h = (viewport()->height() - 6) / 7;
    for (int i = 0; i < 7; ++i) {
        // A width of 250 gives (250 - 6) / 7 = 34 per column; a viewport too small for that still
        // gets 1.
        setColumnWidth(i, w > 0 ? w : 1);
        setRowHeight(i, h > 0 ? h : 1);
    }
}

}  // namespace nv
