/*
 * Decides from the times passed in whether a periodic job is due, and from the sort keys whether a
 * new result calls for a re-sort. Nothing is remembered here: the caller must store the new run
 * time after a job has run, or the job stays due.
 */
#include "engine/cycle/cycle_rules.h"

#include <cmath>

namespace nv {

namespace {

double DayNumber(TDateTime t) { return std::floor(t); }

bool QuarterMonth(TDateTime now) {
    int y, m, d;
    DecodeDate(now, y, m, d);
    return m == 1 || m == 4 || m == 7 || m == 10;
}

int DayOfMonth(TDateTime now) {
    int y, m, d;
    DecodeDate(now, y, m, d);
    return d;
}

// Hours and minutes of an interval in minutes as a span of days. Counted directly rather than as a time of
// day, so intervals of a day or more keep their length instead of failing.
double MinutesSpan(int minutes, int extraSeconds) {
    return (static_cast<double>(minutes) * 60.0 + extraSeconds) / kSecsPerDay;
}

}  // namespace

bool IsFolderResetDue(const TStatResetRule& rule, TDateTime lastReset, TDateTime now) {
    const double today = DayNumber(now);
    // At most one reset per calendar day, and none before the reset time.
    if (!(DayNumber(lastReset) < today) || TimeOf(now) < rule.ResetTime) return false;
    switch (rule.ResetMode) {
        case 1: return true;
        case 2: return DayOfWeek(now) == rule.ResetDayOfWeek || today - DayNumber(lastReset) >= 7;
        // The 31 days catch up on a reset day that was missed or that the month lacks, such as the
        // 31st in April. The bounds of 7 and 93 days do the same for weeks and quarters.
        case 3: return DayOfMonth(now) == rule.ResetDayOfMonth || DateOf(now) - lastReset >= 31;
        case 4:
            return (DayOfMonth(now) == rule.ResetDayOfMonth && QuarterMonth(now)) || DateOf(now) - lastReset >= 93;
        default: return false;
    }
}

bool IsSchedulerSlotDue(const TSchedulerSlot& slot, TDateTime now) {
    if (slot.Mode == 1) return now - slot.ExecutedAt > MinutesSpan(slot.Interval, 0);
    if (slot.Mode < 2 || slot.Mode > 5) return false;
    // Modes 2 to 5 run once per calendar day at most. Unlike a folder reset, a weekly, monthly or
    // quarterly slot missed for its whole day waits for the next matching day.
    if (DayNumber(slot.ExecutedAt) == DayNumber(now) || TimeOf(now) < slot.Time) return false;
    switch (slot.Mode) {
        case 2: return true;
        case 3: return DayOfWeek(now) == slot.Day;
        case 4: return DayOfMonth(now) == slot.Day;
        default: return DayOfMonth(now) == slot.Day && QuarterMonth(now);
    }
}

bool IsReportIntervalPassed(int intervalMinutes, TDateTime last, TDateTime now) {
    return now - last > MinutesSpan(intervalMinutes, 10);
}

bool SortKeysNeedResort(const std::vector<int>& keys, bool testChecking) {
    for (int f : keys) {
        if (f == 2 || f == 4 || f == 5 || f == 6 || (f >= 15 && f <= 30)) return true;
        // Keys 1 and 3 matter just when the test is not checking; one matching key is enough, and
        // an empty list needs no re-sort.
        if (!testChecking && (f == 1 || f == 3)) return true;
    }
    return false;
}

}  // namespace nv
