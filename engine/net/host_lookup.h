#pragma once
// The system resolver's host look-ups (name to addresses, address to name) in the background, completed
// by a queued call into the thread that created the look-up object, and the synchronous wrappers the
// trace and telnet windows and ResolveHostAddr use.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

class ESocketException : public Exception {
public:
    using Exception::Exception;
};

// What a look-up found: the official name, its aliases and its IPv4 addresses (network order).
struct THostEntry {
    std::string Name;
    std::vector<std::string> Aliases;
    std::vector<uint32_t> Addresses;
};

// The resolver the look-ups run in their worker: each call blocks and answers 0 or a WinSock code
// (11001 host not found ...). The system's by default; tests put a slow or failing one in its place.
struct THostResolver {
    std::function<int(const std::string& name, THostEntry& entry)> ByName;
    std::function<int(uint32_t address, THostEntry& entry)> ByAddress;
};
THostResolver SystemHostResolver();
// Puts resolver in place for the look-ups started from now on; returns the one it replaced.
THostResolver ReplaceHostResolver(THostResolver resolver);

class TDNSLookUp {
public:
    // entry is none when the look-up failed or was cancelled; error 0 on success.
    using TLookupDone = std::function<void(TDNSLookUp& sender, const THostEntry* entry, uint16_t error)>;
    using TLookupError = std::function<void(TDNSLookUp& sender)>;

    TDNSLookUp();
    virtual ~TDNSLookUp();
    TDNSLookUp(const TDNSLookUp&) = delete;
    TDNSLookUp& operator=(const TDNSLookUp&) = delete;

    // Starts a look-up of the name's addresses (a pending one is cancelled first); the result goes into entry,
    // which must live until OnLookupDone fired.
    virtual void LookupName(const std::string& name, THostEntry& entry);
    // Starts a look-up of the dotted address's name.
    virtual void LookupAddress(const std::string& address, THostEntry& entry);
    // Drops the pending look-up (its late answer reaches nothing) and fires OnLookupDone with 10004.
    virtual void CancelLookup();

    // Completes the pending look-up when its worker has finished. The creating thread's event loop does this
    // on its own; a caller polling without a loop calls it. True when a look-up completed.
    bool DeliverFinished();

    bool Pending() const { return static_cast<bool>(pending_); }
    uint16_t LastError() const { return lastError_; }

    TLookupDone OnLookupDone;
    TLookupError OnLookupError;

protected:
    virtual void TriggerError();
    void HandleError(const std::string& message);
    void SocketError(const std::string& functionName, int code);

private:
    struct Request;
    class Receiver;

    void Start(std::function<int(THostEntry&)> work, THostEntry& entry, const std::string& failureText);
    void Complete(std::shared_ptr<Request> request);

    std::shared_ptr<Request> pending_;
    THostEntry* entry_ = nullptr;
    uint16_t lastError_ = 0;
    std::unique_ptr<Receiver> receiver_;
};

// The look-ups waited for: true when the look-up finished without error (entry then holds the answer); false
// at once when abort becomes true meanwhile. The caller's Qt events are processed while waiting when its
// thread has an event loop. Start failures raise ESocketException.
bool LookupNameSync(const std::string& name, THostEntry& entry, const std::atomic<bool>* abort = nullptr);
bool LookupAddressSync(const std::string& address, THostEntry& entry, const std::atomic<bool>* abort = nullptr);

// The text of a look-up error code.
std::string DnsErrorText(int code);

// A dotted address as it is, else the dotted text of the first address the name resolves to, else empty.
std::string ResolveHostAddr(const std::string& host, const std::atomic<bool>* abort = nullptr);

}  // namespace nv
