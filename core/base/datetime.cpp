/*
 * Converts between calendar fields, Unix seconds, text and a floating-point date-time that counts
 * days from 1899-12-30 with the time of day as its fraction. Decoding goes through SplitDateTime,
 * and formatting builds on that decoding by walking a pattern. Parsing scans numbers and
 * separators at a shared position and ends in the range checks of TryEncodeDate and TryEncodeTime.
 * Two pieces of process-wide state, the installed clock and the current format settings, are held
 * in atomics so that they can be replaced while other threads read them.
 */
#include "core/base/datetime.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

namespace {

// Counts in 400-year eras of 146097 days and in years that begin on 1 March, which puts the leap
// day last. For 1970-01-01: year 1969, era 4, year of era 369, day of year 306, day of era 135080,
// so 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0; adding -3 to the unsigned m wraps round to m - 3. The term (153
    // * month + 2) / 5 gives the days before that month: 0, 31, 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil, with the same March-based years; January and February therefore
// get one year added back at the end.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. For day 135080 of an era: (135080 - 92 + 3 -
    // 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr int64_t kUnixDateDelta = 25569;

// Whole days and milliseconds of the day, as the value's sign-independent time of day.
void SplitDateTime(TDateTime dt, int64_t& days, int64_t& msOfDay) {
    // Ends here for NaN, infinities and out-of-range values, whose conversion to an integer below
    // would be undefined.
    if (!IsValidDateTime(dt)) {
        days = 0;
        msOfDay = 0;
        return;
    }
    // Truncation goes towards zero and the fraction loses its sign, so -1.25 is day -1 at 06:00,
    // not day -2 at 18:00.
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    int64_t ms = static_cast<int64_t>(std::llround(frac * kMSecsPerDay));
    if (ms >= static_cast<int64_t>(kMSecsPerDay)) {  // rounding up to the next day
        ms -= static_cast<int64_t>(kMSecsPerDay);
        whole += dt < 0 ? -1 : 1;
    }
    days = static_cast<int64_t>(whole);
    msOfDay = ms;
}

class SystemClock : public Clock {
public:
    TDateTime Now() const override {
        const auto now = std::chrono::system_clock::now();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
        // Splits the nanosecond count into whole seconds and the rest, and asks for local time.
        return UnixToDateTime(ns / 1000000000, static_cast<int32_t>(ns % 1000000000), true);
    }
};

const SystemClock kSystemClock;
// Null selects kSystemClock. The pointer is not owned, so an installed clock must outlive its use.
std::atomic<const Clock*> gClock{nullptr};

// Holds the current settings as an immutable snapshot, read from the locale on first use.
// Replacing it leaves readers of the old snapshot undisturbed, since their shared_ptr keeps it
// alive.
std::atomic<std::shared_ptr<const TFormatSettings>>& SettingsSlot() {
    static std::atomic<std::shared_ptr<const TFormatSettings>> slot{
        std::make_shared<const TFormatSettings>(TFormatSettings::FromLocale())};
    return slot;
}

// C library format (%d.%m.%Y) to the pattern letters used here (dd.mm.yyyy).
std::string FromStrftime(const char* f, bool time) {
    std::string out;
    for (const char* p = f; p && *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        // Skips the E and O modifiers, so %Ey is treated like %y.
        if (*p == 'E' || *p == 'O') ++p;
        switch (*p) {
            case 'd': out += "dd"; break;
            case 'e': out += "d"; break;
            case 'm': out += "mm"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'b': case 'h': out += "mmm"; break;
            case 'B': out += "mmmm"; break;
            case 'a': out += "ddd"; break;
            case 'A': out += "dddd"; break;
            case 'H': out += "hh"; break;
            case 'I': out += "hh"; break;
            case 'l': out += "h"; break;
            // Minutes become "nn", because "mm" can also mean the month.
            case 'M': out += "nn"; break;
            case 'S': out += "ss"; break;
            case 'p': out += "AMPM"; break;
            case 'r': out += "hh:nn:ss AMPM"; break;
            case 'T': out += "hh:nn:ss"; break;
            case 'R': out += "hh:nn"; break;
            case 'D': out += "mm/dd/yy"; break;
            case 'F': out += "yyyy-mm-dd"; break;
            case '%': out += '%'; break;
            // A lone % at the end: stepping back lets the loop's own increment land on the
            // terminator instead of passing it.
            case '\0': --p; break;
            default: break;
        }
    }
    (void)time;
    return out;
}

// Takes the first character that is neither a letter, a blank nor a percent sign: '.' for
// "dd.mm.yyyy". The fallback serves formats without one.
char FirstSeparator(const std::string& fmt, char fallback) {
    for (char c : fmt)
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ' && c != '%') return c;
    return fallback;
}

// Pads the digits and puts the sign in front: 5 at width 2 gives "05", -5 gives "-05". Longer
// numbers are not cut.
std::string Pad(int value, int width) {
    std::string s = std::to_string(value < 0 ? -value : value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return value < 0 ? "-" + s : s;
}

// An empty what matches everywhere, so callers with configurable text must test for that first.
// The unsigned casts are needed because tolower is undefined for negative char values.
bool StartsWithNoCase(const std::string& s, size_t pos, const char* what) {
    for (size_t i = 0; what[i]; ++i) {
        if (pos + i >= s.size()) return false;
        if (std::tolower(static_cast<unsigned char>(s[pos + i])) != std::tolower(static_cast<unsigned char>(what[i])))
            return false;
    }
    return true;
}

// Walks the pattern once, replacing runs of letters by fields and appending to out. The value must
// be valid: an invalid one decodes to month 0, which would index the month names at -1.
// FormatDateTime checks this before calling.
void AppendFormatted(std::string& out, const std::string& fmt, TDateTime dt, const TFormatSettings& fs,
                     int depth) {
    // The settings' formats may refer to each other or to themselves, such as "ddddd" inside
    // ShortDateFormat; the limit ends that recursion after two nested levels.
    if (depth > 2) return;
    int year, month, day, hour, minute, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, sec, msec);
    const size_t n = fmt.size();
    size_t i = 0;
    char lastToken = 0;  // 'h' after an hour, so a following m means minutes
    bool use12 = false;
    // The 12-hour clock is used when the pattern holds an am/pm designator anywhere after an hour.
    for (size_t k = 0; k < n; ++k) {
        // Passes over quoted text, so a designator inside quotes does not switch the clock.
        if (fmt[k] == '"' || fmt[k] == '\'') {
            char q = fmt[k];
            ++k;
            while (k < n && fmt[k] != q) ++k;
            continue;
        }
        if (StartsWithNoCase(fmt, k, "am/pm") || StartsWithNoCase(fmt, k, "a/p") || StartsWithNoCase(fmt, k, "ampm"))
            use12 = true;
    }
    while (i < n) {
        const char c = fmt[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Length of the run of one letter from i, in either case; the length selects the form of
        // the field.
        auto run = [&](char letter) {
            size_t j = i;
            while (j < n && std::tolower(static_cast<unsigned char>(fmt[j])) == letter) ++j;
            return j - i;
        };
        // Quoted text is copied without its quotes; a missing closing quote takes everything up to
        // the end.
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && fmt[j] != c) ++j;
            out.append(fmt, i + 1, j - i - 1);
            i = j < n ? j + 1 : j;
            continue;
        }
        // Slash and colon are placeholders for the configured separators, not literal characters.
        if (c == '/') { out += fs.DateSeparator; ++i; continue; }
        if (c == ':') { out += fs.TimeSeparator; ++i; continue; }
        // The spelled-out designators follow the case of their first letter, while "ampm" takes
        // the configured strings. An 'a' that starts none of the three is copied as text.
        if (lc == 'a') {
            if (StartsWithNoCase(fmt, i, "am/pm")) {
                out += hour < 12 ? (std::islower(static_cast<unsigned char>(c)) ? "am" : "AM")
                                 : (std::islower(static_cast<unsigned char>(c)) ? "pm" : "PM");
                i += 5;
                continue;
            }
            if (StartsWithNoCase(fmt, i, "a/p")) {
                out += hour < 12 ? (std::islower(static_cast<unsigned char>(c)) ? "a" : "A")
                                 : (std::islower(static_cast<unsigned char>(c)) ? "p" : "P");
                i += 3;
                continue;
            }
            if (StartsWithNoCase(fmt, i, "ampm")) {
                out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        switch (lc) {
            case 'y': {
                size_t r = run('y');
                // For 2024, one or two letters give "24" and longer runs "2024".
                out += r <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
                i += r;
                lastToken = 'y';
                continue;
            }
            case 'm': {
                size_t r = run('m');
                // Minutes when right after an hour, or right before seconds.
                bool minutes = lastToken == 'h';
                if (!minutes && r <= 2) {
                    // Looks past separators to the next letter, so "mm:ss" prints minutes without
                    // an hour before it. Quoted text stops the search.
                    size_t k = i + r;
                    while (k < n && !std::isalpha(static_cast<unsigned char>(fmt[k])) && fmt[k] != '"' && fmt[k] != '\'') ++k;
                    if (k < n && std::tolower(static_cast<unsigned char>(fmt[k])) == 's') minutes = true;
                }
                // Three or more letters are a month name even after an hour.
                if (minutes && r <= 2) {
                    out += r == 1 ? std::to_string(minute) : Pad(minute, 2);
                } else if (r == 1) {
                    out += std::to_string(month);
                } else if (r == 2) {
                    out += Pad(month, 2);
                } else if (r == 3) {
                    out += fs.ShortMonthNames[month - 1];
                } else {
                    out += fs.LongMonthNames[month - 1];
                }
                i += r;
                lastToken = 'm';
                continue;
            }
            case 'd': {
                size_t r = run('d');
                // Runs from 1 for Sunday to 7 for Saturday, hence the - 1 when indexing the day
                // names. Five letters insert the short date format, six or more the long one.
                int dow = DayOfWeek(dt);
                if (r == 1) out += std::to_string(day);
                else if (r == 2) out += Pad(day, 2);
                else if (r == 3) out += fs.ShortDayNames[dow - 1];
                else if (r == 4) out += fs.LongDayNames[dow - 1];
                else if (r == 5) AppendFormatted(out, fs.ShortDateFormat, dt, fs, depth + 1);
                else AppendFormatted(out, fs.LongDateFormat, dt, fs, depth + 1);
                i += r;
                lastToken = 'd';
                continue;
            }
            case 'h': {
                size_t r = run('h');
                int h = hour;
                if (use12) {
                    // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
                    h = hour % 12;
                    if (h == 0) h = 12;
                }
                out += r == 1 ? std::to_string(h) : Pad(h, 2);
                i += r;
                lastToken = 'h';
                continue;
            }
            case 'n': {
                size_t r = run('n');
                out += r == 1 ? std::to_string(minute) : Pad(minute, 2);
                i += r;
                lastToken = 'n';
                continue;
            }
            case 's': {
                size_t r = run('s');
                out += r == 1 ? std::to_string(sec) : Pad(sec, 2);
                i += r;
                lastToken = 's';
                continue;
            }
            case 'z': {
                size_t r = run('z');
                // With 7 milliseconds, "zzz" gives "007" while "z" and "zz" give "7".
                out += r >= 3 ? Pad(msec, 3) : std::to_string(msec);
                i += r;
                lastToken = 'z';
                continue;
            }
            case 't': {
                size_t r = run('t');
                AppendFormatted(out, r == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
                i += r;
                lastToken = 't';
                continue;
            }
            // Short date, followed by the long time only when the value is not exactly midnight.
            case 'c': {
                AppendFormatted(out, fs.ShortDateFormat, dt, fs, depth + 1);
                int64_t days, ms;
                SplitDateTime(dt, days, ms);
                if (ms != 0) {
                    out += ' ';
                    AppendFormatted(out, fs.LongTimeFormat, dt, fs, depth + 1);
                }
                ++i;
                lastToken = 'c';
                continue;
            }
            default:
                out += c;
                ++i;
        }
    }
}

// Reads an unsigned number; returns false when none is there.
bool ScanNumber(const std::string& s, size_t& pos, int& value, int& digits) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    size_t start = pos;
    int64_t v = 0;
    // Nine digits at most, so the value fits an int; further digits stay unread. The digit count
    // includes leading zeros, which callers need to recognise short years and scale fractions.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 9) {
        v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    digits = static_cast<int>(pos - start);
    value = static_cast<int>(v);
    return digits > 0;
}

// Skips blanks before the character unless a blank is what it looks for. Those blanks stay
// consumed even when the result is false.
bool ScanChar(const std::string& s, size_t& pos, char c) {
    while (pos < s.size() && s[pos] == ' ' && c != ' ') ++pos;
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Order of day, month and year in the short date format: 0 = MDY, 1 = DMY, 2 = YMD.
int DateOrder(const std::string& fmt) {
    // The first of the three letters decides alone: "dd.mm.yyyy" gives 1 and "yyyy-mm-dd" gives 2.
    for (char c : fmt) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == 'd') return 1;
        if (l == 'm') return 0;
        if (l == 'y') return 2;
    }
    return 0;
}

// Reads two or three numbers in the order of the short date format. pos may have moved when this
// fails, so a caller that tries something else must reset it.
bool ScanDate(const std::string& s, size_t& pos, TDateTime& out, const TFormatSettings& fs) {
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!ScanNumber(s, pos, n1, l1)) return false;
    if (!ScanChar(s, pos, fs.DateSeparator)) return false;
    if (!ScanNumber(s, pos, n2, l2)) return false;
    bool three = false;
    size_t save = pos;
    if (ScanChar(s, pos, fs.DateSeparator)) {
        if (!ScanNumber(s, pos, n3, l3)) return false;
        three = true;
    } else {
        pos = save;
    }
    int y, m, d, yLen;
    const int order = DateOrder(fs.ShortDateFormat);
    // Today's year only where the text lacks a full one: reading the clock costs more than the scan.
    int curY = 0, curM, curD;
    if (!three || (order == 2 ? l1 : l3) <= 2) DecodeDate(Date(), curY, curM, curD);
    if (three) {
        switch (order) {
            case 1: d = n1; m = n2; y = n3; yLen = l3; break;
            case 2: y = n1; m = n2; d = n3; yLen = l1; break;
            default: m = n1; d = n2; y = n3; yLen = l3; break;
        }
    } else {
        y = curY;
        yLen = 4;
        // Without a year only day-first formats put the day first: under "yyyy-mm-dd", "3-5" is 5
        // March of the current year.
        if (order == 1) { d = n1; m = n2; }
        else { m = n1; d = n2; }
    }
    // Places a short year in the 100 years that start the window's length before the current year.
    // With 2024 and a window of 50 the start is 1974: 80 becomes 1980, while 30 first becomes 1930
    // and then 2030. A window of 0 just uses the current century.
    if (yLen <= 2) {
        int century = curY - fs.TwoDigitYearCenturyWindow;
        y += (century / 100) * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < century) y += 100;
    }
    if (three && ScanChar(s, pos, fs.DateSeparator)) {}  // a trailing separator is tolerated
    return TryEncodeDate(y, m, d, out);
}

