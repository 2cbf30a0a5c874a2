#pragma once
// Date parts, week numbers and month-name parsing on top of the system's date-time type.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

int MonthOfDate(TDateTime dt);  // 1-12
int DayOfDate(TDateTime dt);    // 1-31
// Weeks start on Sunday; the week holding 1 January is week 1.
int WeekNumberOfYear(TDateTime dt);
// Whole days x 86400 + the seconds of the time of day; meant for durations (a negative span gives
// the negative of its length).
int64_t DateTimeToSeconds(TDateTime span);

// The first occurrence of each long month name (then of each short one) replaced by its number.
std::string MonthNamesToNumbers(const std::string& text);
std::string MonthNamesToNumbers(const std::string& text, const TFormatSettings& fs);

// Month names to numbers, then the date-time (date) parser of the settings; EConvertError on failure.
TDateTime TextToDateTime(const std::string& text);
TDateTime TextToDateTime(const std::string& text, const TFormatSettings& fs);
TDateTime TextToDate(const std::string& text);
TDateTime TextToDate(const std::string& text, const TFormatSettings& fs);

}  // namespace nv
