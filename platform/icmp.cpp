#include "platform/icmp.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace nv {

namespace {

struct TypeCodeStatus {
    int type;
    int code;  // -1: any code of the type
    int status;
};

// Most specific entries first.
constexpr TypeCodeStatus kStatusTable[] = {
    {ICMP_ECHOREPLY, -1, kIcmpSuccess},
    {ICMP_DEST_UNREACH, ICMP_NET_UNREACH, 11002},
    {ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, 11003},
    {ICMP_DEST_UNREACH, ICMP_PROT_UNREACH, 11004},
    {ICMP_DEST_UNREACH, ICMP_PORT_UNREACH, 11005},
    {ICMP_DEST_UNREACH, ICMP_FRAG_NEEDED, 11009},
    {ICMP_DEST_UNREACH, ICMP_SR_FAILED, 11012},
    {ICMP_DEST_UNREACH, ICMP_NET_UNKNOWN, 11002},
    {ICMP_DEST_UNREACH, ICMP_NET_ANO, 11002},
    {ICMP_DEST_UNREACH, ICMP_NET_UNR_TOS, 11002},
    {ICMP_DEST_UNREACH, -1, 11003},
    {ICMP_TIME_EXCEEDED, ICMP_EXC_TTL, kIcmpTtlExpired},
    {ICMP_TIME_EXCEEDED, ICMP_EXC_FRAGTIME, 11014},
    {ICMP_PARAMETERPROB, -1, 11015},
    {ICMP_SOURCE_QUENCH, -1, 11016},
};

uint16_t Checksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += (p[i] << 8) | p[i + 1];
    if (n & 1) sum += p[n - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

std::atomic<uint16_t> gNextId{static_cast<uint16_t>(getpid() * 131)};

// A raw ICMP socket is handed a copy of every ICMP message the host receives: every other pinger's
// requests and replies too. Under load (many monitors, many threads) those fill its receive buffer and
// its own reply is dropped, so the kernel is told to pass only what can answer this socket: echo
// replies carrying its identifier, and the error reports (checked against the quoted request later).
void KeepOnlyOwnAnswers(int fd, uint16_t id) {
    constexpr int kIcmpFilter = 1;  // ICMP_FILTER of <linux/icmp.h>, whose structs clash with glibc's
    const uint32_t wanted = (1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
                            (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB);
    const uint32_t blocked = ~wanted;
    setsockopt(fd, SOL_RAW, kIcmpFilter, &blocked, sizeof blocked);
    sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),           // X = length of the IP header
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),            // A = ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ICMP_ECHOREPLY, 0, 2),  // an error report: pass
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),            // A = identifier of the reply
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),                // pass
        BPF_STMT(BPF_RET | BPF_K, 0),                     // another socket's reply: drop
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
    // What arrived before the filter was in place is someone else's (nothing was sent yet); left in the
    // queue, a flood caught in that moment would still crowd out the first reply.
    char junk[256];
    for (int i = 0; i < 100000 && recv(fd, junk, sizeof junk, MSG_DONTWAIT) >= 0; ++i) {
    }
}

}  // namespace

int IcmpStatusFromTypeCode(uint8_t type, uint8_t code) {
    for (const auto& e : kStatusTable)
        if (e.type == type && (e.code < 0 || e.code == code)) return e.status;
    return kIcmpGeneralFailure;
}

IcmpSocket::IcmpSocket(Mode mode) {
    if (mode != Mode::Ping) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw_ = fd_ >= 0;
        if (fd_ < 0) openError_ = errno;
    }
    if (fd_ < 0 && mode != Mode::Raw) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ < 0) {
            openError_ = errno;
        } else {
            int on = 1;
            setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        }
    }
    if (fd_ >= 0) openError_ = 0;
    id_ = gNextId.fetch_add(1);
    if (raw_) KeepOnlyOwnAnswers(fd_, id_);
}

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0) close(fd_);
}

