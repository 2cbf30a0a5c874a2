#pragma once
// The log viewer's dates: a row's day, and which rows a range of days cuts from the top and the bottom
// of the list. GUI-free, so the window only deletes what this decides.
#include <cstddef>
#include <string_view>
#include <vector>

#include "front/log_view_rows.h"

namespace nv {

// The day of a row: its time text trimmed, without a leading "[" and a trailing "]", read with the
// locale's date-time reader (month names allowed); only whole days count. Raises EConvertError when the
// text is no date.
int ItemDate(std::string_view caption);
// The same, 0 for a text that is no date.
int ItemDateOrZero(std::string_view caption);

// What a range of days (0 = no bound) cuts from rows in file order: rows before `from` at the top,
// then rows after `to` at the bottom. A row whose date cannot be read counts as inside the range and
// stops the cut on its side.
struct TDateCut {
    size_t top = 0;
    size_t bottom = 0;
    bool wrongDate = false;
};
TDateCut CutByDates(const std::vector<TLogViewRow>& rows, int from, int to);

// Whether rows (in file order, a part of a log of fileRecords records) must be read again from the file
// before the range can be cut: when there are none, or when a bound reaches past rows that an earlier cut
// took off (the first row is not the file's first record, the last not its last).
bool DatesNeedReload(const std::vector<TLogViewRow>& rows, int from, int to, size_t fileRecords);

}  // namespace nv
