#pragma once
// Date and time as the whole system keeps it: a double of local days since 1899-12-30, the fraction
// being the time of day. One replaceable clock, and one set of format settings taken from the locale
// (overridable by the [FixedFormats] settings) that every log writer and reader shares.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace nv {

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;
constexpr double kSecsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);               // throws EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);   // throws EConvertError
// The dates the date functions cover: 0001-01-01 up to the end of 9999-12-31. A value outside (a huge
// number, NaN or infinity from a damaged file) is never computed on: it decodes as all zeros, splits
// into day 0, and formats as an empty text.
constexpr TDateTime kMinDateTime = -693594.0;  // exclusive: 0001-01-01 is -693593
constexpr TDateTime kMaxDateTime = 2958466.0;  // exclusive: the day after 9999-12-31
bool IsValidDateTime(TDateTime dt);
// dt when it is a valid date and time, else 0 (no date): for dates read from files and peers.
TDateTime CheckedDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// Conversions to and from the machine's clock.
TDateTime UnixToDateTime(int64_t unixSeconds, int32_t nanos = 0, bool toLocal = true);
int64_t DateTimeToUnix(TDateTime dt, bool fromLocal = true);

// The clock. Tests install a fixed one; everything else asks Now() and Date().
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime Now() const = 0;
};
TDateTime Now();
TDateTime Date();
// Installs a clock (nullptr restores the system clock). The caller keeps it alive while installed.
void SetClock(const Clock* clock);

class FixedClock : public Clock {
public:
    explicit FixedClock(TDateTime t) : t_(t) {}
    TDateTime Now() const override { return t_; }
    void Set(TDateTime t) { t_ = t; }
private:
    TDateTime t_;
};

struct TFormatSettings {
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    int TwoDigitYearCenturyWindow = 50;

    // The settings of the process's locale (LC_TIME, LC_NUMERIC from the environment).
    static TFormatSettings FromLocale();
};

// The process-wide settings: an immutable snapshot that the main thread swaps and any thread reads.
std::shared_ptr<const TFormatSettings> FormatSettings();
void SetFormatSettings(const TFormatSettings& fs);

// Formats with the usual pattern letters: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right
// after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, / and :, and
// quoted literals. Letters are case-insensitive.
std::string FormatDateTime(const std::string& format, TDateTime dt);
std::string FormatDateTime(const std::string& format, TDateTime dt, const TFormatSettings& fs);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

// Parsing in the order of the short date format and with the separators of the settings.
bool TryStrToDate(const std::string& text, TDateTime& out, const TFormatSettings& fs);
bool TryStrToTime(const std::string& text, TDateTime& out, const TFormatSettings& fs);
bool TryStrToDateTime(const std::string& text, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToDate(const std::string& text);      // throws EConvertError
TDateTime StrToTime(const std::string& text);      // throws EConvertError
TDateTime StrToDateTime(const std::string& text);  // throws EConvertError

}  // namespace nv