bool ScanTime(const std::string& s, size_t& pos, TDateTime& out, const TFormatSettings& fs) {
    int h, m = 0, sec = 0, ms = 0, len;
    if (!ScanNumber(s, pos, h, len)) return false;
    bool haveMin = false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
        if (!ScanNumber(s, pos, m, len)) return false;
        haveMin = true;
        if (ScanChar(s, pos, fs.TimeSeparator)) {
            if (!ScanNumber(s, pos, sec, len)) return false;
            if (ScanChar(s, pos, fs.DecimalSeparator)) {
                if (!ScanNumber(s, pos, ms, len)) return false;
                // Scales the fraction to milliseconds by its digit count: "5" gives 500, "05"
                // gives 50 and "1234" gives 123.
                while (len > 3) { ms /= 10; --len; }
                while (len < 3) { ms *= 10; ++len; }
            }
        }
    }
    while (pos < s.size() && s[pos] == ' ') ++pos;
    int ampm = -1;
    // Consumes the designator d if it stands at pos and records v: 0 for morning, 1 for afternoon.
    // Empty configured strings are passed over, as they would match anywhere.
    auto tryDesignator = [&](const std::string& d, int v) {
        if (!d.empty() && StartsWithNoCase(s, pos, d.c_str())) {
            pos += d.size();
            ampm = v;
            return true;
        }
        return false;
    };
    // The configured strings come first; plain AM and PM are accepted under any settings.
    if (!tryDesignator(fs.TimeAMString, 0) && !tryDesignator(fs.TimePMString, 1) && !tryDesignator("AM", 0) &&
        !tryDesignator("PM", 1)) {
        if (!haveMin) return false;  // a lone number is not a time
    }
    if (ampm >= 0) {
        // With a designator the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 3 PM
        // becomes 15.
        if (h == 0 || h > 12) return false;
        if (ampm == 0 && h == 12) h = 0;
        else if (ampm == 1 && h < 12) h += 12;
    }
    return TryEncodeTime(h, m, sec, ms, out);
}

