/*
 * Sends a series of echoes and judges the share that was lost. The constructor settles count,
 * time-out, size and TTL once, from the test's record or the settings. The local run counts the
 * echoes itself, the agent run reads the counts from the reply, and both finish in PingVerdict.
 */
#include "engine/checks/ping_test_thread.h"

#include <algorithm>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "core/model/test_timeouts.h"
#include "engine/net/ip_helpers.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_test_requests.h"
#include "engine/checks/elapsed.h"
#include "platform/icmp.h"

namespace nv {

namespace {

// Rounds to the nearest percent: 1 of 3 gives 33, 2 of 3 gives 67. An empty whole gives 100, so
// nothing sent counts as all lost.
int Percent(int part, int whole) {
    return whole > 0 ? static_cast<int>(std::llround(part * 100.0 / whole)) : 100;
}

const TPingRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TPingTest*>(&clone);
    if (!test) throw Exception("Not a ping test");
    return test->Rec;
}

// Display mode 1 shows a time, not a ratio, so the run may end early; the average is then the time
// of that one reply.
bool StopsAtFirstReply(const TPingRec& rec) { return rec.DisplayMode == 1 && rec.MaxLostRatio == 100; }

}  // namespace

void PingVerdict(int sent, int received, int64_t averageMs, int displayMode, int maxLostRatio, uint8_t& status,
                 std::string& reply) {
    // An agent may claim nothing was sent: that is all lost, not a division by zero.
    received = std::clamp(received, 0, std::max(sent, 0));
    const int lostPercent = Percent(sent - received, sent);
    // The limit itself is already too much. With 4 sent and a limit of 50, 3 received is 25
    // percent lost and gives 1; 2 or 1 received gives 8; none gives 2.
    status = lostPercent < maxLostRatio ? 1 : (received > 0 ? 8 : 2);
    switch (displayMode) {
        case 1: reply = received > 0 ? std::to_string(averageMs) + " ms" : std::string(); break;
        case 2: reply = std::to_string(lostPercent) + " %"; break;
        // Nothing sent needs its own 0 here, since Percent would return 100 and report everything
        // as received.
        case 4: reply = std::to_string(sent > 0 ? Percent(received, sent) : 0) + " %"; break;
        default: reply.clear();
    }
}

TPingTestThread::TPingTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    const auto settings = Settings();
    const TPingTraceSettings& d = settings->PingTrace;
    // 0 retries stands for the setting; at least one echo is sent either way.
    count_ = std::max(1, rec_.Retries ? static_cast<int>(rec_.Retries) : d.Packets);
    // The test's own time-out is bounded already (0 stands for the setting); the setting is bounded here.
    timeoutMs_ = rec_.Timeout ? rec_.Timeout : std::min(d.Timeout, kMaxTimeoutMs);
    if (timeoutMs_ < 1) timeoutMs_ = 50;
    packetSize_ = rec_.PacketSize ? static_cast<int>(rec_.PacketSize) : d.PacketSize;
    // The range keeps the later cast to uint8_t from changing the value.
    ttl_ = std::clamp(d.TTL, 1, 255);
}

void TPingTestThread::DoLocalTest() {
    const uint32_t address = HostToAddr(rec_.Host);
    if (address == kInaddrNone) {
        Status = 4;
        Reply.clear();
        return;
    }
    // One socket for the run's echoes; replies are matched to it, so parallel pings stay apart.
    IcmpSocket socket;
    if (!socket.IsOpen()) {
        // Nothing was sent: that says nothing about the host, so no "No answer".
        Status = 3;
        Reply = IcmpOpenFailureText(socket.OpenError());
        return;
    }
    const size_t size = static_cast<size_t>(std::max(0, packetSize_));
    int received = 0, lost = 0;
    int64_t sumMs = 0;
    for (int i = 0; i < count_ && !Terminated(); ++i) {
        const TElapsed roundTrip;
        const int status = socket.Echo(address, static_cast<uint8_t>(ttl_), size, static_cast<uint32_t>(timeoutMs_)).status;
        const int64_t ms = roundTrip.Ms();
        // A reply later than the time-out counts as lost even if the echo succeeded: with 50 ms
        // allowed, 51 ms is a loss.
        if (status == kIcmpSuccess && ms <= timeoutMs_) {
            ++received;
            sumMs += ms;
            if (StopsAtFirstReply(rec_)) break;
        } else {
            ++lost;
        }
    }
    // Received plus lost, not count_, is the number sent, because a stop or an early end leaves
    // the loop short. The average drops fractions: 10 and 15 ms give 12.
    PingVerdict(received + lost, received, received ? sumMs / received : 0, rec_.DisplayMode, rec_.MaxLostRatio,
                Status, Reply);
}

void TPingTestThread::DoAgentTest() {
    const std::string request =
        AgentPingRequest(rec_.Host, timeoutMs_, packetSize_, count_, rec_.DisplayMode, rec_.MaxLostRatio);
    std::string reply, error;
    if (!AgentRequest(request, reply, error)) {
        // Gives the same status 4 and empty reply as a host address that fails in the local run.
        if (error.empty() && AgentReplyCode(reply) == kAgentReplyTestError) {
            Status = 4;
            Reply.clear();
        }
        return;
    }
    try {
        const int sent = AgentTextInt(AgentReplyLine(reply, 2, true));
        const int received = AgentTextInt(AgentReplyLine(reply, 3, true));
        const int average = AgentTextInt(AgentReplyLine(reply, 6, true));
        PingVerdict(sent, received, average, rec_.DisplayMode, rec_.MaxLostRatio, Status, Reply);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreatePingTestThread(TCustomTest& test) {
    return std::make_unique<TPingTestThread>(test);
}

}  // namespace nv
