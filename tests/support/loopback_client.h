#pragma once
// Client connections from a loopback address of the test's choosing (any of 127.0.0.0/8), so that the
// server under test sees a peer address of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace nvtest {

// Binds the TCP socket fd to the source address alone; its port is chosen when it connects. Then the
// port may be one that other connections of the address hold towards other destinations, or one left in
// TIME_WAIT towards the same one, as for a plain connect. A bind to port 0 instead takes a port nothing
// on the address holds at all: tens of thousands of connections opened so from 127.0.0.1 use up the
// address's ports for a minute, and every test and program beside them fails to connect from it
// (EADDRNOTAVAIL) or to listen on a port of 0 (EADDRINUSE).
inline bool BindSourceAddress(int fd, const std::string& source) {
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on) != 0) return false;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    return ::inet_pton(AF_INET, source.c_str(), &from.sin_addr) == 1 &&
           ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
}

// A TCP connection from the loopback address source to 127.0.0.1:port; -1 when it could not be made.
inline int ConnectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (!BindSourceAddress(fd, source) || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace nvtest