bool AtEnd(const std::string& s, size_t pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    return pos == s.size();
}

}  // namespace

// So 2000 is a leap year and 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // The month is tested before DaysInMonth is asked for the day limit. On failure out keeps its
    // old value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kUnixDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    // 18:00 is 64800000 of 86400000 milliseconds, giving 0.75.
    out = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime dt;
    if (!TryEncodeDate(year, month, day, dt)) throw EConvertError("Invalid argument to date encode");
    return dt;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime dt;
    if (!TryEncodeTime(hour, min, sec, msec, dt)) throw EConvertError("Invalid argument to time encode");
    return dt;
}

// Both bounds are exclusive, and NaN and infinities are rejected.
bool IsValidDateTime(TDateTime dt) { return std::isfinite(dt) && dt > kMinDateTime && dt < kMaxDateTime; }

TDateTime CheckedDateTime(TDateTime dt) { return IsValidDateTime(dt) ? dt : 0.0; }

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    if (!IsValidDateTime(dt)) {
        // Zeros mark an invalid value, since no real date has month 0 or day 0. DecodeTime gives
        // midnight in that case.
        year = month = day = 0;
        return;
    }
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    CivilFromDays(days - kUnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    // For 45296789 milliseconds: hour 12, minute 754 % 60 = 34, second 45296 % 60 = 56 and 789
    // milliseconds.
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    // 1899-12-30 was a Saturday (7).
    int64_t r = (days + 6) % 7;
    // The remainder is negative for days before -6: day -8 gives -2, then 5, and the result 6 is a
    // Friday.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    return static_cast<double>(days);
}

