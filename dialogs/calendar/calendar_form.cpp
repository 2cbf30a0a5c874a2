// The holiday calendar.
#include "dialogs/calendar/calendar_form.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/lists/holiday_list.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/calendar/yq_calendar.h"

namespace nv {

namespace {
// Indexed by month minus 1; the captions are fixed English text, unlike the weekday names, which
// come from the system locale.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "Jule",    "August",   "September", "October", "November", "December"};
}

TCalendarForm::TCalendarForm(TDayList& holidays, QWidget* parent) : QDialog(parent), holidays_(holidays) {
    setObjectName("CalendarForm");
    setWindowTitle("Calendar");
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    yearLabel_ = new QLabel(this);
    yearLabel_->setObjectName("YearLabel");
    auto* spin = new QWidget(this);
    spin->setObjectName("RxSpinButton1");
    auto* sl = new QVBoxLayout(spin);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    auto* up = new QToolButton(spin);
    up->setObjectName("NextYearBtn");
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(spin);
    down->setObjectName("PrevYearBtn");
    down->setArrowType(Qt::DownArrow);
    sl->addWidget(up);
    sl->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { NextYearClick(); });
    connect(down, &QToolButton::clicked, this, [this] { PrevYearClick(); });
    head->addStretch(1);
    head->addWidget(yearLabel_);
    head->addWidget(spin);
    head->addStretch(1);
    top->addLayout(head);

    auto* grid = new QGridLayout;
    // Read once, so all twelve months start from the same year.
    const int year = QDate::currentDate().year();
    for (int m = 1; m <= 12; ++m) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(kMonthNames[m - 1], this);
        label->setAlignment(Qt::AlignCenter);
        auto* cal = new TYQCalendar(this);
        cal->setObjectName(QString("Calendar%1").arg(m));
        // DrawCell relies on this Monday start when it takes columns 5 and 6 for the weekend.
        cal->SetStartOfWeek(1);
        cal->setMinimumSize(250, 170);
        // Day first, then year, then month, so that no impossible date arises on the way.
        cal->SetDay(1);
        cal->SetYear(year);
        cal->SetMonth(m);
        // The setters above return early for a value already set. On 1 January the first calendar
        // would skip all three and keep its use-current-date flag, so it is turned off explicitly.
        cal->SetUseCurrentDate(false);
        // Set after the date, so the rebuilds above colour nothing; the first colouring comes from
        // YearChanged at the end of the constructor.
        cal->OnDrawCell = [this, cal](int col, int row, QTableWidgetItem* item) { DrawCell(cal, col, row, item); };
        // With this handler set, the calendar consumes Enter itself, so the key does not reach the
        // dialog and press its default button.
        cal->OnKeyPress = [this, cal](int) { ToggleDay(cal); };
        // DrawCell picks colours by selection, so a move has to recolour both the cell left and
        // the cell entered.
        connect(cal, &QTableWidget::itemSelectionChanged, this, [cal] { cal->Repaint(); });
        calendars_[static_cast<size_t>(m - 1)] = cal;
        box->addWidget(label);
        box->addWidget(cal);
        // Three rows of four months: June (6) goes to row 5 / 4 = 1, column 5 % 4 = 1.
        grid->addLayout(box, (m - 1) / 4, (m - 1) % 4);
    }
    top->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton("Clear all", this);
    clear->setObjectName("ClearBtn");
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("OkBtn");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelBtn");
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("HelpBtn");
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    top->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] {
        // The call returns an error text, empty when there is nothing to report.
        const std::string err = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#profiles.htm#holidays");
        if (!err.empty()) CurrentPrompt().ShowMessage(err);
    });
    // Needs the label and all twelve calendars in place, so it comes last.
    YearChanged();
}

// The January calendar holds the year for the whole form; there is no separate field to keep in
// step.
int TCalendarForm::Year() const { return calendars_[0]->Year(); }

// Expects the January calendar to have the new year already and copies it to the other eleven. The
// repaint covers calendars whose SetYear returned early because the year was the same, as happens
// in the constructor.
void TCalendarForm::YearChanged() {
    yearLabel_->setText(QString("Year %1").arg(Year()));
    for (size_t i = 1; i < calendars_.size(); ++i) calendars_[i]->SetYear(Year());
    for (TYQCalendar* c : calendars_) c->Repaint();
}

// SetYear ignores 0, so stepping down from year 1 leaves the form as it is. A February standing on
// the 29th falls back to the 1st when the new year is not a leap year.
void TCalendarForm::PrevYearClick() {
    calendars_[0]->SetYear(Year() - 1);
    YearChanged();
}

void TCalendarForm::NextYearClick() {
    calendars_[0]->SetYear(Year() + 1);
    YearChanged();
}

void TCalendarForm::ClearBtnClick() {
    // The list is cleared as a whole, not just for the year on show. The file stays untouched
    // until the dialog is accepted.
    holidays_.Clear();
    for (TYQCalendar* c : calendars_) c->Repaint();
}

void TCalendarForm::ToggleDay(TYQCalendar* calendar) {
    const TDateTime date = EncodeDate(calendar->Year(), calendar->Month(), calendar->Day());
    if (holidays_.Contains(date)) holidays_.Remove(date);
    else holidays_.Add(date);
    // Only the colours change, so a repaint is enough and the grid is not rebuilt.
    calendar->Repaint();
}

void TCalendarForm::DrawCell(TYQCalendar* calendar, int col, int row, QTableWidgetItem* item) {
    if (!item) return;
    const int day = calendar->CellDay(col, row);
    const bool focused = calendar->hasFocus();
    const bool selected = focused && calendar->currentRow() == row && calendar->currentColumn() == col;
    QColor text = calendar->palette().color(QPalette::Text);
    if (col >= 5) text = Qt::red;  // Saturday and Sunday
    // Comes after the weekend test so that the selected cell's text colour wins over red.
    if (selected) text = calendar->palette().color(QPalette::HighlightedText);
    item->setForeground(text);
    // Testing day first keeps empty cells, whose day is 0, away from EncodeDate.
    if (day && holidays_.Contains(EncodeDate(calendar->Year(), calendar->Month(), day))) {
        item->setBackground(selected ? QColor(0xAA, 0x77, 0x77) : QColor(0xFF, 0xAA, 0xAA));
    } else {
        // Items live on between repaints, so a mark that was removed must have its background
        // reset here.
        item->setBackground(QBrush());
    }
}

bool EditHolidays(TDayList& holidays, const std::string& fileName, QWidget* parent) {
    TCalendarForm form(holidays, parent);
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok) {
        holidays.SaveToFile(fileName);
    } else {
        // Marks went straight into the list while the dialog was open, so rejecting it has to
        // restore the file's content. Changes made before opening and not yet saved are dropped as
        // well.
        holidays.Clear();
        if (std::filesystem::exists(fileName)) holidays.LoadFromFile(fileName);
    }
    return ok;
}

}  // namespace nv
