#include "analyzer/test_statistics.h"

#include <array>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    // Most replies are whole numbers of a few digits: read directly, as exact as the parser (doubles
    // hold every integer of up to 15 digits).
    if (word.size() <= 15) {
        int64_t v = 0;
        size_t i = 0;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') v = v * 10 + (word[i++] - '0');
        if (i == word.size()) return v;
    }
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

[[gnu::always_inline]] inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

namespace {

// Up to 8 bytes as a word; fewer than 8 as overlapping pieces that together hold each byte, so that
// texts of one length are equal exactly when their words are.
[[gnu::always_inline]] inline uint64_t Word8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
[[gnu::always_inline]] inline uint64_t ShortWord(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        return uint64_t{x} | uint64_t{y} << 32;
    }
    return uint64_t{static_cast<unsigned char>(p[0])} | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
}

// The value of a line whose ending (its last n bytes) is one word that is no number: the number of the
// word before the ending (the line's last but one), in the unit the ending's word names. Lines of one
// second share that word (the time of their date): the last one read is kept with its number.
bool ValueByWordBefore(std::string_view line, size_t n, char sep, int64_t unit, int64_t& value) {
    struct TWordBefore {
        uint64_t A = 0, B = 0;
        uint8_t Size = 0;
        char Sep = 0;
        bool Has = false;
        int64_t Value = 0;
    };
    static TWordBefore last;
    // The last word before the ending, as LastWords finds it.
    const char* first = line.data();
    const char* wordEnd = first + (line.size() - n);
    while (wordEnd > first && IsBlank(wordEnd[-1])) --wordEnd;
    const char* wordStart = wordEnd;
    while (wordStart > first && !IsBlank(wordStart[-1])) --wordStart;
    const std::string_view word(wordStart, static_cast<size_t>(wordEnd - wordStart));
    if (word.empty() || word.size() > 16) {
        value = 0;
        const auto v = RoundedNumber(word, sep);
        return v && !__builtin_mul_overflow(*v, unit, &value);
    }
    const size_t m = word.size();
    const uint64_t a = m >= 8 ? Word8(wordStart) : ShortWord(wordStart, m), b = m >= 8 ? Word8(wordEnd - 8) : 0;
    if (last.Size != m || last.A != a || last.B != b || last.Sep != sep) {
        const auto v = RoundedNumber(word, sep);
        last = {a, b, static_cast<uint8_t>(m), sep, v.has_value(), v.value_or(0)};
    }
    value = 0;
    // A value that no 64-bit integer holds once its unit is applied is a damaged line: no reply.
    return last.Has && !__builtin_mul_overflow(last.Value, unit, &value);
}

// The reply value and status index of a line whose status field and ending are known (Take). The
// ending - what follows the TAB before the status: the status, its TAB and the reply - decides the status, and
// the value too when it holds both words the value is read from; a log repeats its statuses and
// replies ("Ok", "15 ms") all along, so both are remembered by that ending. Main thread only, as the
// store.
// The value goes out through value and the result (whether there is one), not as an optional: a value
// and its flag stored apart and read back as one stall the processor on every line.
bool RememberedLineFigures(std::string_view line, std::string_view status, std::string_view ending, char sep, int& statusIndex,
                           int64_t& value) {
    constexpr size_t kLongest = 24;
    auto read = [&value](std::optional<int64_t> v) {
        value = v.value_or(0);
        return v.has_value();
    };
    if (!status.data() || ending.empty() || ending.size() > kLongest) {
        statusIndex = StatusIndexOf(status);
        return read(ReplyValue(line, sep));
    }
    const char* from = ending.data();
    const char* end = from + ending.size();
    const size_t n = ending.size();
    // The ending as up to three words that together hold each of its bytes (overlapping ones for
    // lengths between), so that equal lengths and equal words are equal texts.
    uint64_t a, b = 0, c = 0;
    if (n >= 8) {
        a = Word8(from);
        b = Word8(end - 8);
        if (n > 16) c = Word8(from + 8);
    } else {
        a = ShortWord(from, n);
    }
    enum : uint8_t { kEmpty, kNoValue, kValue, kUndecided, kByWordBefore };
    struct TEntry {
        uint64_t A = 0, B = 0, C = 0;
        uint8_t Size = 0;
        uint8_t Kind = kEmpty;
        char Sep = 0;
        int8_t Status = -1;
        int64_t Value = 0;
        int64_t Unit = 1;  // kByWordBefore: what the number before the ending is multiplied by
    };
    static std::array<TEntry, 512> remembered;
    TEntry& e = remembered[((a * 0x9E3779B97F4A7C15ULL) ^ (b * 0xC2B2AE3D27D4EB4FULL) ^ (c * 0x165667B19E3779F9ULL) ^ n) >> 55];
    if (e.Kind != kEmpty && e.Size == n && e.Sep == sep && e.A == a && e.B == b && e.C == c) {
        statusIndex = e.Status;
        value = e.Value;
        if (e.Kind == kValue) return true;
        if (e.Kind == kNoValue) return false;
        if (e.Kind == kByWordBefore) return ValueByWordBefore(line, n, sep, e.Unit, value);
        return read(ReplyValue(line, sep));
    }
    // The ending is preceded by a TAB, so its words are the line's words wherever it holds two.
    std::string_view last, before;
    LastWords(ending, last, before);
    e.A = a;
    e.B = b;
    e.C = c;
    e.Size = static_cast<uint8_t>(n);
    e.Sep = sep;
    statusIndex = StatusIndexOf(status);
    e.Status = static_cast<int8_t>(statusIndex);
    if (before.empty()) {
        // One word: when it is no number, the value is the word before it as the line's reader takes it.
        if (!last.empty() && !RoundedNumber(last, sep)) {
            e.Kind = kByWordBefore;
            e.Unit = ApplyUnit(1, last).value_or(1);
            return ValueByWordBefore(line, n, sep, e.Unit, value);
        }
        e.Kind = kUndecided;
        return read(ReplyValue(line, sep));
    }
    const bool has = read(ReplyValue(ending, sep));
    e.Kind = has ? kValue : kNoValue;
    e.Value = value;
    return has;
}

}  // namespace

