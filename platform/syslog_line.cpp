/*
 * Formats a syslog line as text and hands it to the kernel as a single datagram. SyslogLine puts
 * SyslogTimestamp's text behind the priority, and the senders pass on the line they get unchanged.
 * Both senders end in SendAll, which turns a refused send into ESyslogError, while failures before
 * that point become ESyslogOpenError. A normal return means only that the kernel took the
 * datagram, since there is no acknowledgement.
 */
#include "platform/syslog_line.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/system_helpers.h"

namespace nv {

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void SendAll(int fd, const std::string& line, const sockaddr* to, socklen_t toLen) {
    // A datagram goes out whole or not at all, so there is no loop for a partial send; only an
    // interrupted call is repeated.
    ssize_t sent;
    do {
        sent = ::sendto(fd, line.data(), line.size(), MSG_NOSIGNAL, to, toLen);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) throw ESyslogError(SystemErrorText(errno));
}

}  // namespace

std::string SyslogTimestamp(TDateTime time) {
    int year, month, day, hour, min, sec, msec;
    DecodeDate(time, year, month, day);
    DecodeTime(time, hour, min, sec, msec);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %2d %02d:%02d:%02d", kMonths[(month - 1) % 12], day, hour, min, sec);
    return buf;
}

std::string SyslogLine(int facility, int severity, TDateTime time, const std::string& host, const std::string& tag,
                       const std::string& message) {
    // The severity takes the low three bits, so it must be 0 to 7: facility 3 with severity 6
    // gives 3*8+6, written as <30>.
    std::string line = "<" + std::to_string(facility * 8 + severity) + ">" + SyslogTimestamp(time) + " ";
    if (!host.empty()) line += host + " ";
    return line + tag + ": " + message;
}

void SendSyslogUdp(const std::string& host, uint16_t port, const std::string& line) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) throw ESyslogOpenError(rc == EAI_SYSTEM ? SystemErrorText(errno) : ::gai_strerror(rc));
    std::string lastError = "no address";
    bool offered = false;  // a line went to at least one socket
    // Tries the addresses in the resolver's order and stops at the first that takes the line; a
    // failure only leaves its reason in lastError for the case that none does.
    for (addrinfo* a = found; a; a = a->ai_next) {
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (s.get() < 0) {
            lastError = SystemErrorText(errno);
            continue;
        }
        try {
            offered = true;
            SendAll(s.get(), line, a->ai_addr, a->ai_addrlen);
            ::freeaddrinfo(found);
            return;
        } catch (const ESyslogError& e) {
            lastError = e.what();
        }
    }
    ::freeaddrinfo(found);
    if (!offered) throw ESyslogOpenError(lastError);
    throw ESyslogError(lastError);
}

void SendSyslogLocal(const std::string& socketPath, const std::string& line) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs a byte to spare for its closing zero, which the zeroed addr supplies after
    // the memcpy.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path)
        throw ESyslogOpenError(SystemErrorText(ENAMETOOLONG));
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
    Socket s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw ESyslogOpenError(SystemErrorText(errno));
    SendAll(s.get(), line, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
}

}  // namespace nv
