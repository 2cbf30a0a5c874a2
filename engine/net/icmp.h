#pragma once
// ICMP echo for the Ping test and hop-by-hop routes for the Trace test and the trace window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

class IcmpSocket;

class EICMPError : public Exception {
public:
    using Exception::Exception;
};

// No ICMP socket can be opened (no rights, or the system refused): nothing was sent, so nothing can be
// said about the target. Reason() says why without the fixed text in front.
class ENoIcmpSocket : public EICMPError {
public:
    explicit ENoIcmpSocket(const std::string& reason) : EICMPError("No ICMP.DLL found: " + reason), reason_(reason) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// The operator's text of an echo status (0, 110xx); "Unknown Error" for others.
std::string IcmpStatusText(int code);

// 0 when this process can send ICMP echoes, 4 when it cannot.
uint8_t IcmpState();

// One echo request; the status of the answer (0 echo reply, 11010 nothing in time, 11050 no socket).
int IcmpEcho(uint32_t address, uint8_t ttl, size_t size, uint32_t timeoutMs);

class TICMP {
public:
    TICMP();
    virtual ~TICMP();
    TICMP(const TICMP&) = delete;
    TICMP& operator=(const TICMP&) = delete;

    virtual void Run();
    void Stop() { FStopped = true; }  // may be called from any thread
    void OpenHandle();

    uint8_t Blocksize = 64;
    uint32_t Timeout = 5000;   // milliseconds per echo
    uint8_t TimeToLive = 255;  // for a trace: the highest hop tried
    std::string Hostname;

protected:
    std::unique_ptr<IcmpSocket> FHandle;
    uint32_t FAddress = 0;
    size_t FReplySize = 0;
    std::atomic<bool> FStopped{false};
};

class TTraceRoute : public TICMP {
public:
    using TRouteEvent = std::function<void(TTraceRoute& sender, uint8_t hop, uint32_t ip, int roundtime)>;
    using TOnError = std::function<void(TTraceRoute& sender, int error, const std::string& msg)>;

    void Run() override;

    TRouteEvent OnRoute;
    TOnError OnError;
    bool ResolveHostname = false;
    int Retries = 1;  // echo attempts per hop; 0 counts as 1

    const std::vector<std::string>& Hops() const { return FHops; }
    int CurrentHop() const { return FCurrentHop; }

private:
    std::vector<std::string> FHops;
    int FCurrentHop = 0;
};

// Runs one trace in its own thread; the owner polls Finished() or is told by onFinished (called on the
// worker thread after Finished() became true), and destroys it (joins) afterwards.
class TTraceThread {
public:
    explicit TTraceThread(TTraceRoute& route, std::function<void()> onFinished = nullptr);
    ~TTraceThread();
    TTraceThread(const TTraceThread&) = delete;
    TTraceThread& operator=(const TTraceThread&) = delete;

    bool Finished() const { return FFinished; }
    // The message of a failure that ended the run (empty when it ran through).
    std::string Error() const { return FFinished ? FError : std::string(); }

private:
    void Execute();

    TTraceRoute& FRoute;
    std::atomic<bool> FFinished{false};
    std::string FError;
    std::function<void()> FOnFinished;
    std::thread FThread;
};

}  // namespace nv