void TRunningFigures::Take(const TLogLine& line, std::string_view status, std::string_view ending) {
    if (DecimalSeparator == 0) DecimalSeparator = FormatSettings()->DecimalSeparator;
    int statusIndex = -1;
    int64_t v = 0;
    if (RememberedLineFigures(line.Text(), status, ending, DecimalSeparator, statusIndex, v) && v != -1) {
        if (v > Max) Max = v;
        if (v < Min || Min == -1) Min = v;
        Sum += v;
        ++Count;
    }
    if (HasLast && line.Date < LastDate) InOrder = false;
    // Each interval counts by the status that begins it.
    if (HasLast && !RatiosEnded && LastStatus >= 0 && LastStatus != 12) {
        if (!line.DateOk || !LastDateOk) {
            RatiosEnded = true;
        } else {
            const double d = line.Date - LastDate;
            Total += d;
            if (LastStatus == 1 || LastStatus == 7) Alive += d;
            if (LastStatus == 2 || LastStatus == 8 || LastStatus == 10) Dead += d;
        }
    }
    LastStatus = statusIndex;
    LastDate = line.Date;
    LastDateOk = line.DateOk;
    HasLast = true;
}

bool TLogList::Take(const TLogLine& line, std::string_view status, std::string_view ending) {
    if (!(flags_ & kWide)) {
        if (lines_.size() == 3) {
            // The first result line: its figures stand in the list's own bytes.
            separator_ = FormatSettings()->DecimalSeparator;
            int statusIndex = -1;
            int64_t v = 0;
            const bool counted = RememberedLineFigures(line.Text(), status, ending, separator_, statusIndex, v) && v != -1;
            status_ = static_cast<int8_t>(statusIndex);
            if (counted) {
                value_ = v;
                flags_ |= kCounted;
            }
            return false;
        }
        // A second result line: from here on the figures are kept whole.
        wide_ = new TRunningFigures(Figures());
        flags_ |= kWide;
    }
    const bool wasInOrder = wide_->InOrder;
    wide_->Take(line, status, ending);
    return wasInOrder && !wide_->InOrder;
}

void TLogList::RecountFigures() {
    Invalidate();
    flags_ |= kValid;
    if (lines_.size() <= 2) return;
    std::string_view status, ending;
    if (lines_.size() == 3) {
        // One result line: its figures stand in the list's own bytes, as when it was added.
        StatusAndEnding(lines_[2]->Text(), status, ending);
        Take(*lines_[2], status, ending);
        return;
    }
    wide_ = new TRunningFigures;
    flags_ |= kWide;
    for (size_t k = 2; k < lines_.size(); ++k) {
        StatusAndEnding(lines_[k]->Text(), status, ending);
        wide_->Take(*lines_[k], status, ending);
    }
}

TRunningFigures TLogList::Figures() const {
    if (flags_ & kWide) return *wide_;
    TRunningFigures f;
    f.Valid = (flags_ & kValid) != 0;
    if (f.Valid && lines_.size() > 2) {
        // Those of the one result line taken.
        const TLogLine& first = *lines_[2];
        f.DecimalSeparator = separator_;
        f.LastStatus = status_;
        f.LastDate = first.Date;
        f.LastDateOk = first.DateOk;
        f.HasLast = true;
        if (flags_ & kCounted) {
            f.Sum = value_;
            f.Count = 1;
            f.Min = f.Max = value_;
        }
    }
    return f;
}

