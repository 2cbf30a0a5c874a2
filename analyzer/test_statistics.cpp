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
std::optional<int64_t> RoundedNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    std::string w = word;
    const char sep = FormatSettings()->DecimalSeparator;
    if (sep != '.') {
        if (w.find('.') != std::string::npos) return std::nullopt;
        for (char& c : w)
            if (c == sep) c = '.';
    }
    for (char c : w)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(w.c_str(), &end);
    if (end != w.c_str() + w.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);  // the default rounding mode: to nearest, halves to even
    if (r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(r);
}

int64_t ApplyUnit(int64_t v, const std::string& lastWord) {
    if (lastWord == "Mb") return v * 1024;
    if (lastWord == "Gb") return v * 1048576;
    return v;
}

}  // namespace

std::optional<int64_t> ReplyValue(const std::string& line) {
    const int n = CountWords(line);
    if (n == 0) return std::nullopt;
    const std::string last = GetWord(line, n);
    auto v = RoundedNumber(last);
    if (!v && n > 1) v = RoundedNumber(GetWord(line, n - 1));
    if (!v) return std::nullopt;
    return ApplyUnit(*v, last);
}

int64_t ChartReplyValue(const std::string& reply) {
    const int n = CountWords(reply);
    if (n == 0) return 0;
    const std::string last = GetWord(reply, n);
    auto v = RoundedNumber(last);
    if (!v && n > 1) v = RoundedNumber(GetWord(reply, n - 1));
    if (!v || *v == 0) return 0;
    return ApplyUnit(*v, last);
}

void ReplyStatistics(const TLogStorage& store, const TLogList& list, int64_t& average, int64_t& max, int64_t& min) {
    average = 0;
    max = -1;
    min = -1;
    int64_t sum = 0, count = 0;
    for (int k = 2; k < list.Count(); ++k) {
        const TLogLine& line = list.Line(k);
        if (!store.InDateRange(line)) continue;
        const auto v = ReplyValue(std::string(line.Text));
        if (!v || *v == -1) continue;
        if (*v > max) max = *v;
        if (*v < min || min == -1) min = *v;
        sum += *v;
        ++count;
    }
    if (count > 0) average = sum / count;
}

int StatusIndexOf(const std::string& text) {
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
        const int i = StatusIndexOf(GetField(std::string(prev.Text), 2, '\t'));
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
    if (!lf.DateOk || !ll.DateOk) return GetField(std::string(lf.Text), 1, '\t') + " - " + GetField(std::string(ll.Text), 1, '\t');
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
