#pragma once
// A telnet client made of a plain socket, for the relay's tests: it sends chosen bytes in chosen
// segments and collects what the relay prints. While it waits it runs the Qt events of the main thread,
// where the relay's sessions report their start and end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <string>

#include "tests/support/loopback_client.h"

namespace nvtest {

class RawTelnetClient {
public:
    // from: the loopback address to connect from (any of 127.0.0.0/8), for a peer address of its own.
    explicit RawTelnetClient(int port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) (void)BindSourceAddress(fd_, from);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawTelnetClient() { ::close(fd_); }
    RawTelnetClient(const RawTelnetClient&) = delete;
    RawTelnetClient& operator=(const RawTelnetClient&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& bytes) { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Closes the sending side only (a half-close): what the server sends still arrives.
    void CloseSending() { ::shutdown(fd_, SHUT_WR); }

    // Waits until needle appears after what earlier waits consumed; consumes up to its end.
    bool WaitFor(const std::string& needle, int timeoutMs = 5000) {
        return Pump(timeoutMs, [&] {
            const size_t at = received_.find(needle, consumed_);
            if (at == std::string::npos) return false;
            consumed_ = at + needle.size();
            return true;
        });
    }
    // Waits until the relay has closed the connection.
    bool WaitClosed(int timeoutMs = 5000) {
        return Pump(timeoutMs, [&] { return closed_; });
    }
    // Runs the events for a while, collecting what arrives.
    void Idle(int ms) {
        Pump(ms, [] { return false; });
    }
    // Everything received so far, and what came after the last consumed wait.
    const std::string& Received() const { return received_; }
    std::string Rest() const { return received_.substr(consumed_); }
    // Logs in with the name and password (each line ended CR LF) and waits for the first prompt.
    bool LogIn(const std::string& name, const std::string& password) {
        if (!WaitFor("User name: ")) return false;
        Send(name + "\r\n");
        if (!WaitFor("Password: ")) return false;
        Send(password + "\r\n");
        return WaitFor("\r\n\r\n>");
    }

    // What a client got, read as the telnet protocol has it: IAC IAC is the data byte 0xFF, IAC WILL ECHO,
    // IAC WONT ECHO and IAC WILL TIMING-MARK the relay's negotiation (counted in negotiation), anything
    // else after an IAC a fault (noted in fault). Returns the data bytes.
    static std::string Data(const std::string& received, int& negotiation, std::string& fault) {
        std::string data;
        for (size_t i = 0; i < received.size(); ++i) {
            if (received[i] != '\xFF') {
                data += received[i];
            } else if (i + 1 < received.size() && received[i + 1] == '\xFF') {
                data += received[++i];
            } else if (received.compare(i, 3, "\xFF\xFB\x01") == 0 || received.compare(i, 3, "\xFF\xFC\x01") == 0 ||
                       received.compare(i, 3, "\xFF\xFB\x06") == 0) {
                ++negotiation;
                i += 2;
            } else {
                fault += "a lone IAC at byte " + std::to_string(i) + "; ";
            }
        }
        return data;
    }

private:
    template <typename Done>
    bool Pump(int timeoutMs, Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            QCoreApplication::processEvents();
            if (closed_) {
                ::usleep(5000);
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[4096];
                const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
                if (n <= 0) closed_ = true;
                else received_.append(buf, static_cast<size_t>(n));
            }
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
    size_t consumed_ = 0;
};

}  // namespace nvtest
