/*
 * Runs blocking resolver calls on workers and brings each answer back to the thread that owns the
 * look-up. Start creates a shared Request, the worker fills it and posts a queued call, and
 * Complete moves the result into the caller's entry and fires OnLookupDone. A thread without an
 * event loop calls DeliverFinished instead, as the synchronous wrappers do through WaitSync. The
 * request in pending_ is the current one, so cancelling or replacing it is enough to have a late
 * answer dropped. The resolver itself is a global that can be swapped under a lock.
 */
#include "engine/net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/base/strings.h"
#include "engine/cycle/synchronize.h"
#include "engine/net/address_ranges.h"
#include "engine/net/ip_helpers.h"
#include "engine/net/socket_error_texts.h"

namespace nv {

namespace {

constexpr uint16_t kErrorCancelled = 10004;
constexpr uint16_t kErrorInvalid = 10022;
// The look-up workers cannot be started (the program is stopping).
constexpr int kErrorNoWorker = 10091;

std::mutex gResolverLock;

THostResolver& CurrentResolver() {
    static THostResolver resolver = SystemHostResolver();
    return resolver;
}

// Copies the resolver out so that the slow look-up runs without the lock, and a later replacement
// does not touch look-ups already started.
THostResolver Resolver() {
    std::lock_guard<std::mutex> g(gResolverLock);
    return CurrentResolver();
}

int SystemByName(const std::string& name, THostEntry& entry) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    hints.ai_flags = AI_CANONNAME;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
    if (rc != 0) return WinSockCodeFromResolver(rc);
    entry.Name = res && res->ai_canonname ? res->ai_canonname : name;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
        const uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t b : entry.Addresses) seen = seen || a == b;
        if (!seen) entry.Addresses.push_back(a);
    }
    freeaddrinfo(res);
    if (entry.Addresses.empty()) return 11004;
    if (entry.Name != name) entry.Aliases.push_back(name);
    return 0;
}

int SystemByAddress(uint32_t address, THostEntry& entry) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name an error; otherwise the dotted text would come
    // back as if it were a name.
    const int rc =
        getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0) return WinSockCodeFromResolver(rc);
    entry.Name = host;
    entry.Addresses.push_back(address);
    return 0;
}

std::string Format(const char* format, const std::string& text, int code) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, text.c_str(), code);
    return buf;
}

bool HasEventLoop() { return QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr; }

