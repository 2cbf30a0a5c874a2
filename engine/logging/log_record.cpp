/*
 * Builds the record the log kinds lay out, from a message or a test, and formats its time. A
 * test's values are copied when the record is made, but Test stays a plain pointer, so the test
 * must outlive the record. The formatted time is cached per thread, which needs no lock.
 */
#include "engine/logging/log_record.h"

#include <cmath>
#include <memory>

#include "core/model/custom_test.h"
#include "core/base/product_basics.h"
#include "core/files/log_format.h"

namespace nv {

namespace {

// A z inside quoted text counts too, which costs only the caching.
bool ShowsMilliseconds(const std::string& format) {
    return format.find_first_of("zZ") != std::string::npos;
}

}  // namespace

std::string LogDateTimeText(TDateTime time) {
    struct TCache {
        std::shared_ptr<const TFormatSettings> Formats;
        bool Usable = false;
        int64_t Days = 0;
        int64_t Second = -1;
        std::string Text;
    };
    thread_local TCache cache;
    std::shared_ptr<const TFormatSettings> fs = FormatSettings();
    if (fs != cache.Formats) {
        // Holding the pointer keeps the old settings alive, so new ones cannot reuse their address
        // and pass as unchanged.
        cache.Formats = fs;
        cache.Usable = !ShowsMilliseconds(fs->ShortDateFormat) && !ShowsMilliseconds(fs->LongTimeFormat);
        // No real second is negative, so -1 forces a fresh formatting below.
        cache.Second = -1;
    }
    if (!cache.Usable) return FormatDateTime(kLogDateTimeFormat, time, *fs);
    // The day and the second as the formatting itself splits the time (to the nearest millisecond).
    double whole = std::trunc(time);
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(time - whole) * kMSecsPerDay));
    // Rounding can reach a full day: 5.999999999 gives 86400000 ms, which becomes day 6 with 0 ms.
    if (ms >= static_cast<int64_t>(kMSecsPerDay)) {
        ms -= static_cast<int64_t>(kMSecsPerDay);
        whole += time < 0 ? -1 : 1;
    }
    const int64_t days = static_cast<int64_t>(whole);
    if (days != cache.Days || ms / 1000 != cache.Second) {
        cache.Text = FormatDateTime(kLogDateTimeFormat, time, *fs);
        cache.Days = days;
        cache.Second = ms / 1000;
    }
    return cache.Text;
}

// The bound check keeps a status byte beyond the table from reading past its end.
std::string LogStatusName(uint8_t status) { return status < StatusNames.size() ? StatusNames[status] : ""; }

TLogRecord TLogRecord::ForMessage(const std::string& message, TDateTime time) {
    TLogRecord r;
    r.System = true;
    r.Message = message;
    r.Time = time;
    return r;
}

TLogRecord TLogRecord::ForTest(TCustomTest& test, TDateTime time) {
    TLogRecord r;
    r.Test = &test;
    r.Time = time;
    const bool checking = test.IsChecking();
    // Status and reply switch together, so a record never pairs the old status with the new reply.
    r.Status = checking ? test.LastStatus : test.GetStatus();
    r.Reply = checking ? test.LastReply : test.Reply;
    r.TestName = test.Title;
    r.StatusName = LogStatusName(r.Status);
    r.MethodText = test.GetShortMethodText();
    return r;
}

}  // namespace nv
