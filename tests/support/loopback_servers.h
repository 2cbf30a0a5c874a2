#pragma once
#include "tests/support/run_tool.h"
// Small servers on 127.0.0.1 for the probe tests, each on a free port, stopped by its destructor.
// They are fakes: canned or scripted answers, written so that a test can make them misbehave
// (stay silent, close early, answer short or garbage).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

// A TCP listener; each accepted connection is handed to the handler in the server's thread.
class FakeTcpServer {
public:
    using Handler = std::function<void(int fd)>;
    explicit FakeTcpServer(Handler handler);
    ~FakeTcpServer();
    int Port() const { return port_; }
    bool Stopping() const { return stop_; }
    // Listens on port (0: a free one) from now on, the old port closed. Only from inside the handler,
    // which runs on the thread that waits on the listening socket. Throws when the port cannot be bound.
    void Rebind(int port);

private:
    int listen_ = -1;
    std::atomic<int> port_{0};
    std::atomic<bool> stop_{false};
    Handler handler_;
    std::thread thread_;
};

// A UDP responder: the answer for each datagram (empty: stay silent); every request is kept.
class FakeUdpServer {
public:
    using Handler = std::function<std::string(const std::string& request)>;
    explicit FakeUdpServer(Handler handler);
    ~FakeUdpServer();
    int Port() const { return port_; }
    std::vector<std::string> Requests();

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    Handler handler_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// Line-oriented helpers for the handlers (bounded waits so a broken probe cannot hang a test).
void SendAll(int fd, const std::string& text);
std::string ReadLine(int fd, int timeoutMs = 3000);  // without the CR LF; empty on close/time-out

// A port with nothing listening on any address, below the range of outgoing connections' local ports.
int ClosedTcpPort();
int ClosedUdpPort();


std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

}  // namespace nvtest
