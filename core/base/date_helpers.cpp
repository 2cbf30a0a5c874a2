/*
 * Derives months, days, week numbers and seconds from date-time values and parses dates that
 * contain month names. Both text parsers first turn names into numbers and then hand the text to
 * the numeric parser, if need be a second time with blanks as separators. Overloads without
 * settings take the current shared ones.
 */
#include "core/base/date_helpers.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/strings.h"

namespace nv {

namespace {

// Day 1 is 1 January of year 1; its date-time value is -693593.
int64_t DayNumber(int year, int month, int day) {
    return static_cast<int64_t>(EncodeDate(year, month, day)) + 693594;
}

// Parses with the settings; a text whose month names became numbers may now hold blanks where the
// settings expect the date separator ('5 March 2024 10:00'), so blanks are tried as well.
template <typename Parser>
TDateTime ParseWithMonthNames(const std::string& text, const TFormatSettings& fs, Parser parse, const char* what) {
    const std::string numeric = MonthNamesToNumbers(text, fs);
    TDateTime out;
    if (parse(numeric, out, fs)) return out;
    if (numeric != text && fs.DateSeparator != ' ') {
        TFormatSettings blanks = fs;
        blanks.DateSeparator = ' ';
        if (parse(numeric, out, blanks)) return out;
    }
    throw EConvertError("'" + text + "' is not a valid " + what);
}

}  // namespace

int MonthOfDate(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return m;
}

int DayOfDate(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return d;
}

int WeekNumberOfYear(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // Day 7 was a Sunday, so the quotient by 7 grows by one each Sunday: in 2024, which began on a
    // Monday, 6 January is in week 1 and 7 January in week 2. An invalid date decodes to zeros,
    // which makes EncodeDate throw.
    return static_cast<int>(DayNumber(y, m, d) / 7 - DayNumber(y, 1, 1) / 7 + 1);
}

int64_t DateTimeToSeconds(TDateTime span) {
    if (span < 0) return -DateTimeToSeconds(-span);
    // Rounds to milliseconds before cutting to seconds, so a binary fraction just below a whole
    // second does not lose that second.
    const int64_t ms = std::llround(span * kMSecsPerDay);
    return ms / 1000;
}

std::string MonthNamesToNumbers(const std::string& text) { return MonthNamesToNumbers(text, *FormatSettings()); }

std::string MonthNamesToNumbers(const std::string& text, const TFormatSettings& fs) {
    std::string out(text);
    // Long names go first; otherwise "Mar" would turn "March" into "3ch".
    for (const auto* names : {&fs.LongMonthNames, &fs.ShortMonthNames})
        for (int i = 0; i < 12; ++i)
            if (!(*names)[i].empty()) out = ReplaceFirst((*names)[i], std::to_string(i + 1), out);
    return out;
}

// The temporary shared_ptr lives until the call returns, so the settings stay valid even if others
// are installed meanwhile.
TDateTime TextToDateTime(const std::string& text) { return TextToDateTime(text, *FormatSettings()); }

TDateTime TextToDateTime(const std::string& text, const TFormatSettings& fs) {
    return ParseWithMonthNames(
        text, fs, [](const std::string& s, TDateTime& out, const TFormatSettings& f) { return TryStrToDateTime(s, out, f); },
        "date and time");
}

TDateTime TextToDate(const std::string& text) { return TextToDate(text, *FormatSettings()); }

TDateTime TextToDate(const std::string& text, const TFormatSettings& fs) {
    return ParseWithMonthNames(
        text, fs, [](const std::string& s, TDateTime& out, const TFormatSettings& f) { return TryStrToDate(s, out, f); },
        "date");
}

}  // namespace nv
