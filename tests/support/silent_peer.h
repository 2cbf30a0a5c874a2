#pragma once
// A listening socket on loopback that never accepts: connections to it complete (the kernel's backlog
// takes them) and nothing ever answers. Closing it resets the connections still waiting.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/recording_rci_server.h"

namespace nvtest {

class SilentPeer {
public:
    SilentPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0;
    }
    ~SilentPeer() { Close(); }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int port_ = FreeLoopbackTcpPort();
    int fd_ = -1;
    bool ok_ = false;
};

}  // namespace nvtest
