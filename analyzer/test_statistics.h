#pragma once
// The values of a test's row: the period its records cover, the shares of time it was alive and dead,
// and the average, minimum and maximum of its numeric replies; all honour the store's date filter.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyzer/log_storage.h"

namespace nv::tessaly {

// The number of a whole result line: its last blank-separated word (else the one before) read as a
// floating-point number and rounded half to even, times 1024 for "Mb" and 1048576 for "Gb".
std::optional<int64_t> ReplyValue(std::string_view line);
std::optional<int64_t> ReplyValue(std::string_view line, char decimalSeparator);
// The chart's variant: the reply field alone, 0 when it holds no number.
int64_t ChartReplyValue(std::string_view reply);
// Field n (1-based) of a stored line, the fields being separated by TABs.
std::string_view LineField(std::string_view line, int n);

// The figures of a test's row, from one pass over its lines.
struct TTestFigures {
    int64_t Average = 0, Max = -1, Min = -1;  // Max and Min -1 and Average 0 when no line has a value
    double AliveShare = -1, DeadShare = -1;   // -1 when they cannot be computed
};
TTestFigures TestFigures(const TLogStorage& store, const TLogList& list);
// With the decimal separator read once by the caller: the test list's rows are made on several threads,
// which would otherwise contend for the settings' snapshot at every test.
TTestFigures TestFigures(const TLogStorage& store, const TLogList& list, char decimalSeparator);

// Max and Min are -1 and Average 0 when no line of the list has a value.
void ReplyStatistics(const TLogStorage& store, const TLogList& list, int64_t& average, int64_t& max, int64_t& min);
// The reply sub-items of a row (average, min, max): empty when min is -1, else decimal integers (sizes
// in Kb, as the statistics count them).
std::array<std::string, 3> ReplyFigureTexts(int64_t average, int64_t min, int64_t max);
// first: 2 for a test list, 0 for the system list.
std::string PeriodText(const TLogStorage& store, const TLogList& list, int last, int first);

// The index (0-12) of the first status name that occurs in the text; -1 when none.
int StatusIndexOf(std::string_view text);

}  // namespace nv::tessaly
