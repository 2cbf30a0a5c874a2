#pragma once
// Time-outs come from outside: test list files, the text import, the remote control, agents.lst. Each
// is turned here into the wait it stands for, so that none becomes "wait for ever" (0 or a negative
// number reaching a socket call) or overflows on its way to milliseconds (seconds x 1000). A value at or
// below 0 is its method's default; a value above the longest wait is that wait.
#include <cstdint>

namespace nv {

class TCustomTest;

enum class TTimeoutUnit : uint8_t { Milliseconds, Seconds };

// The longest wait a test, a probe or an agent request is given: one day.
inline constexpr int kMaxTimeoutSeconds = 86400;
inline constexpr int kMaxTimeoutMs = kMaxTimeoutSeconds * 1000;

// The largest value a time-out in that unit keeps as it is.
constexpr int MaxTimeoutValue(TTimeoutUnit unit) {
    return unit == TTimeoutUnit::Seconds ? kMaxTimeoutSeconds : kMaxTimeoutMs;
}

// The wait in milliseconds, 1 to kMaxTimeoutMs, for a time-out given in its unit: defaultMs (bounded the
// same way, at least 1 ms) when the value is 0 or below.
int EffectiveTimeoutMs(int64_t value, TTimeoutUnit unit, int defaultMs);

// The time-out of a test method: which field of its record holds it, in which unit, and what a value at
// or below 0 stands for.
struct TMethodTimeout {
    const char* Field = nullptr;  // nullptr: the method has no time-out of its own
    TTimeoutUnit Unit = TTimeoutUnit::Milliseconds;
    // In Unit. 0: the method's own rule for 0 holds (ping: [Ping_Trace] Timeout; URL and HTTP: the
    // transfer's own limits on connecting and on a stalled reply).
    int Default = 0;
};

// The row of a method id (0..37); a method without a time-out has Field nullptr.
const TMethodTimeout& MethodTimeout(int methodId);

// The value a time-out field holds for a run: Default at or below 0, the largest value above it.
int BoundedTimeoutValue(int64_t value, const TMethodTimeout& timeout);

// Whether a value of the method's time-out field is one the program takes as it is (0, meaning the
// default, included); the import and the remote control name any other.
bool TimeoutValueInRange(int64_t value, const TMethodTimeout& timeout);

// Bounds the time-out field of the test's own record in place. Test threads call it on their private
// clone, so the stored test keeps what the operator wrote.
void BoundTestTimeout(TCustomTest& test);

}  // namespace nv
