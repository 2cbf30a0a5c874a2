/*
 * Sends ICMP echoes and traces a route by raising the TTL one hop at a time until the target
 * answers, another status ends it or the TTL limit is reached. The base Run clears the stop flag
 * and resolves the host, then the trace opens its socket and reports hops through callbacks on the
 * calling thread. The thread wrapper runs one such trace and publishes its error text and finished
 * flag. The stop flag is checked between echoes, so an echo under way finishes first.
 */
#include "engine/net/icmp.h"

#include <algorithm>

#include "engine/net/ip_helpers.h"
#include "platform/icmp.h"

namespace nv {

namespace {

struct StatusText {
    int code;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {0, "Success"},
    {11001, "Buffer too small"},
    {11002, "Destination network unreachable"},
    {11003, "Destination host unreachable"},
    {11004, "Destination protocol unreachable"},
    {11005, "Destination port unreachable"},
    {11006, "No resources"},
    {11007, "Bad options"},
    {11008, "IP hw error"},
    {11009, "IP packet too big"},
    {11010, "Request timed out"},
    {11011, "Bad request"},
    {11012, "Bad route"},
    {11013, "TTL expired in transit"},
    {11014, "TTL expired reassem"},
    {11015, "IP param problem"},
    {11016, "IP source quench"},
    {11017, "IP option too big"},
    {11018, "Bad destination"},
    {11019, "IP address deleted"},
    {11020, "IP sepc MTU change"},
    {11021, "IP MTU change"},
    {11022, "IP unload"},
    {11050, "General failure"},
    {11255, "IP pending"},
};

}  // namespace

std::string IcmpStatusText(int code) {
    for (const auto& e : kStatusTexts)
        if (e.code == code) return e.text;
    return "Unknown Error";
}

uint8_t IcmpState() { return static_cast<uint8_t>(IcmpAvailability()); }

int IcmpEcho(uint32_t address, uint8_t ttl, size_t size, uint32_t timeoutMs) {
    IcmpSocket socket;
    if (!socket.IsOpen()) return kIcmpGeneralFailure;
    return socket.Echo(address, ttl, size, timeoutMs).status;
}

TICMP::TICMP() = default;
TICMP::~TICMP() = default;

void TICMP::OpenHandle() {
    // A socket from an earlier run is kept and used again.
    if (!FHandle) FHandle = std::make_unique<IcmpSocket>();
}

void TICMP::Run() {
    FStopped = false;
    FReplySize = Blocksize + 44u;
    FAddress = HostToAddr(Hostname);
}

void TTraceRoute::Run() {
    TICMP::Run();
    FHops.clear();
    OpenHandle();
    if (!FHandle->IsOpen()) {
        // The error code is read before the reset destroys the socket that holds it; with the
        // handle empty, the next Run tries to open anew.
        const int error = FHandle->OpenError();
        FHandle.reset();
        throw ENoIcmpSocket(IcmpOpenFailureText(error));
    }
    const int attempts = std::max(1, Retries);
    int hop = 0;
    while (hop < TimeToLive) {
        if (FStopped) break;
        FCurrentHop = hop + 1;
        IcmpEchoReply reply;
        // Only a time-out is tried again: with Retries 3 and Timeout 5000, a silent hop can take
        // about 15 seconds.
        for (int i = 0; i < attempts && !FStopped; ++i) {
            reply = FHandle->Echo(FAddress, static_cast<uint8_t>(hop + 1), Blocksize, Timeout);
            if (reply.status != kIcmpTimedOut) break;
        }
        // The trace goes on past such a hop but adds nothing to FHops, so an index there is not a
        // hop number: if hop 2 is silent, FHops[1] holds hop 3.
        if (reply.status == kIcmpTimedOut || reply.status == kIcmpGeneralFailure) {
            if (OnError) OnError(*this, reply.status, IcmpStatusText(reply.status));
            ++hop;
            continue;
        }
        if (reply.status == kIcmpSuccess || reply.status == kIcmpTtlExpired) {
            if (reply.status == kIcmpSuccess) FStopped = true;  // the target answered: last hop
            ++hop;
            FHops.push_back(ResolveHostname ? AddrToHostName(reply.address) : AddrToStr(reply.address));
            if (OnRoute) OnRoute(*this, static_cast<uint8_t>(hop), reply.address, static_cast<int>(reply.roundTripMs));
            continue;
        }
        // Any other report (unreachable, parameter problem...) would come back the same on every
        // retry of this hop, so it is reported once and the trace ends instead of repeating it.
        if (OnError) OnError(*this, reply.status, IcmpStatusText(reply.status));
        FStopped = true;
    }
}

// FThread is declared last, so the other members are ready before Execute starts. The route is
// held by reference and must outlive this object.
TTraceThread::TTraceThread(TTraceRoute& route, std::function<void()> onFinished)
    : FRoute(route), FOnFinished(std::move(onFinished)), FThread([this] { Execute(); }) {}

TTraceThread::~TTraceThread() {
    // Joining does not stop the trace; call Stop on the route first to shorten the wait.
    if (FThread.joinable()) FThread.join();
}

void TTraceThread::Execute() {
    try {
        FRoute.Run();
    } catch (const std::exception& e) {
        FError = e.what();
    }
    // Set after FError is written, because Error() reads that text from other threads once this
    // flag is true.
    FFinished = true;
    if (FOnFinished) FOnFinished();
}

}  // namespace nv
