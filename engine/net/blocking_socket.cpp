/*
 * Does IPv4 connects, sends and receives, with poll() timing the waits. TSyncSocket keeps one
 * descriptor and raises EYQSyncSockError on failure; its waits go through PollStoppable, which
 * cuts them into slices once a stop is set. UdpRequest, TcpConnect and TcpRequest keep no state
 * between calls and hand back a number and a text. Both sides share the helpers for resolving,
 * addressing, polling and reading a socket's pending error. A TSyncSocket must be connected before
 * it sends or receives, and Interrupt is the call meant for another thread.
 */
#include "engine/net/blocking_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/model/test_timeouts.h"
#include "engine/net/ip_helpers.h"
#include "engine/net/socket_error_texts.h"

namespace nv {

namespace {

constexpr int kReceiveLimit = 20480;
// How often a wait with a stop set looks at it: a dropped request ends within this, and a thread that
// waits long wakes only a few times a second.
constexpr int kStopPollMs = 100;

bool SetNonBlocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

// The address is already in network order, as ResolveIPv4 gives it, so only the port is converted
// here.
sockaddr_in MakeAddress(uint32_t addr, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = addr;
    return sa;
}

// poll() for the events; >0 ready, 0 time-out, <0 error (errno set). Restarts after signals
// with the time that is left.
int PollFor(int fd, short events, int timeoutMs, short* revents = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) {
            // With 500 ms asked and a signal after 200, the next poll gets about 300; without this
            // each signal would start the full wait again. Time-outs of 0 and -1 go back to poll
            // unchanged.
            if (timeoutMs > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
                timeoutMs = left > 0 ? static_cast<int>(left) : 0;
            }
            continue;
        }
        if (revents) *revents = p.revents;
        return r;
    }
}

// Returns 0 when the socket has no error. Reading SO_ERROR also clears it, so the value has to be
// used from this one call.
int PendingSocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

}  // namespace

bool ResolveIPv4(const std::string& host, uint32_t& address) {
    address = HostToAddr(host);
    return address != kInaddrNone;
}

std::string SyncSockErrorClassText(int errorClass) {
    switch (errorClass) {
        case kSockTimeout: return "Timeout";
        case kSockInitFailed: return "Cannot init WinSock";
        case kSockResolveFailed: return "Cannot resolve host name to IP address";
        case kSockCreateFailed: return "Cannot create socket";
        case kSockSendFailed: return "Cannot send data";
        case kSockReadFailed: return "Cannot read data";
        case kSockConnectFailed: return "Connection error";
        default: return "Winsock error";
    }
}

// The exception's message is the fixed text of the class; the text for the particular code is kept
// apart in FErrorText and may be empty.
EYQSyncSockError::EYQSyncSockError(int errorClass, std::string errorText, int errorCode)
    : Exception(SyncSockErrorClassText(errorClass)),
      FErrorClass(errorClass),
      FErrorCode(errorCode),
      FErrorText(std::move(errorText)) {}

TSyncSocket::TSyncSocket(int socketType, bool) : FType(socketType) {}

TSyncSocket::~TSyncSocket() { Close(); }

// Stores the class and the translated code before throwing, so LastErrorClass and LastError still
// answer after the exception is caught. Code 0 means there is no system reason, and the error text
// stays empty. It takes no lock, which lets Connect call it while holding FHandleLock.
void TSyncSocket::RaiseError(int errorClass, int code) {
    FLastErrorClass = errorClass;
    FLastError = WinSockCodeFromErrno(code);
    throw EYQSyncSockError(errorClass, code ? SocketErrorText(code) : std::string(), FLastError);
}

void TSyncSocket::Close() {
    // Closing and forgetting the number happen under one lock: otherwise Interrupt could shut down
    // a descriptor number the system has already given to something else.
    std::lock_guard<std::mutex> guard(FHandleLock);
    if (FHandle < 0) return;
    if (close(FHandle) != 0) FLastError = WinSockCodeFromErrno(errno);
    FHandle = -1;
}

