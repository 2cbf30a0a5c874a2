#include "analyzer/test_statistics.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analyzer/analyzer_settings.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"

namespace nv::tessaly {

namespace {

// The locale's floating-point parser over the whole word, rounded half to even; nothing for a word that
// is no number or does not fit 64 bits.
std::optional<int64_t> RoundedNumber(std::string_view word, char sep) {
    char buf[64];
    if (word.empty() || word.size() >= sizeof buf) return std::nullopt;
    size_t n = 0;
    for (char c : word) {
        if (c == sep) {
            c = '.';
        } else if (c == '.' && sep != '.') {
            return std::nullopt;
        } else if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
        buf[n++] = c;
    }
    buf[n] = 0;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(buf, &end);
    if (end != buf + n || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);  // the default rounding mode: to nearest, halves to even
    if (r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(r);
}

// The value in the unit of the figures; nothing for one that no 64-bit integer holds once its unit is
// applied (a damaged log line).
std::optional<int64_t> ApplyUnit(int64_t v, std::string_view lastWord) {
    const int64_t factor = lastWord == "Mb" ? 1024 : lastWord == "Gb" ? 1048576 : 1;
    int64_t out = 0;
    if (__builtin_mul_overflow(v, factor, &out)) return std::nullopt;
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The last two blank-separated words (TAB counting as a blank); empty views when there are fewer.
void LastWords(std::string_view text, std::string_view& last, std::string_view& before) {
    size_t e = text.size();
    auto word = [&]() -> std::string_view {
        while (e > 0 && IsBlank(text[e - 1])) --e;
        const size_t end = e;
        while (e > 0 && !IsBlank(text[e - 1])) --e;
        return text.substr(e, end - e);
    };
    last = word();
    before = word();
}

std::optional<int64_t> LastNumber(std::string_view text, char sep, std::string_view& last) {
    std::string_view before;
    LastWords(text, last, before);
    if (last.empty()) return std::nullopt;
    auto v = RoundedNumber(last, sep);
    if (!v) v = RoundedNumber(before, sep);
    return v;
}

}  // namespace

std::string_view LineField(std::string_view line, int n) {
    for (int k = 1; k < n; ++k) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return {};
        line.remove_prefix(tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

std::optional<int64_t> ReplyValue(std::string_view line) { return ReplyValue(line, FormatSettings()->DecimalSeparator); }

std::optional<int64_t> ReplyValue(std::string_view line, char sep) {
    std::string_view last;
    const auto v = LastNumber(line, sep, last);
    if (!v) return std::nullopt;
    return ApplyUnit(*v, last);
}

int64_t ChartReplyValue(std::string_view reply) {
    std::string_view last;
    const auto v = LastNumber(reply, FormatSettings()->DecimalSeparator, last);
    if (!v || *v == 0) return 0;
    return ApplyUnit(*v, last).value_or(0);
}

void ReplyStatistics(const TLogStorage& store, const TLogList& list, int64_t& average, int64_t& max, int64_t& min) {
    average = 0;
    max = -1;
    min = -1;
    // Wide enough for any number of replies that each fit 64 bits.
    __int128 sum = 0;
    int64_t count = 0;
    const char sep = FormatSettings()->DecimalSeparator;
    for (int k = 2; k < list.Count(); ++k) {
        const TLogLine& line = list.Line(k);
        if (!store.InDateRange(line)) continue;
        const auto v = ReplyValue(line.Text(), sep);
        if (!v || *v == -1) continue;
        if (*v > max) max = *v;
        if (*v < min || min == -1) min = *v;
        sum += *v;
        ++count;
    }
    if (count > 0) average = static_cast<int64_t>(sum / count);
}

int StatusIndexOf(std::string_view text) {
    for (int i = 0; i < kStatusCount; ++i)
        if (text.find(StatusNames[static_cast<size_t>(i)]) != std::string::npos) return i;
    return -1;
}

void StatusRatios(const TLogStorage& store, const TLogList& list, double& aliveShare, double& deadShare) {
    double alive = 0, dead = 0, unknown = 0, total = 0;
    aliveShare = -1;
    deadShare = -1;
    for (int k = 3; k < list.Count(); ++k) {
        const TLogLine& line = list.Line(k);
        if (!store.InDateRange(line)) continue;
        const TLogLine& prev = list.Line(k - 1);
        const int i = StatusIndexOf(LineField(prev.Text(), 2));
        if (i < 0 || i == 12) continue;
        if (!line.DateOk || !prev.DateOk) return;  // an unreadable date ends the computation
        const double d = line.Date - prev.Date;
        total += d;
        if (i == 1 || i == 7) alive += d;
        if (i == 2 || i == 8 || i == 10) dead += d;
        if (i == 3 || i == 4) unknown += d;
    }
    if (alive > 0.00001 || dead > 0.00001) {
        aliveShare = alive * 100 / total;
        deadShare = dead * 100 / total;
    }
}

std::string PeriodText(const TLogStorage& store, const TLogList& list, int last, int first) {
    if (last < first || last >= list.Count()) return {};
    if (FilterActive && store.DateTo != 0) {
        int k = last;
        while (k >= first && !store.InDateRange(list.Line(k))) --k;
        if (k <= first) return {};
        last = k;
    }
    if (FilterActive && store.DateFrom != 0) {
        int k = first;
        while (k <= last && !store.InDateRange(list.Line(k))) ++k;
        if (k >= last) return {};
        first = k;
    }
    const TLogLine& lf = list.Line(first);
    const TLogLine& ll = list.Line(last);
    if (!lf.DateOk || !ll.DateOk) return std::string(LineField(lf.Text(), 1)) + " - " + std::string(LineField(ll.Text(), 1));
    // Whole milliseconds, so a span of 3:25 never decodes as 3:24:59.999.
    const double d = std::round((ll.Date - lf.Date + 2) * kMSecsPerDay) / kMSecsPerDay;
    int y, m, day, hh, nn, ss, ms;
    DecodeDate(d, y, m, day);
    DecodeTime(d, hh, nn, ss, ms);
    const int years = y - 1900, months = m - 1, days = day - 1;
    std::string out;
    auto unit = [&](int n, const char* word) {
        if (n == 0) return;
        out += std::to_string(n) + word + (n == 1 ? " " : "s ");
    };
    unit(years, " year");
    unit(months, " month");
    unit(days, " day");
    if (years == 0 && months == 0) {
        if (d >= 3) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", hh, nn);
            out += buf;
        } else {
            unit(hh, " hour");
            if (nn != 0) out += std::to_string(nn) + " min";
            if (out.empty() && ss != 0) out += std::to_string(ss) + " sec";
        }
    }
    return out;
}

}  // namespace nv::tessaly
