/*
 * Reads one SNMP variable and judges it as a number or as text. The constructor takes the previous
 * value and its time from the listed test, DoLocalTest fetches the variable, and one of the two
 * judging methods settles the status. The BeforeStatus hook then writes the new value text to the
 * listed test, where the thread of the next run finds it as the base for a change condition.
 */
#include "engine/checks/snmp_test_thread.h"

#include <charconv>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/checks/value_change_condition.h"
#include "engine/probes/snmp_mgr.h"

namespace nv {

namespace {

constexpr int kLessThan = 0;
constexpr int kMoreThan = 1;
constexpr int kEqualTo = 2;
constexpr int kDifferentFrom = 3;
constexpr int kContain = 4;
constexpr int kNotContain = 5;

const TSNMPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TSNMPTest*>(&clone);
    if (!test) throw Exception("Not an SNMP test");
    return test->Rec;
}

// Returns false for a type that is not one of these integers and leaves number alone. The casts
// fix width and sign: the bits FFFFFFFF read as -1 in an Integer and as 4294967295 in a Counter32.
bool IsNumeric(const TSnmpValue& v, long double& number) {
    switch (v.Type) {
        case kAsnInteger: number = static_cast<long double>(static_cast<int32_t>(v.Integer)); return true;
        case kAsnCounter32:
        case kAsnGauge32:
        case kAsnTimeTicks:
        case kAsnUInteger32: number = static_cast<long double>(static_cast<uint32_t>(v.Unsigned)); return true;
        case kAsnCounter64: number = static_cast<long double>(v.Unsigned); return true;
        default: return false;
    }
}

// The whole text must be a decimal integer that fits: "12" and "-12" pass, while an empty text, "
// 12", "+12" and "12 ms" fail.
bool ReadInt64(const std::string& text, int64_t& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, value);
    return !text.empty() && r.ec == std::errc() && r.ptr == e;
}

}  // namespace

TSNMPTestThread::TSNMPTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    if (auto* listed = dynamic_cast<TSNMPTest*>(&test)) previousValue_ = listed->RunTime.LastValue;
    previousTime_ = test.LastTestTime;
    BeforeStatus = [this](TCustomTest& t) { StoreValue(t); };
}

void TSNMPTestThread::StoreValue(TCustomTest& test) {
    // A run that ended while loading the SNMP support has read nothing, so the listed test keeps
    // its earlier value.
    if (!writeBack_) return;
    if (auto* t = dynamic_cast<TSNMPTest*>(&test)) t->RunTime.LastValue = lastValue_;
}

void TSNMPTestThread::DoLocalTest() {
    Reply.clear();
    lastValue_.clear();
    Status = 3;
    const bool local = rec_.Agent.empty();
    if (!(local ? LoadSnmpAgent() : LoadSnmpMgr())) return;
    writeBack_ = true;

    std::string oid = rec_.OID;
    // Scalar variables are read through instance 0: with the setting on, 1.3.6.1.2.1.1.3 is asked
    // for as 1.3.6.1.2.1.1.3.0, and an OID that already ends in .0 is not extended again.
    const bool single = oid.size() >= 2 && oid.compare(oid.size() - 2, 2, ".0") == 0;
    if (Settings()->Misc.snmpAutoSingleInstance && !single) oid += ".0";
    TSnmpVarBind bind;
    const int status = local ? SnmpAgentGet(oid, bind)
                             : SnmpMgrGet(rec_.Agent, rec_.Community, rec_.Timeout, rec_.Retries, oid, bind);
    if (status != kSnmpNoError) {
        Status = 3;
        Reply.clear();
        return;
    }
    // The plain comparisons start from 8 and set 7 when the alert condition does not hold, so a
    // condition they do not know stays 8.
    Status = 8;
    Reply = SnmpValueText(bind.Value);
    // Kept apart from Reply because JudgeNumber may replace Reply with the change, while the next
    // run needs the value itself.
    lastValue_ = Reply;
    long double number = 0;
    if (IsNumeric(bind.Value, number) && rec_.Condition != kContain && rec_.Condition != kNotContain)
        JudgeNumber(number);
    else
        JudgeText(Reply);
}

void TSNMPTestThread::JudgeNumber(long double value) {
    const int c = rec_.Condition;
    if (IsChangeCondition(c)) {
        Reply.clear();
        int64_t previous = 0;
        // Without an earlier run, or with an earlier value that is not an integer, there is no
        // base for a change: the result is 7 with an empty reply.
        if (previousTime_ == 0.0 || !ReadInt64(previousValue_, previous)) {
            Status = 7;
            return;
        }
        double change = 0;
        if (!ValueChange(c, value, static_cast<long double>(previous), ChangeSeconds(previousTime_, Now()), change)) {
            Status = 7;
            return;
        }
        const double limit = ReadFloatText(rec_.Value);
        // Rounding affects only the reply: a change of 12.6 is shown as 13, but ChangeStatus below
        // still gets 12.6.
        if (c <= kConditionChangeBy || std::fabs(change) >= 10)
            Reply = FormatFloatText(std::nearbyint(change), 0);
        else
            Reply = FormatFloatText(change, 2, 4);
        if (IsPercentCondition(c)) Reply += " %";
        Status = ChangeStatus(change, limit);
        return;
    }
    const long double limit = ReadFloatText(rec_.Value);
    switch (c) {
        case kLessThan:
            if (value >= limit) Status = 7;
            break;
        case kMoreThan:
            if (value <= limit) Status = 7;
            break;
        case kEqualTo:
            // The values are whole numbers, so the limit is rounded before the comparison: a limit
            // of 10.4 matches 10.
            if (value != std::nearbyint(limit)) Status = 7;
            break;
        case kDifferentFrom:
            if (value == std::nearbyint(limit)) Status = 7;
            break;
        default:
            break;
    }
}

void TSNMPTestThread::JudgeText(const std::string& text) {
    const std::string& limit = rec_.Value;
    switch (rec_.Condition) {
        case kLessThan:
            // Texts are compared character by character, not as numbers: "10" is less than "9".
            if (!(text < limit)) Status = 7;
            break;
        case kMoreThan:
            if (!(text > limit)) Status = 7;
            break;
        case kEqualTo:
            if (text != limit) Status = 7;
            break;
        case kDifferentFrom:
            if (text == limit) Status = 7;
            break;
        case kContain:
            // An empty limit is found in every text, so kContain then stays at 8 and kNotContain
            // gives 7.
            if (text.find(limit) == std::string::npos) Status = 7;
            break;
        case kNotContain:
            if (text.find(limit) != std::string::npos) Status = 7;
            break;
        default:
            break;  // a change of a text cannot be judged: it stays bad
    }
}

std::unique_ptr<TCustomTestThread> CreateSNMPTestThread(TCustomTest& test) {
    return std::make_unique<TSNMPTestThread>(test);
}

}  // namespace nv
