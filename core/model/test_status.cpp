// The status rules of a test: a new result (recurrences, statistics, periods, history), enabling
// and disabling, resetting the statistics, and when a test is due.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/model/custom_test.h"
#include "core/files/keyed_string_bound.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/model/test_methods.h"
#include "core/model/test_settings.h"

namespace nv {

namespace {

constexpr double kElapsedSlack = 180.0 / kSecsPerDay;
constexpr double kWindow = 5.0 * 60.0 / kSecsPerDay;
// The largest magnitude a reply value may have; beyond it the 64-bit minimum and maximum would
// overflow, so replies such as "1e300" are clamped to it.
constexpr double kReplyLimit = 9.2e18;

bool ParseInt64(const std::string& word, int64_t& out) {
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// A float in the system's decimal separator; infinities and NaN do not count as numbers.
bool ParseFloat(const std::string& word, double& out) {
    const char sep = FormatSettings()->DecimalSeparator;
    std::string w = word;
    if (sep != '.') {
        if (w.find('.') != std::string::npos) return false;
        std::replace(w.begin(), w.end(), sep, '.');
    }
    const char* b = w.data();
    const char* e = b + w.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto [p, ec] = std::from_chars(b, e, out);
    return (ec == std::errc() || ec == std::errc::result_out_of_range) && p == e && std::isfinite(out);
}

bool SameGroup(uint8_t a, uint8_t b) {
    return (IsStatusGood(a) && IsStatusGood(b)) || (IsStatusBad(a) && IsStatusBad(b)) ||
           (IsStatusUnknown(a) && IsStatusUnknown(b));
}

int64_t MsOfDay(double dayFraction) { return std::llround(dayFraction * kMSecsPerDay); }

}  // namespace

void TCustomTest::Changed() {
    if (OnChange) OnChange(*this);
}

void TCustomTest::UpdateStatistics(uint8_t status, const std::string& reply) {
    const TDateTime now = Now();
    if (LastRunTime < LastTestTime) LastRunTime = LastTestTime;

    if (!reply.empty()) {
        const std::string word = GetWord(reply, 1);
        bool ok = false;
        double mean = 0.0;
        int64_t value = 0;
        if (MethodInfo(GetMethodId()).FloatReplies) {
            double f = 0.0;
            if (ParseFloat(word, f)) {
                ok = true;
                mean = std::clamp(f, -kReplyLimit, kReplyLimit);
                value = std::llround(mean);
            }
        } else if (ParseInt64(word, value)) {
            ok = true;
            mean = static_cast<double>(value);
        }
        if (ok) {
            ++RepliesCount;
            if (RepliesCount == 1) AverageReply = mean;
            else AverageReply += (mean - AverageReply) / RepliesCount;
            if (RepliesCount == 1 || value < MinReply) MinReply = value;
            if (RepliesCount == 1 || value > MaxReply) MaxReply = value;
        }
    }

    ++TestsCount;

    double elapsed = 0.0;
    if (ScheduleMode == 0 && LastRunTime != 0.0 && now > LastRunTime) {
        elapsed = now - LastRunTime;
        if (elapsed >= Interval + kElapsedSlack) elapsed = Interval;
    }
    TotalTime += elapsed;

    if (IsStatusGood(status)) {
        AliveTime += elapsed;
        ++PassedCount;
    } else if (IsStatusBad(status)) {
        DeadTime += elapsed;
        ++FailedCount;
    } else if (IsStatusUnknown(status)) {
        UnknownTime += elapsed;
        ++UnknownCount;
    }
}

// The history shows the reply as the reply column does.
void TCustomTest::AddHistory(uint8_t status, const std::string& reply) {
    for (int i = kMaxHistory - 1; i > 0; --i) History[i] = std::move(History[i - 1]);
    History[0] = THistoryRec{Now(), status, reply};
    if (HistoryCount < kMaxHistory) ++HistoryCount;
}

void TCustomTest::SetStatus(uint8_t status, const std::string& reply, uint8_t masterStatus) {
    if (!IsStatusChecking(GetStatus())) StatusBefore = GetStatus();
    if (Disabled) return;
    {
        const uint8_t old = GetStatus();
        if (!IsStatusChecking(old) && old != 11 && old != 12) {
            LastStatus = old;
            LastReply = Reply;
        }
    }
    Status = status;
    // Every result's reply comes in here: one longer than the test list holds (a script's, a log line, an
    // agent's answer) is kept cut and marked, so the list still saves with the run's results.
    Reply = CutToKeyedString(reply);
    RefreshNow = false;
    const uint8_t eff = GetStatus();
    NotTestedResult = eff == 0;
    if (IsStatusChecking(eff) || eff == 12) {
        Changed();
        return;
    }
    const TDateTime now = Now();
    if (eff != 11) {
        if (FirstTestTime == 0.0) FirstTestTime = now;
        UpdateStatistics(eff, reply);
        const bool continues =
            SameGroup(eff, LastStatus) || (UnknownIsBad && !IsStatusGood(eff) && !IsStatusGood(LastStatus));
        if (continues) {
            ++Recurrences;
        } else {
            Recurrences = 1;
            PrevStatusChangedTime = StatusChangedTime;
            StatusChangedTime = now;
            ++StatusChanges;
            if (IsStatusGood(LastStatus) && !IsStatusGood(eff)) {
                for (int i = kMaxPeriods - 1; i > 0; --i) Periods[i] = Periods[i - 1];
                Periods[0] = TPeriodRec{static_cast<uint16_t>(BadRunMax), static_cast<uint16_t>(GoodRun)};
                if (PeriodCount < kMaxPeriods) ++PeriodCount;
                BadRunMax = 0;
                GoodRun = 0;
            }
        }
        if (IsBad() || (UnknownIsBad && IsUnknown())) BadRunMax = std::max(BadRunMax, Recurrences);
        if (IsGood()) GoodRun = Recurrences;
        LastTestTime = now;
    }
    if (eff == 11 && SyncCounters && masterStatus != 0) UpdateStatistics(masterStatus, std::string());
    LastRunTime = now;
    RunLead = RunStartTime != 0.0 && RunStartTime <= now ? now - RunStartTime : 0.0;
    RunStartTime = 0.0;

    const auto full = [](uint8_t mode) { return mode == 2 || mode == 3; };
    const bool repeated = HistoryCount > 0 && eff == StatusBefore &&
                          (!(full(CommLogMode) || full(PrivLogMode)) || Reply == LastReply);
    // The history keeps the reply as the Reply column shows it (a counter's display mode applied).
    if (!repeated) AddHistory(eff, CutToKeyedString(GetFieldText(3)));
    Changed();
}

void TCustomTest::SetDisabled(bool flag) {
    if (flag == Disabled) return;
    Disabled = flag;
    if (!IsStatusChecking(GetStatus())) StatusBefore = GetStatus();
    const bool resetIterations = TestModelSettings().DisableResetIterations;
    NotTestedResult = false;
    if (flag) {
        Status = 9;
    } else if (resetIterations) {
        Status = 0;
    } else {
        Status = LastStatus;
        RefreshNow = true;
    }
    if (resetIterations) Recurrences = 0;
    NoteTestsChanged();
    Changed();
}

void TCustomTest::ResetStatistics(bool all) {
    RepliesCount = 0;
    TestsCount = 0;
    FailedCount = 0;
    PassedCount = 0;
    UnknownCount = 0;
    AverageReply = 0.0;
    TotalTime = 0.0;
    AliveTime = 0.0;
    DeadTime = 0.0;
    UnknownTime = 0.0;
    MinReply = 0;
    MaxReply = 0;
    StatusChanges = 0;
    if (!all) return;
    NoteTestsChanged();
    Status = 0;
    NotTestedResult = false;
    Reply.clear();
    LastReply.clear();
    Recurrences = 0;
    LastStatus = 0;
    StatusBefore = 0;
    LastTestTime = 0.0;
    LastRunTime = 0.0;
    RunLead = 0.0;
    FirstTestTime = 0.0;
    StatusChangedTime = 0.0;
    PrevStatusChangedTime = 0.0;
}

namespace {
constexpr double kDueSlack = 1.0 / kMSecsPerDay;
}  // namespace

bool TCustomTest::IsTimeToTest() const { return IsTimeToTest(Now()); }

TDateTime TCustomTest::EarliestDueTime() const {
    if (ScheduleMode != 0) return 0.0;
    // A little before the rule below holds, never after it, whatever the rounding of day fractions.
    return LastRunTime - RunLead + Interval - 2 * kDueSlack;
}

bool TCustomTest::IsTimeToTest(TDateTime now) const {
    if (Disabled) return false;
    if (RefreshNow) return true;
    if (IsChecking()) return false;
    // A millisecond of slack: the run's start and the tick one interval later are the same moment in
    // whole milliseconds, but not always in the day fractions they are counted in.
    if (ScheduleMode == 0) return now + kDueSlack >= LastRunTime - RunLead + Interval;

    const bool notRunToday = DateOf(now) > LastRunTime;
    const int64_t timeMs = MsOfDay(TimeOf(now));
    const auto inWindow = [&](double start) {
        const int64_t s = MsOfDay(start);
        return timeMs > s && timeMs < s + MsOfDay(kWindow);
    };
    if (MonthlyMode) {
        int y, m, d;
        DecodeDate(now, y, m, d);
        return d == ScheduleDayMonth + 1 && notRunToday && inWindow(ScheduleTimeMonth);
    }
    if (WeeklyMode) return DayOfWeek(now) - 1 == ScheduleDayWeek && notRunToday && inWindow(ScheduleTimeWeek);
    return false;
}

}  // namespace nv
