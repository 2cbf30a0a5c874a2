/*
 * Reads the day out of row captions and counts how many rows a range of days takes off each end of
 * a list. CutByDates and DatesNeedReload both go through ItemDate and catch its exception row by
 * row, so one unreadable caption never ends a whole pass. The rows are only read; the caller gets
 * counts or a yes or no.
 */
#include "front/log_view_dates.h"

#include <cmath>
#include <string>

#include "core/base/date_helpers.h"
#include "core/base/exceptions.h"
#include "core/base/strings.h"

namespace nv {

int ItemDate(std::string_view caption) {
    std::string text = Trim(std::string(caption));
    if (!text.empty() && text.front() == '[') text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    // The fraction of a TDateTime is the time of day, so 45000.75 becomes day 45000 and rows of
    // one day compare equal.
    return static_cast<int>(std::trunc(TextToDateTime(text)));
}

int ItemDateOrZero(std::string_view caption) {
    try {
        return ItemDate(caption);
    } catch (const Exception&) {
        return 0;
    }
}

TDateCut CutByDates(const std::vector<TLogViewRow>& rows, int from, int to) {
    TDateCut cut;
    const auto inside = [&](const TLogViewRow& row, bool top) {
        try {
            const int day = ItemDate(row.Caption());
            return top ? day >= from : day <= to;
        } catch (const Exception&) {
            cut.wrongDate = true;
            return true;
        }
    };
    if (from)
        while (cut.top < rows.size() && !inside(rows[cut.top], true)) ++cut.top;
    // Counting top and bottom together keeps a row from being cut twice: when the top took every
    // row, bottom stays 0.
    if (to)
        while (cut.top + cut.bottom < rows.size() && !inside(rows[rows.size() - 1 - cut.bottom], false)) ++cut.bottom;
    return cut;
}

bool DatesNeedReload(const std::vector<TLogViewRow>& rows, int from, int to, size_t fileRecords) {
    if (rows.empty()) return true;
    // A row whose date cannot be read is no proof that the rows cut before it lie outside the range.
    const auto before = [](const TLogViewRow& row, int day) {
        try {
            return day < ItemDate(row.Caption());
        } catch (const Exception&) {
            return true;
        }
    };
    const auto after = [](const TLogViewRow& row, int day) {
        try {
            return day > ItemDate(row.Caption());
        } catch (const Exception&) {
            return true;
        }
    };
    if (from && rows.front().number > 1 && before(rows.front(), from)) return true;
    if (to && static_cast<size_t>(rows.back().number) < fileRecords && after(rows.back(), to)) return true;
    return false;
}

}  // namespace nv
