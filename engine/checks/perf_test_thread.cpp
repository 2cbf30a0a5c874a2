/*
 * Reads one performance counter, here or through the agent, and hands the number to CheckValue,
 * which sets both reply and status. Change conditions also need the previous run's reply and time,
 * which the constructor takes from the test it is given. Since that reply holds two decimals, a
 * change is measured from the rounded earlier value.
 */
#include "engine/checks/perf_test_thread.h"

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_counter_requests.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/value_change_condition.h"
#include "engine/probes/perf_counters.h"

namespace nv {

namespace {

constexpr int kLessThan = 0;
constexpr int kMoreThan = 1;
constexpr int kEqualTo = 2;
constexpr int kDifferentFrom = 3;

const TPerfRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TPerfTest*>(&clone);
    if (!test) throw Exception("Not a performance counter test");
    return test->Rec;
}

}  // namespace

TPerfTestThread::TPerfTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    PreviousValue = test.Reply;
    PreviousTime = test.LastTestTime;
}

void TPerfTestThread::CheckValue(const TPerfRec& settings, double value) {
    Reply = FormatFloatText(value, 2);
    const double limit = settings.Value;
    switch (settings.Condition) {
        // The limit itself passes for both "less" and "more". The unrounded value is compared:
        // 10.004 against a limit of 10 shows as 10.00 but is "more", so 8.
        case kLessThan: Status = value >= limit ? 7 : 8; return;
        case kMoreThan: Status = value > limit ? 8 : 7; return;
        case kEqualTo: Status = value == limit ? 8 : 7; return;
        case kDifferentFrom: Status = value != limit ? 8 : 7; return;
        default: break;
    }
    if (!IsChangeCondition(settings.Condition)) return;
    // Without an earlier run there is no change to measure, so the first run gives 7.
    if (PreviousTime == 0.0) {
        Status = 7;
        return;
    }
    double previous = 0;
    try {
        // The previous reply may be an error text or empty instead of a number; that counts as no
        // basis for a change, not as a failure.
        previous = ReadFloatText(PreviousValue);
    } catch (const EConvertError&) {
        Status = 7;
        return;
    }
    double change = 0;
    if (!ValueChange(settings.Condition, value, previous, ChangeSeconds(PreviousTime, Now()), change)) {
        Status = 7;
        return;
    }
    Status = ChangeStatus(change, limit);
}

void TPerfTestThread::DoLocalTest() {
    Status = 3;
    Reply.clear();
    if (rec_.PerfCounter.empty()) return;
    double value = 0;
    std::string error;
    // 0 means the counter was read. On failure the status stays 3 and the reply empty.
    if (ReadPerfCounter(rec_.PerfCounter, rec_.UseUser, rec_.Username, rec_.Password, value, error, false) == 0)
        CheckValue(rec_, value);
    else
        Reply.clear();
}

void TPerfTestThread::DoAgentTest() {
    const std::string request = AgentPerfCounterRequest(rec_.PerfCounter, rec_.UseUser, rec_.Username,
                                                        rec_.Password);
    std::string reply, error;
    if (!AgentRequest(request, reply, error)) return;
    // Set before CheckValue, because a condition it does not know leaves the status untouched.
    Status = 3;
    try {
        CheckValue(rec_, AgentTextFloat(AgentReplyLine(reply, 2, true)));
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreatePerfTestThread(TCustomTest& test) {
    return std::make_unique<TPerfTestThread>(test);
}

}  // namespace nv