TTestFigures TestFigures(const TLogStorage& store, const TLogList& list) {
    return TestFigures(store, list, FormatSettings()->DecimalSeparator);
}

TTestFigures TestFigures(const TLogStorage& store, const TLogList& list, const char sep) {
    TTestFigures f;
    // Without a date filter every line counts: the figures kept up while the lines came in are these.
    const TRunningFigures r = list.Figures();
    if (store.DateFrom == 0 && store.DateTo == 0 && r.Valid && (r.Count == 0 || r.DecimalSeparator == sep)) {
        if (r.Count > 0) {
            f.Average = static_cast<int64_t>(r.Sum / r.Count);
            f.Max = r.Max;
            f.Min = r.Min;
        }
        if (!r.RatiosEnded && (r.Alive > 0.00001 || r.Dead > 0.00001)) {
            f.AliveShare = r.Alive * 100 / r.Total;
            f.DeadShare = r.Dead * 100 / r.Total;
        }
        return f;
    }
    // Wide enough for any number of replies that each fit 64 bits.
    __int128 sum = 0;
    int64_t count = 0;
    double alive = 0, dead = 0, total = 0;
    bool ratiosEnded = false;
    for (int k = 2; k < list.Count(); ++k) {
        const TLogLine& line = list.Line(k);
        if (!store.InDateRange(line)) continue;
        if (const auto v = ReplyValue(line.Text(), sep); v && *v != -1) {
            if (*v > f.Max) f.Max = *v;
            if (*v < f.Min || f.Min == -1) f.Min = *v;
            sum += *v;
            ++count;
        }
        // Each interval counts by the status that begins it.
        if (k < 3 || ratiosEnded) continue;
        const TLogLine& prev = list.Line(k - 1);
        const int i = StatusIndexOf(LineField(prev.Text(), 2));
        if (i < 0 || i == 12) continue;
        if (!line.DateOk || !prev.DateOk) {  // an unreadable date ends the computation
            ratiosEnded = true;
            continue;
        }
        const double d = line.Date - prev.Date;
        total += d;
        if (i == 1 || i == 7) alive += d;
        if (i == 2 || i == 8 || i == 10) dead += d;
    }
    if (count > 0) f.Average = static_cast<int64_t>(sum / count);
    if (!ratiosEnded && (alive > 0.00001 || dead > 0.00001)) {
        f.AliveShare = alive * 100 / total;
        f.DeadShare = dead * 100 / total;
    }
    return f;
}

void ReplyStatistics(const TLogStorage& store, const TLogList& list, int64_t& average, int64_t& max, int64_t& min) {
    const TTestFigures f = TestFigures(store, list);
    average = f.Average;
    max = f.Max;
    min = f.Min;
}

std::array<std::string, 3> ReplyFigureTexts(int64_t average, int64_t min, int64_t max) {
    if (min == -1) return {};
    // The exact figures of the log, sizes in Kb included: a unit text would round them away.
    return {std::to_string(average), std::to_string(min), std::to_string(max)};
}

int StatusIndexOf(std::string_view text) {
    // A status field is mostly a status name itself: its answer is the first name found in that name,
    // known beforehand, and the names of its length are the only ones to compare. Other texts are
    // searched for every name.
    struct TExact {
        std::array<std::string_view, kStatusCount> Names{};
        std::array<int, kStatusCount> First{};
        std::array<std::array<int8_t, 4>, 32> OfLength{};  // the names of each length, -1 ending them
        TExact() {
            for (auto& l : OfLength) l.fill(-1);
            for (int j = 0; j < kStatusCount; ++j) {
                const auto u = static_cast<size_t>(j);
                Names[u] = StatusNames[u];
                First[u] = j;
                for (int i = 0; i < j; ++i)
                    if (Names[u].find(StatusNames[static_cast<size_t>(i)]) != std::string_view::npos) {
                        First[u] = i;
                        break;
                    }
                if (Names[u].size() < OfLength.size())
                    for (auto& slot : OfLength[Names[u].size()])
                        if (slot < 0) {
                            slot = static_cast<int8_t>(j);
                            break;
                        }
            }
        }
    };
    static const TExact exact;
    if (text.size() < exact.OfLength.size())
        for (const int8_t j : exact.OfLength[text.size()]) {
            if (j < 0) break;
            if (text == exact.Names[static_cast<size_t>(j)]) return exact.First[static_cast<size_t>(j)];
        }
    for (int i = 0; i < kStatusCount; ++i)
        if (text.find(exact.Names[static_cast<size_t>(i)]) != std::string_view::npos) return i;
    return -1;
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