template <class Start>
bool WaitSync(Start start, THostEntry& entry, const std::atomic<bool>* abort) {
    TDNSLookUp lookup;
    start(lookup, entry);
    while (lookup.Pending() && !(abort && abort->load())) {
        // Processing events may already run the queued Complete; then DeliverFinished finds
        // nothing pending and the loop ends at its condition. Without an event loop
        // DeliverFinished is what completes the look-up.
        if (HasEventLoop()) QCoreApplication::processEvents();
        if (lookup.DeliverFinished()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still pending here means abort was set. The worker may go on, but after the cancel it can no
    // longer reach entry, which the caller is free to destroy.
    if (lookup.Pending()) {
        lookup.CancelLookup();
        return false;
    }
    return lookup.LastError() == 0;
}

}  // namespace

THostResolver SystemHostResolver() { return THostResolver{&SystemByName, &SystemByAddress}; }

THostResolver ReplaceHostResolver(THostResolver resolver) {
    std::lock_guard<std::mutex> g(gResolverLock);
    THostResolver old = std::move(CurrentResolver());
    CurrentResolver() = std::move(resolver);
    return old;
}

// The state one look-up's worker shares with the look-up object. The worker holds it, never the object: the
// object may be gone when the answer comes.
struct TDNSLookUp::Request {
    std::mutex Lock;
    QObject* Receiver = nullptr;  // cleared (under Lock) before the receiver is deleted or the request dropped
    bool Finished = false;
    int Error = 0;
    THostEntry Entry;
};

// Lives in the creating thread; queued calls to it run there.
class TDNSLookUp::Receiver : public QObject {
public:
    // The queued call uses this object as its context, and Qt drops calls still queued for a
    // QObject that is deleted, so Owner is valid whenever one runs.
    explicit Receiver(TDNSLookUp* owner) : Owner(owner) {}
    TDNSLookUp* Owner;
};

TDNSLookUp::TDNSLookUp() : receiver_(std::make_unique<Receiver>(this)) {}

// Clearing Receiver under the lock keeps a worker that finishes later from posting to a deleted
// object. OnLookupDone is not fired.
TDNSLookUp::~TDNSLookUp() {
    if (pending_) {
        std::lock_guard<std::mutex> g(pending_->Lock);
        pending_->Receiver = nullptr;
    }
}

void TDNSLookUp::TriggerError() {
    if (OnLookupError) OnLookupError(*this);
}

// With a handler set this returns to the caller and the message is not passed on, so code after a
// call to it still runs.
void TDNSLookUp::HandleError(const std::string& message) {
    if (OnLookupError) {
        TriggerError();
        return;
    }
    throw ESocketException(message);
}

void TDNSLookUp::SocketError(const std::string& functionName, int code) {
    HandleError("Error " + std::to_string(code) + " in function " + functionName + "\r\n" + WinSockErrorText(code));
}

void TDNSLookUp::LookupName(const std::string& name, THostEntry& entry) {
    if (name.empty()) {
        HandleError("DNS lookup: invalid host name.");
        if (OnLookupDone) OnLookupDone(*this, nullptr, kErrorInvalid);
        return;
    }
    auto byName = Resolver().ByName;
    Start([byName, name](THostEntry& e) { return byName(name, e); }, entry,
          Format("%s: can't start DNS lookup, error #%d", name, kErrorNoWorker) + " (" +
              WinSockErrorText(kErrorNoWorker) + ")");
}

void TDNSLookUp::LookupAddress(const std::string& address, THostEntry& entry) {
    uint16_t a, b, c, d;
    if (!ParseIpAddress(address, a, b, c, d)) {
        // Nothing could be asked about a text that is no address.
        CancelLookup();
        HandleError(Format("%s: can't start DNS lookup, error #%d", address, kErrorInvalid));
        return;
    }
    const uint32_t addr = htonl((uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d);
    auto byAddress = Resolver().ByAddress;
    Start([byAddress, addr](THostEntry& e) { return byAddress(addr, e); }, entry,
          Format("%s: can't start DNS lookup, error #%d", address, kErrorNoWorker));
}

void TDNSLookUp::Start(std::function<int(THostEntry&)> work, THostEntry& entry, const std::string& failureText) {
    CancelLookup();
    entry_ = &entry;
    auto request = std::make_shared<Request>();
    request->Receiver = receiver_.get();
    pending_ = request;
    const bool started = ProcessWorkers().Start([request, work = std::move(work)]() {
        // The worker fills its own entry, so the caller's is written only in Complete, on the
        // owning thread.
        THostEntry found;
        int error = 0;
        try {
            error = work(found);
        } catch (...) {
            error = 11003;
        }
        // The lock is held across the check and the post, so the receiver cannot be deleted
        // between them. Complete takes the same lock, but runs later from the queue.
        std::lock_guard<std::mutex> g(request->Lock);
        request->Entry = std::move(found);
        request->Error = error;
        request->Finished = true;
        if (QObject* receiver = request->Receiver) {
            auto* owner = static_cast<Receiver*>(receiver);
            QMetaObject::invokeMethod(
                receiver, [owner, request]() { owner->Owner->Complete(request); }, Qt::QueuedConnection);
        }
    });
    if (!started) {
        // The work will not run, so the request must not stay pending; HandleError comes last
        // because it may throw.
        pending_.reset();
        HandleError(failureText);
    }
}

void TDNSLookUp::Complete(std::shared_ptr<Request> request) {  // by value: pending_ is reset below
    // The answer of a request that was cancelled or replaced is dropped.
    if (!request || request != pending_) return;
    // Cleared before the callback, so OnLookupDone may start a new look-up, and a queued call that
    // comes after DeliverFinished no longer matches and is dropped.
    pending_.reset();
    THostEntry found;
    int error = 0;
    {
        std::lock_guard<std::mutex> g(request->Lock);
        request->Receiver = nullptr;
        found = std::move(request->Entry);
        error = request->Error;
    }
    lastError_ = static_cast<uint16_t>(error);
    // On failure the caller's entry stays untouched, and the callback gets null.
    if (error == 0 && entry_) *entry_ = std::move(found);
    THostEntry* entry = error == 0 ? entry_ : nullptr;
    entry_ = nullptr;
    if (OnLookupDone) OnLookupDone(*this, entry, lastError_);
}

bool TDNSLookUp::DeliverFinished() {
    if (!pending_) return false;
    {
        std::lock_guard<std::mutex> g(pending_->Lock);
        if (!pending_->Finished) return false;
    }
    // The guard is gone by now, as Complete locks the same mutex, which is not recursive.
    Complete(pending_);
    return true;
}

void TDNSLookUp::CancelLookup() {
    // With nothing pending no callback fires, which lets Start call this each time.
    if (!pending_) return;
    {
        std::lock_guard<std::mutex> g(pending_->Lock);
        pending_->Receiver = nullptr;
    }
    pending_.reset();
    entry_ = nullptr;
    if (OnLookupDone) OnLookupDone(*this, nullptr, kErrorCancelled);
}

bool LookupNameSync(const std::string& name, THostEntry& entry, const std::atomic<bool>* abort) {
    return WaitSync([&name](TDNSLookUp& l, THostEntry& e) { l.LookupName(name, e); }, entry, abort);
}

bool LookupAddressSync(const std::string& address, THostEntry& entry, const std::atomic<bool>* abort) {
    return WaitSync([&address](TDNSLookUp& l, THostEntry& e) { l.LookupAddress(address, e); }, entry, abort);
}

std::string DnsErrorText(int code) { return WinSockErrorText(code); }

std::string ResolveHostAddr(const std::string& text, const std::atomic<bool>* abort) {
    const std::string host = Trim(text);
    uint16_t a, b, c, d;
    if (ParseIpAddress(host, a, b, c, d)) return host;
    THostEntry entry;
    try {
        // The order matters: an empty host does not reach LookupName, and the addresses are looked
        // at only after a success.
        if (host.empty() || !LookupNameSync(host, entry, abort) || entry.Addresses.empty()) return {};
    } catch (const ESocketException&) {
        return {};
    }
    return AddrToStr(entry.Addresses.front());
}

}  // namespace nv
