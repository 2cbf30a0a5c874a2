/*
 * Works out how far a number moved between two runs and whether that reaches a limit, and converts
 * numbers from and to text with the program's decimal separator. ChangeSeconds supplies the span
 * by which ValueChange divides for the per-second conditions, and ChangeStatus judges the change
 * that comes out. No state is kept between calls.
 */
#include "engine/checks/value_change_condition.h"

#include <charconv>
#include <cmath>

#include "core/base/exceptions.h"

namespace nv {

// Both range checks rely on the condition constants being consecutive, with the percent ones in
// the middle.
bool IsChangeCondition(int condition) {
    return condition >= kConditionIncreaseBy && condition <= kConditionChangePerSec;
}

bool IsPercentCondition(int condition) {
    return condition >= kConditionIncreaseByPercent && condition <= kConditionChangeByPercent;
}

int64_t ChangeSeconds(TDateTime previous, TDateTime now) {
    // Milliseconds first, so 10 s stored as a day fraction does not come back as 9.999 s.
    const auto ms = static_cast<int64_t>(std::llround((now - previous) * 86400000.0));
    // Whole seconds are cut off, not rounded: 1999 ms gives 1, and 400 ms gives 0, which becomes 1
    // so that a rate can be divided by it.
    const int64_t s = ms / 1000;
    return s == 0 ? 1 : s;
}

bool ValueChange(int condition, long double value, long double previous, int64_t seconds, double& change) {
    // From 100 to 80, d is -20: "increase by" yields -20, "decrease by" and "change by" yield 20.
    const long double d = value - previous;
    const long double s = seconds == 0 ? 1 : static_cast<long double>(seconds);
    long double c = 0;
    switch (condition) {
        case kConditionIncreaseBy: c = d; break;
        case kConditionDecreaseBy: c = -d; break;
        case kConditionChangeBy: c = std::fabs(d); break;
        case kConditionIncreaseByPercent:
        case kConditionDecreaseByPercent:
        case kConditionChangeByPercent:
            if (previous == 0) return false;
            c = (condition == kConditionIncreaseByPercent ? d : condition == kConditionDecreaseByPercent ? -d : std::fabs(d)) *
                100 / previous;
            break;
        case kConditionIncreasePerSec: c = d / s; break;
        case kConditionDecreasePerSec: c = -d / s; break;
        case kConditionChangePerSec: c = std::fabs(d) / s; break;
        default: return false;
    }
    // change is written on success alone, so the caller's variable is untouched when this returns
    // false.
    if (!std::isfinite(c)) return false;
    change = static_cast<double>(c);
    return true;
}

// The limit itself counts as reached, so with a limit of 0 an unchanged value gives 8.
uint8_t ChangeStatus(double change, double limit) { return change >= limit ? 8 : 7; }

double ReadFloatText(const std::string& text) {
    std::string t = text;
    const auto b = t.find_first_not_of(' ');
    const auto e = t.find_last_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    const char sep = FormatSettings()->DecimalSeparator;
    // from_chars knows just the point. With a comma as separator "1,5" becomes "1.5", while "1.5"
    // becomes "1,5", where parsing stops early and the check below throws.
    for (char& c : t)
        if (c == sep) c = '.';
        else if (c == '.' && sep != '.') c = ',';  // a point is not the separator here: refuse it
    // from_chars does not accept a leading plus sign.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up, so "12abc" is refused, as are infinity and NaN.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

std::string FormatFloatText(double value, int decimals, int width) {
    // Not printf: the process locale (set by Qt) must not pick the separator.
    char buf[400];
    // The largest double takes 309 digits before the point, so the buffer leaves room for
    // decimals. If it does not fit, the text is empty apart from the padding.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    const char sep = FormatSettings()->DecimalSeparator;
    for (char& c : s)
        if (c == '.') c = sep;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace nv