// The result is never negative: -1.25 gives 0.25, just as DateOf gives -1.
TDateTime TimeOf(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    return static_cast<double>(ms) / kMSecsPerDay;
}

TDateTime UnixToDateTime(int64_t unixSeconds, int32_t nanos, bool toLocal) {
    int64_t secs = unixSeconds;
    if (toLocal) {
        time_t t = static_cast<time_t>(unixSeconds);
        struct tm tmv {};
        localtime_r(&t, &tmv);
        // Uses the zone offset in force at that moment, so daylight saving time is included.
        secs += tmv.tm_gmtoff;
    }
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    // Rounds the day down for times before 1970: -1 second becomes day -1 with 86399 seconds,
    // which is 23:59:59 on 1969-12-31.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // The integer division cuts nanoseconds to whole milliseconds.
    return static_cast<double>(days + kUnixDateDelta) + (static_cast<double>(rem) * 1000.0 + nanos / 1000000) / kMSecsPerDay;
}

int64_t DateTimeToUnix(TDateTime dt, bool fromLocal) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    // Milliseconds are dropped: 25569.5, noon on 1970-01-01, gives 43200.
    int64_t secs = (days - kUnixDateDelta) * 86400 + ms / 1000;
    if (!fromLocal) return secs;
    int y, m, d, hh, nn, ss, zz;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, hh, nn, ss, zz);
    struct tm tmv {};
    // struct tm counts years from 1900 and months from 0.
    tmv.tm_year = y - 1900;
    tmv.tm_mon = m - 1;
    tmv.tm_mday = d;
    tmv.tm_hour = hh;
    tmv.tm_min = nn;
    tmv.tm_sec = ss;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    tmv.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tmv));
}

