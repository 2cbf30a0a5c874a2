// The 38 display fields of a test: their texts, how two tests compare on each, and the number
// formats they use. One table says, per field, how it sorts.
#include "core/model/test_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>

#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "core/base/strings.h"

namespace nv {

namespace {

// Turns the display fields of a test into text and orders tests by them, with a field number from
// 0 to 37 choosing the work in both cases. kFieldSort maps that number to a kind of comparison,
// and CompareTests switches on the kind. Texts, comment lines and replies go through SortKeyOf and
// CompareSortKeys even in a direct comparison, so a caller that keeps the keys gets the same order
// as one that does not. Numbers are formatted with the digit count and decimal separator read from
// the settings at each call.
enum class TSortKind { None, Text, Status, Integer, Int64, Float, Reply, Ratio, CommentLine };

// How each display field sorts, by field id.
constexpr std::array<TSortKind, kDisplayFieldCount> kFieldSort = {
    TSortKind::Text,        // 0 title
    TSortKind::Status,      // 1 status
    TSortKind::Integer,     // 2 recurrences
    TSortKind::Reply,       // 3 reply
    TSortKind::Float,       // 4 last test time
    TSortKind::Status,      // 5 last status
    TSortKind::Reply,       // 6 last reply
    TSortKind::Float,       // 7 interval
    TSortKind::Text,        // 8 method
    TSortKind::Text,        // 9 comment (whole)
    TSortKind::Text,        // 10 related URL
    TSortKind::Text,        // 11 master test
    TSortKind::Text,        // 12 schedule
    TSortKind::Text,        // 13 alert profile
    TSortKind::Text,        // 14 private log
    TSortKind::Ratio,       // 15 alive %
    TSortKind::Ratio,       // 16 dead %
    TSortKind::Ratio,       // 17 unknown %
    TSortKind::Float,       // 18 total time
    TSortKind::Float,       // 19 alive time
    TSortKind::Float,       // 20 dead time
    TSortKind::Float,       // 21 unknown time
    TSortKind::Integer,     // 22 total tests
    TSortKind::Integer,     // 23 passed
    TSortKind::Integer,     // 24 failed
    TSortKind::Integer,     // 25 unknown
    TSortKind::Float,       // 26 average reply
    TSortKind::Int64,       // 27 min reply
    TSortKind::Int64,       // 28 max reply
    TSortKind::Float,       // 29 status changed at
    TSortKind::Integer,     // 30 status changes
    TSortKind::Float,       // 31 created at
    TSortKind::Float,       // 32 modified at
    TSortKind::CommentLine, // 33 comment line 2
    TSortKind::CommentLine, // 34 comment line 3
    TSortKind::CommentLine, // 35 comment line 4
    TSortKind::CommentLine, // 36 comment line 5
    TSortKind::Text,        // 37 test by
};

// Sort position of each status byte; bytes no status has sort last.
constexpr std::array<int, kStatusCount> kStatusOrder = {13, 11, 1, 5, 3, 6, 7, 12, 2, 8, 4, 9, 10};

// The table's positions run from 1 to 13, so 14 falls behind them all. Status 2 gives 1 and leads,
// status 0 gives 13, and -1 gives 14.
int StatusPosition(int status) { return status >= 0 && status < kStatusCount ? kStatusOrder[status] : 14; }

// A status byte read from a file may have no name; it yields an empty text instead of an index
// past StatusNames.
std::string StatusText(int status) {
    return status >= 0 && status < kStatusCount ? StatusNames[static_cast<size_t>(status)] : std::string();
}

template <class T>
int Sign(T a, T b) {
    // Uses only the less-than operator, so it serves strings as well as numbers, and it cannot
    // overflow as a subtraction of two far-apart integers would.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN (a damaged file) sorts before every number and equal to another NaN, which keeps the order
// strict and weak.
int CompareDouble(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Without this step Sign would return 0 for NaN against any number, making 1 and 5 both equal
    // to NaN but not to each other, which breaks a sort.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    return Sign(a, b);
}

std::string AsciiLower(std::string s) {
    // Only the bytes A to Z change, whatever the locale, so the bytes of multibyte characters stay
    // intact.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Two texts already in ASCII lower case.
int CompareLowered(const std::string& la, const std::string& lb) {
    // The temporary locale is a copy of the global one, which keeps the facet alive after the copy
    // is gone. The global locale must therefore not be replaced while a comparison runs.
    const auto& coll = std::use_facet<std::collate<char>>(std::locale());
    const int r = coll.compare(la.data(), la.data() + la.size(), lb.data(), lb.data() + lb.size());
    if (r != 0) return r < 0 ? -1 : 1;
    // Texts the locale finds equal but that differ keep a fixed order.
    return Sign(la, lb);
}

// A test with no runs gets -1, which sorts it before a true 0 %. The product is taken in double,
// so a large count times 100 cannot overflow 32 bits.
double Ratio(int32_t part, int32_t total) { return total < 1 ? -1.0 : static_cast<double>(part) * 100.0 / total; }

int32_t RatioPart(const TCustomTest& t, int field) {
    return field == 15 ? t.PassedCount : (field == 16 ? t.FailedCount : t.UnknownCount);
}

// Null for a test of any other class, so the callers use the result both as the check and as the
// way to the record.
const TPerfTest* AsPerf(const TCustomTest& t) { return dynamic_cast<const TPerfTest*>(&t); }

// A whole text as a float in the system's decimal separator.
bool TextToFloat(const std::string& text, double& out) {
    std::string w = text;
    const char sep = FormatSettings()->DecimalSeparator;
    // from_chars below knows only the dot. With a comma as separator "1,5" becomes "1.5", while a
    // text that already holds a dot is refused rather than read as a decimal.
    if (sep != '.') {
        if (w.find('.') != std::string::npos) return false;
        std::replace(w.begin(), w.end(), sep, '.');
    }
    const char* b = w.data();
    const char* e = b + w.size();
    // from_chars takes a minus sign but no leading plus, so the plus is stepped over here. A lone
    // "+" is then empty and fails.
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto [p, ec] = std::from_chars(b, e, out);
    // The whole text must be used up, so "12 ms" fails. from_chars also accepts "inf" and "nan",
    // which the last check turns away.
    return ec == std::errc() && p == e && std::isfinite(out);
}

std::string WithDecimalSeparator(std::string s) {
    const char sep = FormatSettings()->DecimalSeparator;
    if (sep != '.') std::replace(s.begin(), s.end(), '.', sep);
    return s;
}

// fmt must take exactly one double. The largest double has 309 digits before the dot; with a sign,
// the dot, 30 decimals and a short unit it still fits the buffer.
std::string Printf(const char* fmt, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, v);
    return WithDecimalSeparator(buf);
}

int64_t RoundToInt64(double v) {
    if (!std::isfinite(v)) return 0;
    // llround has no defined result beyond the 64-bit range, so the value is first held just
    // inside it. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(std::clamp(v, -9.2e18, 9.2e18));
}

// A zero time means that nothing was recorded, so the column stays blank instead of showing the
// date that zero stands for.
std::string DateTimeText(TDateTime t) { return t == 0.0 ? std::string() : DateTimeToStr(t); }

// Each test's reply number is read one way (a float for performance-counter tests, else an
// integer) whatever the other test is, so the order stays transitive in a mixed list.
double ReplyNumber(const TCustomTest& t, const std::string& reply) {
    return AsPerf(t) ? ParseLeadingFloat(reply) : static_cast<double>(ParseLeadingInt(reply));
}


}  // namespace

std::string FormatPercent(double value) {
    const int n = Settings()->Environ.DigitsAfterDotStat;
    if (n > 0) {
        // With two digits this builds "%.2f %%", which prints 66.666 as "66.67 %". The cap of 30
        // digits keeps the result within Printf's buffer.
        const std::string fmt = "%." + std::to_string(std::min(n, 30)) + "f %%";
        return Printf(fmt.c_str(), value);
    }
    // Zero or fewer digits give a whole number: 66.67 becomes "67 %".
    return std::to_string(RoundToInt64(value)) + " %";
}

bool FormatPerfValue(const TCustomTest& test, double value, std::string& text) {
    const TPerfTest* p = AsPerf(test);
    if (!p || !std::isfinite(value)) return false;
    // A mode outside 1 to 5 returns false with text untouched, and the callers then show the plain
    // number.
    switch (p->Rec.DisplayMode) {
        case 1: text = SecondsToDurationText(RoundToInt64(value)); return true;
        // The division comes before the rounding, so 90500 becomes 90.5 and then 91 seconds.
        case 2: text = SecondsToDurationText(RoundToInt64(value / 1000.0)); return true;
        case 3: text = Printf("%.2f Kb", value / 1024.0); return true;
        case 4: text = Printf("%.2f Mb", value / 1048576.0); return true;
        case 5: text = Printf("%.2f Gb", value / 1073741824.0); return true;
        default: return false;
    }
}

std::string FormatPerfReply(const TCustomTest& test, const std::string& reply) {
    double v = 0.0;
    std::string text;
    // Each step runs only if the one before it succeeded. In mode 3 the reply "2048" becomes a Kb
    // text, while a reply that is an error message fails the parse and is returned unchanged.
    if (AsPerf(test) && TextToFloat(reply, v) && FormatPerfValue(test, v, text)) return text;
    return reply;
}

std::string TCustomTest::GetFieldText(int field) const {
    switch (field) {
        case 0: return Title;
        case 1: return StatusText(GetStatus());
        case 2: return std::to_string(Recurrences);
        case 3: return FormatPerfReply(*this, Reply);
        case 4: return DateTimeText(LastTestTime);
        // A last status of 0 is left blank here, while the current status above shows its name
        // even for 0.
        case 5: return LastStatus == 0 ? std::string() : StatusText(LastStatus);
        case 6: return FormatPerfReply(*this, LastReply);
        case 7: return FormatDateTime("hh:nn:ss", Interval);
        case 8: return GetShortMethodText();
        // Only the first line is shown, though the sort on this field uses the whole comment.
        case 9: return GetCRLine(Comment, 1);
        case 10: return RelatedURL;
        case 11: {
            // A test outside any list has no Owner and so no way to look up its master. Only the
            // first master is shown, and one whose id is no longer in the list gives a blank.
            if (MasterCount <= 0 || !Owner) return {};
            const TCustomTest* m = Owner->FindById(Masters[0].MasterId);
            return m ? m->Title : std::string();
        }
        case 12: return GetScheduleName();
        case 13: return GetAlertProfileName();
        case 14: return UsePrivateLog ? PrivateLog : std::string();
        case 15:
        case 16:
        case 17: {
            // Left blank so that the -1 Ratio returns for no runs is never shown.
            if (TestsCount < 1) return {};
            const int32_t part = field == 15 ? PassedCount : (field == 16 ? FailedCount : UnknownCount);
            return FormatPercent(Ratio(part, TestsCount));
        }
        case 18: return DateTimeToDurationText(TotalTime);
        case 19: return DateTimeToDurationText(AliveTime);
        case 20: return DateTimeToDurationText(DeadTime);
        case 21: return DateTimeToDurationText(UnknownTime);
        case 22: return std::to_string(TestsCount);
        case 23: return std::to_string(PassedCount);
        case 24: return std::to_string(FailedCount);
        case 25: return std::to_string(UnknownCount);
        case 26: {
            std::string text;
            if (FormatPerfValue(*this, AverageReply, text)) return text;
            // From 10 up the average is shown whole, below that with one decimal: 12.4 gives 12
            // and 3.14 gives 3.1.
            if (AverageReply >= 10) return std::to_string(RoundToInt64(AverageReply));
            return Printf("%3.1f", AverageReply);
        }
        case 27:
        case 28: {
            const int64_t v = field == 27 ? MinReply : MaxReply;
            std::string text;
            if (FormatPerfValue(*this, static_cast<double>(v), text)) return text;
            return std::to_string(v);
        }
        case 29: return DateTimeText(StatusChangedTime);
        case 30: return std::to_string(StatusChanges);
        case 31: return DateTimeText(CreatedTime);
        case 32: return DateTimeText(ModifiedTime);
        case 33:
        case 34:
        case 35:
        case 36: return GetCRLine(Comment, field - 31);
        case 37: return GetAgentName();
        default: return "unknown field!";
    }
}

bool TakesSortKey(int field) {
    if (field < 0 || field >= kDisplayFieldCount) return false;
    const TSortKind k = kFieldSort[static_cast<size_t>(field)];
    // The remaining kinds compare plain members, so a stored key would save them nothing.
    return k == TSortKind::Text || k == TSortKind::CommentLine || k == TSortKind::Reply;
}

TSortKeyValue SortKeyOf(const TCustomTest& t, int field) {
    TSortKeyValue key;
    // A field without a key gets the empty one, so keys of such a field all compare equal; check
    // TakesSortKey before relying on them.
    if (!TakesSortKey(field)) return key;
    switch (kFieldSort[static_cast<size_t>(field)]) {
        case TSortKind::CommentLine: key.Text = AsciiLower(Trim(GetTextLine(t.Comment, field - 31))); break;
        case TSortKind::Reply: {
            // A reply orders by its unit first, then by its number.
            const std::string& reply = field == 3 ? t.Reply : t.LastReply;
            // The key comes from the stored reply, not from the displayed text, so the unit chosen
            // by DisplayMode does not affect the order.
            key.Class = UnitSuffixClass(reply);
            key.Number = ReplyNumber(t, reply);
            break;
        }
        // The whole comment is the key for field 9, so tests with the same first line are still
        // ordered by the lines after it.
        default: key.Text = AsciiLower(field == 9 ? t.Comment : t.GetFieldText(field));
    }
    return key;
}

// Both keys must come from SortKeyOf with this same field, since a reply key leaves Text empty and
// a text key leaves Class and Number at zero.
int CompareSortKeys(int field, const TSortKeyValue& a, const TSortKeyValue& b) {
    if (field >= 0 && field < kDisplayFieldCount && kFieldSort[static_cast<size_t>(field)] == TSortKind::Reply)
        return a.Class != b.Class ? Sign(a.Class, b.Class) : CompareDouble(a.Number, b.Number);
    return CompareLowered(a.Text, b.Text);
}

int CompareTests(const TCustomTest& a, const TCustomTest& b, int field) {
    // An unknown field makes all tests equal, so it has no effect on the order.
    if (field < 0 || field >= kDisplayFieldCount) return 0;
    switch (kFieldSort[static_cast<size_t>(field)]) {
        case TSortKind::Text:
        case TSortKind::CommentLine:
        case TSortKind::Reply:
            return CompareSortKeys(field, SortKeyOf(a, field), SortKeyOf(b, field));
        case TSortKind::Status:
            if (field == 1) return Sign(StatusPosition(a.GetStatus()), StatusPosition(b.GetStatus()));
            return Sign(StatusPosition(a.LastStatus), StatusPosition(b.LastStatus));
        case TSortKind::Integer: {
            auto value = [field](const TCustomTest& t) -> int32_t {
                switch (field) {
                    case 2: return t.Recurrences;
                    case 22: return t.TestsCount;
                    case 23: return t.PassedCount;
                    case 24: return t.FailedCount;
                    case 25: return t.UnknownCount;
                    // Stands for field 30. Another field marked Integer in kFieldSort needs its
                    // own case here, or it would be ordered by StatusChanges.
                    default: return t.StatusChanges;
                }
            };
            return Sign(value(a), value(b));
        }
        case TSortKind::Int64:
            return field == 27 ? Sign(a.MinReply, b.MinReply) : Sign(a.MaxReply, b.MaxReply);
        case TSortKind::Float: {
            auto value = [field](const TCustomTest& t) -> double {
                switch (field) {
                    case 4: return t.LastTestTime;
                    case 7: return t.Interval;
                    case 18: return t.TotalTime;
                    case 19: return t.AliveTime;
                    case 20: return t.DeadTime;
                    case 21: return t.UnknownTime;
                    case 26: return t.AverageReply;
                    case 29: return t.StatusChangedTime;
                    case 31: return t.CreatedTime;
                    // Stands for field 32; a further Float field needs its own case for the same
                    // reason.
                    default: return t.ModifiedTime;
                }
            };
            return CompareDouble(value(a), value(b));
        }
        case TSortKind::Ratio:
            return CompareDouble(Ratio(RatioPart(a, field), a.TestsCount), Ratio(RatioPart(b, field), b.TestsCount));
        case TSortKind::None: break;
    }
    return 0;
}

int CompareTestsBySortKeys(const TCustomTest& a, const TCustomTest& b, const TSortKeys& keys, int count) {
    // Keeps the loop within the array of keys when the given count is negative or too large.
    count = std::clamp(count, 0, kMaxSortKeys);
    for (int i = 0; i < count; ++i) {
        const int r = CompareTests(a, b, keys[static_cast<size_t>(i)].FieldId);
        // The first key that tells the tests apart decides, and later keys only break ties.
        // Negating is enough to reverse the order because results are limited to -1, 0 and 1.
        if (r != 0) return keys[static_cast<size_t>(i)].Descending == 1 ? -r : r;
    }
    return 0;
}

}  // namespace nv