IcmpEchoReply IcmpSocket::Echo(uint32_t address, uint8_t ttl, size_t size, uint32_t timeoutMs) {
    IcmpEchoReply reply;
    if (fd_ < 0) {
        reply.status = kIcmpGeneralFailure;
        return reply;
    }
    int ttlValue = ttl;
    if (setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue) != 0) {
        reply.status = kIcmpGeneralFailure;
        return reply;
    }
    const uint16_t seq = ++seq_;
    std::vector<uint8_t> packet(8 + size, 0xA7);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    packet[2] = packet[3] = 0;
    packet[4] = id_ >> 8;
    packet[5] = id_ & 255;
    packet[6] = seq >> 8;
    packet[7] = seq & 255;
    const uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = sum >> 8;
    packet[3] = sum & 255;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    const auto start = std::chrono::steady_clock::now();
    if (sendto(fd_, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        // A local refusal (no route, unreachable network) is an answer in itself.
        const int err = errno;
        reply.status = err == ENETUNREACH ? 11002 : err == EHOSTUNREACH ? 11003 : kIcmpGeneralFailure;
        return reply;
    }
    // The ping socket rewrites the identifier with its own port; replies are filtered by it already.
    std::vector<uint8_t> buf(size + 8 + 60 + 8 + 60 + 512);
    for (;;) {
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= timeoutMs) break;
        pollfd pfd{fd_, POLLIN, 0};
        const int pr = poll(&pfd, 1, static_cast<int>(timeoutMs - elapsed));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) break;

        if (!raw_ && (pfd.revents & POLLERR)) {
            // A router's report about one of our datagrams: the payload is our own request.
            sockaddr_in origDst{};
            char control[512];
            iovec iov{buf.data(), buf.size()};
            msghdr msg{};
            msg.msg_name = &origDst;
            msg.msg_namelen = sizeof origDst;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
            if (n < 0) continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
                const auto* ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
                if (ee->ee_origin != SO_EE_ORIGIN_ICMP) continue;
                if (n < 8 || Get16(buf.data() + 6) != seq || origDst.sin_addr.s_addr != address) continue;
                const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(ee));
                reply.status = IcmpStatusFromTypeCode(ee->ee_type, ee->ee_code);
                reply.address = offender->sin_family == AF_INET ? offender->sin_addr.s_addr : 0;
                reply.roundTripMs = ElapsedMs(start);
                return reply;
            }
            continue;
        }
        if (!(pfd.revents & POLLIN)) continue;

        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        const uint8_t* icmp = buf.data();
        size_t len = static_cast<size_t>(n);
        if (raw_) {
            // Raw sockets deliver the IP header in front of the ICMP message.
            if (len < 20) continue;
            const size_t ihl = (buf[0] & 0x0F) * 4u;
            if (ihl < 20 || len < ihl + 8) continue;
            icmp += ihl;
            len -= ihl;
        }
        if (len < 8) continue;
        const uint8_t type = icmp[0];
        if (type == ICMP_ECHOREPLY) {
            if (from.sin_addr.s_addr != address || Get16(icmp + 6) != seq) continue;
            if (raw_ && Get16(icmp + 4) != id_) continue;
            reply.status = kIcmpSuccess;
            reply.address = from.sin_addr.s_addr;
            reply.roundTripMs = ElapsedMs(start);
            return reply;
        }
        if (!raw_) continue;
        if (type != ICMP_DEST_UNREACH && type != ICMP_TIME_EXCEEDED && type != ICMP_PARAMETERPROB &&
            type != ICMP_SOURCE_QUENCH)
            continue;
        // The report quotes the offending IP header and the first 8 bytes of our echo request.
        const uint8_t* inner = icmp + 8;
        const size_t innerLen = len - 8;
        if (innerLen < 20) continue;
        const size_t innerIhl = (inner[0] & 0x0F) * 4u;
        if (innerIhl < 20 || innerLen < innerIhl + 8 || inner[9] != IPPROTO_ICMP) continue;
        uint32_t innerDst;
        std::memcpy(&innerDst, inner + 16, 4);
        const uint8_t* echo = inner + innerIhl;
        if (innerDst != address || echo[0] != ICMP_ECHO || Get16(echo + 4) != id_ || Get16(echo + 6) != seq) continue;
        reply.status = IcmpStatusFromTypeCode(type, icmp[1]);
        reply.address = from.sin_addr.s_addr;
        reply.roundTripMs = ElapsedMs(start);
        return reply;
    }
    reply.status = kIcmpTimedOut;
    return reply;
}

int IcmpAvailability() {
    IcmpSocket s;
    return s.IsOpen() ? 0 : 4;
}

std::string IcmpOpenFailureText(int error) {
    if (error == EACCES || error == EPERM || error == 0) return kNoIcmpSocketText;
    return std::string("no ICMP socket: ") + std::strerror(error);
}

std::string IcmpUnavailableReason() {
    IcmpSocket s;
    return s.IsOpen() ? std::string() : IcmpOpenFailureText(s.OpenError());
}

}  // namespace nv
