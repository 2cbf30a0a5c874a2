/*
 * Asks a time server for its time and judges how far this computer's clock is from it. DoLocalTest
 * repeats the query while no answer comes and turns failures into a status; a positive result goes
 * to NtpVerdict, which chooses the reply and applies the limit.
 */
#include "engine/checks/ntp_test_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/probes/sntp.h"

namespace nv {

namespace {

// A time-out of 0 (the dialog allows it) would give up before any answer can come.
constexpr int kDefaultTimeoutSec = 5;

const TNTPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TNTPTest*>(&clone);
    if (!test) throw Exception("Not an NTP test");
    return test->Rec;
}

// The whole seconds are taken off first, so the nanoseconds left are below 1000000000 and fit the
// 32-bit argument.
TDateTime UtcNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    return UnixToDateTime(secs.count(), static_cast<int32_t>(nanos.count()), false);
}

}  // namespace

void NtpVerdict(const TNTPRec& rec, TDateTime serverTime, TDateTime utcNow, const std::string& responseTime,
                uint8_t& status, std::string& reply) {
    status = 1;
    // Whole seconds, counted from milliseconds so that the day fractions' rounding cannot take a second off.
    const int64_t difference = std::llround(std::fabs(serverTime - utcNow) * kMSecsPerDay) / 1000;
    switch (rec.DisplayMode) {
        case 1: {
            const auto fs = FormatSettings();
            reply = FormatDateTime(fs->ShortDateFormat + " " + fs->LongTimeFormat, serverTime, *fs);
            break;
        }
        case 2: reply = SecondsToDurationText(difference); break;
        default: reply = responseTime;
    }
    // With a limit of 5, a difference of 5.9 s counts as 5 and gives 7, and 6 s gives 8. Without a
    // limit the status stays 1.
    if (rec.UseDifferenceLimit) status = difference > rec.DifferenceLimit ? 8 : 7;
}

TNtpTestThread::TNtpTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TNtpTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    const int timeout = rec_.Timeout > 0 ? rec_.Timeout : kDefaultTimeoutSec;
    std::string error;
    TDateTime serverTime = 0;
    // If the run is stopped before the first query, this 0 remains and the status becomes 2, as
    // for no answer.
    int r = 0;
    // A lost datagram is re-sent, as often as the test's retries say (at least once).
    for (int tries = std::max(1, rec_.Retries); tries > 0 && !Terminated(); --tries) {
        r = SntpQuery(rec_.Server, rec_.Port, timeout, error, serverTime);
        // Only 0 leads to another try; an error ends the loop like an answer does. Each try is
        // given the full time-out, so 3 retries of 5 seconds can take about 15.
        if (r != 0) break;
    }
    if (r <= 0) {
        switch (r) {
            case 0: Status = 2; break;
            case -100: case -101: Status = 8; break;
            case -2: Status = 4; break;
            default: Status = 3;
        }
        return;
    }
    // The local time is read after the query has returned, close to the answer; the response time
    // includes any repeated tries.
    NtpVerdict(rec_, serverTime, UtcNow(), elapsed.MsText(), Status, Reply);
}

std::unique_ptr<TCustomTestThread> CreateNtpTestThread(TCustomTest& test) {
    return std::make_unique<TNtpTestThread>(test);
}

}  // namespace nv
