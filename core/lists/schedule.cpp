/*
 * Keeps a schedule as a plain vector of day-and-minute intervals, converts it to and from an hour
 * grid, and tests the present minute against it. Adding and inserting accept overlaps and any
 * order; Normalize sorts and merges afterwards. SetGridCell runs Normalize first so that its
 * search meets merged intervals. The activity test scans the vector whatever its order, and the
 * free functions at the end answer for schedules that may not exist.
 */
#include "core/lists/schedule_list.h"

#include <utility>

#include "core/base/datetime.h"
#include "core/lists/holiday_list.h"

namespace nv {

namespace {
constexpr int kMinutesPerDay = 1440;

bool Valid(int i, int count) { return i >= 0 && i < count; }
}  // namespace

// Runs before any iterator arithmetic, which has no bounds check of its own.
size_t TSchedule::CheckIndex(int i) const {
    if (!Valid(i, Count())) throw ERangeError("interval index out of range");
    return static_cast<size_t>(i);
}

int TSchedule::AddInterval(const TInterval& in) {
    intervals_.push_back(in);
    return Count() - 1;
}

// The index must name an existing interval, so this cannot append: on an empty schedule even 0
// throws. AddInterval is the way to append.
void TSchedule::InsertInterval(int i, const TInterval& in) {
    intervals_.insert(intervals_.begin() + static_cast<std::ptrdiff_t>(CheckIndex(i)), in);
}

void TSchedule::DeleteInterval(int i) {
    intervals_.erase(intervals_.begin() + static_cast<std::ptrdiff_t>(CheckIndex(i)));
}

void TSchedule::Normalize() {
    std::erase_if(intervals_, [](const TInterval& v) { return v.start == kPlaceholderStart; });
    if (intervals_.size() < 2) return;
    // A stable sort by day, then start.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < intervals_.size(); ++i) {
            const TInterval& a = intervals_[i];
            const TInterval& b = intervals_[i + 1];
            // Strict comparison keeps equal entries in their order and also ends the loop:
            // swapping equals would set swapped on every pass.
            if (b.day < a.day || (b.day == a.day && b.start < a.start)) {
                std::swap(intervals_[i], intervals_[i + 1]);
                swapped = true;
            }
        }
    }
    // After the sort the next interval starts no earlier, so comparing the ends is enough to prove
    // containment. This must precede the merge, which takes the later interval's end: 480..720
    // followed by 540..600 would otherwise shrink to 480..600. The index stays put after an erase,
    // because the new neighbour may be contained too.
    for (size_t i = 0; i + 1 < intervals_.size();) {
        if (intervals_[i].day == intervals_[i + 1].day && intervals_[i + 1].end <= intervals_[i].end)
            intervals_.erase(intervals_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
    for (size_t i = 0; i + 1 < intervals_.size();) {
        TInterval& a = intervals_[i];
        const TInterval& b = intervals_[i + 1];
        // Ends are inclusive, hence the + 1: 480..539 and 540..599 touch and become 480..599,
        // while a start of 541 leaves minute 540 uncovered and stays separate.
        if (a.day == b.day && b.start <= a.end + 1) {
            a.end = b.end;
            intervals_.erase(intervals_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            ++i;
        }
    }
}

// Only '1' cells count, so the partly covered hours that ToGrid marks '2' or '3' are not restored.
// Cells beyond the end of a short grid read as '0'.
void TSchedule::FromGrid(const std::string& grid) {
    Clear();
    auto cell = [&](int hour, int day) {
        const size_t at = static_cast<size_t>(hour * 8 + day - 1);
        return at < grid.size() ? grid[at] : '0';
    };
    for (int day = 1; day <= 8; ++day) {
        for (int hour = 0; hour < 24;) {
            if (cell(hour, day) != '1') {
                ++hour;
                continue;
            }
            int last = hour;
            while (last + 1 < 24 && cell(last + 1, day) == '1') ++last;
            // The end is the last minute of the run's last hour: hours 9 and 10 give 540..659.
            AddInterval({static_cast<uint8_t>(day), static_cast<uint16_t>(hour * 60),
                         static_cast<uint16_t>((last + 1) * 60 - 1)});
            hour = last + 1;
        }
    }
}

void TSchedule::ToGrid(std::string& grid) const {
    grid.assign(kScheduleGridSize, '0');
    for (const TInterval& v : intervals_) {
        if (v.start == kPlaceholderStart) continue;
        if (v.day < 1 || v.day > 8) continue;  // a damaged file must not write outside the grid
        auto mark = [&](int hour, char ch) {
            if (hour >= 0 && hour < 24) grid[static_cast<size_t>(hour * 8 + v.day - 1)] = ch;
        };
        // Whole hours are marked first and the partial marks then overwrite them: 570..629 gives
        // '2' at hour 9 and '3' at hour 10. When both ends fall inside one hour, '3' is what
        // remains.
        for (int h = v.start / 60; h <= v.end / 60; ++h) mark(h, '1');
        if (v.start % 60 != 0) mark(v.start / 60, '2');
        if (v.end % 60 != 59) mark(v.end / 60, '3');
    }
}

void TSchedule::SetGridCell(int day, int hour, char ch) {
    Normalize();
    int found = -1;
    for (int i = 0; i < Count(); ++i) {
        const TInterval& v = intervals_[static_cast<size_t>(i)];
        if (v.day == day && v.start / 60 <= hour && hour <= v.end / 60) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (ch == '1') {
            AddInterval({static_cast<uint8_t>(day), static_cast<uint16_t>(hour * 60),
                         static_cast<uint16_t>(hour * 60 + 59)});
            // Joins the new hour to its neighbours: 540..599 added after 480..539 leaves one
            // interval, 480..599.
            Normalize();
        }
        return;
    }
    TInterval& v = intervals_[static_cast<size_t>(found)];
    if (ch == '1') {
        if (v.start / 60 == hour) v.start = static_cast<uint16_t>(hour * 60);
        if (v.end / 60 == hour) v.end = static_cast<uint16_t>(hour * 60 + 59);
    } else if (ch == '0') {
        // A copy is needed because v refers into the vector and the deletion invalidates it.
        // Cutting hour 10 out of 540..719 adds 660..719 and 540..599.
        const TInterval old = v;
        DeleteInterval(found);
        const int laterStart = hour * 60 + 60;
        const int earlierEnd = hour * 60 - 1;
        if (laterStart < old.end && old.end < kMinutesPerDay)
            AddInterval({old.day, static_cast<uint16_t>(laterStart), old.end});
        if (old.start < earlierEnd && earlierEnd < kMinutesPerDay)
            AddInterval({old.day, old.start, static_cast<uint16_t>(earlierEnd)});
    }
}

bool TSchedule::IsActiveNow() const {
    const TDateTime now = Now();
    const TDateTime today = DateOf(now);
    int day;
    // A holiday replaces the weekday: on a Monday in the holiday list only day 8 intervals are
    // looked at.
    if (HolidaysList && HolidaysList->Contains(today)) {
        day = kHolidayDay;
    } else {
        day = (DayOfWeek(today) + 5) % 7 + 1;  // Sunday = 1 .. Saturday = 7 -> Monday = 1 .. Sunday = 7
    }
    int hour, min, sec, msec;
    DecodeTime(now, hour, min, sec, msec);
    // Seconds are dropped, so the end minute counts until its last second. Placeholders cannot
    // match, as their start exceeds 1439.
    const int minute = hour * 60 + min;
    for (const TInterval& v : intervals_)
        if (v.day == day && v.start <= minute && minute <= v.end) return true;
    return false;
}

bool IsActiveNow(const TSchedule* schedule) { return schedule == nullptr || schedule->IsActiveNow(); }

// A SchedulesList that has not been created is treated like an unknown id: active.
bool IsScheduleActive(int32_t id) {
    const TSchedule* s = SchedulesList ? SchedulesList->FindByID(id) : nullptr;
    return s == nullptr || s->IsActiveNow();
}

}  // namespace nv
