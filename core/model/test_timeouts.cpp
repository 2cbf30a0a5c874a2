#include "core/model/test_timeouts.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "core/base/exceptions.h"
#include "core/model/custom_test.h"
#include "core/model/test_methods.h"

namespace nv {

namespace {

using U = TTimeoutUnit;

// Every method with a time-out; the defaults are those the test pages start a new test with.
const std::array<TMethodTimeout, kTestMethodsCount>& Table() {
    static const std::array<TMethodTimeout, kTestMethodsCount> table = [] {
        std::array<TMethodTimeout, kTestMethodsCount> t{};
        t[0] = {"Timeout", U::Milliseconds, 0};     // Ping: [Ping_Trace] Timeout
        t[1] = {"Timeout", U::Milliseconds, 120000}; // TCP
        t[2] = {"Timeout", U::Milliseconds, 0};     // URL, with its time-out flag
        t[6] = {"KillAfter", U::Seconds, 60};       // external program, with its kill flag
        t[18] = {"Timeout", U::Milliseconds, 2000}; // SNMP
        t[22] = {"Timeout", U::Seconds, 10};        // ODBC
        t[23] = {"Timeout", U::Seconds, 180};       // SMTP
        t[24] = {"Timeout", U::Seconds, 60};        // POP3
        t[25] = {"Timeout", U::Seconds, 60};        // IMAP
        t[26] = {"Timeout", U::Seconds, 60};        // DNS
        t[27] = {"Timeout", U::Seconds, 60};        // LDAP
        t[28] = {"Timeout", U::Milliseconds, 4000}; // trace
        t[32] = {"Timeout", U::Milliseconds, 10000}; // script
        t[33] = {"Timeout", U::Seconds, 5};         // UDP
        t[34] = {"Timeout", U::Seconds, 5};         // NTP
        t[35] = {"Timeout", U::Seconds, 5};         // RADIUS
        t[36] = {"Timeout", U::Milliseconds, 0};    // HTTP
        return t;
    }();
    return table;
}

}  // namespace

int EffectiveTimeoutMs(int64_t value, TTimeoutUnit unit, int defaultMs) {
    if (value <= 0) return std::clamp(defaultMs, 1, kMaxTimeoutMs);
    const int64_t limit = MaxTimeoutValue(unit);
    const int64_t v = std::min(value, limit);
    return static_cast<int>(unit == TTimeoutUnit::Seconds ? v * 1000 : v);
}

const TMethodTimeout& MethodTimeout(int methodId) {
    if (methodId < 0 || methodId >= kTestMethodsCount) throw Exception("Unknown test method");
    return Table()[static_cast<size_t>(methodId)];
}

int BoundedTimeoutValue(int64_t value, const TMethodTimeout& timeout) {
    if (value <= 0) return timeout.Default;
    return static_cast<int>(std::min<int64_t>(value, MaxTimeoutValue(timeout.Unit)));
}

bool TimeoutValueInRange(int64_t value, const TMethodTimeout& timeout) {
    return value >= 0 && value <= MaxTimeoutValue(timeout.Unit);
}

void BoundTestTimeout(TCustomTest& test) {
    const int method = test.GetMethodId();
    const TMethodTimeout& timeout = MethodTimeout(method);
    if (!timeout.Field) return;
    TRecordView view = test.Params();
    // Every run bounds its copy of the test: the field's place in the method's record is looked up by
    // name once per method, and kept as place + 1 (0: not yet; -1: none).
    static std::atomic<int> places[kTestMethodsCount];
    std::atomic<int>& place = places[static_cast<size_t>(method)];
    int kept = place.load(std::memory_order_relaxed);
    if (kept == 0) {
        const int found = view.Desc().IndexOf(timeout.Field);
        kept = found < 0 ? -1 : found + 1;
        place.store(kept, std::memory_order_relaxed);
    }
    const int f = kept < 0 ? -1 : kept - 1;
    if (f < 0) return;
    const size_t i = static_cast<size_t>(f);
    view.SetInt(i, BoundedTimeoutValue(view.GetInt(i), timeout));
}

}  // namespace nv