// Uses shutdown and not close, so the descriptor stays valid for the thread that is polling it.
// FInterrupted is not reset anywhere in this class, so the object cannot connect again.
void TSyncSocket::Interrupt() {
    std::lock_guard<std::mutex> guard(FHandleLock);
    FInterrupted = true;
    // A connect in progress is abandoned, a wait for data or room sees the end of the connection.
    if (FHandle >= 0) ::shutdown(FHandle, SHUT_RDWR);
}

void TSyncSocket::Connect(const std::string& host, int port, int timeoutMs) {
    Close();
    {
        // The flag is checked and the handle published under the same lock, so an Interrupt is
        // either seen here or finds the new handle to shut down.
        std::lock_guard<std::mutex> guard(FHandleLock);
        if (FInterrupted) RaiseError(kSockConnectFailed, ECANCELED);
        FHandle = socket(AF_INET, (FType == kDatagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    }
    if (FHandle < 0) RaiseError(kSockCreateFailed, errno);
    FSendTimeout = timeoutMs;
    uint32_t addr;
    if (!ResolveIPv4(host, addr)) RaiseError(kSockResolveFailed, 0);
    const sockaddr_in sa = MakeAddress(addr, port);
    // Connecting a datagram socket only records the peer and does not wait for it, so it needs no
    // timed path.
    if (FType != kDatagram && timeoutMs > 0) {
        if (!SetNonBlocking(FHandle, true)) RaiseError(kSockWinsockError, errno);
        if (connect(FHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            if (errno != EINPROGRESS) RaiseError(kSockConnectFailed, errno);
            short rev = 0;
            const int r = PollStoppable(POLLOUT, timeoutMs, &rev, kSockConnectFailed);
            if (r == 0) RaiseError(kSockTimeout, 0);
            if (r < 0) RaiseError(kSockConnectFailed, errno);
            // A refused connection makes the socket writable too, so POLLOUT alone does not prove
            // success; the pending error does.
            if (const int err = PendingSocketError(FHandle)) RaiseError(kSockConnectFailed, err);
        }
        if (!SetNonBlocking(FHandle, false)) RaiseError(kSockWinsockError, errno);
    } else if (connect(FHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        RaiseError(kSockConnectFailed, errno);
    }
    FLastError = 0;
}

int TSyncSocket::PollStoppable(short events, int timeoutMs, short* revents, int errorClass) {
    // A mere look (no time) never waits, so it stays as it was, also after a stop.
    if (!FStop || timeoutMs == 0) return PollFor(FHandle, events, timeoutMs, revents);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (FStop->Stopped()) RaiseError(errorClass, ECANCELED);
        // A limit of 250 ms becomes slices of about 100, 100 and 50. A slice under 100 is the last
        // one, so its time-out is returned as the answer; with exactly 100 left, one more round
        // follows with a slice of 0. An unlimited wait keeps slices of 100 and ends only by
        // readiness, an error or the stop.
        int slice = kStopPollMs;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            slice = static_cast<int>(std::clamp<long long>(left, 0, kStopPollMs));
        }
        const int r = PollFor(FHandle, events, slice, revents);
        if (r != 0 || (timeoutMs >= 0 && slice < kStopPollMs)) return r;
    }
}

bool TSyncSocket::Wait(short events, int timeoutMs) {
    // Translates this class's convention into poll's: 0 becomes -1 (no limit), -1 becomes 0 (a
    // look), and 500 stays 500.
    const int r = PollStoppable(events, timeoutMs == 0 ? -1 : timeoutMs < 0 ? 0 : timeoutMs, nullptr,
                                events & POLLOUT ? kSockSendFailed : kSockReadFailed);
    // Both a time-out and a failed poll return false; FLastError is 0 for the first and holds the
    // code for the second.
    FLastError = r < 0 ? WinSockCodeFromErrno(errno) : 0;
    return r > 0;
}

bool TSyncSocket::WaitForRead(int timeoutMs) { return FHandle >= 0 && Wait(POLLIN, timeoutMs); }
bool TSyncSocket::WaitForWrite(int timeoutMs) { return FHandle >= 0 && Wait(POLLOUT, timeoutMs); }

void TSyncSocket::SendBuffer(const void* data, size_t length, int timeoutMs) {
    if (FHandle < 0) RaiseError(kSockWinsockError, 0);
    if (length == 0) return;
    if (!WaitForWrite(timeoutMs)) RaiseError(kSockSendFailed, 0);
    if (send(FHandle, data, length, MSG_NOSIGNAL) < 0) RaiseError(kSockSendFailed, errno);
}

void TSyncSocket::SendText(const std::string& text) {
    // Bounded by the connect time-out so that a peer that stops reading cannot hang the caller,
    // and repeated until every byte is out: a short send would otherwise drop the rest.
    if (FHandle < 0) RaiseError(kSockWinsockError, 0);
    size_t done = 0;
    while (done < text.size()) {
        if (!WaitForWrite(FSendTimeout)) RaiseError(kSockSendFailed, 0);
        // MSG_DONTWAIT matters because a timed connect leaves the socket in blocking mode: a plain
        // send of more than the buffer holds would block past the time-out. If 4 of 10 bytes go
        // out, the next round sends 6 from offset 4.
        const ssize_t n = send(FHandle, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            RaiseError(kSockSendFailed, errno);
        }
        done += static_cast<size_t>(n);
    }
}

void TSyncSocket::ReceiveText(int timeoutMs, std::string& text) {
    if (FHandle < 0) RaiseError(kSockWinsockError, 0);
    text.clear();
    if (!WaitForRead(timeoutMs)) RaiseError(kSockReadFailed, 0);
    std::string buf(kReceiveLimit, '\0');
    // Takes what one recv gives, up to kReceiveLimit bytes, which on a stream can be part of a
    // message or several at once; callers that need a whole one must loop, as TFrameReader does
    // for its length field.
    const ssize_t n = recv(FHandle, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < 0) RaiseError(kSockReadFailed, errno);
    if (n == 0) RaiseError(kSockReadFailed, 0);
    buf.resize(static_cast<size_t>(n));
    text = std::move(buf);
}

int UdpRequest(const std::string& host, int port, int timeoutSec, std::string& errorText, int replySize,
               int requestLength, void* reply, const void* request) {
    uint32_t addr;
    if (!ResolveIPv4(host, addr)) {
        errorText = "Cannot resolve server name to IP address";
        return kSockResolveFailed;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        errorText = SocketErrorText(errno);
        return kSockCreateFailed;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    // A connected datagram socket only accepts datagrams from the server it asked, and learns
    // of an ICMP port-unreachable as a receive error instead of waiting out the time-out.
    const sockaddr_in sa = MakeAddress(addr, port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        errorText = SocketErrorText(errno);
        return kSockSendFailed;
    }
    int count = 0;
    if (requestLength > 0) {
        const ssize_t n = send(fd, request, static_cast<size_t>(requestLength), MSG_NOSIGNAL);
        if (n < 0) {
            errorText = SocketErrorText(errno);
            return kSockSendFailed;
        }
        count = static_cast<int>(n);
    }
    if (replySize > 0) {
        // In whole seconds up to the longest wait: neither "no limit" nor an overflow of the product.
        const int r = PollFor(fd, POLLIN, std::clamp(timeoutSec, 0, kMaxTimeoutSeconds) * 1000);
        if (r == 0) {
            errorText = "Timeout";
            return kSockTimeout;
        }
        // When poll failed, recv is skipped and errno is still poll's, so one branch reports both.
        // MSG_DONTWAIT covers a readiness that turns out to have no datagram behind it: that
        // EAGAIN counts as a time-out.
        const ssize_t n = r < 0 ? -1 : recv(fd, reply, static_cast<size_t>(replySize), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == ETIMEDOUT || errno == EAGAIN) {
                errorText = "Timeout";
                return kSockTimeout;
            }
            errorText = SocketErrorText(errno);
            return kSockReadFailed;
        }
        // An empty datagram gives 0 too; then errorText is empty, where a time-out sets it.
        count = static_cast<int>(n);
    }
    errorText.clear();
    return count;
}

int TcpConnect(int& sock, const std::string& host, int port, std::string& errorText, int timeoutMs) {
    sock = -1;
    uint32_t addr;
    if (!ResolveIPv4(host, addr)) {
        errorText = "Cannot resolve host name to IP address";
        return kSockResolveFailed;
    }
    // With a time-out the socket is made non-blocking at once: two calls fewer per check.
    sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (timeoutMs == 0 ? 0 : SOCK_NONBLOCK), 0);
    if (sock < 0) {
        errorText = SocketErrorText(errno);
        return kSockCreateFailed;
    }
    const sockaddr_in sa = MakeAddress(addr, port);
    if (timeoutMs == 0) {
        if (connect(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            errorText = SocketErrorText(errno);
            return kSockConnectFailed;
        }
        errorText.clear();
        return 1;
    }
    if (connect(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            errorText = SocketErrorText(errno);
            return kSockConnectFailed;
        }
        const int r = PollFor(sock, POLLOUT, timeoutMs);
        if (r == 0) {
            errorText = "Timeout";
            return kSockTimeout;
        }
        if (r < 0) {
            errorText = SocketErrorText(errno);
            return kSockConnectFailed;
        }
        if (const int err = PendingSocketError(sock)) {
            errorText = SocketErrorText(err);
            return kSockConnectFailed;
        }
    }
    errorText.clear();
    return 1;
}

int TcpRequest(const std::string& host, int port, int timeoutMs, std::string& errorText, int replySize,
               int requestLength, void* reply, const void* request) {
    int sock = -1;
    int result = TcpConnect(sock, host, port, errorText, timeoutMs);
    // Holds a reference, so it sees whatever TcpConnect stored: the descriptor of a failed connect
    // is closed here, and -1 is left alone.
    struct Closer {
        int& fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } closer{sock};
    if (result != 1) return result;
    // The socket is non-blocking: every send and receive waits at most the time-out, and never without
    // limit.
    const int wait = timeoutMs > 0 ? std::min(timeoutMs, kMaxTimeoutMs) : kMaxTimeoutMs;
    const auto* out = static_cast<const char*>(request);
    int sent = 0;
    // Each round waits again with the full limit, so the limit bounds a stall and not the whole
    // transfer.
    while (sent < requestLength) {
        const int r = PollFor(sock, POLLOUT, wait);
        if (r <= 0) {
            errorText = r == 0 ? "Timeout" : SocketErrorText(errno);
            return r == 0 ? kSockTimeout : kSockSendFailed;
        }
        const ssize_t n = send(sock, out + sent, static_cast<size_t>(requestLength - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            errorText = SocketErrorText(errno);
            return kSockSendFailed;
        }
        sent += static_cast<int>(n);
    }
    if (replySize <= 0) {
        errorText.clear();
        return 1;
    }
    const int r = PollFor(sock, POLLIN, wait);
    if (r == 0) {
        errorText = "Timeout";
        return kSockTimeout;
    }
    // Reads once, so a reply that comes in several segments may be returned in part; the count
    // tells how much of the buffer is filled.
    const ssize_t n = r < 0 ? -1 : recv(sock, reply, static_cast<size_t>(replySize), 0);
    if (n < 0) {
        if (errno == ETIMEDOUT || errno == EAGAIN) {
            errorText = "Timeout";
            return kSockTimeout;
        }
        errorText = SocketErrorText(errno);
        return kSockReadFailed;
    }
    // 0 stands for a closed connection as well as for a time-out, and only errorText tells them
    // apart.
    errorText = n == 0 ? "Connection closed" : "";
    return static_cast<int>(n);
}

}  // namespace nv
