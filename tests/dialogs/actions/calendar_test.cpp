// The holiday calendar: month grids against Python's calendar module, marking days, and the file
// kept as it was when the calendar is cancelled.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/base/datetime.h"
#include "core/lists/holiday_list.h"
#include "dialogs/calendar/calendar_form.h"
#include "dialogs/calendar/month_grid.h"
#include "dialogs/calendar/yq_calendar.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace nvtest {
namespace {

// Checks the calendar window, its single-month control and the month arithmetic under both. The
// form is given a TDayList and edits that same object, so the tests press keys and then look
// straight into their own list. EditHolidays instead touches list and file only when its window
// ends with Ok. Files are compared as raw bytes, which is why they are read in binary mode.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HolidayCalendar, MonthGridsMondayFirstMatchPythonCalendar) {
    QtApp();
    const std::vector<int> years = {1900, 2000, 2024, 2025, 2026, 2027, 2028, 2029, 2030};
    // Python drops weeks a month does not reach, so zero weeks pad each month to six and every
    // line carries 42 day numbers. February 2027 starts on a Monday and fills four weeks, so two
    // are added.
    std::string code = "import calendar\nfor y in (1900, 2000, 2024, 2025, 2026, 2027, 2028, 2029, 2030):\n"
                       "    for m in range(1, 13):\n"
                       "        weeks = calendar.monthcalendar(y, m)\n"
                       "        weeks += [[0] * 7] * (6 - len(weeks))\n"
                       "        print(y, m, ' '.join(str(d) for w in weeks for d in w))\n";
    std::istringstream in(RunPython(code));
    nv::TDayList holidays;
    nv::TCalendarForm form(holidays);
    int lines = 0;
    int y = 0, m = 0;
    while (in >> y >> m) {
        ++lines;
        while (form.Year() < y) form.NextYearClick();
        while (form.Year() > y) form.PrevYearClick();
        nv::TYQCalendar* cal = form.Calendar(m);
        ASSERT_EQ(cal->Year(), y);
        // Weeks are counted from row 1, while columns start at 0 for Monday.
        for (int row = 1; row <= 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                int want = 0;
                in >> want;
                EXPECT_EQ(nv::MonthGridDay(y, m, 1, col, row), want) << y << "-" << m << " " << col << "," << row;
                EXPECT_EQ(cal->item(row, col)->text().toStdString(), want ? std::to_string(want) : "")
                    << y << "-" << m << " " << col << "," << row;
            }
        }
    }
    // Without this count, empty output from Python would skip the loop and pass: 9 years by 12
    // months makes 108 lines.
    EXPECT_EQ(lines, static_cast<int>(years.size()) * 12);
    EXPECT_EQ(nv::MonthDays(2000, 2), 29);
    EXPECT_EQ(nv::MonthDays(1900, 2), 28);
}

TEST(HolidayCalendar, SpaceTwiceLeavesTheListAndMarksSurviveAYearChange) {
    QtApp();
    TempHome home;
    nv::TDayList holidays;
    holidays.Add(nv::EncodeDate(2026, 12, 25));
    holidays.SaveToFile(home.File("before.lst"));
    nv::TCalendarForm form(holidays);
    form.show();
    while (form.Year() != 2026) form.Year() < 2026 ? form.NextYearClick() : form.PrevYearClick();
    nv::TYQCalendar* march = form.Calendar(3);
    // The keys act on the control's current day, so the day is chosen before the key is sent.
    march->SetDay(15);
    march->setFocus();
    QTest::keyClick(march, Qt::Key_Space);
    EXPECT_TRUE(holidays.Contains(nv::EncodeDate(2026, 3, 15)));
    EXPECT_EQ(holidays.Count(), 2);
    form.NextYearClick();
    // A mark belongs to a full date, so 15 March of the next year is not marked.
    EXPECT_FALSE(holidays.Contains(nv::EncodeDate(2027, 3, 15)));
    form.PrevYearClick();
    EXPECT_TRUE(holidays.Contains(nv::EncodeDate(2026, 3, 15)));
    EXPECT_EQ(march->Day(), 15);
    // Return toggles as Space does, so this second press removes the mark.
    QTest::keyClick(march, Qt::Key_Return);
    EXPECT_FALSE(holidays.Contains(nv::EncodeDate(2026, 3, 15)));
    holidays.SaveToFile(home.File("after.lst"));
    EXPECT_EQ(Bytes(home.File("before.lst")), Bytes(home.File("after.lst")));
    SaveShot(form, "calendar");
}

TEST(HolidayCalendar, ClearAllThenCancelLeavesHolidaysFileAsItWas) {
    QtApp();
    TempHome home;
    const std::string file = home.File("holidays.lst");
    nv::TDayList holidays;
    for (int d : {1, 6, 20}) holidays.Add(nv::EncodeDate(2026, 1, d));
    holidays.SaveToFile(file);
    const std::string before = Bytes(file);

    ModalDriver driver;
    // The answers are queued first because EditHolidays does not return until its window is
    // closed.
    driver.Then([](QWidget* w) {
        w->findChild<QPushButton*>("ClearBtn")->click();
        w->findChild<QPushButton*>("CancelBtn")->click();
    });
    EXPECT_FALSE(nv::EditHolidays(holidays, file, nullptr));
    EXPECT_EQ(Bytes(file), before);
    // Cancelling must also leave the list in memory alone, although "Clear all" was pressed before
    // it.
    EXPECT_EQ(holidays.Count(), 3);
    EXPECT_TRUE(holidays.Contains(nv::EncodeDate(2026, 1, 6)));

    // "Clear all" then Ok writes the empty list.
    driver.Then([](QWidget* w) {
        w->findChild<QPushButton*>("ClearBtn")->click();
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    EXPECT_TRUE(nv::EditHolidays(holidays, file, nullptr));
    // A fresh list shows what reached the file, independent of the edited one.
    nv::TDayList reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(reread.Count(), 0);
    EXPECT_TRUE(driver.unexpected.empty());
}

TEST(HolidayCalendar, MonthControlIgnoresImpossibleValues) {
    QtApp();
    nv::TYQCalendar cal;
    int changes = 0;
    cal.OnChange = [&] { ++changes; };
    cal.SetDay(1);
    cal.SetYear(2024);
    cal.SetMonth(1);
    // Counting starts once the date is known to be 1 January 2024, whatever the setters above
    // reported.
    const int base = changes;
    cal.SetDay(31);
    cal.SetMonth(2);  // 31 February does not exist: the 1st is taken
    EXPECT_EQ(cal.Day(), 1);
    EXPECT_EQ(cal.Month(), 2);
    cal.SetMonth(13);
    cal.SetDay(30);
    cal.SetYear(0);
    cal.SetMonth(2);  // already so
    // The two reports are day 31 and month 2; falling back to the 1st adds none. Month 13, 30
    // February, year 0 and the repeated month are silent.
    EXPECT_EQ(changes, base + 2);
    EXPECT_FALSE(cal.UseCurrentDate());
    // Only cells with a number can become the current cell.
    cal.setCurrentCell(1, 0);  // February 2024 starts on a Thursday: Monday's cell is empty
    EXPECT_EQ(cal.Day(), 1);
    cal.SetStartOfWeek(1);
    // With Monday first, Thursday 1 February 2024 stands in column 3 of week row 1.
    EXPECT_EQ(cal.CellDay(3, 1), 1);
}

}  // namespace
}  // namespace nvtest
