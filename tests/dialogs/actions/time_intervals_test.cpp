// The time-intervals window of the schedules editor.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include "core/base/exceptions.h"
#include "core/lists/schedule_list.h"
#include "dialogs/calendar/time_intervals_form.h"
#include "tests/support/qt_app.h"

namespace nvtest {
namespace {

using nv::TTimeIntervalsForm;

// Checks how the window turns typed texts into times and days, and how edits reach the schedule.
// Times are minutes from midnight, and days run from 1 to 8, with 8 for Holiday. The form works on
// the caller's TSchedule through a pointer, so each edit is checked in the schedule itself. A
// schedule must be set before the intervals can be shown.
TEST(TimeIntervals, TimeTextsReadAsTheWindowReadsThem) {
    struct Case {
        const char* text;
        int minutes;  // -1: does not read
    } cases[] = {{"08:30", 510}, {"27:75", 23 * 60 + 59}, {"23:59", 1439}, {"00:00", 0}, {"  :  ", 0},
                 {"12:  ", 720}, {"  :45", 45},           {"ab:cd", -1},   {"1x:00", -1}, {"", 0}};
    for (const Case& c : cases) {
        const auto t = TTimeIntervalsForm::ParseTime(c.text);
        // Minus one stands for an empty result, since no time of day is negative.
        EXPECT_EQ(t ? *t : -1, c.minutes) << '"' << c.text << '"';
    }
    EXPECT_EQ(TTimeIntervalsForm::ParseDay("HOLIDAY"), 8);
    EXPECT_EQ(TTimeIntervalsForm::ParseDay(TTimeIntervalsForm::DayName(3)), 3);
    EXPECT_FALSE(TTimeIntervalsForm::ParseDay("Someday"));
}

TEST(TimeIntervals, EditsGoIntoTheScheduleAndReportTheInterval) {
    QtApp();
    nv::TSchedule s;
    s.AddInterval({1, 8 * 60, 17 * 60 + 59});
    TTimeIntervalsForm form;
    int changes = 0;
    // The interval pointer may be null, and only reports that carry an interval are counted.
    form.OnIntervalsChange = [&](nv::TSchedule& sched, const nv::TInterval* in) {
        EXPECT_EQ(&sched, &s);
        if (in) ++changes;
    };
    EXPECT_THROW(form.ShowIntervals(), nv::Exception);
    form.SetSchedule(&s);
    form.ShowIntervals();
    EXPECT_EQ(form.windowTitle(), "Time intervals (1/1)");
    EXPECT_EQ(form.Grid()->item(0, 1)->text(), "08:00");
    EXPECT_EQ(form.Grid()->item(0, 2)->text(), "17:59");

    // A start after the end moves the end; an end before the start moves the start; 27:75 is 23:59.
    form.EditCell(0, 1, "27:75");
    // 27:75 is held to 23:59, or 1439, which lies past the old end of 1079, so the end follows.
    EXPECT_EQ(s.Intervals()[0], (nv::TInterval{1, 1439, 1439}));
    form.EditCell(0, 2, "06:15");
    EXPECT_EQ(s.Intervals()[0], (nv::TInterval{1, 375, 375}));
    form.EditCell(0, 1, "05:00");
    form.EditCell(0, 0, "Holiday");
    // 05:00 is 300, still before the end at 375, so this time only the start moves.
    EXPECT_EQ(s.Intervals()[0], (nv::TInterval{8, 300, 375}));
    form.EditCell(0, 1, "ab:cd");  // does not read: unchanged
    EXPECT_EQ(s.Intervals()[0].start, 300);
    EXPECT_EQ(changes, 5);
    SaveShot(form, "time_intervals");
}

TEST(TimeIntervals, EmptyScheduleShowsEightPlaceholdersAndKeysEditRows) {
    QtApp();
    nv::TSchedule s;
    TTimeIntervalsForm form;
    form.SetSchedule(&s);
    form.ShowIntervals();
    // One placeholder for each day, Holiday included.
    ASSERT_EQ(form.Grid()->rowCount(), 8);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(form.Grid()->item(r, 1)->text(), "");
        EXPECT_EQ(form.Grid()->item(r, 2)->text(), "");
    }
    EXPECT_EQ(form.Grid()->item(7, 0)->text(), "Holiday");
    // A placeholder whose start is edited becomes a real interval.
    form.EditCell(2, 1, "09:00");
    // Row 2 is day 3; 09:00 gives 540, and the end stays at the placeholder's 1439.
    EXPECT_EQ(s.Intervals()[2], (nv::TInterval{3, 540, 1439}));

    form.Grid()->setCurrentCell(7, 0);
    QTest::keyClick(form.Grid(), Qt::Key_Down);  // on the last row: a new row with its day
    ASSERT_EQ(s.Count(), 9);
    EXPECT_EQ(s.Intervals()[8].day, 8);
    form.Grid()->setCurrentCell(2, 0);
    QTest::keyClick(form.Grid(), Qt::Key_Insert);
    ASSERT_EQ(s.Count(), 10);
    // Insert puts a placeholder at the current row with that row's day, pushing the real interval
    // down.
    EXPECT_EQ(s.Intervals()[2], (nv::TInterval{3, nv::kPlaceholderStart, 1439}));
    // Ctrl+Delete removes the row just inserted, so the real interval survives to the end.
    QTest::keyClick(form.Grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s.Count(), 9);
    EXPECT_EQ(form.windowTitle().toStdString().find("/9)") != std::string::npos, true);

    // Hiding normalises: only the real interval is left.
    form.hide();
    // Of the nine rows, seven original placeholders and the one added by Down are dropped.
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Intervals()[0], (nv::TInterval{3, 540, 1439}));
}

}  // namespace
}  // namespace nvtest
