#pragma once
// ICMP echo on Linux. A raw ICMP socket when the process may open one (root or CAP_NET_RAW),
// otherwise the unprivileged ping socket (datagram, IPPROTO_ICMP), where the time-exceeded and
// unreachable reports of routers arrive through IP_RECVERR on the socket's error queue.
// Every reply is matched by identifier, sequence and the address it concerns, so parallel
// pings in several threads never take each other's replies.
#include <cstdint>
#include <memory>
#include <string>

namespace nv {

// Status codes of an echo: 0 answered, 110xx the classic IP status numbers.
constexpr int kIcmpSuccess = 0;
constexpr int kIcmpTimedOut = 11010;
constexpr int kIcmpTtlExpired = 11013;
constexpr int kIcmpGeneralFailure = 11050;

// The status for an ICMP error report of the given type and code (one table for all callers).
int IcmpStatusFromTypeCode(uint8_t type, uint8_t code);

struct IcmpEchoReply {
    int status = kIcmpTimedOut;  // 0, 11013, 11002..., 11010 when nothing matched in time
    uint32_t address = 0;        // who answered (network order); 0 when nothing did
    uint32_t roundTripMs = 0;
};

class IcmpSocket {
public:
    enum class Mode { Any, Raw, Ping };

    // Opens the socket; IsOpen() tells whether that worked.
    explicit IcmpSocket(Mode mode = Mode::Any);
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool IsRaw() const { return raw_; }
    int OpenError() const { return openError_; }  // errno of the failed open

    // One echo request of `size` data bytes (each 0xA7) with the given time to live; waits at most
    // timeoutMs for the matching answer and drops everything else that arrives meanwhile.
    IcmpEchoReply Echo(uint32_t address, uint8_t ttl, size_t size, uint32_t timeoutMs);

private:
    int fd_ = -1;
    bool raw_ = false;
    int openError_ = 0;
    uint16_t id_ = 0;
    uint16_t seq_ = 0;
};

// 0 when an ICMP socket of either kind can be opened by this process, 4 when none can.
int IcmpAvailability();

// Why this user gets no ICMP socket: neither a raw one (root or CAP_NET_RAW) nor a ping socket (a group
// of the user inside net.ipv4.ping_group_range).
inline constexpr char kNoIcmpSocketText[] =
    "no ICMP socket for this user: net.ipv4.ping_group_range or CAP_NET_RAW";
// The reason of a failed open (the errno IcmpSocket::OpenError gave): kNoIcmpSocketText when rights are
// missing, else the system's text.
std::string IcmpOpenFailureText(int error);
// The same for this process: empty when an ICMP socket can be opened.
std::string IcmpUnavailableReason();

}  // namespace nv
