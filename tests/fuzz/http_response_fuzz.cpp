// The bytes a web server answers a page request with, as one page transfer takes them: status lines,
// header and trailer lines, chunk framing and extensions, the body. A server on loopback sends the input
// and closes; whatever it holds, the transfer keeps no more than its bounds and drops what it kept of a
// response past one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/net/http_transfer.h"

namespace {

// Reads the request up to its blank line, sends the answer, closes its side and waits for the client
// to go (a few seconds at most).
void Answer(int listener, const uint8_t* data, size_t size) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 3000) <= 0 || ::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener);
        return 0;
    }
    std::thread server(Answer, listener, data, size);
    nv::THttpTransferRequest r;
    r.Url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    r.TimeoutMs = 2000;
    r.BodyStatuses = {200};
    const nv::THttpTransferResult got = nv::HttpTransfer(r);
    server.join();
    ::close(listener);
    // A line's end becomes CR LF in the header text: at most one byte more per line than came.
    if (got.Body.size() > nv::kHttpBodyLimit) __builtin_trap();
    if (got.HeaderText.size() > nv::kHttpHeaderLimit + got.HeaderLines.size()) __builtin_trap();
    if (got.ErrorCode == nv::kHttpErrTooLarge && (!got.Body.empty() || !got.HeaderText.empty())) __builtin_trap();
    return 0;
}
