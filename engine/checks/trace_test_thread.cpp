/*
 * Traces the route to a host and turns it into a status and a reply. DoLocalTest resolves the host
 * and runs TTraceRoute, whose callbacks HandleHop and HandleHopError add to the shared counters
 * and the two texts, and then leaves the verdict to Judge. StoreTraceResult, hooked in as
 * BeforeStatus, copies the texts into the listed test. The constructor has taken the earlier route
 * from there beforehand, so Judge compares against a value fixed at the start of the run.
 */
#include "engine/checks/trace_test_thread.h"

#include <algorithm>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/net/icmp.h"
#include "engine/net/ip_helpers.h"
#include "engine/checks/elapsed.h"

namespace nv {

namespace {

constexpr char kCrLf[] = "\r\n";

// The result refers into the clone, so it must not outlive it. A test of another type throws out
// of the thread's constructor.
const TTraceRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TTraceTest*>(&clone);
    if (!test) throw Exception("Not a trace test");
    return test->Rec;
}

void DropTrailingCrLf(std::string& text) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0) text.resize(text.size() - 2);
}

}  // namespace

TTraceTestThread::TTraceTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    // Kept as a copy, so the write-back in StoreTraceResult cannot change what Judge compares
    // with.
    if (auto* listed = dynamic_cast<TTraceTest*>(&test)) lastRoute_ = listed->RunTime.RouteBrief;
    hopsLimit_ = Settings()->PingTrace.Hops;
    BeforeStatus = [this](TCustomTest& t) { StoreTraceResult(t); };
}

void TTraceTestThread::HandleHop(TTraceRoute& sender, int hop, const std::string& address, int timeMs) {
    hopReport_ += "Hop: " + std::to_string(hop) + "  IP: " + address + "  Time: " + std::to_string(timeMs) + kCrLf;
    route_ += address + kCrLf;
    // The number of the last hop that answered, not a count of answers: with hops 1, 2 and 5
    // answering and 3 and 4 failing it is 5.
    hopCount_ = hop;
    totalMs_ += timeMs;
    maxMs_ = std::max(maxMs_, timeMs);
    // An answered hop is held to the fixed limit; the hops setting bounds failed hops, in
    // HandleHopError.
    if (hop > kTraceHopLimit || Terminated()) {
        sender.Stop();
        stopped_ = true;
    }
}

void TTraceTestThread::HandleHopError(TTraceRoute& sender, const std::string& message) {
    ++errors_;
    hopReport_ += "Hop: " + std::to_string(sender.CurrentHop()) + "  Error: " + message + kCrLf;
    // The failed hop keeps its line in the route, so a hop that answered last time and is silent
    // now counts as a changed route in check mode 0.
    route_ += std::string("Error") + kCrLf;
    // With a limit of 30, a failure at hop 30 lets the trace go on and one at hop 31 stops it.
    if (sender.CurrentHop() > hopsLimit_ || Terminated()) {
        sender.Stop();
        stopped_ = true;
    }
}

void TTraceTestThread::StoreTraceResult(TCustomTest& test) {
    // An unresolved host or an exception leaves this false, and the listed test keeps the route of
    // an earlier run.
    if (!writeBack_) return;
    if (auto* listed = dynamic_cast<TTraceTest*>(&test)) {
        listed->RunTime.RouteBrief = route_;
        listed->RunTime.RouteFull = hopReport_;
    }
}

void TTraceTestThread::DoLocalTest() {
    const uint32_t address = HostToAddr(rec_.Host);
    if (address == kInaddrNone) {
        Status = 4;
        Reply.clear();
        return;
    }
    TTraceRoute trace;
    trace.Hostname = AddrToStr(address);
    // Clamped before the cast, which would wrap: 300 becomes 255 here, where a bare cast would
    // give 44.
    trace.TimeToLive = static_cast<uint8_t>(std::clamp(Settings()->PingTrace.TTL, 1, 255));
    trace.Timeout = static_cast<uint32_t>(std::max(0, rec_.Timeout));
    trace.Blocksize = static_cast<uint8_t>(std::clamp(rec_.PacketSize, 0, 255));
    trace.Retries = rec_.Retries;
    trace.OnRoute = [this](TTraceRoute& sender, uint8_t hop, uint32_t ip, int roundTime) {
        HandleHop(sender, hop, AddrToStr(ip), roundTime);
    };
    trace.OnError = [this](TTraceRoute& sender, int, const std::string& message) { HandleHopError(sender, message); };
    Status = 2;
    const TElapsed elapsed;
    try {
        trace.Run();
    } catch (const ENoIcmpSocket& e) {
        // Nothing was sent: the route is not known, so neither "No answer" nor a changed route.
        Reply = e.Reason();
        Status = 3;
        return;
    } catch (const std::exception& e) {
        Reply = std::string("Exception: ") + e.what();
        Status = 2;
        return;
    }
    const int64_t elapsedMs = elapsed.Ms();
    // Trimmed before Judge runs, because the stored route was trimmed too; a leftover line end
    // would make equal routes differ.
    DropTrailingCrLf(route_);
    DropTrailingCrLf(hopReport_);
    // Set ahead of the stopped_ check, so a trace that was cut short still writes back the part it
    // has.
    writeBack_ = true;
    if (stopped_) {
        Status = 2;
        Reply.clear();
        return;
    }
    Judge(elapsedMs);
}

void TTraceTestThread::Judge(int64_t elapsedMs) {
    const bool over = [&] {
        switch (rec_.CheckMode) {
            // An empty earlier route means there is nothing to compare with, so it raises no
            // alert.
            case 0: return !lastRoute_.empty() && route_ != lastRoute_;
            case 1: return hopCount_ != rec_.CheckValue;
            case 2: return hopCount_ > rec_.CheckValue;
            case 3: return hopCount_ < rec_.CheckValue;
            case 4: return maxMs_ > rec_.CheckValue;
            // Modes 5 and 6 search for a substring of the route. An empty text gives status 7 in
            // mode 5 and 8 in mode 6.
            case 5: return !rec_.CheckValueText.empty() && route_.find(rec_.CheckValueText) != std::string::npos;
            case 6: return rec_.CheckValueText.empty() || route_.find(rec_.CheckValueText) == std::string::npos;
            default: return false;
        }
    }();
    Status = over ? 8 : 7;
    switch (rec_.DisplayMode) {
        case 0: Reply = std::to_string(elapsedMs) + " ms"; break;
        // No hop answered: there is no average to show.
        case 1:
            // Rounded to the nearest whole number, halves upwards: 50 ms in total with hopCount_ 4
            // is 12.5 and shows as 13 ms.
            Reply = hopCount_ > 0 ? std::to_string(std::llround(static_cast<double>(totalMs_) / hopCount_)) + " ms"
                                  : std::string();
            break;
        case 2: Reply = std::to_string(maxMs_) + " ms"; break;
        case 3: Reply = std::to_string(hopCount_); break;
        case 4: Reply = std::to_string(errors_); break;
        case 5: Reply = route_; break;
        case 6: Reply = hopReport_; break;
        default: Reply.clear();
    }
}

std::unique_ptr<TCustomTestThread> CreateTraceTestThread(TCustomTest& test) {
    return std::make_unique<TTraceTestThread>(test);
}

}  // namespace nv
