#include "tests/support/loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace nvtest {

namespace {

// A random port below the kernel's range for the local ends of outgoing connections (a fresh pick each
// call; the caller binds it and tries again when it is taken).
int PickBelowOutgoingRange() {
    static thread_local std::mt19937 pick(std::random_device{}());
    int low = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> low;
    std::uniform_int_distribution<int> below(std::max(1024, low / 2), std::max(1025, low - 1));
    return below(pick);
}

// Binds to port on 127.0.0.1, -1 when it is taken.
int TryBindLoopback(int type, int port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Binds to port on 127.0.0.1 (0: a free one) and returns the port bound in port. When the kernel has no
// free one to give, one below the range of outgoing connections' local ports is taken: a flood of
// connections by a test running beside this one can leave that whole range held by closing connections.
int BindLoopback(int type, int& port) {
    int fd = TryBindLoopback(type, port);
    if (port == 0)
        for (int attempt = 0; attempt < 200 && fd < 0; ++attempt) fd = TryBindLoopback(type, PickBelowOutgoingRange());
    if (fd < 0) throw std::runtime_error("bind failed");
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}

}  // namespace

FakeTcpServer::FakeTcpServer(Handler handler) : handler_(std::move(handler)) {
    int port = 0;
    listen_ = BindLoopback(SOCK_STREAM, port);
    port_ = port;
    listen(listen_, 16);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            handler_(c);
            close(c);
        }
    });
}

void FakeTcpServer::Rebind(int port) {
    const int fd = BindLoopback(SOCK_STREAM, port);
    listen(fd, 16);
    close(listen_);
    listen_ = fd;
    port_ = port;
}

FakeTcpServer::~FakeTcpServer() {
    stop_ = true;
    thread_.join();
    close(listen_);
}

FakeUdpServer::FakeUdpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = BindLoopback(SOCK_DGRAM, port_);
    thread_ = std::thread([this] {
        std::string buf(65536, '\0');
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            const std::string request = buf.substr(0, static_cast<size_t>(n));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const std::string reply = handler_(request);
            if (!reply.empty())
                sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
}

FakeUdpServer::~FakeUdpServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
}

std::vector<std::string> FakeUdpServer::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return {};
        char c;
        if (recv(fd, &c, 1, 0) != 1) return {};
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

namespace {

// A port free on every address, below the kernel's range for the local ends of outgoing connections:
// a test that closes its server and opens it again (a reload, a restart), or hands the port to a
// program started later, would otherwise find it taken meanwhile by another test's connection.
int PortBelowOutgoingRange(int type) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = PickBelowOutgoingRange();
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        sa.sin_port = htons(static_cast<uint16_t>(port));
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        close(fd);
        if (bound) return port;
    }
    int port = 0;
    close(BindLoopback(type, port));
    return port;
}

}  // namespace

int ClosedTcpPort() { return PortBelowOutgoingRange(SOCK_STREAM); }

int ClosedUdpPort() { return PortBelowOutgoingRange(SOCK_DGRAM); }

std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace nvtest
