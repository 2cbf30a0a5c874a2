#include "engine/net/ip_helpers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace nv {

namespace {

// First IPv4 address of a name lookup, or kInaddrNone.
uint32_t LookupFirstAddress(const std::string& name, std::string* canonName = nullptr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (canonName) hints.ai_flags = AI_CANONNAME;
    addrinfo* res = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return kInaddrNone;
    uint32_t addr = kInaddrNone;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            addr = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            if (canonName && res->ai_canonname) *canonName = res->ai_canonname;
            break;
        }
    }
    freeaddrinfo(res);
    return addr;
}

std::string SystemHostName() {
    char buf[256] = {};
    if (gethostname(buf, 255) != 0) return {};
    buf[255] = 0;
    return buf;
}

}  // namespace

std::string GetLocalHostName() {
    const std::string name = SystemHostName();
    if (name.empty()) return "127.0.0.1";
    std::string canon;
    if (LookupFirstAddress(name, &canon) == kInaddrNone) return "127.0.0.1";
    return canon.empty() ? name : canon;
}

uint32_t GetLocalAddress() {
    // The host-name lookup often answers a loopback alias (127.0.1.1) that is useless to a peer;
    // the source address the kernel would route from is the one a server sees. Connecting a
    // datagram socket sends nothing.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = inet_addr("192.0.2.1");
        sockaddr_in local{};
        socklen_t len = sizeof local;
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                        getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
                        local.sin_addr.s_addr != 0;
        close(s);
        if (ok) return local.sin_addr.s_addr;
    }
    const std::string name = SystemHostName();
    const uint32_t addr = name.empty() ? kInaddrNone : LookupFirstAddress(name);
    // Without a route, a loopback alias of the host name (127.0.1.1) is still no use to a peer.
    if (addr == kInaddrNone || (ntohl(addr) >> 24) == 127) return htonl(INADDR_LOOPBACK);
    return addr;
}

std::string AddrToStr(uint32_t addr) {
    const uint32_t h = ntohl(addr);
    return std::to_string(h >> 24) + "." + std::to_string((h >> 16) & 255) + "." +
           std::to_string((h >> 8) & 255) + "." + std::to_string(h & 255);
}

uint32_t HostToAddr(const std::string& name) {
    if (name.empty()) return kInaddrNone;
    try {
        const in_addr_t a = inet_addr(name.c_str());
        if (a != kInaddrNone) return a;
        return LookupFirstAddress(name);
    } catch (...) {
        return kInaddrNone;
    }
}

std::string AddrToHostName(uint32_t addr) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0)
        return host;
    return AddrToStr(addr);
}

}  // namespace nv