TDateTime Now() {
    const Clock* c = gClock.load(std::memory_order_acquire);
    return c ? c->Now() : kSystemClock.Now();
}

TDateTime Date() { return DateOf(Now()); }

// The release store pairs with the acquire load in Now, so a thread that sees the new pointer also
// sees the finished clock object. Null restores the system clock.
void SetClock(const Clock* clock) { gClock.store(clock, std::memory_order_release); }

TFormatSettings TFormatSettings::FromLocale() {
    TFormatSettings fs;
    // Reads the locale named by the environment into a separate object, leaving the process's
    // global locale alone. If that fails the "C" locale is tried, and after that the default
    // settings are returned.
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return fs;
    std::string dfmt = FromStrftime(nl_langinfo_l(D_FMT, loc), false);
    std::string tfmt = FromStrftime(nl_langinfo_l(T_FMT, loc), true);
    if (!dfmt.empty()) {
        fs.ShortDateFormat = dfmt;
        fs.DateSeparator = FirstSeparator(dfmt, '/');
    }
    if (!tfmt.empty()) {
        fs.LongTimeFormat = tfmt;
        fs.TimeSeparator = FirstSeparator(tfmt, ':');
        std::string shortT = tfmt;
        // Removes the seconds together with the separator before them: "hh:nn:ss AMPM" becomes
        // "hh:nn AMPM".
        const size_t sPos = shortT.find(std::string(1, fs.TimeSeparator) + "ss");
        if (sPos != std::string::npos) shortT.erase(sPos, 3);
        fs.ShortTimeFormat = shortT;
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // The parser compares a single char, so an empty or multi-byte radix text leaves the default
    // in place.
    if (radix && radix[0] && !radix[1]) fs.DecimalSeparator = radix[0];
    const char* am = nl_langinfo_l(AM_STR, loc);
    const char* pm = nl_langinfo_l(PM_STR, loc);
    // A locale without such strings, as is common with 24-hour clocks, keeps the defaults.
    if (am && *am) fs.TimeAMString = am;
    if (pm && *pm) fs.TimePMString = pm;
    for (int i = 0; i < 12; ++i) {
        fs.LongMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
        fs.ShortMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
    }
    for (int i = 0; i < 7; ++i) {
        // DAY_1 is Sunday, which matches DayOfWeek returning 1 for Sunday.
        fs.LongDayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
        fs.ShortDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
    }
    // Comes last because the strings from nl_langinfo_l belong to loc.
    freelocale(loc);
    return fs;
}

std::shared_ptr<const TFormatSettings> FormatSettings() { return SettingsSlot().load(std::memory_order_acquire); }

// Publishes a copy, so later changes to fs by the caller have no effect on the shared settings.
void SetFormatSettings(const TFormatSettings& fs) {
    SettingsSlot().store(std::make_shared<const TFormatSettings>(fs), std::memory_order_release);
}

std::string FormatDateTime(const std::string& format, TDateTime dt, const TFormatSettings& fs) {
    std::string out;
    // An invalid value gives an empty text; an empty format is treated as "c".
    if (!IsValidDateTime(dt)) return out;
    AppendFormatted(out, format.empty() ? std::string("c") : format, dt, fs, 0);
    return out;
}

std::string FormatDateTime(const std::string& format, TDateTime dt) {
    return FormatDateTime(format, dt, *FormatSettings());
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

bool TryStrToDate(const std::string& text, TDateTime& out, const TFormatSettings& fs) {
    size_t pos = 0;
    TDateTime d;
    // Trailing blanks are allowed, any other rest is an error; out is written only on success.
    if (!ScanDate(text, pos, d, fs) || !AtEnd(text, pos)) return false;
    out = d;
    return true;
}

bool TryStrToTime(const std::string& text, TDateTime& out, const TFormatSettings& fs) {
    size_t pos = 0;
    TDateTime t;
    if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out, const TFormatSettings& fs) {
    size_t pos = 0;
    TDateTime d = 0, t = 0;
    // Without a leading date the text is scanned again from the start as a time alone, which gives
    // a value on day 0. "10:30" takes this path when the date separator is not a colon.
    if (!ScanDate(text, pos, d, fs)) {
        pos = 0;
        if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
        out = t;
        return true;
    }
    if (!AtEnd(text, pos)) {
        if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
    }
    // Before day 0 the time is subtracted, as SplitDateTime expects: day -1 at 06:00 is -1.25.
    out = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime StrToDate(const std::string& text) {
    TDateTime dt;
    if (!TryStrToDate(text, dt, *FormatSettings())) throw EConvertError("'" + text + "' is not a valid date");
    return dt;
}

TDateTime StrToTime(const std::string& text) {
    TDateTime dt;
    if (!TryStrToTime(text, dt, *FormatSettings())) throw EConvertError("'" + text + "' is not a valid time");
    return dt;
}

TDateTime StrToDateTime(const std::string& text) {
    TDateTime dt;
    if (!TryStrToDateTime(text, dt, *FormatSettings()))
        throw EConvertError("'" + text + "' is not a valid date and time");
    return dt;
}

}  // namespace nv
